#include "document/pages/page_tree_edit.h"

#include <algorithm>
#include <array>

#include "document/document.h"
#include "document/objects.h"
#include "document/pages/page_tree.h"
#include "runtime/error.h"

namespace zolf {
namespace {

constexpr int32_t kMaxKids = 10;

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

// Where the groups begin, and the last ends, when `size` kids are spread evenly over as few nodes
// as can hold them. The larger groups lie on the side of `grown_at`.
Vector<int32_t> GroupBounds(int32_t size, int32_t grown_at) {
  const int64_t groups = (size + kMaxKids - 1) / kMaxKids;
  const int64_t rounding = grown_at <= size / 2 ? groups - 1 : 0;
  Vector<int32_t> bounds;
  for (int64_t i = 0; i <= groups; ++i)
    bounds.push_back(static_cast<int32_t>((i * size + rounding) / groups));
  return bounds;
}

// The node keeps the first group of its kids; the others go to new nodes beside it.
void SplitNode(CosDoc doc, PageTreeStep step, PageTreeStep parent) {
  const CosArray kids = step.node.FindArray(atoms::Kids);
  if (kids.size() <= kMaxKids) return;
  const Vector<int32_t> bounds = GroupBounds(kids.size(), step.index);
  Vector<CosObj> siblings;
  int32_t moved = 0;
  for (size_t i = 1; i + 1 < bounds.size(); ++i) {
    const CosDict sibling = NewNode(doc, kids, bounds[i], bounds[i + 1], step.node);
    SetParent(sibling, parent.node);
    moved += *sibling.FindInt(atoms::Count);
    siblings.push_back(sibling);
  }
  parent.node.FindArray(atoms::Kids).InsertRange(parent.index + 1, siblings);
  kids.Resize(bounds[1]);
  AddToCount(step.node, -moved);
}

// The root keeps its identity, so the tree grows beneath it.
void SplitRoot(CosDoc doc, PageTreeStep root) {
  const CosArray kids = root.node.FindArray(atoms::Kids);
  while (kids.size() > kMaxKids) {
    const Vector<int32_t> bounds = GroupBounds(kids.size(), root.index);
    Vector<CosObj> nodes;
    for (size_t i = 0; i + 1 < bounds.size(); ++i) {
      nodes.push_back(NewNode(doc, kids, bounds[i], bounds[i + 1], {}));
      SetParent(nodes.back(), root.node);
    }
    kids.InsertRange(0, nodes);
    kids.Resize(static_cast<int32_t>(nodes.size()));
  }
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
  doc->page_index.Refresh(doc->cos);
  const Vector<PageTreeStep> path = FindGap(doc, position, page_count);

  doc->page_count.reset();
  for (const CosObj page : pages) SetParent(page, path.back().node);
  path.back().node.FindArray(atoms::Kids).InsertRange(path.back().index, pages);
  for (const PageTreeStep& step : path) {
    AddToCount(step.node, static_cast<int32_t>(pages.size()));
    doc->page_index.Forget(step.node);
  }
  // The pages are in. A tree that cannot be balanced, for a damaged sibling say, is only slower.
  const KSErrorCode error = Try([&] {
    for (size_t level = path.size() - 1; level > 0; --level) {
      SplitNode(doc->cos, path[level], path[level - 1]);
    }
    SplitRoot(doc->cos, path.front());
  });
  if (error) {
    Try([&] { PDPageTreeRepairCounts(doc->pages); });
  } else {
    doc->page_index.AcceptEdits(doc->cos);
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
