// Streams of the graphics resource objects: a growable byte buffer, the filter chain of a stream
// dictionary, new and existing Cos streams, and a positionable reader of a stream's decoded data.
#pragma once

#include <cstdint>

#include "content/graphics/resource.h"
#include "io/streams/stream.h"
#include "runtime/bytes.h"

namespace zolf::gro {

// Grows by at least 1024 bytes at a time. Sizes are checked in 64 bits.
class PDFBuffer {
 public:
  explicit PDFBuffer(int64_t capacity = 0);
  // Room for `count` bytes, then as many of them as `stm` has (everything with `count` below 0).
  PDFBuffer(Stream& stm, int64_t count);

  // Reads `count` bytes at most, or with `count` below 0 everything, and answers how many.
  int64_t ReadFromStm(Stream& stm, int64_t count);
  void Append(ByteSpan bytes);
  void AppendCString(std::string_view text) { Append(AsBytes(text)); }

  const uint8_t* GetData() const { return bytes_.data(); }
  int64_t GetLength() const { return static_cast<int64_t>(bytes_.size()); }
  int64_t GetCapacity() const { return capacity_; }
  ByteSpan Span() const { return bytes_; }

 private:
  // Makes room for `n` more bytes; raises kErrNoMemory and leaves the buffer as it was.
  void Grow(int64_t n);

  Bytes bytes_;
  int64_t capacity_ = 0;
};

// A filter's name and its decode parameters (the null object when there are none).
class PDFFilter {
 public:
  PDFFilter(PDFDoc doc, KSAtom name);
  PDFFilter(PDFDoc doc, CosObj name, CosObj params) : doc_(doc), name_(name), params_(params) {}

  CosObj GetName() const { return name_; }
  CosObj GetParams() const { return params_; }
  CosDoc GetCosDoc() const { return doc_.GetCosDoc(); }

 private:
  PDFDoc doc_;
  CosObj name_;
  CosObj params_;
};

PDFFilter PDFFlateFilter(PDFDoc doc);

// Filters in the order in which they apply.
using PDFFilterList = PDFList<PDFFilter>;

PDFFilterList FilterListFromAtoms(PDFDoc doc, std::span<const KSAtom> names);
// From a stream dictionary's Filter and DecodeParms.
PDFFilterList FilterListFromCos(PDFDoc doc, CosObj filter, CosObj decode_parms);
// The values of Filter and DecodeParms for the list; the null object where there is none.
CosObj FilterListGetCosFilter(const PDFFilterList& list, CosDoc doc);
CosObj FilterListGetCosDecodeParms(const PDFFilterList& list, CosDoc doc);

// A Cos stream, always indirect.
class PDFStream {
 public:
  PDFStream() = default;
  PDFStream(PDFDoc doc, CosObj stream) : doc_(doc), stream_(stream) {}
  // With `is_decoded` the filters encode `data`; otherwise it is encoded by them already.
  PDFStream(PDFDoc doc, ByteSpan data, bool is_decoded, const PDFFilterList& filters);
  PDFStream(PDFDoc doc, ByteSpan data, bool is_decoded, const PDFFilter& filter)
      : PDFStream(doc, data, is_decoded, PDFFilterList(filter)) {}
  // The same with the data read from `source`: `length` bytes of plain data (all with `length`
  // below 0), or all that is left of data that the filters encoded already.
  PDFStream(PDFDoc doc, Stream& source, int64_t length, bool is_decoded,
            const PDFFilterList& filters);

  CosObj GetCosObj() const { return stream_; }
  CosDoc GetCosDoc() const { return doc_.GetCosDoc(); }
  // Empty when the dictionary has no Filter.
  PDFFilterList GetFilterList() const;
  // The decoded data.
  StmPtr OpenStm() const;
  // `count` bytes at most, or with `count` below 0 everything.
  PDFBuffer GetData(int64_t count) const;

 private:
  PDFDoc doc_;
  CosObj stream_ = kCosNullObj;
};

// A stream's decoded data read forwards from any position; seeking back opens it again.
class PDFClientStream {
 public:
  explicit PDFClientStream(PDFStream stream);

  size_t Read(MutableByteSpan out);
  // `origin` 0 from the start, 1 from the position; from the end cannot be done. False when
  // the offset is negative or the data ends first.
  bool Seek(int64_t offset, int origin);
  uint64_t Tell() const { return position_; }
  // What is left, up to `limit` bytes; nothing when there is more.
  std::optional<Bytes> ReadRest(size_t limit);

 private:
  PDFStream stream_;
  StmPtr reader_;
  uint64_t position_ = 0;
};

}  // namespace zolf::gro
