#include "startup/steps.h"

#include "attachments/file_system/record.h"
#include "content/bridge/page_content_cache.h"
#include "content/model/document_record.h"
#include "document/globals.h"
#include "fonts/server/platform_names.h"
#include "interactive/annotations/review_cache.h"
#include "interactive/forms/upkeep.h"
#include "interactive/navigation/link_handler.h"
#include "marking/virtual_watermarks.h"
#include "render/images/image_cache.h"
#include "threed/registration.h"

namespace zolf::startup {

void StartProcessServices() {
  StartReviewUpkeep();
  StartImageCacheUpkeep();
}

void StartServicesLeftByPlugIns() { FormsFriendInit(); }

void StartThreadServices() {
  PDGlobalInit();
  GXFntSvrSetPlatformFontProcs(WinFontProcsNew());
  PDEInit();
  PDLinkAnnotHandlerRegister();
  RegisterWatermarkServices();
  attachments::fs::RegisterFileSys();
  threed::PD3DRegister();
}

void CloseThreadDocuments() {
  PDGlobalTerm();
  PDPageContentCacheTerm();
  // Closing the documents moved their page-content objects onto the scratch document.
  PDETerm();
  threed::PD3DUnregister();
  UnregisterWatermarkServices();
}

}  // namespace zolf::startup
