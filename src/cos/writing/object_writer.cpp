#include "cos/writing/object_writer.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <utility>

#include "cos/reading/object_walk.h"
#include "cos/streams/stream_access.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "syntax/spelling.h"

namespace zolf {
namespace {

constexpr std::string_view kBeforeStreamData = "stream\r\n";
constexpr std::string_view kAfterStreamData = "\r\nendstream";

// Reads nothing: an object that is still in the file counts as being there.
bool IsNull(CosObj obj) {
  if (!cos_handle::IsStored(obj)) return cos_handle::InlineType(obj) == kCosNull;
  const Stored stored = FindRecord(obj);
  return !stored || stored->type == kCosNull;
}

// The mark of a signature dictionary, whose /Contents is never encrypted (ISO 32000-2, 7.6.2).
bool HasByteRange(const CosBody& dict) {
  return std::ranges::any_of(
      dict.entries(), [](const DictEntry& entry) { return entry.key() == atoms::ByteRange; });
}

}  // namespace

void ObjectWriter::Separate() {
  if (std::exchange(needs_separator_, false)) text() += ' ';
}

void ObjectWriter::Delimiter(std::string_view delimiter) {
  text() += delimiter;
  needs_separator_ = false;
}

void ObjectWriter::Keyword(std::string_view keyword) {
  Separate();
  text() += keyword;
  needs_separator_ = true;
}

void ObjectWriter::Name(std::string_view name) {
  AppendName(text(), name);
  needs_separator_ = true;
}

void ObjectWriter::Integer(int64_t value) {
  Separate();
  AppendInteger(text(), value);
  needs_separator_ = true;
}

void ObjectWriter::Reference(FileObjNumAndGen id) {
  Separate();
  AppendNumberAndGeneration(id, " R");
  needs_separator_ = true;
}

// "number generation" and the ending, in one append: references and definitions are most of what a
// file holds.
void ObjectWriter::AppendNumberAndGeneration(FileObjNumAndGen id, std::string_view ending) {
  char spelled[32];
  char* end = std::to_chars(spelled, std::end(spelled), id.number).ptr;
  *end++ = ' ';
  end = std::to_chars(end, std::end(spelled), id.generation).ptr;
  text().append(spelled, end).append(ending);
}

void ObjectWriter::HexString(std::string_view bytes) {
  AppendHexString(text(), bytes);
  needs_separator_ = false;
}

void ObjectWriter::IntegerEntry(std::string_view key, int64_t value) {
  Name(key);
  Integer(value);
}

void ObjectWriter::NameEntry(std::string_view key, std::string_view value) {
  Name(key);
  Name(value);
}

void ObjectWriter::StreamData(ByteSpan data) {
  Delimiter(kBeforeStreamData);
  output_.Write(data);
  Delimiter(kAfterStreamData);
}

void ObjectWriter::BeginDefinition(FileObjNumAndGen id) {
  if (needs_separator_) Delimiter("\r");
  AppendNumberAndGeneration(id, " obj\r");
  needs_separator_ = false;
}

void ObjectWriter::EndDefinition() {
  Delimiter("\rendobj\r");
  output_.Drain();
}

void ObjectWriter::WriteDefinition(CosObj obj) {
  const Stored stored = FindLoaded(obj);
  Require(stored && cos_handle::IsIndirect(obj), kErrExpectedIndirect);
  const bool in_clear = obj == context_.crypt.encrypt_dict || stored->Has(CosBody::kXrefStream);
  cipher_ = in_clear ? nullptr : context_.crypt.cipher.get();
  id_ = context_.NumberFor(obj);

  const uint64_t start = output_.Tell();
  BeginDefinition(id_);
  WriteContents(stored);
  EndDefinition();
  ReportIfMarked(stored, start);
  cipher_ = nullptr;
  id_ = {};
}

void ObjectWriter::WriteBareValue(CosObj obj) { WriteContents(FindLoaded(obj)); }

void ObjectWriter::WriteValue(CosObj obj) {
  if (!cos_handle::IsStored(obj)) return WriteScalar(ReadScalar(obj));
  Stored stored = FindRecord(obj);
  // A reference that the file never answered is found out before it is written.
  if (stored && stored->type == CosBody::kUnread && !stored.doc->Backing().Provides(obj)) {
    stored = FindLoaded(obj);
  }
  if (!stored || stored->type == kCosNull) return Keyword("null");
  if (cos_handle::IsIndirect(obj)) return Reference(context_.NumberFor(obj));

  const uint64_t start = output_.Tell();
  Require(++depth_ <= limits::kWrittenNesting, kErrCosTooComplex);
  WriteContents(stored);
  --depth_;
  ReportIfMarked(stored, start);
}

void ObjectWriter::ReportIfMarked(const Stored& stored, uint64_t start) {
  if (stored->Has(CosBody::kSaveMark) && id_.number != 0 && context_.request.report_offset) {
    context_.request.report_offset(stored.obj, start, output_.Tell() - start);
  }
}

void ObjectWriter::WriteScalar(const CosScalar& scalar) {
  switch (scalar.type) {
    case kCosInteger:
      return Integer(scalar.integer);
    case kCosReal:
      Separate();
      AppendReal(text(), scalar.real, scalar.digits);
      needs_separator_ = true;
      return;
    case kCosBoolean:
      return Keyword(scalar.integer ? "true" : "false");
    case kCosName:
      return Name(CosName(static_cast<uint32_t>(scalar.integer)).Text());
    default:
      return Keyword("null");
  }
}

void ObjectWriter::WriteContents(Stored stored) {
  if (stored->Has(CosBody::kCached)) ReadBackContents(stored);
  const HeldBody body(stored);
  switch (body->type) {
    case kCosString:
      return WriteString(*body);
    case kCosDict:
      return WriteDict(*body);
    case kCosArray:
      return WriteArray(stored);
    case kCosStream:
      return WriteStream(stored.obj);
    default:
      return WriteScalar(ReadScalar(stored.obj));
  }
}

void ObjectWriter::WriteString(const CosBody& body) {
  const auto append = body.Has(CosBody::kHex) ? AppendHexString : AppendLiteralString;
  if (cipher_) {
    append(text(), cipher_->EncryptString(id_, body.bytes()));
  } else {
    append(text(), body.bytes());
  }
  needs_separator_ = false;
}

// A weak reference must not keep its target in the file. An update file has every object that the
// document has, through the file that it is laid over.
bool ObjectWriter::IsWrittenAnyway(CosObj weak_target) const {
  return cos_handle::IsIndirect(weak_target) &&
         (context_.HasFlag(kCosSaveAutomatic) ||
          context_.DispositionOf(weak_target) >= ObjectDisposition::kReachable);
}

// Here and below, a host that hears of an offset may change the container; hence the indexes.
void ObjectWriter::WriteArray(const Stored& array) {
  Delimiter("[");
  for (uint32_t i = 0; i < array->size; ++i) {
    const CosObj element = array->elements()[i];
    WriteValue(IsWeakElement(array, i) && !IsWrittenAnyway(element) ? kCosNullObj : element);
  }
  Delimiter("]");
}

void ObjectWriter::WriteDict(const CosBody& body, std::optional<uint64_t> length) {
  Delimiter("<<");
  for (uint32_t i = 0; i < body.size; ++i) {
    const DictEntry entry = body.entries()[i];
    if (length && entry.key() == atoms::Length) {
      IntegerEntry("Length", static_cast<int64_t>(*std::exchange(length, std::nullopt)));
    } else if (!IsNull(entry.value) && (!entry.weak() || IsWrittenAnyway(entry.value))) {
      Name(CosName(entry.key()).Text());
      const bool is_signature = cipher_ && entry.key() == atoms::Contents && HasByteRange(body);
      const ScopedValue in_clear(cipher_, is_signature ? nullptr : cipher_);
      WriteValue(entry.value);
    }
  }
  if (length) IntegerEntry("Length", static_cast<int64_t>(*length));
  Delimiter(">>");
}

// Where the stream's encoded bytes lie in the source file, if they can be taken from there as they
// stand: the source is not encrypted.
std::optional<CosStreamExtent> ObjectWriter::ExtentInSource(CosStream stream) {
  if (context_.source.crypt.cipher) return std::nullopt;
  const std::optional<CosStreamExtent> extent = CosStreamFileExtent(stream);
  if (!extent || extent->file != context_.source.File()) return std::nullopt;
  return extent;
}

// Calls `take` with the extent's bytes in pieces, through the save's cursor on the source file.
template <typename Take>
void ObjectWriter::ReadFromSource(const CosStreamExtent& extent, Take take) {
  FileCursor& input = context_.source.Input();
  input.Seek(extent.position - context_.source.layout.base_offset);
  for (uint64_t left = extent.length; left > 0;) {
    Require(input.Peek() != kEndOfInput, kErrStreamTooShort);
    const ByteSpan piece = input.Window().first(std::min<uint64_t>(input.Window().size(), left));
    take(piece);
    input.Advance(piece.size());
    left -= piece.size();
  }
}

// Most streams pass from file to file unchanged, and need never be in memory whole.
void ObjectWriter::CopyStreamFromFile(CosStream stream, const CosStreamExtent& extent) {
  WriteDict(*HeldBody(stream.Attributes()), extent.length);
  Delimiter(kBeforeStreamData);
  context_.streams.push_back({stream, output_.Tell(), extent.length, {}});
  ReadFromSource(extent, [&](ByteSpan piece) { output_.Write(piece); });
  Delimiter(kAfterStreamData);
}

// Bytes kept outside the document's file pass to the new file as they stand, a window at a time,
// when their reader knows how many there are. Gives false, having written nothing, when it does
// not.
bool ObjectWriter::CopyStreamAsKept(CosStream stream) {
  const StmPtr reader = CosStreamOpenInternal(stream, kCosOpenOwnUnfiltered);
  const std::optional<uint64_t> length = reader->Remaining();
  if (!length) return false;
  WriteDict(*HeldBody(stream.Attributes()), *length);
  Delimiter(kBeforeStreamData);
  context_.streams.push_back({stream, output_.Tell(), *length, {}});
  uint64_t copied = 0;
  for (ByteSpan window = reader->Window(); !window.empty(); window = reader->Window()) {
    window = window.first(std::min<uint64_t>(window.size(), *length - copied));
    output_.Write(window);
    reader->Consume(window.size());
    copied += window.size();
    if (copied == *length) break;
  }
  reader->RaiseIfFailed();
  Require(copied == *length, kErrStreamTooShort);
  Delimiter(kAfterStreamData);
  return true;
}

// The stream's encoded bytes, taken straight from the source file where they stand there: a
// reader of its own would cost each stream its own calls to the file.
Bytes ObjectWriter::ReadEncoded(CosStream stream, const std::optional<CosStreamExtent>& extent) {
  if (!extent) return ReadEncodedData(stream);
  Bytes data;
  data.reserve(extent->length);
  ReadFromSource(*extent, [&](ByteSpan piece) { data.Append(piece); });
  return data;
}

void ObjectWriter::WriteStream(CosStream stream) {
  const bool convert = !IsStillLocked(context_.source.crypt) &&
                       !context_.HasFlag(kCosSaveAutomatic) &&
                       WantsConversion(stream, context_.flags);
  const std::optional<CosStreamExtent> extent = convert ? std::nullopt : ExtentInSource(stream);
  if (extent && !cipher_) return CopyStreamFromFile(stream, *extent);
  if (!convert && !cipher_ && !CosStreamFileExtent(stream) && CopyStreamAsKept(stream)) return;

  Bytes data = ReadEncoded(stream, extent);
  const FilterChange change =
      convert ? ConvertStreamData(stream, context_.flags, context_.Compressor(), data)
              : FilterChange();
  // The document's own dictionary goes on describing the old data until the file is adopted.
  const CosDict dict = change.IsNone()
                           ? stream.Attributes()
                           : CosDict(CosObjCopy(stream.Attributes(), context_.doc, false));
  ScopeExit discard_copy([&] {
    if (!change.IsNone()) CosObjDestroy(dict);
  });
  change.ApplyTo(dict);
  if (cipher_) data = EncryptStreamData(*cipher_, id_, stream, data);

  WriteDict(*HeldBody(dict), data.size());
  const uint64_t data_start = output_.Tell() + kBeforeStreamData.size();
  context_.streams.push_back({stream, data_start, data.size(), change});
  StreamData(data);
}

}  // namespace zolf
