/*
 * Formats a message in a stack buffer and writes it without its terminating NUL.
 */
#include "fontkit/messages.h"

#include <algorithm>
#include <cstdio>

namespace zolf {

void FkWriteMessage(FkStreamCallbacks& streams, FkStream* messages, const char* format,
                    va_list arguments) {
  if (!messages) return;
  char text[kFkMessageBytes + 1];
  const int length = std::vsnprintf(text, sizeof text, format, arguments);
  if (length <= 0) return;
  // vsnprintf returns the uncut length, so 700 must be lowered to 500.
  streams.write(&streams, messages, std::min(static_cast<size_t>(length), kFkMessageBytes), text);
}

}  // namespace zolf
