// The pixels of a thumbnail.
#pragma once

#include "document/pages/thumbnail.h"

namespace zolf {

// Fills the request's rows. False if it was cancelled.
bool DrawThumbnail(PDPage page, const ThumbnailRequest& request);

}  // namespace zolf
