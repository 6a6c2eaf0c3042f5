// A document's embedded TrueType program under another name, for a system that selects fonts by
// name.
#pragma once

#include <optional>
#include <string_view>

#include "runtime/bytes.h"
#include "zolf/font.h"

namespace zolf {

// The font's FontFile2 program (its descendant's for a Type 0 font) with a new name table for
// `name`; nothing when there is no such program or it has no usable Windows cmap. Raises what
// reading the stream raises.
std::optional<Bytes> PDMFSaveFontFileAs(PDFont font, std::string_view name);

}  // namespace zolf
