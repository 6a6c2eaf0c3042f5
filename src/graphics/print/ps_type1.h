// Type 1 programs as a PostScript document carries them: the clear text as it is, the encrypted
// part in hexadecimal unless the output may be binary.
#pragma once

#include <optional>

#include "runtime/bytes.h"
#include "runtime/containers.h"

namespace zolf::vexel {

// Nothing when the bytes are no Type 1 program (in PFA, PFB or the form PDF embeds).
std::optional<String> MakeType1Program(ByteSpan program);

}  // namespace zolf::vexel
