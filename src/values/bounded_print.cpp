#include "values/bounded_print.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace zolf {
namespace {

// Formats into the buffer, at most `count` characters of it; the size counts the zero byte.
int32_t Print(char* buffer, size_t size, size_t count, const char* format, va_list values) {
  if (!buffer) return -1;
  buffer[0] = '\0';
  if (!format) return -1;
  char text[1025];  // as much as the largest buffer takes, and one more to tell what is longer
  va_list copy;
  va_copy(copy, values);
  const int length = std::vsnprintf(text, sizeof text, format, copy);
  va_end(copy);
  if (length < 0) return -1;
  const size_t written = static_cast<size_t>(length);
  if (written <= count && written < size) {
    std::memcpy(buffer, text, written + 1);
    return length;
  }
  // Cut to the count, when the count leaves room for the zero byte.
  if (count < size) {
    std::memcpy(buffer, text, count);
    buffer[count] = '\0';
  }
  return -1;
}

}  // namespace

#define ZOLF_BOUNDED_SPRINTF(name, size)                              \
  int32_t name(char* buffer, const char* format, ...) {               \
    va_list values;                                                   \
    va_start(values, format);                                         \
    const int32_t result = Print(buffer, size, size, format, values); \
    va_end(values);                                                   \
    return result;                                                    \
  }

ZOLF_BOUNDED_SPRINTF(KSBoundedSprintf10, 10)
ZOLF_BOUNDED_SPRINTF(KSBoundedSprintf64, 64)
ZOLF_BOUNDED_SPRINTF(KSBoundedSprintf100, 100)
ZOLF_BOUNDED_SPRINTF(KSBoundedSprintf1024, 1024)

#undef ZOLF_BOUNDED_SPRINTF

int32_t KSBoundedSnprintf128(char* buffer, uint64_t count, const char* format, ...) {
  va_list values;
  va_start(values, format);
  const int32_t result = Print(buffer, 128, count, format, values);
  va_end(values);
  return result;
}

}  // namespace zolf
