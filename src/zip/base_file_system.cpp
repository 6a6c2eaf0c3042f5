/*
 * Converts bytes to hexadecimal text and back, and gives the package library its files on the
 * local disk. CreateTempFile asks TemporaryFolder for this process's private folder, creates a
 * file under a new name in it and reopens that file through OpenStdioFile. The folder's record is
 * shared by all instances and guarded by its lock. The folder is removed at the last shut-down or
 * when an instance is destroyed, whichever comes first.
 */
#include "zip/base_file_system.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/file.h"
#include "runtime/setup.h"
#include "zip/package_error.h"

namespace zolf::pkg {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

int Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string HexStrings::BytesToText(const uint8_t* bytes, size_t count) {
  std::string text;
  text.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

size_t HexStrings::TextToBytes(std::string_view text, uint8_t* out, size_t capacity,
                               size_t* taken) {
  size_t pairs = 0;
  // Both digits of a pair must be present, so an odd last digit is dropped: "4A0" stores 0x4A and
  // answers 1.
  while (2 * pairs + 1 < text.size() && Digit(text[2 * pairs]) >= 0 &&
         Digit(text[2 * pairs + 1]) >= 0) {
    // Pairs past the capacity are counted but not stored, so a capacity of 0 measures a text
    // without touching `out`.
    if (pairs < capacity) {
      out[pairs] = static_cast<uint8_t>(Digit(text[2 * pairs]) << 4 | Digit(text[2 * pairs + 1]));
    }
    ++pairs;
  }
  if (taken) *taken = std::min(pairs, capacity);
  return pairs;
}

const HexStrings& GetHexStrings() {
  static const HexStrings helper;  // made once, thread-safely
  return helper;
}

BasePkgFileSystem::BasePkgFileSystem() : process_id_(platform::CurrentProcessId()) {
  const auto low = static_cast<uint16_t>(process_id_);
  counter_ = static_cast<uint16_t>(-low);
  const auto ticks =
      static_cast<uint16_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  // With process id 0x1234 the counter starts at 0xEDCC; clock bits 0x00AB are swapped to 0xAB00,
  // which makes the key 0x46CC.
  key_ = static_cast<uint16_t>(static_cast<uint16_t>(-low) ^
                               static_cast<uint16_t>(ticks << 8 | ticks >> 8));
  if (key_ == 0) key_ = 0xFFFF;
}

BasePkgFileSystem::~BasePkgFileSystem() { RemoveTemporaryFolder(); }

std::string BasePkgFileSystem::TemporaryFolder() {
  TemporaryFolderRecord& folder = TheTemporaryFolder();
  // Registered before the folder is made, so that no folder is made without its removal being
  // registered.
  zolf::AtLastShutdown(RemoveTemporaryFolder);
  const std::lock_guard hold(folder.lock);
  // A forked child, or a cleaner of old temporary files, leaves this process without one.
  if (folder.owner != platform::CurrentProcessId() || !platform::IsFolder(folder.path.c_str())) {
    folder.path = platform::MakePrivateFolder();
    folder.owner = platform::CurrentProcessId();
  }
  return folder.path.empty() ? std::string() : folder.path + '/';
}

void BasePkgFileSystem::RemoveTemporaryFolder() {
  TemporaryFolderRecord& folder = TheTemporaryFolder();
  const std::lock_guard hold(folder.lock);
  // Emptying the path makes a second run, such as the destructor's after a shut-down, return
  // early. In a forked child the owner differs, so the parent's folder is left alone.
  const std::string path = std::exchange(folder.path, {});
  platform::FolderReader reader;
  if (path.empty() || folder.owner != platform::CurrentProcessId() ||
      reader.Open(path.c_str()) != 0) {
    return;
  }
  platform::SystemError error = 0;
  while (const char* name = reader.Next(error)) platform::RemoveFile((path + '/' + name).c_str());
  platform::RemoveFolder(path.c_str());
}

BasePkgFileSystem::TemporaryFolderRecord& BasePkgFileSystem::TheTemporaryFolder() {
  // Never destroyed: the last shut-down may come from a host's static destructor.
  static TemporaryFolderRecord& folder = *new TemporaryFolderRecord;
  return folder;
}

std::shared_ptr<IPkgFSFile> BasePkgFileSystem::OpenFile(const std::shared_ptr<IPkgFSFileName>& name,
                                                        int mode) {
  if (!name) Raise(22);
  return OpenStdioFile(*this, name, mode);
}

std::shared_ptr<IPkgFSFile> BasePkgFileSystem::CreateTempFile() {
  const std::string folder = TemporaryFolder();
  if (folder.empty()) Raise(48);
  for (uint32_t attempt = 0; attempt < 0x10000; ++attempt) {
    const uint16_t taken = counter_++;
    // The 4-bit rotation and the exclusive or with the key are both one-to-one, so 65,536
    // successive counts give as many different tails. Count 0xEDCC rotates to 0xCEDC and with key
    // 0x46CC ends the name in 8810.
    const auto rotated = static_cast<uint16_t>(taken >> 4 | taken << 12);
    char tail[32];
    std::snprintf(tail, sizeof tail, "ucf%05X%04X", process_id_,
                  static_cast<unsigned>(static_cast<uint16_t>(key_ ^ rotated)));
    const std::string name = folder + tail;
    if (const platform::SystemError error = platform::CreateNewFile(name.c_str())) {
      if (error == platform::kNameTaken) continue;
      // RaiseErrno takes no argument, so the code reaches it through errno.
      errno = error;
      RaiseErrno();
    }
    try {
      return OpenStdioFile(*this, MakeFileName(name), kModeRead | kModeWrite | kModeTruncate);
    } catch (...) {
      // The empty file already exists by now and would stay behind if it could not be opened.
      platform::RemoveFile(name.c_str());
      throw;
    }
  }
  Raise(48);
}

void BasePkgFileSystem::RemoveFile(const IPkgFSFileName& name) {
  platform::RemoveFile(name.GetText().c_str());
}

std::shared_ptr<IPkgFSFileName> BasePkgFileSystem::MakeFileName(std::string_view text) {
  // The name keeps a reference to this file system, which must therefore outlive it.
  return std::make_shared<BasePkgFSFileName>(*this, std::string(text));
}

BasePkgFileSystem& GetBaseFileSystem() {
  static BasePkgFileSystem system;  // made once, thread-safely
  return system;
}

}  // namespace zolf::pkg
