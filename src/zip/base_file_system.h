// The library's own files beside the ones callers hand it: temporary spill files, and the
// hexadecimal texts of values as the package properties write them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "zip/package_file.h"

namespace zolf::pkg {

// Values as their bytes in memory order (little-endian), each byte as two upper-case digits.
class HexStrings {
 public:
  static std::string BytesToText(const uint8_t* bytes, size_t count);
  // Fills at most `capacity` bytes, sets `taken` to how many it filled, and answers the count the
  // whole text describes. Only "0"-"9" and "A"-"F" are digits; reading stops at any other.
  static size_t TextToBytes(std::string_view text, uint8_t* out, size_t capacity, size_t* taken);

  template <typename T>
  static std::string ValueToText(T value) {
    uint8_t bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
      bytes[i] = static_cast<uint8_t>(uint64_t(value) >> 8 * i);
    return BytesToText(bytes, sizeof(T));
  }
  // Pairs of digits up to the width of the value; 0 for a text shorter than 2 characters.
  template <typename T>
  static T TextToValue(std::string_view text) {
    uint8_t bytes[sizeof(T)] = {};
    size_t taken = 0;
    TextToBytes(text, bytes, sizeof(T), &taken);
    uint64_t value = 0;
    for (size_t i = 0; i < sizeof(T); ++i) value |= uint64_t{bytes[i]} << 8 * i;
    return static_cast<T>(value);
  }
};

// The process-wide helper, made on first use.
const HexStrings& GetHexStrings();

// A path of the local disk.
class BasePkgFSFileName final : public IPkgFSFileName {
 public:
  BasePkgFSFileName(IPkgFileSystem& owner, std::string text)
      : owner_(owner), text_(std::move(text)) {}
  IPkgFileSystem& GetFileSystem() const override { return owner_; }
  std::string GetText() const override { return text_; }

 private:
  IPkgFileSystem& owner_;
  std::string text_;
};

// Opens the named disk file through the C run time, as a file of `owner`; see OpenDiskFile.
std::shared_ptr<IPkgFSFile> OpenStdioFile(IPkgFileSystem& owner,
                                          std::shared_ptr<IPkgFSFileName> name, int mode,
                                          bool seekable = true);

// Files on the local disk, and temporary files in a folder of this process's own.
class BasePkgFileSystem final : public IPkgFileSystem {
 public:
  BasePkgFileSystem();
  ~BasePkgFileSystem() override;
  std::shared_ptr<IPkgFSFile> OpenFile(const std::shared_ptr<IPkgFSFileName>& name,
                                       int mode) override;
  // A new, empty file named "ucf", the process id in at least 5 hex digits and 4 more, open with
  // mode 19; 48 when no name is free or there is no temporary folder.
  std::shared_ptr<IPkgFSFile> CreateTempFile() override;
  void RemoveFile(const IPkgFSFileName& name) override;
  std::shared_ptr<IPkgFSFileName> MakeFileName(std::string_view text) override;

 private:
  uint32_t process_id_;
  std::atomic<uint16_t> counter_;
  uint16_t key_;

  // The private folder of the temporary files, made by the first of them and removed with what
  // is left in it at the library's last shut-down or at the end of the process.
  struct TemporaryFolderRecord {
    std::mutex lock;
    std::string path;
    uint32_t owner = 0;
  };
  static TemporaryFolderRecord& TheTemporaryFolder();
  // Ends with a separator; empty when none can be made.
  static std::string TemporaryFolder();
  static void RemoveTemporaryFolder();
};

// The process-wide file system, made on first use.
BasePkgFileSystem& GetBaseFileSystem();

}  // namespace zolf::pkg
