// Drawing another file's page in place of a form that refers to it (ISO 32000-1, 8.10.4).
#pragma once

#include "render/page/content_drawing.h"

namespace zolf {

// Has the content do so, if the preferences ask for it.
void FollowReferenceXObjects(ContentParams& params, const DrawRequest& request);

}  // namespace zolf
