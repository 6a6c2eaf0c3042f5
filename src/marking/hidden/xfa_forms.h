// Whether a document carries an XFA form, as the function table's clients ask it.
#pragma once

#include "zolf/cos.h"
#include "zolf/document.h"

namespace zolf {

// True when the object has that type and the type is not null: a null object has no type.
bool CosObjIsOfType(CosObj object, CosType type);

// True when the interactive-form dictionary has an XFA entry that is a stream or an array.
// Never raises once the root is found: a failure while reading the form is logged and answers
// false.
KSBool PDDocHasXFAForms(PDDoc doc);

}  // namespace zolf
