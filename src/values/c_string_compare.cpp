/*
 * Compares and searches C strings and byte blocks, settling null pointers before the standard
 * library sees them. The string comparisons first ask BothPresent, which reports a null, and then
 * fall back to a fixed result. The rest test their pointers themselves and report nothing.
 */
#include "values/c_string_compare.h"

#include <cstring>

#include "runtime/error.h"
#include "values/c_strings.h"

namespace zolf {
namespace {

// True when both are there; otherwise tells the assert hook which is not.
bool BothPresent(const char* a, const char* b) {
  if (!a) KSAssertFailed(__FILE_NAME__, __LINE__, "s1");
  if (a && !b) KSAssertFailed(__FILE_NAME__, __LINE__, "s2");
  return a && b;
}

int32_t NullOrder(const char* a) { return a ? 1 : 0; }

// The bytes are signed, so 0xE9 counts as -23 and sorts before 'A', which is 65.
int32_t UpperDifference(char a, char b) {
  return static_cast<signed char>(KStoupper(a)) - static_cast<signed char>(KStoupper(b));
}

}  // namespace

int32_t KSstrEqual(const char* a, const char* b) {
  if (!BothPresent(a, b)) return !a && !b;
  return std::strcmp(a, b) == 0;
}

int32_t KSstricmp(const char* a, const char* b) { return KSstrnicmp(a, b, UINT64_MAX); }

int32_t KSstrnicmp(const char* a, const char* b, uint64_t count) {
  if (!BothPresent(a, b)) return NullOrder(a);
  for (uint64_t at = 0; at < count; ++at) {
    if (const int32_t difference = UpperDifference(a[at], b[at])) return difference;
    // Reached only when the bytes match, so a NUL here ends both strings; a shorter string has
    // already differed at its NUL.
    if (a[at] == '\0') break;
  }
  return 0;
}

int32_t KSstrncmp(const char* a, const char* b, uint64_t count) {
  if (!BothPresent(a, b)) return NullOrder(a);
  return std::strncmp(a, b, count);
}

int32_t KSmemcmp(const void* a, const void* b, uint64_t length) {
  // A null is settled before the length is looked at, so it decides the result even for 0 bytes.
  if (!a || !b) return a ? 1 : 0;
  return std::memcmp(a, b, length);
}

const char* KSstrchr(const char* string, int32_t character) {
  return string ? std::strchr(string, character) : nullptr;
}

const char* KSstrstr(const char* text, const char* part) {
  return text && part ? std::strstr(text, part) : nullptr;
}

const void* KSmemchr(const void* buffer, int32_t byte, uint64_t length) {
  return buffer ? std::memchr(buffer, byte, length) : nullptr;
}

}  // namespace zolf
