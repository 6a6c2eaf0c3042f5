// What lies behind "FileAttachment" paths: the embedded files of a document, the items of a
// portfolio folder, their properties, and removing files.
#include "attachments/file_system/items.h"

#include "attachments/collection.h"
#include "attachments/embedded_file.h"
#include "attachments/file_system/containing.h"
#include "attachments/file_system/files.h"
#include "attachments/file_system/record.h"
#include "document/document.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "values/text/text_ptr.h"
#include "zolf/annot.h"
#include "zolf/file_sys.h"
#include "zolf/page.h"
#include "zolf/permissions.h"
#include "zolf/trees.h"

namespace zolf::attachments::fs {
namespace {

constexpr int32_t kAnnotationsDone = -2;
constexpr size_t kLongestPropsRecord = 80;

KSBool KeepKey(CosObj key, CosObj, void* data) {
  auto& keys = *static_cast<Vector<String>*>(data);
  int32_t length = 0;
  const char* bytes = CosStringValue(key, &length);
  keys.emplace_back(bytes, static_cast<size_t>(length));
  return keys.size() < limits::kPortfolioFolders * 16;
}

bool Grants(PDDoc doc, PDPermOperation operation) {
  return PDDocPermRequest(doc, kPDPermObjEmbeddedFile, operation, nullptr) == kPDPermGranted;
}

// The document that holds the item, open and not refusing paths.
PDDoc OpenContainer(const EmbeddedPath& path) {
  const PDDoc doc = ContainerDoc(path);
  Require(doc, kErrNoSuchVolume);
  Require(!Blocked(doc), kErrFileGeneral);
  return doc;
}

void CopyProps(const KSFileSysItemPropsRec& full, KSFileSysItemProps props) {
  const size_t size = props->size;
  std::memcpy(reinterpret_cast<char*>(props) + sizeof size,
              reinterpret_cast<const char*>(&full) + sizeof size, size - sizeof size);
}

void FileProps(const EmbeddedPath& path, KSFileSysItemPropsRec& props) {
  const PDDoc doc = OpenContainer(path);
  const PDFileAttachmentOpenParamsRec record = path.levels.back().Record();
  const CosObj spec = PDDocFindFileAttachment(doc, &record);
  props.isThere = PDFileAttachmentIsFileSpecDict(spec) && PDFileAttachmentIsDataIndirect(spec);
  if (!props.isThere) return;
  props.type = kKSFileSysFile;
  props.isReadOnly = !(Grants(doc, kPDPermOpModify) || Grants(doc, kPDPermOpReplace));
  props.creationDateKnown = PDFileAttachmentGetCreationDate(spec, &props.creationDate);
  props.modDateKnown = PDFileAttachmentGetModDate(spec, &props.modDate);
  props.fileSize = PDFileAttachmentGetSize(spec);
}

void FolderProps(const EmbeddedPath& path, KSFileSysItemPropsRec& props) {
  const PDDoc doc = OpenContainer(path);
  const CosDict collection = CollectionOf(doc);
  CosDict folder;
  if (collection) {
    if (const auto found = FindFolderIfWellFormed(collection, path.text)) folder = *found;
  }
  if (!folder && !path.text.empty()) return;
  props.isThere = 1;
  props.type = kKSFileSysFolder;
  props.isReadOnly = !Grants(doc, kPDPermOpModify);
  if (folder) {
    props.creationDateKnown = PDFolderGetCreationDate(CosObj(folder), &props.creationDate);
    props.modDateKnown = PDFolderGetModDate(CosObj(folder), &props.modDate);
  }
  props.folderSize = -1;
}

void PropsOf(const EmbeddedPath& path, KSFileSysItemPropsRec& props) {
  if (path.kind == Kind::kFile) {
    Require(!path.levels.empty(), kErrBadParameter);
    FileProps(path, props);
  } else {
    FolderProps(path, props);
  }
}

// Whether a key is "<digits>name" of a folder, in the form that file texts read.
bool HasFolderPrefix(std::u16string_view key) {
  if (key.size() < 3 || key[0] != u'<') return false;
  const size_t close = key.find(u'>');
  if (close == std::u16string_view::npos || close < 2 || close > 11) return false;
  const std::u16string_view digits = key.substr(1, close - 1);
  if (digits[0] == u'0' && digits.size() > 1) return false;
  for (const char16_t unit : digits) {
    if (unit < u'0' || unit > u'9') return false;
  }
  const std::u16string_view rest = key.substr(close + 1);
  return !rest.empty() && rest.back() != u'.' &&
         rest.find_first_of(u"/:\\") == std::u16string_view::npos;
}

}  // namespace

AttachmentIterator::AttachmentIterator(PDDoc doc, int32_t flags) : doc_(doc) {
  if (flags == 0) flags = kNamedFiles | kAnnotationFiles;
  if (flags & kNamedFiles) {
    const KSErrorCode code = Try([&] {
      const PDNameTree tree = PDDocGetNameTree(doc, K().embedded_files);
      if (PDNameTreeIsValid(tree)) PDNameTreeEnum(tree, KeepKey, &keys_);
    });
    if (code != kNoError) keys_.clear();
  }
  if (!(flags & kAnnotationFiles)) {
    page_ = kAnnotationsDone;
  } else if (keys_.empty()) {
    NextAnnotation();
  }
}

bool AttachmentIterator::HasMore() const {
  return !Blocked(doc_) && (next_key_ < keys_.size() || page_ != kAnnotationsDone);
}

void AttachmentIterator::NextAnnotation() {
  if (page_ == kAnnotationsDone) return;
  ++annot_;
  for (const int32_t pages = PDDocGetNumPages(doc_);; ++page_, annot_ = 0) {
    if (page_ >= pages) {
      page_ = annot_ = kAnnotationsDone;
      return;
    }
    const PDPage page = PDDocAcquirePage(doc_, page_);
    ScopeExit release([&] { PDPageRelease(page); });
    for (const int32_t count = PDPageGetNumAnnots(page); annot_ < count; ++annot_) {
      const PDAnnot annot = PDPageGetAnnot(page, annot_);
      if (PDAnnotIsValid(annot) && PDAnnotGetSubtype(annot) == Intern("FileAttachment")) return;
    }
  }
}

void AttachmentIterator::Next() {
  if (next_key_ < keys_.size()) {
    if (++next_key_ == keys_.size()) NextAnnotation();
  } else {
    NextAnnotation();
  }
}

PathPtr AttachmentIterator::Current() const {
  if (!HasMore()) return nullptr;
  PDFileAttachmentOpenParamsRec record = {sizeof record, nullptr, 0, -1, -1};
  if (next_key_ < keys_.size()) {
    record.name = keys_[next_key_].data();
    record.nameLength = static_cast<uint32_t>(keys_[next_key_].size());
  } else {
    record.page = page_;
    record.annotIndex = annot_;
  }
  return FilePath(doc_, record);
}

FolderIterator::FolderIterator(const EmbeddedPath& folder, PDDoc doc)
    : folder_(std::make_unique<EmbeddedPath>(folder)),
      files_(doc, AttachmentIterator::kNamedFiles) {
  const CosDict collection = CollectionOf(doc);
  std::optional<CosDict> found;
  if (collection) found = FindFolderIfWellFormed(collection, folder.text);
  if (found && *found) {
    CosObjSet seen;
    subfolders_ = ChildrenOf(*found, seen);
    const std::string number = std::to_string(found->FindInt(K().id).value_or(0));
    prefix_ = u"<" + std::u16string(number.begin(), number.end()) + u">";
    filter_ = true;
    untagged_ = folder.text.empty() || folder.text == u"/";
  }
}

bool FolderIterator::Belongs(const EmbeddedPath& file) const {
  if (!filter_) return true;
  const Level& last = file.levels.back();
  const TextPtr key = TextFromPdfString(last.name.value_or(String()));
  const std::u16string_view units = Utf16Of(key.get());
  if (units.size() > prefix_.size() && units.starts_with(prefix_)) return true;
  return untagged_ && !HasFolderPrefix(units);
}

PathPtr FolderIterator::Next() {
  if (next_folder_ < subfolders_.size()) {
    return std::make_unique<EmbeddedPath>(Kind::kFolder, folder_->root, folder_->levels,
                                          FolderPath(subfolders_[next_folder_++]));
  }
  for (; files_.HasMore(); files_.Next()) {
    PathPtr file = files_.Current();
    if (file && Belongs(*file)) {
      files_.Next();
      return file;
    }
  }
  return nullptr;
}

KSErrorCode ItemProps(EmbeddedPath& path, KSFileSysItemProps props) {
  if (!props || props->size < 1 || props->size > kLongestPropsRecord) return kErrBadParameter;
  return Try([&] {
    KSFileSysItemPropsRec full = {};
    full.size = sizeof full;
    PropsOf(path, full);
    if (!full.isThere) {
      // The name may be that of an item of the other kind.
      EmbeddedPath other(path);
      if (PathPtr changed =
              ChangeKind(other, path.kind == Kind::kFile ? Kind::kFolder : Kind::kFile)) {
        KSFileSysItemPropsRec second = {};
        second.size = sizeof second;
        if (Try([&] { PropsOf(*changed, second); }) == kNoError && second.isThere) full = second;
      }
    }
    CopyProps(full, props);
  });
}

PathPtr ChangeKind(EmbeddedPath& path, Kind kind) {
  if (path.kind == kind) return std::make_unique<EmbeddedPath>(path);
  std::u16string name;
  if (Try([&] { name = NameOf(path); }) != kNoError || name.empty()) return nullptr;
  PathPtr parent = ParentOf(path);
  if (!parent) {
    const PDDoc doc = ContainerDoc(path);
    if (!doc) return nullptr;
    parent = RootFolder(doc);
  }
  if (kind == Kind::kFolder) name += u"/";
  return Resolve(name, *parent);
}

KSErrorCode RemoveFile(EmbeddedPath& path) {
  return Try([&] {
    Require(path.kind == Kind::kFile, kErrFileGeneral);
    Require(!path.levels.empty(), kErrBadParameter);
    if (!path.temporary) {
      const PDDoc doc = ContainerDoc(path);
      Require(doc, kErrFileGeneral);
      const Level& last = path.levels.back();
      const PDFileAttachmentOpenParamsRec record = last.Record();
      const CosObj spec = PDDocFindFileAttachment(doc, &record);
      if (PDFileAttachmentIsFileSpecDict(spec)) {
        if (last.name && !last.name->empty()) {
          TouchParent(doc, TextOf(path));
          const PDNameTree tree = PDDocGetNameTree(doc, K().embedded_files);
          PDNameTreeRemove(tree, last.name->data(), static_cast<int32_t>(last.name->size()));
        } else {
          const PDPage page = PDDocAcquirePage(doc, last.page);
          ScopeExit release([&] { PDPageRelease(page); });
          PDPageRemoveAnnot(page, last.annot);
        }
        ForgetCopy(doc, spec);
      }
    }
    path.data.reset();
  });
}

}  // namespace zolf::attachments::fs

using namespace zolf;
using namespace zolf::attachments;
using namespace zolf::attachments::fs;

AttachmentIterator* PDFileAttachmentIteratorNew(PDDoc doc, int32_t flags) {
  Require(doc, kErrBadParameter);
  return new AttachmentIterator(doc, flags);
}

void PDFileAttachmentIteratorDestroy(AttachmentIterator* iterator) { delete iterator; }

KSBool PDFileAttachmentIteratorHasMore(AttachmentIterator* iterator) {
  return iterator && iterator->HasMore();
}

KSBool PDFileAttachmentIteratorGetPath(AttachmentIterator* iterator, KSFileSys* fs,
                                       KSPathName* path) {
  if (!iterator || !fs || !path) return 0;
  PathPtr current = iterator->Current();
  if (!current) return 0;
  *fs = KSGetFileAttachmentFileSys();
  *path = current.release()->Handle();
  return 1;
}

void PDFileAttachmentIteratorNext(AttachmentIterator* iterator) {
  if (iterator) iterator->Next();
}

KSBool PDFileAttachmentPathGetFileSpec(KSFileSys fs, KSPathName path, CosObj* spec) {
  Require(fs == KSGetFileAttachmentFileSys() && path && spec, kErrBadParameter);
  const EmbeddedPath& item = *EmbeddedPath::Of(path);
  if (item.kind != Kind::kFile || item.levels.empty()) return 0;
  const PDDoc doc = ContainerDoc(item);
  if (!doc) return 0;
  const PDFileAttachmentOpenParamsRec record = item.levels.back().Record();
  const CosObj found = PDDocFindFileAttachment(doc, &record);
  if (!PDFileAttachmentIsFileSpecDict(found)) return 0;
  *spec = found;
  return 1;
}

KSBool PDFileAttachmentPathGetFolder(KSFileSys fs, KSPathName path, CosObj* folder) {
  Require(fs == KSGetFileAttachmentFileSys() && path && folder, kErrBadParameter);
  EmbeddedPath* item = EmbeddedPath::Of(path);
  PathPtr changed = ChangeKind(*item, Kind::kFolder);
  if (!changed) return 0;
  item->Become(std::move(*changed));
  const PDDoc doc = ContainerDoc(*item);
  if (!doc || Blocked(doc)) return 0;
  const CosDict collection = CollectionOf(doc);
  if (!collection) return 0;
  const std::optional<CosDict> found = FindFolderIfWellFormed(collection, item->text);
  if (!found || !*found) return 0;
  *folder = CosObj(*found);
  return 1;
}
