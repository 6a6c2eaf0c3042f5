// The structure walk of the HTML translation: each node of the structure tree becomes an element
// of the page (or joins its parent's), filled by the handler of its kind and streamed as it goes.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "description/structure/structure_nodes.h"
#include "dynamic_view/html/dom_node.h"

namespace zolf::dynamic_view {

class Structure2HTML;

// Translates the node and, unless `no_kids`, its subtree; gives the element that received the
// node's content (the parent's when the node made none or it was dropped).
dom::NodePtr TranslateNode(Structure2HTML& converter,
                           const std::shared_ptr<description::CPDFStructure>& node,
                           const dom::NodePtr& parent, bool inline_context, bool no_kids,
                           bool keep_open);

// Translates `first` and the kids of its parent that follow it, up to and with `last`, under
// `parent`; to the parent's last kid when `last` is not among them. An element without a parent
// is translated alone.
void TranslateRange(Structure2HTML& converter,
                    const std::shared_ptr<description::CPDFStructureElement>& first,
                    const std::shared_ptr<description::CPDFStructureElement>& last,
                    const dom::NodePtr& parent);

// The tag of a node: the HTML tag of its type, else of its mapped type; "" for marked content;
// "Root" and "Reference" themselves; "span" for everything else.
std::string TagName(KSAtom type, KSAtom mapped);

// Whether a "math" node under an element of the tag `parent_tag` is a formula of its own line:
// under "Formula", unless the node's structure grandparent is missing or a paragraph. No element
// gets the tag "Formula" (a Formula becomes "span"), so the page never shows it.
bool MathDisplaysAsBlock(std::string_view parent_tag, const description::CPDFStructure& node);

// A letter, then letters, digits, "_" or "-".
bool IsIdentifier(std::string_view text);
// Whether a link target may stand in an href: not javascript:, vbscript: or data:, in any case,
// after blanks and control bytes.
bool IsSafeHref(std::string_view target);

// The class styles of the document, into the writer's rules.
void AddDocumentStyles(Structure2HTML& converter);

}  // namespace zolf::dynamic_view
