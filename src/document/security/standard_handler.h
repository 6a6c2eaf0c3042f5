// The security handler "Standard", which protects a document with two passwords.
#pragma once

#include "zolf/security.h"

namespace zolf {

const PDSecHandlerProcs& StandardHandler();

}  // namespace zolf
