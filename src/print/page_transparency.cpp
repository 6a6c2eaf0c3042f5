#include "print/page_transparency.h"

#include <optional>
#include <set>

#include "cos/objects/views.h"
#include "render/interpreter/run_context.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"
#include "zolf/page.h"

namespace zolf::print {
namespace {

// Where a page's resources name transparency, used or not: a flattened document keeps none. A
// transparency group of opaque content changes nothing that shows, so a page whose only mentions
// are groups loses them and keeps its content; any other mention has the page flattened.
class TransparencyMention {
 public:
  enum class Look { kGroups, kOthers, kStripGroups };
  explicit TransparencyMention(Look look) : look_(look) {}

  // Whether the page or what its resources reach mentions what `look` seeks; when stripping, false
  // and with the groups gone.
  bool InPage(CosDict page) {
    if (Group(page)) return true;
    return InResources(FindResources(page), 0);
  }

 private:
  // Whether `dict` counts, having lost its group when stripping.
  bool Group(CosDict dict) {
    if (look_ == Look::kOthers || !HasTransparencyGroup(dict)) return false;
    if (look_ == Look::kGroups) return true;
    dict.Remove(atoms::Group);
    return false;
  }

  static bool Below1(CosDict dict, KSAtom key) {
    const std::optional<double> value = dict.FindNumber(key);
    return value && *value < 1;
  }

  // A soft mask, an alpha below 1 or a blend mode that is not normal.
  bool State(CosDict state) {
    if (!state || look_ != Look::kOthers) return false;
    const CosValue mask = state.Get(atoms::SMask);
    if (!mask.IsNull() && !mask.IsName(atoms::None)) return true;
    if (Below1(state, atoms::ca) || Below1(state, atoms::CA)) return true;
    CosValue mode = state.Get(atoms::BM);
    if (const CosArray modes = mode.AsArray(); modes && modes.size() > 0) mode = modes.Get(0);
    return !mode.IsNull() && !mode.IsName(atoms::Normal) && !mode.IsName(atoms::Compatible);
  }

  // An image's soft mask, a shading pattern's graphics state, or whatever the resources of a form,
  // a tiling pattern or a Type 3 font mention. Each indirect resource is looked at once.
  bool Item(CosValue value, int depth) {
    if (value.IsIndirect()) {
      const uint32_t id = CosObjGetID(value.handle());
      if (!seen_.insert(id).second) return false;  // seen, or a resource that uses itself
    }
    const CosDict node = value.AsDict();
    if (!node) return false;
    if (node.HasName(atoms::Subtype, atoms::Image)) {
      if (look_ != Look::kOthers) return false;
      const std::optional<double> in_data = node.FindNumber(atoms::SMaskInData);
      return !node.Get(atoms::SMask).IsNull() || (in_data && *in_data > 0);
    }
    if (node.HasName(atoms::Subtype, atoms::Form)) {
      return Group(node) || InResources(node.FindDict(atoms::Resources), depth + 1);
    }
    const std::optional<int32_t> pattern = node.FindInt(atoms::PatternType);
    if (pattern == 2) return State(node.FindDict(atoms::ExtGState));
    if (pattern == 1 || node.HasName(atoms::Subtype, atoms::Type3)) {
      return InResources(node.FindDict(atoms::Resources), depth + 1);
    }
    return false;
  }

  bool InResources(CosDict resources, int depth) {
    if (!resources || depth >= limits::kObjectNesting) return false;
    for (const auto& [name, state] : resources.FindDict(atoms::ExtGState)) {
      if (State(state.AsDict())) return true;
    }
    for (const KSAtom category : {atoms::XObject, atoms::Pattern, atoms::Font}) {
      for (const auto& [name, value] : resources.FindDict(category)) {
        if (Item(value, depth)) return true;
      }
    }
    return false;
  }

  std::set<uint32_t> seen_;
  Look look_;
};

}  // namespace

bool HasTransparencyGroup(CosDict dict) {
  return dict.FindDict(atoms::Group).HasName(atoms::S, atoms::Transparency);
}

void StripTransparencyGroup(CosDict dict) {
  if (HasTransparencyGroup(dict)) dict.Remove(atoms::Group);
}

PageWork WorkOn(PDPage page) {
  const CosDict dict(PDPageGetCosObj(page));
  if (PDPageHasTransparency(page, true) || PDPageHasOverprintExt(page) ||
      TransparencyMention(TransparencyMention::Look::kOthers).InPage(dict)) {
    return PageWork::kFlatten;
  }
  return TransparencyMention(TransparencyMention::Look::kGroups).InPage(dict)
             ? PageWork::kStripGroups
             : PageWork::kNone;
}

void StripTransparencyGroups(CosObj page) {
  TransparencyMention(TransparencyMention::Look::kStripGroups).InPage(CosDict(page));
}

void PDFormStripTransparency(CosObj object) {
  // A form is a stream, whose dictionary this edits; a bare dictionary is taken as well.
  const CosDict form(object);
  if (!form) return;
  StripTransparencyGroup(form);
  const CosDict resources = form.FindDict(atoms::Resources);
  for (const auto& [name, value] : resources.FindDict(atoms::ExtGState)) {
    const CosDict state = value.AsDict();
    for (const KSAtom key : {atoms::SMask, atoms::CA, atoms::ca, atoms::BM, atoms::AIS}) {
      if (state.Has(key)) state.Remove(key);
    }
  }
  for (const auto& [name, value] : resources.FindDict(atoms::XObject)) {
    const CosDict xobject = value.AsDict();
    if (xobject.HasName(atoms::Subtype, atoms::Image)) {
      if (xobject.Has(atoms::SMask)) xobject.Remove(atoms::SMask);
      if (xobject.Has(atoms::SMaskInData)) xobject.Remove(atoms::SMaskInData);
    } else if (xobject.HasName(atoms::Subtype, atoms::Form)) {
      StripTransparencyGroup(xobject);  // its own forms stay as they are
    }
  }
}

void PDAnnotStripTransparency(CosObj object) {
  const CosDict annot(object);
  if (!annot.IsDict()) return;
  if (annot.Has(atoms::CA)) annot.Remove(atoms::CA);
  const CosDict appearances = annot.FindDict(atoms::AP);
  for (const KSAtom kind : {atoms::N, atoms::R, atoms::D}) {
    const CosValue face = appearances.Get(kind);
    if (face.IsStream()) {
      PDFormStripTransparency(face.handle());
    } else if (face.IsDict()) {
      for (const auto& [state, stream] : face.AsDict()) PDFormStripTransparency(stream.handle());
    }
  }
}

}  // namespace zolf::print
