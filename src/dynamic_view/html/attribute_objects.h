// What the elements of the page take of the structure's attribute objects.
#pragma once

#include "dynamic_view/html/dom_node.h"
#include "zolf/cos.h"

namespace zolf::dynamic_view {

class Structure2HTML;

// What a page element takes of an attribute object: the writing direction of a Layout owner,
// the numbering of a List owner, the spans and headers of a Table owner; without head resources,
// every safe entry as it stands.
void ApplyAttributes(Structure2HTML& converter, CosObj attributes, dom::Node& out);

}  // namespace zolf::dynamic_view
