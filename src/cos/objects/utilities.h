// Small conveniences over the C interface. Unlike the views, they raise for a wrong type.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "cos/objects/views.h"
#include "zolf/cos.h"

namespace zolf {

// The text of a name, and the bytes of a string, borrowed from the object.
std::string_view CosNameObjGetString(CosObj name);
std::string_view CosStringBytes(CosObj string);
// A terminated copy of a string up to its first zero byte, to be freed with KSfree.
char* CosStringToCString(CosObj string);
CosObj CosNewNameFromBytes(CosDoc doc, bool indirect, std::string_view text);
// One name as itself; any other number of them as a direct array.
CosObj CosNewNameOrNameArray(CosDoc doc, std::span<const KSAtom> names);

KSFixed CosNumberToFixedSaturating(CosObj number);
int32_t CosNonNegIntegerValue(CosObj number);

// Reads as many as the array has.
void CosArrayGetFixeds(CosObj array, std::span<KSFixed> numbers);
using ::CosArrayGetFixeds;
// The array must have exactly that many.
void CosArrayGetFloats(CosObj array, std::span<float> numbers);

// Stores the value, and tells whether it is other than null.
bool CosDictGetValue(CosObj dict, CosKey key, CosObj* value);
using ::CosDictGetValue;
// These are false for an absent key; the rectangle is then all zero.
bool CosDictGetFixedMatrix(CosObj dict, KSAtom key, KSFixedMatrix* matrix);
bool CosDictGetRect(CosObj dict, KSAtom key, KSFixedRect* rect);
void CosDictPutFixedRect(CosDoc doc, CosObj dict, KSAtom key, const KSFixedRect& rect);
// Replaces an indirect /Length by a direct one.
void CosDictInlineLength(CosObj dict);

// Returns 0 and stores the value if it has that type, or is an integer where a real is wanted;
// otherwise returns 1. `value` is an int32_t, a KSFixed, a KSBool, a KSAtom, or else a CosObj.
int32_t CosDictGetTyped(CosObj dict, KSAtom key, CosType type, void* value);
// Compares scalars, strings and arrays by value, and dictionaries and streams by identity.
bool CosObjEqualValue(CosObj a, CosObj b);

}  // namespace zolf
