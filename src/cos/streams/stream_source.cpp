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

// Data that workers have still to compress, in one document: enough to keep a few busy, and few
// enough that a host's long list of files never lies in memory all at once.
constexpr uint64_t kMostPendingBytes = uint64_t{40} << 20;

// The worker owns the data until it has compressed them, then frees them; the compressed bytes
// are read only once it has finished.
class DeflatingBytes final : public PendingBytes {
 public:
  explicit DeflatingBytes(Bytes data)
      : PendingBytes(data.size()), data_(std::move(data)), worker_(GXThreading::CreateWorker()) {
    RaiseIfError(worker_->Schedule({this, Compress, "StreamDeflate"}));
  }
  ~DeflatingBytes() override { worker_->Wait(); }

  Ref<StreamBytes> Take() override {
    worker_->Wait();
    RaiseIfError(worker_->GetStatus());
    return KeepBytes(compressed_);
  }

 private:
  static uint32_t Compress(void* data) {
    auto& self = *static_cast<DeflatingBytes*>(data);
    Deflate(self.data_, self.compressed_);
    self.data_ = {};
    return kNoError;
  }

  Bytes data_;
  Bytes compressed_;
  std::unique_ptr<GXThreading::Worker> worker_;
};

}  // namespace

std::unique_ptr<PendingBytes> DeflateInBackground(Bytes data) {
  return std::make_unique<DeflatingBytes>(std::move(data));
}

void KeepPendingInBounds(Stored stream) {
  Vector<CosObj>& list = stream.doc->pending_streams;
  const auto pending = [](CosObj obj) {
    const Stored found = FindRecord(obj);
    return found && found->Has(CosBody::kDataPending) ? found->stream->pending.get() : nullptr;
  };
  std::erase_if(list, [&](CosObj obj) { return pending(obj) == nullptr; });
  list.push_back(stream.obj);
  uint64_t total = 0;
  for (const CosObj obj : list) total += pending(obj)->input_size();
  while (total > kMostPendingBytes && list.size() > 1) {
    total -= pending(list.front())->input_size();
    const CosObj oldest = list.front();
    list.erase(list.begin());
    // A failure belongs to the stream that it struck, which raises it at its own next look.
    Try([&] { SettleData(FindRecord(oldest)); });
  }
}

void SettleData(Stored stream) {
  StreamBody& body = *stream->stream;
  // Where making the bytes failed, the stream stays pending, so that every later look raises the
  // same rather than finding it empty.
  Ref<StreamBytes> bytes = body.pending->Take();
  // Cleared before /Length is set, which finds the stream again.
  stream->Set(CosBody::kDataPending, false);
  body.pending.reset();
  body.bytes = std::move(bytes);
  body.length = body.bytes->size();
  CorrectLength(stream, body.length);
}

std::optional<Bytes> CosStreamReadForDeflate(CosObj stream, Stream& source) {
  if (!CompressesWhole(source, CosStream(stream).Attributes(), {}, UINT64_MAX)) return {};
  Bytes data;
  source.ReadAll(data, static_cast<size_t>(kLargestWholeDeflate));
  source.RaiseIfFailed();
  return data;
}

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
                             uint64_t* count) {
  if (CompressesWhole(source, dict, encode_params, limit)) {
    Bytes data, compressed;
    source.ReadAll(data, static_cast<size_t>(std::min(limit, kLargestWholeDeflate)));
    source.RaiseIfFailed();
    Deflate(data, compressed);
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
