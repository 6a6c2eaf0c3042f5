// The operations on path names, each a thin call of the file system's slots.

#include <array>

#include "io/file_systems/disk.h"
#include "io/files/file.h"
#include "io/files/path_text.h"
#include "io/files/statics.h"
#include "runtime/atoms.h"
#include "values/c_strings.h"

using namespace zolf;

namespace {

using Rec = KSFileSysRec;

// kErrBadParameter without its severity.
constexpr KSErrorCode kNullText = 3;
// The slot is told this size, while the buffer has one zeroed byte more, so even a name that fills
// all 4096 bytes stays terminated.
constexpr size_t kLongestName = 4096;

// Takes over a string that a slot gave.
bool MoveIntoText(char* string, KSText text) {
  // Owned at once, so the string is freed even if setting the text raises. For a null string the
  // text is left untouched and the result is false.
  const Block<char> owned(string);
  if (owned) SetTextFromPathBytes(text, owned.get());
  return owned != nullptr;
}

// A file system that fetches its items from elsewhere sees the copy as reads and writes of this
// size, as it always has.
constexpr int32_t kCopyPiece = 4096;

// Copies the bytes into a new temporary file of the other file system and returns a path name that
// the caller owns. The file itself stays until someone removes it.
KSPathName CopyToTemporaryFile(KSFileSys from, KSPathName path, KSFileSys to) {
  const PathName target = PathName::Adopt(to, KSFileSysGetTempPathName(to, nullptr));
  Require(static_cast<bool>(target), kErrFileGeneral);
  const File source(PathName::Copy(from, path), kKSFileRead | kKSFileSequential);
  // Declared before the copy, so that on a raise the copy is closed first and its file is removed
  // afterwards.
  ScopeExit discard([&] { target.Remove(); });
  File copy(target, kKSFileWrite | kKSFileCreate);
  std::array<uint8_t, kCopyPiece> piece;
  // With full reads, 10,000 bytes go as 4096, 4096 and 1808, and a count of 0 ends the loop.
  for (int32_t count; (count = KSFileRead(source.get(), piece.data(), kCopyPiece)) > 0;) {
    Require(KSFileWrite(copy.get(), piece.data(), count) == count, kErrFileWrite);
  }
  // Closed by hand, so that a failure at closing is raised while the discard is still armed.
  RaiseIfError(copy.Close());
  // The target releases its own path name on return, so the caller gets a copy. It is made before
  // the dismissal, since copying may raise too.
  const KSPathName result = KSFileSysCopyPathName(to, target.GetKSPathName());
  discard.Dismiss();
  return result;
}

// A file system puts a temporary beside a sibling that is no folder, so the probe must show that
// it lies in the folder itself wherever its file system can name a parent.
bool LiesIn(const PathName& probe, KSPathName folder) {
  KSErrorCode error = kNoError;
  const PathName parent = probe.GetParent(&error);
  // No parent and no error means that the file system cannot name one, and the probe is accepted.
  // With an error it is refused.
  if (!parent) return error == kNoError;
  return parent.IsSameFile(PathName::Copy(probe.GetFileSys(), folder));
}

}  // namespace

KSAtom KSFileSysGetFileSysName(KSFileSys fs) {
  return Guard([&] { return RequireSlot(fs, &Rec::getFileSysName)(); });
}

uint64_t KSFileSysGetFilePosLimit(KSFileSys fs) {
  return Guard([&] {
    // The limit that holds when the slot is missing. The slot's own code is ignored, so a slot
    // that fails without writing leaves this value as well.
    uint64_t limit = std::numeric_limits<int32_t>::max();
    CallSlotOr(kNoError, fs, &Rec::getFilePosLimit, &limit);
    return limit;
  });
}

KSPathName KSFileSysCreatePathName(KSFileSys fs, KSAtom type, const void* spec,
                                   const void* second_spec) {
  return Guard([&] {
    Require(spec);
    return RequireSlot(fs, &Rec::createPathName)(type, spec, second_spec);
  });
}

KSPathName KSPathFromPlatformPath(const void* platform_path) {
  if (!platform_path) return nullptr;
  return Guard([&]() -> KSPathName {
    // A null file system stands for the default one.
    const auto create = FindSlot(nullptr, &Rec::createPathName);
    // A default file system without a path maker cannot take the path: reported, not raised.
    if (!create) {
      KSAssertFailed(__FILE__, __LINE__, "false");
      return nullptr;
    }
    return create(atoms::Cstring, platform_path, nullptr);
  });
}

KSPathName KSFileSysCopyPathName(KSFileSys fs, KSPathName path) {
  return Guard([&] { return RequireSlot(fs, &Rec::copyPathName)(path); });
}

void KSFileSysReleasePathName(KSFileSys fs, KSPathName path) {
  if (path) Guard([&] { RequireSlot(fs, &Rec::releasePathName)(path); });
}

KSPathName KSFileSysAcquireParent(KSFileSys fs, KSPathName path) {
  return Guard([&] { return CallSlotOr(nullptr, fs, &Rec::acquireParent, path); });
}

KSBool KSFileSysIsSamePath(KSFileSys fs, KSPathName path1, KSPathName path2) {
  return Guard([&] { return RequireSlot(fs, &Rec::isSameFile)(nullptr, path1, path2); });
}

KSErrorCode KSFileSysGetNameFromPath(KSFileSys fs, KSPathName path, char* name, int32_t size) {
  return Guard([&] { return RequireSlot(fs, &Rec::getName)(path, name, size); });
}

KSErrorCode KSFileSysGetNameFromPathAsKSText(KSFileSys fs, KSPathName path, KSText name) {
  return Guard([&] {
    if (!name) return kNullText;
    // Preferred because it has no length limit of ours; the byte buffer below holds 4096 bytes of
    // name.
    if (const auto as_text = FindSlot(fs, &Rec::getNameAsText)) return as_text(path, name);
    std::array<char, kLongestName + 1> bytes = {};
    const KSErrorCode code = CallSlotOr(kErrMethodUnavailable, fs, &Rec::getName, path,
                                        bytes.data(), int32_t{kLongestName});
    // The text changes only on success, so a caller's old text survives a failure.
    if (code == kNoError) SetTextFromPathBytes(name, bytes.data());
    return code;
  });
}

KSErrorCode KSFileSysGetNameFromPathForDisplay(KSFileSys fs, KSPathName path, KSText name) {
  return Guard([&] {
    const auto for_display = FindSlot(fs, &Rec::getNameForDisplay);
    // A null name also takes the second way, which answers it with kNullText instead of passing it
    // to the slot.
    return name && for_display ? for_display(path, name)
                               : KSFileSysGetNameFromPathAsKSText(fs, path, name);
  });
}

char* KSFileSysDisplayStringFromPath(KSFileSys fs, KSPathName path) {
  return Guard([&] { return CallSlotOr(nullptr, fs, &Rec::displayStringFromPath, path); });
}

KSErrorCode KSFileSysDisplayKSTextFromPath(KSFileSys fs, KSPathName path, KSText text) {
  return Guard([&] {
    if (!text) return kErrBadParameter;
    // A null path is a success that leaves the text as it was.
    if (!path) return kNoError;
    if (const auto as_text = FindSlot(fs, &Rec::displayTextFromPath)) return as_text(path, text);
    const auto as_string = FindSlot(fs, &Rec::displayStringFromPath);
    if (!as_string) return kErrMethodUnavailable;
    // A null string from the slot becomes kErrInternal, since the slot gives no code of its own.
    return MoveIntoText(as_string(path), text) ? kNoError : kErrInternal;
  });
}

char* KSFileSysURLFromPath(KSFileSys fs, KSPathName path) {
  return Guard([&] { return CallSlotOr(nullptr, fs, &Rec::urlFromPath, path); });
}

char* KSFileSysDIPathFromPath(KSFileSys fs, KSPathName path, KSPathName relative_to) {
  return Guard([&]() -> char* {
    // This and KSFileSysDIPathFromPathEx stand in for each other. Neither can loop: the call of
    // the other is made only without this slot, and the other calls slots directly.
    if (const auto as_string = FindSlot(fs, &Rec::diPathFromPath)) {
      return as_string(path, relative_to);
    }
    const TextPtr text(KSTextNew());
    if (KSFileSysDIPathFromPathEx(fs, path, relative_to, text.get()) != kNoError) return nullptr;
    const String bytes = PathBytes(text.get());
    // An empty path is reported as null, like a failure. Otherwise the caller owns the duplicate.
    return bytes.empty() ? nullptr : KSstrdup(bytes).release();
  });
}

KSErrorCode KSFileSysDIPathFromPathEx(KSFileSys fs, KSPathName path, KSPathName relative_to,
                                      KSText di_path) {
  return Guard([&] {
    if (!di_path) return kErrBadParameter;
    if (const auto as_text = FindSlot(fs, &Rec::diPathFromPathText)) {
      return as_text(path, relative_to, di_path);
    }
    char* string = CallSlotOr(nullptr, fs, &Rec::diPathFromPath, path, relative_to);
    // Null comes here from a missing slot and from a slot that failed. The text is then emptied,
    // so that no earlier path is taken for the result.
    if (MoveIntoText(string, di_path)) return kNoError;
    SetTextFromPathBytes(di_path, "");
    return kErrFileGeneral;
  });
}

KSUTF16* KSFileSysUnicodeDIPathFromPath(KSFileSys fs, KSPathName path) {
  return Guard([&] {
    const TextPtr text(KSTextNew());
    // Asks for a path relative to nothing. Here a failure is raised, where KSFileSysDIPathFromPath
    // returns null.
    Require(KSFileSysDIPathFromPathEx(fs, path, nullptr, text.get()) == kNoError, kErrFileGeneral);
    return static_cast<KSUTF16*>(KSTextGetUnicodeCopy(text.get(), kKSUTF16HostEndian));
  });
}

KSPathName KSFileSysPathFromDIPath(KSFileSys fs, const char* di_path, KSPathName relative_to) {
  if (!di_path) return nullptr;
  return Guard([&] {
    if (const auto from_string = FindSlot(fs, &Rec::pathFromDIPath)) {
      return from_string(di_path, relative_to);
    }
    // Only the text slot is left, so the bytes are wrapped in a text that lives for the length of
    // the call.
    const TextPtr text(KSTextNew());
    SetTextFromPathBytes(text.get(), di_path);
    return CallSlotOr(nullptr, fs, &Rec::pathFromDIPathText, text.get(), relative_to);
  });
}

KSPathName KSFileSysPathFromDIPathEx(KSFileSys fs, KSText di_path, KSPathName relative_to) {
  if (!di_path) return nullptr;
  return Guard([&] {
    if (const auto from_text = FindSlot(fs, &Rec::pathFromDIPathText)) {
      return from_text(di_path, relative_to);
    }
    // The converted bytes live until the end of this statement, so the slot may read the pointer
    // during the call but not keep it.
    return CallSlotOr(nullptr, fs, &Rec::pathFromDIPath, PathBytes(di_path).c_str(), relative_to);
  });
}

KSPathName KSFileSysAcquireFileSysPath(KSFileSys from, KSPathName path, KSFileSys to) {
  return Guard([&] {
    // Both are resolved before the comparison, so that null and the default record count as one
    // file system.
    from = OrDefault(from);
    to = OrDefault(to);
    if (from == to) {
      const KSPathName copy = KSFileSysCopyPathName(from, path);
      Require(copy, kErrInternal);
      return copy;
    }
    // Null means that the slot is missing or has no direct answer; in both cases the bytes are
    // copied instead. A path from CopyToTemporaryFile names a new file, so writing to it does not
    // change the source.
    const KSPathName direct = CallSlotOr(nullptr, from, &Rec::acquireFileSysPath, path, to);
    return direct ? direct : CopyToTemporaryFile(from, path, to);
  });
}

KSPathName KSFileSysGetTempPathName(KSFileSys fs, KSPathName sibling) {
  return Guard([&] {
    // Another file system could make nothing of the folder's path name.
    const KSFileStatics& statics = FileStatics();
    // A sibling from the caller goes before the default folder.
    if (!sibling && statics.temp_folder_fs == OrDefault(fs)) sibling = statics.temp_folder;
    KSPathName path = nullptr;
    const KSErrorCode code = Try([&] { path = RequireSlot(fs, &Rec::getTempPathName)(sibling); });
    // Finding no free name is an expected outcome and gives null; other failures are raised.
    if (code != kErrNoTemporaryName) RaiseIfError(code);
    return path;
  });
}

KSPathName KSFileSysGetDefaultTempPath() {
  // This is the stored path name itself and not a copy.
  return Guard([&] { return FileStatics().temp_folder; });
}

KSBool KSFileSysSetDefaultTempPath(KSFileSys fs, KSPathName folder) {
  return Guard([&] {
    // The folder is tried before it is accepted: a temporary name made from it must lie in it, and
    // a file of that name must open for writing. On failure the earlier setting stays. A null
    // folder skips the trial and replaces the setting.
    if (folder) {
      const PathName probe = PathName::Adopt(fs, KSFileSysGetTempPathName(fs, folder));
      const auto open_and_remove = [&] {
        const File file(probe, kCreateReadWrite, File::Disposal::kCloseAndRemove);
      };
      // The order matters: no file is created until the probe is known to lie in the folder.
      if (!probe || !LiesIn(probe, folder) || Try(open_and_remove) != kNoError) return false;
    }
    FileStatics().SetTempFolder(OrDefault(fs), folder);
    return true;
  });
}

KSErrorCode KSFileSysAcquirePlatformPath(KSFileSys fs, KSPathName path, KSAtom type,
                                         KSPlatformPath* result) {
  if (!result) return kErrBadParameter;
  *result = nullptr;
  return Guard([&] {
    // A missing slot returns its code with the result already null.
    return CallSlotOr(kErrMethodUnavailable, fs, &Rec::acquirePlatformPath, path, type, result);
  });
}

void KSFileSysReleasePlatformPath(KSFileSys fs, KSPlatformPath path) {
  Guard([&] {
    if (const auto release = FindSlot(fs, &Rec::releasePlatformPath)) release(path);
  });
}

// Gives null for any arguments, so callers must be ready for that.
void* KSFileSysGetPlatformThing(KSFileSys, KSPathName, KSAtom) { return nullptr; }
