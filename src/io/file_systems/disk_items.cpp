// The disk's slots for files and folders by name.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "io/file_systems/disk_slots.h"
#include "io/file_systems/path_strings.h"
#include "runtime/error.h"

namespace zolf::disk {
namespace {

using Kind = platform::ItemStatus::Kind;

constexpr int kSecondsPerHalfHour = 1800;
constexpr int32_t kUnknownFolderSize = -1;

KSTimeRec TimeRecord(const std::optional<platform::CalendarTime>& time) {
  if (!time) return {};
  const auto field = [](int value) { return static_cast<int16_t>(value); };
  return {field(time->year),
          field(time->month),
          field(time->day),
          field(time->hour),
          field(time->minute),
          field(time->second),
          field(time->millisecond),
          field(time->weekday),
          field(time->utc_offset_seconds / kSecondsPerHalfHour)};
}

uint16_t TypeOf(Kind kind) {
  if (kind == Kind::kFile) return kKSFileSysFile;
  return kind == Kind::kFolder ? kKSFileSysFolder : kKSFileSysUnknown;
}

// A folder's path, as a parent is given, ends in a separator; a file named so is still there.
std::string WithoutFinalSeparators(std::string_view path) {
  const size_t end = path.find_last_not_of('/');
  return std::string(end == std::string_view::npos ? path.substr(0, 1) : path.substr(0, end + 1));
}

void Describe(const char* path, KSFileSysItemProps props) {
  KSFileSysItemPropsRec full = {.size = props->size, .type = kKSFileSysUnknown};
  if (const auto status = platform::GetItemStatus(WithoutFinalSeparators(path).c_str())) {
    full.isThere = true;
    full.type = TypeOf(status->kind);
    full.isHidden = LastComponent(path).starts_with('.');
    full.isReadOnly = status->is_read_only;
    full.creationDateKnown = status->created.has_value();
    full.creationDate = TimeRecord(status->created);
    full.modDateKnown = status->modified.has_value();
    full.modDate = TimeRecord(status->modified);
    if (status->kind == Kind::kFile) {
      full.fileSize = static_cast<uint32_t>(status->size);
      full.fileSizeHigh = static_cast<uint32_t>(status->size >> 32);
    }
    full.folderSize = kUnknownFolderSize;
  }
  std::memcpy(props, &full, std::min(props->size, sizeof full));
}

KSErrorCode GetItemProps(KSPathName path, KSFileSysItemProps props) {
  if (props) Describe(path ? TextOf(path) : "", props);
  return kNoError;
}

struct Listing : KSAlloc {
  platform::FolderReader reader;
  String folder;
};

KSBool NextFolderItem(KSFolderIterator iterator, KSFileSysItemProps props, KSPathName* item) {
  Require(iterator);
  Listing& listing = *reinterpret_cast<Listing*>(iterator);
  platform::SystemError error = 0;
  const char* name = listing.reader.Next(error);
  RaiseIfError(ErrorFromSystem(error));
  if (!name) return false;
  const String path = JoinPath(listing.folder, name);
  if (props) Describe(path.c_str(), props);
  if (item) *item = NewPathName(path);
  return true;
}

KSFolderIterator FirstFolderItem(KSPathName folder, KSFileSysItemProps props, KSPathName* item) {
  Require(IsUsable(folder));
  auto listing = std::make_unique<Listing>();
  listing->folder = TextOf(folder);
  if (const platform::SystemError error = listing->reader.Open(TextOf(folder))) {
    const auto status = platform::GetItemStatus(TextOf(folder));
    Raise(status && status->kind != Kind::kFolder ? kErrNotAFolder : ErrorFromSystem(error));
  }
  if (!NextFolderItem(reinterpret_cast<KSFolderIterator>(listing.get()), props, item))
    return nullptr;
  return reinterpret_cast<KSFolderIterator>(listing.release());
}

void DestroyFolderIterator(KSFolderIterator iterator) {
  delete reinterpret_cast<Listing*>(iterator);
}

// The narrow record refuses only a missing path, and leaves an empty one to the system.
template <auto Operation, KSErrorCode kWithoutPath, bool kNarrow = false>
KSErrorCode OnPath(KSPathName path) {
  const bool usable = kNarrow ? path != nullptr : IsUsable(path);
  return usable ? ErrorFromSystem(Operation(TextOf(path))) : kWithoutPath;
}

// The wide record makes no folder whose name ends in a dot, as the system it stands for drops the
// dot; that also refuses "." and "..", which stand for folders that exist already. The narrow
// record does not check, and the system answers that the folder exists.
template <bool kNarrow>
KSErrorCode CreateFolder(KSPathName path) {
  if (kNarrow) return OnPath<platform::MakeFolder, kErrBadParameter, true>(path);
  if (!IsUsable(path)) return kErrBadParameter;
  const std::string_view text = TextOf(path);
  if (text.ends_with('.') || text.ends_with("./")) return kErrBadParameter;
  return ErrorFromSystem(platform::MakeFolder(TextOf(path)));
}

// Makes the entries of the path's folder durable, a file just renamed into it among them. Where no
// path or folder is, there is nothing to flush: the answer is that of a file system without the
// slot.
KSErrorCode FlushVolume(KSPathName path) {
  if (!IsUsable(path)) return kNoError;
  const platform::SystemError error = platform::SyncFolderOf(TextOf(path));
  return error == ENOENT || error == ENOTDIR ? kNoError : ErrorFromSystem(error);
}

template <class Count>
Count GetFreeSpace(KSPathName path) {
  const uint64_t space = IsUsable(path) ? platform::FreeSpace(TextOf(path)) : 0;
  return static_cast<Count>(std::min<uint64_t>(space, std::numeric_limits<Count>::max()));
}

}  // namespace

void FillItemSlots(KSFileSysRec& record, bool narrow) {
  record.getItemProps = Guarded<GetItemProps>;
  record.firstFolderItem = Guarded<FirstFolderItem>;
  record.nextFolderItem = Guarded<NextFolderItem>;
  record.destroyFolderIterator = DestroyFolderIterator;
  record.remove = narrow ? OnPath<platform::RemoveFile, kErrFileGeneral, true>
                         : OnPath<platform::RemoveFile, kErrFileGeneral>;
  record.createFolder = narrow ? CreateFolder<true> : CreateFolder<false>;
  record.removeFolder = narrow ? OnPath<platform::RemoveFolder, kErrBadParameter, true>
                               : OnPath<platform::RemoveFolder, kErrBadParameter>;
  record.flushVolume = Guarded<FlushVolume>;
  record.getStorageFreeSpace = Guarded<GetFreeSpace<uint32_t>>;
  record.getStorageFreeSpace64 = Guarded<GetFreeSpace<uint64_t>>;
}

}  // namespace zolf::disk
