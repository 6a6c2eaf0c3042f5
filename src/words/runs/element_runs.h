// Runs of page-content text elements: a run of an element, measured and placed as a shown string
// of the page would be, so that the word finder cuts the same words out of either.
#pragma once

#include <optional>

#include "content/model/text.h"
#include "graphics/model/geometry.h"
#include "words/runs/text_run.h"
#include "zolf/content_objects.h"
#include "zolf/font.h"
#include "zolf/word_finder.h"

namespace zolf {

// The run's text matrix in page space, with size, scaling and rise: then `matrix` when given,
// else the matrices of the forms that enclose the element (their Parent tags, innermost first).
vexel::Matrix WXEPDETextRunMatrix(_t_PDEText& text, int32_t run, const KSFixedMatrix* matrix);
// The size of the run's text in page space.
KSFixed WXEPDETextRunFontSize(_t_PDEText& text, int32_t run, const KSFixedMatrix* matrix);
// The signed scale of a matrix across its x axis.
KSFixed WXEMatrixVerticalScale(const KSFixedMatrix& matrix);
// The document font of an element font, which its document's font table keeps; null for null and
// for a font whose document is gone.
PDFont WXEPDEFontGetPDFont(_t_PDEObject* font);
// The colour that paints the run, as the word finder's styles keep it: the fill in sRGB, or gray 0
// when the finder is told to ignore colours.
void WXESetPDETextColour(PDWordFinder finder, const _t_PDETextItem& run, float rgb[3],
                         size_t* count);

namespace words {

// Builds `draft` from run `run` of `text`; false when the run gives no text. Offsets count from
// `first_offset`.
bool WXEMakeRunFromPDEText(PDWordFinder finder, _t_PDEText& text, int32_t run,
                           const KSFixedMatrix* matrix, uint32_t first_offset, RunDraft& draft);

}  // namespace words
}  // namespace zolf
