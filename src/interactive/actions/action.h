// Actions, beyond zolf/action.h: structure destinations, the action of a bookmark or link, and
// chains of actions.
#pragma once

#include "cos/objects/views.h"
#include "runtime/function_ref.h"
#include "zolf/action.h"

namespace zolf {

// As PDActionNewFromDest and PDActionGetDest, for a structure destination.
PDAction PDActionNewFromStructDest(PDDoc doc, CosObj dest, PDDoc dest_doc);
CosObj PDActionGetStructDest(PDAction action);
void PDActionReplaceDest(PDAction action, PDViewDest dest);
void PDActionReplaceStructDest(PDAction action, CosObj dest);

// Whether it is a GoTo, GoToR or GoToE dictionary whose destination is a name or a string.
bool PDActionHasNamedDest(PDAction action);

// The action of a bookmark or link annotation: its /Dest, or else its /A.
PDAction PDItemGetAction(CosObj item);
// Null removes it. Raises kErrBadAction for what is neither a destination nor a dictionary.
void PDItemSetAction(CosObj item, PDAction action);
void PDItemRemoveAction(CosObj item);

// Visits an action and those of its /Next, depth first. False if `visit` answers so, or the chain
// loops or is too long. Raises kErrBadAction for a /Next that is no action.
bool PDActionEnum(PDAction action, FunctionRef<bool(PDAction)> visit);

}  // namespace zolf
