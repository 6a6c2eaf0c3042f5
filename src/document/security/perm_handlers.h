// Permission handlers, which answer requests from their entries in the catalog's /Perms
// (ISO 32000-1, 12.8.4). They are registered per thread.
#pragma once

#include "runtime/function_ref.h"
#include "zolf/security.h"

namespace zolf {

void PDCryptRegisterHandler(const PDPermHandlerProcs* procs, const char* name, void* client_data);

// Both keep /Perms in step, and answer whether it changed or whether an entry was removed.
KSBool PDDocAddPermHandler(PDDoc doc, KSAtom name, CosObj data);
KSBool PDDocRemovePermHandler(PDDoc doc, KSAtom name);

// At open: adds the handlers that /Perms names, then the automatic ones that want the document.
void AttachPermHandlers(PDDoc doc);
// Adds one for each nested cabinet, with the data that the handler makes of it.
void AttachPermHandlersFromSettings(PDDoc doc, KSCab settings);
bool HasPermHandlers(PDDoc doc);

// Takes the handlers' data from /Perms anew.
void PDDocReadPermsDict(PDDoc doc);
CosObj PDDocGetPermHandlerData(PDDoc doc, KSAtom name);
KSBool PDDocValidatePermHandlers(PDDoc doc);
// Broadcasts PDDocPermsReady once all are.
void PDDocSetPermHandlerReady(PDDoc doc, KSAtom name);

// Each handler's answer, until `visit` answers false; and all of them combined.
void ForEachPermAnswer(PDDoc doc, PDPermObject object, PDPermOperation operation,
                       FunctionRef<bool(KSAtom name, PDPermAnswer answer)> visit);
PDPermAnswer AskPermHandlers(PDDoc doc, PDPermObject object, PDPermOperation operation);

// The built-in handler "UP", whose entry gives one of three levels or an answer for each pair.
const PDPermHandlerProcs& LevelPermHandler();

}  // namespace zolf
