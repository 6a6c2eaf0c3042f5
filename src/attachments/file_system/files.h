// Files opened on "FileAttachment" paths.
#pragma once

#include <memory>

#include "attachments/file_system/paths.h"
#include "zolf/cos.h"

namespace zolf::attachments::fs {

// What the file layer holds as this file system's open file.
struct OpenFile : KSAlloc {
  explicit OpenFile(const EmbeddedPath& opened);
  ~OpenFile();

  // The root document, then the document of each level; the last holds the file. Each holds a
  // reference.
  Vector<PDDoc> docs;
  KSFile tracked = nullptr;  // the temporary copy
  KSFileMode mode = 0;
  PathPtr path;
  // Set while a document of the chain is being saved to another file.
  bool saved_to_new_path = false;
};

std::unique_ptr<OpenFile> Open(const EmbeddedPath& path, KSFileMode mode);
// Answers the first failure: of closing the copy, or of writing it back into the document.
KSErrorCode Close(std::unique_ptr<OpenFile> file);
KSErrorCode Reopen(OpenFile& file, KSFileMode mode);
OpenFile* OpenFileOf(KSFile file);
// A place for a temporary copy of the embedded file, in a new folder of its own on `target` (the
// default file system when null); not written.
TemporaryFileRef NewCopyPlace(CosObj spec, KSFileSys target = nullptr);
// A path that writes to a file of its own and can then be renamed onto `sibling`.
PathPtr TemporaryPathBeside(const EmbeddedPath& sibling);
// A new clone of the thread's temporary path that belongs to no document: "/TempPath" below a
// scratch root file, which is removed when the thread shuts down. It carries no file of its own.
PathPtr TemporaryPathAlone();
// Gives the path its temporary copy when it has none; false when its file cannot be found.
bool EnsureCopy(EmbeddedPath& path);
// The copy that the path carries, else the one that its document keeps of the file for another
// path; none when no copy is made yet. Nothing is extracted.
TemporaryFileRef MadeCopy(const EmbeddedPath& path);
// A new file on `target` (the default file system when null) with the embedded file's data,
// named by the file's safe name in a new folder; both are the caller's.
KSPathName ExtractTo(const EmbeddedPath& path, KSFileSys target);
// The temporary copy of an embedded file that `doc` keeps, made on first need.
TemporaryFileRef CopyOf(PDDoc doc, CosObj spec);
void EnterCopy(PDDoc doc, CosObj spec, TemporaryFileRef copy);
// Puts the data of the path's copy into the embedded file that it names in `container`.
void WriteBack(PDDoc container, const EmbeddedPath& path);
// Drops the temporary copy that `doc` keeps of the embedded file.
void ForgetCopy(PDDoc doc, CosObj spec);
// The document that holds the file open on `file`, or null.
PDDoc ContainerOf(KSFile file);

}  // namespace zolf::attachments::fs
