// The cache of an encrypted temporary file: whole encrypted blocks, and then a trailer.
#pragma once

#include "io/caches/file_cache.h"

namespace zolf {

// Over a file that was just created.
std::unique_ptr<FileCache> NewEncryptedCache(const LowLevelFile& file);

// Null unless the file ends in a trailer that this process wrote.
std::unique_ptr<FileCache> FindEncryptedCache(const LowLevelFile& file);

}  // namespace zolf
