// The associated files of structure nodes in the HTML translation: a node's alternative picture,
// SVG, style sheet, script, MathML or HTML written into the page in its place.
#pragma once

#include "description/files/file_attachment.h"
#include "description/structure/structure_nodes.h"
#include "dynamic_view/html/dom_node.h"

namespace zolf::dynamic_view {

class Structure2HTML;

// Writes an associated file of `node` under `element`; gives whether it stands for the node's
// content.
bool TranslateAssociatedFile(Structure2HTML& converter, const description::CPDFStructure& node,
                             const description::CPDFFileAttachment& file,
                             const dom::NodePtr& element);

}  // namespace zolf::dynamic_view
