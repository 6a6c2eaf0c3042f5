/*
 * Reads and builds a document's collection dictionary and the tree of folder dictionaries below
 * it, in which siblings form a linked list that starts at the parent's child entry and goes on
 * through next. Lookups split a path into names and walk these lists one level at a time. Creation
 * checks permissions and the path, picks an identifier, names the folder between two
 * notifications, and links it in through AddFolder, which sorts the siblings. The links come from
 * a file and may loop, so the walks carry a set of visited objects and stop at a limit. The
 * exported functions at the end wrap these helpers in Guard.
 */
#include "attachments/collection.h"

#include <algorithm>
#include <string>

#include "attachments/embedded_file.h"
#include "attachments/file_system/paths.h"
#include "cos/objects/version.h"
#include "document/document.h"
#include "document/security/access.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "runtime/notifications.h"
#include "values/text/text_ptr.h"
#include "values/time/pdf_date.h"
#include "zolf/cos_doc.h"

namespace zolf::attachments {
namespace {

// Portfolios with folders came with PDF 1.7 at extension level 3.
constexpr int16_t kFolderVersion = 8;
constexpr int32_t kLastFolderId = 0x7FFFFFFF;

CosDict RootFolder(CosDict collection) { return collection.FindDict(K().folders); }

}  // namespace

void CheckFolderName(std::u16string_view name) { Require(fs::CheckName(name) == 0); }

// A folder needs an integer identifier and a string name. The name may be missing if there is no
// parent either, which lets a nameless root pass, and the type may be missing but not differ.
bool IsFolder(CosValue obj) {
  if (!obj.IsDict()) return false;
  const CosDict folder(obj);
  if (!folder.FindInt(K().id)) return false;
  const CosValue name = folder.Get(K().name);
  if (!name.IsString() && !(name.IsNull() && folder.Get(K().parent).IsNull())) return false;
  const CosValue type = folder.Get(K().type);
  return type.IsNull() || type.IsName(K().folder);
}

std::u16string NameOfFolder(CosDict folder) {
  const auto bytes = folder.FindString(K().name);
  if (!bytes) return {};
  const TextPtr text(KSTextFromSizedPDText(bytes->data(), static_cast<int32_t>(bytes->size())));
  return std::u16string(Utf16Of(text.get()));
}

// Siblings are ordered by their names in upper case.
static int CompareNames(std::u16string_view a, std::u16string_view b) {
  const TextPtr first = TextFromUtf16(a);
  const TextPtr second = TextFromUtf16(b);
  // Both filters work on local copies. "Docs" and "DOCS" come out equal, so FindChild finds one by
  // the name of the other.
  KSTextFilter(first.get(), kKSTextFilterUpperCase);
  KSTextFilter(second.get(), kKSTextFilterUpperCase);
  return KSTextCmp(first.get(), second.get());
}

CosDict FindChild(CosDict folder, std::u16string_view name) {
  CosObjSet seen;
  for (const CosDict child : ChildrenOf(folder, seen)) {
    if (CompareNames(NameOfFolder(child), name) == 0) return child;
  }
  return {};
}

// Sorts indexes rather than dictionaries, so that the names are read once, then writes the links
// again. For b, c, A the order is 2, 0, 1: the parent's child becomes A, and the next entries lead
// from A to b and from b to c, whose own next is null.
void SortChildren(CosDict folder) {
  CosObjSet seen;
  Vector<CosDict> children = ChildrenOf(folder, seen);
  Vector<std::u16string> names;
  for (const CosDict child : children) names.push_back(NameOfFolder(child));
  Vector<size_t> order(children.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return CompareNames(names[a], names[b]) < 0; });
  if (children.empty()) return;
  folder.Put(K().child, children[order[0]]);
  for (size_t i = 0; i < order.size(); ++i) {
    const CosDict child = children[order[i]];
    child.Put(K().next, i + 1 < order.size() ? CosValue(children[order[i + 1]]) : CosValue());
  }
}

namespace {

CosDict NewRootFolder(CosDoc doc) {
  const CosDict root = CosDict::New(doc, CosKind::kIndirect);
  root.PutName(K().type, K().folder);
  // Zero is the root's own identifier, which NewFolderId counts as used. No parent is written;
  // FolderPath knows the root by that.
  root.PutInt(K().id, 0);
  root.Put(K().name, CosValue::NewString(doc, ""));
  return root;
}

// The lowest free identifier, from the root's /Free range or else from the widest gap.
int32_t NewFolderId(CosDict collection) {
  const CosDict root = RootFolder(collection);
  const CosArray free = root.FindArray(K().free);
  // The array holds pairs of low and high, both included. An odd or short one is passed over, and
  // the gap search below replaces it.
  if (free.size() >= 2 && free.size() % 2 == 0) {
    const auto low = free.Get(0).AsInt();
    const auto high = free.Get(1).AsInt();
    if (low && high) {
      const bool usable = *low <= *high;
      // [5 7] gives 5 and becomes [6 7]; [7 7] gives 7 and is removed; [8 7] is removed and gives
      // nothing, so the gap search follows.
      if (usable && *low + 1 <= *high) {
        free.Put(0, CosValue::Int(*low + 1));
      } else {
        free.RemoveRange(0, 2);
        if (free.empty()) root.Remove(K().free);
      }
      if (usable) return *low;
    }
  }
  // The two bounds make sure that there is a gap even with no folders, and 0 also stands for the
  // root, which ForEachFolder does not visit.
  Vector<int32_t> used = {0, kLastFolderId};
  ForEachFolder(root, [&](CosDict folder) {
    const auto id = folder.FindInt(K().id);
    if (id && *id >= 0) used.push_back(*id);
  });
  std::sort(used.begin(), used.end());
  size_t widest = 0;
  for (size_t i = 1; i + 1 < used.size(); ++i) {
    if (used[i + 1] - used[i] > used[widest + 1] - used[widest]) widest = i;
  }
  const int32_t a = used[widest];
  const int32_t b = used[widest + 1];
  Require(b - a >= 2, kErrBadParameter);
  CosArray range = root.EnsureArray(K().free);
  // The first number of the gap is returned and the rest kept: with 0, 1 and 2 in use, 3 is
  // returned and [4 2147483646] stored. A gap from 4 to 6 gives 5 and stores [6 5], which the next
  // call drops as unusable.
  range.Resize(0);
  range.Append(CosValue::Int(a + 2));
  range.Append(CosValue::Int(b - 1));
  return a + 1;
}

// Expects a path that CheckFolderPath accepts: without the closing slash, find would give npos and
// the loop would start again at 0. "/A/B/" gives A and B, "/" gives nothing. The views point into
// the caller's string, which must outlive them.
Vector<std::u16string_view> NamesOfPath(std::u16string_view path) {
  Vector<std::u16string_view> names;
  size_t at = 1;
  while (at < path.size()) {
    const size_t end = path.find(u'/', at);
    names.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  return names;
}

}  // namespace

CosDict CollectionOf(PDDoc doc) {
  return CosDict(CosDocGetRoot(PDDocGetCosDoc(doc))).FindDict(K().collection);
}

void CheckFolderPath(std::u16string_view path) {
  Require(!path.empty() && path.front() == u'/' && path.back() == u'/');
  // A name may not end in "."; the question mark, which names refuse, is allowed in a path.
  Require(path.size() == 1 || path[path.size() - 2] != u'.');
  // The length is given because the last of the eight characters is a zero, at which a plain
  // literal would end.
  Require(path.find_first_of(std::u16string_view(u"\"*:<>\\|\0", 8)) == std::u16string_view::npos);
  Require(path.find(u"//") == std::u16string_view::npos);
}

std::optional<CosDict> FindFolderIfWellFormed(CosDict collection, std::u16string_view path) {
  std::u16string full(path);
  if (!full.empty() && full.back() != u'/') full += u'/';
  if (Try([&] { CheckFolderPath(full); }) != kNoError) return std::nullopt;
  CosDict folder = RootFolder(collection);
  for (const std::u16string_view name : NamesOfPath(full)) {
    if (!folder) break;
    folder = FindChild(folder, name);
  }
  return folder;
}

Vector<CosDict> ChildrenOf(CosDict folder, CosObjSet& seen) {
  Vector<CosDict> children;
  seen.insert(folder);
  CosValue child = folder.Get(K().child);
  // The insertion comes last, so a child beyond the limit is not marked. With one set shared
  // across levels, as in ForEachFolder, a folder met a second time ends the list it is met in.
  while (child.IsDict() && children.size() < limits::kPortfolioFolders &&
         seen.insert(child).second) {
    children.push_back(CosDict(child));
    child = CosDict(child).Get(K().next);
  }
  return children;
}

// An explicit stack replaces recursion, so deep nesting does not use up the call stack. For A with
// child A1, then B, the visits are A1, A, B.
void ForEachFolder(CosDict folder, FunctionRef<void(CosDict folder)> visit) {
  // Each level holds the folders among a parent's children and the next one to visit; a folder
  // is visited when the level of its own children is done.
  struct Level {
    Vector<CosDict> folders;
    size_t next = 0;
  };
  CosObjSet seen;
  const auto level_of = [&](CosDict parent) {
    Level level;
    for (const CosDict child : ChildrenOf(parent, seen)) {
      if (IsFolder(child)) level.folders.push_back(child);
    }
    return level;
  };
  Vector<Level> stack;
  stack.push_back(level_of(folder));
  size_t visited = 0;
  while (visited < limits::kPortfolioFolders) {
    if (stack.back().next < stack.back().folders.size()) {
      const CosDict child = stack.back().folders[stack.back().next];
      // Past that depth, a chain that a file nests reads as if cut.
      if (stack.size() < limits::kPortfolioFolders) {
        stack.push_back(level_of(child));
        continue;
      }
      // An empty level stands in for the children, so that the pop below visits this folder as it
      // would a childless one.
      stack.push_back({});
    }
    stack.pop_back();
    if (stack.empty()) break;
    visit(stack.back().folders[stack.back().next++]);
    ++visited;
  }
}

CosDict FindFolderById(CosDict collection, int32_t id) {
  const CosDict root = RootFolder(collection);
  if (root.FindInt(K().id) == id) return root;
  CosDict found;
  ForEachFolder(root, [&](CosDict folder) {
    // The walk cannot be stopped from here, so the first match is kept and later duplicates are
    // ignored.
    if (!found && folder.FindInt(K().id) == id) found = folder;
  });
  return found;
}

std::u16string FolderPath(CosDict folder) {
  Vector<std::u16string> names;
  CosObjSet seen;
  for (CosValue at = folder;
       at.IsDict() && seen.insert(at).second && names.size() < limits::kPortfolioFolders;
       at = CosDict(at).Get(K().parent)) {
    // Names are gathered upwards, B then A, and joined in reverse as "/A/B/". A folder without a
    // parent is taken as the root and adds none.
    if (!CosDict(at).Get(K().parent).IsNull()) names.push_back(NameOfFolder(CosDict(at)));
  }
  std::u16string path = u"/";
  for (auto it = names.rbegin(); it != names.rend(); ++it) path += *it + u"/";
  return path;
}

CosDict CreateCollection(PDDoc doc) {
  PDDocRequirePermission(doc, kPDPermObjDoc, kPDPermOpModify);
  const CosDoc cos = PDDocGetCosDoc(doc);
  const CosDict collection = CosDict::New(cos, CosKind::kIndirect);
  collection.Put(K().schema, CosDict::New(cos, CosKind::kIndirect));
  collection.Put(K().folders, NewRootFolder(cos));
  CosDict(CosDocGetRoot(cos)).Put(K().collection, collection);
  CosDocSetVersion(cos, kFolderVersion);
  return collection;
}

CosDict CreateFolder(CosDict collection, std::u16string_view given) {
  const CosDoc cos = collection.Doc();
  PDDocRequirePermission(PDDocFromCosDoc(cos), kPDPermObjEmbeddedFile, kPDPermOpCreate);
  std::u16string path(given);
  if (path.empty() || path.back() != u'/') path += u'/';
  CheckFolderPath(path);
  const Vector<std::u16string_view> names = NamesOfPath(path);
  // A missing root is made once nothing else can refuse the folder, so that a failed create
  // leaves the collection as it was.
  const auto make_root = [&] {
    const CosDict root = NewRootFolder(cos);
    collection.Put(K().folders, root);
    CosDocSetVersion(cos, kFolderVersion);
    return root;
  };
  if (names.empty()) return RootFolder(collection) ? RootFolder(collection) : make_root();
  CosDict parent = RootFolder(collection);
  if (names.size() > 1) {
    // Cuts the last name and its slash: "/A/B/" has five characters, so the first three, "/A/",
    // remain. A missing parent is refused, not made.
    const std::u16string parent_path(path.substr(0, path.size() - names.back().size() - 1));
    const std::optional<CosDict> found = FindFolderIfWellFormed(collection, parent_path);
    Require(found && *found);
    parent = *found;
  }
  if (parent) {
    if (const CosDict existing = FindChild(parent, names.back())) return existing;
  }
  PDDocRequirePermission(PDDocFromCosDoc(cos), kPDPermObjEmbeddedFile, kPDPermOpModify);
  CheckFolderName(names.back());
  if (!parent) parent = make_root();
  const CosDict folder = CosDict::New(cos, CosKind::kIndirect);
  folder.PutName(K().type, K().folder);
  folder.PutInt(K().id, NewFolderId(collection));
  const TextPtr name = TextFromUtf16(names.back());
  const String pdf_text = PdfStringOf(name.get());
  Broadcast(Notification(kPDFolderWillChange), CosObj(folder), K().name);
  // The error is held back so that the notification after the change goes out even if the naming
  // failed, with the error code; it is raised afterwards.
  const KSErrorCode named = Try([&] { folder.Put(K().name, CosValue::NewString(cos, pdf_text)); });
  Broadcast(Notification(kPDFolderDidChange), CosObj(folder), K().name,
            static_cast<int32_t>(named));
  RaiseIfError(named);
  AddFolder(collection, parent, folder);
  return folder;
}

void AddFolder(CosDict collection, CosDict parent, CosDict folder) {
  Require(IsFolder(parent) && IsFolder(folder));
  folder.Put(K().parent, parent);
  // The old first child must be read before the parent's entry is overwritten; the other way
  // round, the folder would point to itself and its siblings would be lost.
  folder.Put(K().next, parent.Get(K().child));
  parent.Put(K().child, folder);
  SortChildren(parent);
  Broadcast(Notification(kPDCollectionDidAddFolder), CosObj(collection), CosObj(folder));
}

}  // namespace zolf::attachments

using namespace zolf;
using namespace zolf::attachments;

PDCollection PDDocGetCollection(PDDoc doc) {
  return Guard([&] { return CosObj(CollectionOf(doc)); });
}

PDCollection PDDocCreateCollection(PDDoc doc) {
  return Guard([&] { return CosObj(CreateCollection(doc)); });
}

void PDDocDeleteCollection(PDDoc doc) {
  Guard([&] {
    PDDocRequirePermission(doc, kPDPermObjDoc, kPDPermOpModify);
    CosDict(CosDocGetRoot(PDDocGetCosDoc(doc))).Remove(K().collection);
  });
}

PDFolder PDCollectionCreateFolder(PDCollection collection, KSText path) {
  return Guard([&] {
    Require(path != nullptr && CosValue(collection).IsDict());
    return CosObj(CreateFolder(CosDict(collection), Utf16Of(path)));
  });
}

PDFolder PDCollectionGetFolder(PDCollection collection, KSText path) {
  return Guard([&] {
    Require(path != nullptr);
    std::u16string full(Utf16Of(path));
    if (!full.empty() && full.back() != u'/') full += u'/';
    // Checked here outside of Try, so that an ill-formed path raises, while a folder that is not
    // there gives the null object.
    CheckFolderPath(full);
    const std::optional<CosDict> found = FindFolderIfWellFormed(CosDict(collection), full);
    return found ? CosObj(*found) : CosNewNull();
  });
}

KSBool PDFolderIsValid(CosObj obj) {
  return Guard([&] { return IsFolder(obj); });
}

PDFolder PDFolderGetParent(PDFolder folder) {
  return Guard([&] { return CosObj(CosDict(folder).Get(K().parent)); });
}

PDFolder PDFolderGetFirstChild(PDFolder folder) {
  return Guard([&] { return CosObj(CosDict(folder).Get(K().child)); });
}

PDFolder PDFolderGetNext(PDFolder folder) {
  return Guard([&] { return CosObj(CosDict(folder).Get(K().next)); });
}

int32_t PDFolderGetID(PDFolder folder) {
  return Guard([&] { return CosIntegerValue(CosDictGet(folder, K().id)); });
}

void PDFolderGetName(PDFolder folder, KSText name) {
  Guard([&] {
    Require(name != nullptr);
    const std::u16string text = NameOfFolder(CosDict(folder));
    // The length is in bytes, two for each UTF-16 unit: a name of three letters is 6.
    KSTextSetSizedUnicode(name, text.data(), kKSUTF16HostEndian,
                          static_cast<int32_t>(text.size() * 2));
  });
}

namespace {

KSBool ReadFolderDate(PDFolder folder, KSAtom key, KSTimeRec* date) {
  Require(IsFolder(folder), kErrBadFileSpec);
  Require(date != nullptr);
  const auto text = CosDict(folder).FindString(key);
  if (!text) return false;
  // The date parser takes a C string, so the bytes are copied into a string that ends in a zero.
  const String terminated(*text);
  return PDDateStringToTimeRec(terminated.c_str(), date);
}

}  // namespace

KSBool PDFolderGetModDate(PDFolder folder, KSTimeRec* date) {
  return Guard([&] { return ReadFolderDate(folder, K().mod_date, date); });
}

KSBool PDFolderGetCreationDate(PDFolder folder, KSTimeRec* date) {
  return Guard([&] { return ReadFolderDate(folder, K().creation_date, date); });
}
