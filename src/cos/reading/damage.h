// Telling a damaged file from other failures.
#pragma once

#include <utility>

#include "runtime/error.h"

namespace zolf {

// Runs `read` and returns the code that it raised, or 0. A failure that says nothing about the file
// passes through, so that good data is never given up for it.
template <typename Read>
KSErrorCode TryDamaged(Read&& read) {
  const KSErrorCode code = Try(std::forward<Read>(read));
  if (code == kErrNoMemory || ErrorSystemOf(code) == FILESYSTEM) Raise(code);
  return code;
}

}  // namespace zolf
