#include "startup/steps.h"

#include "document/globals.h"
#include "interactive/annotations/review_cache.h"

namespace zolf::startup {

void StartProcessServices() { StartReviewUpkeep(); }

void StartThreadServices() { PDGlobalInit(); }

void CloseThreadDocuments() { PDGlobalTerm(); }

}  // namespace zolf::startup
