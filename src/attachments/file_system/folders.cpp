// Making, removing and renaming the items behind "FileAttachment" paths.
#include "attachments/collection.h"
#include "attachments/embedded_file.h"
#include "attachments/file_system/containing.h"
#include "attachments/file_system/files.h"
#include "attachments/file_system/items.h"
#include "attachments/file_system/record.h"
#include "document/document.h"
#include "document/security/access.h"
#include "runtime/error.h"
#include "values/text/text_ptr.h"
#include "values/time/clock.h"
#include "zolf/file_sys.h"
#include "zolf/permissions.h"
#include "zolf/trees.h"

namespace zolf::attachments::fs {
namespace {

constexpr size_t kPropsRecordSize = 80;

bool Grants(PDDoc doc, PDPermOperation operation) {
  return PDDocPermRequest(doc, kPDPermObjEmbeddedFile, operation, nullptr) == kPDPermGranted;
}

std::u16string Upper(std::u16string_view text) {
  const TextPtr copy = TextFromUtf16(text);
  KSTextFilter(copy.get(), kKSTextFilterUpperCase);
  return std::u16string(Utf16Of(copy.get()));
}

CosDict FolderAt(PDDoc doc, std::u16string_view text) {
  const CosDict collection = CollectionOf(doc);
  if (!collection) return {};
  const std::optional<CosDict> found = FindFolderIfWellFormed(collection, text);
  return found ? *found : CosDict();
}

void SetNow(PDFolder folder, bool created) {
  KSTimeRec now = {};
  KSGetLocalTimeRec(&now);
  Try([&] {
    if (created) PDFolderSetCreationDate(folder, &now);
    PDFolderSetModDate(folder, &now);
  });
}

PDDoc OpenUnblocked(const EmbeddedPath& path) {
  const PDDoc doc = ContainerDoc(path);
  Require(doc && !Blocked(doc), kErrFileGeneral);
  return doc;
}

// Removes the files that the folder holds, stopping at the first failure.
KSErrorCode RemoveFilesOf(const EmbeddedPath& folder, PDDoc doc) {
  Vector<PathPtr> files;
  FolderIterator items(folder, doc);
  for (PathPtr item = items.Next(); item; item = items.Next()) {
    if (item->kind == Kind::kFile) files.push_back(std::move(item));
  }
  for (const PathPtr& file : files) {
    if (const KSErrorCode code = KSFileSysRemove(FileSys(), file->Handle())) return code;
  }
  return kNoError;
}

void RenameFile(EmbeddedPath& old_path, EmbeddedPath& new_path) {
  Require(new_path.kind == Kind::kFile && !new_path.levels.empty(), kErrBadParameter);
  const std::u16string new_text = TextOf(new_path);
  Require(!new_text.empty(), kErrBadParameter);
  const bool moved = !old_path.temporary && !new_path.temporary;
  const PDDoc doc = ContainerDoc(old_path);
  Require(doc && doc == ContainerDoc(new_path), kErrFileGeneral);
  Require(Grants(doc, kPDPermOpModify) || Grants(doc, kPDPermOpReplace), kErrNotPermitted);
  CosObj old_spec = CosNewNull();
  if (!old_path.temporary) {
    const PDFileAttachmentOpenParamsRec record = old_path.levels.back().Record();
    old_spec = PDDocFindFileAttachment(doc, &record);
    Require(PDFileAttachmentIsFileSpecDict(old_spec), kErrFileNotFound);
    old_path.data = CopyOf(doc, old_spec);
    ForgetCopy(doc, old_spec);
  }
  const PDNameTree tree = PDDocGetNameTree(doc, K().embedded_files);
  const Level& old_level = old_path.levels.back();
  if (moved && old_level.name && PDNameTreeIsValid(tree)) {
    PDNameTreeRemove(tree, old_level.name->data(), static_cast<int32_t>(old_level.name->size()));
  }
  if (!new_path.temporary) {
    const PDFileAttachmentOpenParamsRec record = new_path.levels.back().Record();
    const CosObj target = PDDocFindFileAttachment(doc, &record);
    if (PDFileAttachmentIsFileSpecDict(target)) {
      Require(Grants(doc, kPDPermOpModify) || Grants(doc, kPDPermOpReplace), kErrNotPermitted);
      ForgetCopy(doc, target);
      if (CosObjGetType(old_spec) == kCosNull) old_spec = target;
    }
  }
  new_path.data = std::exchange(old_path.data, nullptr);
  if (moved) {
    const TextPtr text = TextFromUtf16(new_text);
    new_path.levels.back() = Level{.name = AddToEmbeddedFiles(doc, CosDict(old_spec), text.get())};
  }
  if (!new_path.temporary && new_path.data) {
    WriteBack(doc, new_path);
    if (CosObjGetType(old_spec) != kCosNull) EnterCopy(doc, old_spec, new_path.data);
  }
}

void RenameFolder(EmbeddedPath& old_path, EmbeddedPath& new_path) {
  Require(new_path.kind == Kind::kFolder, kErrBadParameter);
  const PDDoc doc = OpenUnblocked(old_path);
  const CosDict folder = FolderAt(doc, old_path.text);
  Require(static_cast<bool>(folder), kErrFileNotFound);
  // A folder moves within its portfolio only; the new text means nothing in another document.
  Require(ContainerDoc(new_path) == doc, kErrFileGeneral);
  const CosDict new_parent = FolderAt(doc, ParentText(new_path.text));
  Require(static_cast<bool>(new_parent), kErrFileNotFound);
  // Below itself the folder would be cut off from the root; onto an ancestor, the removal of the
  // target would take the folder with it.
  const std::u16string from = Upper(old_path.text), to = Upper(new_path.text);
  Require(!to.starts_with(from) && !from.starts_with(to), kErrBadParameter);
  const std::u16string name = NameOf(new_path);
  RemoveFolder(new_path, true);
  const TextPtr text = TextFromUtf16(name);
  if (CosObj(folder.FindDict(K().parent)) == CosObj(new_parent)) {
    PDFolderSetName(CosObj(folder), text.get());
    return;
  }
  UnlinkFolder(CollectionOf(doc), folder);
  folder.Put(K().name, CosValue::NewString(folder.Doc(), PdfStringOf(text.get())));
  PDFolderMove(CosObj(folder), CosObj(new_parent));
}

}  // namespace

void TouchParent(PDDoc doc, std::u16string_view text) {
  const std::u16string parent = ParentText(text);
  if (parent.empty()) return;
  if (const CosDict folder = FolderAt(doc, parent)) SetNow(CosObj(folder), false);
}

KSErrorCode CreateFolder(EmbeddedPath& path) {
  return Try([&] {
    if (PathPtr changed = ChangeKind(path, Kind::kFolder)) path.Become(std::move(*changed));
    Require(path.kind == Kind::kFolder, kErrFileGeneral);
    const PDDoc doc = OpenUnblocked(path);
    const CosDict collection = CollectionOf(doc);
    Require(static_cast<bool>(collection), kErrFileGeneral);
    const CosDict folder = attachments::CreateFolder(collection, path.text);
    SetNow(CosObj(folder), true);
    TouchParent(doc, path.text);
  });
}

KSErrorCode RemoveFolder(EmbeddedPath& path, bool recursive) {
  return Try([&] {
    if (PathPtr changed = ChangeKind(path, Kind::kFolder)) path.Become(std::move(*changed));
    Require(path.kind == Kind::kFolder, kErrFileGeneral);
    const PDDoc doc = OpenUnblocked(path);
    const CosDict folder = FolderAt(doc, path.text);
    if (!folder) return;
    KSErrorCode code = kNoError;
    if (!recursive) {
      FolderIterator items(path, doc);
      Require(items.Next() == nullptr, kErrFileGeneral);
    } else {
      code = RemoveFilesOf(path, doc);
      if (code == kNoError) {
        Vector<std::u16string> below;
        ForEachFolder(folder, [&](CosDict sub) { below.push_back(FolderPath(sub)); });
        for (const std::u16string& text : below) {
          code = RemoveFilesOf(EmbeddedPath(Kind::kFolder, path.root, path.levels, text), doc);
          if (code != kNoError) break;
        }
      }
    }
    if (code == kNoError) UnlinkFolder(CollectionOf(doc), folder);
    TouchParent(doc, path.text);
    RaiseIfError(code);
  });
}

KSErrorCode Rename(EmbeddedPath& old_path, EmbeddedPath& new_path) {
  return Try([&] {
    if (PathPtr changed = ChangeKind(new_path, old_path.kind)) new_path.Become(std::move(*changed));
    KSFileSysItemPropsRec props = {};
    props.size = kPropsRecordSize;
    Require(ItemProps(old_path, &props) == kNoError && props.isThere, kErrFileNotFound);
    if (Equal(old_path, new_path)) return;
    if (old_path.kind == Kind::kFile) {
      RenameFile(old_path, new_path);
    } else {
      RenameFolder(old_path, new_path);
    }
  });
}

}  // namespace zolf::attachments::fs

using namespace zolf;
using namespace zolf::attachments;
using namespace zolf::attachments::fs;

KSErrorCode PDFileAttachmentPathRemoveFolder(KSFileSys fs, KSPathName path) {
  if (fs != FileSys() || !path) return kErrBadParameter;
  return RemoveFolder(*EmbeddedPath::Of(path), true);
}

void PDCollectionRemoveFolder(PDCollection collection, KSText path) {
  Guard([&] {
    Require(CosObjGetType(collection) == kCosDict && path, kErrBadParameter);
    const PDDoc doc = PDDocFromCosDoc(CosObjGetDoc(collection));
    PDDocRequirePermission(doc, kPDPermObjEmbeddedFile, kPDPermOpDelete);
    std::u16string text(Utf16Of(path));
    if (text.empty() || text.back() != u'/') text += u'/';
    const PathPtr root = RootFolder(doc);
    const PathPtr folder = Resolve(text, *root);
    Require(folder != nullptr, kErrBadParameter);
    KSFileSysItemPropsRec props = {};
    props.size = sizeof props;
    RaiseIfError(ItemProps(*folder, &props));
    Require(props.isThere && props.type == kKSFileSysFolder, kErrNotAFolder);
    RaiseIfError(RemoveFolder(*folder, true));
  });
}
