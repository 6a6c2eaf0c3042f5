// A page of one document as a form XObject of another, looking as the page looks on screen, so
// that it can be placed anywhere or used as an appearance.
#pragma once

#include <string_view>

#include "zolf/content_objects.h"
#include "zolf/page.h"

namespace zolf {

// The matrix that undoes a page rotation of a box `width` wide and `height` high.
KSFixedMatrix PageUnrotation(PDRotate rotation, double width, double height);

// A new form of `target` with the page's content in its art box (else its crop box), hidden
// layers left out and its rotation undone; null when the page has no content stream. A `kind`
// that is not empty is recorded in the form's piece information. The caller releases the form.
PDEForm PDCDFormFromPage(PDPage page, PDDoc target, std::string_view kind);

}  // namespace zolf
