// What the content pass of redaction needs of form XObjects.
#pragma once

#include <optional>

#include "marking/redaction/region.h"
#include "values/geometry/fixed.h"
#include "zolf/content_forms.h"

namespace zolf::redaction {

// The matrix that a form is drawn with, its own Matrix included, as it was read: in 16.16 a
// small Matrix (0.001, say) would move what lies far out in the form's space.
vexel::Matrix FormMatrix(PDEForm form);

// The regions as seen inside a form drawn with `matrix`.
RegionList IntoForm(const RegionList& regions, const vexel::Matrix& matrix);

// Whether a form holds, at any depth, a PostScript or other XObject, whose drawing cannot be
// known and which therefore goes from a page with regions.
// `depth` is the nesting of the list the form is drawn in.
bool DrawsUnknowable(PDEForm form, int depth);

// Whether a form's BBox is four numbers. Viewers draw nothing of a form without such a box, and
// the element model does not read its content, yet what it holds stays in the file.
bool HasUsableBox(PDEForm form);

// The box, in the list that draws it, of what a form without a usable box holds, read as a page's
// content is read; none when it holds nothing that a box bounds. Raises what reading raises.
std::optional<KSFixedRect> UnboxedExtent(PDEForm form);

// Leaves the stream of a form without a usable box empty.
void EmptyUnboxedForm(CosObj stream);

// Writing a form's content sets its BBox to what the content now covers; the form keeps the
// box it had, which clips what it draws (ISO 32000-1, 8.10.1), so nothing it hid comes to show.
void SetFormContent(PDEForm form, PDEContent content);

}  // namespace zolf::redaction
