// What the library asks of ICU. It is loaded on first use, since that takes longer than the whole
// start-up. Each gives none when ICU is missing or refuses its input.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/containers.h"
#include "values/encoding/password.h"

namespace zolf::icu_calls {

std::optional<U16String> Decode(uint32_t code_page, std::string_view bytes);
// A character that the code page lacks becomes `replacement`.
std::optional<String> Encode(uint32_t code_page, std::u16string_view units, char replacement);

std::optional<U16String> Normalize(std::u16string_view text, NormalForm form);
// With the profile file `name`.spp of `folder` (which ends in a separator), or with ICU's own
// copy of the profile when no file is named. None when the profile cannot be opened.
std::optional<U16String> SaslPrep(std::u16string_view text, const char* folder = nullptr,
                                  const char* name = nullptr);
// ICU's SASLprep profile as a data file of its own, header and all.
std::optional<String> SaslPrepProfileFile();

// -1, 0 or 1, by the root collation.
std::optional<int> Collate(std::u16string_view a, std::u16string_view b);

}  // namespace zolf::icu_calls
