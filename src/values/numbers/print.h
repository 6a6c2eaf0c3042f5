// The library's own printf, which never depends on the locale and allocates nothing.
//
// It knows the flags " #+-0" and "^" (drop a fraction's trailing zeros), widths and precisions, and
// the conversions d u o x c s e f g and their capitals. Integers are always 32 bits wide; one "h"
// or "l" is skipped. Any other conversion character is printed as itself.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string_view>

#include "runtime/containers.h"

namespace zolf {

class PrintSink {
 public:
  virtual void Write(std::string_view bytes) = 0;

 protected:
  ~PrintSink() = default;
};

// Returns the number of characters produced.
int32_t VPrint(PrintSink& sink, const char* format, va_list arguments);

String PrintToString(const char* format, ...);

}  // namespace zolf
