// Streams whose bytes a security handler decrypts or encrypts itself.
#pragma once

#include "io/streams/stream.h"
#include "runtime/function_ref.h"
#include "zolf/security.h"

namespace zolf {

// `open` has the handler fill in the state's procedures and buffer.
StmPtr PDCryptNewHandlerStm(StmPtr below, int32_t length, bool for_writing,
                            FunctionRef<void(PDCryptStm&)> open);

}  // namespace zolf
