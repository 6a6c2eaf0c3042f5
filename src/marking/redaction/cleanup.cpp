/*
 * Clears what would still describe redacted content once the page passes have recorded what they
 * changed. The structure walk takes the texts off elements that lead to a recorded marked content
 * number or XObject, and the metadata step strips the recorded objects. All of it reads the
 * records in PassSettings without altering them, so those must be filled first.
 */
#include "marking/redaction/cleanup.h"

#include "cos/objects/integers.h"
#include "cos/objects/views.h"
#include "document/error_log.h"
#include "marking/redaction/coverage.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "zolf/cos_doc.h"

namespace zolf::redaction {
namespace {

class StructurePruner {
 public:
  explicit StructurePruner(const PassSettings& settings) : settings_(settings) {}

  // Whether the element, or a kid of it, describes redacted content; the texts go when it does.
  bool Element(CosDict element, CosObj page, size_t depth) {
    // The visited set ends the walk when kids point back to an ancestor, and the depth limit
    // bounds the recursion.
    if (depth > limits::kStructureDepth || !visited_.insert(element).second) return false;
    // An element without its own Pg takes the page of its nearest ancestor that has one.
    if (const CosDict own_page = element.FindDict(atoms::Pg); own_page.IsDict()) page = own_page;
    bool hit = false;
    const CosValue kids = element.Get(atoms::K);
    if (const CosArray array = kids.AsArray(); kids.IsArray()) {
      // Runs from the end so that RemoveAt leaves the indexes still to come unchanged.
      for (int32_t i = array.size() - 1; i >= 0; --i) {
        const CosValue kid = array.Get(i);
        if (Readable(kid)) {
          // `|=` does not short-circuit: after a first hit the remaining kids must still be
          // visited to lose their own texts.
          hit |= Kid(kid, page, depth);
        } else {
          Unreadable();
          array.RemoveAt(i);
        }
      }
      if (array.size() == 0) element.Remove(atoms::K);
    } else if (Readable(kids)) {
      hit = Kid(kids, page, depth);
    } else if (!kids.IsNull()) {
      Unreadable();
      element.Remove(atoms::K);
    }
    // A hit climbs: if a span holds a redacted number, the span, its paragraph and the elements
    // above lose these texts, since an ancestor's text may repeat the span's. Siblings without a
    // hit keep theirs.
    if (hit) {
      for (const KSAtom key : {atoms::T, atoms::Alt, atoms::E, atoms::ActualText}) {
        element.Remove(key);
      }
    }
    return hit;
  }

 private:
  bool Kid(CosValue kid, CosObj page, size_t depth) {
    if (const auto mcid = kid.AsInt(); kid.IsInteger() && mcid) return Redacted(page, *mcid);
    const CosDict dict = kid.AsDict();
    if (!dict.IsDict()) return false;
    if (dict.HasName(atoms::Type, atoms::MCR)) {
      const CosDict own_page = dict.FindDict(atoms::Pg);
      const auto mcid = FindInteger(dict, atoms::MCID);
      return mcid && Redacted(own_page.IsDict() ? CosObj(own_page) : page, *mcid);
    }
    if (dict.HasName(atoms::Type, atoms::OBJR)) {
      // Being recorded is enough here; the area test of ReconcileXObjects is not applied.
      return settings_.xobject_drawings.contains(dict.Get(atoms::Obj));
    }
    return Element(dict, page, depth + 1);
  }

  // A kid is marked content by its number or a reference, an object reference or an element; any
  // other value describes nothing.
  static bool Readable(CosValue kid) { return kid.IsInteger() || kid.IsDict(); }

  // Such a kid goes from its element, and the document's log says so.
  void Unreadable() const {
    PDDocLogHandled(settings_.doc, kErrBadStructure, __FILE_NAME__, __LINE__);
  }

  // The page is part of the key because marked content numbers start again on each page: number 3
  // changed on one page says nothing of number 3 on another.
  bool Redacted(CosObj page, int32_t mcid) const {
    return settings_.changed_mcids.contains({page, mcid});
  }

  const PassSettings& settings_;
  HashSet<CosObj, CosObjHasher> visited_;
};

}  // namespace

void PruneStructureTree(PDDoc doc, const PassSettings& settings) {
  const CosDict root = CosDict(CosDocGetRoot(PDDocGetCosDoc(doc))).FindDict(atoms::StructTreeRoot);
  if (!root.IsDict()) return;
  StructurePruner pruner(settings);
  // The root itself keeps its entries; only its kids and theirs are pruned.
  const CosValue kids = root.Get(atoms::K);
  if (const CosArray array = kids.AsArray(); kids.IsArray()) {
    for (int32_t i = array.size() - 1; i >= 0; --i) {
      if (const CosDict kid = array.Get(i).AsDict(); kid.IsDict())
        pruner.Element(kid, kCosNullObj, 0);
    }
  } else if (const CosDict kid = kids.AsDict(); kid.IsDict()) {
    pruner.Element(kid, kCosNullObj, 0);
  }
}

// Picks the recorded XObjects whose regions, joined over all their drawings, have an area that
// meets the object's own box.
Vector<CosObj> ReconcileXObjects(const PassSettings& settings) {
  Vector<CosObj> kept;
  for (const auto& [xobject, drawings] : settings.xobject_drawings) {
    if (drawings.empty()) {
      KSAssertFailed(__FILE__, __LINE__, "false");
      continue;
    }
    std::optional<vexel::AreaPath> area;
    for (const RegionList& regions : drawings) {
      std::optional<vexel::AreaPath> drawn;
      for (const Region& region : regions) {
        // A region without an outline leaves the drawing without an area.
        if (!region.outline) {
          // Only this drawing is dropped; the object's other drawings can still supply an area.
          drawn.reset();
          break;
        }
        drawn = drawn ? drawn->Union(*region.outline) : *region.outline;
      }
      if (!drawn || drawn->empty()) continue;
      area = area ? area->Union(drawn->Optimize()) : drawn->Optimize();
    }
    if (!area || area->empty()) continue;
    const vexel::AreaPath whole = area->Optimize();
    const CosDict dict =
        CosStream(xobject) ? CosDict(CosStream(xobject).Attributes()) : CosDict(xobject);
    std::optional<vexel::IntRect> box;
    double bbox[4];
    if (dict.HasName(atoms::Subtype, atoms::Image)) {
      // Image areas are compared in samples: for 200 by 100 the box is 0, 0, 200, 100, so an area
      // from x = 250 to 300 lies apart and the image is left out.
      box = vexel::IntRect{0, 0, dict.FindInt(atoms::Width).value_or(0),
                           dict.FindInt(atoms::Height).value_or(0)};
    } else if (dict.HasName(atoms::Subtype, atoms::Form)) {
      const CosArray numbers = dict.FindArray(atoms::BBox);
      if (numbers.size() >= 4 && numbers.ReadNumbers(std::span(bbox, 4))) {
        // BBox corners may come in any order: [100 50 0 0] gives 0, 0, 100, 50.
        box = vexel::IntRect{
            RoundHalfAway(std::min(bbox[0], bbox[2])), RoundHalfAway(std::min(bbox[1], bbox[3])),
            RoundHalfAway(std::max(bbox[0], bbox[2])), RoundHalfAway(std::max(bbox[1], bbox[3]))};
      }
    } else {
      KSAssertFailed(__FILE__, __LINE__, "false");
    }
    if (box) {
      if (whole.InPath(*box) == vexel::AreaOverlap::kApart) continue;
    } else {
      // With no box to compare against, any area of positive width and height keeps the object.
      const vexel::Rect bounds = whole.GetBoundingBox();
      if (!(bounds.x1 > bounds.x0 && bounds.y1 > bounds.y0)) continue;
    }
    kept.push_back(xobject);
  }
  return kept;
}

void RemoveMetadataOfRecorded(const PassSettings& settings) {
  for (const CosObj object : ReconcileXObjects(settings)) CosDict(object).Remove(atoms::Metadata);
  // These objects lose their metadata without an area test.
  for (const CosObj object : settings.changed_objects) {
    if (CosDict(object)) {
      CosDict(object).Remove(atoms::Metadata);
    } else {
      KSAssertFailed(__FILE__, __LINE__, "false");
    }
  }
}

}  // namespace zolf::redaction
