#include "document/pages/page_tree_edit.h"

#include <algorithm>
#include <array>
#include <optional>

#include "document/document.h"
#include "document/objects.h"
#include "document/pages/page_tree.h"
#include "runtime/error.h"

namespace zolf {
namespace {

// A node that holds this many kids is split in halves on the way to a new page, so that no node
// grows much beyond it. Halves keep the work of many insertions under one big node linear: the
// kids that move shrink by half each time.
constexpr int32_t kFullNode = 10;

void SetParent(CosValue kid, CosDict parent) {
  if (parent.IsIndirect() && ReadableDict(kid)) CosDict(kid).Put(atoms::Parent, parent);
}

void AddToCount(CosDict node, int32_t pages) {
  node.PutInt(atoms::Count, int64_t{node.FindInt(atoms::Count).value_or(0)} + pages);
}

// A node over some of `from`'s kids. `attributes` gives it what they inherited from `from`.
CosDict NewNode(CosDoc doc, CosArray from, int32_t begin, int32_t end, CosDict attributes) {
  const CosArray kids = CosArray::New(doc);
  const CosDict node = CosDict::New(
      doc, {{atoms::Type, CosValue::Name(atoms::Pages)}, {atoms::Kids, kids}}, CosKind::kIndirect);
  for (const CosEntry entry : attributes) {
    if (entry.key == atoms::Kids || entry.key == atoms::Parent) continue;
    node.Put(entry.key, ShareOrCopy(entry.value, doc));
  }
  int64_t count = 0;
  for (int32_t i = begin; i < end; ++i) {
    const CosValue kid = from[i];
    count += PDPageTreeCountPages(kid);
    if (!kid.IsIndirect()) from.Put(i, {});  // it cannot lie in both
    kids.Append(kid);
    SetParent(kid, node);
  }
  node.PutInt(atoms::Count, count);
  return node;
}

// How many kids stay in a node that is split. `grew` says that the node has gained a kid, just
// after the one at `step.index` or there; the node was split before that, and the new kid lies on
// the side of the way down.
std::optional<int32_t> KeptKids(CosArray kids, PageTreeStep step, bool grew) {
  const int32_t before = kids.size() - int32_t{grew};
  if (before < kFullNode) return std::nullopt;
  const int32_t half = before / 2;
  return half + int32_t{grew && step.index < half};
}

// The node's first kids stay, and the others go to a new node just after it. Returns whether it
// was split.
bool SplitNode(CosDoc doc, PageTreeStep step, PageTreeStep parent, bool grew) {
  const CosArray kids = step.node.FindArray(atoms::Kids);
  const std::optional<int32_t> kept = KeptKids(kids, step, grew);
  if (!kept) return false;
  const CosDict sibling = NewNode(doc, kids, *kept, kids.size(), step.node);
  SetParent(sibling, parent.node);
  parent.node.FindArray(atoms::Kids).Insert(parent.index + 1, sibling);
  kids.Resize(*kept);
  AddToCount(step.node, -*sibling.FindInt(atoms::Count));
  return true;
}

// The root keeps its identity, so the tree grows beneath it: two copies of it share its kids. The
// copy on the way down is split in turn if it is still full.
void SplitRoot(CosDoc doc, PageTreeStep root, bool grew) {
  const CosArray kids = root.node.FindArray(atoms::Kids);
  const std::optional<int32_t> kept = KeptKids(kids, root, grew);
  if (!kept) return;
  const CosObj halves[] = {NewNode(doc, kids, 0, *kept, root.node),
                           NewNode(doc, kids, *kept, kids.size(), root.node)};
  for (const CosObj half : halves) SetParent(half, root.node);
  kids.Resize(0);
  kids.InsertRange(0, halves);
  const bool second = root.index >= *kept;
  SplitNode(doc, {halves[second], root.index - (second ? *kept : 0)}, {root.node, int32_t{second}},
            grew);
}

// The way to the place in /Kids where a page must go to get the number `position`.
Vector<PageTreeStep> FindGap(PDDoc doc, int32_t position, int32_t page_count) {
  Require(doc->pages.IsDict(), kErrBadPageTreeNode);
  if (page_count == 0) return {{doc->pages, doc->pages.EnsureArray(atoms::Kids).size()}};
  Vector<PageTreeStep> path;
  PDPageTreeFindPage(doc, std::clamp(position, 0, page_count - 1), &path);
  Require(!path.empty(), kErrBadPageTreeNode);
  if (position >= page_count) ++path.back().index;
  return path;
}

// Puts a page into the tree so that it gets the number `position`, splitting the full nodes on the
// way down to it.
void InsertPage(PDDoc doc, int32_t position, int32_t page_count, CosObj page) {
  doc->page_index.Refresh(doc->cos);
  const Vector<PageTreeStep> path = FindGap(doc, position, page_count);

  doc->page_count.reset();
  doc->pages_changed = true;
  SetParent(page, path.back().node);
  path.back().node.FindArray(atoms::Kids).Insert(path.back().index, page);
  for (const PageTreeStep& step : path) {
    AddToCount(step.node, 1);
    doc->page_index.Forget(step.node);
  }
  // The page is in. A tree that cannot be split, for a damaged sibling say, is only slower.
  const KSErrorCode error = Try([&] {
    bool grew = true;
    for (size_t level = path.size() - 1; level > 0; --level) {
      grew = SplitNode(doc->cos, path[level], path[level - 1], grew);
    }
    SplitRoot(doc->cos, path.front(), grew);
  });
  if (error) {
    Try([&] { PDPageTreeRepairCounts(doc->pages); });
  } else {
    doc->page_index.AcceptEdits(doc->cos);
  }
}

// Removes some pages of a node. Kids that lose all theirs go whole, so that only the two at the
// ends of the range are entered.
void Prune(PageIndex& index, CosDict node, int32_t first, int32_t end) {
  KidTable& table = index.Of(node);
  const KidTable::Span head = table.Locate(first);
  const KidTable::Span tail = table.Locate(end - 1);
  const auto trim = [&](const KidTable::Span& kid) {
    const int32_t from = std::max(first, kid.first);
    const int32_t to = std::min(end, kid.end);
    if (to - from == kid.end - kid.first) return false;
    Prune(index, table.kids()[kid.index], from - kid.first, to - kid.first);
    table.Shrink(kid.index, to - from);
    return true;
  };
  const int32_t erase_end = trim(tail) ? tail.index : tail.index + 1;
  const int32_t erase_begin = head.index != tail.index && trim(head) ? head.index + 1 : head.index;
  table.Erase(erase_begin, erase_end - erase_begin);
  AddToCount(node, first - end);
}

using Box = std::array<double, 4>;

Box ReadBox(CosValue box) {
  Box numbers;
  return box.AsArray().ReadNumbers(numbers) ? numbers : Box{0, 0, 612, 792};
}

}  // namespace

void PDPageTreeInsertPages(PDDoc doc, int32_t position, std::span<const CosObj> pages) {
  const int32_t page_count = PDDocGetNumPages(doc);
  Require(std::ssize(pages) <= INT32_MAX - page_count, kErrNumberOutOfRange);
  const int32_t first = std::clamp(position, 0, page_count);
  for (size_t i = 0; i < pages.size(); ++i) {
    const auto inserted = static_cast<int32_t>(i);
    InsertPage(doc, first + inserted, page_count + inserted, pages[i]);
  }
}

Vector<CosDict> PDPageTreeRemovePages(PDDoc doc, int32_t first, int32_t count) {
  Vector<CosDict> removed;
  Vector<PageTreeStep> path;
  for (int32_t number = first; number < first + count; ++number) {
    path.clear();
    const CosValue page = PDPageTreeFindPage(doc, number, &path);
    Require(!path.empty(), kErrBadPageTreeNode);
    if (!ReadableDict(page)) continue;
    // Some files show one dictionary as several pages.
    const CosDict parent = path.back().node;
    const CosDict claimed_parent = CosDict(page).FindDict(atoms::Parent);
    const bool is_elsewhere = doc->page_index.Of(parent).ListsTwice(page) ||
                              (claimed_parent && claimed_parent != parent &&
                               doc->page_index.Of(claimed_parent).IndexOf(page));
    if (!is_elsewhere) removed.push_back(page);
  }

  doc->page_count.reset();
  doc->pages_changed = true;
  Prune(doc->page_index, doc->pages, first, first + count);
  for (const CosDict page : removed) page.Remove(atoms::Parent);
  doc->page_index.AcceptEdits(doc->cos);
  return removed;
}

InheritedAttributes::InheritedAttributes(CosDict page)
    : resources_(PDGetInheritedAttr(page, atoms::Resources)),
      media_box_(PDGetInheritedAttr(page, atoms::MediaBox)),
      crop_box_(PDGetInheritedAttr(page, atoms::CropBox)),
      rotation_(PDGetInheritedAttr(page, atoms::Rotate).AsInt().value_or(0)) {}

void InheritedAttributes::ApplyGeometry(CosDict page) const {
  const InheritedAttributes now(page);
  if (now.rotation_ != rotation_) page.PutInt(atoms::Rotate, rotation_);
  if (!now.media_box_ || ReadBox(now.media_box_) != ReadBox(media_box_)) {
    page.Put(atoms::MediaBox, CopyBox(page.Doc(), media_box_));
  }
  // The crop box defaults to the media box, which by now is the same on both sides.
  const CosValue crop_box = crop_box_ ? crop_box_ : media_box_;
  if (ReadBox(now.crop_box_ ? now.crop_box_ : media_box_) != ReadBox(crop_box)) {
    page.Put(atoms::CropBox, CopyBox(page.Doc(), crop_box));
  }
}

CosArray CopyBox(CosDoc doc, CosValue box) { return CosArray::NewNumbers(doc, ReadBox(box)); }

}  // namespace zolf
