// Decodes the JBIG2 data of one PDF image (ITU-T T.88; ISO 32000-1, 7.4.7).
#pragma once

#include <optional>

#include "codecs/jbig2/segment_list.h"

namespace zolf {

// Packed rows without gaps, in which 1 is white.
struct JBIG2Image {
  uint32_t width = 0;
  uint32_t height = 0;
  Bytes rows;
};

// The data of a JBIG2Globals stream, which must outlive this. What one image has decoded of it is
// kept for the next.
class JBIG2Globals {
 public:
  explicit JBIG2Globals(ByteSpan data = {}) : data_(data) {}

  jbig2::SegmentList& segments() {
    if (!segments_) segments_ = jbig2::SegmentList::ParseGlobals(data_);
    return *segments_;
  }

 private:
  ByteSpan data_;
  std::optional<jbig2::SegmentList> segments_;
};

// Gives nothing for data that is invalid or too large. Raises kErrJBIG2EndOfData when a segment's
// data ends early, and kErrBadParameter for an impossible code.
//
// When only the first `read_bytes` of the rows will be read, as an image's size tells, the page
// ends with the row that holds the last of them; the work and the memory that it may take are in
// proportion to that part. What is given is the start of the whole page.
std::optional<JBIG2Image> JBIG2DecodeEmbedded(JBIG2Globals& globals, ByteSpan data,
                                              uint64_t read_bytes = UINT64_MAX);

}  // namespace zolf
