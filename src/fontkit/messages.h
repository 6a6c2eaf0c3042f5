// The messages that the kit's components write, as they work, to a stream that the client gives.
#pragma once

#include <cstdarg>

#include "fontkit/frame.h"

namespace zolf {

// The longest message; a longer one is cut there.
inline constexpr size_t kFkMessageBytes = 500;

// Writes the formatted message to `messages`, when the client gave that stream.
void FkWriteMessage(FkStreamCallbacks& streams, FkStream* messages, const char* format,
                    va_list arguments) __attribute__((format(printf, 3, 0)));

}  // namespace zolf
