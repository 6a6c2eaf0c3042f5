/*
 * Maps resource kinds to atoms and PostScript category names, and atoms back to kinds, through one
 * table indexed by kind. Going from a kind is a direct index; going from an atom scans the table,
 * then tries a switch for atoms that have no row, and for XObject looks into the object itself.
 */
#include "cos/graph/resource_kinds.h"

#include <iterator>

#include "cos/objects/views.h"
#include "runtime/atoms.h"

namespace zolf {
namespace {

struct KindRow {
  KSAtom atom;
  const char* name;
};

// In the order of CosResourceKind. A pattern made on the fly, and the unknown kind, have no atom.
constexpr KindRow kKinds[] = {
    {atoms::BG, "Function"},
    {atoms::ColorSpace, "ColorSpace"},
    {atoms::stream, "DataSource"},
    {atoms::ExtGState, "ExtGState"},
    {atoms::Font, "Font"},
    {atoms::Form, "Form"},
    {atoms::ShadingFunction, "FunctionDictionary"},
    {atoms::Halftone, "Halftone"},
    {atoms::Image, "Image"},
    {atoms::InlineImage, "Image"},
    {KSAtomNull, "MadePattern"},
    {atoms::Page, nullptr},
    {atoms::Pattern, "PatternPrototype"},
    {atoms::Function, "Function"},
    {atoms::ProcSet, nullptr},
    {atoms::Properties, nullptr},
    {atoms::PS, "PS"},
    {atoms::Shading, "Shading"},
    {atoms::SpotFunction, "Function"},
    {atoms::TintTransform, "Function"},
    {atoms::TransferFunction, "Function"},
    {atoms::UCR, "Function"},
    {KSAtomNull, nullptr},
};
// Catches a kind added without a row, but not rows in the wrong order, which would silently give a
// kind its neighbour's atom and name.
static_assert(std::size(kKinds) == static_cast<size_t>(CosResourceKind::kUnknown) + 1);

CosResourceKind KindOfXObject(CosDict object) {
  // Subtype2 wins when both keys are present; Subtype counts only without it.
  const CosValue subtype = object.Find(atoms::Subtype2).value_or(object.Get(atoms::Subtype));
  if (subtype.IsName(atoms::Form)) return CosResourceKind::kForm;
  if (subtype.IsName(atoms::Image)) return CosResourceKind::kImage;
  return subtype.IsName(atoms::PS) ? CosResourceKind::kPostScript : CosResourceKind::kUnknown;
}

}  // namespace

KSAtom CosResourceKindAtom(CosResourceKind kind) { return kKinds[static_cast<size_t>(kind)].atom; }

const char* CosResourceKindName(CosResourceKind kind) {
  return kKinds[static_cast<size_t>(kind)].name;
}

CosResourceKind CosResourceKindOf(KSAtom atom, CosObj object) {
  for (size_t row = 0; row < std::size(kKinds); ++row) {
    if (kKinds[row].atom == atom) return static_cast<CosResourceKind>(row);
  }
  // A row holds a single atom, so further keys for a kind are matched here: BG is found in the
  // first row, while BG2 gets here and yields the same kind.
  switch (atom) {
    case atoms::BG2:
      return CosResourceKind::kBlackGeneration;
    case atoms::TR:
    case atoms::TR2:
      return CosResourceKind::kTransferFunction;
    case atoms::UCR2:
      return CosResourceKind::kUndercolorRemoval;
    case atoms::HT:
      return CosResourceKind::kHalftone;
    case atoms::XObject:
      return KindOfXObject(object);
    default:
      return CosResourceKind::kUnknown;
  }
}

}  // namespace zolf
