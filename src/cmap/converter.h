// Converts text with one CMap or two, for plug-ins and for CJK code pages that the system lacks.
#pragma once

#include <cstdint>
#include <optional>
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

// From a CJK code page to big-endian UTF-16, or back, where a character that the code page lacks
// becomes kHostReplacementChar. None when the CMap is missing or the bytes are not text of the code
// page.
std::optional<String> ConvertThroughCMap(uint32_t code_page, bool to_ucs, std::string_view input);

// As PDEncodeRunEncoder. `status`, if given, receives an EncStatus.
int32_t EncCMapConverterConvert(EncCMapConverter* converter, const uint8_t* text, int32_t length,
                                uint8_t* out, int32_t out_size, uint32_t* status);

}  // namespace zolf
