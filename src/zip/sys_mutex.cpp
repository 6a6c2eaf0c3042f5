#include "zip/sys_mutex.h"

#include "platform/file.h"

namespace zolf::pkg {

CKSSysMutex::CKSSysMutex(std::string_view name) : name_(name) {
  for (char& c : name_) {
    if (c == '\\') c = '/';
  }
}

// The lock goes with the object whatever its count: nothing could release it later.
CKSSysMutex::~CKSSysMutex() { platform::UnlockFile(descriptor_); }

std::string CKSSysMutex::FileName(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string file;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c == '\\' ? '/' : c);
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                       (byte >= '0' && byte <= '9') || byte == '.' || byte == '_' || byte == '-';
    if (plain) {
      file.push_back(static_cast<char>(byte));
    } else {
      file += {'%', kHex[byte >> 4], kHex[byte & 15]};
    }
  }
  // "." and ".." alone would name folders.
  if (file == "." || file == "..") file = file == "." ? "%2E" : "%2E%2E";
  return file;
}

bool CKSSysMutex::TryAcquire() {
  if (holds_ > 0) {
    ++holds_;
    return true;
  }
  const std::string folder = platform::UserLockFolder();
  if (folder.empty()) return false;
  platform::SystemError error = 0;
  descriptor_ = platform::TryLockFile((folder + "/" + FileName(name_)).c_str(), error);
  if (descriptor_ < 0) return false;
  holds_ = 1;
  return true;
}

bool CKSSysMutex::Release() {
  if (holds_ > 1) {
    --holds_;
    return true;
  }
  if (holds_ == 0) return false;
  platform::UnlockFile(descriptor_);
  descriptor_ = -1;
  holds_ = 0;
  return true;
}

}  // namespace zolf::pkg
