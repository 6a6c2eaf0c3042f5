// Device-independent strings of "FileAttachment" paths.
#pragma once

#include <optional>
#include <string_view>

#include "attachments/file_system/paths.h"

namespace zolf::attachments::fs {

// Nothing when the root's file system cannot write its root. Relative to `base` only where
// reading against `base` gives the same path.
std::optional<String> WriteDIPath(const EmbeddedPath& path, const EmbeddedPath* base);
// Raises kErrBadParameter for a malformed string; nothing when the root cannot be read.
PathPtr ReadDIPath(std::string_view text, const EmbeddedPath* base);

}  // namespace zolf::attachments::fs
