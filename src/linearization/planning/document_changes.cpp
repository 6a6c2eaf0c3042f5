#include "linearization/planning/document_changes.h"

#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

void EnsureType(CosDict dict, KSAtom type) {
  if (!dict.HasName(atoms::Type, type)) dict.PutName(atoms::Type, type);
}

class AttributePusher {
 public:
  explicit AttributePusher(CosDoc doc) : doc_(doc) {}

  // A root without Kids is the document's only page.
  Vector<CosDict> Run(CosDict catalog) {
    const CosDict root = catalog.FindDict(atoms::Pages);
    Require(root.IsDict(), kErrBadPageTreeNode);
    if (root.FindArray(atoms::Kids)) {
      VisitNode(root, {}, 0);
    } else {
      const CosArray holder = CosArray::New(doc_, {root});
      VisitPage(OwnPage(holder, 0), {});
      catalog.Put(atoms::Pages, holder[0]);
    }
    return std::move(pages_);
  }

 private:
  struct Attributes {
    CosValue media_box;
    CosValue crop_box;
    CosValue resources;
    CosValue rotate = CosValue::Int(0);
  };

  void VisitNode(CosDict node, Attributes inherited, int depth) {
    Require(depth < limits::kPageTreeDepth && seen_.insert(node).second, kErrBadPageTreeNode);
    EnsureType(node, atoms::Pages);
    Vector<KSAtom> own_keys;
    const auto take = [&](KSAtom key, bool (CosValue::*fits)() const, CosValue& attribute) {
      if (!(node.Get(key).*fits)()) return;
      attribute = node.Get(key);
      own_keys.push_back(key);
    };
    take(atoms::MediaBox, &CosValue::IsArray, inherited.media_box);
    take(atoms::CropBox, &CosValue::IsArray, inherited.crop_box);
    take(atoms::Resources, &CosValue::IsDict, inherited.resources);
    take(atoms::Rotate, &CosValue::IsNumber, inherited.rotate);

    const CosArray kids = node.FindArray(atoms::Kids);
    for (int32_t i = 0; i < kids.size(); ++i) {
      const CosDict kid = kids[i];
      if (kid.FindArray(atoms::Kids)) {
        VisitNode(kid, inherited, depth + 1);
      } else if (kid.IsDict()) {
        VisitPage(OwnPage(kids, i), inherited);
      }
    }
    // Only now, so that a failure leaves no page without its attributes.
    for (const KSAtom key : own_keys) node.Remove(key);
  }

  // The hint tables find a page by its object number, so a dictionary that is direct, or listed
  // twice, is replaced by a copy.
  CosDict OwnPage(CosArray kids, int32_t index) {
    const CosDict page = kids[index];
    if (page.IsIndirect() && seen_.insert(page).second) return page;
    const CosDict copy = CosDict::New(doc_, CosKind::kIndirect);
    for (const CosEntry& entry : page.Entries()) copy.Put(entry.key, Copy(entry.value));
    kids.Put(index, copy);
    return copy;
  }

  void VisitPage(CosDict page, const Attributes& inherited) {
    EnsureType(page, atoms::Page);
    if (!page.Has(atoms::MediaBox)) {
      page.Put(atoms::MediaBox, inherited.media_box ? Copy(inherited.media_box) : NewLetterBox());
    }
    if (!page.Has(atoms::CropBox)) {
      page.Put(atoms::CropBox,
               Copy(inherited.crop_box ? inherited.crop_box : page.Get(atoms::MediaBox)));
    }
    if (!page.Has(atoms::Resources)) {
      page.Put(atoms::Resources,
               inherited.resources ? Copy(inherited.resources) : CosDict::New(doc_));
    }
    if (!page.Has(atoms::Rotate)) page.Put(atoms::Rotate, inherited.rotate);
    pages_.push_back(page);
  }

  CosValue Copy(CosValue value) const {
    return value.IsIndirect() ? value : CosValue(CosObjCopy(value, doc_, /*copy_indirect=*/false));
  }

  CosValue NewLetterBox() const {
    const CosValue zero = CosValue::Int(0);
    return CosArray::New(doc_, {zero, zero, CosValue::Int(612), CosValue::Int(792)});
  }

  const CosDoc doc_;
  CosObjSet seen_;
  Vector<CosDict> pages_;
};

class DestinationChecker {
 public:
  explicit DestinationChecker(std::span<const CosDict> pages)
      : pages_(pages.begin(), pages.end()), count_(static_cast<int64_t>(pages.size())) {}

  // Takes a destination or an action. Named destinations are not looked up.
  bool IsDead(CosValue target) const {
    const CosDict action = target;
    const CosArray destination =
        action.HasName(atoms::S, atoms::GoTo) ? action.Get(atoms::D) : target;
    if (!destination) return false;
    // A page's index stands only in a link to another file, but readers follow it here too, and
    // such a link must not be lost while the page is there.
    const CosValue page = destination[0];
    if (page.IsInteger()) {
      const int64_t index = *page.AsInt64();
      return index < 0 || index >= count_;
    }
    return !pages_.contains(CosDict(page));
  }

  // An item's Dest is its target when it has one, as readers take it.
  void CheckItem(CosDict item) const {
    if (!IsDead(item.Find(atoms::Dest).value_or(item.Get(atoms::A)))) return;
    item.Remove(atoms::A);
    item.Remove(atoms::Dest);
  }

  void CheckOutline(CosDict root) const {
    CosObjSet seen;
    for (Vector<CosDict> pending = {root}; !pending.empty();) {
      const CosDict item = pending.back();
      pending.pop_back();
      if (!item || !seen.insert(item).second) continue;
      CheckItem(item);
      pending.insert(pending.end(), {item.FindDict(atoms::Next), item.FindDict(atoms::First)});
    }
  }

 private:
  const CosObjSet pages_;
  const int64_t count_;
};

}  // namespace

Vector<CosDict> PushDownPageAttributes(CosDict catalog) {
  return AttributePusher(catalog.Doc()).Run(catalog);
}

void RemoveDeadDestinations(CosDict catalog, std::span<const CosDict> pages) {
  const DestinationChecker checker(pages);
  if (checker.IsDead(catalog.Get(atoms::OpenAction))) catalog.Remove(atoms::OpenAction);
  checker.CheckOutline(catalog.FindDict(atoms::Outlines));
  for (const CosDict page : pages) {
    for (const CosDict annot : page.FindArray(atoms::Annots)) {
      if (annot.HasName(atoms::Subtype, atoms::Link)) checker.CheckItem(annot);
    }
  }
}

}  // namespace zolf
