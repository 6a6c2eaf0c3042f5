#include "startup/steps.h"

#include "document/globals.h"
#include "interactive/annotations/review_cache.h"
#include "interactive/forms/upkeep.h"
#include "interactive/navigation/link_handler.h"
#include "render/images/image_cache.h"

namespace zolf::startup {

void StartProcessServices() {
  StartReviewUpkeep();
  StartImageCacheUpkeep();
}

void StartServicesLeftByPlugIns() { FormsFriendInit(); }

void StartThreadServices() {
  PDGlobalInit();
  PDLinkAnnotHandlerRegister();
}

void CloseThreadDocuments() { PDGlobalTerm(); }

}  // namespace zolf::startup
