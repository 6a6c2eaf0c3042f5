#include "graphics/print/postscript_port.h"

#include "runtime/error.h"

namespace zolf::vexel {

Ref<PostScriptPort> PostScriptPort::New(Ref<PrintStream>, PostScriptOptions) {
  Raise(kErrUnfilledSelector);
}

}  // namespace zolf::vexel
