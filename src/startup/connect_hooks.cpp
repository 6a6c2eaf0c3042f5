// Every call that low code makes to high code, in one place.

#include "startup/steps.h"

namespace zolf::startup {

void ConnectHooks() {
  // Lowest caller first.
}

}  // namespace zolf::startup
