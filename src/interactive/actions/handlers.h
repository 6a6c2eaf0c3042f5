// The thread's action handlers: those that the host has registered, and the built-in one.
#pragma once

#include "zolf/action.h"

namespace zolf {

// Null if nothing handles the subtype.
PDActionHandler PDActionLookupHandler(KSAtom subtype);
// The record with null for the members that it is too short to have; all null for no handler.
PDActionHandlerRec UsableProcs(PDActionHandler handler);

}  // namespace zolf
