// Discarding a file's newest revisions before an update is appended.
#pragma once

#include <cstdint>
#include <optional>

#include "cos/writing/save_context.h"

namespace zolf {

// Makes the document independent of the `count` newest revisions: it reads their objects, which
// then count as new. Sets the context's layout to that of the shortened file, and returns where
// that ends, counted from the header. Does nothing if there is no older revision, or if the file
// being written cannot be cut.
std::optional<uint64_t> PrepareRevisionCut(SaveContext& context, uint32_t count);

}  // namespace zolf
