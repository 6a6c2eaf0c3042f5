// The cache of a file whose bytes are asked for in ranges, and which the host pushes in any order.
#pragma once

#include "io/caches/file_cache.h"

namespace zolf {

// Requests for ranges count in 32 bits.
inline constexpr uint64_t kLargestRemoteFile = 0x7FFFFFFE;

std::unique_ptr<FileCache> NewSlowFileCache(const LowLevelFile& file);

}  // namespace zolf
