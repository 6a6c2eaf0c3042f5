#include "cos/streams/stream_source.h"

#include <algorithm>

#include "codecs/flate/flate.h"
#include "cos/streams/filters.h"
#include "cos/streams/stream_access.h"
#include "cos/streams/stream_bytes.h"
#include "io/streams/file_streams.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/workers.h"
#include "syntax/parser.h"
#include "syntax/stream_cursor.h"

namespace zolf {
namespace {

// /Length is often wrong in files that are otherwise sound (ISO 32000-1, 7.3.8.2).
uint64_t MeasureData(const StreamBody& body, std::optional<int64_t> declared) {
  const uint64_t file_size = KSFileGetEOF64(body.file);
  const uint64_t available = file_size - std::min(file_size, body.position);
  const uint64_t length = declared >= 0 ? std::min<uint64_t>(*declared, available) : available;
  const StmPtr file = OpenFileReader(body.file, {.start = body.position, .raising = true});
  StreamCursor input(*file);
  return EndstreamFollows(input, length) ? length : MeasureStreamData(input, 0).value_or(length);
}

// The most bytes that a stream's data may have to be compressed in one piece.
constexpr uint64_t kLargestWholeDeflate = uint64_t{64} << 20;

// Data of a known size under Flate alone, with default parameters, is compressed in one piece:
// several times faster than the encoder that streams, to a stream that any reader decodes alike.
bool CompressesWhole(Stream& source, CosDict dict, CosValue encode_params, uint64_t limit) {
  if (encode_params || dict.Get(atoms::DecodeParms)) return false;
  const CosValue filter = dict.Get(atoms::Filter);
  const CosArray filters = filter.AsArray();
  const bool flate = filter.IsName(atoms::FlateDecode) ||
                     (filters && filters.size() == 1 && filters.Get(0).IsName(atoms::FlateDecode));
  if (!flate) return false;
  const std::optional<uint64_t> remaining = source.Remaining();
  return remaining && std::min(*remaining, limit) <= kLargestWholeDeflate;
}

}  // namespace

Stored ExpectVerifiedStream(CosObj obj) {
  const Stored stream = ExpectResident(obj, kCosStream);
  StreamBody& body = *stream->stream;
  if (body.verified) return stream;

  const HeldBody held(stream);
  std::optional<int64_t> declared;
  const KSErrorCode error = Try([&] { declared = CosDict(obj).FindInt64(atoms::Length); });
  // A damaged /Length object is no worse than a missing one.
  if (error == kErrBytesNotReady || error == kErrNoMemory) Raise(error);
  body.length = MeasureData(body, declared);
  if (declared != static_cast<int64_t>(body.length)) CorrectLength(stream, body.length);
  body.verified = true;
  return stream;
}

void CorrectLength(Stored stream, uint64_t length) {
  const ScopedValue keep_stamp(stream->change_stamp, 0);
  const ScopedValue keep_clean(stream.doc->dirty_stamp, 0);
  const ScopedValue keep_counter(stream.doc->saving, true);
  CosDict(stream.obj).PutInt(atoms::Length, static_cast<int64_t>(length));
}

Ref<StreamBytes> KeepEncoded(Stream& source, CosDict dict, CosValue encode_params, uint64_t limit,
                             uint64_t* count, FunctionRef<void(ByteSpan)> observe) {
  if (CompressesWhole(source, dict, encode_params, limit)) {
    Bytes data, compressed;
    source.ReadAll(data, static_cast<size_t>(std::min(limit, kLargestWholeDeflate)));
    source.RaiseIfFailed();
    if (observe) {
      ParallelFor(2, [&](size_t task) { task == 0 ? Deflate(data, compressed) : observe(data); });
    } else {
      Deflate(data, compressed);
    }
    if (count) *count = data.size();
    return KeepBytes(compressed);
  }
  return KeepWritten([&](Stream& sink) {
    // Without parameters of its own, the encoder must still match the decoder's.
    const CosValue params = encode_params ? encode_params : dict.Get(atoms::DecodeParms);
    StmPtr encoder = CosBuildFilterChain(StmPtr::Share(&sink), dict.Get(atoms::Filter), params,
                                         FilterDirection::kEncode, {.doc = dict.Doc()});
    // An encoder that takes a known amount, such as an image's samples, takes what fits.
    const uint64_t copied = CopyStream(source, *encoder, limit, WhenFull::kSkipRest);
    RaiseIfError(encoder.Close());
    if (count) *count = copied;
  });
}

std::optional<CosStreamExtent> CosStreamFileExtent(CosObj stream) {
  const StreamBody& body = *ExpectVerifiedStream(stream)->stream;
  if (body.file == nullptr) return std::nullopt;
  return CosStreamExtent{body.file, body.position, body.length, true};
}

std::optional<CosStreamExtent> CosStreamDeclaredExtent(CosObj stream) {
  ExpectResident(stream, kCosStream);
  // Read first: looking up an indirect /Length may load other objects.
  const std::optional<int64_t> declared = CosDict(stream).FindInt64(atoms::Length);
  const StreamBody& body = *ExpectResident(stream, kCosStream)->stream;
  if (body.file == nullptr) return std::nullopt;
  if (body.verified) return CosStreamExtent{body.file, body.position, body.length, true};
  if (!declared || *declared < 0) return std::nullopt;
  return CosStreamExtent{body.file, body.position, static_cast<uint64_t>(*declared), false};
}

void CosStreamMoveToFile(CosObj stream, const CosStreamExtent& extent) {
  StreamBody& body = *ExpectResident(stream, kCosStream)->stream;
  body = {.dict = body.dict,
          .file = extent.file,
          .position = extent.position,
          .length = extent.length,
          .verified = extent.verified,
          .no_compress = body.no_compress};
}

void CosDocReplaceStreamFile(CosDoc doc, KSFile from, KSFile to) {
  ForEachIndirect(doc, [&](Stored object) {
    if (object->type != kCosStream || object->stream->file == nullptr) return;
    if (object->stream->file == from) object->stream->file = to;
  });
}

}  // namespace zolf
