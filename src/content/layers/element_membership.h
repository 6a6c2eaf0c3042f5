// Where an element carries its optional-content membership: the OC entry of an image or form
// XObject, or the property list of a marked-content container tagged OC (ISO 32000-1, 8.11.3).
#pragma once

#include "content/model/element.h"
#include "zolf/layers.h"

namespace zolf {

// The element's membership record, or null when it is not optional content.
PDOCMD ElementMembership(_t_PDEElement& element);
// Puts `membership` on the element; nothing for an element that cannot carry one. Raises
// kErrImageIsInline for an inline image, kErrDifferentDocuments for a membership of another
// document, kErrBadLayer to wrap a container with a membership that is no dictionary.
void SetElementMembership(_t_PDEElement& element, PDOCMD membership);
// Takes the membership away; raises kErrImageIsInline for an inline image.
void RemoveElementMembership(_t_PDEElement& element);

}  // namespace zolf
