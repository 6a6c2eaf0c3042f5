// The JBIG2 codec as the RaroRudu function table offers it. Free returned buffers with KSfree.
#pragma once

#include <cstdint>

#include "zolf/base.h"

namespace zolf {

// Raised when a segment's data ends before the segment is decoded.
inline constexpr KSErrorCode kErrJBIG2EndOfData = 0xffffffff;

// What the two locators answer.
enum JBIG2FindStatus : int32_t {
  kJBIG2Found = 0,
  kJBIG2NoFile = -1,
  kJBIG2NotAFile = -2,
  kJBIG2NotFound = -3,
  kJBIG2PastTheEnd = -4,  // a page's segments run into a header that the end cuts short
};

// Joins global segments and the segments of one page into a file.
uint8_t* JBIG2MakeFile(const uint8_t* globals, uint32_t globals_length, const uint8_t* page,
                       uint32_t page_length, uint32_t* out_length);

// Gives packed rows in which 1 is white, or null.
uint8_t* JBIG2DecodeToBuffer(const uint8_t* globals, uint32_t globals_length, const uint8_t* data,
                             uint32_t data_length, uint32_t* out_width, uint32_t* out_height,
                             uint32_t* out_size);

// Gives the segments that a PDF stream embeds, or null.
uint8_t* JBIG2EncodeBuffer(const uint8_t* image, uint32_t image_length, uint32_t width,
                           uint32_t height, uint64_t reserved, KSBool black_is_1, KSBool omit_blank,
                           uint32_t* out_length);

// Find the bytes of a sequential file that belong in a JBIG2Globals stream, and those of one page.
int32_t JBIG2FindGlobals(const uint8_t* file, uint32_t length, uint32_t* out_header_length,
                         uint32_t* out_globals_length);
int32_t JBIG2FindPage(const uint8_t* file, uint32_t length, uint32_t page, uint32_t* out_offset,
                      uint32_t* out_length);

}  // namespace zolf
