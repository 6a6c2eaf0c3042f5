// Making embedded files from files and entering them in the document's EmbeddedFiles tree.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>

#include "attachments/collection.h"
#include "attachments/embedded_file.h"
#include "attachments/mime_types.h"
#include "cos/streams/stream_access.h"
#include "crypto/md5.h"
#include "document/document.h"
#include "document/flags.h"
#include "document/security/access.h"
#include "document/security/crypt_filters.h"
#include "document/text_strings.h"
#include "io/streams/file_streams.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/time/pdf_date.h"
#include "zolf/file.h"
#include "zolf/file_sys.h"
#include "zolf/memory.h"
#include "zolf/trees.h"

namespace zolf::attachments {
namespace {

constexpr int32_t kBlockSize = 4096;
constexpr int32_t kSaveBlockSize = 4096;
// How many bytes go by between two reports to a progress monitor.
constexpr uint64_t kProgressStep = 16384;
// The duration of copying a stream, whose length is not known beforehand: all bits set.
constexpr auto kUnknownDuration = static_cast<int32_t>(UINT32_MAX);

struct StreamCloser {
  void operator()(_t_KSStmRec* stream) const { KSStmClose(stream); }
};
using StreamPtr = std::unique_ptr<_t_KSStmRec, StreamCloser>;

// The decoded data, once the file's crypt filter, or the document's for embedded files, lets them
// be read.
KSStm OpenData(PDFileAttachment attachment) {
  const CosDict spec = CheckEmbeddedFile(attachment);
  Require(static_cast<bool>(DataOf(spec)), kErrBadFileSpec);
  Require(PDFileAttachmentAuthorizeCryptFilter(attachment, 1), kErrDecryptionDenied);
  const CosStream data = FetchedData(spec);
  return CosStreamOpenStm(data, kCosOpenFiltered);
}

// Brackets work with the monitor's begin and end. Work that succeeds calls End, which raises what
// the host's end report raises; work that an error cuts short is ended when this leaves, always or
// never, and keeps its own error.
class Monitoring {
 public:
  enum class Ends { kAlways, kOnSuccess };

  Monitoring(KSProgressMonitor monitor, void* data, int32_t duration, KSText text,
             Ends ends = Ends::kAlways)
      : monitor_(monitor), data_(data), ends_(ends) {
    if (!monitor_) return;
    if (monitor_->beginOperation) monitor_->beginOperation(data_);
    if (monitor_->setDuration) monitor_->setDuration(duration, data_);
    if (text && monitor_->setText) monitor_->setText(text, data_);
  }
  ~Monitoring() {
    if (!ended_ && ends_ == Ends::kAlways) Try([&] { End(); });
  }
  Monitoring(const Monitoring&) = delete;
  Monitoring& operator=(const Monitoring&) = delete;

  void End() {
    ended_ = true;
    if (monitor_ && monitor_->endOperation) monitor_->endOperation(data_);
  }
  bool active() const { return monitor_ != nullptr; }
  // What the monitor counts so far; 0 when it cannot tell.
  uint64_t CurrentValue() const {
    if (!monitor_ || !monitor_->getCurrValue) return 0;
    return static_cast<uint64_t>(std::max(monitor_->getCurrValue(data_), 0));
  }
  void Report(uint64_t done) const {
    if (monitor_ && monitor_->setCurrValue) {
      monitor_->setCurrValue(static_cast<int32_t>(std::min<uint64_t>(done, INT32_MAX)), data_);
    }
  }

 private:
  KSProgressMonitor monitor_;
  void* data_;
  Ends ends_;
  bool ended_ = false;
};

// The stream dictionary's /Filter and /DecodeParms for the caller's encode filters.
CosDict FilterAttributes(CosDoc doc, const KSAtom* filters, int32_t count, CosValue params) {
  Require(count >= 0 && (count == 0) == (filters == nullptr));
  Require(params.IsNull() || (params.IsDict() && count <= 1) ||
          (params.IsArray() && params.AsArray().size() == count));
  CosDict attributes = CosDict::New(doc);
  if (count == 1) {
    attributes.PutName(K().filter, filters[0]);
  } else if (count > 1) {
    CosArray list = attributes.EnsureArray(K().filter);
    for (int32_t i = 0; i < count; ++i) list.Append(CosValue::Name(filters[i]));
  }
  if (!params.IsNull()) attributes.Put(K().decode_parms, params);
  return attributes;
}

// Hands on the source's bytes, telling the monitor how many went by at every step.
struct Counting {
  KSStm source;
  const Monitoring* monitoring;
  uint64_t count = 0;
  uint64_t since_report = 0;

  static int32_t Read(char* data, int32_t count, void* client) {
    auto& self = *static_cast<Counting*>(client);
    const int32_t got = KSStmRead(data, 1, count, self.source);
    if (got <= 0) return got;
    self.count += static_cast<uint64_t>(got);
    self.since_report += static_cast<uint64_t>(got);
    if (self.since_report >= kProgressStep) {
      self.monitoring->Report(self.count);
      self.since_report = 0;
    }
    return got;
  }
};

// Enters the decoded data's checksum and size in the stream's /Params and /DL.
void WriteSummary(CosStream stream, const Md5::Digest& sum, uint64_t count) {
  CosValue held = stream.Get(K().params);
  CosDict params;
  if (held.IsDict() && !held.IsIndirect()) {
    params = CosDict(held);
  } else {
    params = CosDict::New(stream.Doc());
    if (held.IsDict()) {
      for (const CosEntry& entry : CosDict(held).Entries()) params.Put(entry.key, entry.value);
    }
  }
  const CosValue checksum = CosValue::NewString(
      stream.Doc(), std::string_view(reinterpret_cast<const char*>(sum.data()), sum.size()));
  CosStringSetHexFlag(checksum, true);
  params.Put(K().checksum, checksum);
  params.PutInt(K().size, static_cast<int64_t>(count));
  stream.Put(K().params, params);
  stream.PutInt(K().dl, static_cast<int64_t>(count));
}

// Reads the decoded data in blocks for their checksum and size, telling the monitor of each
// block, then enters both.
template <typename ReadBlock>
void ReadSummary(CosStream stream, const Monitoring& monitoring, ReadBlock read_block) {
  Md5 digest;
  uint64_t count = 0;
  uint64_t done = monitoring.CurrentValue();
  uint64_t since_report = 0;
  std::array<uint8_t, kBlockSize> block;
  for (;;) {
    const size_t got = read_block(block);
    if (got == 0) break;
    digest.Update({block.data(), got});
    count += got;
    since_report += got;
    if (since_report >= kProgressStep) {
      monitoring.Report(done);
      since_report = 0;
    }
    done += got;
  }
  WriteSummary(stream, digest.Finish(), count);
}

// Encodes the source into `stream`; the monitor hears of every step.
void Encode(CosStream stream, KSStm source, const Monitoring& monitoring) {
  if (monitoring.active()) {
    Counting counting{.source = source, .monitoring = &monitoring};
    const StreamPtr counted(KSProcStmRdOpen(Counting::Read, &counting));
    Require(counted != nullptr, kErrNoMemory);
    CosStreamSetData(stream, counted.get(), -1, true, CosStream(stream).Attributes(), CosNewNull(),
                     -1);
  } else {
    CosStreamSetData(stream, source, -1, true, CosStream(stream).Attributes(), CosNewNull(), -1);
  }
}

// The summary of the stored data, read back and decoded.
void ReadDecodedSummary(CosStream stream, const Monitoring& monitoring) {
  const StreamPtr decoded(CosStreamOpenStm(stream, kCosOpenFiltered));
  ReadSummary(stream, monitoring, [&](std::span<uint8_t> block) {
    const int32_t got =
        KSStmRead(block.data(), 1, static_cast<int32_t>(block.size()), decoded.get());
    return got > 0 ? static_cast<size_t>(got) : 0;
  });
}

// Encodes the source into `stream`, then reads the stored data back: the checksum and size are
// those of the decoded data. The monitor hears of both passes.
void WriteData(CosStream stream, KSStm source, const Monitoring& monitoring) {
  Encode(stream, source, monitoring);
  ReadDecodedSummary(stream, monitoring);
}

// Flate alone, on data kept in the file itself, decodes to exactly the bytes it encoded.
bool DecodesToWhatWasEncoded(CosStream stream) {
  if (stream.Has(K().f) || stream.Has(K().decode_parms)) return false;
  const CosValue filter = stream.Get(K().filter);
  const CosArray filters = filter.AsArray();
  return filter.IsName(K().flate) ||
         (filters && filters.size() == 1 && filters.Get(0).IsName(K().flate));
}

// As above, but where decoding gives back the file's bytes, the checksum and size are theirs.
// Without a monitor, which would hear of the second pass, data that are compressed in one piece
// are digested as they stand and handed back uncompressed: the caller gives them to the stream
// once the rest of its dictionary is written. Otherwise they are read again from the file rather
// than decoded: the same blocks, the same reports, without inflating the data.
std::optional<Bytes> WriteData(CosStream stream, KSFile file, const Monitoring& monitoring) {
  const bool decodes_to_file = DecodesToWhatWasEncoded(stream);
  {
    // Large reads go to the file in one piece, rather than a small buffer at a time.
    const StmPtr source = OpenFileReader(file, {.buffer_size = kLargeStreamBuffer});
    KSFileSetPos(file, 0);
    if (decodes_to_file && !monitoring.active()) {
      if (std::optional<Bytes> data = CosStreamReadForDeflate(stream, *source)) {
        Md5 digest;
        digest.Update(*data);
        WriteSummary(stream, digest.Finish(), data->size());
        return data;
      }
    }
    Encode(stream, source.get(), monitoring);
  }
  if (!decodes_to_file) {
    ReadDecodedSummary(stream, monitoring);
    return std::nullopt;
  }
  const StmPtr data = OpenFileReader(file, {.buffer_size = kLargeStreamBuffer, .raising = true});
  ReadSummary(stream, monitoring, [&](std::span<uint8_t> block) { return data->Read(block); });
  return std::nullopt;
}

// A date in the short form 'D:YYYYMMDDHHmmSS', without its zone.
String ShortDate(const KSTimeRec& date) {
  char text[40];
  std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d", date.year % 10000,
                date.month % 100, date.day % 100, date.hour % 100, date.minute % 100,
                date.second % 100);
  return String(text);
}

// The dates of the file at `path`, in full form with their zone.
void WriteDates(CosStream stream, KSFileSys file_sys, KSPathName path) {
  KSFileSysItemPropsRec props = {};
  props.size = sizeof props;
  if (!path || KSFileSysGetItemProps(file_sys, path, &props) != kNoError) return;
  CosDict params = stream.FindDict(K().params);
  if (props.creationDateKnown) {
    params.Put(K().creation_date,
               CosValue::NewString(stream.Doc(), PDTimeRecToDateString(props.creationDate)));
  }
  if (props.modDateKnown) {
    params.Put(K().mod_date,
               CosValue::NewString(stream.Doc(), PDTimeRecToDateString(props.modDate)));
  }
}

struct PathHolder {
  ~PathHolder() {
    if (path) KSFileSysReleasePathName(file_sys, path);
  }
  KSFileSys file_sys;
  KSPathName path;
};

// Takes every Crypt filter out of the stream's filter list, with its decode parameters.
void RemoveCryptFilters(CosStream stream) {
  const KSAtom list_key = stream.Has(K().filter) ? K().filter : K().f;
  const CosValue filters = stream.Get(list_key);
  if (filters.IsName(K().crypt)) {
    stream.Remove(K().filter);
    stream.Remove(K().f);
    stream.Remove(K().decode_parms);
    return;
  }
  if (!filters.IsArray()) return;
  const CosArray list = filters.AsArray();
  CosArray params = stream.FindArray(K().decode_parms);
  if (params && params.size() != list.size()) {
    stream.Remove(K().decode_parms);
    params = CosArray();
  }
  bool others = false;
  for (int32_t i = list.size(); i-- > 0;) {
    if (list.Get(i).IsName(K().crypt)) {
      list.RemoveAt(i);
      if (params) params.RemoveAt(i);
    } else {
      others = true;
    }
  }
  if (!others) {
    stream.Remove(K().filter);
    stream.Remove(K().f);
  }
  if (params) {
    bool all_null = true;
    for (const CosValue param : params) all_null = all_null && param.IsNull();
    if (all_null) stream.Remove(K().decode_parms);
  }
}

}  // namespace

CosDict NewFileSpec(CosDoc doc, const KSAtom* filters, int32_t count, CosValue params, KSText name,
                    bool base_only) {
  PDDocPrepareEmbeddedFileFilter(doc);
  const CosDict attributes = FilterAttributes(doc, filters, count, params);
  const CosDict spec = CosDict::New(doc, CosKind::kIndirect);
  const CosStream stream(CosNewStream(doc, true, nullptr, 0, false, attributes, CosNewNull(), 0));
  spec.EnsureDict(K().ef).Put(K().f, stream);
  SetName(spec, name, base_only);
  return spec;
}

CosDict NewFromFile(CosDoc doc, KSFile file, const KSAtom* filters, int32_t count, CosValue params,
                    KSProgressMonitor monitor, KSText text, void* data) {
  Require(file != nullptr);
  const uint64_t eof = KSFileGetEOF64(file);
  const auto duration = static_cast<int32_t>(std::min<uint64_t>(eof * 2, INT32_MAX));
  Monitoring monitoring(monitor, data, duration, text);
  const PathHolder path = {KSFileGetFileSys(file), KSFileAcquirePathName(file)};
  const TextPtr name(KSTextNew());
  if (path.path) KSFileSysGetNameFromPathAsKSText(path.file_sys, path.path, name.get());
  const CosDict spec = NewFileSpec(doc, filters, count, params, name.get());
  const CosStream stream = DataOf(spec);
  std::optional<Bytes> whole = WriteData(stream, file, monitoring);
  WriteDates(stream, path.file_sys, path.path);
  const std::u16string_view base = BaseName(Utf16Of(name.get()));
  const size_t dot = base.rfind(u'.');
  if (dot != std::u16string_view::npos) {
    const TextPtr extension = TextFromUtf16(base.substr(dot + 1));
    char* bytes = static_cast<char*>(KSTextGetUnicodeCopy(extension.get(), kKSUTF8));
    const String utf8(bytes ? bytes : "");
    KSfree(bytes);
    if (const auto type = MimeOfExtension(utf8)) {
      stream.PutName(K().subtype, CosName::FromText(doc, *type).Atom());
    }
  }
  // Nobody else has the new stream yet, so a worker may compress its data while the host goes on:
  // the files that a host attaches one after another are compressed at the same time.
  if (whole) CosStreamSetDeflated(stream, std::move(*whole), /*in_background=*/true);
  monitoring.End();
  return spec;
}

String KeyFromPath(PDDoc doc, std::u16string_view text) {
  std::u16string key;
  const CosDict collection = CollectionOf(doc);
  const size_t slash = text.rfind(u'/');
  if (collection) {
    if (slash != std::u16string_view::npos && slash + 1 < text.size()) {
      const std::optional<CosDict> folder =
          FindFolderIfWellFormed(collection, text.substr(0, slash + 1));
      if (folder && *folder) {
        const std::string id = std::to_string(folder->FindInt(K().id).value_or(0));
        key = u"<" + std::u16string(id.begin(), id.end()) + u">";
      }
    }
    key += BaseName(text);
  } else if (!text.empty() && text[0] == u'/') {
    key = text.substr(1);
  } else {
    key = text;
  }
  String bytes("\xFE\xFF", 2);
  for (char16_t unit : key) {
    bytes.push_back(static_cast<char>(unit >> 8));
    bytes.push_back(static_cast<char>(unit & 0xFF));
  }
  return bytes;
}

String AddToEmbeddedFiles(PDDoc doc, CosDict spec, KSText key_text) {
  TextPtr chosen;
  if (key_text && !Utf16Of(key_text).empty()) {
    chosen = TextFromUtf16(Utf16Of(key_text));
  } else {
    chosen = NameOf(spec);
    Require(chosen != nullptr);
  }
  const String key = KeyFromPath(doc, Utf16Of(chosen.get()));
  PDNameTree tree = PDDocGetNameTree(doc, K().embedded_files);
  if (!PDNameTreeIsValid(tree)) tree = PDDocCreateNameTree(doc, K().embedded_files);
  PDDocRequirePermission(doc, kPDPermObjEmbeddedFile, kPDPermOpModify);
  BracketChange(spec, K().uf, [&] { SetName(spec, chosen.get()); });
  if (!spec.Has(K().desc)) spec.Put(K().desc, CosValue::NewString(spec.Doc(), ""));
  PDNameTreeRemove(tree, key.data(), static_cast<int32_t>(key.size()));
  PDNameTreePut(tree, CosValue::NewString(PDDocGetCosDoc(doc), key), spec);
  return key;
}

}  // namespace zolf::attachments

using namespace zolf;
using namespace zolf::attachments;

PDFileAttachment PDFileAttachmentNewFromFile(CosDoc doc, KSFile file, const KSAtom* filters,
                                             int32_t count, CosObj params,
                                             KSProgressMonitor monitor, KSText monitor_text,
                                             void* monitor_data) {
  return Guard([&] {
    return CosObj(
        NewFromFile(doc, file, filters, count, params, monitor, monitor_text, monitor_data));
  });
}

void PDFileAttachmentUpdateFromFile(PDFileAttachment attachment, KSFile file,
                                    KSProgressMonitor monitor, KSText monitor_text,
                                    void* monitor_data) {
  Guard([&] {
    Require(file != nullptr);
    const uint64_t eof = KSFileGetEOF64(file);
    const auto duration = static_cast<int32_t>(std::min<uint64_t>(eof * 2, INT32_MAX));
    // A replacement that fails leaves the monitor to its caller.
    Monitoring monitoring(monitor, monitor_data, duration, monitor_text,
                          Monitoring::Ends::kOnSuccess);
    const CosDict spec = CheckEmbeddedFile(attachment);
    const CosStream stream = DataOf(spec);
    Require(static_cast<bool>(stream), kErrBadFileSpec);
    PDDocPrepareEmbeddedFileFilter(spec.Doc());
    BracketChange(spec, K().ef, [&] {
      RemoveCryptFilters(stream);
      spec.Remove(K().thumb);
      if (std::optional<Bytes> data = WriteData(stream, file, monitoring)) {
        CosStreamSetDeflated(stream, std::move(*data), /*in_background=*/false);
      }
      const PathHolder path = {KSFileGetFileSys(file), KSFileAcquirePathName(file)};
      WriteDates(stream, path.file_sys, path.path);
      // The old data were replaced, as removed pages and annotations are.
      NoteContentRemoved(PDDocFromCosDoc(spec.Doc()));
    });
    monitoring.End();
  });
}

PDFileAttachment PDFileAttachmentNewFromStream(CosDoc doc, KSStm source, const char* name,
                                               const char* mime_type, const KSTimeRec* created,
                                               const KSTimeRec* modified, const KSAtom* filters,
                                               int32_t count, CosObj params,
                                               KSProgressMonitor monitor, KSText monitor_text,
                                               void* monitor_data) {
  return Guard([&] {
    Monitoring monitoring(monitor, monitor_data, kUnknownDuration, monitor_text);
    Require(source != nullptr && name != nullptr);
    // The caller names the file as it is to be stored, folders included.
    const TextPtr text = FromHostText(name);
    const CosDict spec = NewFileSpec(doc, filters, count, params, text.get(), /*base_only=*/false);
    const CosStream stream = DataOf(spec);
    WriteData(stream, source, Monitoring(nullptr, nullptr, 0, nullptr));
    if (mime_type) {
      if (const std::optional<KSAtom> atom = FindAtom(mime_type)) {
        stream.PutName(K().subtype, *atom);
      } else {
        stream.PutName(K().subtype, Intern(mime_type));
      }
    }
    const CosDict dates = stream.FindDict(K().params);
    if (created) dates.Put(K().creation_date, CosValue::NewString(doc, ShortDate(*created)));
    if (modified) dates.Put(K().mod_date, CosValue::NewString(doc, ShortDate(*modified)));
    monitoring.End();
    return CosObj(spec);
  });
}

KSStm PDFileAttachmentOpenStream(PDFileAttachment attachment) {
  return Guard([&] { return OpenData(attachment); });
}

void PDFileAttachmentSaveToFile(PDFileAttachment attachment, KSFile file) {
  Guard([&] {
    Require(file != nullptr);
    const StreamPtr decoded(OpenData(attachment));
    std::array<uint8_t, kSaveBlockSize> block;
    for (;;) {
      const int32_t got = KSStmRead(block.data(), 1, kSaveBlockSize, decoded.get());
      if (got <= 0) break;
      Require(KSFileWrite(file, block.data(), got) == got, kErrFileWrite);
    }
    // A host's file system may hold the bytes back until it is told to write them out.
    const KSFileSys file_sys = KSFileGetFileSys(file);
    if (file_sys && file_sys != KSGetDefaultFileSys()) {
      KSFileFlush(file);
      RaiseIfError(KSFileHardFlush(file));
    }
  });
}

KSErrorCode PDDocAttachFile(PDDoc doc, KSFileSys file_sys, KSPathName path, KSText key,
                            KSProgressMonitor monitor, KSText monitor_text, void* monitor_data,
                            char** key_bytes, int32_t* key_length) {
  return Guard([&] {
    KSFile file = nullptr;
    const KSErrorCode opened = KSFileSysOpenFile(file_sys, path, kKSFileRead, &file);
    if (opened != kNoError) return opened;
    const KSErrorCode result = Try([&] {
      const KSAtom flate = K().flate;
      const CosDict spec = NewFromFile(PDDocGetCosDoc(doc), file, &flate, 1, CosNewNull(), monitor,
                                       monitor_text, monitor_data);
      const String made = AddToEmbeddedFiles(doc, spec, key);
      if (key_bytes && key_length) {
        char* copy = static_cast<char*>(KSmalloc(made.size()));
        Require(copy != nullptr, kErrNoMemory);
        std::memcpy(copy, made.data(), made.size());
        *key_bytes = copy;
        *key_length = static_cast<int32_t>(made.size());
      }
    });
    KSFileClose(file);
    return result;
  });
}
