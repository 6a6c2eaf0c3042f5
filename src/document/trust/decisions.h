// The trust manager's handlers, and the decisions that they make together.
#pragma once

#include "zolf/trust.h"

namespace zolf {

// A null record is ignored. A name can be in each of the two lists once.
void TMRegisterPermHandler(const TMPermHandlerProcs* procs, const char* name, void* client_data);
void TMRegisterTrustHandler(const TMTrustHandlerProcs* procs, const char* name, void* client_data);
void TMUnregisterPermHandler(void* unused, const char* name);
void TMUnregisterTrustHandler(void* unused, const char* name);

// The provider is copied. The procedure is asked to fill a table's named entries when needed.
void TMSetHostProvider(const TMHostProvider* provider);
void TMSetTableFillProc(void (*fill)());
// The list ends at an entry without a name.
void TMAddNamedPermissions(const TMNamedPermission* permissions);

int32_t TMDecide(PDDoc doc, uint32_t kind, TMDecisionRequest* request);
KSBool TMQueryPermHandlers(PDDoc doc, uint32_t kind);
KSBool TMAskTrustHandlers(void* first, uint32_t kind, void* second);

// The trust manager takes over the record, which comes from KSmalloc, and its texts.
TMDenial* TMGetLastDenial();
void TMSetLastDenial(TMDenial* denial);

}  // namespace zolf
