// The nearest structure element to a point, over the points of a page's tagged content.
#include "content/marked/struct_elems_at_points.h"

#include "content/marked/page_points.h"
#include "cos/objects/document_access.h"
#include "interactive/annotations/review.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "runtime/slots.h"
#include "structure/per_page_cache.h"
#include "zolf/page.h"

namespace zolf {
namespace {

// How many pages' points a thread keeps.
constexpr uint64_t kCachedPages = 16;

// The points of one page and the elements they belong to, as they were when the document had
// made `changes` changes; any later change to its content or structure may have moved them.
struct PagePointSet : KSAlloc {
  ~PagePointSet() {
    if (set) PDPointDataSetDestroy(set);
  }
  uint64_t changes = 0;
  CosObj page = kCosNullObj;
  Vector<CosObj> elements;
  CPointDataSet* set = nullptr;  // null for a page without tagged content
};

struct StructPointCache {
  static constexpr Layer kLayer = Layer::kContent;

  StructPointCache() : cache(PDPerPageCacheNew(kCachedPages)) {}
  ~StructPointCache() {
    if (cache) PDPerPageCacheDestroy(cache);
  }
  StructPointCache(const StructPointCache&) = delete;
  StructPointCache& operator=(const StructPointCache&) = delete;

  CPerPageCache* cache;
};

void KeepPoint(void*) {}  // the set's records own nothing
void DestroyPagePoints(void* points) { delete static_cast<PagePointSet*>(points); }

// Null when the page has no tagged content.
PagePointSet* PointsOf(PDPage page) {
  CPerPageCache* cache = ThreadSlot<StructPointCache>().cache;
  if (!cache) {
    KSAssertFailed(__FILE__, __LINE__, "pPerPageCache != NULL");
    return nullptr;
  }
  const PDDoc doc = PDPageGetDoc(page);
  const int32_t number = PDPageGetNumber(page);
  const uint64_t changes = CosDocChangeCounter(PDDocGetCosDoc(doc));
  const CosObj dict = PDPageGetCosObj(page);
  PDPerPageCacheEntryRec entry{};
  if (PDPerPageCacheLookup(cache, doc, number, &entry)) {
    auto* known = static_cast<PagePointSet*>(entry.clientData);
    if (known->changes == changes && known->page == dict) return known->set ? known : nullptr;
  }
  // A stale entry is replaced, also by one that records a page without tagged content.
  const Vector<StructElementPoint> points = CollectPagePoints(page);
  auto owned = std::make_unique<PagePointSet>();
  owned->changes = changes;
  owned->page = dict;
  owned->elements.reserve(points.size());
  Vector<PDPointDataRec> records;
  records.reserve(points.size());
  for (const StructElementPoint& point : points) {
    owned->elements.push_back(point.element);
    records.push_back({point.point, KeepPoint, &owned->elements.back()});
  }
  if (!records.empty()) owned->set = PDPointDataSetNew(records.data(), records.size());
  // The cache owns the set once it has taken it.
  const PDPerPageCacheEntryRec made{DestroyPagePoints, owned.get()};
  PDPerPageCacheAdd(cache, doc, number, &made);
  PagePointSet* set = owned.release();
  return set->set ? set : nullptr;
}

bool IsAnnotElement(PDSElement element, PDSRoleMap map) {
  const KSAtom type = PDSElementGetType(element);
  return type == atoms::Annot ||
         (!CosValue(map).IsNull() && PDSRoleMapDoesMap(map, type, atoms::Annot));
}

// The element itself, or the first ancestor of an Annot element that is of another type.
PDSElement OwnerOtherThanAnnot(PDSElement element, PDSRoleMap map) {
  for (size_t depth = 0; !CosValue(element).IsNull() && IsAnnotElement(element, map); ++depth) {
    if (depth >= limits::kStructureDepth) return kCosNullObj;
    PDSElement parent = kCosNullObj;
    KSBool parent_is_root = false;
    PDSElementGetParent(element, &parent, &parent_is_root);
    if (parent_is_root) return kCosNullObj;
    element = parent;
  }
  return element;
}

}  // namespace

PDSElement PDPageFindStructElemAtPoint(PDPage page, KSFixed x, KSFixed y) {
  Require(page, kErrBadParameter);
  PagePointSet* points = PointsOf(page);
  // The set reports a page without tagged content to the assertion hook.
  const PDPointDataRec nearest = PDPointDataSetFindNearest(points ? points->set : nullptr, {x, y});
  if (!nearest.clientData) {
    return kCosNullObj;
  }
  return *static_cast<const CosObj*>(nearest.clientData);
}

void PDPageEnumAnnotStructElems(PDPage page, PDAnnotStructElemProc proc, void* client_data) {
  Require(page && proc, kErrBadParameter);
  PDSTreeRoot root = kCosNullObj;
  if (!PDDocGetStructTreeRoot(PDPageGetDoc(page), &root)) return;
  PDSRoleMap map = kCosNullObj;
  if (!PDSTreeRootGetRoleMap(root, &map)) map = kCosNullObj;
  const int32_t count = PDPageGetNumAnnots(page);
  for (int32_t index = 0; index < count; ++index) {
    const PDAnnot annot = PDPageGetAnnot(page, index);
    if (PDAnnotGetSubtype(annot) == atoms::Popup) continue;
    if (PDPageGetAnnotInReplyTo(page, annot)) continue;
    if (CosDict(PDAnnotGetCosObj(annot)).Get(atoms::StructParent).IsDict()) continue;
    KSFixedRect rect;
    PDAnnotGetRect(annot, &rect);
    const KSFixed x = static_cast<KSFixed>((int64_t{rect.left} + rect.right) / 2);
    const KSFixed y = static_cast<KSFixed>((int64_t{rect.top} + rect.bottom) / 2);
    const PDSElement nearest = PDPageFindStructElemAtPoint(page, x, y);
    if (!proc(annot, OwnerOtherThanAnnot(nearest, map), -1, client_data)) return;
  }
}

}  // namespace zolf
