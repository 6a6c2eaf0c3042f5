#include "zip/ucf_file_sys.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "io/files/record_procs.h"
#include "runtime/error.h"
#include "runtime/slots.h"
#include "zip/ks_pkg_file.h"
#include "zip/package_error.h"
#include "zolf/atom.h"
#include "zolf/file_sys.h"
#include "zolf/memory.h"
#include "zolf/text.h"

namespace zolf::pkg {
namespace {

using zip::ZipPackage;

struct UCFPath {
  std::shared_ptr<ZipPackage> package;
  std::string entry;
};

struct UCFFile {
  std::shared_ptr<zip::ZipPkgStream> stream;
  uint64_t written = 0;
  std::shared_ptr<ZipPackage> package;
};

// A package opened for navigators must begin with a conformant "mimetype" entry; every other
// policy keeps the package library's default.
class PkgPolicies final : public IPkgPolicies {
 public:
  uint32_t GetPolicy(int32_t number) const override {
    return number == kPolicyMimetype ? kMimetypeStrict | kMimetypeEnforced : 0;
  }
};

// Made on first use, so that loading the library runs none of this file's code.
const PkgPolicies& Policies() {
  static const PkgPolicies policies;
  return policies;
}

KSAtom UCFAtom() {
  static const KSAtom atom = KSAtomFromString("UCF");
  return atom;
}

UCFPath* AsPath(KSPathName path) { return reinterpret_cast<UCFPath*>(path); }
UCFFile* AsFile(KSMDFile file) { return reinterpret_cast<UCFFile*>(file); }

// What the file system does not support reports to the assert hook and answers 0.
#define UNSUPPORTED() KSAssertFailed(__FILE__, __LINE__, "false")

char* CopyToLibraryMemory(const std::string& text) {
  auto* copy = static_cast<char*>(KSmalloc(text.size() + 1));
  if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

KSErrorCode Open(KSPathName path, KSFileMode mode, KSMDFile* file) {
  if (!file) return kErrBadParameter;
  *file = nullptr;
  if (!path || mode != kKSFileRead) return kErrBadParameter;
  const UCFPath& at = *AsPath(path);
  // What is not a file is simply not found; a file that fails to open is a failure, and noted.
  bool is_file = false;
  const KSErrorCode code = HandOutFile(file, [&] {
    try {
      is_file = at.package->GetEntryType(at.entry) == EntryKind::kFile;
      if (!is_file) return std::unique_ptr<UCFFile>();
      auto opened = std::make_unique<UCFFile>();
      opened->stream = at.package->GetFile(at.entry, true)->OpenStream(kModeRead);
      opened->package = at.package;
      return opened;
    } catch (const PackageException&) {
      ::zolf::Raise(kErrFileNotFound);
    }
  });
  if (code != kNoError) {
    LogHandledError(code, __FILE_NAME__, __LINE__);
    return code;
  }
  return is_file ? kNoError : kErrFileNotFound;
}

KSErrorCode Close(KSMDFile file) {
  const std::unique_ptr<UCFFile> closing(AsFile(file));
  if (closing && closing->stream) {
    try {
      closing->stream->Close();
    } catch (const PackageException&) {
      KSAssertFailed(__FILE__, __LINE__, "the entry stream closes");
    }
  }
  return kNoError;
}

KSErrorCode Flush(KSMDFile) { return kNoError; }

KSErrorCode SetPosition(UCFFile* file, uint64_t position) {
  if (!file->stream) return kErrFileIO;
  try {
    file->stream->Seek(static_cast<int64_t>(position), SeekFrom::kStart);
  } catch (const PackageException&) {
    return kErrFileIO;
  }
  return file->stream->Tell() == position ? kNoError : kErrFileIO;
}

KSErrorCode SetPos(KSMDFile file, uint32_t position) { return SetPosition(AsFile(file), position); }
KSErrorCode SetPos64(KSMDFile file, uint64_t position) {
  return SetPosition(AsFile(file), position);
}

KSErrorCode GetPos(KSMDFile file, uint32_t* position) {
  const UCFFile* f = AsFile(file);
  *position = f->stream ? static_cast<uint32_t>(f->stream->Tell()) : UINT32_MAX;
  return kNoError;
}

KSErrorCode GetPos64(KSMDFile file, uint64_t* position) {
  const UCFFile* f = AsFile(file);
  *position = f->stream ? f->stream->Tell() : UINT64_MAX;
  return kNoError;
}

size_t Read(void* buffer, size_t size, size_t count, KSMDFile file, KSErrorCode* error) {
  UCFFile* f = AsFile(file);
  if (!f->stream) {
    *error = kErrFileRead;
    return 0;
  }
  *error = kNoError;
  if (size && count > SIZE_MAX / size) {
    *error = kErrBadParameter;
    return 0;
  }
  const size_t wanted = size * count;
  size_t done = 0;
  try {
    while (done < wanted) {
      const size_t got = f->stream->Read(static_cast<uint8_t*>(buffer) + done, wanted - done);
      if (!got) break;
      done += got;
    }
  } catch (const PackageException&) {
    *error = kErrFileRead;
  }
  return done;
}

// Entries are opened for reading only: nothing can be written to them.
size_t Write(const void*, size_t, size_t, KSMDFile, KSErrorCode* error) {
  *error = kErrFileWrite;
  return 0;
}

KSErrorCode Remove(KSPathName) {
  UNSUPPORTED();
  return kNoError;
}

KSErrorCode Rename(KSMDFile*, KSPathName, KSPathName) { return kNoError; }

KSBool IsSameFile(KSMDFile, KSPathName path, KSPathName other) { return path == other; }

KSErrorCode GetName(KSPathName path, char* name, int32_t limit) {
  if (!path || !name || limit < 1) return kErrBadParameter;
  std::string_view entry = AsPath(path)->entry;
  if (entry.size() > 1 && entry.back() == '/') entry.remove_suffix(1);
  const size_t slash = entry.rfind('/');
  if (slash != std::string_view::npos) entry.remove_prefix(slash + 1);
  const size_t size = std::min(entry.size(), static_cast<size_t>(limit - 1));
  std::memcpy(name, entry.data(), size);
  name[size] = '\0';
  return kNoError;
}

KSPathName GetTempPathName(KSPathName) {
  UNSUPPORTED();
  return nullptr;
}

KSPathName CopyPathName(KSPathName path) {
  if (!path) return nullptr;
  return reinterpret_cast<KSPathName>(new (std::nothrow) UCFPath(*AsPath(path)));
}

// Paths are never made relative: a base in the same package must be the root.
std::string DIPath(KSPathName path, KSPathName base) {
  const UCFPath& at = *AsPath(path);
  if (base && AsPath(base)->package == at.package && AsPath(base)->entry != "/") UNSUPPORTED();
  return at.entry;
}

char* DIPathFromPath(KSPathName path, KSPathName base) {
  return path ? CopyToLibraryMemory(DIPath(path, base)) : nullptr;
}

KSErrorCode DIPathFromPathText(KSPathName path, KSPathName base, KSText text) {
  const std::string di_path = path ? DIPath(path, base) : "";
  KSTextSetUnicode(text, di_path.c_str(), kKSUTF8);
  return kNoError;
}

KSPathName PathFromDIPath(const char* di_path, KSPathName) {
  if (di_path) UNSUPPORTED();
  return nullptr;
}

void ReleasePathName(KSPathName path) { delete AsPath(path); }

KSAtom GetFileSysName() { return UCFAtom(); }

uint32_t GetStorageFreeSpace(KSPathName) {
  UNSUPPORTED();
  return 0;
}

KSPathName CreatePathName(KSAtom type, const void* spec, const void* entry) {
  if (type != UCFAtom() || !spec || !entry) ::zolf::Raise(kErrBadParameter);
  const auto& package = *static_cast<const std::shared_ptr<ZipPackage>*>(spec);
  if (!package) ::zolf::Raise(kErrBadParameter);
  return reinterpret_cast<KSPathName>(new UCFPath{package, static_cast<const char*>(entry)});
}

KSPathName AcquireFileSysPath(KSPathName, KSFileSys) {
  UNSUPPORTED();
  return nullptr;
}

// Every path answers as a present, read-only file of size 0: nothing is looked up.
KSErrorCode GetItemProps(KSPathName, KSFileSysItemProps props) {
  const size_t size = props->size;
  std::memset(props, 0, size);
  props->size = size;
  props->isThere = true;
  props->type = kKSFileSysFile;
  props->isReadOnly = true;
  return kNoError;
}

KSFolderIterator FirstFolderItem(KSPathName, KSFileSysItemProps, KSPathName*) {
  UNSUPPORTED();
  return nullptr;
}

KSBool NextFolderItem(KSFolderIterator, KSFileSysItemProps, KSPathName*) {
  UNSUPPORTED();
  return false;
}

void DestroyFolderIterator(KSFolderIterator) { UNSUPPORTED(); }

char* NoText(KSPathName) {
  UNSUPPORTED();
  return nullptr;
}

KSPathName AcquireParent(KSPathName) {
  UNSUPPORTED();
  return nullptr;
}

KSErrorCode NoFolder(KSPathName) {
  UNSUPPORTED();
  return kNoError;
}

KSMDFile Reopen(KSMDFile, KSFileMode, KSErrorCode*) {
  UNSUPPORTED();
  return nullptr;
}

KSErrorCode GetEOF64(KSMDFile file, uint64_t* length) {
  const UCFFile* f = AsFile(file);
  *length = f->stream ? f->stream->Size() : UINT64_MAX;
  return f->stream ? kNoError : kErrFileIO;
}

KSFileSysRec MakeRecord() {
  KSFileSysRec r{};
  r.size = sizeof r;
  r.open = Open;
  r.close = Close;
  r.flush = Flush;
  r.setPos = SetPos;
  r.getPos = GetPos;
  r.read = Read;
  r.write = Write;
  r.remove = Remove;
  r.rename = Rename;
  r.isSameFile = IsSameFile;
  r.getName = GetName;
  r.getTempPathName = GetTempPathName;
  r.copyPathName = CopyPathName;
  r.diPathFromPath = DIPathFromPath;
  r.pathFromDIPath = PathFromDIPath;
  r.releasePathName = ReleasePathName;
  r.getFileSysName = GetFileSysName;
  r.getStorageFreeSpace = GetStorageFreeSpace;
  r.createPathName = CreatePathName;
  r.acquireFileSysPath = AcquireFileSysPath;
  r.getItemProps = GetItemProps;
  r.firstFolderItem = FirstFolderItem;
  r.nextFolderItem = NextFolderItem;
  r.destroyFolderIterator = DestroyFolderIterator;
  r.urlFromPath = NoText;
  r.acquireParent = AcquireParent;
  r.createFolder = NoFolder;
  r.removeFolder = NoFolder;
  r.displayStringFromPath = NoText;
  r.reopen = Reopen;
  r.diPathFromPathText = DIPathFromPathText;
  r.setPos64 = SetPos64;
  r.getPos64 = GetPos64;
  r.getEOF64 = GetEOF64;
  return r;
}

struct UCFRegistered {
  static constexpr Layer kLayer = Layer::kCodecs;
};

}  // namespace

KSFileSys KSGetUCFFileSys() {
  static const KSFileSysRec record = MakeRecord();
  // The registry of file systems is the thread's, and so is the mark that this one is in it: a
  // thread that stops the library and starts it again registers it again.
  if (!FindThreadSlot<UCFRegistered>()) {
    KSFileRegisterFileSys(nullptr, &record);
    ThreadSlot<UCFRegistered>();
  }
  return &record;
}

const IPkgPolicies& UCFPolicies() { return Policies(); }

std::shared_ptr<zip::ZipPackage> UCFOpenPackage(KSFileSys fs, KSPathName path, KSFileMode mode) {
  if (mode != kKSFileRead && mode != (kKSFileRead | kKSFileWrite)) ::zolf::Raise(kErrBadParameter);
  try {
    const int package_mode = mode == kKSFileRead ? kModeRead : kModeRead | kModeWrite;
    return zip::GetZipPackageFactory().OpenPackage(MakeKSPkgFSFileName(fs, path), package_mode,
                                                   &Policies(), nullptr);
  } catch (const PackageException&) {
    ::zolf::Raise(kErrFileGeneral);
  }
}

}  // namespace zolf::pkg
