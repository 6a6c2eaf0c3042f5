#include "print/page_replacement.h"

#include <map>
#include <optional>

#include "cos/objects/views.h"
#include "document/pages/page.h"
#include "document/pages/page_edit.h"
#include "print/page_transparency.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "zolf/annot.h"
#include "zolf/cos_doc.h"
#include "zolf/page.h"
#include "zolf/page_edit.h"

namespace zolf::print {
namespace {

// A flattened page and the page it replaces, by their dictionaries.
struct Replacement {
  CosObj old_page;
  CosObj new_page;
};

// Where the document leads to a page that a flattened page replaces (a bookmark, a link, a named
// destination, the open action), it is to lead to the new page. The places are found once, and
// each replacement takes its own when its old page goes. The page tree's links are its own, and
// the structure that marked the old page's content goes with it.
class PageRetargeting {
 public:
  PageRetargeting(CosDoc cos, const Vector<Replacement>& replacements)
      : replacements_(replacements), places_(replacements.size()) {
    for (size_t k = 0; k < replacements.size(); ++k) {
      by_id_.emplace(CosObjGetID(replacements[k].old_page), k);
    }
    Vector<CosObj> objects;
    CosDocEnumIndirect(
        cos,
        [](CosObj object, CosObj, void* data) -> KSBool {
          static_cast<Vector<CosObj>*>(data)->push_back(object);
          return true;
        },
        &objects);
    // An object that cannot be read leads nowhere.
    for (const CosObj object : objects) {
      if (!Replaced(object)) Try([&] { Walk(CosValue(object), 0); });
    }
  }

  // Points the places of replacement `k` at its new page.
  void Apply(size_t k) const {
    const CosValue page(replacements_[k].new_page);
    for (const Place& place : places_[k]) {
      if (place.in_array) {
        CosArray(place.container).Put(place.index, page);
      } else {
        CosDict(place.container).Put(place.key, page);
      }
    }
  }

 private:
  // An entry of an array, at `index`, or of a dictionary, at `key`.
  struct Place {
    CosObj container;
    bool in_array;
    int32_t index;
    CosName key;
  };

  std::optional<size_t> Replaced(CosObj object) const {
    const auto found = by_id_.find(CosObjGetID(object));
    if (found == by_id_.end() || !CosObjEqual(object, replacements_[found->second].old_page)) {
      return std::nullopt;
    }
    return found->second;
  }
  std::optional<size_t> Leads(CosValue value) const {
    return value.IsIndirect() ? Replaced(value.handle()) : std::nullopt;
  }

  // Into direct values only: each indirect one has its own turn.
  void Walk(CosValue value, int depth) {
    if (depth > limits::kObjectNesting) return;
    if (const CosArray array = value.AsArray()) {
      for (int32_t i = 0; i < array.size(); ++i) {
        const CosValue item = array.Get(i);
        if (const std::optional<size_t> k = Leads(item)) {
          places_[*k].push_back({array.handle(), true, i, CosName(atoms::Kids)});
        } else if (!item.IsIndirect()) {
          Walk(item, depth + 1);
        }
      }
      return;
    }
    const CosDict dict = value.AsDict();
    if (!dict) return;
    for (const CosEntry entry : dict) {
      if (entry.key == CosName(atoms::Kids) || entry.key == CosName(atoms::Parent) ||
          entry.key == CosName(atoms::Pg)) {
        continue;
      }
      if (const std::optional<size_t> k = Leads(entry.value)) {
        places_[*k].push_back({dict.handle(), false, 0, entry.key});
      } else if (!entry.value.IsIndirect()) {
        Walk(entry.value, depth + 1);
      }
    }
  }

  const Vector<Replacement>& replacements_;
  std::map<uint32_t, size_t> by_id_;
  Vector<Vector<Place>> places_;
};

// Moves every annotation of `from` to `to`, in order; each leaves `from` first, as a direct one can
// stand in one list only. Annotations that go onto a flattened page lose their transparency.
void MoveAnnots(PDPage from, PDPage to, bool strip) {
  for (int32_t n = PDPageGetNumAnnots(from); n > 0; --n) {
    const PDAnnot annot = PDPageGetAnnot(from, 0);
    const CosDict dict(PDAnnotGetCosObj(annot));
    // An annotation that names its page names its new one.
    const bool names_page = dict.Has(atoms::P);
    PDPageRemoveAnnot(from, 0);
    if (strip) PDAnnotStripTransparency(dict.handle());
    PDPageAddAnnot(to, -2, annot);
    if (names_page) dict.Put(atoms::P, CosValue(PDPageGetCosObj(to)));
  }
}

// The index of the page whose dictionary is `page`, or -1.
int32_t FindPage(PDDoc doc, CosObj page) {
  for (int32_t i = PDDocGetNumPages(doc) - 1; i >= 0; --i) {
    const SmartPDPage held(doc, i);
    if (CosObjEqual(PDPageGetCosObj(held), page)) return i;
  }
  return -1;
}

// Takes back a replacement that did not finish. Where the old page has gone, its new page has
// taken its place and stays; otherwise the new page gives back what it took and goes. Without a
// record the new page is the one at `fallback`, which nothing has touched.
void UndoReplacement(PDDoc doc, const Replacement* record, int32_t fallback) {
  if (!record) {
    DeleteOwnPages(doc, fallback, fallback);
    return;
  }
  const Replacement& replacement = *record;
  const int32_t old_index = FindPage(doc, replacement.old_page);
  const int32_t new_index = FindPage(doc, replacement.new_page);
  if (old_index < 0 || new_index < 0) return;
  {
    const SmartPDPage made(doc, new_index);
    const SmartPDPage page(doc, old_index);
    MoveAnnots(made, page, false);
  }
  DeleteOwnPages(doc, new_index, new_index);
}

}  // namespace

void ReplaceWithNewPages(PDDoc doc, const Vector<int32_t>& flattened, int32_t last,
                         uint32_t* replaced) {
  Vector<Replacement> replacements;
  size_t placed = 0;
  try {
    replacements.reserve(flattened.size());
    for (size_t k = 0; k < flattened.size(); ++k) {
      const SmartPDPage page(doc, flattened[k]);
      const SmartPDPage made(doc, last + 1 + static_cast<int32_t>(k));
      replacements.push_back({PDPageGetCosObj(page), PDPageGetCosObj(made)});
    }
    const PageRetargeting retargeting(PDDocGetCosDoc(doc), replacements);
    for (; placed < replacements.size(); ++placed) {
      const int32_t i = flattened[placed];
      PDDocMovePage(doc, i, last + 1);
      {
        const SmartPDPage page(doc, i);
        const SmartPDPage made(doc, i + 1);
        MoveAnnots(page, made, true);
      }
      retargeting.Apply(placed);
      PDDocDeletePages(doc, i, i, nullptr, nullptr);
      if (replaced) ++*replaced;
    }
  } catch (...) {
    // From the last, so that a new page found by its index has not been moved by an earlier one.
    for (size_t k = flattened.size(); k-- > placed;) {
      Try([&] {
        UndoReplacement(doc, k < replacements.size() ? &replacements[k] : nullptr,
                        last + 1 + static_cast<int32_t>(k - placed));
      });
    }
    throw;
  }
}

}  // namespace zolf::print
