// The text arguments of the editing operations: a missing one is told to the thread's assert hook
// under its own name before it raises.
#pragma once

#include "values/text/text_record.h"

namespace zolf {

// Raises kErrBadParameter when `argument` is null, after the assert hook hears `name`.
template <class T>
T& Asserted(T* argument, const char* name, const char* file = __builtin_FILE(),
            int line = __builtin_LINE()) {
  if (!argument) [[unlikely]] {
    KSAssertFailed(file, line, name);
    Raise(kErrBadParameter);
  }
  return *argument;
}

}  // namespace zolf
