// Converts text with one CMap or two, for plug-ins and for CJK code pages that the system lacks.
#pragma once

#include <cstdint>
#include <string_view>

#include "cmap/cmap.h"

namespace zolf {

struct EncCMapConverter : KSAlloc {
  Ref<PDCMap> first;
  Ref<PDCMap> second;  // Runs over the first one's output; may be null.
};

EncCMapConverter* EncCMapConverterNew();
void EncCMapConverterFree(EncCMapConverter* converter);

// The second name may be empty. False, with no CMaps left, when one is missing.
bool EncCMapConverterOpen(EncCMapConverter& converter, std::string_view first,
                          std::string_view second);
// Opens the CMap from a CJK code page to big-endian UTF-16, or back. False when there is none.
bool EncCMapConverterOpenCodePage(EncCMapConverter& converter, uint32_t code_page, bool to_ucs);

// As PDEncodeRunEncoder. `status`, if given, receives 0, or 4 when memory ran out, or 5 when the
// converter has no CMap.
int32_t EncCMapConverterConvert(EncCMapConverter* converter, const uint8_t* text, int32_t length,
                                uint8_t* out, int32_t out_size, uint32_t* status);

}  // namespace zolf
