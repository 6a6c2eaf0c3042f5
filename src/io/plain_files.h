// Whole files on the machine's own disk, such as the fonts and CMaps that the library reads for
// itself. No file system of a host's is involved. Paths are the system's bytes.
#pragma once

#include <cstdint>
#include <optional>

#include "runtime/containers.h"

namespace zolf {

// Whether it is a regular file or a link to one.
bool IsPlainFile(const String& path);
// Whether nothing at all is at the path, as against something that cannot be read.
bool IsMissingPath(const String& path);
// The paths of the regular files directly in a folder, sorted; none when it cannot be read.
Vector<String> ListPlainFiles(const String& folder);
// Likewise its folders.
Vector<String> ListSubfolders(const String& folder);

// At most the first `limit` bytes; none when it is not a regular file or cannot be read.
std::optional<Bytes> ReadPlainFile(const String& path, size_t limit = SIZE_MAX);
// Makes or replaces the file, and tells whether all was written.
bool WritePlainFile(const String& path, ByteSpan data);

}  // namespace zolf
