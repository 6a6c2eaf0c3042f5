// Files opened on "FileAttachment" paths: the documents along the chain are opened, the embedded
// file's data is read from and written to a temporary copy, and what was written goes back into
// the document when the file is closed or reopened for another mode.
#include "attachments/file_system/files.h"

#include <algorithm>

#include "attachments/embedded_file.h"
#include "attachments/file_system/items.h"
#include "document/document.h"
#include "document/open.h"
#include "io/files/file_entries.h"
#include "runtime/error.h"
#include "runtime/notifications.h"
#include "runtime/slots.h"
#include "values/text/text_ptr.h"
#include "zolf/file.h"
#include "zolf/file_sys.h"
#include "zolf/permissions.h"
#include "zolf/save.h"

namespace zolf::attachments::fs {
namespace {

// After the copies, so that a renamed file's copy takes its new name.
constexpr int32_t kNameChangePriority = -1000;

void NameDidChange(CosObj spec, KSAtom key, int32_t error, void* client_data);

// The temporary copies of a document's embedded files, by file specification.
struct TemporaryCopies {
  static constexpr Layer kLayer = Layer::kWords;
  TemporaryCopies() {
    Subscribe(Notification(kPDFileAttachmentDidChange), NameDidChange, this, kNameChangePriority);
  }
  TemporaryCopies(const TemporaryCopies&) = delete;
  TemporaryCopies& operator=(const TemporaryCopies&) = delete;
  ~TemporaryCopies() { Unsubscribe(Notification(kPDFileAttachmentDidChange), NameDidChange, this); }

  Vector<std::pair<CosObj, TemporaryFileRef>> copies;
};

bool Grants(PDDoc doc, PDPermOperation operation) {
  return PDDocPermRequest(doc, kPDPermObjEmbeddedFile, operation, nullptr) == kPDPermGranted;
}

void RequireChangeable(PDDoc doc) {
  Require(Grants(doc, kPDPermOpModify) || Grants(doc, kPDPermOpReplace), kErrNotPermitted);
}

CosObj SpecOf(PDDoc doc, const Level& level) {
  const PDFileAttachmentOpenParamsRec record = level.Record();
  const CosObj spec = PDDocFindFileAttachment(doc, &record);
  return PDFileAttachmentIsFileSpecDict(spec) ? spec : CosNewNull();
}

// A new temporary copy of the embedded file's data, in a folder of its own, under its safe name.
TemporaryFileRef Extract(CosObj spec, KSFileSys target = nullptr) {
  TemporaryFileRef copy = NewCopyPlace(spec, target);
  KSFile file = nullptr;
  RaiseIfError(KSFileSysOpenFile(copy->file.GetFileSys(), copy->file.GetKSPathName(),
                                 kKSFileWrite | kKSFileCreate | kKSFileSequential, &file));
  const KSErrorCode code = Try([&] { PDFileAttachmentSaveToFile(spec, file); });
  const KSErrorCode closed = KSFileClose(file);
  RaiseIfError(code);
  RaiseIfError(closed);
  return copy;
}

// Gives the copy the place and name that the file's new name calls for: the file moves there when
// it can, else its data is extracted there anew. The old place goes with `place`.
void MoveCopy(CosObj spec, TemporaryFile& copy) {
  TemporaryFileRef place = NewCopyPlace(spec);
  bool moved = false;
  if (place->file.GetFileSys() == copy.file.GetFileSys()) {
    KSFile file = nullptr;
    if (KSFileSysOpenFile(copy.file.GetFileSys(), copy.file.GetKSPathName(), kKSFileRead, &file) ==
        kNoError) {
      const KSErrorCode code = KSFileRename(file, place->file.GetKSPathName());
      moved = KSFileClose(file) == kNoError && code == kNoError;
    }
  }
  if (!moved) {
    place->file.Remove();
    TemporaryFileRef fresh = Extract(spec);
    std::swap(place->file, fresh->file);
    std::swap(place->folder, fresh->folder);
  }
  std::swap(copy.file, place->file);
  std::swap(copy.folder, place->folder);
}

void NameDidChange(CosObj spec, KSAtom key, int32_t error, void* client_data) {
  if (error != kNoError || key != K().uf) return;
  auto& kept = static_cast<TemporaryCopies*>(client_data)->copies;
  const auto found = std::find_if(
      kept.begin(), kept.end(), [&](const auto& entry) { return CosObjEqual(entry.first, spec); });
  if (found == kept.end() || found->second->updating) return;
  // A copy that cannot follow keeps its old name; the embedded file itself is unharmed.
  Try([&] { MoveCopy(spec, *found->second); });
}

void ReleaseAll(Vector<PDDoc>& docs) {
  while (!docs.empty()) {
    const PDDoc doc = docs.back();
    docs.pop_back();
    if (Try([&] { PDDocRelease(doc); }) != kNoError) KSAssertFailed(__FILE__, __LINE__, "false");
  }
}

// The document open from `path` in this thread, acquired, or else opened.
PDDoc AcquireOrOpen(KSPathName path, KSFileSys file_sys) {
  if (const PDDoc open = PDDocFindOpenByFile(path, file_sys)) {
    PDDocAcquire(open);
    return open;
  }
  return PDDocOpen(path, file_sys, nullptr, 0);
}

// The path that the temporary-path operation without a sibling hands out clones of, and the
// scratch file that is its root; both go when the thread shuts down.
struct KeptTemporaryPath {
  static constexpr Layer kLayer = Layer::kWords;
  ~KeptTemporaryPath() {
    if (path) path->root.Remove();
  }
  PathPtr path;
};

bool NeedsWriteBack(const OpenFile& file) {
  return !file.path->temporary && (file.mode & kKSFileWrite) && file.path->data;
}

}  // namespace

TemporaryFileRef CopyOf(PDDoc doc, CosObj spec) {
  auto& copies = Checked(doc).slots.Get<TemporaryCopies>().copies;
  for (const auto& [key, copy] : copies) {
    if (CosObjEqual(key, spec)) return copy;
  }
  TemporaryFileRef copy = Extract(spec);
  copies.emplace_back(spec, copy);
  return copy;
}

void WriteBack(PDDoc container, const EmbeddedPath& path) {
  const CosObj spec = SpecOf(container, path.levels.back());
  Require(!(CosObjGetType(spec) == kCosNull), kErrFileNotFound);
  RequireChangeable(PDDocFromCosDoc(CosObjGetDoc(spec)));
  TemporaryFile& copy = *path.data;
  const bool updating = std::exchange(copy.updating, true);
  ScopeExit restore([&] { copy.updating = updating; });
  KSFile source = nullptr;
  if (KSFileSysOpenFile(copy.file.GetFileSys(), copy.file.GetKSPathName(), kKSFileRead, &source) !=
      kNoError) {
    return;
  }
  const KSErrorCode code =
      Try([&] { PDFileAttachmentUpdateFromFile(spec, source, nullptr, nullptr, nullptr); });
  const KSErrorCode closed = KSFileClose(source);
  RaiseIfError(code);
  RaiseIfError(closed);
  TouchParent(container, path.text.empty() ? FileText(container, path.levels.back()).value_or(u"")
                                           : path.text);
}

TemporaryFileRef NewCopyPlace(CosObj spec, KSFileSys target) {
  auto copy = std::make_shared<TemporaryFile>();
  copy->folder = PathName::Adopt(target, KSFileSysGetTempPathName(target, nullptr));
  Require(static_cast<bool>(copy->folder), kErrFileGeneral);
  RaiseIfError(KSFileSysCreateFolder(copy->folder.GetFileSys(), copy->folder.GetKSPathName(), 0));
  const TextPtr safe(PDFileAttachmentGetSafeFileName(spec));
  Require(safe != nullptr, kErrBadFileSpec);
  copy->file = copy->folder.ChildPathFromText(safe.get());
  return copy;
}

PathPtr TemporaryPathBeside(const EmbeddedPath& sibling) {
  auto path = std::make_unique<EmbeddedPath>(sibling);
  path->temporary = true;
  if (sibling.temporary) return path;
  Require(sibling.kind == Kind::kFile && !sibling.levels.empty(), kErrBadParameter);
  const PDDoc doc = ContainerDoc(sibling);
  Require(doc, kErrFileGeneral);
  const CosObj spec = SpecOf(doc, sibling.levels.back());
  Require(CosObjGetType(spec) != kCosNull, kErrFileNotFound);
  path->data = NewCopyPlace(spec);
  return path;
}

PathPtr TemporaryPathAlone() {
  // The counts go after the kept path, whose end they count.
  ThreadSlot<Counts>();
  KeptTemporaryPath& kept = ThreadSlot<KeptTemporaryPath>();
  if (!kept.path) {
    PathName root = PathName::Adopt(nullptr, KSFileSysGetTempPathName(nullptr, nullptr));
    Require(static_cast<bool>(root), kErrFileGeneral);
    // The scratch file stands for the file of a new document, which "TempPath" would be in.
    KSFile file = nullptr;
    RaiseIfError(KSFileSysOpenFile(root.GetFileSys(), root.GetKSPathName(),
                                   kKSFileWrite | kKSFileCreate, &file));
    RaiseIfError(KSFileClose(file));
    ScopeExit discard([&] { root.Remove(); });
    const PDDoc scratch = PDDocCreate();
    const ScopeExit close([&] { PDDocClose(scratch); });
    Vector<Level> levels;
    levels.push_back(Level{.name = KeyFromPath(scratch, u"/TempPath")});
    auto path = std::make_unique<EmbeddedPath>(Kind::kFile, root, std::move(levels), u"/TempPath");
    path->temporary = true;
    kept.path = std::move(path);
    discard.Dismiss();
  }
  return std::make_unique<EmbeddedPath>(*kept.path);
}

bool EnsureCopy(EmbeddedPath& path) {
  Require(!path.temporary, kErrFileGeneral);
  if (path.data) return true;
  if (path.kind != Kind::kFile || path.levels.empty()) return false;
  const PDDoc doc = ContainerDoc(path);
  if (!doc) return false;
  const CosObj spec = SpecOf(doc, path.levels.back());
  if (CosObjGetType(spec) == kCosNull) return false;
  path.data = CopyOf(doc, spec);
  return true;
}

TemporaryFileRef MadeCopy(const EmbeddedPath& path) {
  if (path.data) return path.data;
  if (path.temporary || path.kind != Kind::kFile || path.levels.empty()) return nullptr;
  const PDDoc doc = ContainerDoc(path);
  if (!doc) return nullptr;
  const TemporaryCopies* kept = Checked(doc).slots.Find<TemporaryCopies>();
  if (!kept) return nullptr;
  const CosObj spec = SpecOf(doc, path.levels.back());
  if (CosObjGetType(spec) == kCosNull) return nullptr;
  for (const auto& [key, copy] : kept->copies) {
    if (CosObjEqual(key, spec)) return copy;
  }
  return nullptr;
}

KSPathName ExtractTo(const EmbeddedPath& path, KSFileSys target) {
  Require(path.kind == Kind::kFile && !path.levels.empty(), kErrBadParameter);
  const PDDoc doc = ContainerDoc(path);
  Require(doc, kErrFileNotFound);
  const CosObj spec = SpecOf(doc, path.levels.back());
  Require(CosObjGetType(spec) != kCosNull, kErrFileNotFound);
  // Under the file's safe name, as every copy, so that what opens it sees its name and extension.
  const TemporaryFileRef made = Extract(spec, target);
  const KSPathName result =
      KSFileSysCopyPathName(made->file.GetFileSys(), made->file.GetKSPathName());
  Require(result != nullptr, kErrNoMemory);
  // The file and its folder are the caller's now.
  made->file = PathName();
  made->folder = PathName();
  return result;
}

void EnterCopy(PDDoc doc, CosObj spec, TemporaryFileRef copy) {
  auto& copies = Checked(doc).slots.Get<TemporaryCopies>().copies;
  std::erase_if(copies, [&](const auto& entry) { return CosObjEqual(entry.first, spec); });
  copies.emplace_back(spec, std::move(copy));
}

void ForgetCopy(PDDoc doc, CosObj spec) {
  TemporaryCopies* kept = Checked(doc).slots.Find<TemporaryCopies>();
  if (!kept) return;
  std::erase_if(kept->copies, [&](const auto& entry) { return CosObjEqual(entry.first, spec); });
}

namespace {

bool Holds(const Vector<PDDoc>& docs, PDDoc doc) {
  return std::find(docs.begin(), docs.end(), doc) != docs.end();
}

void WillSave(PDDoc doc, const PDDocSaveParams* params, void* client_data) {
  auto& file = *static_cast<OpenFile*>(client_data);
  if (!params || !params->targetPath || !Holds(file.docs, doc)) return;
  const KSFile own = PDDocGetFile(doc);
  const bool same = own && KSFileIsSame(own, params->targetPath, params->targetFileSys);
  if (!same) file.saved_to_new_path = true;
}

// The saved document now lies elsewhere: the chain from it outwards is found anew, and the open
// file is named by the path of its embedded file below the saved document's new file.
void DidSave(PDDoc doc, int32_t /*error*/, void* client_data) {
  auto& file = *static_cast<OpenFile*>(client_data);
  if (!file.saved_to_new_path || !Holds(file.docs, doc)) return;
  file.saved_to_new_path = false;
  Try([&] {
    while (file.docs.front() != doc) {
      const PDDoc outer = file.docs.front();
      file.docs.erase(file.docs.begin());
      PDDocRelease(outer);
    }
    for (PDDoc inner = doc; const PDDoc container = ContainerOf(PDDocGetFile(inner));) {
      PDDocAcquire(container);
      file.docs.insert(file.docs.begin(), container);
      inner = container;
    }
    const PDFileAttachmentOpenParamsRec record = file.path->levels.back().Record();
    PathPtr moved = FilePath(file.docs.back(), record);
    moved->data = file.path->data;
    KSFile own = nullptr;
    if (!KSFileFromMDFile(reinterpret_cast<KSMDFile>(&file), FileSys(), &own)) {
      KSAssertFailed(__FILE__, __LINE__, "false");
      return;
    }
    KSFileSetPathName(own, moved->Handle());
  });
}

}  // namespace

OpenFile::OpenFile(const EmbeddedPath& opened) : path(std::make_unique<EmbeddedPath>(opened)) {
  ++ThreadSlot<Counts>().files;
  Subscribe(Notification(kPDDocWillSaveEx), WillSave, this);
  Subscribe(Notification(kPDDocDidSave), DidSave, this);
}

OpenFile::~OpenFile() {
  Unsubscribe(Notification(kPDDocWillSaveEx), WillSave, this);
  Unsubscribe(Notification(kPDDocDidSave), DidSave, this);
  if (!docs.empty() || tracked) KSAssertFailed(__FILE__, __LINE__, "docs.empty() && !tracked");
  if (Counts* counts = KSThreadDataExists() ? ThreadSlots().Find<Counts>() : nullptr) {
    if (counts->files <= 0) KSAssertFailed(__FILE__, __LINE__, "files > 0");
    --counts->files;
  }
}

std::unique_ptr<OpenFile> Open(const EmbeddedPath& path, KSFileMode mode) {
  Require(path.kind == Kind::kFile && !path.levels.empty(), kErrBadParameter);
  auto file = std::make_unique<OpenFile>(path);
  ScopeExit release([&] { ReleaseAll(file->docs); });
  Vector<Level> levels = std::move(file->path->levels);
  file->path->levels.clear();

  file->docs.push_back(AcquireOrOpen(path.root.GetKSPathName(), path.root.GetFileSys()));
  for (size_t i = 0; i + 1 < levels.size(); ++i) {
    EmbeddedPath reached(Kind::kFile, path.root,
                         Vector<Level>(levels.begin(), levels.begin() + i + 1));
    file->docs.push_back(AcquireOrOpen(reached.Handle(), FileSys()));
  }
  file->path->levels = std::move(levels);

  if (!file->path->temporary) {
    const PDDoc container = file->docs.back();
    CosObj spec = SpecOf(container, file->path->levels.back());
    const bool exists = !(CosObjGetType(spec) == kCosNull);
    if (mode & kKSFileCreate) {
      Require(Grants(container, kPDPermOpCreate), kErrNotPermitted);
      Require(!exists, kErrFileExists);
    } else {
      Require(exists, kErrFileNotFound);
    }
    if (mode & kKSFileWrite) RequireChangeable(container);
    if (!exists) {
      const std::u16string& text = TextOf(*file->path);
      Require(!text.empty(), kErrBadParameter);
      const KSAtom flate = K().flate;
      const TextPtr name = TextFromUtf16(text);
      const CosDict made =
          NewFileSpec(PDDocGetCosDoc(container), &flate, 1, CosValue(), name.get());
      const String key = AddToEmbeddedFiles(container, made, name.get());
      file->path->levels.back() = Level{.name = key};
      spec = CosObj(made);
    }
    file->path->data = CopyOf(container, spec);
  }
  Require(file->path->data != nullptr, kErrFileGeneral);
  RaiseIfError(KSFileSysOpenFile(file->path->data->file.GetFileSys(),
                                 file->path->data->file.GetKSPathName(), mode, &file->tracked));
  file->mode = mode;
  release.Dismiss();
  return file;
}

KSErrorCode Close(std::unique_ptr<OpenFile> file) {
  const bool write_back = NeedsWriteBack(*file);
  KSErrorCode code = KSFileClose(std::exchange(file->tracked, nullptr));
  // The caller must learn that its data did not reach the document.
  if (code == kNoError && write_back)
    code = Try([&] { WriteBack(file->docs.back(), *file->path); });
  ReleaseAll(file->docs);
  return code;
}

KSErrorCode Reopen(OpenFile& file, KSFileMode mode) {
  return Try([&] {
    if (mode & kKSFileWrite) RequireChangeable(file.docs.back());
    const bool write_back = NeedsWriteBack(file);
    RaiseIfError(KSFileReopen(file.tracked, mode));
    file.mode = mode;
    if (write_back) WriteBack(file.docs.back(), *file.path);
  });
}

PDDoc ContainerOf(KSFile file) {
  if (!file || !IsOurs(KSFileGetFileSys(file))) return nullptr;
  const OpenFile* open = OpenFileOf(file);
  return open && !open->docs.empty() ? open->docs.back() : nullptr;
}

}  // namespace zolf::attachments::fs
