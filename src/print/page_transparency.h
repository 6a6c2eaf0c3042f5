// The transparency that pages, forms and annotations name: what flattening does to a page by what
// it finds, and taking away what a flattened document keeps none of.
#pragma once

#include "cos/objects/views.h"
#include "zolf/document.h"

namespace zolf::print {

// What flattening does to a page: nothing, take its groups away, or make it anew.
enum class PageWork { kNone, kStripGroups, kFlatten };

// A page is flattened when it draws with transparency or overprints, or when its resources name
// transparency of any kind but groups, used or not: a flattened document keeps none.
PageWork WorkOn(PDPage page);

// Whether the dictionary has a transparency group.
bool HasTransparencyGroup(CosDict dict);
// Removes the dictionary's transparency group, if it has one.
void StripTransparencyGroup(CosDict dict);
// Removes the transparency groups of the page and of the forms, patterns and Type 3 fonts that its
// resources reach.
void StripTransparencyGroups(CosObj page);

// Removes "CA" and the transparency of the appearances (normal, rollover, down) of an annotation.
void PDAnnotStripTransparency(CosObj annot);
// Removes a transparency group and the soft masks, alphas and blend modes of the form's own
// resources; forms inside it are not entered.
void PDFormStripTransparency(CosObj form);

}  // namespace zolf::print
