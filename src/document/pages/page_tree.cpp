/*
 * Turns page numbers into page dictionaries and back, and counts pages. Going down, each node's
 * table gives the kid that holds the number; going up, the pages before each ancestor are added
 * along /Parent. While a linearized file has a serving reader, its hints are tried first and the
 * tree is the fallback. Depth limits and sets of visited nodes turn loops in damaged trees into
 * errors, and missing counts are mended on the way, so even a read can write to the document.
 */
#include "document/pages/page_tree.h"

#include <algorithm>

#include "document/document.h"
#include "document/objects.h"
#include "document/pages/page_errors.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "zolf/page_edit.h"

using namespace zolf;

namespace zolf {
namespace {

// Some writers leave a node without pages, and then without /Kids too.
int32_t CountLeaf(CosDict leaf) {
  return leaf.FindInt(atoms::Count) == 0 && !leaf.HasName(atoms::Type, atoms::Page) ? 0 : 1;
}

// A tree that is sound must not count as changed.
void PutIfOther(CosDict node, KSAtom key, CosValue value) {
  if (node.Get(key) != value) node.Put(key, value);
}

int32_t Recount(CosDict node, CosObjSet& visited, int depth) {
  const bool is_leaf = !node.Has(atoms::Kids);
  if (node.IsDict() && !node.Has(atoms::Type)) {
    node.PutName(atoms::Type, is_leaf ? atoms::Page : atoms::Pages);
  }
  if (is_leaf) return CountLeaf(node);

  // A node met a second time, through a loop or a shared subtree, raises here before its kids are
  // counted again.
  Require(depth < limits::kPageTreeDepth && visited.insert(node).second, kErrBadPageTreeNode);
  int64_t count = 0;
  for (const CosValue entry : node.FindArray(atoms::Kids)) {
    const CosDict kid = ReadableDict(entry);
    count += Recount(kid, visited, depth + 1);
    // /Parent has to be a reference, which a direct node cannot be the target of, so its kids keep
    // what they have.
    if (kid.IsDict() && node.IsIndirect()) PutIfOther(kid, atoms::Parent, node);
  }
  Require(count <= INT32_MAX, kErrBadPageTreeNode);
  PutIfOther(node, atoms::Count, CosValue::Int(static_cast<int32_t>(count)));
  return static_cast<int32_t>(count);
}

int32_t CountDocumentPages(PDDoc doc) {
  LinearizedReader* reader = ServingReader(doc);
  const int32_t hinted = reader ? reader->PageCount() : -1;
  if (hinted >= 0) return hinted;
  return doc->pages.IsDict() ? PDPageTreeCountPages(doc->pages) : 0;
}

int32_t NumberByParents(PDDoc doc, CosDict page) {
  doc->page_index.Refresh(doc->cos);
  int64_t number = 0;
  CosDict node = page;
  // The root may claim a parent too.
  for (int depth = 0; node != doc->pages; ++depth) {
    const CosDict parent = node.FindDict(atoms::Parent);
    if (!parent) break;
    KidTable& table = doc->page_index.Of(parent);
    // For a page at index 2 after two single pages, in a node that follows 5 pages under the root,
    // this adds 2 and then 5, which gives number 7.
    number += table.PagesBefore(table.IndexOf(node).value_or(table.kids().size()));
    Require(depth < limits::kPageTreeDepth, kErrBadPageTreeNode);
    node = parent;
  }
  Require(number < CountDocumentPages(doc), kErrBadPageTreeNode);
  return static_cast<int32_t>(number);
}

}  // namespace

bool PDPageTreeIsLeaf(CosValue node) { return !ReadableDict(node).Has(atoms::Kids); }

int32_t PDPageTreeCountPages(CosValue node) {
  const CosDict dict = ReadableDict(node);
  if (!dict.Has(atoms::Kids)) return CountLeaf(dict);
  const int32_t count = dict.FindInt(atoms::Count).value_or(0);
  // A negative count is taken as 0 without a recount.
  return count == 0 ? PDPageTreeRepairCounts(dict) : std::max(count, 0);
}

int32_t PDPageTreeRepairCounts(CosDict node) {
  CosObjSet visited;
  return Recount(node, visited, 0);
}

CosValue PDPageTreeFindPage(PDDoc doc, int32_t number, Vector<PageTreeStep>* path) {
  doc->page_index.Refresh(doc->cos);
  CosValue node = doc->pages;
  for (int depth = 0; !PDPageTreeIsLeaf(node); ++depth) {
    Require(depth < limits::kPageTreeDepth, kErrBadPageTreeNode);
    KidTable& table = doc->page_index.Of(node);
    const KidTable::Span span = table.Locate(number);
    if (path) path->push_back({node, span.index});
    node = table.kids()[span.index];
    // The number becomes relative to the kid: under a root whose kids hold 4, 3 and 5 pages,
    // number 5 leads to kid 1 and goes on as 1.
    number -= span.first;
  }
  // A leaf holds one page at most, so a remainder means that there is no such page, as when the
  // root itself is a leaf and page 1 is asked for.
  Require(number == 0, kErrBadPageTreeNode);
  return node;
}

CosDict PDPageTreeGetPageObj(PDDoc doc, int32_t number) {
  Require(number >= 0 && number < CountDocumentPages(doc), kErrBadParameter);
  const WaitUnlessStrict waiting(doc);
  CosDict page;
  if (LinearizedReader* reader = ServingReader(doc)) {
    const KSErrorCode error = Try([&] { page = reader->PageDict(number); });
    // Lacking memory or bytes, or a stop by the user, would hit the tree walk as well, so these
    // are raised. After other errors the tree gets its turn.
    if (IsPassingError(error)) Raise(error);
    if (page.IsDict()) return page;
  }
  const bool found = TryPageRead([&] {
    page = PDPageTreeFindPage(doc, number);
    Require(page.IsDict(), kErrBadPage);
  });
  // `page` may already hold something that is no dictionary when the check raises, so it is not
  // returned then.
  return found ? page : CosDict();
}

int32_t PDPageTreeIndexOfPage(CosDict page) {
  const PDDoc doc = FindDocument(page);
  if (!doc) return kNoPage;
  if (LinearizedReader* reader = ServingReader(doc)) {
    if (const int32_t hinted = reader->PageNumber(page); hinted >= 0) return hinted;
  }
  const WaitUnlessStrict waiting(doc);
  return page.FindDict(atoms::Parent) ? NumberByParents(doc, page) : kNoPage;
}

CosValue PDGetInheritedAttr(CosDict node, KSAtom key) {
  // The pages of a linearized file inherit nothing (ISO 32000-1, F.3.10), and its page tree comes
  // last. So a page that looks complete does not wait for that.
  if (!node.Has(key) && node.Has(atoms::MediaBox) && node.Has(atoms::Resources)) {
    const PDDoc doc = FindDocument(node);
    if (doc && ServingReader(doc)) return {};
  }
  // A damaged file's /Parent chain can loop.
  for (int depth = 0; node && depth <= limits::kPageTreeDepth; ++depth) {
    if (const auto value = node.Find(key)) return *value;
    node = node.FindDict(atoms::Parent);
  }
  return {};
}

PageRange PDDocCheckPageRange(PDDoc doc, int32_t first, int32_t last) {
  const int32_t count = PDDocGetNumPages(doc);
  // `last` is settled first, while `first` still shows kPDAllPages. In a document of 10 pages, 4
  // to kPDLastPage gives 4 to 9. Without pages `last` becomes -1 and the check below raises.
  if (first == kPDAllPages || last == kPDLastPage) last = count - 1;
  if (first == kPDAllPages) first = 0;
  Require(0 <= first && first <= last && last < count, kErrBadParameter);
  return {first, last};
}

}  // namespace zolf

int32_t PDDocGetNumPages(PDDoc doc) {
  return Guard([&] {
    if (!Checked(doc).page_count) {
      // Until listeners have heard of the document it shows no pages, and that 0 stands until
      // pages are added or removed.
      doc->page_count = doc->announced || doc->pages_changed ? CountDocumentPages(doc) : 0;
    }
    return *doc->page_count;
  });
}

CosObj PDDocGetPageObjByNum(PDDoc doc, int32_t number) {
  return Guard([&] {
    PDDocCheckValid(doc);
    // Must exist before the look-up, which reads the setting to decide whether to wait for bytes.
    // Errors then raise instead, and the Try below turns them into the null object; an invalid
    // document is checked outside it.
    const StrictPageErrors strict;
    CosObj page = kCosNullObj;
    Try([&] { page = PDPageTreeGetPageObj(doc, number).handle(); });
    return page;
  });
}

int32_t PDPageNumFromCosObj(CosObj page) {
  return Guard([&] { return PDPageTreeIndexOfPage(page); });
}
