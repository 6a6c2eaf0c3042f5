// What lies behind "FileAttachment" paths: the embedded files of a document, the items of a
// portfolio folder, their properties, and removing files.
#pragma once

#include "attachments/file_system/paths.h"
#include "cos/objects/views.h"

namespace zolf::attachments::fs {

// The files of a document's EmbeddedFiles tree, then those of its file attachment annotations.
class AttachmentIterator : public KSAlloc {
 public:
  enum : int32_t { kNamedFiles = 1, kAnnotationFiles = 2 };
  AttachmentIterator(PDDoc doc, int32_t flags);

  bool HasMore() const;
  PathPtr Current() const;
  void Next();

 private:
  void NextAnnotation();

  PDDoc doc_;
  Vector<String> keys_;
  size_t next_key_ = 0;
  int32_t page_ = 0;
  int32_t annot_ = -1;
};

// A portfolio folder's sub-folders, then its files; a document's files when it has no folders.
class FolderIterator : public KSAlloc {
 public:
  FolderIterator(const EmbeddedPath& folder, PDDoc doc);
  // The next item, or null when there is none.
  PathPtr Next();

 private:
  bool Belongs(const EmbeddedPath& file) const;

  PathPtr folder_;
  Vector<CosDict> subfolders_;
  size_t next_folder_ = 0;
  AttachmentIterator files_;
  std::u16string prefix_;
  bool filter_ = false;
  bool untagged_ = true;
};

KSErrorCode ItemProps(EmbeddedPath& path, KSFileSysItemProps props);
// Gives the portfolio folder that holds the item of `text`, when there is one, the time now as
// its modification date.
void TouchParent(PDDoc doc, std::u16string_view text);
// The path of the item of `kind` with the same name and parent; null when it has no name.
PathPtr ChangeKind(EmbeddedPath& path, Kind kind);
KSErrorCode RemoveFile(EmbeddedPath& path);
KSErrorCode CreateFolder(EmbeddedPath& path);
// Not recursive: a folder that holds anything stays, with kErrFileGeneral.
KSErrorCode RemoveFolder(EmbeddedPath& path, bool recursive);
// Moves a file (its data and name-tree entry) or a folder onto `new_path`, replacing what is
// there.
KSErrorCode Rename(EmbeddedPath& old_path, EmbeddedPath& new_path);

}  // namespace zolf::attachments::fs

zolf::attachments::fs::AttachmentIterator* PDFileAttachmentIteratorNew(PDDoc doc, int32_t flags);
void PDFileAttachmentIteratorDestroy(zolf::attachments::fs::AttachmentIterator* iterator);
KSBool PDFileAttachmentIteratorHasMore(zolf::attachments::fs::AttachmentIterator* iterator);
KSBool PDFileAttachmentIteratorGetPath(zolf::attachments::fs::AttachmentIterator* iterator,
                                       KSFileSys* fs, KSPathName* path);
void PDFileAttachmentIteratorNext(zolf::attachments::fs::AttachmentIterator* iterator);
// The file specification of a file path, when its container is open.
KSBool PDFileAttachmentPathGetFileSpec(KSFileSys fs, KSPathName path, CosObj* spec);
// The portfolio folder of a path, made a folder path first.
KSBool PDFileAttachmentPathGetFolder(KSFileSys fs, KSPathName path, CosObj* folder);
// Removes the folder with everything in it.
KSErrorCode PDFileAttachmentPathRemoveFolder(KSFileSys fs, KSPathName path);
void PDCollectionRemoveFolder(PDCollection collection, KSText path);
