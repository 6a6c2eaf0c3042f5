// The files of an HTML package on disk: its main file, then every other file of the folder that
// holds it and of the folders below, breadth first. Hidden items are left out, and so are symbolic
// links, which could lead out of the package or back into it.
#pragma once

#include <deque>
#include <memory>
#include <optional>

#include "io/files/path_name.h"
#include "runtime/memory.h"
#include "values/text/text_ptr.h"
#include "zolf/file.h"

namespace zolf::dynamic_view {

class FolderWalker {
 public:
  // A null file system means the default one.
  FolderWalker(KSPathName main, KSFileSys fs);

  // Opens the main file and makes it the current one; false when it cannot be opened.
  bool OpenMainFile();
  // Moves to the next file and opens it; false when there is none left. Raises what listing a
  // folder or opening a file raises.
  bool Next();
  // The current file, open for reading, or null.
  KSFile CurrentFile() const { return current_file_ ? current_file_.get() : root_current_; }
  // The current file's path relative to the main file, in the device-independent form.
  TextPtr RelativeName() const;

 private:
  struct FileCloser {
    void operator()(KSFile file) const { KSFileClose(file); }
  };
  using FilePtr = std::unique_ptr<_t_KSFile, FileCloser>;

  bool IsLink(const PathName& item) const;

  KSFileSys fs_;
  PathName main_;
  PathName current_;
  FilePtr root_file_;
  FilePtr current_file_;
  KSFile root_current_ = nullptr;  // the main file, while it is the current one
  std::optional<FolderIterator> listing_;
  std::deque<PathName, KSAllocator<PathName>> pending_;
};

}  // namespace zolf::dynamic_view
