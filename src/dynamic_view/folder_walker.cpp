/*
 * Yields the files of a package one at a time, each open for reading. OpenMainFile makes the main
 * file current, and each call of Next replaces it with another file from the folder listing,
 * closing the one Next opened before. Folders met on the way wait in a queue until the present
 * listing ends.
 */
#include "dynamic_view/folder_walker.h"

#include "dynamic_view/keys.h"
#include "io/file_systems/disk.h"
#include "runtime/error.h"
#include "zolf/file_sys.h"
#include "zolf/file_sys_record.h"

namespace zolf::dynamic_view {

FolderWalker::FolderWalker(KSPathName main, KSFileSys fs)
    : fs_(fs ? fs : KSGetDefaultFileSys()), main_(PathName::Copy(fs_, main)) {
  // A path without a parent leaves no listing, and Next then returns false at once.
  if (PathName folder = main_.GetParent()) listing_.emplace(std::move(folder));
}

bool FolderWalker::OpenMainFile() {
  // The main file is opened once and kept, so a second call only makes it current again.
  if (!root_file_) {
    KSFile file = nullptr;
    const KSErrorCode error = Try([&] {
      Require(static_cast<bool>(main_));
      RaiseIfError(KSFileSysOpenFile(fs_, main_.GetKSPathName(), kKSFileRead, &file));
    });
    if (error != kNoError || !file) {
      Expect(false, "mRootFile != NULL");
      return false;
    }
    root_file_.reset(file);
  }
  current_ = main_;
  // CurrentFile prefers this pointer, so it must be empty for the main file to show through.
  current_file_.reset();
  root_current_ = root_file_.get();
  return true;
}

bool FolderWalker::IsLink(const PathName& item) const {
  return IsSymbolicLinkOnDisk(item.GetFileSys(), item.GetKSPathName());
}

bool FolderWalker::Next() {
  while (listing_) {
    KSFileSysItemPropsRec props = {.size = sizeof props};
    const PathName item = listing_->Next(&props);
    if (!item) {
      listing_.reset();
      if (pending_.empty()) return false;
      // Folders leave at the front and enter at the back, so all folders of one depth are listed
      // before any deeper one.
      listing_.emplace(std::move(pending_.front()));
      pending_.pop_front();
      continue;
    }
    // The link test comes before the folder test, so a linked folder never enters the queue.
    if (props.isHidden || props.type == kKSFileSysUnknown || IsLink(item)) continue;
    if (props.type == kKSFileSysFolder) {
      pending_.push_back(item);
      continue;
    }
    Require(props.type == kKSFileSysFile, kErrInternalClass0);
    if (item.IsSameFile(main_)) continue;
    KSFile file = nullptr;
    // Opened before the members change: if this raises, the previous file is still the current
    // one.
    RaiseIfError(KSFileSysOpenFile(fs_, item.GetKSPathName(), kKSFileRead, &file));
    current_ = item;
    current_file_.reset(file);
    root_current_ = nullptr;
    return true;
  }
  return false;
}

TextPtr FolderWalker::RelativeName() const {
  TextPtr name(KSTextNew());
  RaiseIfError(current_.GetDIPathAsText(main_, name.get()));
  return name;
}

}  // namespace zolf::dynamic_view
