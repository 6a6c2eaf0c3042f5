// The segments of one stream, checked and linked to those that they refer to.
#pragma once

#include <variant>

#include "codecs/jbig2/halftone.h"
#include "codecs/jbig2/segment_header.h"
#include "codecs/jbig2/symbol_dictionary.h"

namespace zolf::jbig2 {

struct Segment {
  SegmentHeader header;
  ByteSpan data;
  Vector<Segment*> referred;  // all earlier in the same stream, or global
  bool needed = false;        // it is part of the page, or the page depends on it
  // What decoding left for later segments; a Bitmap is that of an intermediate region.
  std::variant<std::monostate, SymbolDictionary, PatternDictionary, HuffmanTable, Bitmap> result;
};

// The data must outlive the list, and the globals the page. Lists may be moved.
class SegmentList {
 public:
  static SegmentList ParseGlobals(ByteSpan data);
  // One page's embedded segments, or a sequential file that holds nothing else.
  static SegmentList ParsePage(ByteSpan data, SegmentList& globals);

  std::span<Segment> segments() { return segments_; }
  size_t data_size() const { return data_size_; }

 private:
  explicit SegmentList(size_t data_size) : data_size_(data_size) {}

  const SegmentHeader& Append(ByteReader& reader);
  void Link(SegmentList* globals);
  Segment* Find(uint32_t number);
  void PassNeedsOn();

  size_t data_size_;
  Vector<Segment> segments_;
  HashMap<uint32_t, size_t> index_by_number_;
};

}  // namespace zolf::jbig2
