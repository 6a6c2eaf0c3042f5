// The disk's slots for path names, and the platform paths that it hands out.

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_set>

#include "io/file_systems/disk_slots.h"
#include "io/file_systems/path_strings.h"
#include "io/files/path_text.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/c_strings.h"

namespace zolf::disk {
namespace {

// Tells the strings that we made from a caller's, which a release must leave alone.
class OwnPathNames {
 public:
  void Add(const void* path) {
    const std::lock_guard hold(lock_);
    paths_.insert(path);
  }
  bool Remove(const void* path) {
    const std::lock_guard hold(lock_);
    return paths_.erase(path) > 0;
  }

 private:
  std::mutex lock_;
  std::unordered_set<const void*> paths_;
};

// Never destroyed: a host may shut the library down from a static destructor of its own.
OwnPathNames& OwnPaths() {
  static OwnPathNames& paths = *new OwnPathNames;
  return paths;
}

// What a KSPlatformPath handle points to. bytes is filled for both forms, wide only when is_wide
// is set. The object owns both, so a pointer into them lasts until ReleasePlatformPath.
struct PlatformPath : KSAlloc {
  String bytes;
  U16String wide;
  bool is_wide = false;
};

String AbsoluteText(KSPathName path) { return path ? AbsolutePath(TextOf(path)) : String(); }

// The system would cut a path at its first zero.
KSPathName NewAbsolutePath(std::string_view text) {
  // A text with a zero inside gives null and not a shortened path. Empty text passes the test and
  // gives an empty name, since AbsolutePath leaves it empty.
  return text.find('\0') == std::string_view::npos ? NewPathName(AbsolutePath(text)) : nullptr;
}

// The folder that an anchor stands for: itself, or the one that holds it.
String BaseFolder(KSPathName anchor) {
  // The result is empty or ends in a slash, by which DIPathFromPath knows it for a folder. An
  // anchor "/a/b" gives "/a/b/" if it is a folder, otherwise "/a/". A null anchor gives empty
  // text, which PathFromDIPath takes for the current folder.
  const String text = AbsoluteText(anchor);
  if (text.empty() || text.ends_with('/')) return text;
  return platform::IsFolder(text.c_str()) ? text + '/' : String(ParentFolder(text).value_or(""));
}

// must_exist is false for createPathName, so that a file still to be made can be named, and true
// for the two slots that only turn a device-independent path into a name. A malformed path and a
// missing file give the same null.
KSPathName NewPathFromDIPath(std::string_view di_path, KSPathName anchor, bool must_exist) {
  const std::optional<String> path = PathFromDIPath(di_path, BaseFolder(anchor));
  if (!path || (must_exist && !platform::NameExists(path->c_str()))) return nullptr;
  return NewAbsolutePath(*path);
}

template <bool kNarrow>
KSPathName CreatePathName(KSAtom type, const void* spec, const void* second_spec) {
  if (!spec) return nullptr;
  const auto string = [](const void* value) {
    return value ? static_cast<const char*>(value) : "";
  };
  const auto text = [](const void* value) {
    return PathBytes(static_cast<KSText>(const_cast<void*>(value)));
  };
  const auto wide = [](const void* value) { return PathBytes(static_cast<const KSUTF16*>(value)); };
  const auto anchor = static_cast<KSPathName>(const_cast<void*>(second_spec));
  switch (type) {
    case atoms::Cstring:
      return NewAbsolutePath(string(spec));
    case atoms::KSTextPath:
      return NewAbsolutePath(text(spec));
    case atoms::WinUnicodePath:
      // The narrow record does not read second_spec for this type; for the others it is the name
      // to join to the folder in spec.
      return NewAbsolutePath(JoinPath(wide(spec), wide(kNarrow ? nullptr : second_spec)));
    case atoms::FolderPathName:
      return NewAbsolutePath(JoinPath(string(spec), string(second_spec)));
    case atoms::FolderPathNameWithKSText:
      return NewAbsolutePath(JoinPath(string(spec), text(second_spec)));
    case atoms::DIPath:
      return NewPathFromDIPath(string(spec), anchor, false);
    case atoms::DIPathWithKSText:
      return NewPathFromDIPath(text(spec), anchor, false);
    default:
      // An unknown type fails the requirement for the narrow record, while the others get a quiet
      // null.
      Require(!kNarrow);
      return nullptr;
  }
}

// The narrow record's copies are exact; the others' are absolute.
template <bool kNarrow>
KSPathName CopyPathName(KSPathName path) {
  if (!path) return nullptr;
  // With "/home" as the current folder, "a/./b" is copied as it stands for the narrow record and
  // as "/home/a/b" for the others.
  return kNarrow ? NewPathName(TextOf(path)) : NewAbsolutePath(TextOf(path));
}

template <bool kNarrow>
void ReleasePathName(KSPathName path) {
  // Remove stands first so that it runs for both kinds of record: were kNarrow tested first, the
  // address would stay in the set, and a caller's string later placed there would be freed as
  // ours. The entry also goes before the memory does, since another thread may be given the same
  // address at once.
  if (OwnPaths().Remove(path) || kNarrow) KSfree(path);
}

KSPathName AcquireParent(KSPathName path) {
  const String text = AbsoluteText(path);
  // parent is a view into text, which must live until NewPathName has taken its copy. "/a/b" gives
  // "/a/", while the root and a null path give null.
  const auto parent = ParentFolder(text);
  return parent ? NewPathName(*parent) : nullptr;
}

// Beside the file that a link leads to, since that is the one a rename will replace.
KSPathName GetTempPathName(KSPathName sibling) {
  if (!IsUsable(sibling)) return NewPathName(MakeTemporaryName());
  std::string target = platform::FollowLinks(TextOf(sibling));
  return NewPathName(MakeTemporaryName(BaseFolder(reinterpret_cast<KSPathName>(target.data()))));
}

KSErrorCode GetName(KSPathName path, char* name, int32_t size) {
  if (!path || !name || size < 1) return kErrFileGeneral;
  // copy returns the number of bytes it wrote, which is where the zero goes. With size 4,
  // "/a/hello" gives "hel": a long name is cut without an error, and size 1 gives an empty string.
  name[LastComponent(TextOf(path)).copy(name, static_cast<size_t>(size) - 1)] = '\0';
  return kNoError;
}

KSErrorCode GetNameAsText(KSPathName path, KSText name) {
  if (!IsUsable(path) || !name) return kErrBadParameter;
  SetTextFromPathBytes(name, LastComponent(TextOf(path)));
  return kNoError;
}

KSErrorCode GetNameForDisplay(KSPathName path, KSText name) {
  // A null path or a missing file gives kErrFileGeneral, but a null name for an existing file gets
  // kErrBadParameter from GetNameAsText.
  return path && platform::NameExists(TextOf(path)) ? GetNameAsText(path, name) : kErrFileGeneral;
}

template <bool kNarrow>
char* DisplayString(KSPathName path) {
  if (!path) return nullptr;
  return KSstrdup(kNarrow ? String(TextOf(path)) : AbsoluteText(path)).release();
}

KSErrorCode DisplayText(KSPathName path, KSText text) {
  if (!path || !text) return kErrBadParameter;
  SetTextFromPathBytes(text, AbsoluteText(path));
  return kNoError;
}

char* Url(KSPathName path) {
  return path ? KSstrdup(UrlFromPath(AbsoluteText(path))).release() : nullptr;
}

String DIPath(KSPathName path, KSPathName anchor) {
  // BaseFolder ends its answer in a slash, so DIPathFromPath does not drop the last folder as if
  // it were a file. With a null anchor the form is absolute.
  return DIPathFromPath(AbsoluteText(path), BaseFolder(anchor));
}

char* DIPathAsString(KSPathName path, KSPathName anchor) {
  return IsUsable(path) ? KSstrdup(DIPath(path, anchor)).release() : nullptr;
}

KSErrorCode DIPathAsText(KSPathName path, KSPathName anchor, KSText di_path) {
  if (!IsUsable(path) || !di_path) return kErrFileGeneral;
  SetTextFromPathBytes(di_path, DIPath(path, anchor));
  return kNoError;
}

KSPathName PathFromDIString(const char* di_path, KSPathName anchor) {
  return di_path ? NewPathFromDIPath(di_path, anchor, true) : nullptr;
}

KSPathName PathFromDIText(KSText di_path, KSPathName anchor) {
  return NewPathFromDIPath(PathBytes(di_path), anchor, true);
}

KSErrorCode AcquirePlatformPath(KSPathName path, KSAtom type, KSPlatformPath* result) {
  const bool is_wide = type == atoms::WinUnicodePath;
  if (!path || !result || (!is_wide && type != atoms::Cstring)) return kErrFileUnlisted;
  // made owns the object until the end, so an error raised during the conversion leaks nothing and
  // leaves the caller's result untouched.
  auto made = std::make_unique<PlatformPath>();
  made->bytes = AbsoluteText(path);
  made->is_wide = is_wide;
  if (is_wide) {
    const TextPtr text(KSTextNew());
    SetTextFromPathBytes(text.get(), made->bytes);
    made->wide = KSTextGetUnicode(text.get());
  }
  *result = reinterpret_cast<KSPlatformPath>(made.release());
  return kNoError;
}

void ReleasePlatformPath(KSPlatformPath path) { delete reinterpret_cast<PlatformPath*>(path); }

void* GetPlatformThing(KSPathName path, KSAtom thing) {
  return thing == atoms::Cstring ? DisplayString<true>(path) : nullptr;
}

}  // namespace

KSPathName NewPathName(std::string_view text) {
  Block<char> path = KSstrdup(text);
  // Add comes before release: if the set cannot grow, the Block still owns the string and frees
  // it.
  OwnPaths().Add(path.get());
  return reinterpret_cast<KSPathName>(path.release());
}

void FillPathSlots(KSFileSysRec& record, bool narrow) {
  record.createPathName = narrow ? Guarded<CreatePathName<true>> : Guarded<CreatePathName<false>>;
  record.releasePathName = narrow ? ReleasePathName<true> : ReleasePathName<false>;
  record.copyPathName = narrow ? Guarded<CopyPathName<true>> : Guarded<CopyPathName<false>>;
  record.acquireParent = Guarded<AcquireParent>;
  record.getTempPathName = Guarded<GetTempPathName>;
  record.getName = GetName;
  record.getNameAsText = Guarded<GetNameAsText>;
  record.getNameForDisplay = Guarded<GetNameForDisplay>;
  record.displayStringFromPath =
      narrow ? Guarded<DisplayString<true>> : Guarded<DisplayString<false>>;
  record.displayTextFromPath = Guarded<DisplayText>;
  record.urlFromPath = Guarded<Url>;
  record.diPathFromPath = Guarded<DIPathAsString>;
  record.pathFromDIPath = Guarded<PathFromDIString>;
  record.acquirePlatformPath = Guarded<AcquirePlatformPath>;
  record.releasePlatformPath = ReleasePlatformPath;
  if (narrow) {
    record.getPlatformThing = Guarded<GetPlatformThing>;
  } else {
    record.diPathFromPathText = Guarded<DIPathAsText>;
    record.pathFromDIPathText = Guarded<PathFromDIText>;
  }
}

}  // namespace zolf::disk

// A bad argument is no error to raise: it is reported to the assertion listener, and the answer
// is null.
char* KSPlatformPathGetCstringPtr(KSPlatformPath path) {
  auto* own = reinterpret_cast<zolf::disk::PlatformPath*>(path);
  if (!own) {
    zolf::KSAssertFailed(__FILE__, __LINE__, "winPath != NULL");
    return nullptr;
  }
  // The pointer leads into the object and ends with it. For a wide path it really points to UTF-16
  // units, so the caller must cast it back according to the type it asked for.
  return own->is_wide ? reinterpret_cast<char*>(own->wide.data()) : own->bytes.data();
}

namespace {

// The forms of other systems' paths, which this one does not make.
void* NotOnThisSystem(int32_t line) {
  // Each caller passes its own __LINE__, so that the assertion points at the function that was
  // called and not at this helper.
  zolf::KSAssertFailed(__FILE__, line, "false");
  return nullptr;
}

}  // namespace

void* KSPlatformPathGetCFURLRefRecPtr(KSPlatformPath) { return NotOnThisSystem(__LINE__); }
void* KSPlatformPathGetFSRefPtr(KSPlatformPath) { return NotOnThisSystem(__LINE__); }
void* KSPlatformPathGetFSRefWithCFStringRefRecPtr(KSPlatformPath) {
  return NotOnThisSystem(__LINE__);
}
void* KSPlatformPathGetFSSpecPtr(KSPlatformPath) { return NotOnThisSystem(__LINE__); }
void* KSPlatformPathGetPOSIXPathPtr(KSPlatformPath) { return NotOnThisSystem(__LINE__); }
