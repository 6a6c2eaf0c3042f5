// A few things that editing a document often needs of an object.
#pragma once

#include "cos/objects/views.h"
#include "document/pages/page_errors.h"

namespace zolf {

// A value of `doc` in a form that a second container can hold.
inline CosValue ShareOrCopy(CosValue value, CosDoc doc) {
  return value.IsIndirect() ? value : CosValue(CosObjCopy(value, doc, false));
}

// An array or dictionary as an indirect object. A direct one is left empty.
CosValue MakeIndirect(CosValue container);

// Null, rather than an error, for an object that is damaged in the file.
inline CosDict ReadableDict(CosValue value) {
  CosDict dict;
  const KSErrorCode error = Try([&] {
    if (value.IsDict()) dict = value;
  });
  if (IsPassingError(error)) Raise(error);
  return dict;
}

}  // namespace zolf
