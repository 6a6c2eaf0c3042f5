// Where each annotation of a document is listed: the first page whose Annots holds it, read once
// for the document instead of once per annotation.
#pragma once

#include <cstdint>
#include <optional>

#include "zolf/cos.h"
#include "zolf/document.h"

namespace zolf::description {

// The index of the first page that lists `annot`, confirmed on that page as it is now; -1 when a
// record read just now has it on no page; nothing when the record cannot tell (a damaged page, an
// annotation listed directly), and the caller then searches the pages itself. The record is read
// on first use, when pages come or go, and again when the lists changed under it.
std::optional<int32_t> RecordedAnnotPage(PDDoc doc, CosObj annot);

}  // namespace zolf::description
