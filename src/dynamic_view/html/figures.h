// Page content that a browser cannot take as text becomes pictures of the page: an image element
// becomes an image file of its own, a group of paths an SVG file, anything else a rasterized
// picture of the area it covers. Each file is announced to the converter's client and gets an
// "img" in the page at once; its bytes are made when the client reads it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "description/elements.h"
#include "description/structure/structure_nodes.h"
#include "dynamic_view/html/dom_node.h"
#include "runtime/function_ref.h"

namespace zolf::dynamic_view {

class Structure2HTML;

// A string's bytes, copied without pinning them, so that the object holding the string can still
// go back to the file; empty for anything else.
std::string StringBytes(CosObj value);
// A PDF text string as UTF-8; empty for anything else.
std::string TextOf(CosObj value);

using ElementGroups = std::vector<std::shared_ptr<description::CPDFElementGroup>>;

// Adds the container, as one element, to the group of its page, making that group when the
// page has none yet: groups stay in the order in which content first meets their pages.
void AddToPageGroups(const description::CPDFContainerElement& container,
                     std::vector<uint32_t>& pages, ElementGroups& groups);

using StructurePtr = std::shared_ptr<description::CPDFStructure>;
// A node's kid at an index; the walk finds marked content through its page index.
using KidAccess = FunctionRef<StructurePtr(const description::CPDFStructure& node, int32_t index)>;

// The page content of the kids [first, end) of a node, structure elements searched through, as
// one group a page in the order that the content meets the pages. `held` keeps the marked
// content, and so its page's content, for as long as the groups are used.
void CollectPageGroups(const description::CPDFStructure& node, int32_t first, int32_t end,
                       KidAccess kid_at, std::vector<uint32_t>& pages, ElementGroups& groups,
                       std::vector<StructurePtr>& held);

// The image element of the page content, as a file of its own ("jpg" when its samples suit
// JPEG, else "png"). `node` is the marked content it stands in, or null.
void TranslateImage(Structure2HTML& converter, const description::CPDFElement& image,
                    const description::CPDFStructureContent* node, const dom::NodePtr& element);

// The container as an SVG file when all it holds are paths; false when it is not handled.
bool VectorizeContainer(Structure2HTML& converter,
                        const description::CPDFContainerElement& container,
                        const description::CPDFStructureContent* node, const dom::NodePtr& element);

// A picture of the area that the group covers, drawn when it is read. An empty group writes
// nothing.
void RasterizeGroup(Structure2HTML& converter, const description::CPDFElementGroup& group,
                    const std::string& lang, const std::string& alt, const dom::NodePtr& element);

// The image element that is all of a group (inside a lone container too); null for anything
// else.
std::unique_ptr<description::CPDFElement> FindSoleImage(const description::CPDFElementGroup& group);

// The Alt of the structure element that holds the marked content; empty for none.
std::string AltOfParent(const description::CPDFStructureContent& node);
// The marked content's Lang; empty for none.
std::string LangOf(const description::CPDFStructureContent& node);

}  // namespace zolf::dynamic_view
