/*
 * Copies and appends C strings within a stated destination size, and duplicates a string onto the
 * heap. The four copying functions first pass their arguments through one shared check, then run
 * one shared loop, the appending ones after finding where the existing text ends. The functions
 * without a count pass UINT64_MAX, so that only the source's end or the room stops them. Misuse
 * and truncation go to the caller's procedure, and truncation still returns 0, so a caller that
 * must notice it needs that procedure.
 */
#include "values/bounded_copies.h"

#include <cstring>

#include "runtime/limits.h"
#include "zolf/memory.h"

namespace zolf {
namespace {

constexpr char16_t kBadParameter[] = u"Bad parameter";
constexpr char16_t kTooSmall[] = u"Destination too small";
constexpr char16_t kNotTerminated[] = u"Destination not null terminated";

void Report(KSInvalidParameterProc report, const char16_t* message, const char16_t* function) {
  if (report && report != KSInvalidParameterIgnore) report(message, function, nullptr, 0, 0);
}

// The null and empty cases that every copy refuses alike; true when the copy may go on.
bool Acceptable(char* destination, uint64_t size, const char* source, uint64_t count,
                KSInvalidParameterProc report, const char16_t* function, int32_t& result) {
  // Set before any test, so each refusal below returns -1 unless the empty case overrides it.
  result = -1;
  if (!destination) {
    if (count == 0 && size == 0) {
      result = 0;
    } else {
      Report(report, kBadParameter, function);
    }
    return false;
  }
  if (!source || size == 0) {
    // This also holds for appending: a null source discards the text already in the destination,
    // even with a count of 0.
    if (size > 0) destination[0] = '\0';
    Report(report, kBadParameter, function);
    return false;
  }
  return true;
}

// Copies until the source's zero byte, `count` bytes or `room` bytes, whichever comes first; the
// room runs out first when it equals the count.
int32_t CopyInto(char* destination, uint64_t room, const char* source, uint64_t count,
                 KSInvalidParameterProc report, const char16_t* function) {
  for (uint64_t at = 0; at < room; ++at) {
    // Tested before the source is read, so a source without a zero byte is never read past `count`
    // bytes.
    if (at == count) {
      destination[at] = '\0';
      return 0;
    }
    // The zero byte is stored before it is tested, so this exit needs no separate termination.
    if ((destination[at] = source[at]) == '\0') return 0;
  }
  // Reached with the room full and no zero byte stored: with room 4, "abcd" becomes "abc". The
  // index needs a room of at least 1, which both callers ensure.
  destination[room - 1] = '\0';
  Report(report, kTooSmall, function);
  return 0;
}

// Appends after the destination's zero byte, which must lie within its size.
int32_t AppendInto(char* destination, uint64_t size, const char* source, uint64_t count,
                   KSInvalidParameterProc report, const char16_t* function) {
  const void* end = std::memchr(destination, '\0', size);
  if (!end) {
    destination[0] = '\0';
    Report(report, kNotTerminated, function);
    return -1;
  }
  // The zero byte lies within the size, so at least one byte of room remains. With "abc" in 6
  // bytes the room is 3: "de" fits exactly, while "def" is cut to "de" and reported.
  const uint64_t length = static_cast<const char*>(end) - destination;
  return CopyInto(destination + length, size - length, source, count, report, function);
}

}  // namespace

void KSInvalidParameterIgnore(const char16_t*, const char16_t*, const char16_t*, uint32_t,
                              uintptr_t) {}

int32_t KSstrcpy_safe(char* destination, uint64_t size, const char* source,
                      KSInvalidParameterProc report) {
  constexpr char16_t kName[] = u"KSstrcpy_safe";
  int32_t result;
  if (!Acceptable(destination, size, source, UINT64_MAX, report, kName, result)) return result;
  return CopyInto(destination, size, source, UINT64_MAX, report, kName);
}

int32_t KSstrncpy_safe(char* destination, uint64_t size, const char* source, uint64_t count,
                       KSInvalidParameterProc report) {
  constexpr char16_t kName[] = u"KSstrncpy_safe";
  int32_t result;
  if (!Acceptable(destination, size, source, count, report, kName, result)) return result;
  return CopyInto(destination, size, source, count, report, kName);
}

int32_t KSstrncat_safe(char* destination, uint64_t size, const char* source, uint64_t count,
                       KSInvalidParameterProc report) {
  constexpr char16_t kName[] = u"KSstrncat_safe";
  int32_t result;
  if (!Acceptable(destination, size, source, count, report, kName, result)) return result;
  return AppendInto(destination, size, source, count, report, kName);
}

int32_t KSstrcat_safe(char* destination, uint64_t size, const char* source,
                      KSInvalidParameterProc report) {
  constexpr char16_t kName[] = u"KSstrcat_safe";
  // The shared check accepts a null destination only with a count of 0, and here the count is
  // UINT64_MAX, so this case is settled first.
  if (!destination && size == 0) return 0;
  int32_t result;
  if (!Acceptable(destination, size, source, UINT64_MAX, report, kName, result)) return result;
  return AppendInto(destination, size, source, UINT64_MAX, report, kName);
}

char* KSstrdupOrEmpty(const char* string) {
  const size_t length = string ? strnlen(string, limits::kCStringBytes) : 0;
  char* copy = static_cast<char*>(KSmalloc(length + 1));
  if (!copy) return nullptr;
  if (length) std::memcpy(copy, string, length);
  copy[length] = '\0';
  // A string that reaches the bound is cut, as if its last byte were its end.
  if (length == limits::kCStringBytes) copy[length - 1] = '\0';
  return copy;
}

}  // namespace zolf
