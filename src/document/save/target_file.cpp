/*
 * Carries a save's output to its final place, either by writing the target directly or by writing
 * a temporary sibling and renaming it onto the target. The helpers tell which route a path allows
 * and whether it can be opened for writing. Until Commit has succeeded, the disposal set on an
 * ordinary output file removes it, and a target served by a sibling keeps its old contents. Commit
 * therefore reopens, renames and changes the disposal in that order.
 */
#include "document/save/target_file.h"

#include "io/files/file_sys_slots.h"
#include "runtime/atoms.h"

namespace zolf {
namespace {

bool IsRemote(KSFileSys file_sys) {
  const KSAtom name = KSFileSysGetFileSysName(file_sys);
  return name == atoms::CHTTP || name == atoms::CSSO || name == atoms::CODMA;
}

// A device or a pipe must be written to, not replaced or removed.
bool IsSpecial(const PathName& path) {
  KSFileSysItemPropsRec props{.size = sizeof props};
  return path.GetItemProps(&props) == kNoError && props.isThere && props.type != kKSFileSysFile;
}

}  // namespace

bool IsSelfReplacing(KSFileSys file_sys) {
  const KSAtom name = KSFileSysGetFileSysName(file_sys);
  return name == atoms::CSP || name == atoms::MarrowfenFS || KSFileSysIsNameMarked(name);
}

bool PDDocSaveIsSameFile(KSFile file, const PathName& path) {
  return !IsRemote(path.GetFileSys()) &&
         KSFileIsSame(file, path.GetKSPathName(), path.GetFileSys());
}

bool PDDocSaveTargetIsOpen(const PathName& path) {
  KSFile open = nullptr;
  return !IsRemote(path.GetFileSys()) &&
         KSFileSysFindOpenFile(path.GetFileSys(), path.GetKSPathName(), &open);
}

bool CanWriteThroughSibling(const PathName& path) {
  KSFileSys file_sys = path.GetFileSys();
  return FindSlot(file_sys, &KSFileSysRec::rename) &&
         FindSlot(file_sys, &KSFileSysRec::getTempPathName) && !IsSpecial(path);
}

bool CanReplaceAtomically(const PathName& path) {
  return CanWriteThroughSibling(path) && !IsSelfReplacing(path.GetFileSys());
}

// Where item properties cannot be had, the path is opened for reading instead. Just
// kErrFileNotFound then counts as missing, so a file that is there but refuses to open does not.
bool IsMissing(const PathName& path) {
  KSFileSysItemPropsRec props{.size = sizeof props};
  if (path.GetItemProps(&props) == kNoError) return !props.isThere;
  return Try([&] { File(path, kKSFileRead); }) == kErrFileNotFound;
}

KSErrorCode ProbeTarget(const PathName& path) {
  // A save may create the target, so its absence is no obstacle; opening it here would report one.
  if (IsMissing(path)) return kNoError;
  KSFile file = nullptr;
  const KSErrorCode code =
      KSFileSysOpenFile(path.GetFileSys(), path.GetKSPathName(), kReadWrite, &file);
  if (code == kNoError) KSFileClose(file);
  return code;
}

TargetFile::TargetFile(const PathName& target, Way way) : target_(target) {
  if (way == Way::kThroughSibling) {
    KSFileSys file_sys = target.GetFileSys();
    sibling_ =
        PathName::Adopt(file_sys, KSFileSysGetTempPathName(file_sys, target.GetKSPathName()));
    Require(sibling_, kErrCannotWriteDoc);
  }
  // A device written directly has to outlive a failed save, so its disposal closes it without
  // removing it.
  const bool must_stay = !sibling_ && IsSpecial(target);
  const KSErrorCode error = Try([&] {
    file_ = File(sibling_ ? sibling_ : target, kCreateReadWrite,
                 must_stay ? File::Disposal::kClose : File::Disposal::kCloseAndRemove);
  });
  // Memory can run out after the file system has made the file.
  if (error == kErrNoMemory && sibling_) sibling_.Remove();
  RaiseIfError(error);
}

// Needs SetDisplaced first. The old file goes to a temporary name before the new one takes the
// target's; if that second rename fails, the old file is renamed back and the false result makes
// Commit raise.
bool TargetFile::MoveAsideAndRename() {
  if (!displaced_) return false;
  KSFileSys file_sys = target_.GetFileSys();
  const PathName aside =
      PathName::Adopt(file_sys, KSFileSysGetTempPathName(file_sys, target_.GetKSPathName()));
  if (!aside || KSFileRename(displaced_, aside.GetKSPathName()) != kNoError) return false;
  moved_aside_ = file_.Rename(target_) == kNoError;
  if (!moved_aside_) KSFileRename(displaced_, target_.GetKSPathName());
  return moved_aside_;
}

void TargetFile::Commit(bool flush_volume) {
  if (committed_) return;
  // Reopening may raise, so it comes before the rename, while the disposal still removes the new
  // file.
  RaiseIfError(KSFileReopen(get(), kKSFileRead));
  if (sibling_) {
    const KSErrorCode renamed = file_.Rename(target_);
    Require(renamed == kNoError || (renamed == kErrFileExists && MoveAsideAndRename()),
            kErrCannotRenameDoc);
  }
  // Nothing below may raise: the old file is gone, so the save has to go on to its end.
  file_.SetDisposal(File::Disposal::kClose);
  committed_ = true;
  if (!flush_volume || !sibling_ || !FindSlot(target_.GetFileSys(), &KSFileSysRec::flushVolume))
    return;
  // A flush can fail by its return value or by raising; both end in durability_error_ rather than
  // leaving Commit.
  const KSErrorCode raised = Try([&] {
    durability_error_ = KSFileSysFlushVolume(target_.GetFileSys(), target_.GetKSPathName());
  });
  if (raised) durability_error_ = raised;
}

KSFile TargetFile::Release() {
  file_.SetDisposal(File::Disposal::kLeaveOpen);
  return get();
}

}  // namespace zolf
