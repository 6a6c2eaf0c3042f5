// How numbers, names and strings are spelled in the files that the library writes.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/containers.h"

namespace zolf {

// The line end of the file's structure. Inside objects a lone CR is used.
inline constexpr std::string_view kLineEnd = "\r\n";

void AppendInteger(String& out, int64_t value);
void AppendUnsigned(String& out, uint64_t value);
// Always with a period and never with an exponent. Raises for a value that is not finite.
void AppendReal(String& out, double value, int significant_digits);
// With its "/".
void AppendName(String& out, std::string_view name);
void AppendLiteralString(String& out, std::string_view bytes);
void AppendHexString(String& out, std::string_view bytes);

}  // namespace zolf
