#include "graphics/print/print_progress.h"

#include "graphics/print/print_values.h"

namespace zolf::vexel {

PrintProgressClient* GetPrintProgress(const ValueDict& job) {
  // The entry holds the client as a counted object.
  auto* held = static_cast<RefCounted*>(PrintGetPointer(job, "Progress", true));
  return dynamic_cast<PrintProgressClient*>(held);
}

}  // namespace zolf::vexel
