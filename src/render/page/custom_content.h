// Procedures of hosts and plug-ins that draw on a document's pages, between the contents and the
// annotations. They serve the thread that registered them.
#pragma once

#include "render/page/content_drawing.h"

// The client owns it, and removes it before freeing it.
struct _t_PDPageDrawCustomContentHandlerRec {
  PDDoc doc;
  // The flags are among kPDDrawForPrinting, kPDDrawForPostScript and kPDDrawFormFieldsOnly.
  void (*draw)(PDPage page, VexelPort port, const KSFixedRect* area, PDPageDrawFlags flags,
               void* client_data);
  void* reserved;
  void* client_data;
};

namespace zolf {

using CustomContentHandler = _t_PDPageDrawCustomContentHandlerRec;

// False for null, and for a handler that is registered already.
KSBool PDPageDrawAddCustomContentHandler(CustomContentHandler* handler);
void PDPageDrawRemoveCustomContentHandler(CustomContentHandler* handler);

void CallCustomContentHandlers(PDPage page, vexel::Port& port, const DrawRequest& request);

}  // namespace zolf
