// The RAM file system. Its paths are the disk's, and only their last component names a file.

#include <algorithm>
#include <limits>
#include <mutex>

#include "io/file_systems/block_store.h"
#include "io/file_systems/disk.h"
#include "io/files/file_entries.h"
#include "io/files/file_sys_slots.h"
#include "io/files/path_text.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"
#include "runtime/purge.h"
#include "runtime/setup.h"
#include "values/c_strings.h"

namespace zolf {
namespace {

using Use = BlockStore::Use;

constexpr size_t kKilobytesPerBlock = kRamBlockSize / 1024;
constexpr uint64_t kLargeMachine = uint64_t{1} << 30;
constexpr size_t kSmallMachineBlocks = 4096;
constexpr size_t kLargeMachineBlocks = 8192;
constexpr uint32_t kReportedFreeSpace = 512 << 20;
constexpr size_t kLongestName = 1024;
constexpr size_t kDisplayStringSize = 64;

// Lives while the table names it or a handle has it open.
class MemFile : public RefCounted {
 public:
  explicit MemFile(BlockStore& store) : store_(store) {}
  // The store must forget each block before the block is freed, which the vector's own destructor
  // would not see to.
  ~MemFile() override { DropBlocksFrom(0); }

  uint64_t length() const { return length_; }

  void SetLength(uint64_t length) {
    Require(length <= limits::kRamFileLength, kErrFileTooBig);
    const size_t count = (length + kRamBlockSize - 1) / kRamBlockSize;
    // The cut-off bytes must not show again if the file grows.
    if (length < length_ && length % kRamBlockSize != 0) {
      const MutableByteSpan last = Access(count - 1, Use::kChange);
      std::fill(last.begin() + length % kRamBlockSize, last.end(), 0);
    }
    // resize alone would free the cut-off blocks without telling the store. When the file grows,
    // it adds null pointers, which Access replaces on first use. length_ comes last, so an error
    // raised above leaves the old length.
    DropBlocksFrom(count);
    blocks_.resize(count);
    length_ = length;
  }

  // Calls `visit` with each block's part of the range, and the number of bytes before that part.
  template <class Visit>
  void ForEachPart(uint64_t offset, size_t count, bool writing, Visit visit) {
    // The caller must keep the range within the file's length, since Access does not check its
    // index. A range of 30 bytes that starts 10 before a block's end is visited as parts of 10 and
    // 20 bytes, with done at 0 and then 10.
    for (size_t done = 0; done < count;) {
      const size_t start = (offset + done) % kRamBlockSize;
      const size_t size = std::min(kRamBlockSize - start, count - done);
      // kOverwrite fits only a part that covers the whole block; with a smaller one, the bytes
      // around it must survive.
      const Use writing_use = size == kRamBlockSize ? Use::kOverwrite : Use::kChange;
      const auto block =
          Access((offset + done) / kRamBlockSize, writing ? writing_use : Use::kRead);
      visit(block.subspan(start, size), done);
      done += size;
    }
  }

 private:
  MutableByteSpan Access(size_t index, Use use) {
    if (!blocks_[index]) blocks_[index] = std::make_unique<BlockStore::DataBlock>();
    return store_.Access(*blocks_[index], use);
  }
  void DropBlocksFrom(size_t count) {
    for (; blocks_.size() > count; blocks_.pop_back()) {
      if (blocks_.back()) store_.Forget(*blocks_.back());
    }
  }

  BlockStore& store_;
  uint64_t length_ = 0;
  Vector<std::unique_ptr<BlockStore::DataBlock>> blocks_;
};

// What a KSMDFile handle points to. Each open makes its own, so two handles on a file share its
// bytes but not their position or mode.
struct FileItem : KSAlloc {
  Ref<MemFile> file;
  uint64_t position = 0;
  KSFileMode mode = 0;
};

struct RamDisk : KSAlloc {
  // Declared before files so that it is destroyed after them: a MemFile's destructor still calls
  // the store.
  BlockStore store;
  Map<String, Ref<MemFile>> files;
  uint32_t names_made = 0;
};

// Recursive, because a failed allocation purges caches, and those may close their RAM files.
std::recursive_mutex ram_lock;
RamDisk* ram_disk = nullptr;

// The shared state, made on first use, for as long as this object holds the lock.
class LockedDisk {
 public:
  // hold_ is initialized before this body runs, so both the test and the creation happen under the
  // lock.
  LockedDisk() {
    if (ram_disk) return;
    AtLastShutdown([] { delete std::exchange(ram_disk, nullptr); });
    ram_disk = new RamDisk;
  }
  RamDisk* operator->() const { return ram_disk; }

 private:
  std::lock_guard<std::recursive_mutex> hold_{ram_lock};
};

// Whose path names the RAM files bear: the default file system's, unless that is this one.
KSFileSys NamingFileSys();

String NameOf(KSPathName path) {
  std::array<char, kLongestName> name = {};
  // The array starts as zeros and its last byte is not offered, so the text ends even if the
  // naming file system fills all it is given. Callers that need the lock take it after this, since
  // a host's own code may run here.
  RaiseIfError(KSFileSysGetNameFromPath(NamingFileSys(), path, name.data(), name.size() - 1));
  return name.data();
}

// Runs a slot's work on an open file, under the lock.
template <class Body>
KSErrorCode WithItem(KSMDFile file, Body body) {
  if (!file) return kErrFileNotFound;
  // Try turns a raised error into the returned code, so the slots built on WithItem stand in
  // kRecord without Guarded. The lock ends with the lambda.
  return Try([&] {
    const LockedDisk disk;
    body(*reinterpret_cast<FileItem*>(file));
  });
}

KSErrorCode Open(KSPathName path, KSFileMode mode, KSMDFile* result) {
  Require(result);
  const String name = NameOf(path);
  const LockedDisk disk;
  // The lock is held from this test to the insertion, so two threads cannot both create the file.
  // An existing file opened with kKSFileCreate keeps its contents.
  if (!disk->files.contains(name) && !(mode & kKSFileCreate)) return kErrFileNotFound;
  // Made before the table gets its entry, so that a failure here leaves no empty file behind.
  auto item = std::make_unique<FileItem>();
  if (!disk->files.contains(name)) disk->files.emplace(name, MakeRef<MemFile>(disk->store));
  item->file = disk->files.at(name);
  item->mode = mode;
  *result = reinterpret_cast<KSMDFile>(item.release());
  return kNoError;
}

KSErrorCode Close(KSMDFile file) {
  // The bytes go with the handle only if the table no longer names the file and no other handle
  // has it open.
  return WithItem(file, [](FileItem& item) { delete &item; });
}

KSErrorCode Flush(KSMDFile file) { return file ? kNoError : kErrFileNotFound; }

template <class Position>
void Report(uint64_t value, Position* result) {
  // A 32-bit slot cannot hold a value above 4,294,967,295, and reports an error rather than a
  // cut-off number.
  Require(value <= std::numeric_limits<Position>::max(), kErrFileTooBig);
  *result = static_cast<Position>(value);
}

template <class Position>
KSErrorCode SetPos(KSMDFile file, Position position) {
  return WithItem(file, [&](FileItem& item) {
    // Moving to the end itself needs no write mode, but going past it grows the file at once. The
    // inner Try turns a failure to grow, such as a length over the limit, into kErrFileGeneral.
    if (position > item.file->length()) {
      Require(item.mode & kKSFileWrite, kErrFileGeneral);
      Require(Try([&] { item.file->SetLength(position); }) == kNoError, kErrFileGeneral);
    }
    item.position = position;
  });
}

template <class Position>
KSErrorCode GetPos(KSMDFile file, Position* position) {
  return WithItem(file, [&](FileItem& item) { Report(item.position, position); });
}

template <class Position>
KSErrorCode SetEOF(KSMDFile file, Position length) {
  const KSErrorCode code = WithItem(file, [&](FileItem& item) { item.file->SetLength(length); });
  return code != kNoError && file ? kErrFileGeneral : code;
}

template <class Position>
KSErrorCode GetEOF(KSMDFile file, Position* length) {
  return WithItem(file, [&](FileItem& item) { Report(item.file->length(), length); });
}

size_t Read(void* buffer, size_t size, size_t count, KSMDFile file, KSErrorCode* error) {
  size_t moved = 0;
  const KSErrorCode code = WithItem(file, [&](FileItem& item) {
    Require(item.mode & kKSFileRead, kErrFileRead);
    const uint64_t length = item.file->length();
    // SetEOF may have left the position beyond the end; the inner min then makes the remainder 0
    // and not a huge unsigned number. At length 100, position 90 leaves 10 bytes for a request of
    // 20.
    const size_t total = std::min<uint64_t>(size * count, length - std::min(length, item.position));
    item.file->ForEachPart(item.position, total, false, [&](ByteSpan part, size_t done) {
      // Without a buffer the bytes are skipped, yet they count as read and the position moves.
      if (buffer) std::memcpy(static_cast<uint8_t*>(buffer) + done, part.data(), part.size());
    });
    item.position += moved = total;
  });
  if (error) *error = code;
  return moved;
}

size_t Write(const void* buffer, size_t size, size_t count, KSMDFile file, KSErrorCode* error) {
  const size_t total = size * count;
  const KSErrorCode code = WithItem(file, [&](FileItem& item) {
    const uint64_t end = item.position + total;
    Require((item.mode & kKSFileWrite) && end >= total, kErrFileWrite);
    // Growing first gives each block of the range its place in blocks_. If a part then fails, the
    // new length stays but the position does not move.
    if (end > item.file->length()) item.file->SetLength(end);
    item.file->ForEachPart(item.position, total, true, [&](MutableByteSpan part, size_t done) {
      if (buffer) {
        std::memcpy(part.data(), static_cast<const uint8_t*>(buffer) + done, part.size());
      } else {
        std::fill(part.begin(), part.end(), 0);
      }
    });
    item.position = end;
  });
  // A full disk and a null handle keep their own codes; other failures, such as kErrFileTooBig
  // from SetLength, become kErrFileWrite.
  if (error) *error = code == kNoError || code == kErrDiskFull || !file ? code : kErrFileWrite;
  return code == kNoError ? total : 0;
}

KSErrorCode Remove(KSPathName path) {
  const String name = NameOf(path);
  // Only the name goes: open handles keep the file alive through their Ref. The unnamed LockedDisk
  // holds the lock until the statement ends.
  return LockedDisk()->files.erase(name) > 0 ? kNoError : kErrFileNotFound;
}

KSErrorCode Rename(KSMDFile* file, KSPathName old_path, KSPathName new_path) {
  const String old_name = NameOf(old_path);
  const String new_name = NameOf(new_path);
  const LockedDisk disk;
  const auto old_entry = disk->files.find(old_name);
  if (old_entry == disk->files.end()) return kErrFileNotFound;
  // A file that already bore the new name loses its entry, but handles open on it still work.
  disk->files[new_name] = old_entry->second;
  // With equal names the erase would remove the very file that was to be kept.
  if (new_name != old_name) disk->files.erase(old_entry);
  if (file && *file) reinterpret_cast<FileItem*>(*file)->mode |= kKSFileRead;
  return kNoError;
}

KSBool IsSameFile(KSMDFile, KSPathName path, KSPathName other) {
  return path && other && NameOf(path) == NameOf(other);
}

// The folder of a sibling's path: "." when the path has none, and nothing without a sibling.
String TempFolder(KSPathName sibling) {
  if (!sibling) return {};
  const Block<char> text(KSFileSysDIPathFromPath(NamingFileSys(), sibling, nullptr));
  const std::string_view path = text ? std::string_view(text.get()) : std::string_view();
  const size_t separator = path.find_last_of("/\\");
  // "/tmp/a" gives "/tmp", but "/a" gives ".", as nothing stands before its only separator.
  if (separator == std::string_view::npos || separator == 0) return ".";
  return String(path.substr(0, separator));
}

// The names count up in the sibling's folder; only the last component names the RAM file.
KSPathName GetTempPathName(KSPathName sibling) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  char name[] = "Kest00000000";
  uint32_t number = ++LockedDisk()->names_made;
  // Fills in hexadecimal digits from the right, so 26 gives "Kest0000001A". Eight places hold any
  // uint32_t, and the letters are never reached.
  for (char* digit = std::end(name) - 2; number != 0; number >>= 4) *digit-- = kDigits[number & 15];
  const String path = TempFolder(sibling) + '/' + name;
  return KSFileSysCreatePathName(NamingFileSys(), atoms::Cstring, path.c_str(), nullptr);
}

template <class Count>
Count GetFreeSpace(KSPathName) {
  LockedDisk()->store.OpenSpillFile();
  return kReportedFreeSpace;
}

char* DisplayString(KSPathName path) {
  const String name = NameOf(path);
  return name.size() < kDisplayStringSize ? KSstrdup(name).release() : nullptr;
}

// A slot that passes its arguments on to an operation of the naming file system.
template <auto Operation, class... Args>
auto PassOn(Args... args) {
  return Guard([&] { return Operation(NamingFileSys(), args...); });
}

constexpr KSFileSysRec kRecord = {
    .size = sizeof(KSFileSysRec),
    .open = Guarded<Open>,
    .close = Close,
    .flush = Flush,
    .setPos = SetPos<uint32_t>,
    .getPos = GetPos<uint32_t>,
    .setEOF = SetEOF<uint32_t>,
    .getEOF = GetEOF<uint32_t>,
    .read = Read,
    .write = Write,
    .remove = Guarded<Remove>,
    .rename = Guarded<Rename>,
    .isSameFile = Guarded<IsSameFile>,
    .getName = PassOn<KSFileSysGetNameFromPath, KSPathName, char*, int32_t>,
    .getTempPathName = Guarded<GetTempPathName>,
    .copyPathName = PassOn<KSFileSysCopyPathName, KSPathName>,
    .diPathFromPath = PassOn<KSFileSysDIPathFromPath, KSPathName, KSPathName>,
    .pathFromDIPath = PassOn<KSFileSysPathFromDIPath, const char*, KSPathName>,
    .releasePathName = PassOn<KSFileSysReleasePathName, KSPathName>,
    .getFileSysName = []() -> KSAtom { return atoms::Ram; },
    .getStorageFreeSpace = Guarded<GetFreeSpace<uint32_t>>,
    .createPathName = PassOn<KSFileSysCreatePathName, KSAtom, const void*, const void*>,
    .displayStringFromPath = Guarded<DisplayString>,
    .open64 = Guarded<Open>,
    .setPos64 = SetPos<uint64_t>,
    .getPos64 = GetPos<uint64_t>,
    .setEOF64 = SetEOF<uint64_t>,
    .getEOF64 = GetEOF<uint64_t>,
    .getStorageFreeSpace64 = Guarded<GetFreeSpace<uint64_t>>,
};

KSFileSys NamingFileSys() {
  const KSFileSys fs = KSGetDefaultFileSys();
  // Without this, a RAM file system set as the default would pass each path operation on to itself
  // without end.
  return fs == &kRecord ? DiskFileSys() : fs;
}

}  // namespace

// Failing to shorten the file loses nothing.
void KSRamFileSysTrimSpillFile() {
  // Takes the bare lock, since a LockedDisk would create the shared state just to trim it.
  const std::lock_guard hold(ram_lock);
  if (ram_disk) Try([] { ram_disk->store.Trim(); });
}

size_t KSRamFileSysSpillFileBlocks() {
  const std::lock_guard hold(ram_lock);
  return ram_disk ? ram_disk->store.blocks_on_disk() : 0;
}

}  // namespace zolf

using namespace zolf;

KSFileSys KSGetRamFileSys() {
  return Guard([] {
    const bool is_large = KSGetMemoryFigure() >= kLargeMachine;
    const LockedDisk disk;
    // Each call sets the limit anew, so a limit from KSRamFileSysSetLimitKB holds only until the
    // next call of this function.
    disk->store.set_limit(is_large ? kLargeMachineBlocks : kSmallMachineBlocks);
    disk->store.set_encrypts(CurrentSetup().ram_files_may_spill);
    return &kRecord;
  });
}

void KSRamFileSysSetLimitKB(int32_t kilobytes) {
  // A negative limit is below any count of buffers: every block but the one in use spills.
  Guard(
      [&] { LockedDisk()->store.set_limit(kilobytes / static_cast<int32_t>(kKilobytesPerBlock)); });
}
