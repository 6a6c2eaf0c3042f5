// Making stream objects, and giving them their data.
#include <algorithm>

#include "cos/objects/backing.h"
#include "cos/objects/lifetime.h"
#include "cos/streams/stream_access.h"
#include "cos/streams/stream_bytes.h"
#include "cos/streams/stream_source.h"
#include "io/streams/memory_streams.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/numbers/checked.h"

namespace zolf {
namespace {

// The arguments of CosNewStream64 that say what the data is.
struct DataSource {
  KSStm stream;
  // A negative start means the stream's current position. A source that cannot seek is read from
  // where it stands, whatever is given here.
  int64_t start;
  // True for plain data that the dictionary's /Filter must still encode, false for data that are
  // encoded already.
  bool decoded;
  CosValue encode_params;
  // Counts only where `decoded` is true and it is not negative; otherwise the data run to the end
  // of the stream.
  int64_t length;
  bool allow_reference;
};

// `stream` is null for one that is still to be made.
void CheckAttributes(CosDoc doc, CosValue dict, CosObj stream) {
  Checked(doc);
  if (dict.IsNull()) return;
  if (!dict.IsDict()) RaiseExpected(kCosDict);
  Require(!dict.IsIndirect(), kErrExpectedDirect);
  // The stream's own dictionary may come back, as it does from SetData, but not one that another
  // object contains.
  const CosObj container = CosObjGetContainer(dict);
  Require(dict.Doc() == doc && (container == kCosNullObj || container == stream),
          kErrAlreadyContained);
}

StreamBody Holding(Ref<StreamBytes> bytes) {
  StreamBody body;
  body.bytes = std::move(bytes);
  return body;
}

StreamBody ReferTo(const DataSource& source) {
  Stream& stream = *source.stream;
  // Asked before the seek to the end below, which would lose the current position.
  const int64_t start = source.start >= 0 ? source.start : stream.Tell();
  int64_t length = source.length;
  // Encoded data ignore the given length: from 100 in a stream of 250 bytes they are 150 long, and
  // a start beyond the end gives 0.
  if (!source.decoded || length < 0) {
    Require(stream.Seek(0, SeekOrigin::kEnd), kErrFileIO);
    length = std::max<int64_t>(stream.Tell() - start, 0);
  }
  StreamBody body = Holding(ReferToBytes(StmPtr::Share(&stream), start, length));
  body.position = start;
  body.encode_params = CosRef(source.encode_params);
  body.is_reference = true;
  // Tells CosStreamOpenInternal to skip the decoding for filtered modes, and to encode on the way
  // out for the others.
  body.held_decoded = source.decoded;
  return body;
}

StreamBody TakeData(const DataSource& source, CosDict dict) {
  // No source at all makes a stream with empty data rather than an error.
  const StmPtr stream = source.stream ? StmPtr::Share(source.stream) : OpenMemoryReader({});
  if (source.stream && stream->Has(kStreamSeeks)) {
    if (source.allow_reference) return ReferTo(source);
    if (source.start >= 0) Require(stream->Seek(source.start), kErrFileIO);
  }
  const bool counted = source.decoded && source.length >= 0;
  const uint64_t limit = counted ? source.length : UINT64_MAX;
  uint64_t copied = 0;
  // Encoded data go with an empty dictionary, so that no /Filter is found and they are not encoded
  // a second time.
  Ref<StreamBytes> bytes =
      KeepEncoded(*stream, source.decoded ? dict : CosDict(), source.encode_params, limit, &copied);
  // A promised length must be met in full: 60 bytes where 100 were announced raise here, before
  // any stream object is made or altered.
  Require(!counted || copied == limit, kErrStreamTooShort);
  return Holding(std::move(bytes));
}

// With a /Filter, the empty parameters make KeepEncoded fall back on the dictionary's
// /DecodeParms, so that the data match what a reader will undo.
Ref<StreamBytes> Encode(ByteSpan data, CosDict dict) {
  return dict.Has(atoms::Filter) ? KeepEncoded(*OpenMemoryReader(data), dict, {}) : KeepBytes(data);
}

// The dictionary has been checked. After a raise the stream is as it was.
void Install(Stored stream, CosDict dict, StreamBody body) {
  // A missing dictionary means a fresh one, not the stream's old one, whose entries are then
  // dropped.
  if (!dict) dict = CosDict::New(stream.doc);
  if (body.bytes) {
    // /Length comes from the bytes really held and overwrites whatever the caller's dictionary
    // said.
    body.length = body.bytes->size();
    dict.PutInt(atoms::Length, static_cast<int64_t>(body.length));
  } else if (body.pending) {
    // Holds the entry's place until the bytes are made.
    dict.PutInt(atoms::Length, 0);
  }
  body.dict = dict;
  // This setting belongs to the stream and not to its data, so it is carried over into the new
  // body.
  body.no_compress = stream->stream->no_compress;
  // The old dictionary is let go before the new one is claimed. They may be the same, and the
  // other order would then leave it without a container.
  SetContainer(stream.doc, stream->stream->dict, kCosNullObj);
  SetContainer(stream.doc, dict, stream.obj);
  *stream->stream = std::move(body);
  // Asked of the stream's own body, since `body` has been moved from. KeepPendingInBounds looks at
  // this flag before it touches `pending`.
  stream->Set(CosBody::kDataPending, stream->stream->pending != nullptr);
}

CosObj NewStream(CosDoc doc, CosDict dict, StreamBody body) {
  // Allocated before the object, so that a failure here leaves no object behind. Install needs a
  // body in place, as it reads the old one's settings.
  auto blank = std::make_unique<StreamBody>();
  const Stored stream = NewObject(doc, true, kCosStream);
  stream->stream = blank.release();
  stream->Set(CosBody::kCompressible, false);
  // If Install raises, the half-made object is freed; the guard is dismissed only once the stream
  // is complete.
  ScopeExit undo([&] { FreeObject(stream); });
  Install(stream, dict, std::move(body));
  undo.Dismiss();
  return stream.obj;
}

// `make_body` runs once the stream and the dictionary are known to be good.
void ReplaceData(CosObj obj, CosDict dict, FunctionRef<StreamBody()> make_body) {
  const Stored stream = ExpectResident(obj, kCosStream);
  const HeldBody held(stream);
  CheckAttributes(stream.doc, dict, obj);
  // The new body is made in full before Install changes anything, so it may be read from this same
  // stream, and a failure leaves the old data and no mark of change.
  Install(stream, dict, make_body());
  MarkChanged(stream);
}

// Decrypted, and still encoded.
Ref<StreamBytes> OwnBytes(CosObj stream) {
  const StreamBody& body = *ExpectResident(stream, kCosStream)->stream;
  // Shared without a copy. A reference is excluded because its bytes lie in the caller's stream
  // and may be held decoded, while the result must be encoded.
  if (body.bytes && !body.is_reference) return body.bytes;
  const StmPtr source = CosStreamOpenInternal(stream, kCosOpenOwnUnfiltered);
  return KeepWritten([&](Stream& sink) { CopyStream(*source, sink); });
}

// Bytes copied in from another document's file may wait long for a save, so they go to the disk,
// where all those of one document share a file. Decrypted bytes stay in memory, out of the disk's
// sight, and so do all where the disk cannot take them, and those too few to be worth a write.
struct CopiedBytes {
  static constexpr Layer kLayer = Layer::kCos;
  SpillFile spill;
};

Ref<StreamBytes> CopyBytes(CosObj source, CosDoc target) {
  const Stored stream = ExpectResident(source, kCosStream);
  const StreamBody& body = *stream->stream;
  const CosBacking* backing = stream.doc->backing.get();
  constexpr uint64_t kFewestSpilled = 1024;
  // Only data still lying in the file of another, unencrypted document spill. A verified stream of
  // 200 bytes stays in memory, but an unverified one goes to the disk whatever its length says, as
  // that has not been measured yet.
  const bool spills = stream.doc != target && !body.bytes && body.file != nullptr && backing &&
                      backing->crypt.version == 0 &&
                      (!body.verified || body.length >= kFewestSpilled);
  SpillFile* spill = spills ? &target->slots.Get<CopiedBytes>().spill : nullptr;
  if (!spill || !spill->Ready()) return OwnBytes(source);
  Ref<StreamBytes> kept = spill->Keep([&](Stream& sink) {
    CopyStream(*CosStreamOpenInternal(source, kCosOpenOwnUnfiltered), sink);
  });
  // A null result means that the disk gave out part of the way, so the source is read again from
  // its beginning. Failures in reading it are raised from Keep and do not come here.
  return kept ? kept : OwnBytes(source);
}

}  // namespace

CosStream CosStream::New(CosDoc doc, ByteSpan data, CosDict dict) {
  CheckAttributes(doc, dict, kCosNullObj);
  return NewStream(doc, dict, Holding(Encode(data, dict)));
}

CosStream CosStream::New(CosDoc doc, std::string_view data, CosDict dict) {
  return New(doc, AsBytes(data), dict);
}

// The data are stored as they come: a /Filter in `dict` describes them but is not applied.
CosStream CosStream::NewEncoded(CosDoc doc, ByteSpan data, CosDict dict) {
  CheckAttributes(doc, dict, kCosNullObj);
  return NewStream(doc, dict, Holding(KeepBytes(data)));
}

CosDict CosStream::Attributes() const {
  return IsStream() ? FindLoaded(obj_)->stream->dict : kCosNullObj;
}

// Takes plain data and keeps the current dictionary, so they are encoded with the /Filter that the
// stream already has.
void CosStream::SetData(ByteSpan data) const {
  ReplaceData(obj_, Attributes(), [&] { return Holding(Encode(data, *this)); });
}

// The body has neither bytes nor a file nor pending data, so Install writes no /Length, and there
// is nothing to open until data are set.
CosObj CosNewEmptyStream(CosDoc doc) { return NewStream(doc, {}, {}); }

void CosStreamSetEncoded(CosObj stream, CosObj dict, ByteSpan data) {
  ReplaceData(stream, dict, [&] { return Holding(KeepBytes(data)); });
}

// Compresses whatever /Filter says, so the dictionary must already name FlateDecode for a reader
// to undo it.
void CosStreamSetDeflated(CosObj stream, Bytes data, bool in_background) {
  Require(data.size() <= kLargestWholeDeflate, kErrTooComplex);
  const CosDict dict = CosStream(stream).Attributes();
  ReplaceData(stream, dict, [&] {
    StreamBody body;
    body.pending = DeflateInBackground(std::move(data));
    return body;
  });
  // Joins the document's list of pending streams, which may wait for older ones to finish if too
  // much data is queued.
  if (in_background) return KeepPendingInBounds(FindRecord(stream));
  // Waits for the worker, so a failure to compress is raised here, and /Length gets its real value
  // in place of 0.
  SettleData(FindRecord(stream));
}

// The bytes are copied still encoded, so `dict` must name the filters that the source's data were
// encoded with.
void CosStreamCopy(CosObj source, CosObj target, CosObj dict) {
  const CosDoc doc = ExpectResident(target, kCosStream).doc;
  ReplaceData(target, dict, [&] { return Holding(CopyBytes(source, doc)); });
}

void CosStreamRefilterData(CosObj obj) {
  const Stored stream = ExpectResident(obj, kCosStream);
  StreamBody& body = *stream->stream;
  if (body.file == nullptr) return;
  // Read while the body still points into the file; the fields below may change only afterwards.
  Ref<StreamBytes> bytes = OwnBytes(obj);
  // Decryption can leave fewer bytes than the file held, so /Length follows the copy. MarkChanged
  // is not called, since the content is the same.
  CorrectLength(stream, bytes->size());
  body.length = bytes->size();
  body.bytes = std::move(bytes);
  body.file = nullptr;
  body.position = 0;
}

// To be called while `file` can still be read, as the bytes are copied out of it. Streams kept
// elsewhere are left alone.
void CosStreamPrivatise(CosObj stream, KSFile file) {
  if (ExpectResident(stream, kCosStream)->stream->file == file) CosStreamRefilterData(stream);
}

bool CosStreamKeepOnDisk(CosObj stream) {
  constexpr uint64_t kSmallest = 64 * 1024;
  StreamBody& body = *ExpectResident(stream, kCosStream)->stream;
  // Only bytes that the stream holds itself, in memory, are moved, and only from 65,536 upwards.
  // False means that nothing changed.
  if (!body.bytes || body.is_reference || body.file != nullptr || body.bytes->on_disk() ||
      body.bytes->size() < kSmallest) {
    return false;
  }
  // Where the disk cannot take them, the bytes stay where they are.
  Ref<StreamBytes> moved;
  if (Try([&] { moved = KeepOnDisk(*body.bytes); }) != kNoError) return false;
  body.bytes = std::move(moved);
  return true;
}

// The argument is the reverse of the stored flag: nonzero allows compression and clears
// `no_compress`.
void CosStreamSetNoCompress(CosObj stream, KSBool allow) {
  Require(FindRecord(stream), kErrInvalidObject);
  ExpectResident(stream, kCosStream)->stream->no_compress = !allow;
}

bool CosStreamMayCompress(CosObj stream) {
  return !ExpectResident(stream, kCosStream)->stream->no_compress;
}

bool CosStreamIsReference(CosObj stream) {
  return ExpectResident(stream, kCosStream)->stream->is_reference;
}

}  // namespace zolf

using namespace zolf;

// With `allow_reference` and a source that can seek, nothing is copied, and later reads of the
// data go to that source.
CosObj CosNewStream64(CosDoc doc, KSBool indirect, KSStm source, int64_t start, KSBool decoded,
                      CosObj attributes, CosObj encode_params, int64_t length,
                      KSBool allow_reference) {
  return Guard([&] {
    Require(indirect, kErrExpectedIndirect);
    CheckAttributes(doc, attributes, kCosNullObj);
    const DataSource data = {source,        start,  decoded != 0,
                             encode_params, length, allow_reference != 0};
    return NewStream(doc, attributes, TakeData(data, attributes));
  });
}

// The same with 32-bit numbers, and always with a copy. Negative values keep their meaning when
// widened.
CosObj CosNewStream(CosDoc doc, KSBool indirect, KSStm source, int32_t start, KSBool decoded,
                    CosObj attributes, CosObj encode_params, int32_t length) {
  return CosNewStream64(doc, indirect, source, start, decoded, attributes, encode_params, length,
                        false);
}

void CosStreamSetData(CosObj stream, KSStm source, int32_t start, KSBool decoded, CosObj attributes,
                      CosObj encode_params, int32_t length) {
  return Guard([&] {
    const DataSource data = {source, start, decoded != 0, encode_params, length, false};
    ReplaceData(stream, attributes, [&] { return TakeData(data, attributes); });
  });
}

CosObj CosStreamDict(CosObj stream) {
  return Guard([&] { return ExpectResident(stream, kCosStream)->stream->dict; });
}

int64_t CosStreamLength64(CosObj stream) {
  return Guard([&] {
    // Verifying comes first, because it may correct a wrong /Length before the entry is read.
    return CosInteger64Value(CosDict(ExpectVerifiedStream(stream).obj).Get(atoms::Length));
  });
}

int32_t CosStreamLength(CosObj stream) {
  return Guard([&] { return CheckedCast<int32_t>(CosStreamLength64(stream)); });
}

// An offset in the file for data that lie there, or the start within the source for a reference;
// CosStreamRefilterData resets it to 0.
int64_t CosStreamPos64(CosObj stream) {
  return Guard(
      [&] { return CheckedCast<int64_t>(ExpectResident(stream, kCosStream)->stream->position); });
}

int32_t CosStreamPos(CosObj stream) {
  return Guard([&] {
    const int64_t position = CosStreamPos64(stream);
    Require(position <= INT32_MAX, kErrFileTooBig);
    return static_cast<int32_t>(position);
  });
}
