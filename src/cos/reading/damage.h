// Telling a damaged file from other failures.
#pragma once

#include <utility>

#include "runtime/error.h"

namespace zolf {

// The error system of codes that carry the operating system's own error number.
inline constexpr uint32_t kSystemErrorNumbers = 13;

// Runs `read` and returns the code that it raised, or 0. A failure that says nothing about the file
// passes through, so that good data is never given up for it.
template <typename Read>
KSErrorCode TryDamaged(Read&& read) {
  const KSErrorCode code = Try(std::forward<Read>(read));
  const bool is_file_error = KSErrorSystem(code) == KSErrorSystem(kErrFileIO) ||
                             KSErrorSystem(code) == kSystemErrorNumbers;
  if (code == kErrNoMemory || is_file_error) Raise(code);
  return code;
}

}  // namespace zolf
