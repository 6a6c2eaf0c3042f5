// Package paths and the kinds of entry they name.
#pragma once

#include <string>
#include <string_view>

namespace zolf::pkg {

// Collapses separators and "." and ".." segments; a segment that holds "#" ends the scan and is
// kept whole with the rest of the path. An empty path raises 22; a path that keeps nothing is "/".
std::string NormalizePath(std::string_view path, bool keep_leading_separator);

enum class EntryKind { kNone = 0, kFile = 1, kDirectory = 2 };

}  // namespace zolf::pkg
