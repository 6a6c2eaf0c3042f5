// Borders, and the actions of links.
#include <algorithm>

#include "interactive/actions/action.h"
#include "interactive/annotations/annot.h"
#include "interactive/annotations/properties.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/notifications.h"
#include "values/geometry/fixed.h"

using namespace zolf;

namespace zolf {
namespace {

// The places in a /Border array, behind the two corner radii.
constexpr int32_t kWidthIndex = 2;
constexpr int32_t kDashesIndex = 3;

void ReadDashes(CosArray dashes, PDAnnotBorderStyle& style) {
  // Dashes beyond the record's room are dropped, and an item that is not a number becomes 0 but
  // keeps its place. A missing array leaves a count of 0.
  style.dash_count = std::min<int32_t>(dashes.size(), kPDAnnotMaxDashes);
  for (int32_t i = 0; i < style.dash_count; ++i)
    style.dashes[i] = KSDoubleToFixed(dashes[i].AsNumber().value_or(0));
}

CosArray NewDashes(CosDoc doc, const PDAnnotBorderStyle& style) {
  const CosArray dashes = CosArray::New(doc);
  // The bound keeps the loop inside `dashes` when the host's count is too large.
  for (int32_t i = 0; i < std::min<int32_t>(style.dash_count, kPDAnnotMaxDashes); ++i)
    dashes.Append(CosValue::Real(KSFixedToDouble(style.dashes[i])));
  return dashes;
}

// Both forms of the border are written, because PDAnnotGetBorderStyle prefers BS and an old one
// would hide a new Border. Width 2 with dashes 3 and 1 gives /Border [0 0 2 [3 1]] and a BS with W
// 2, S D and D [3 1]. The corner radii are reset to 0.
void WriteBorder(CosDict annot, const PDAnnotBorderStyle& style) {
  const CosDoc doc = annot.Doc();
  const CosValue width = CosValue::Int(style.width);
  const CosArray border = CosArray::New(doc, {CosValue::Int(0), CosValue::Int(0), width});
  const CosDict border_style = CosDict::New(doc, {{atoms::Type, CosValue::Name(atoms::Border)},
                                                  {atoms::W, width},
                                                  {atoms::S, CosValue::Name(style.style)}});
  if (style.style == atoms::D) {
    // Each entry gets a dash array of its own, so neither shares an object with the other.
    border.Append(NewDashes(doc, style));
    border_style.Put(atoms::D, NewDashes(doc, style));
  }
  annot.Put(atoms::Border, border);
  annot.Put(atoms::BS, border_style);
}

}  // namespace

void PDAnnotGetBorderStyle(PDAnnot annot, PDAnnotBorderStyle* style) {
  const CosDict dict = PDAnnotValidate(annot);
  Require(style);
  *style = {sizeof *style, 1, atoms::S, 0, {}};
  // A BS dictionary decides alone: what it lacks comes from the defaults (width 1, solid, no
  // dashes), not from Border.
  if (const CosDict border_style = dict.FindDict(atoms::BS)) {
    style->width = border_style.FindInt(atoms::W).value_or(style->width);
    style->style = border_style.FindName(atoms::S).value_or(style->style);
    if (style->style == atoms::D) ReadDashes(border_style.FindArray(atoms::D), *style);
  } else if (const CosArray border = dict.FindArray(atoms::Border)) {
    style->width = border[kWidthIndex].AsInt().value_or(style->width);
    // A Border array has no style name, so a fourth item is what makes the line dashed. [0 0 2] is
    // solid with width 2, and [0 0 2 [3]] is dashed with one dash of 3.
    if (border.size() > kDashesIndex) {
      style->style = atoms::D;
      ReadDashes(border[kDashesIndex], *style);
    }
  }
}

void PDAnnotSetBorderStyle(PDAnnot annot, const PDAnnotBorderStyle* style) {
  const CosDict dict = PDAnnotValidate(annot);
  Require(style);
  // A host that passes more dashes than the record holds has a fault of its own; only those that
  // fit are written.
  if (style->dash_count > kPDAnnotMaxDashes)
    KSAssertFailed(__FILE__, __LINE__, "dash_count <= kPDAnnotMaxDashes");
  // ChangeAnnot announces Border alone, so the change of BS is announced separately below. The
  // error is held back until then, so that listeners hear of a failure too, and is raised
  // afterwards.
  const KSErrorCode error =
      Try([&] { ChangeAnnot(annot, atoms::Border, [&] { WriteBorder(dict, *style); }); });
  Broadcast(kPDAnnotDidChange, annot, KSAtom{atoms::BS}, error);
  RaiseIfError(error);
}

}  // namespace zolf

void PDLinkAnnotGetBorder(PDAnnot annot, PDLinkAnnotBorder* border) {
  Guard([&] {
    Require(border);
    PDAnnotBorderStyle style;
    // The two corner radii are reported as 0, whatever the Border array says.
    PDAnnotGetBorderStyle(annot, &style);
    *border = {0, 0, style.width, style.dash_count, {}};
    std::ranges::copy(style.dashes, border->dashes);
  });
}

void PDLinkAnnotSetBorder(PDAnnot annot, const PDLinkAnnotBorder* border) {
  Guard([&] {
    Require(border);
    // A count of 0 means a solid line; any other count makes it dashed.
    const KSAtom line = border->dashCount ? atoms::D : atoms::S;
    PDAnnotBorderStyle style = {sizeof style, border->width, line, border->dashCount, {}};
    // The whole array is copied, and the count tells how many of its places matter.
    std::ranges::copy(border->dashes, style.dashes);
    PDAnnotSetBorderStyle(annot, &style);
  });
}

CosObj PDLinkAnnotGetAction(PDAnnot annot) {
  return Guard([&] { return PDItemGetAction(PDAnnotValidate(annot)); });
}

void PDLinkAnnotSetAction(PDAnnot annot, CosObj action) {
  Guard([&] {
    // The annotation is validated before ChangeAnnot starts, so a bad one raises without a
    // notification. The same holds for removing an action.
    ChangeAnnot(PDAnnotValidate(annot), atoms::A, [&] { PDItemSetAction(annot, action); });
  });
}

void PDLinkAnnotRemoveAction(PDAnnot annot) {
  Guard([&] { ChangeAnnot(PDAnnotValidate(annot), atoms::A, [&] { PDItemRemoveAction(annot); }); });
}
