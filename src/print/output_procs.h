// PostScript written through a client's output procedures, in blocks of up to 32000 bytes.
#pragma once

#include "graphics/print/print_stream.h"
#include "zolf/print.h"

namespace zolf::print {

inline constexpr size_t kOutputBlock = 32000;

// Writes through the params' binary output procedure when the settings ask for binary output and
// it is given, else through the text one. The params must outlive the stream.
Ref<vexel::PrintStream> NewOutputProcStream(const PDPrintParams& params);

}  // namespace zolf::print
