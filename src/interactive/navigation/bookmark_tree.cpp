// Reading and changing the links between bookmarks, with the counts that go with them.
#include <algorithm>

#include "document/document.h"
#include "document/flags.h"
#include "document/objects.h"
#include "interactive/navigation/outline.h"
#include "runtime/notifications.h"
#include "values/encoding/pdf_text.h"

using namespace zolf;

namespace zolf {
namespace {

PDBookmark Follow(PDBookmark bookmark, KSAtom key) {
  return Guard([&] { return CosDict(bookmark).Get(key).handle(); });
}

// The rows that a bookmark takes in its parent.
int64_t Rows(CosDict bookmark) { return int64_t{PDBookmarkGetCount(bookmark)} + 1; }

struct NewCount {
  CosDict bookmark;
  int32_t count;
};

// What `delta` more rows below `bookmark` make of its count and of those of the ancestors that
// show it. Raises kErrNumberOutOfRange, before any count changes, for one that does not fit.
Vector<NewCount> CountsAfter(CosDict bookmark, int64_t delta) {
  Vector<NewCount> counts;
  CosObjSet seen;
  for (; bookmark && seen.insert(bookmark).second; bookmark = bookmark.FindDict(atoms::Parent)) {
    const int32_t old = SignedCount(bookmark);
    const int64_t count = old < 0 ? old - delta : old + delta;
    Require(count >= INT32_MIN && count <= INT32_MAX, kErrNumberOutOfRange);
    counts.push_back({bookmark, static_cast<int32_t>(count)});
    // A closed bookmark hides the change from those above it.
    if (old < 0) break;
  }
  return counts;
}

void SetCounts(const Vector<NewCount>& counts) {
  for (const auto& [bookmark, count] : counts) bookmark.PutInt(atoms::Count, count);
}

std::string_view TerminatedTitle(const char* title) {
  if (!title || !*title) return {};
  if (!HasByteOrderMark({title, 2})) return title;
  size_t length = 0;
  while (title[length] || title[length + 1]) length += 2;
  return {title, length};
}

// Makes `before` and `after` neighbours among the children of `parent`. Any may be null.
void Join(CosDict parent, CosDict before, CosDict after) {
  if (before) before.Put(atoms::Next, after);
  if (after) after.Put(atoms::Prev, before);
  if (parent && !before) parent.Put(atoms::First, after);
  if (parent && !after) parent.Put(atoms::Last, before);
}

void LinkBetween(CosDict parent, CosDict before, CosDict item, CosDict after) {
  Require(item && item != parent && item != before && item != after);
  // A count that cannot be kept refuses the link before anything changes.
  const Vector<NewCount> counts = CountsAfter(parent, Rows(item));
  item.Put(atoms::Parent, parent);
  Join(parent, before, item);
  Join(parent, item, after);
  SetCounts(counts);
  Broadcast(kPDBookmarkDidChangePosition, item.handle());
}

// A missing or stale /Last must not cut off the children behind it.
CosDict LastChild(CosDict parent) {
  if (!parent.Has(atoms::First)) return {};
  CosDict last = parent.FindDict(parent.Has(atoms::Last) ? atoms::Last : atoms::First);
  CosObjSet seen;
  while (last.FindDict(atoms::Next) && seen.insert(last).second) last = last.FindDict(atoms::Next);
  return last;
}

PDBookmark AddNew(CosDict bookmark, std::string_view title, void (*link)(PDBookmark, PDBookmark)) {
  Require(bookmark);
  const CosDict item = CosDict::New(bookmark.Doc(), CosKind::kIndirect);
  item.PutString(atoms::Title, title);
  link(bookmark, item);
  Broadcast(kPDBookmarkWasCreated, item.handle());
  return item;
}

// Children first. Returns the last error.
KSErrorCode DestroyTree(CosDict root) {
  KSErrorCode last_error = kNoError;
  const auto attempt = [&](auto step) {
    if (const KSErrorCode error = Try(step)) last_error = error;
  };
  CosObjSet seen = {root};
  Vector<CosDict> path = {root};
  Broadcast(kPDBookmarkWillDestroy, root.handle());
  while (!path.empty()) {
    const CosDict item = path.back();
    CosDict child;
    // A damaged link may lead out of the subtree, to bookmarks that must stay.
    attempt([&] {
      const CosDict first = item.FindDict(atoms::First);
      if (first.Get(atoms::Parent) == item && seen.insert(first).second) child = first;
    });
    if (child) {
      Broadcast(kPDBookmarkWillDestroy, child.handle());
      path.push_back(child);
      continue;
    }
    path.pop_back();
    attempt([&] {
      PDBookmarkUnlink(item);
      Broadcast(kPDBookmarkDidDestroy, item.handle(), last_error);
      CosObjDestroy(item);
    });
  }
  return last_error;
}

}  // namespace

CosDict FindBookmarkRoot(PDDoc doc) {
  if (!doc->outlines.IsDict()) doc->outlines = doc->catalog.Get(atoms::Outlines);
  return doc->outlines.AsDict();
}

int32_t SignedCount(CosDict bookmark) { return bookmark.FindInt(atoms::Count).value_or(0); }

void PDBookmarkAdjustCounts(CosDict bookmark, int64_t delta) {
  SetCounts(CountsAfter(bookmark, delta));
}

void AddSubtree(CosDict bookmark, CosDict source, std::string_view title) {
  ChangeBookmark(bookmark, atoms::Count, [&] {
    Require(source, kErrBadBookmark);
    Require(SignedCount(source) > 0, kErrBookmarks);
    PDBookmarkAddChild(bookmark, source);
    ScopeExit undo([&] {
      Try([&] { PDBookmarkUnlink(source); });
      source.Remove(atoms::Dest);
      source.Remove(atoms::Title);
    });
    // A destination without a page: the bookmark only holds the others.
    const CosValue zero = CosValue::Real(0);
    source.Put(atoms::Dest, CosArray::New(source.Doc(), {{}, zero, zero, CosValue::Real(1)}));
    source.PutString(atoms::Title, title);
    undo.Dismiss();
  });
}

}  // namespace zolf

PDBookmark PDDocGetBookmarkRoot(PDDoc doc) {
  return Guard([&] {
    ReadAhead(&Checked(doc), LinearizedReader::Part::kOutlines);
    CosDict root = FindBookmarkRoot(doc);
    if (root.IsIndirect()) return root.handle();
    // Children must be able to refer to it.
    const IncidentalChange incidental(doc->cos);
    if (!root) {
      root = CosDict::New(doc->cos, {{atoms::Count, CosValue::Int(0)},
                                     {atoms::Type, CosValue::Name(atoms::Outlines)}});
    }
    doc->outlines = MakeIndirect(root);
    doc->catalog.Put(atoms::Outlines, doc->outlines);
    return doc->outlines.handle();
  });
}

KSBool PDBookmarkIsValid(PDBookmark bookmark) {
  return Guard([&] { return !CosValue(bookmark).IsNull(); });
}

KSBool PDBookmarkEqual(PDBookmark a, PDBookmark b) { return CosObjEqual(a, b); }

CosObj PDBookmarkGetCosObj(PDBookmark bookmark) { return bookmark; }

PDBookmark PDBookmarkFromCosObj(CosObj obj) {
  return Guard([&] {
    Require(PDBookmarkIsValid(obj), kErrBadBookmark);
    return obj;
  });
}

PDBookmark PDBookmarkGetParent(PDBookmark bookmark) { return Follow(bookmark, atoms::Parent); }
PDBookmark PDBookmarkGetFirstChild(PDBookmark bookmark) { return Follow(bookmark, atoms::First); }
PDBookmark PDBookmarkGetLastChild(PDBookmark bookmark) { return Follow(bookmark, atoms::Last); }
PDBookmark PDBookmarkGetNext(PDBookmark bookmark) { return Follow(bookmark, atoms::Next); }
PDBookmark PDBookmarkGetPrev(PDBookmark bookmark) { return Follow(bookmark, atoms::Prev); }

KSBool PDBookmarkHasChildren(PDBookmark bookmark) {
  return PDBookmarkIsValid(PDBookmarkGetFirstChild(bookmark));
}

int32_t PDBookmarkGetCount(PDBookmark bookmark) {
  return Guard([&] { return std::max(SignedCount(bookmark), 0); });
}

int32_t PDBookmarkGetIndent(PDBookmark bookmark) {
  return Guard([&] {
    CosObjSet ancestors;
    CosDict parent = CosDict(bookmark).FindDict(atoms::Parent);
    while (parent && ancestors.insert(parent).second) parent = parent.FindDict(atoms::Parent);
    return std::max(static_cast<int32_t>(ancestors.size()) - 1, 0);
  });
}

PDBookmark PDBookmarkAddNewSibling(PDBookmark bookmark, const char* title) {
  return Guard([&] { return AddNew(bookmark, TerminatedTitle(title), PDBookmarkAddNext); });
}

PDBookmark PDBookmarkAddNewSiblingKSText(PDBookmark bookmark, KSText title) {
  return Guard([&] { return AddNew(bookmark, TitleBytes(title), PDBookmarkAddNext); });
}

PDBookmark PDBookmarkAddNewChild(PDBookmark bookmark, const char* title) {
  return Guard([&] { return AddNew(bookmark, TerminatedTitle(title), PDBookmarkAddChild); });
}

PDBookmark PDBookmarkAddNewChildKSText(PDBookmark bookmark, KSText title) {
  return Guard([&] { return AddNew(bookmark, TitleBytes(title), PDBookmarkAddChild); });
}

void PDBookmarkAddPrev(PDBookmark bookmark, PDBookmark item) {
  Guard([&] {
    const CosDict after = bookmark;
    Require(after);
    LinkBetween(after.FindDict(atoms::Parent), after.FindDict(atoms::Prev), item, after);
  });
}

void PDBookmarkAddNext(PDBookmark bookmark, PDBookmark item) {
  Guard([&] {
    const CosDict before = bookmark;
    Require(before);
    LinkBetween(before.FindDict(atoms::Parent), before, item, before.FindDict(atoms::Next));
  });
}

void PDBookmarkAddChild(PDBookmark parent, PDBookmark child) {
  Guard([&] {
    Require(CosDict(parent));
    LinkBetween(parent, LastChild(parent), child, {});
  });
}

void PDBookmarkAddSubtree(PDBookmark bookmark, PDBookmark source, const char* title) {
  Guard([&] { AddSubtree(bookmark, source, TerminatedTitle(title)); });
}

void PDBookmarkAddSubtreeKSText(PDBookmark bookmark, PDBookmark source, KSText title) {
  Guard([&] { AddSubtree(bookmark, source, TitleBytes(title)); });
}

void PDBookmarkUnlink(PDBookmark bookmark) {
  Guard([&] {
    const CosDict item = bookmark;
    Require(item);
    const CosDict parent = item.FindDict(atoms::Parent);
    const CosDict before = item.FindDict(atoms::Prev);
    const CosDict after = item.FindDict(atoms::Next);
    PDBookmarkAdjustCounts(parent, -Rows(item));
    Join({}, before, after);
    if (parent.Get(atoms::First) == item) parent.Put(atoms::First, after);
    if (parent.Get(atoms::Last) == item) parent.Put(atoms::Last, before);
    for (const KSAtom key : {atoms::Next, atoms::Prev, atoms::Parent}) item.Remove(key);
    Broadcast(kPDBookmarkDidUnlink, bookmark);
  });
}

void PDBookmarkDestroy(PDBookmark bookmark) {
  Guard([&] {
    if (PDBookmarkIsValid(bookmark)) RaiseIfError(DestroyTree(bookmark));
  });
}
