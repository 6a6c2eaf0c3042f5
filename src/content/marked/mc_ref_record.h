// The record a client makes for a container before the container is placed: it carries the
// container's MCID and learns, from the page-content model, the page and stream it lands in.
#pragma once

#include "content/model/marked_content_record.h"
#include "zolf/structure.h"

struct _t_PDSMCRef : zolf::PEMCInfoRec {
  explicit _t_PDSMCRef(int32_t mcid) { info.mcid = mcid; }

  // Each writes the value here and into every record after this one in the chain.
  void SetPage(CosObj page) override;
  void SetStream(CosObj stream) override;
  void SetStreamOwner(CosObj owner) override;

  PDSMCInfo info = {sizeof(PDSMCInfo), -1, 0, {}, {}, {}};
};
