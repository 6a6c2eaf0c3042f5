/*
 * Wraps a path name and its file system in a counted record that copies of a PathName share, and
 * lists folders as such path names. Adopt is where a raw path name gains its owner, and the other
 * makers go through it; the last owner to go releases it and, for a temporary, removes the file
 * first. Failures come back as codes or as empty results from most queries, while the makers let
 * them be raised. An empty PathName is a normal value that the methods test for.
 */
#include "io/files/path_name.h"

#include <array>

#include "io/files/file.h"
#include "io/files/file_sys_slots.h"
#include "io/files/path_text.h"
#include "runtime/atoms.h"

namespace zolf {
namespace {

// kErrBadParameter without its severity.
constexpr KSErrorCode kNotComparable = 3;
// The header need not be at the very start; a shorter file simply gives fewer bytes to search.
constexpr size_t kHeaderSearchLength = 1024;

// The code that `call` gives, or the one that it raises.
template <class Call>
KSErrorCode CodeOf(Call call) {
  return Try([&] { RaiseIfError(call()); });
}

// Turns a raise into an empty result plus a code. The code is written on success too, as kNoError,
// and callers that do not care pass null.
template <class Result, class Make>
Result ResultOf(KSErrorCode* error, Make make) {
  Result result = {};
  const KSErrorCode code = Try([&] { result = make(); });
  if (error) *error = code;
  return result;
}

bool HasPdfExtension(const PathName& path) {
  const TextPtr extension(KSTextNew());
  if (path.GetBaseNameAndExtension(nullptr, extension.get()) != kNoError) return false;
  // Folded to upper case, so that pdf and Pdf match as well.
  KSTextFilter(extension.get(), kKSTextFilterUpperCase);
  return PathBytes(extension.get()) == "PDF";
}

bool HasPdfHeader(const PathName& path) {
  const File file(path, kKSFileRead);
  std::array<uint8_t, kHeaderSearchLength> start;
  return is_pdf_header_hook({start.data(), ReadFileAt(file.get(), 0, start)});
}

}  // namespace

PathName::Record::~Record() {
  // The removal needs the path name, so it comes before the release. Each step has its own Try: a
  // destructor must not raise, and a failed removal must not prevent the release.
  if (temporary) Try([&] { KSFileSysRemove(fs, path); });
  Try([&] { KSFileSysReleasePathName(fs, path); });
}

PathName PathName::Adopt(KSFileSys fs, KSPathName path) {
  PathName result;
  if (!path) return result;
  // The path name is ours from the moment of the call, so it is released even if no record can be
  // made. Once the record holds it, the dismissal prevents a second release.
  ScopeExit release([&] { KSFileSysReleasePathName(fs, path); });
  result.record_ = MakeRef<Record>();
  result.record_->fs = OrDefault(fs);
  result.record_->path = path;
  release.Dismiss();
  return result;
}

void PathName::Abandon() {
  if (!record_) return;
  // Other copies share this record and lose the path name too. Its destructor then has null to
  // release, which is ignored, and no file to remove.
  record_->path = nullptr;
  record_->temporary = false;
  record_ = nullptr;
}

PathName PathName::Copy(KSFileSys fs, KSPathName path) {
  return Adopt(fs, path ? KSFileSysCopyPathName(fs, path) : nullptr);
}

PathName PathName::Of(KSFile file) {
  return file ? Adopt(KSFileGetFileSys(file), KSFileAcquirePathName(file)) : PathName();
}

PathName PathName::Create(KSFileSys fs, KSAtom type, const void* spec, const void* second_spec) {
  return Adopt(fs, KSFileSysCreatePathName(fs, type, spec, second_spec));
}

PathName PathName::FromString(const char* path) { return Create(nullptr, atoms::Cstring, path); }

PathName PathName::Temporary(KSFileSys fs, const PathName& sibling) {
  PathName result = Adopt(fs, KSFileSysGetTempPathName(fs, sibling.GetKSPathName()));
  // The mark is on the shared record, so the file goes with the last copy and not with this one.
  if (result) result.record_->temporary = true;
  return result;
}

KSErrorCode PathName::GetNameAsText(KSText name) const {
  if (!name || !*this) return kErrBadParameter;
  return CodeOf([&] { return KSFileSysGetNameFromPathAsKSText(record_->fs, record_->path, name); });
}

KSErrorCode PathName::GetBaseNameAndExtension(KSText base, KSText extension) const {
  const TextPtr text(KSTextNew());
  if (const KSErrorCode code = GetNameAsText(text.get())) return code;
  const String name = PathBytes(text.get());
  // The last dot divides: a.tar.gz gives a.tar and gz, and .profile gives an empty base. Without a
  // dot the position is npos, so the base is the whole name and the extension is empty.
  const size_t dot = name.rfind('.');
  if (base) SetTextFromPathBytes(base, name.substr(0, dot));
  if (extension) SetTextFromPathBytes(extension, dot == String::npos ? "" : &name[dot + 1]);
  return kNoError;
}

KSErrorCode PathName::GetDIPathAsText(const PathName& relative_to, KSText di_path) const {
  if (!di_path) return kErrBadParameter;
  return CodeOf([&] {
    // A path can be relative only to one of the same file system. Otherwise the text is emptied,
    // so that no old path remains in it.
    if (*this && (!relative_to || relative_to.GetFileSys() == record_->fs)) {
      return KSFileSysDIPathFromPathEx(record_->fs, record_->path, relative_to.GetKSPathName(),
                                       di_path);
    }
    SetTextFromPathBytes(di_path, "");
    return kErrBadParameter;
  });
}

KSErrorCode PathName::GetItemProps(KSFileSysItemProps props) const {
  if (!*this) return kErrBadParameter;
  return CodeOf([&] { return KSFileSysGetItemProps(record_->fs, record_->path, props); });
}

uint16_t PathName::GetItemType(uint16_t file_value, uint16_t folder_value) const {
  KSFileSysItemPropsRec props = {.size = sizeof props};
  // 0 covers a failed query, a missing item and an item that is neither file nor folder.
  if (GetItemProps(&props) != kNoError || !props.isThere) return 0;
  if (props.type == kKSFileSysFile) return file_value;
  return props.type == kKSFileSysFolder ? folder_value : 0;
}

PathName PathName::ChildPathFromText(KSText name, KSErrorCode* error) const {
  return ResultOf<PathName>(error, [&] {
    PathName child = Create(GetFileSys(), atoms::FolderPathNameWithKSText, GetKSPathName(), name);
    // An empty child is made an error, so that kNoError promises a usable path name.
    Require(static_cast<bool>(child), kErrFileGeneral);
    return child;
  });
}

PathName PathName::GetParent(KSErrorCode* error) const {
  return ResultOf<PathName>(error, [&] {
    Require(static_cast<bool>(*this));
    // An empty result with kNoError means that no parent was named, which callers tell from a
    // failure by the code.
    return Adopt(record_->fs, KSFileSysAcquireParent(record_->fs, record_->path));
  });
}

bool PathName::IsSameFile(const PathName& other, KSErrorCode* error) const {
  // Path names of different file systems are never handed to a slot, which could not read the
  // foreign one.
  if (!*this || !other || GetFileSys() != other.GetFileSys()) {
    if (error) *error = kNotComparable;
    return false;
  }
  return ResultOf<bool>(error, [&] {
    return KSFileSysIsSamePath(record_->fs, record_->path, other.GetKSPathName());
  });
}

bool PathName::IsPDFFile(bool check_extension, bool check_content) const {
  return ResultOf<bool>(nullptr, [&] {
    // The extension is tried first because it needs no file access. Folders are not opened, and a
    // file that cannot be read counts as no PDF.
    return (check_extension && HasPdfExtension(*this)) ||
           (check_content && GetItemType(true, false) && HasPdfHeader(*this));
  });
}

KSErrorCode PathName::Remove() const {
  return *this ? CodeOf([&] { return KSFileSysRemove(record_->fs, record_->path); }) : kNoError;
}

FolderIterator::~FolderIterator() {
  // The folder's path name is a member, so its file system can still be asked for here.
  if (iterator_) Try([&] { KSFileSysDestroyFolderIterator(folder_.GetFileSys(), iterator_); });
}

PathName FolderIterator::Next(KSFileSysItemProps props) {
  const KSFileSys fs = folder_.GetFileSys();
  KSPathName item = nullptr;
  // Covers a slot that sets an item and still reports the end. An item that is returned is
  // exchanged for null first, so it is not released twice.
  const ScopeExit release([&] { KSFileSysReleasePathName(fs, item); });
  // The first call starts the listing and later ones continue it. If no iterator was given, the
  // next call starts afresh.
  if (!iterator_) {
    iterator_ = KSFileSysFirstFolderItem(fs, folder_.GetKSPathName(), props, &item);
    if (!iterator_) return {};
  } else if (!KSFileSysNextFolderItem(fs, iterator_, props, &item)) {
    return {};
  }
  return PathName::Adopt(fs, std::exchange(item, nullptr));
}

}  // namespace zolf
