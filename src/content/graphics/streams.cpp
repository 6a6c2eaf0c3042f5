/*
 * Carries data between memory, library streams and Cos streams, together with the filters that
 * encode them. A PDFStream is built from bytes or from a source read to the needed length, with
 * its Filter and DecodeParms put in the dictionary first. OpenStm opens a reader on it, which
 * GetData drains into a PDFBuffer and PDFClientStream wraps with a position so that it can seek.
 * Library failures while making or opening a stream are logged and leave as PDFError.
 */
#include "content/graphics/streams.h"

#include <algorithm>
#include <limits>

#include "content/graphics/cos_access.h"
#include "content/model/utilities.h"
#include "cos/objects/views.h"
#include "cos/streams/stream_access.h"
#include "runtime/atoms.h"
#include "runtime/error.h"

namespace zolf::gro {

PDFBuffer::PDFBuffer(int64_t capacity) {
  // A negative count, which means "read to the end" in ReadFromStm, also comes through here from
  // the constructor below and reserves nothing.
  if (capacity <= 0) return;
  bytes_.reserve(static_cast<size_t>(capacity));
  capacity_ = capacity;
}

PDFBuffer::PDFBuffer(Stream& stm, int64_t count) : PDFBuffer(count) { ReadFromStm(stm, count); }

void PDFBuffer::Grow(int64_t n) {
  const int64_t position = GetLength();
  // The comparison is strict, so one byte beyond the asked length stays spare. From empty, n = 512
  // sets the capacity to 1024 + 0 + 1 = 1025; the next 512 fit, and the third, at 1024, raises it
  // to 2049.
  if (position + n < capacity_) return;
  const int64_t capacity = std::max<int64_t>(n, 1024) + position + 1;
  // The block itself at least doubles, so that reading a long stream in pieces stays linear.
  bytes_.reserve(std::max(static_cast<size_t>(capacity), bytes_.capacity() * 2));
  capacity_ = capacity;
}

// A count of zero or more makes a single read, which may return less. A negative count reads
// pieces until one comes back short.
int64_t PDFBuffer::ReadFromStm(Stream& stm, int64_t count) {
  constexpr int64_t kPiece = 512;
  int64_t total = 0;
  for (;;) {
    const int64_t want = count < 0 ? kPiece : count;
    Grow(want);
    const size_t before = bytes_.size();
    // The buffer is lengthened to give the read a place to write, then cut back to what arrived,
    // so its length covers only bytes really read.
    bytes_.resize(before + static_cast<size_t>(want));
    const size_t read = stm.Read({bytes_.data() + before, static_cast<size_t>(want)});
    bytes_.resize(before + read);
    total += static_cast<int64_t>(read);
    // A piece under 512 bytes is taken as the end: 1200 bytes come as 512, 512 and 176, and
    // exactly 1024 need a third read that returns 0.
    if (count >= 0 || static_cast<int64_t>(read) != kPiece) return total;
  }
}

void PDFBuffer::Append(ByteSpan bytes) {
  Grow(static_cast<int64_t>(bytes.size()));
  bytes_.Append(bytes);
}

PDFFilter::PDFFilter(PDFDoc doc, KSAtom name)
    : doc_(doc), name_(CosNewName(doc.GetCosDoc(), false, name)), params_(CosNewNull()) {}

PDFFilter PDFFlateFilter(PDFDoc doc) { return PDFFilter(doc, atoms::FlateDecode); }

PDFFilterList FilterListFromAtoms(PDFDoc doc, std::span<const KSAtom> names) {
  PDFFilterList list;
  for (KSAtom name : names) list.Append(PDFFilter(doc, name));
  return list;
}

PDFFilterList FilterListFromCos(PDFDoc doc, CosObj filter, CosObj decode_parms) {
  PDFFilterList list;
  // A single filter takes decode_parms whole. A null filter would also become an item here, which
  // is why GetFilterList tests for it first.
  if (CosObjGetType(filter) != kCosArray) {
    list.Append(PDFFilter(doc, filter, decode_parms));
    return list;
  }
  // Parameters are matched to filters by index; when there are none, the null object is not
  // indexed as an array.
  const bool has_parms = CosObjGetType(decode_parms) != kCosNull;
  for (int32_t i = 0; i < CosArrayLength(filter); ++i) {
    list.Append(PDFFilter(doc, CosArrayGet(filter, i),
                          has_parms ? CosArrayGet(decode_parms, i) : CosNewNull()));
  }
  return list;
}

CosObj FilterListGetCosFilter(const PDFFilterList& list, CosDoc doc) {
  if (list.GetCount() == 0) return CosNewNull();
  // A single filter is written bare, not as an array of one. FilterListGetCosDecodeParms makes the
  // same choice, so the two entries keep the same shape.
  if (list.GetCount() == 1) return list.begin()->GetName();
  const CosObj array = CosNewArray(doc, false, 2);
  int32_t index = 0;
  for (const PDFFilter& filter : list) CosArrayPut(array, index++, filter.GetName());
  return array;
}

CosObj FilterListGetCosDecodeParms(const PDFFilterList& list, CosDoc doc) {
  if (list.GetCount() == 0) return CosNewNull();
  if (list.GetCount() == 1) return list.begin()->GetParams();
  const CosObj array = CosNewArray(doc, false, 2);
  int32_t index = 0;
  // A filter without parameters still takes its place, so that item i belongs to filter i:
  // parameters on the second of two filters give null, then those parameters.
  for (const PDFFilter& filter : list) CosArrayPut(array, index++, filter.GetParams());
  return array;
}

namespace {

// Runs `work`; a library failure is logged in `doc` with this file and `line` and thrown on as
// the model's error of the same code.
template <class Work>
auto ThrowingLogged(CosDoc doc, int line, Work&& work) {
  // Declared outside so that the work inside Try can fill it; the type that `work` returns must
  // therefore have a default value.
  decltype(work()) result{};
  if (const KSErrorCode code = Try([&] { result = work(); }); code != kNoError) {
    PELogHandled(doc, code, __FILE_NAME__, line);
    throw PDFError(code);
  }
  return result;
}

// DecodeParms is written only when some filter has parameters.
bool HasParams(const PDFFilterList& list) {
  return std::any_of(list.begin(), list.end(), [](const PDFFilter& filter) {
    return CosObjGetType(filter.GetParams()) != kCosNull;
  });
}

// A new indirect stream with the dictionary that the filters call for.
CosObj NewCosStream(CosDoc cos_doc, ByteSpan data, bool is_decoded, const PDFFilterList& filters) {
  // The dictionary is completed before the stream is made, because the stream is created from it.
  CosDict dict = CosDict::New(cos_doc);
  if (filters.GetCount() > 0) {
    dict.Put(atoms::Filter, FilterListGetCosFilter(filters, cos_doc));
    if (HasParams(filters))
      dict.Put(atoms::DecodeParms, FilterListGetCosDecodeParms(filters, cos_doc));
  }
  return is_decoded ? CosStream::New(cos_doc, data, dict).handle()
                    : CosStream::NewEncoded(cos_doc, data, dict).handle();
}

}  // namespace

PDFStream::PDFStream(PDFDoc doc, ByteSpan data, bool is_decoded, const PDFFilterList& filters)
    : doc_(doc) {
  const CosDoc cos_doc = doc.GetCosDoc();
  stream_ = ThrowingLogged(cos_doc, __LINE__,
                           [&] { return NewCosStream(cos_doc, data, is_decoded, filters); });
}

PDFStream::PDFStream(PDFDoc doc, Stream& source, int64_t length, bool is_decoded,
                     const PDFFilterList& filters)
    : doc_(doc) {
  const CosDoc cos_doc = doc.GetCosDoc();
  stream_ = ThrowingLogged(cos_doc, __LINE__, [&] {
    // Encoded data ends where its filters say, so all of it is taken.
    const bool counted = is_decoded && length >= 0;
    Bytes data;
    // Decoded data with length 100 stop after at most 100 bytes; a negative length, or encoded
    // data of any length, reads to the end of the source.
    source.ReadAll(data,
                   counted ? static_cast<size_t>(length) : std::numeric_limits<size_t>::max());
    return NewCosStream(cos_doc, data, is_decoded, filters);
  });
}

PDFFilterList PDFStream::GetFilterList() const {
  const CosDict dict(stream_);
  const CosObj filter = CosDictGet(stream_, atoms::Filter);
  // No Filter means an empty list, and DecodeParms is then not looked at.
  if (CosObjGetType(filter) == kCosNull) return {};
  return FilterListFromCos(doc_, filter, dict.Get(atoms::DecodeParms));
}

StmPtr PDFStream::OpenStm() const {
  return ThrowingLogged(GetCosDoc(), __LINE__,
                        [&] { return CosStreamOpenInternal(stream_, kCosOpenFiltered); });
}

PDFBuffer PDFStream::GetData(int64_t count) const {
  PDFBuffer buffer;
  // Each call opens a new reader, so the data start at the first byte again. Only the opening
  // turns library failures into PDFError; one raised during the read passes through as it is.
  StmPtr stm = OpenStm();
  buffer.ReadFromStm(*stm, count);
  return buffer;
}

// reader_ is opened from the member stream_, so stream_ must be declared before it in the class.
PDFClientStream::PDFClientStream(PDFStream stream) : stream_(stream), reader_(stream_.OpenStm()) {}

size_t PDFClientStream::Read(MutableByteSpan out) {
  const size_t read = reader_->Read(out);
  position_ += read;
  return read;
}

bool PDFClientStream::Seek(int64_t offset, int origin) {
  // A seek from the end is refused, and so is a negative offset, which means that a relative seek
  // can only go forward.
  if (offset < 0 || origin == 2) return false;
  uint64_t target = static_cast<uint64_t>(offset);
  if (origin == 1) target += position_;
  // The reader only moves forward, so going back means opening it again and skipping from the
  // start: from 300 to 100 reopens and skips 100, while from 300 to 500 just skips 200.
  if (position_ > target) {
    try {
      // The assignment happens only if the opening succeeds; on a failure the old reader and
      // position_ still agree.
      reader_ = stream_.OpenStm();
    } catch (const PDFError&) {
      return false;  // a seek reports its failure and raises nothing
    }
    position_ = 0;
  }
  // Past the end fewer bytes are skipped. position_ then stands at the end reached, and the answer
  // is false.
  const uint64_t skipped = reader_->Skip(target - position_);
  position_ += skipped;
  return position_ == target;
}

std::optional<Bytes> PDFClientStream::ReadRest(size_t limit) {
  Bytes rest;
  // One byte more than the limit is asked for, to tell a rest that just fits from one that is too
  // long: with a limit of 10, 10 bytes are returned, but an 11th gives nothing. The bytes read are
  // used up in both cases.
  position_ += reader_->ReadAll(rest, limit + 1);
  if (rest.size() > limit) return std::nullopt;
  return rest;
}

}  // namespace zolf::gro
