// How often each form of the pages to print is drawn, read from the content's Do operators
// without drawing anything.
#pragma once

#include "print/resource_tree.h"
#include "zolf/layer_context.h"

namespace zolf::print {

// Adds, to the node of `tree` of each form, one drawing for each Do that shows it on the page,
// and takes the page into the range of pages that draw the form:
// from the page's content and, through the forms they draw, that of the printed annotations'
// appearances, as `layers` show them (not null). What is drawn in a pattern cell, a glyph or a
// soft mask is drawn apart and not counted. A stream that cannot be read counts what came
// before the fault; raises what reading the page raises. Content whose resources hold no form
// is not read.
void CountPageFormUse(ResourceTree& tree, PDPage page, PDOCContext layers);

}  // namespace zolf::print
