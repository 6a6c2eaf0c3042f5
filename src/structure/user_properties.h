// User properties: names and values that a modelling application attaches to structure elements
// (ISO 32000-1, 14.7.5.4).
#pragma once

#include "cos/objects/views.h"
#include "values/text/text_ptr.h"
#include "zolf/structure.h"

namespace zolf {

// Whether the element, or one of its classes, has an attribute object of user properties.
bool HasUserProperties(CosDict element);
// The attribute objects of user properties: an element's own, and those of one class.
Vector<CosDict> OwnUserAttributes(CosDict element);
Vector<CosDict> ClassUserAttributes(CosDoc doc, CosName name);
Vector<CosName> ClassesOf(CosDict element);
// Their property dictionaries, in order.
Vector<CosDict> PropertiesIn(const Vector<CosDict>& attributes, bool include_hidden);
// For showing to a person. Containers are only hinted at.
TextPtr ValueAsText(CosValue value);

// The rest are function-table entries. The procedures return whether to go on, and the
// enumerations whether they reached their end. `ancestor` is the nearest that has user properties.
using PDSUserPropsElemEnumProc = KSBool (*)(PDSElement element, CosObj ancestor, void* data);
using PDSUserPropsTextEnumProc = KSBool (*)(KSText name, KSText value, void* data);
using PDSUserPropsEnumProc = KSBool (*)(CosObj property, void* data);

// What the catalog says.
KSBool PDDocHasUserProperties(PDDoc doc);
KSBool PDSElementHasUserProperties(PDSElement element);
// The nearest ancestor that has, or null.
CosObj PDSElementLookupUserPropsMap(PDSElement element);

KSBool PDDocEnumElementsWithUserProperties(PDDoc doc, PDSUserPropsElemEnumProc proc, void* data);
// Only the topmost below an element or the root.
KSBool PDSElementEnumElementsWithUserProperties(PDSElement element, PDSUserPropsElemEnumProc proc,
                                                void* data);
KSBool PDSElementEnumUserProperties(PDSElement element, PDSUserPropsEnumProc proc, void* data,
                                    KSBool include_hidden);
// The value is the formatted one if there is one.
KSBool PDSElementEnumUserPropertiesKSText(PDSElement element, PDSUserPropsTextEnumProc proc,
                                          void* data, KSBool include_hidden);

}  // namespace zolf
