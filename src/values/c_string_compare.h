// Comparisons and searches of C strings and bytes that take null pointers without harm. Those of
// strings tell the assert hook of a null string, and go on with the result given here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zolf {

// 1 when both have the same bytes. Two nulls are equal; a null and a string are not.
int32_t KSstrEqual(const char* a, const char* b);
// The difference of the first bytes that differ in upper case, as signed bytes, or 0. A null `a`
// gives 0, and a null `b` 1; so do they in each of the others.
int32_t KSstricmp(const char* a, const char* b);
// The same over at most `count` bytes.
int32_t KSstrnicmp(const char* a, const char* b, uint64_t count);
int32_t KSstrncmp(const char* a, const char* b, uint64_t count);
// As memcmp, without a word to the assert hook.
int32_t KSmemcmp(const void* a, const void* b, uint64_t length);

// As strchr, strstr and memchr; null for a null string or buffer.
const char* KSstrchr(const char* string, int32_t character);
const char* KSstrstr(const char* text, const char* part);
const void* KSmemchr(const void* buffer, int32_t byte, uint64_t length);

}  // namespace zolf
