// What all annotation code shares, beyond zolf/annot.h.
#pragma once

#include "cos/objects/views.h"
#include "runtime/function_ref.h"
#include "zolf/annot.h"

namespace zolf {

// Raises kErrBadAnnotation unless it is a dictionary.
CosDict PDAnnotValidate(PDAnnot annot);
// Whether it is a pop-up with a parent dictionary.
bool IsAttachedPopup(CosDict annot);
// The parent of such a pop-up; any other annotation itself.
PDAnnot PDAnnotGetMarkupAnnot(PDAnnot annot);

// With `validate` the annotation must also be valid. A subtype of KSAtomNull is read from it.
KSBool PDAnnotIsTypewriter(PDAnnot annot, KSBool validate, KSAtom subtype);
KSBool PDAnnotIsScreen(PDAnnot annot, KSBool validate, KSAtom subtype);
KSBool PDAnnotIsWidget(PDAnnot annot, KSBool validate, KSAtom subtype);
KSBool PDAnnotIsPrinterMarkOrTrapNet(PDAnnot annot, KSBool validate, KSAtom subtype);
bool PDAnnotIs3DOrRichMedia(PDAnnot annot);

// Runs `change` between the two notifications, and then raises what it raised.
void ChangeAnnot(PDAnnot annot, KSAtom key, FunctionRef<void()> change);

}  // namespace zolf
