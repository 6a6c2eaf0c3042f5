/*
 * Names files and folders inside documents, and turns those names into keys and back. ChainOf
 * finds the root file and levels that lead to a document, and FilePath and RootFolder build paths
 * on that chain. Resolve goes from text to a level of the open container, while TextOf and
 * FileText go the other way. Both directions need the document that ContainerDoc finds; without it
 * a file's text can stay empty. Root files found by their safe names are also remembered in the
 * document's slots, which lets Resolve reach files that have no key.
 */
#include "attachments/file_system/paths.h"

#include <map>

#include "attachments/collection.h"
#include "attachments/embedded_file.h"
#include "document/document.h"
#include "document/open.h"
#include "document/text_strings.h"
#include "runtime/error.h"
#include "runtime/slots.h"
#include "values/text/text_ptr.h"
#include "zolf/file.h"
#include "zolf/file_sys.h"
#include "zolf/trees.h"

namespace zolf::attachments::fs {
namespace {

// Counted in UTF-16 units, so a character stored as a surrogate pair uses two.
constexpr size_t kLongestName = 255;
// Ten digits cover every int32_t value and cannot overflow the int64_t that SplitPrefix adds them
// up in.
constexpr int kLongestFolderNumber = 10;

// The filter changes a text in place, so it runs on a copy. Equal uses the result to compare names
// without regard to case.
std::u16string Upper(std::u16string_view text) {
  const TextPtr copy = TextFromUtf16(text);
  KSTextFilter(copy.get(), kKSTextFilterUpperCase);
  return std::u16string(Utf16Of(copy.get()));
}

std::u16string TextOfKey(const String& key) {
  const TextPtr text = TextFromPdfString(key);
  return std::u16string(Utf16Of(text.get()));
}

// The folder number and the name of a key "<digits>rest", when it has that form.
std::optional<std::pair<int64_t, std::u16string_view>> SplitPrefix(std::u16string_view key) {
  // For "<12>report.pdf" the result is 12 and "report.pdf". The name is a view into `key`, so the
  // key must outlive the result.
  if (key.size() < 3 || key[0] != u'<') return std::nullopt;
  const size_t close = key.find(u'>');
  if (close == std::u16string_view::npos) return std::nullopt;
  const std::u16string_view digits = key.substr(1, close - 1);
  if (digits.empty() || digits.size() > kLongestFolderNumber) return std::nullopt;
  // Gives each number one spelling: "<0>a" is taken, "<07>a" is not.
  if (digits[0] == u'0' && digits.size() > 1) return std::nullopt;
  int64_t number = 0;
  for (const char16_t unit : digits) {
    if (unit < u'0' || unit > u'9') return std::nullopt;
    number = number * 10 + (unit - u'0');
  }
  const std::u16string_view rest = key.substr(close + 1);
  // A key such as "<5>a/b" counts as having no prefix, because its rest could not be one name
  // inside a folder.
  if (rest.empty() || rest.back() == u'.' ||
      rest.find_first_of(u"/:\\") != std::u16string_view::npos) {
    return std::nullopt;
  }
  return std::pair{number, rest};
}

bool SameLevel(const Level& a, const Level& b) { return a == b; }

// Passed through the enumeration's void pointer. A filled `found` is also the signal to stop.
struct KeySearch {
  PDDoc doc;
  std::u16string_view text;
  std::optional<String> found;
};

// Returns 1 to go on and 0 at the first match. The comparison is exact, so case matters here,
// unlike in Equal.
KSBool MatchKey(CosObj key, CosObj value, void* data) {
  auto& search = *static_cast<KeySearch*>(data);
  if (!PDFileAttachmentIsFileSpecDict(value)) return 1;
  int32_t length = 0;
  // A key is a byte string that may contain zero bytes, so its length comes from the call and not
  // from a terminator.
  const char* bytes = CosStringValue(key, &length);
  Level level;
  level.name = String(bytes, static_cast<size_t>(length));
  // FileText prefers the folder text, so a key whose prefix names a folder that exists is compared
  // by its full folder text, not by "/" and its name.
  const std::optional<std::u16string> text = FileText(search.doc, level);
  if (text && *text == search.text) search.found = std::move(level.name);
  return !search.found;
}

// The text of a key with a folder prefix, in a portfolio that has that folder.
std::optional<std::u16string> FolderFileText(PDDoc doc, const Level& level) {
  const CosDict collection = CollectionOf(doc);
  if (!collection || !level.name || level.name->empty()) return std::nullopt;
  const std::u16string key = TextOfKey(*level.name);
  const auto prefix = SplitPrefix(key);
  // Ten digits can exceed int32_t: "<9999999999>a" passes SplitPrefix and stops here, before the
  // cast.
  if (!prefix || prefix->first > INT32_MAX) return std::nullopt;
  const CosDict folder = FindFolderById(collection, static_cast<int32_t>(prefix->first));
  if (!folder) return std::nullopt;
  // With folder 3 at "/A/", the key "<3>x.pdf" becomes "/A/x.pdf".
  return FolderPath(folder) + std::u16string(prefix->second);
}

// "/" and the safe name of the file that `level` picks.
std::optional<std::u16string> RootFileText(PDDoc doc, const Level& level) {
  // The record points at the name bytes inside `level`, which must stay unchanged during the
  // lookup.
  const PDFileAttachmentOpenParamsRec record = level.Record();
  const CosObj spec = PDDocFindFileAttachment(doc, &record);
  if (!PDFileAttachmentIsFileSpecDict(spec)) return std::nullopt;
  const TextPtr safe(PDFileAttachmentGetSafeFileName(spec));
  if (!safe) return std::nullopt;
  return u"/" + std::u16string(Utf16Of(safe.get()));
}

// The files of a document that paths were made for by "/" and their safe names, as those names
// reach them again: a file of an annotation has no key that a name could find it by.
struct RootFilePaths {
  static constexpr Layer kLayer = Layer::kWords;
  struct Entry {
    // The root and all levels, the file's own level last, are enough to rebuild the path without
    // searching the document.
    PathName root;
    Vector<Level> levels;
  };
  std::map<std::u16string, Entry> by_name;
};

// Needs a text that starts with "/", as RootFileText makes it; "/a.pdf" is stored under "a.pdf". A
// later file with the same safe name replaces the earlier one.
void RememberRootFile(PDDoc doc, const EmbeddedPath& path) {
  Checked(doc).slots.Get<RootFilePaths>().by_name.insert_or_assign(
      path.text.substr(1), RootFilePaths::Entry{path.root, path.levels});
}

// The remembered path of the root folder's file `text`, while the document still has that file
// under that name.
PathPtr RememberedRootFile(PDDoc doc, const std::u16string& text) {
  RootFilePaths* paths = Checked(doc).slots.Find<RootFilePaths>();
  if (!paths || text.size() < 2 || text[0] != u'/') return nullptr;
  const auto found = paths->by_name.find(text.substr(1));
  if (found == paths->by_name.end()) return nullptr;
  const RootFilePaths::Entry& entry = found->second;
  // The entry may be stale after a removal or a renaming, so the name is worked out again. An
  // absent file yields no text, which also differs from `text`, and the entry is dropped.
  if (entry.levels.empty() || RootFileText(doc, entry.levels.back()) != text) {
    paths->by_name.erase(found);
    return nullptr;
  }
  return std::make_unique<EmbeddedPath>(Kind::kFile, entry.root, entry.levels, text);
}

// The key of the file in `doc` whose text is "/" and its safe name.
std::optional<String> KeyOfRootFile(PDDoc doc, std::u16string_view text) {
  KeySearch search{doc, text, std::nullopt};
  Try([&] {
    const PDNameTree tree = PDDocGetNameTree(doc, K().embedded_files);
    if (PDNameTreeIsValid(tree)) PDNameTreeEnum(tree, MatchKey, &search);
  });
  return search.found;
}

}  // namespace

// A null name leaves `name` unset, so the page and annotation index pick the file. A name of zero
// length still counts as a name.
Level Level::From(const PDFileAttachmentOpenParamsRec& record) {
  Level level;
  if (record.name) level.name = String(record.name, record.nameLength);
  level.page = record.page;
  level.annot = record.annotIndex;
  return level;
}

// The name is borrowed, not copied: the record is good only while this level lives and keeps its
// name.
PDFileAttachmentOpenParamsRec Level::Record() const {
  PDFileAttachmentOpenParamsRec record = {};
  record.size = sizeof record;
  if (name) {
    record.name = name->data();
    record.nameLength = static_cast<uint32_t>(name->size());
  }
  record.page = page;
  record.annotIndex = annot;
  return record;
}

TemporaryFile::~TemporaryFile() {
  // The file goes first, so that the folder no longer holds it when its own removal is tried. Try
  // keeps an error from leaving the destructor.
  if (file) file.Remove();
  if (folder) Try([&] { KSFileSysRemoveFolder(folder.GetFileSys(), folder.GetKSPathName()); });
}

EmbeddedPath::EmbeddedPath(Kind kind, PathName root, Vector<Level> levels, std::u16string text)
    : file_sys(FileSys()),
      kind(kind),
      root(std::move(root)),
      levels(std::move(levels)),
      text(std::move(text)) {
  ++ThreadSlot<Counts>().paths;
}

// The temporary file is shared, not duplicated: it stays until the original and all copies have
// let it go.
EmbeddedPath::EmbeddedPath(const EmbeddedPath& other)
    : file_sys(FileSys()),
      kind(other.kind),
      temporary(other.temporary),
      root(other.root),
      levels(other.levels),
      text(other.text),
      data(other.data) {
  ++ThreadSlot<Counts>().paths;
}

Counts::~Counts() {
  if (paths != 0) KSAssertFailed(__FILE__, __LINE__, "paths == 0");
  if (files != 0) KSAssertFailed(__FILE__, __LINE__, "files == 0");
}

// Uses Find, so that destroying a path never creates the counter, and checks first that the thread
// still has its data. A path that outlives that data is simply not counted down.
EmbeddedPath::~EmbeddedPath() {
  if (Counts* counts = KSThreadDataExists() ? ThreadSlots().Find<Counts>() : nullptr) {
    if (counts->paths <= 0) KSAssertFailed(__FILE__, __LINE__, "paths > 0");
    --counts->paths;
  }
}

// The object keeps its address, so a handle the caller already holds stays valid and now names the
// other item. The count is untouched, since `other` still lives until its owner destroys it.
void EmbeddedPath::Become(EmbeddedPath&& other) {
  kind = other.kind;
  temporary = other.temporary;
  root = std::move(other.root);
  levels = std::move(other.levels);
  text = std::move(other.text);
  data = std::move(other.data);
}

// Reads the owner through the first member, which is why `file_sys` must stay in front. Null
// passes through as null, so callers check for it themselves.
EmbeddedPath* EmbeddedPath::Of(KSPathName path) {
  auto* of = reinterpret_cast<EmbeddedPath*>(path);
  if (of && of->file_sys != FileSys()) {
    KSAssertFailed(__FILE__, __LINE__, "!pn || pn->mFileSys == KSGetFileAttachmentFileSys()");
    // Taken for one of ours, another file system's path would be read as what it is not.
    Raise(kErrBadParameter);
  }
  return of;
}

// For a document opened from b.pdf inside a.pdf on disk, this gives a.pdf as the root and one
// level for b.pdf.
std::pair<PathName, Vector<Level>> ChainOf(const PathName& file) {
  if (IsOurs(file.GetFileSys())) {
    const EmbeddedPath& nested = *EmbeddedPath::Of(file.GetKSPathName());
    return {nested.root, nested.levels};
  }
  return {file, {}};
}

// A document without a file raises kErrBadParameter; a file without a path raises kErrFileGeneral.
std::pair<PathName, Vector<Level>> ChainOf(PDDoc doc) {
  const KSFile file = PDDocGetFile(doc);
  Require(file, kErrBadParameter);
  const PathName path = PathName::Of(file);
  Require(static_cast<bool>(path), kErrFileGeneral);
  return ChainOf(path);
}

PathPtr FilePath(PDDoc doc, const PDFileAttachmentOpenParamsRec& record) {
  auto [root, levels] = ChainOf(doc);
  levels.push_back(Level::From(record));
  auto path = std::make_unique<EmbeddedPath>(Kind::kFile, std::move(root), std::move(levels));
  const Level& level = path->levels.back();
  // The folder text comes first. Only a root file is remembered, and only after its text is set,
  // because RememberRootFile takes the name from that text. If neither is found, the text stays
  // empty for TextOf to try again.
  if (std::optional<std::u16string> text = FolderFileText(doc, level)) {
    path->text = std::move(*text);
  } else if (std::optional<std::u16string> root_text = RootFileText(doc, level)) {
    path->text = std::move(*root_text);
    RememberRootFile(doc, *path);
  }
  return path;
}

PathPtr RootFolder(PDDoc doc) {
  auto [root, levels] = ChainOf(doc);
  return std::make_unique<EmbeddedPath>(Kind::kFolder, std::move(root), std::move(levels), u"/");
}

PathPtr RootFolderOf(const PathName& file) {
  auto [root, levels] = ChainOf(file);
  return std::make_unique<EmbeddedPath>(Kind::kFolder, std::move(root), std::move(levels));
}

PDDoc ContainerDoc(const EmbeddedPath& path) {
  // A file's last level picks the file inside its container and is left out; a folder's levels
  // already end at the container. For a.pdf with levels b.pdf and c.txt, the file c.txt gives a
  // count of 1, so the container is b.pdf.
  const size_t count = path.kind == Kind::kFile ? path.levels.size() - 1 : path.levels.size();
  if (path.kind == Kind::kFile && path.levels.empty()) return nullptr;
  // With no level left, the container is the root file itself, looked up through its own file
  // system.
  if (count == 0) return PDDocFindOpenByFile(path.root.GetKSPathName(), path.root.GetFileSys());
  EmbeddedPath container(Kind::kFile, path.root,
                         Vector<Level>(path.levels.begin(), path.levels.begin() + count));
  return PDDocFindOpenByFile(container.Handle(), FileSys());
}

std::optional<std::u16string> FileText(PDDoc doc, const Level& level) {
  // Accepts null, so callers can pass on what ContainerDoc returns without a check.
  if (!doc) return std::nullopt;
  if (std::optional<std::u16string> text = FolderFileText(doc, level)) return text;
  return RootFileText(doc, level);
}

// An empty result is not kept as final: the next call tries again, when the container may be open.
// Levels without a name are not worked out here; DisplayText does that itself.
const std::u16string& TextOf(EmbeddedPath& path) {
  if (path.kind == Kind::kFile && path.text.empty() && !path.levels.empty() &&
      path.levels.back().name) {
    path.text = FileText(ContainerDoc(path), path.levels.back()).value_or(u"");
  }
  return path.text;
}

std::u16string NameOf(EmbeddedPath& path) {
  const std::u16string& text = TextOf(path);
  if (path.kind == Kind::kFile) {
    const size_t slash = text.rfind(u'/');
    return slash == std::u16string::npos ? text : text.substr(slash + 1);
  }
  // The root folder has an empty name, but a folder with an empty text, as RootFolderOf makes,
  // falls into the check below and raises.
  if (text == u"/") return {};
  if (text.size() < 3 || text.back() != u'/' || text[text.size() - 2] == u'/') {
    KSAssertFailed(__FILE__, __LINE__, "false");
    Raise(kErrFileGeneral);
  }
  // The search starts before the final slash. In "/A/B/" it finds index 2, and the single unit
  // from index 3 is "B".
  const size_t start = text.rfind(u'/', text.size() - 2);
  return text.substr(start + 1, text.size() - start - 2);
}

std::u16string ParentText(std::u16string_view text) {
  if (text.empty() || text == u"/") return {};
  size_t end = text.size();
  if (text.back() == u'/') --end;
  // Visits the indexes from end - 1 down to 1, past a folder's final slash: "/A/B/" gives "/A/".
  // Index 0 is left to the last line, so "/a.txt" gives "/".
  for (size_t k = end; k-- > 1;) {
    if (text[k] == u'/') return std::u16string(text.substr(0, k + 1));
  }
  return text[0] == u'/' ? u"/" : u"";
}

PathPtr ParentOf(EmbeddedPath& path) {
  const std::u16string parent = ParentText(TextOf(path));
  if (parent.empty()) return nullptr;
  Vector<Level> levels = path.levels;
  // A folder's levels stop at its document, so a file drops its own level, while a folder keeps
  // them all.
  if (path.kind == Kind::kFile) {
    if (levels.empty()) return nullptr;
    levels.pop_back();
  }
  return std::make_unique<EmbeddedPath>(Kind::kFolder, path.root, std::move(levels), parent);
}

std::u16string Join(std::u16string_view base, std::u16string_view relative) {
  if (!relative.empty() && relative[0] == u'/') return std::u16string(relative);
  // What follows the last slash of the base is dropped, so "/A/b" and "/A/" both serve as "/A/".
  const size_t last = base.rfind(u'/');
  std::u16string_view kept = last == std::u16string_view::npos ? u"" : base.substr(0, last + 1);
  // Only leading "../" parts are followed. From "/A/B/", "../x" shortens `kept` to "/A/" and gives
  // "/A/x". Once `kept` is empty, further steps change nothing.
  while (relative.starts_with(u"../")) {
    relative.remove_prefix(3);
    if (kept.empty()) continue;
    const size_t before =
        kept.size() >= 2 ? kept.rfind(u'/', kept.size() - 2) : std::u16string_view::npos;
    kept = before == std::u16string_view::npos ? u"" : kept.substr(0, before + 1);
  }
  return std::u16string(kept) + std::u16string(relative);
}

PathPtr Resolve(std::u16string_view relative, const EmbeddedPath& folder) {
  if (folder.kind != Kind::kFolder) return nullptr;
  std::u16string text = Join(folder.text, relative);
  // The last unit decides the kind. An empty `relative` names the folder itself.
  if (!relative.empty() && relative.back() != u'/') {
    Level level;
    // When the container is not open, the file path is still made, with its text but with no key
    // in its last level.
    if (const PDDoc doc = ContainerDoc(folder)) {
      // Asked before the name tree, since a file held by an annotation has no key for the search
      // below to find.
      if (folder.text == u"/") {
        if (PathPtr remembered = RememberedRootFile(doc, text)) return remembered;
      }
      // "/" and a safe name: the file whose own text that is, whatever its key.
      const std::optional<String> found =
          folder.text == u"/" ? KeyOfRootFile(doc, text) : std::nullopt;
      level.name = found ? *found : KeyFromPath(doc, text);
    }
    Vector<Level> levels = folder.levels;
    levels.push_back(std::move(level));
    return std::make_unique<EmbeddedPath>(Kind::kFile, folder.root, std::move(levels),
                                          std::move(text));
  }
  return std::make_unique<EmbeddedPath>(Kind::kFolder, folder.root, folder.levels, std::move(text));
}

bool Equal(const EmbeddedPath& a, const EmbeddedPath& b) {
  // The equal level counts tested here are also what lets std::equal below read the second list
  // without its own end.
  if (a.kind != b.kind || a.temporary != b.temporary ||
      a.root.GetFileSys() != b.root.GetFileSys() || !a.root.IsSameFile(b.root) ||
      a.levels.size() != b.levels.size()) {
    return false;
  }
  if (a.kind == Kind::kFolder) {
    if (!std::equal(a.levels.begin(), a.levels.end(), b.levels.begin(), SameLevel)) return false;
    return Upper(a.text) == Upper(b.text);
  }
  if (a.levels.empty()) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return false;
  }
  // The levels above the file must match exactly; only the last one is compared with case ignored.
  if (!std::equal(a.levels.begin(), a.levels.end() - 1, b.levels.begin(), SameLevel)) return false;
  const Level& x = a.levels.back();
  const Level& y = b.levels.back();
  // Files of annotations are equal by page and index. One of them never equals a file that has a
  // key.
  if (!x.name) return !y.name && x.page == y.page && x.annot == y.annot;
  if (!y.name) return false;
  return Upper(TextOfKey(*x.name)) == Upper(TextOfKey(*y.name));
}

// Goes from the innermost file outwards. A keyed c.txt in b.pdf, itself attached on page index 2
// of a.pdf, reads "c.txt in b.pdf on page 3 of " and then the root's display text.
std::u16string DisplayText(const EmbeddedPath& path) {
  if (path.levels.empty()) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return {};
  }
  std::u16string shown;
  // A working copy that loses one level on each round. A folder's text is not carried over,
  // because the names shown are those of files.
  EmbeddedPath level(Kind::kFile, path.root, path.levels,
                     path.kind == Kind::kFile ? path.text : std::u16string());
  while (!level.levels.empty()) {
    const Level& last = level.levels.back();
    // The file of an annotation has no key, but it has a name of its own all the same.
    if (!last.name && level.text.empty()) {
      level.text = FileText(ContainerDoc(level), last).value_or(u"");
    }
    shown += NameOf(level);
    if (last.name) {
      shown += u" in ";
    } else {
      // Pages count from 0 and are shown from 1. The wider type keeps the addition from
      // overflowing.
      const std::string page = " on page " + std::to_string(int64_t{last.page} + 1) + " of ";
      shown.append(page.begin(), page.end());
    }
    level.levels.pop_back();
    // Otherwise the next round would show the name of the level just removed.
    level.text.clear();
  }
  const TextPtr root = TextFromUtf16(u"");
  if (KSFileSysDisplayKSTextFromPath(level.root.GetFileSys(), level.root.GetKSPathName(),
                                     root.get()) == kNoError) {
    shown += Utf16Of(root.get());
  }
  return shown;
}

int32_t CheckName(std::u16string_view name) {
  if (name.empty()) return 1;
  bool blank = true;
  for (size_t i = 0; i < name.size(); ++i) {
    const char16_t unit = name[i];
    if (std::u16string_view(u"\"*/:<>?\\|").find(unit) != std::u16string_view::npos) return 2;
    // Reached at the 256th unit, so 255 units still pass. A forbidden unit found earlier wins over
    // the length.
    if (i == kLongestName) return 5;
    if (unit != u' ' && unit != u'\t' && unit != u'\n') blank = false;
  }
  // Blank means spaces, tabs and newlines only. A final "." is looked at last, so it is reported
  // only for a name that passes the other tests.
  if (blank) return 3;
  return name.back() == u'.' ? 4 : 0;
}

}  // namespace zolf::attachments::fs
