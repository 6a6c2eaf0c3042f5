// Contexts: a state, on or off, for each optional-content group of a document. Drawing and text
// extraction take one to decide what is visible. A context ends with its document at the latest.
// Its changes need no permission, and are announced by kPDOCContextWillChange and
// kPDOCContextDidChange.
#ifndef ZOLF_LAYER_CONTEXT_H_
#define ZOLF_LAYER_CONTEXT_H_

#include "zolf/layers.h"

ZOLF_BEGIN_DECLS

typedef struct _t_PDOCContext* PDOCContext;

// Where a context takes its states from.
typedef uint8_t PDOCContextInitMode;
enum { kOCInitAllOff, kOCInitAllOn, kOCInitFromContext, kOCInitFromConfig };

// Which optional content is drawn or enumerated.
typedef uint8_t PDOCDrawEnumType;
enum { kOCDrawVisible, kOCDrawAll, kOCDrawNone };

// The change code of the two notifications. With the first comes the list of the groups.
typedef uint8_t PDOCContextChange;
enum {
  kPDOCStatesChanged,
  kPDOCDrawEnumTypeChanged,
  kPDOCNonOCDrawingChanged,
  kPDOCIntentChanged,
  kPDOCContextInitialized
};

// The document's current states. This context has no stack, and is not freed.
ZOLF_API PDOCContext PDDocGetOCContext(PDDoc doc);
// Only the source that `mode` names is read. The caller frees what these four return. For a
// document without OCProperties, and for no document (NULL), PDOCContextNew,
// PDOCContextNewWithInitialState and PDOCContextMakeCopy answer NULL; PDOCContextNewWithOCDisabled
// makes a context for any document and raises for no document, as PDOCContextMakeCopy does for no
// context.
ZOLF_API PDOCContext PDOCContextNew(PDOCContextInitMode mode, PDOCContext other, PDOCConfig config,
                                    PDDoc doc);
// From the default configuration.
ZOLF_API PDOCContext PDOCContextNewWithInitialState(PDDoc doc);
// One in which all content is drawn.
ZOLF_API PDOCContext PDOCContextNewWithOCDisabled(PDDoc doc);
// The copy's stack is empty.
ZOLF_API PDOCContext PDOCContextMakeCopy(PDOCContext context);
// Sets a context's states again from the source that `mode` names.
ZOLF_API void PDOCContextInit(PDOCContext context, PDOCContextInitMode mode, PDOCContext other,
                              PDOCConfig config);
// Does nothing for null or a document's own context.
ZOLF_API void PDOCContextFree(PDOCContext context);
// The document that the context belongs to.
ZOLF_API PDDoc PDOCContextGetPDDoc(PDOCContext context);

// --- States ---

// Whether the group is on in the context.
ZOLF_API KSBool PDOCGGetCurrentState(PDOCG group, PDOCContext context);
// Turns the group on or off in the context.
ZOLF_API void PDOCGSetCurrentState(PDOCG group, PDOCContext context, KSBool on);
// The states of a list of groups; `states` has an element for each group of the list.
ZOLF_API void PDOCContextGetOCGStates(PDOCContext context, const PDOCG* groups, KSBool* states);
// Sets the states of a list of groups, one element of `states` for each.
ZOLF_API void PDOCContextSetOCGStates(PDOCContext context, const PDOCG* groups,
                                      const KSBool* states);
// Whether the group's state was chosen by the user; such a state is not changed automatically for
// viewing.
ZOLF_API KSBool PDOCGGetUserOverride(PDOCG group, PDOCContext context);
// Marks the group's state as chosen by the user, or not.
ZOLF_API void PDOCGSetUserOverride(PDOCG group, PDOCContext context, KSBool overridden);
// Marks no group's state as chosen by the user.
ZOLF_API void PDOCContextClearAllUserOverrides(PDOCContext context);

// Only groups that share an intent with the context can hide content. The list is new.
ZOLF_API KSAtom* PDOCContextGetIntent(PDOCContext context);
// Null stands for All.
ZOLF_API void PDOCContextSetIntent(PDOCContext context, const KSAtom* intents);
// Whether the two share an intent. True for a null context.
ZOLF_API KSBool PDOCGUsedInOCContext(PDOCG group, PDOCContext context);
// Whether content that is not optional is drawn. A change counts from the next reset of the stack.
ZOLF_API KSBool PDOCContextGetNonOCDrawing(PDOCContext context);
// Sets whether it is; the change counts from the next reset of the stack.
ZOLF_API void PDOCContextSetNonOCDrawing(PDOCContext context, KSBool draws);
// Which optional content the context draws or enumerates.
ZOLF_API PDOCDrawEnumType PDOCContextGetOCDrawEnumType(PDOCContext context);
// Sets which optional content the context draws or enumerates.
ZOLF_API void PDOCContextSetOCDrawEnumType(PDOCContext context, PDOCDrawEnumType type);

// --- Visibility ---

// By the states alone. A null membership is visible.
ZOLF_API KSBool PDOCMDIsCurrentlyVisible(PDOCMD membership, PDOCContext context);
// Whether all of the list are.
ZOLF_API KSBool PDOCMDsAreCurrentlyVisible(const PDOCMD* memberships, PDOCContext context);
// Changes states so that they are. False, with the states unchanged, if it finds none that do.
// Either way the context then draws visible optional content and all other content.
ZOLF_API KSBool PDOCMDsMakeContentVisible(const PDOCMD* memberships, PDOCContext context);
// By its membership and the context's drawing type.
ZOLF_API KSBool PDAnnotIsCurrentlyVisible(CosObj annot, PDOCContext context);

// Whoever walks content pushes a membership, or null, for each block that it enters. A document's
// own context raises kErrBadLayer here and in the next.
ZOLF_API void PDOCContextPushOCMD(PDOCContext context, PDOCMD membership);
// Leaves the innermost block.
ZOLF_API void PDOCContextPopOCMD(PDOCContext context);
// Empties the stack; a document's own context has none, and is left as it is.
ZOLF_API void PDOCContextResetOCMDStack(PDOCContext context);
// Whether content is drawn inside the blocks on the stack.
ZOLF_API KSBool PDOCContextContentIsVisible(PDOCContext context);
// Whether an XObject is drawn inside the blocks on the stack.
ZOLF_API KSBool PDOCContextXObjectIsVisible(PDOCContext context, CosObj xobject);

// --- Automatic states (ISO 32000-1, 8.11.4.4). The events are View, Print and Export. ---

// Whether automatic states are applied at all. Without this procedure they are not.
typedef KSBool (*PDOCAutoStateQueryProc)(void);
// A language such as "en-US" in a block from KSmalloc, which the library frees; or null.
typedef char* (*PDOCLanguageQueryProc)(void);
// The user's name of the kind Ind, Ttl or Org, which the library destroys; or null.
typedef KSText (*PDOCUserQueryProc)(KSAtom kind);
// The magnification, where 1 is 100%.
typedef float (*PDOCZoomQueryProc)(PDDoc doc);

// Replaces the calling thread's procedure that tells whether automatic states apply; null removes
// it.
ZOLF_API void PDOCRegisterFindOutAutoStatePrefProc(PDOCAutoStateQueryProc proc);
// The same for the procedure that tells the language.
ZOLF_API void PDOCRegisterFindOutLanguageProc(PDOCLanguageQueryProc proc);
// The same for the procedure that tells the user.
ZOLF_API void PDOCRegisterFindOutUserProc(PDOCUserQueryProc proc);
// The same for the procedure that tells the zoom.
ZOLF_API void PDOCRegisterFindOutZoomProc(PDOCZoomQueryProc proc);

// A new list of the groups whose state would change, or null. A malformed entry of the
// configuration raises kErrBadLayer.
ZOLF_API PDOCG* PDOCContextFindAutoStateChanges(PDOCContext context, PDOCConfig config,
                                                KSAtom event);
// Returns whether any state changed.
ZOLF_API KSBool PDOCContextApplyAutoStateChanges(PDOCContext context, PDOCConfig config,
                                                 KSAtom event);
// The caller frees the copy.
ZOLF_API PDOCContext PDOCContextMakeCopyWithAutoStateChanges(PDOCContext context, PDOCConfig config,
                                                             KSAtom event);

ZOLF_END_DECLS

#endif  // ZOLF_LAYER_CONTEXT_H_
