// Page ranges typed by a user, such as "1-3, 5; 8-", as the ranges that additions take.
#pragma once

#include <string_view>

#include "runtime/containers.h"
#include "zolf/watermark.h"

namespace zolf {

// Pages count from 1 in the text and from 0 in the ranges; each range gets `selector`. "N-"
// before a separator gives a last page of -1 (up to the last page), at the end the last page.
// An empty item before a separator gives {-1, -1}. Raises kErrBadParameter for anything else
// that is not a page number, a range or a separator, and for a page past `count`.
Vector<WatermarkPageRange> ParsePageRanges(std::string_view text, int32_t count, int32_t selector);

// "RaroRudu" 408 and 409: the number of ranges, and in `ranges`, when given, a block of them that
// the caller frees with KSfree (null for none).
int32_t PDCDParsePageRangesText(KSText text, WatermarkPageRange** ranges, int32_t count,
                                int32_t selector);
int32_t PDCDParsePageRanges(const char* text, WatermarkPageRange** ranges, int32_t count,
                            int32_t selector);

}  // namespace zolf
