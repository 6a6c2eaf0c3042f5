// A nameless scratch file, which is removed when it is destroyed.
#pragma once

#include <cstdint>
#include <span>

#include "runtime/containers.h"
#include "zolf/cos.h"

namespace zolf {

class TemporaryFile {
 public:
  // The RAM file system itself goes to disk when it is full.
  enum class Place { kDisk, kRam };

  explicit TemporaryFile(Place place);
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile();

  KSFile handle() const { return file_; }
  // Returns how many bytes there were.
  size_t ReadAt(uint64_t offset, std::span<uint8_t> buffer);
  // Raises unless it writes all.
  void WriteAt(uint64_t offset, ByteSpan bytes);

 private:
  KSFile file_ = nullptr;
};

}  // namespace zolf
