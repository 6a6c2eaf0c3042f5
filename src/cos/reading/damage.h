// Telling a damaged file from other failures.
#pragma once

#include <utility>

#include "runtime/error.h"

namespace zolf {

// The error system of codes that carry the operating system's own error number.
inline constexpr uint32_t kSystemErrorNumbers = 13;

// Whether a failure says nothing about the file's data: memory ran out, or the file itself failed.
inline bool IsMemoryOrFileError(KSErrorCode code) {
  return code == kErrNoMemory || KSErrorSystem(code) == KSErrorSystem(kErrFileIO) ||
         KSErrorSystem(code) == kSystemErrorNumbers;
}

// Runs `read` and returns the code that it raised, or 0. A failure that says nothing about the file
// passes through, so that good data is never given up for it.
template <typename Read>
KSErrorCode TryDamaged(Read&& read) {
  const KSErrorCode code = Try(std::forward<Read>(read));
  if (IsMemoryOrFileError(code)) Raise(code);
  return code;
}

}  // namespace zolf
