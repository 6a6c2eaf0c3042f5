// The XML engine that readers of XML text share.
#pragma once

#include "zolf/base.h"

namespace zolf {

// Makes sure, once for the process, that the engine can make the parsers that readers use; false
// when it cannot, then and at every later call.
KSBool XMLEngineAcquire();

}  // namespace zolf
