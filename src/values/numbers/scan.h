// The library's own scanf, which never depends on the locale and allocates nothing.
//
// Integers are stored as 32 bits, or 16 with "h"; e and f store a float, or a double with "l" or as
// capitals. A scanset lists its members one by one: it has no ranges.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace zolf {

class ScanSource {
 public:
  static constexpr int kEnd = -1;

  // The next byte, or kEnd.
  virtual int Get() = 0;
  // Gives back the byte just read.
  virtual void Unget(int byte) = 0;

 protected:
  ~ScanSource() = default;
};

// Both return the number of values stored, or -1 when the input ends too early.
int32_t VScan(ScanSource& source, const char* format, va_list arguments);
int32_t KSsscanf(const char* text, const char* format, ...);

}  // namespace zolf
