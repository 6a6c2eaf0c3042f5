#include "cos/graph/resource_enumerator.h"

#include <algorithm>

#include "cos/objects/names.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/format_names.h"
#include "runtime/limits.h"
#include "zolf/cos_doc.h"

namespace zolf {
namespace {

using Kind = CosResourceKind;

constexpr int32_t kTilingPattern = 1;
constexpr int32_t kShadingPattern = 2;
constexpr int32_t kSpotHalftone = 1;
constexpr int32_t kHalftonePerColorant = 5;
constexpr int32_t kStitchingFunction = 3;
constexpr int32_t kTransferComponents = 4;

// Positions in a colour space's array.
constexpr int32_t kBaseSpace = 1;
constexpr int32_t kAlternateSpace = 2;
constexpr int32_t kTintTransform = 3;
constexpr int32_t kAttributes = 4;

std::optional<CosValue> FindEither(CosDict dict, KSAtom preferred, KSAtom other) {
  const std::optional<CosValue> value = dict.Find(preferred);
  return value ? value : dict.Find(other);
}

CosValue InheritedResources(CosDict node) {
  // A damaged file's Parent chain can loop.
  for (int depth = 0; node && depth < limits::kResourceAncestors; ++depth) {
    if (const auto resources = node.Find(atoms::Resources)) return *resources;
    node = node.FindDict(atoms::Parent);
  }
  return {};
}

bool IsPage(CosDict node) {
  const CosValue type = node.Get(atoms::Type);
  return type.IsName() ? type.IsName(atoms::Page) : !node.Has(atoms::Kids);
}

}  // namespace

// The span of any visit, told to the subclass.
class CosResourceEnumerator::Reach {
 public:
  Reach(CosResourceEnumerator& walk, CosValue object) : walk_(walk) { walk_.Entered(object); }
  Reach(const Reach&) = delete;
  Reach& operator=(const Reach&) = delete;
  ~Reach() { walk_.Left(); }

 private:
  CosResourceEnumerator& walk_;
};

// The scope of a first visit; false if the object has had one or the walk has stopped.
class CosResourceEnumerator::Visit {
 public:
  Visit(CosResourceEnumerator& walk, CosValue object) : reach_(walk, object), depth_(walk.depth_) {
    Require(depth_ < limits::kResourceDepth, kErrTooComplex);
    first_ = !walk.stopped_ && object != kCosNullObj && walk.visited_.insert(object).second;
    ++depth_;
  }
  Visit(const Visit&) = delete;
  Visit& operator=(const Visit&) = delete;
  ~Visit() { --depth_; }

  explicit operator bool() const { return first_; }

 private:
  const Reach reach_;
  int& depth_;
  bool first_ = false;
};

std::span<const KSAtom> CosResourceEnumerator::GetCategories() const {
  static constexpr KSAtom kCategories[] = {atoms::ExtGState, atoms::ColorSpace, atoms::Pattern,
                                           atoms::Shading,   atoms::XObject,    atoms::Font,
                                           atoms::Properties};
  return kCategories;
}

void CosResourceEnumerator::EnumResources(CosDict resources) {
  const Reach reach(*this, resources);
  if (!resources) return;
  for (const KSAtom category : GetCategories()) {
    if (stopped_) return;
    const CosDict entries = resources.FindDict(category);
    EnumCategory(entries, category, entries);
  }
}

void CosResourceEnumerator::EnumCategory(CosDict entries, KSAtom category, CosValue category_dict) {
  for (const CosEntry& entry : entries.Entries()) {
    if (stopped_) return;
    if (!EnumResourceEntry(NameObjectOfKey(entry.key), entry.value, category, category_dict))
      return;
  }
}

bool CosResourceEnumerator::EnumResourceEntry(CosValue name, CosValue value, KSAtom category,
                                              CosValue category_dict) {
  switch (category) {
    case atoms::ExtGState:
      EnumExtGState(value);
      break;
    case atoms::ColorSpace:
      EnumColorSpace(name, value);
      break;
    case atoms::Font:
      EnumFont(name, value);
      break;
    case atoms::XObject:
      EnumXObject(value);
      break;
    case atoms::ProcSet:
      EnumProcSet(name, value);
      break;
    case atoms::Shading:
      EnumShading(value);
      break;
    case atoms::Pattern:
      EnumPattern(value);
      break;
    case atoms::Properties:
      EnumProperties(name, value, category_dict);
      for (const CosEntry& entry : CosDict(value).Entries()) {
        if (!stopped_) EnumProperty(NameObjectOfKey(entry.key), entry.value);
      }
      break;
    default:
      break;
  }
  return !stopped_;
}

void CosResourceEnumerator::EnumXObject(CosDict xobject) {
  const CosValue subtype = xobject.Get(atoms::Subtype);
  if (subtype.IsName(atoms::Image)) {
    EnumImage(xobject);
  } else if (subtype.IsName(atoms::Form)) {
    EnumForm(xobject);
  } else if (subtype.IsName(atoms::PS)) {
    EnumPostScript(xobject);
  }
}

void CosResourceEnumerator::EnumFunctions(CosValue functions, Kind role, int32_t most) {
  const CosArray array = functions;
  if (!array && !stopped_) return EnumFunction(functions, role);
  for (int32_t i = 0; i < std::min(array.size(), most) && !stopped_; ++i) {
    EnumFunction(array[i], role);
  }
}

void CosResourceEnumerator::EnumGroupOf(CosDict owner) {
  const CosDict group = owner.FindDict(atoms::Group);
  if (!stopped_ && group.HasName(atoms::S, atoms::Transparency)) EnumGroup(group);
}

void CosResourceEnumerator::EnumFormIfAny(CosDict form) {
  if (!stopped_ && form) EnumForm(form);
}

void CosResourceEnumerator::EnumExtGState(CosDict state) {
  const Visit visit(*this, state);
  if (!visit) return;
  if (const auto function = FindEither(state, atoms::BG2, atoms::BG)) {
    EnumFunction(*function, Kind::kBlackGeneration);
  }
  if (const auto function = FindEither(state, atoms::UCR2, atoms::UCR); function && !stopped_) {
    EnumFunction(*function, Kind::kUndercolorRemoval);
  }
  if (const auto functions = FindEither(state, atoms::TR2, atoms::TR)) {
    EnumFunctions(*functions, Kind::kTransferFunction, kTransferComponents);
  }
  if (const auto halftone = state.Find(atoms::HT); halftone && !stopped_) EnumHalftone(*halftone);
  EnumFormIfAny(state.FindDict(atoms::SMask).Get(atoms::G));
}

void CosResourceEnumerator::EnumColorSpace(CosValue /*name*/, CosValue space) {
  const Visit visit(*this, space);
  if (!visit) return;
  const CosArray array = space;
  const CosValue family = array[0];
  if (family.IsName(atoms::Indexed) || family.IsName(atoms::Pattern)) {
    if (array.size() > kBaseSpace) EnumColorSpace({}, array[kBaseSpace]);
  } else if (family.IsName(atoms::Separation) || family.IsName(atoms::DeviceN)) {
    EnumColorSpace({}, array[kAlternateSpace]);
    if (!stopped_) EnumFunction(array[kTintTransform], Kind::kTintTransform);
  }
  if (family.IsName(atoms::DeviceN)) {
    EnumCategory(CosDict(array[kAttributes]).FindDict(atoms::Colorants), atoms::ColorSpace, array);
  }
}

void CosResourceEnumerator::EnumPattern(CosDict pattern) {
  const Visit visit(*this, pattern);
  if (!visit) return;
  const std::optional<int32_t> type = pattern.FindInt(atoms::PatternType);
  if (type == kTilingPattern) {
    EnumResources(pattern.Get(atoms::Resources));
  } else if (type == kShadingPattern) {
    EnumShading(pattern.Get(atoms::Shading));
    if (const auto state = pattern.Find(atoms::ExtGState); state && !stopped_)
      EnumExtGState(*state);
  }
}

void CosResourceEnumerator::EnumShading(CosDict shading) {
  const Visit visit(*this, shading);
  if (!visit) return;
  EnumColorSpace({}, shading.Get(atoms::ColorSpace));
  if (const auto functions = shading.Find(atoms::Function)) {
    EnumFunctions(*functions, Kind::kShadingFunction, INT32_MAX);
  }
}

void CosResourceEnumerator::EnumImage(CosDict image) {
  const Visit visit(*this, image);
  if (!visit) return;
  if (const auto space = image.Find(atoms::ColorSpace)) EnumColorSpace({}, *space);
  for (const CosDict alternate : image.FindArray(atoms::Alternates)) {
    if (!stopped_) EnumImage(alternate.Get(atoms::Image));
  }
  if (const auto mask = image.Find(atoms::SMask); mask && !stopped_) EnumImage(*mask);
}

void CosResourceEnumerator::EnumForm(CosDict form) {
  const Visit visit(*this, form);
  if (!visit) return;
  EnumResources(form.Get(atoms::Resources));
  EnumGroupOf(form);
}

void CosResourceEnumerator::EnumGroup(CosDict group) {
  const Visit visit(*this, group);
  if (!visit) return;
  if (const auto space = group.Find(atoms::CS)) EnumColorSpace({}, *space);
}

void CosResourceEnumerator::EnumFont(CosValue /*name*/, CosDict font) {
  const Visit visit(*this, font);
  if (!visit || !font.HasName(atoms::Subtype, atoms::Type3)) return;
  if (const CosDict resources = font.FindDict(atoms::Resources)) EnumResources(resources);
  for (const CosEntry& glyph : font.FindDict(atoms::CharProcs).Entries()) {
    const CosDict resources = CosDict(glyph.value).FindDict(atoms::Resources);
    if (resources && !stopped_) EnumResources(resources);
  }
}

void CosResourceEnumerator::EnumHalftone(CosValue halftone) {
  const Visit visit(*this, halftone);
  if (!visit) return;
  const CosDict dict = halftone;
  if (const auto transfer = dict.Find(atoms::TransferFunction)) {
    EnumFunction(*transfer, Kind::kTransferFunction);
  }
  const std::optional<int32_t> type = dict.FindInt(atoms::HalftoneType);
  if (type == kSpotHalftone && !stopped_) {
    EnumFunction(dict.Get(atoms::SpotFunction), Kind::kSpotFunction);
  } else if (type == kHalftonePerColorant) {
    for (const CosEntry& entry : dict.Entries()) {
      const bool is_colorant = entry.key != atoms::Type && entry.key != atoms::HalftoneType &&
                               entry.key != atoms::HalftoneName;
      if (is_colorant && entry.value.AsDict() && !stopped_) EnumHalftone(entry.value);
    }
  }
}

void CosResourceEnumerator::EnumFunction(CosValue function, Kind role) {
  const Visit visit(*this, function);
  const CosDict dict = function;
  if (!visit || dict.FindInt(atoms::FunctionType) != kStitchingFunction) return;
  if (const CosArray parts = dict.FindArray(atoms::Functions))
    EnumFunctions(parts, role, INT32_MAX);
}

void CosResourceEnumerator::EnumAnnot(CosDict annot) {
  const Reach reach(*this, annot);
  const CosDict appearances = annot.FindDict(atoms::AP);
  for (const KSAtom key : {atoms::N, atoms::R, atoms::D}) {
    const CosDict appearance = appearances.Get(key);
    if (appearance.IsStream()) {
      EnumFormIfAny(appearance);
    } else {
      for (const CosEntry& state : appearance.Entries()) EnumFormIfAny(state.value);
    }
  }
  if (!annot.HasName(atoms::Subtype, atoms::Widget)) return;
  const CosDict characteristics = annot.FindDict(atoms::MK);
  for (const KSAtom icon : {atoms::I, atoms::RI, atoms::IX})
    EnumFormIfAny(characteristics.Get(icon));
}

void CosResourceEnumerator::EnumPage(CosDict page) {
  const Visit visit(*this, page);
  if (!visit) return;
  EnumResources(InheritedResources(page));
  EnumGroupOf(page);
  for (const CosValue annot : page.FindArray(atoms::Annots)) {
    if (!stopped_) EnumAnnot(annot);
  }
}

void CosResourceEnumerator::EnumDocument(CosDoc doc) {
  const CosDict catalog = CosDocGetRoot(doc);
  if (const CosDict form = catalog.FindDict(format_names::kFormKey))
    EnumResources(form.Get(atoms::DR));

  Vector<CosValue> pending = {catalog.Get(atoms::Pages)};
  CosObjSet opened;
  while (!pending.empty() && !stopped_) {
    const CosDict node = pending.back();
    pending.pop_back();
    if (!node) continue;
    if (IsPage(node)) {
      EnumPage(node);
    } else if (opened.insert(node).second) {
      const CosArray kids = node.FindArray(atoms::Kids);
      for (int32_t i = kids.size(); i > 0; --i) pending.push_back(kids[i - 1]);
    }
  }
}

}  // namespace zolf
