// Reporting problems that stop nothing to the handlers that a client registered on this thread.
#pragma once

#include "zolf/hft.h"

namespace zolf {

// Ask one of these before building a details record.
bool KSExternalWarningHasHandlers();
bool KSExternalWarningIsWanted(uint32_t kind);

// `kind` is one kKSWarning... bit; the reporter defines the other arguments.
void KSExternalWarningReport(uint32_t kind, uint32_t code, void* subject, uint32_t object_number,
                             uint16_t generation, void* details);

// The entries of the "KSExternalWarningHandler" table.
void KSExternalWarningAddHandler(KSExternalWarningProc proc, uint32_t mask, void* client_data);
void KSExternalWarningRemoveHandler(KSExternalWarningProc proc, void* client_data);
void KSExternalWarningSetFlags(KSExternalWarningProc proc, uint32_t mask, void* client_data);
uint32_t KSExternalWarningGetFlags(KSExternalWarningProc proc, void* client_data);

}  // namespace zolf
