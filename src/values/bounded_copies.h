// Copies of C strings that never write past their destination and report misuse to a procedure of
// the caller's, shaped like the C run time's invalid-parameter handler.
#pragma once

#include <cstdint>

namespace zolf {

// Gets the message, the name of the reporting function, a null file, line 0 and 0.
using KSInvalidParameterProc = void (*)(const char16_t* message, const char16_t* function,
                                        const char16_t* file, uint32_t line, uintptr_t reserved);

// The library's procedure that ignores every report; passing it is the same as passing null.
void KSInvalidParameterIgnore(const char16_t* message, const char16_t* function,
                              const char16_t* file, uint32_t line, uintptr_t reserved);

// Each gives 0 when done, possibly cut short, and -1 when refused. A null destination or source,
// or a size of 0, is refused as "Bad parameter", and the destination is emptied where it has
// room. What does not fit is cut to size - 1 bytes and reported as "Destination too small".
int32_t KSstrcpy_safe(char* destination, uint64_t size, const char* source,
                      KSInvalidParameterProc report);
// Copies at most `count` bytes. A count of 0 with a null destination of size 0 is done.
int32_t KSstrncpy_safe(char* destination, uint64_t size, const char* source, uint64_t count,
                       KSInvalidParameterProc report);
// Appends at most `count` bytes. A destination without a zero byte within its size is emptied
// and refused as "Destination not null terminated".
int32_t KSstrncat_safe(char* destination, uint64_t size, const char* source, uint64_t count,
                       KSInvalidParameterProc report);
// Appends the whole source, as KSstrncat_safe does. A null destination of size 0 is done.
int32_t KSstrcat_safe(char* destination, uint64_t size, const char* source,
                      KSInvalidParameterProc report);

// A copy from KSmalloc, which the caller frees with KSfree; an empty string for null, and null
// when there is no memory. A string is taken to be at most limits::kCStringBytes long.
char* KSstrdupOrEmpty(const char* string);

}  // namespace zolf
