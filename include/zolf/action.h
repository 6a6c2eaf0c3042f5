// Actions: what a link, bookmark or field does when it is triggered (ISO 32000-1, 12.6). An action
// is its dictionary, or a bare destination, which counts as a GoTo action.
#ifndef ZOLF_ACTION_H_
#define ZOLF_ACTION_H_

#include "zolf/destination.h"
#include "zolf/file_spec.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef CosObj PDAction;

// A new indirect action that has only its subtype.
ZOLF_API PDAction PDActionNew(PDDoc doc, KSAtom subtype);
// A GoTo action, or a GoToR action if `dest_doc` is another document. Raises kErrNotPermitted
// unless `doc` may be changed.
ZOLF_API PDAction PDActionNewFromDest(PDDoc doc, PDViewDest dest, PDDoc dest_doc);
// A new action whose /F is the file specification.
ZOLF_API PDAction PDActionNewFromFileSpec(PDDoc doc, KSAtom subtype, PDFileSpec spec);
// Destroys the action's object.
ZOLF_API void PDActionDestroy(PDAction action);
// Whether it is a dictionary with /S, or a name, string or array.
ZOLF_API KSBool PDActionIsValid(PDAction action);
// The null atom if it has none.
ZOLF_API KSAtom PDActionGetSubtype(PDAction action);
// Whether the two are the same action.
ZOLF_API KSBool PDActionEqual(PDAction a, PDAction b);
// The destination, which may be a name for PDViewDestResolve; or null.
ZOLF_API PDViewDest PDActionGetDest(PDAction action);
// The action's /F, or null.
ZOLF_API PDFileSpec PDActionGetFileSpec(PDAction action);
// Null for an invalid action.
ZOLF_API CosObj PDActionGetCosObj(PDAction action);
// Raises kErrBadAction unless the object is a valid action.
ZOLF_API PDAction PDActionFromCosObj(CosObj obj);

// --- Copying and pasting ---

// An action and all that follow it, in a form that outlives their document. It belongs to the
// thread that made it.
typedef struct _t_PDActionClipboardData* PDActionClipboardData;

// Whether the document allows copying and every action of the chain can be copied.
ZOLF_API KSBool PDActionCanCopy(PDAction action);
// The caller destroys the result, which is null for an invalid action. If the chain could be copied
// only in part, PDActionCanPaste refuses it and PDActionPaste makes that part.
ZOLF_API PDActionClipboardData PDActionCopy(PDAction action);
// Whether `doc` may be changed and can take every action of the data.
ZOLF_API KSBool PDActionCanPaste(PDDoc doc, PDActionClipboardData data);
// Makes the actions in `doc`, linked by /Next, and returns the first. Raises kErrBadParameter if
// `doc` may not be changed or lacks a page that they go to.
ZOLF_API PDAction PDActionPaste(PDDoc doc, PDActionClipboardData data);
// Null is ignored.
ZOLF_API void PDActionDestroyClipboardData(PDActionClipboardData data);

// Copies and pastes the actions of one subtype. A procedure is used only if `size` covers it.
typedef struct PDActionHandlerRec* PDActionHandler;
typedef struct PDActionHandlerRec {
  size_t size;  // sizeof(PDActionHandlerRec)
  void* userData;
  KSAtom (*GetType)(PDActionHandler handler);
  KSBool (*CanCopy)(PDActionHandler handler, PDAction action);
  void* (*Copy)(PDActionHandler handler, PDAction action);
  KSBool (*CanPaste)(PDActionHandler handler, PDDoc doc, void* data);
  PDAction (*Paste)(PDActionHandler handler, PDDoc doc, void* data);
  void (*DestroyClipboardData)(PDActionHandler handler, void* data);
  // Called when the handler is replaced, or its thread ends.
  void (*Destroy)(PDActionHandler handler);
} PDActionHandlerRec;

// Makes it this thread's handler of its subtype. The caller keeps the record until its Destroy is
// called. One without GetType is ignored.
ZOLF_API void PDRegisterActionHandler(PDActionHandler handler);

#ifdef __cplusplus
}
#endif

#endif  // ZOLF_ACTION_H_
