// Laying the update file that automatic saves wrote over the document that they were made of.
#include <algorithm>

#include "cos/objects/body_access.h"
#include "cos/objects/loading.h"
#include "cos/reading/damage.h"
#include "cos/reading/document_file.h"
#include "cos/reading/file_context.h"
#include "cos/reading/trailer.h"
#include "cos/streams/stream_access.h"
#include "io/streams/memory_streams.h"

namespace zolf {
namespace {

using State = InfoForObjInFile::State;

constexpr PdfVersion kOldestUpdateVersion = {1, 3, 0};

std::optional<PdfVersion> ReadUpdateHeader(ByteCursor& input) {
  if (!input.Accept("%PDFUpdate-")) return std::nullopt;
  const int major = input.Get();
  const bool has_period = input.Accept('.');
  const int minor = input.Get();
  if (!IsDecimalDigit(major) || !has_period || !IsDecimalDigit(minor)) return std::nullopt;
  const PdfVersion version = PdfVersion::Make(major - '0', minor - '0');
  if (version < kOldestUpdateVersion) return std::nullopt;
  return version;
}

// Empty unless the file is a chain of classic tables. The saver lists only what it wrote, so the
// tables' numbers are taken as they stand. Once the end lines lead to a table, what is wrong with
// the tables is raised as reading them raises it; a chain that loops is no update file.
XrefChain ReadUpdateChain(FileCursor& input) {
  const std::optional<EOFSectionRec> marker = FindLastEndMarker(input);
  if (!marker) return {};
  CosTokenSource source(input);
  source.Seek(marker->startxref);
  if (!source.Peek().Is("xref")) return {};
  XrefChain chain;
  const KSErrorCode code =
      TryDamaged([&] { chain = ReadXrefChain(input, *marker, /*repair_numbering=*/false); });
  if (code == kErrMissingXref) return {};
  RaiseIfError(code);
  auto is_stream = [](const XrefSection& section) { return section.is_stream; };
  if (std::any_of(chain.begin(), chain.end(), is_stream)) chain.clear();
  return chain;
}

// The entry that counts for each number.
Vector<XrefEntry> NewestEntries(FileCursor& input, const XrefChain& chain) {
  Vector<XrefEntry> entries;
  HashSet<uint32_t> handled = {0};
  for (const XrefSection& section : chain) {
    WalkEntries(input, section, [&](const XrefEntry& entry) {
      if (handled.insert(entry.number).second) entries.push_back(entry);
    });
  }
  return entries;
}

void Retire(CosFileContext& context, uint32_t number) {
  CosObjDestroy(context.ObjectNumbered(number));
}

// Leaves the number to an unread object that the base file no longer speaks for.
void MakeWay(CosFileContext& context, const XrefEntry& entry) {
  InfoForObjInFile& record = context.Objects().At(entry.number);
  if (record.generation != entry.Generation()) Retire(context, entry.number);
  if (record.handle != kCosNullObj && FindRecord(record.handle)->type != CosBody::kUnread) {
    Require(CosForgetContents(record.handle), kErrInvalidObject);
  }
  record = {.handle = record.handle, .generation = entry.Generation(), .state = State::kOmitted};
}

struct PendingStream {
  CosStream stream;
  FileObjNumAndGen id;
  uint64_t data_start;
  uint64_t length;
};

std::optional<PendingStream> ReadDefinition(CosFileContext& context, FileCursor& input,
                                            const XrefEntry& entry) {
  LoadBuffers buffers;
  CosTokenSource source(input);
  source.Seek(entry.second);
  const IndirectObject object = CosParseIndirectObject(source, buffers.tree);
  Require(object.id == FileObjNumAndGen{entry.number, entry.Generation()}, kErrBadObjectLabel);

  const CosObj obj = context.ObjectFor(object.id);
  CosCipher* cipher = obj == context.crypt.encrypt_dict ? nullptr : context.crypt.cipher.get();
  ObjectBuilder builder(context, buffers, cipher, object.id);
  std::optional<PendingStream> pending;
  if (object.data_start) {
    const std::optional<uint64_t> length = FindStreamLength(input, object);
    Require(length.has_value(), kErrMissingEndStream);
    CosFillIndirectStream(obj, builder.Build(object.value), {context.File(), 0, 0, true});
    pending = {obj, object.id, *object.data_start, *length};
  } else {
    builder.Fill(obj, object.value);
  }
  MarkChanged(FindRecord(obj));
  return pending;
}

void ReadStreamData(CosFileContext& context, FileCursor& input, const PendingStream& pending) {
  const CosDict dict = pending.stream.Attributes();
  StmPtr reader = OpenOwningMemoryReader(input.ReadRange(pending.data_start, pending.length));
  if (context.crypt.cipher) {
    reader =
        context.crypt.cipher->OpenDecrypter(pending.id, dict, std::move(reader), pending.length);
  }
  Bytes data;
  reader->ReadAll(data);
  reader->RaiseIfFailed();
  CosStreamSetEncoded(pending.stream, dict, data);
}

}  // namespace

bool CosDocApplyUpdateFile(CosDoc doc, KSFile update_file) {
  CosFileContext& context = CosFileContext::Of(doc);
  FileCursor input(update_file, 0);
  if (input.size() == 0) return true;
  const std::optional<PdfVersion> version = ReadUpdateHeader(input);
  const XrefChain chain = version ? ReadUpdateChain(input) : XrefChain();
  if (chain.empty()) return false;
  // Without the key its strings would be taken for plain text, and be encrypted again.
  Require(!IsStillLocked(context.crypt), kErrInvalidObject);

  // Every number is settled before anything is read, since the objects refer to one another.
  Vector<XrefEntry> entries = NewestEntries(input, chain);
  auto is_free = [](const XrefEntry& entry) { return entry.type == XrefEntry::Type::kFree; };
  for (const XrefEntry& entry : entries) {
    is_free(entry) ? Retire(context, entry.number) : MakeWay(context, entry);
  }
  std::erase_if(entries, is_free);
  TakeEncryption(context, chain.front().Trailer());
  TakeRoots(context, chain.front().Trailer());

  // Decrypting a stream may take other objects, so the data comes last.
  Vector<PendingStream> streams;
  for (const XrefEntry& entry : entries) {
    if (auto pending = ReadDefinition(context, input, entry)) streams.push_back(*pending);
  }
  for (const PendingStream& pending : streams) ReadStreamData(context, input, pending);

  // The saver writes the major and minor numbers alone, so a header that repeats them leaves the
  // level to the catalog that came with it; taking level 0 from it would drop its /Extensions.
  // A header of 1.8 or above names its level.
  if (version->level == 0 && HaveSameNumbers(doc->version, *version)) {
    CosDocSetNumbersWithDeclaredLevel(doc, version->major, version->minor);
  } else {
    // As at open, a damaged /Extensions costs the catalog its upkeep, not the document its opening.
    const KSErrorCode code = Try([&] { CosDocSetVersionFromRec(doc, *version); });
    if (code != kNoError) LogHandledError(code, __FILE_NAME__, __LINE__);
  }
  context.layout.update_version = doc->version;
  return true;
}

}  // namespace zolf
