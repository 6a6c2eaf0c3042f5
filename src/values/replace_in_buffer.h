// Replacing one occurrence of a text inside a zero-ended buffer, in place.
#pragma once

#include <cstddef>

namespace zolf {

// Replaces `found`, which starts at `at` inside `buffer`, with `replacement`. The result is cut
// to the buffer's `capacity` (and ended there only when it fits). Raises kErrNumberOutOfRange for
// an occurrence that lies more than 4 GB into the buffer, kErrNoMemory when no work area can be
// had.
void KSReplaceInBuffer(char* buffer, size_t capacity, const char* at, const char* found,
                       const char* replacement);

}  // namespace zolf
