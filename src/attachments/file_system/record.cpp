// The "FileAttachment" file-system record, its registration, and the table entries on its paths.
#include "attachments/file_system/record.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "attachments/embedded_file.h"
#include "attachments/file_system/containing.h"
#include "attachments/file_system/di_paths.h"
#include "attachments/file_system/files.h"
#include "attachments/file_system/items.h"
#include "attachments/file_system/permissions.h"
#include "document/document.h"
#include "io/files/record_procs.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/function_ref.h"
#include "runtime/slots.h"
#include "runtime/startup_code.h"
#include "values/text/text_ptr.h"
#include "zolf/file.h"
#include "zolf/file_sys.h"
#include "zolf/host_text.h"
#include "zolf/memory.h"

namespace zolf::attachments::fs {
namespace {

// The largest value that the 32-bit positions and lengths of this record can carry. GetEOFProc
// enforces it and PosLimitProc reports it.
constexpr uint64_t kFilePosLimit = 0xFFFFFFFF;

OpenFile* AsFile(KSMDFile file) { return reinterpret_cast<OpenFile*>(file); }

// Raises for a handle of another file system, so procedures that must return a code or null call
// it inside Try.
EmbeddedPath* Checked(KSPathName path) { return EmbeddedPath::Of(path); }

// Gives up ownership: the caller now holds the object and returns it through ReleaseProc. Null
// stays null.
KSPathName Hand(PathPtr path) { return path ? path.release()->Handle() : nullptr; }

KSErrorCode OpenProc(KSPathName path, KSFileMode mode, KSMDFile* result) {
  return HandOutFile(result, [&] {
    Require(path, kErrBadParameter);
    return Open(*Checked(path), mode);
  });
}

// Ownership moves from the host to Close, so the handle must not be used again, whatever code
// comes back.
KSErrorCode CloseProc(KSMDFile file) {
  if (!file) return kErrBadParameter;
  return Close(std::unique_ptr<OpenFile>(AsFile(file)));
}

// Shared frame of the file procedures. They act on the tracked file behind the handle, a raised
// error becomes the returned code, and a null handle or one with no tracked file gives
// kErrBadParameter.
template <class Body>
KSErrorCode OnTracked(KSMDFile file, Body body) {
  return Try([&] {
    Require(file && AsFile(file)->tracked, kErrBadParameter);
    body(AsFile(file)->tracked);
  });
}

KSErrorCode FlushProc(KSMDFile file) {
  return OnTracked(file, [](KSFile tracked) { KSFileFlush(tracked); });
}
KSErrorCode SetPosProc(KSMDFile file, uint32_t position) {
  return OnTracked(file, [&](KSFile tracked) { KSFileSetPos(tracked, position); });
}
KSErrorCode GetPosProc(KSMDFile file, uint32_t* position) {
  return OnTracked(file, [&](KSFile tracked) { *position = KSFileGetPos(tracked); });
}
KSErrorCode SetEOFProc(KSMDFile file, uint32_t length) {
  return OnTracked(file, [&](KSFile tracked) { KSFileSetEOF(tracked, length); });
}
KSErrorCode GetEOFProc(KSMDFile file, uint32_t* length) {
  return OnTracked(file, [&](KSFile tracked) {
    const uint64_t eof = KSFileGetEOF(tracked);
    // A length of 4294967295 still fits; one byte more is reported as too big instead of being cut
    // by the cast.
    Require(eof <= kFilePosLimit, kErrFileTooBig);
    *length = static_cast<uint32_t>(eof);
  });
}

// Shared by reading and writing. Returns bytes, not items: size 4 and count 3 give 12 when all of
// them are moved. `error` is written only on failure, and the result is then 0.
template <class Move>
size_t Transfer(size_t size, size_t count, KSMDFile file, KSErrorCode* error, Move move) {
  size_t moved = 0;
  const KSErrorCode code = OnTracked(file, [&](KSFile tracked) {
    const uint64_t total = uint64_t{size} * count;
    // KSFileRead and KSFileWrite take the length as an int32_t, hence the limit before the cast.
    Require(total <= INT32_MAX, kErrBadParameter);
    moved = static_cast<size_t>(move(tracked, static_cast<int32_t>(total)));
  });
  if (code != kNoError && error) *error = code;
  return code == kNoError ? moved : 0;
}

size_t ReadProc(void* buffer, size_t size, size_t count, KSMDFile file, KSErrorCode* error) {
  return Transfer(size, count, file, error, [&](KSFile tracked, int32_t total) {
    return KSFileRead(tracked, buffer, total);
  });
}

size_t WriteProc(const void* buffer, size_t size, size_t count, KSMDFile file, KSErrorCode* error) {
  return Transfer(size, count, file, error, [&](KSFile tracked, int32_t total) {
    return KSFileWrite(tracked, buffer, total);
  });
}

// Returns the same handle on success and on failure, so the outcome is seen only in `error`.
KSMDFile ReopenProc(KSMDFile file, KSFileMode mode, KSErrorCode* error) {
  const KSErrorCode code = file ? Reopen(*AsFile(file), mode) : kErrBadParameter;
  if (error) *error = code;
  return file;
}

KSBool CanSetEOFProc(KSMDFile file, int32_t length) {
  return file && AsFile(file)->tracked ? KSFileCanSetEOF(AsFile(file)->tracked, length) : 0;
}

KSBool IsSameProc(KSMDFile, KSPathName path, KSPathName other) {
  if (!path || !other) return 0;
  bool same = false;
  // A handle of another file system raises in Checked, and the answer then stays 0.
  Try([&] { same = Equal(*Checked(path), *Checked(other)); });
  return same;
}

KSErrorCode NameAsTextProc(KSPathName path, KSText name) {
  return Try([&] {
    Require(path && name, kErrBadParameter);
    // A folder whose text is malformed has no name.
    KSTextSetSizedUnicode(name, u"", kKSUTF16HostEndian, 0);
    // Raises for such a folder after the text has been emptied, so the caller gets an error code
    // and no leftover name.
    const std::u16string text = NameOf(*Checked(path));
    // The length is given in bytes, two for each UTF-16 unit.
    KSTextSetSizedUnicode(name, text.data(), kKSUTF16HostEndian,
                          static_cast<int32_t>(text.size() * 2));
  });
}

KSErrorCode NameProc(KSPathName path, char* name, int32_t size) {
  return Try([&] {
    Require(path && name && size > 0, kErrBadParameter);
    const TextPtr text = TextFromUtf16(NameOf(*Checked(path)));
    // One byte is held back for the terminator. With a size of 8, at most 7 bytes of name are
    // asked for.
    const int32_t length = PDXlateToHostKSText(text.get(), name, size - 1);
    // The clamp keeps the terminator inside the buffer even if the returned length is negative or
    // too large.
    name[std::clamp(length, 0, size - 1)] = '\0';
  });
}

KSErrorCode AcquirePlatformProc(KSPathName path, KSAtom type, KSPlatformPath* result) {
  // Cleared before anything can fail, so the caller never reads an old value.
  if (result) *result = nullptr;
  if (!path || !result) return kErrBadParameter;
  EmbeddedPath& item = *Checked(path);
  if (item.kind != Kind::kFile) return kErrBadParameter;
  bool found = false;
  // An embedded file has no place of its own on disk, so the platform path is that of its
  // temporary copy, which is made here if needed.
  const KSErrorCode code = Try([&] { found = EnsureCopy(item); });
  if (code != kNoError) return code;
  if (!found) return kErrFileNotFound;
  // The platform path belongs to the file system of the copy, and only that one can release it.
  // The pair is noted so that ReleasePlatformProc can find the owner from the bare pointer.
  const KSFileSys owner = item.data->file.GetFileSys();
  const KSErrorCode acquired =
      KSFileSysAcquirePlatformPath(owner, item.data->file.GetKSPathName(), type, result);
  if (acquired == kNoError && *result) {
    auto& made = ThreadSlot<PlatformPaths>().made;
    // A pointer that comes back a second time is listed once, so the cleanup at the end of the
    // thread releases it once.
    if (std::ranges::find(made, *result, &std::pair<KSPlatformPath, KSFileSys>::first) ==
        made.end()) {
      made.emplace_back(*result, owner);
    }
  }
  return acquired;
}

void ReleasePlatformProc(KSPlatformPath platform) {
  auto& made = ThreadSlot<PlatformPaths>().made;
  const auto it = std::ranges::find(made, platform, &std::pair<KSPlatformPath, KSFileSys>::first);
  // A pointer that is not on this thread's list is reported and left alone, because its owner is
  // unknown.
  if (it == made.end()) {
    KSAssertFailed(__FILE__, __LINE__, "it != platformPathMap->end()");
    return;
  }
  // Copied before the erase, which invalidates the iterator. The entry is gone before the release,
  // so the thread's cleanup cannot release the path again.
  const KSFileSys owner = it->second;
  made.erase(it);
  KSFileSysReleasePlatformPath(owner, platform);
}

// Whether another holds the temporary copy open, also one made for another path of the same file.
// A copy that is not made yet is held by none.
KSBool InUseProc(KSPathName path) {
  KSBool busy = 0;
  if (!path) return 0;
  // An error in here counts as not in use. Folders are never in use.
  Try([&] {
    const EmbeddedPath& item = *Checked(path);
    if (item.kind != Kind::kFile) return;
    const TemporaryFileRef copy = MadeCopy(item);
    if (!copy) return;
    const KSFileSys owner = copy->file.GetFileSys();
    // Another file system's record may be shorter than this one. Its size tells whether the field
    // exists at all; without that test the read could go past its end.
    const auto in_use = owner->size > offsetof(KSFileSysRec, slot210) ? owner->slot210 : nullptr;
    if (in_use) busy = in_use(copy->file.GetKSPathName());
  });
  return busy;
}

KSErrorCode DisplayTextProc(KSPathName path, KSText text) {
  return Try([&] {
    Require(path && text, kErrBadParameter);
    const std::u16string shown = DisplayText(*Checked(path));
    KSTextSetSizedUnicode(text, shown.data(), kKSUTF16HostEndian,
                          static_cast<int32_t>(shown.size() * 2));
  });
}

// The new handle is independent, but it shares the temporary copy with the original. Null means
// that the path was null or that copying failed.
KSPathName CopyProc(KSPathName path) {
  if (!path) return nullptr;
  KSPathName copy = nullptr;
  Try([&] { copy = Hand(std::make_unique<EmbeddedPath>(*Checked(path))); });
  return copy;
}

// Another file system's path is left alone: this one cannot free it.
void ReleaseProc(KSPathName path) {
  // Checked raises before the delete is reached, and Try absorbs it. Deleting null does nothing,
  // so a null handle is accepted.
  Try([&] { delete Checked(path); });
}

KSPathName TempPathProc(KSPathName sibling) {
  KSPathName made = nullptr;
  Try([&] {
    made = Hand(sibling ? TemporaryPathBeside(*Checked(sibling)) : TemporaryPathAlone());
  });
  return made;
}

// Runs outside Try, so errors from the checks and from the extraction are raised to the caller.
KSPathName ConvertProc(KSPathName path, KSFileSys target) {
  Require(path, kErrBadParameter);
  return ExtractTo(*Checked(path), target);
}

char* UrlProc(KSPathName path) {
  char* url = nullptr;
  if (!path) return nullptr;
  Try([&] {
    EmbeddedPath& item = *Checked(path);
    // The URL leads to the temporary copy, so that copy has to exist first. A folder gets null.
    if (item.kind != Kind::kFile || !EnsureCopy(item)) return;
    url = KSFileSysURLFromPath(item.data->file.GetFileSys(), item.data->file.GetKSPathName());
  });
  return url;
}

KSAtom NameOfFileSys() { return atoms::FileAttachment; }

// Embedded data is stored inside the root file, so the free space that counts is that of the
// root's storage, however deep the path goes.
uint32_t FreeSpaceProc(KSPathName path) {
  if (!path) return 0;
  const PathName& root = Checked(path)->root;
  return KSFileSysGetStorageFreeSpace(root.GetFileSys(), root.GetKSPathName());
}

uint64_t FreeSpace64Proc(KSPathName path) {
  if (!path) return 0;
  const PathName& root = Checked(path)->root;
  return KSFileSysGetStorageFreeSpace64(root.GetFileSys(), root.GetKSPathName());
}

// Null for the root folder, and also for a file whose text cannot be worked out, for instance
// while its container is closed.
KSPathName ParentProc(KSPathName path) {
  KSPathName parent = nullptr;
  if (path) Try([&] { parent = Hand(ParentOf(*Checked(path))); });
  return parent;
}

KSErrorCode PosLimitProc(uint64_t* limit) {
  if (limit) *limit = kFilePosLimit;
  return kNoError;
}

// A null base means that the path is written or read without one. A base of another file system
// raises.
const EmbeddedPath* BaseOf(const void* base) {
  return base ? Checked(static_cast<KSPathName>(const_cast<void*>(base))) : nullptr;
}

char* DIPathProc(KSPathName path, KSPathName base) {
  char* copy = nullptr;
  if (!path) return nullptr;
  Try([&] {
    const std::optional<String> written = WriteDIPath(*Checked(path), BaseOf(base));
    if (!written) return;
    // The caller gets its own block from KSmalloc and must free it. The extra byte is for the
    // terminator, which the memcpy copies along.
    copy = static_cast<char*>(KSmalloc(written->size() + 1));
    Require(copy, kErrNoMemory);
    std::memcpy(copy, written->c_str(), written->size() + 1);
  });
  return copy;
}

// Returns kNoError in every case. If no path could be written, `text` is left as it was.
KSErrorCode DIPathTextProc(KSPathName path, KSPathName base, KSText text) {
  if (!path || !text) return kNoError;
  Try([&] {
    const std::optional<String> written = WriteDIPath(*Checked(path), BaseOf(base));
    if (written) KSTextSetUnicode(text, written->c_str(), kKSUTF8);
  });
  return kNoError;
}

KSPathName FromDIPathProc(const char* text, KSPathName base) {
  if (!text) {
    KSAssertFailed(__FILE__, __LINE__, "diPath");
    return nullptr;
  }
  // A malformed string raises; a root that its file system cannot read back gives no path.
  return Hand(ReadDIPath(text, BaseOf(base)));
}

KSPathName FromDIPathTextProc(KSText text, KSPathName base) {
  // Passed on as null, so that it meets the same assert as a missing plain string.
  if (!text) return FromDIPathProc(nullptr, base);
  // The temporary UTF-8 string lives until the call has returned, so the pointer into it stays
  // good.
  return FromDIPathProc(Utf8Of(text).c_str(), base);
}

KSErrorCode PropsProc(KSPathName path, KSFileSysItemProps props) {
  if (!path) return kErrBadParameter;
  return ItemProps(*Checked(path), props);
}

// Hands out the item, or releases it when the caller does not want it.
bool Report(PathPtr item, KSFileSysItemProps props, KSPathName* out) {
  if (!item) return false;
  // Must come before the handover, which empties `item`. The code is not looked at: an item is
  // reported even when its properties could not be read.
  if (props) PropsProc(item->Handle(), props);
  if (out) *out = Hand(std::move(item));
  return true;
}

FolderIterator* AsIterator(KSFolderIterator iterator) {
  return reinterpret_cast<FolderIterator*>(iterator);
}

// Raises for a null path or a file path. A closed container and an empty folder both give null,
// and then there is no iterator to destroy.
KSFolderIterator FirstItemProc(KSPathName folder, KSFileSysItemProps props, KSPathName* item) {
  Require(folder, kErrBadParameter);
  EmbeddedPath& path = *Checked(folder);
  Require(path.kind == Kind::kFolder, kErrNotAFolder);
  const PDDoc doc = ContainerDoc(path);
  if (!doc) return nullptr;
  auto iterator = std::make_unique<FolderIterator>(path, doc);
  if (!Report(iterator->Next(), props, item)) return nullptr;
  // The host owns the iterator from here on and ends it with DestroyIteratorProc.
  return reinterpret_cast<KSFolderIterator>(iterator.release());
}

// When the items run out the result is 0, and `props` and `item` are not touched.
KSBool NextItemProc(KSFolderIterator iterator, KSFileSysItemProps props, KSPathName* item) {
  return iterator && Report(AsIterator(iterator)->Next(), props, item);
}

void DestroyIteratorProc(KSFolderIterator iterator) { delete AsIterator(iterator); }

KSErrorCode RemoveProc(KSPathName path) {
  if (!path) return kErrBadParameter;
  KSFile open = nullptr;
  // Two tests for a file in use: one opened through this file system, and a temporary copy that
  // something else holds open. A lookup that fails counts as finding nothing open.
  if ((Try([&] { KSFileSysFindOpenFile(FileSys(), path, &open); }) == kNoError && open) ||
      InUseProc(path)) {
    return kErrFileBusy;
  }
  return RemoveFile(*Checked(path));
}

KSErrorCode CreateFolderProc(KSPathName path) {
  return path ? CreateFolder(*Checked(path)) : kErrBadParameter;
}

KSErrorCode RemoveFolderProc(KSPathName path) {
  return path ? RemoveFolder(*Checked(path), false) : kErrBadParameter;
}

KSErrorCode RenameProc(KSMDFile* file, KSPathName old_path, KSPathName new_path) {
  if (!old_path || !new_path) return kErrBadParameter;
  // While its document is being saved to another file, the file takes the new name alone.
  const bool saving = file && *file && AsFile(*file)->saved_to_new_path;
  if (saving && Checked(new_path)->kind == Kind::kFolder) return kErrBadParameter;
  const KSErrorCode code = saving ? kNoError : Rename(*Checked(old_path), *Checked(new_path));
  if (code == kNoError && file && *file) {
    // The open file gets a copy of its own, because the caller still owns `new_path`.
    Try([&] { AsFile(*file)->path = std::make_unique<EmbeddedPath>(*Checked(new_path)); });
  }
  return code;
}

// The result is null when `folder` is really a file path, since Resolve accepts folders only.
PathPtr ResolveText(const void* folder, KSText relative) {
  Require(folder && relative, kErrBadParameter);
  return Resolve(Utf16Of(relative), *Checked(static_cast<KSPathName>(const_cast<void*>(folder))));
}

// The meaning of the two pointers depends on `type`. For device-independent paths they are the
// string and the base, for FileAttachment the document and the open parameters, and for the folder
// types the folder path and the relative text.
KSPathName CreateProc(KSAtom type, const void* spec, const void* second) {
  // Device-independent paths raise for a malformed string, as they do when read directly.
  const auto base = static_cast<KSPathName>(const_cast<void*>(second));
  if (type == atoms::DIPath) return FromDIPathProc(static_cast<const char*>(spec), base);
  if (type == atoms::DIPathWithKSText)
    return FromDIPathTextProc(static_cast<KSText>(const_cast<void*>(spec)), base);
  KSPathName made = nullptr;
  Try([&] {
    switch (type) {
      case atoms::FileAttachment: {
        const auto* record = static_cast<const PDFileAttachmentOpenParamsRec*>(second);
        // A missing document or record gives null without an error.
        if (!spec || !record) return;
        if (record->size != sizeof(PDFileAttachmentOpenParamsRec) &&
            record->size != sizeof(attachments::OpenParams)) {
          KSAssertFailed(__FILE__, __LINE__, "size of the open parameters");
        }
        made = Hand(FilePath(static_cast<PDDoc>(const_cast<void*>(spec)), *record));
        return;
      }
      case atoms::FolderPathName: {
        Require(second, kErrBadParameter);
        // This variant gets plain bytes in the host's encoding. They become a text first, so both
        // folder types resolve in the same way.
        const TextPtr text(
            KSTextFromEncoded(static_cast<const char*>(second), PDGetHostEncoding()));
        made = Hand(ResolveText(spec, text.get()));
        return;
      }
      case atoms::FolderPathNameWithKSText:
        made = Hand(ResolveText(spec, static_cast<KSText>(const_cast<void*>(second))));
        return;
      default:
        return;
    }
  });
  return made;
}

// Evaluated by the compiler, so the record is ready before any startup code runs. Entries that are
// not assigned stay null.
constexpr KSFileSysRec MakeRecord() {
  KSFileSysRec r{};
  // Lets a reader of the record tell which fields it has, the same test that InUseProc makes on
  // other file systems.
  r.size = sizeof r;
  r.open = OpenProc;
  r.close = CloseProc;
  r.flush = FlushProc;
  r.setPos = SetPosProc;
  r.getPos = GetPosProc;
  r.setEOF = SetEOFProc;
  r.getEOF = GetEOFProc;
  r.read = ReadProc;
  r.write = WriteProc;
  r.remove = RemoveProc;
  r.rename = RenameProc;
  r.isSameFile = IsSameProc;
  r.getName = NameProc;
  r.getTempPathName = TempPathProc;
  r.copyPathName = CopyProc;
  r.diPathFromPath = DIPathProc;
  r.pathFromDIPath = FromDIPathProc;
  r.releasePathName = ReleaseProc;
  r.getFileSysName = NameOfFileSys;
  r.getStorageFreeSpace = FreeSpaceProc;
  r.createPathName = CreateProc;
  r.acquireFileSysPath = ConvertProc;
  r.getItemProps = PropsProc;
  r.firstFolderItem = FirstItemProc;
  r.nextFolderItem = NextItemProc;
  r.destroyFolderIterator = DestroyIteratorProc;
  r.urlFromPath = UrlProc;
  r.acquireParent = ParentProc;
  r.createFolder = CreateFolderProc;
  r.removeFolder = RemoveFolderProc;
  r.reopen = ReopenProc;
  r.acquirePlatformPath = AcquirePlatformProc;
  r.releasePlatformPath = ReleasePlatformProc;
  r.getNameAsText = NameAsTextProc;
  r.displayTextFromPath = DisplayTextProc;
  r.canSetEOF = CanSetEOFProc;
  r.diPathFromPathText = DIPathTextProc;
  r.pathFromDIPathText = FromDIPathTextProc;
  r.getFilePosLimit = PosLimitProc;
  r.getNameForDisplay = NameAsTextProc;
  r.slot210 = InUseProc;
  r.getStorageFreeSpace64 = FreeSpace64Proc;
  return r;
}

// The address is the identity of this file system: every path stores it, and IsOurs and
// EmbeddedPath::Of compare against it. There must be exactly one such object.
constexpr KSFileSysRec kRecord = MakeRecord();

// Called before a path is made, so a missing output pointer cannot leave a path without an owner.
void RequireOut(const void* doc, KSFileSys* fs, KSPathName* path) {
  Require(doc && fs && path, kErrBadParameter);
}

}  // namespace

PlatformPaths::~PlatformPaths() {
  // What the host did not give back goes with the thread, through the file system that made it.
  for (const auto& [platform, owner] : made) KSFileSysReleasePlatformPath(owner, platform);
}

KSFileSys FileSys() { return &kRecord; }
bool IsOurs(KSFileSys fs) { return fs == &kRecord; }

// Null for a null file, for one whose inner handle cannot be had, and for a file of another file
// system, whose handle must not be cast.
OpenFile* OpenFileOf(KSFile file) {
  KSMDFile md = nullptr;
  KSFileSys fs = nullptr;
  if (!file || !KSFileGetMDFile(file, &md, &fs) || !IsOurs(fs)) return nullptr;
  return AsFile(md);
}

KSFileSys ContainerFileSys(KSFileSys fs, KSPathName path) {
  KSFileSys holder = nullptr;
  // The returned flag is ignored on purpose: it is 0 whenever no container path is asked for, yet
  // the file system has been filled in.
  if (IsOurs(fs) && path) PDFileAttachmentPathGetContainer(fs, path, &holder, nullptr);
  return holder;
}

void OpenEmbeddedDocument(KSFileSys fs, KSPathName path, FunctionRef<void()> open) {
  CosObj spec = CosNewNull();
  // A path that is not an embedded file with a reachable file specification is opened with no
  // further steps.
  if (!IsOurs(fs) || !path || !PDFileAttachmentPathGetFileSpec(fs, path, &spec)) {
    open();
    return;
  }
  // Clears the mark for the time of the opening and keeps the earlier value.
  const KSBool kept = PDFileAttachmentMarkCryptFilterFailure(spec, 0);
  // The error is held back so that the mark is put back in either case, and raised again only
  // after that.
  const KSErrorCode code = Try(open);
  PDFileAttachmentMarkCryptFilterFailure(spec, kept);
  RaiseIfError(code);
}

// Both records have static storage, so the registered pointers stay valid.
ZOLF_STARTUP_CODE void RegisterFileSys() {
  KSFileRegisterFileSys(nullptr, &kRecord);
  RegisterPermHandler();
}

}  // namespace zolf::attachments::fs

using namespace zolf;
using namespace zolf::attachments::fs;

KSFileSys KSGetFileAttachmentFileSys() { return FileSys(); }

KSBool PDDocAcquireEmbeddedFilePath(PDDoc doc, const PDFileAttachmentOpenParamsRec* params,
                                    KSFileSys* fs, KSPathName* path) {
  // On success the caller owns the path in `path` and releases it through the file system in `fs`.
  RequireOut(doc, fs, path);
  Require(params, kErrBadParameter);
  *path = Hand(FilePath(doc, *params));
  *fs = FileSys();
  return 1;
}

KSBool PDDocAcquireFileAttachmentRootFolder(PDDoc doc, KSFileSys* fs, KSPathName* path) {
  RequireOut(doc, fs, path);
  *path = Hand(RootFolder(doc));
  *fs = FileSys();
  return 1;
}

// Works from the file's path alone, so no document needs to be open. The path is copied, and the
// caller keeps its own.
KSBool KSFileAttachmentAcquireRootFolderOfFile(KSFileSys file_fs, KSPathName file, KSFileSys* fs,
                                               KSPathName* path) {
  Require(file_fs && file && fs && path, kErrBadParameter);
  *path = Hand(RootFolderOf(PathName::Copy(file_fs, file)));
  *fs = FileSys();
  return 1;
}

KSBool PDDocAcquireFileAttachmentPath(PDDoc doc, KSText relative, KSFileSys* fs, KSPathName* path) {
  RequireOut(doc, fs, path);
  // A document for which Blocked answers true gives no path at all; the call raises instead.
  Require(!Blocked(doc), kErrFileGeneral);
  const PathPtr root = RootFolder(doc);
  *path =
      Hand(relative ? Resolve(Utf16Of(relative), *root) : std::make_unique<EmbeddedPath>(*root));
  *fs = FileSys();
  return *path != nullptr;
}

// For c.txt inside b.pdf inside a.pdf the answer is 2. A folder path counts as 0, even in a nested
// document.
int32_t PDFileAttachmentPathGetNumLevels(KSFileSys fs, KSPathName path) {
  Require(IsOurs(fs) && path, kErrBadParameter);
  const EmbeddedPath& item = *EmbeddedPath::Of(path);
  return item.kind == Kind::kFile ? static_cast<int32_t>(item.levels.size()) : 0;
}

KSBool PDFileAttachmentPathGetOpenParams(KSFileSys fs, KSPathName path, int32_t level,
                                         PDFileAttachmentOpenParamsRec* record) {
  Require(IsOurs(fs), kErrBadParameter);
  if (!path || !record || level < 0) return 0;
  const EmbeddedPath& item = *EmbeddedPath::Of(path);
  // Level 0 is the one next to the root file, and the last one is the file itself.
  if (item.kind != Kind::kFile || static_cast<size_t>(level) >= item.levels.size()) return 0;
  // The name pointer in the record leads into the path, so it is good only while the caller keeps
  // that path unchanged.
  const PDFileAttachmentOpenParamsRec given = item.levels[level].Record();
  // A caller with a shorter record gets only the fields that it has room for.
  const size_t size = std::min<uint64_t>(record->size, sizeof given);
  // The size field must fit at least, or the subtraction below would wrap around.
  Require(size >= sizeof given.size, kErrBadParameter);
  // Starts after the size field, so the caller's own size is preserved.
  std::memcpy(reinterpret_cast<char*>(record) + sizeof given.size,
              reinterpret_cast<const char*>(&given) + sizeof given.size, size - sizeof given.size);
  return 1;
}

KSBool PDFileAttachmentPathGetContainer(KSFileSys fs, KSPathName path, KSFileSys* container_fs,
                                        KSPathName* container) {
  if (!IsOurs(fs) || !path) return 0;
  const EmbeddedPath& item = *EmbeddedPath::Of(path);
  // A file's own level does not belong to its container; a folder's levels all do.
  const size_t own = item.kind == Kind::kFile ? 1 : 0;
  KSFileSys found_fs = nullptr;
  KSPathName found = nullptr;
  // Nothing is left above the item but the root, so the container is a path of the root's file
  // system and is copied through it.
  if (item.levels.size() <= own) {
    found_fs = item.root.GetFileSys();
    found = KSFileSysCopyPathName(found_fs, item.root.GetKSPathName());
  } else {
    EmbeddedPath holder(Kind::kFile, item.root,
                        Vector<Level>(item.levels.begin(), item.levels.end() - own));
    found_fs = FileSys();
    found = Hand(std::make_unique<EmbeddedPath>(holder));
  }
  if (container_fs) *container_fs = found_fs;
  if (container) {
    *container = found;
  } else {
    // The caller wanted the file system alone, so the path made above is released here.
    KSFileSysReleasePathName(found_fs, found);
  }
  return container != nullptr;
}

KSBool KSFileAttachmentGetRootFile(KSFileSys fs, KSPathName path, KSFileSys* root_fs,
                                   KSPathName* root) {
  if (!IsOurs(fs) || !path) return 0;
  const PathName& kept = EmbeddedPath::Of(path)->root;
  if (root_fs) *root_fs = kept.GetFileSys();
  // The caller gets its own copy and releases it through the root's file system, not through this
  // one.
  if (root) *root = KSFileSysCopyPathName(kept.GetFileSys(), kept.GetKSPathName());
  return 1;
}

// The same lookup that the permission handler uses to find the document whose permissions decide.
PDDoc KSFileAttachmentGetContainerDoc(KSFile file) { return ContainerOf(file); }
