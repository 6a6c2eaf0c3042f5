// Bringing optional content along when pages are copied from one document into another.
#pragma once

#include "layers/array_translator.h"
#include "zolf/document.h"

namespace zolf {

class MergeRecord;

// Lists the groups that have copies, with their current states, and merges what the source's
// configurations say about them. With `keep_apart`, each document's groups stand under its own
// label in a layers panel.
void PDDocCopyOCFromDoc(PDDoc doc, PDDoc source, GroupLookup lookup, bool keep_apart);

// The same for the groups that the copied pages use.
void MergeLayers(MergeRecord& merge);

}  // namespace zolf
