// Each document's records of review relations, and the listeners that keep them true.
#pragma once

#include "interactive/annotations/page_relations.h"

namespace zolf {

// Builds the record on first use.
Ref<PageRelations> RelationsOf(PDPage page);

// Once for the process.
void StartReviewUpkeep();

}  // namespace zolf
