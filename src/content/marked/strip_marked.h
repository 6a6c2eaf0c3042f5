// Taking marked-content identifiers out of page content that the structure no longer describes.
#pragma once

#include "zolf/structure.h"

namespace zolf {

// Removes the page's StructParents and, where the document may be modified, the MCID of every
// container of its content outside forms, and writes the content back.
void PDSPageStripMarkedContentIDs(PDPage page);

// Takes the element's reference to the container's marked content in `stm` out of its kids,
// clears the stream's entry and the container's MCID. Nothing happens when there is no such kid.
void PDSElementRemoveKidStmMC(PDSElement element, CosObj stm, void* container);

}  // namespace zolf
