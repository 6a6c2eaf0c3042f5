// Marked content as containers of page content: the identifier a container carries, and the
// container that stands for a structure element's marked-content kid (ISO 32000-1, 14.7.4).
#pragma once

#include <cstdint>
#include <optional>

#include "content/model/element.h"
#include "cos/objects/views.h"

namespace zolf {

// The integer MCID of a container or begin container's property list, or none.
std::optional<int32_t> ContainerMCID(_t_PDEElement& element);
// A container or begin container; raises kErrPDEWrongType for any other element.
_t_PDEElement& CheckedMarked(void* container);
// The container's property list, made (direct, written inline) when it has none.
CosDict EnsureContainerDict(_t_PDEElement& container, CosDoc doc);

// The container of marked content `mcid` in the page's own content, or with a `stream` in the
// content of the first form of the page that draws it; null when there is none. The container is
// lent: it lives while the page-content cache keeps the page's content. The content's index
// (marked_index.h) finds it, so a walk over a page's kids reads the page once.
_t_PDEElement* FindMarkedContainer(CosDict page, CosDict stream, int32_t mcid);

}  // namespace zolf
