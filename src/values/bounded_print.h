// Formatted printing into buffers of a fixed size, which never ends the process: text that does
// not fit leaves the buffer empty and gives -1.
#pragma once

#include <cstdint>

namespace zolf {

// Each gives the number of characters written, without the zero byte, or -1. The buffer holds
// as many bytes as the name says.
int32_t KSBoundedSprintf10(char* buffer, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
int32_t KSBoundedSprintf64(char* buffer, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
int32_t KSBoundedSprintf100(char* buffer, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
int32_t KSBoundedSprintf1024(char* buffer, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// Writes at most `count` characters. Text longer than that is cut to them and gives -1 when the
// buffer has room for the cut text; otherwise the buffer is left empty.
int32_t KSBoundedSnprintf128(char* buffer, uint64_t count, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace zolf
