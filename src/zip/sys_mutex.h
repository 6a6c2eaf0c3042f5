// A named lock between processes: an exclusive lock on a file named after the lock, in a folder of
// this user's own. It goes with its holder, whether that releases it or ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zolf::pkg {

class CKSSysMutex {
 public:
  // Backslashes in the name count as slashes.
  explicit CKSSysMutex(std::string_view name);
  CKSSysMutex(const CKSSysMutex&) = delete;
  CKSSysMutex& operator=(const CKSSysMutex&) = delete;
  virtual ~CKSSysMutex();

  // Holds the lock, or nests one more hold; false when another holder has it.
  virtual bool TryAcquire();
  // Gives up one hold; the lock itself with the last.
  virtual bool Release();
  virtual bool IsHeld() const { return holds_ > 0; }
  virtual int32_t GetHoldCount() const { return holds_; }

  // The file that stands for a lock name: each byte outside [A-Za-z0-9._-] percent-escaped, so
  // that the name cannot pick the path.
  static std::string FileName(std::string_view name);

 private:
  std::string name_;
  int descriptor_ = -1;
  int32_t holds_ = 0;
};

}  // namespace zolf::pkg
