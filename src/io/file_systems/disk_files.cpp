// The disk's slots for open files.

#include <limits>
#include <memory>

#include "io/file_systems/disk_slots.h"
#include "runtime/error.h"

namespace zolf::disk {
namespace {

using Access = platform::OpenFile::Access;

// What the 32-bit slots give for a value that they cannot report.
constexpr KSErrorCode kDoesNotFit = 1;

// What a KSMDFile handle of the disk points to. The position is kept here and passed with each
// read or write. An empty delete_on_close means that the file stays when it is closed.
struct DiskFile : KSAlloc {
  platform::OpenFile file;
  uint64_t position = 0;
  bool writable = false;
  String delete_on_close;
};

DiskFile& FileOf(KSMDFile file) {
  Require(file, kErrFileIO);
  return *reinterpret_cast<DiskFile*>(file);
}

// Creating outranks writing, and writing outranks reading, so a mode with both the read and the
// write flag opens for writing.
Access AccessFor(const char* path, KSFileMode mode) {
  if (mode & kKSFileCreate) return IsTemporaryName(path) ? Access::kCreatePrivate : Access::kCreate;
  return mode & kKSFileWrite ? Access::kWrite : Access::kRead;
}

KSErrorCode CheckOpenRequest(KSPathName path, KSFileMode mode, bool narrow) {
  constexpr KSFileMode kBothHints = kKSFileSequential | kKSFileRandomAccess;
  // The wide record keeps the rule of the system it stands for, which drops a trailing dot and
  // so would reach another file.
  if (!path || (!narrow && (!IsUsable(path) || std::string_view(TextOf(path)).ends_with('.')))) {
    return kErrFileGeneral;
  }
  if (!(mode & (kKSFileRead | kKSFileWrite | kKSFileCreate))) return kErrBadParameter;
  if ((mode & kBothHints) == kBothHints) return kErrBadParameter;
  // A request that only reads is done here, so a missing file is reported by the open itself. A
  // request to write without creating gets kErrFileWriteDenied for a missing file, not
  // kErrFileNotFound.
  if (!(mode & (kKSFileWrite | kKSFileCreate))) return kNoError;
  const bool is_missing = !(mode & kKSFileCreate) && !platform::NameExists(TextOf(path));
  return is_missing || platform::IsReadOnly(TextOf(path)) ? kErrFileWriteDenied : kNoError;
}

// The narrow record leaves an empty path to the system.
template <bool kNarrow>
KSErrorCode Open(KSPathName path, KSFileMode mode, KSMDFile* result) {
  Require(result);
  *result = nullptr;
  if (const KSErrorCode code = CheckOpenRequest(path, mode, kNarrow)) return code;
  // Owned here until the very end, so each failing return frees it and the caller's handle stays
  // null.
  auto opened = std::make_unique<DiskFile>();
  const Access access = AccessFor(TextOf(path), mode);
  opened->writable = access != Access::kRead;
  if (mode & kKSFileDeleteOnClose) opened->delete_on_close = TextOf(path);
  if (const auto error = opened->file.Open(TextOf(path), access)) return ErrorFromSystem(error);
  // A new file under a temporary name is most often a save, which is synced and then renamed. One
  // opened for random access is scratch space, which should stay out of the disk's way.
  if (access == Access::kCreatePrivate && !(mode & kKSFileRandomAccess)) {
    opened->file.WriteBehind();
  }
  *result = reinterpret_cast<KSMDFile>(opened.release());
  return kNoError;
}

// Takes ownership of the handle, which is gone afterwards even when an error is returned.
KSErrorCode Close(KSMDFile file) {
  const std::unique_ptr<DiskFile> closing(&FileOf(file));
  const char* doomed = closing->delete_on_close.c_str();
  // The check needs the file still open, so it comes before the close. It spares whatever else has
  // since taken the name, and a file that was renamed away is not deleted.
  if (*doomed != '\0' && closing->file.IsAt(doomed)) platform::RemoveFile(doomed);
  return ErrorFromSystem(closing->file.Close());
}

// Nothing is buffered here.
KSErrorCode Flush(KSMDFile) { return kNoError; }

KSErrorCode HardFlush(KSMDFile file) { return ErrorFromSystem(FileOf(file).file.Sync()); }

// The bound is that of the signed type of the same width. For 32 bits, 2147483647 is reported,
// while 2147483648 gives kDoesNotFit and leaves the result untouched.
template <class Position>
KSErrorCode Report(uint64_t value, Position* result) {
  if (value > std::numeric_limits<std::make_signed_t<Position>>::max()) return kDoesNotFit;
  *result = static_cast<Position>(value);
  return kNoError;
}

// Only stores the number; the system is not asked, and the position is not compared with the
// file's length.
template <class Position>
KSErrorCode SetPos(KSMDFile file, Position position) {
  FileOf(file).position = position;
  return kNoError;
}

template <class Position>
KSErrorCode GetPos(KSMDFile file, Position* position) {
  return Report(FileOf(file).position, position);
}

template <class Position>
KSErrorCode SetEOF(KSMDFile file, Position length) {
  DiskFile& open = FileOf(file);
  if (!open.writable) return kErrFileGeneral;
  // The position moves to the new end whether the file grows or shrinks, and before the outcome of
  // the resizing is known.
  open.position = length;
  return ErrorFromSystem(open.file.SetSize(length));
}

template <class Position>
KSErrorCode GetEOF(KSMDFile file, Position* length) {
  uint64_t size = 0;
  const platform::SystemError error = FileOf(file).file.GetSize(size);
  return error != 0 ? ErrorFromSystem(error) : Report(size, length);
}

// Returns bytes, not items: a size of 4 and a count of 10 ask for 40 bytes and may return 40. The
// position advances by what was really read, even when an error is reported with it.
size_t Read(void* buffer, size_t size, size_t count, KSMDFile file, KSErrorCode* error) {
  DiskFile& open = FileOf(file);
  size_t done = 0;
  const MutableByteSpan out(static_cast<uint8_t*>(buffer), size * count);
  const KSErrorCode code = ErrorFromSystem(open.file.Read(open.position, out, done));
  if (error) *error = code;
  open.position += done;
  return done;
}

size_t Write(const void* buffer, size_t size, size_t count, KSMDFile file, KSErrorCode* error) {
  DiskFile& open = FileOf(file);
  size_t done = 0;
  const ByteSpan bytes(static_cast<const uint8_t*>(buffer), size * count);
  // Without write access nothing is written, so the result is 0 and the position stays.
  const KSErrorCode code = open.writable
                               ? ErrorFromSystem(open.file.Write(open.position, bytes, done))
                               : kErrFileWriteDenied;
  if (error) *error = code;
  open.position += done;
  return done;
}

// The file stays open throughout, so nobody can slip another under the name.
template <bool kReplaces>
KSErrorCode Rename(KSMDFile* file, KSPathName old_path, KSPathName new_path) {
  Require(file);
  DiskFile& open = FileOf(*file);
  // From here on the handle can only read, starting at the beginning, even if the rename is
  // refused below. A later Write gets kErrFileWriteDenied and a later SetEOF kErrFileGeneral.
  open.writable = false;
  open.position = 0;
  // Runs on every way out, so after the move on success and also after each refusal.
  const ScopeExit let_readers_in([&] { open.file.ShareLock(); });
  if (!IsUsable(old_path) || !IsUsable(new_path)) return kErrFileGeneral;
  const char* from = TextOf(old_path);
  const char* to = TextOf(new_path);
  // The old name must still lead to this open file; otherwise the move would act on some other
  // item.
  if (!open.file.IsAt(from)) return kErrFileNotFound;
  if (!kReplaces && platform::NameExists(to)) return kErrFileExists;
  if (platform::IsReadOnly(to)) return kErrFileWriteDenied;
  // True just for the step from a temporary name to a lasting one, as when a save is finished.
  // Open created such a file with kCreatePrivate.
  const bool publish = IsTemporaryName(from) && !IsTemporaryName(to);
  return ErrorFromSystem(open.file.MoveTo(from, to, publish));
}

// An open file is compared by what it is, not by the name that it once had.
KSBool IsSameFile(KSMDFile file, KSPathName path, KSPathName other) {
  if (!IsUsable(path) || !IsUsable(other)) return false;
  // With an open file, `path` has to be usable but is not compared.
  if (file) return FileOf(file).file.IsAt(TextOf(other));
  // Equal texts settle it without asking the system, so a path equals itself even where nothing
  // exists.
  return std::string_view(TextOf(path)) == TextOf(other) ||
         platform::IsSameItem(TextOf(path), TextOf(other));
}

KSBool CanSetEOF(KSMDFile, int32_t) { return true; }

// The same bound that Report applies to 64-bit positions and lengths.
KSErrorCode GetFilePosLimit(uint64_t* limit) {
  *limit = std::numeric_limits<int64_t>::max();
  return kNoError;
}

KSBool IsInUse(KSPathName path) { return IsUsable(path) && platform::IsLocked(TextOf(path)); }

}  // namespace

// Open and open64 share one function, since no position passes through them. The functions stored
// without Guarded neither call FileOf nor use Require. The narrow record differs in its path
// checks, in refusing to rename onto an existing name, and in leaving slot210 as MakeRecord set
// it, which is null.
void FillFileSlots(KSFileSysRec& record, bool narrow) {
  record.open = record.open64 = narrow ? Guarded<Open<true>> : Guarded<Open<false>>;
  record.close = Guarded<Close>;
  record.flush = Flush;
  record.hardFlush = Guarded<HardFlush>;
  record.setPos = Guarded<SetPos<uint32_t>>;
  record.setPos64 = Guarded<SetPos<uint64_t>>;
  record.getPos = Guarded<GetPos<uint32_t>>;
  record.getPos64 = Guarded<GetPos<uint64_t>>;
  record.setEOF = Guarded<SetEOF<uint32_t>>;
  record.setEOF64 = Guarded<SetEOF<uint64_t>>;
  record.getEOF = Guarded<GetEOF<uint32_t>>;
  record.getEOF64 = Guarded<GetEOF<uint64_t>>;
  record.read = Guarded<Read>;
  record.write = Guarded<Write>;
  record.rename = narrow ? Guarded<Rename<false>> : Guarded<Rename<true>>;
  record.isSameFile = Guarded<IsSameFile>;
  record.canSetEOF = CanSetEOF;
  record.getFilePosLimit = GetFilePosLimit;
  if (!narrow) record.slot210 = IsInUse;
}

}  // namespace zolf::disk
