// Transitions and display durations of presentations (ISO 32000-1, 12.4.4). A transition is its
// dictionary. Durations are in seconds. For a damaged entry the getters give their default.
#ifndef ZOLF_TRANSITION_H_
#define ZOLF_TRANSITION_H_

#include "zolf/document.h"
#include "zolf/geometry.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef CosObj PDTrans;

// The duration of a page that waits for the user.
enum { kPDNoAutomaticAdvance = -kKSFixedOne };

// A transition of a style such as Wipe.
ZOLF_API PDTrans PDTransNew(PDDoc doc, KSAtom style, KSFixed duration);
// The same, made in a Cos document.
ZOLF_API PDTrans PDTransNewFromCosDoc(CosDoc doc, KSAtom style, KSFixed duration);
// The null object, which stands for no transition.
ZOLF_API PDTrans PDTransNull(void);
// Whether it is a dictionary with a style.
ZOLF_API KSBool PDTransIsValid(PDTrans trans);
// Raises kErrBadPagesRoot unless the object is a valid transition.
ZOLF_API PDTrans PDTransFromCosObj(CosObj obj);
// Null for an invalid transition.
ZOLF_API CosObj PDTransGetCosObj(PDTrans trans);
// Whether both are null, or the same valid transition.
ZOLF_API KSBool PDTransEqual(PDTrans a, PDTrans b);
// The style, or Unknown.
ZOLF_API KSAtom PDTransGetSubtype(PDTrans trans);
// One second by default.
ZOLF_API KSFixed PDTransGetDuration(PDTrans trans);

// Whether a transition leads to the page.
ZOLF_API KSBool PDPageHasTransition(PDPage page);
// The transition that leads to the page.
ZOLF_API PDTrans PDPageGetTransition(PDPage page);
// Sets the transition that leads to the page; an invalid one removes it.
ZOLF_API void PDPageSetTransition(PDPage page, PDTrans trans);
// How long the page is shown, or kPDNoAutomaticAdvance.
ZOLF_API KSFixed PDPageGetDuration(PDPage page);
// Sets how long the page is shown; kPDNoAutomaticAdvance removes the duration.
ZOLF_API void PDPageSetDuration(PDPage page, KSFixed duration);

#ifdef __cplusplus
}
#endif

#endif  // ZOLF_TRANSITION_H_
