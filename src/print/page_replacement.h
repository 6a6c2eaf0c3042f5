// Putting flattened pages in the place of the pages they were made from: each new page takes its
// old page's index, its annotations and whatever in the document leads to it.
#pragma once

#include <cstdint>

#include "runtime/containers.h"
#include "zolf/document.h"

namespace zolf::print {

// The new pages stand after page `last`, one for each page of `flattened` (indices, in order),
// and each takes the place of its page, whose annotations it takes without their transparency;
// `*replaced`, when given, counts the pages replaced. Each new page is known by its dictionary,
// so that a failure at any step can tell what stands where: an old page still in the document
// keeps its annotations and loses its new page. Raises what the failure raised.
void ReplaceWithNewPages(PDDoc doc, const Vector<int32_t>& flattened, int32_t last,
                         uint32_t* replaced);

}  // namespace zolf::print
