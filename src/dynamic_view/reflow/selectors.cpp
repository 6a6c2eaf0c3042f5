// Reading the structure anchors that annotations keep under "VRNL_FT-Annot": which annotations
// share one, and the element, character offsets or point that its selector names.

#include <algorithm>
#include <cstdint>

#include "runtime/error.h"
#include "values/geometry/fixed.h"
#include "zolf/annot.h"
#include "zolf/cos.h"
#include "zolf/dynamic_view.h"

namespace zolf::dynamic_view::reflow {
namespace {

// Decodes anchor dictionaries without changing them. The annotation calls fetch the dictionary,
// the count and index calls walk the annotations listed in it, and the others read its selector.
// KindOf sorts a selector by the keys it has, and the getters for an element, a text range and a
// point each accept one kind and return false for the rest. DVStructInfoReadSelector is more
// lenient: it fills a single record from whatever is there and works out a kind of its own.
constexpr const char* kInfoKey = "VRNL_FT-Annot";

bool IsDict(CosObj obj) { return CosObjGetType(obj) == kCosDict; }
bool IsSet(CosObj obj) { return CosObjGetType(obj) != kCosNull; }

// The "Selector" dictionary of an anchor dictionary, or null.
CosObj SelectorOf(CosObj info) {
  if (!IsDict(info)) return CosNewNull();
  const CosObj selector = CosDictGetKeyString(info, "Selector");
  return IsDict(selector) ? selector : CosNewNull();
}

// 1 is a text range, 3 a point, 2 a start offset together with a point, and 0 everything else,
// such as an element alone. The presence of keys decides, not the type of their values:
// "StartStructElem" with "LeftOffset" gives 3, and adding "StartOffset" makes it 2. None of the
// three single-kind getters takes kind 2.
uint32_t KindOf(CosObj info) {
  const CosObj selector = SelectorOf(info);
  if (!IsDict(selector) || !CosDictKnownKeyString(selector, "StartStructElem")) return 0;
  const bool start = CosDictKnownKeyString(selector, "StartOffset");
  const bool point = CosDictKnownKeyString(selector, "LeftOffset") ||
                     CosDictKnownKeyString(selector, "BottomOffset");
  if (start) return point ? 2 : 1;
  return point ? 3 : 0;
}

bool IsNumber(CosObj obj) {
  return CosObjGetType(obj) == kCosInteger || CosObjGetType(obj) == kCosReal;
}

// Percentages are stored as fixed-point numbers and read back at that precision; one past what a
// fixed number holds is read at its nearest end, as it is stored.
KSFixed FixedOf(CosObj number) {
  return IsNumber(number) ? KSDoubleToFixed(CosDoubleValue(number)) : 0;
}
// Passing through KSFixed keeps this in step with what DVStructInfoGetPoint returns for the same
// entry.
double PercentOf(CosObj number) { return KSFixedToDouble(FixedOf(number)); }

// A character offset past 32 bits is read at the nearest end; what is no integer is unset.
int32_t OffsetOf(CosObj number) {
  // For example, the integer 3000000000 comes back as 2147483647, and a real 4.0 as -1.
  if (CosObjGetType(number) != kCosInteger) return -1;
  return static_cast<int32_t>(std::clamp<int64_t>(CosInteger64Value(number), INT32_MIN, INT32_MAX));
}

}  // namespace
}  // namespace zolf::dynamic_view::reflow

using namespace zolf;
using namespace zolf::dynamic_view::reflow;

KSBool DVAnnotHasStructInfo(PDAnnot annot) {
  return Guard([&]() -> KSBool {
    const CosObj dict = PDAnnotGetCosObj(annot);
    return IsDict(dict) && CosDictKnownKeyString(dict, kInfoKey);
  });
}

CosObj DVAnnotGetStructInfo(PDAnnot annot) {
  return Guard([&]() -> CosObj {
    const CosObj dict = PDAnnotGetCosObj(annot);
    return IsDict(dict) ? CosDictGetKeyString(dict, kInfoKey) : CosNewNull();
  });
}

uint32_t DVStructInfoAnnotCount(CosObj info) {
  return Guard([&]() -> uint32_t {
    if (!IsDict(info)) return 0;
    const CosObj annots = CosDictGetKeyString(info, "Annots");
    return CosObjGetType(annots) == kCosArray ? static_cast<uint32_t>(CosArrayLength(annots)) : 0;
  });
}

PDAnnot DVStructInfoGetAnnot(CosObj info, uint32_t index) {
  return Guard([&]() -> PDAnnot {
    // The count is 0 unless `info` is a dictionary with an "Annots" array, so this test also
    // covers a wrong `info` and keeps the cast below in range.
    if (index >= DVStructInfoAnnotCount(info)) return CosNewNull();
    const CosObj annots = CosDictGetKeyString(info, "Annots");
    const CosObj annot = CosArrayGet(annots, static_cast<int32_t>(index));
    // Entries that are not dictionaries are still counted, so callers must expect a null
    // annotation at an index below the count.
    return IsDict(annot) ? PDAnnotFromCosObj(annot) : CosNewNull();
  });
}

uint32_t DVStructInfoSelectorKind(CosObj info) {
  return Guard([&]() -> uint32_t { return KindOf(info); });
}

KSBool DVStructInfoGetElement(CosObj info, CosObj* element) {
  return Guard([&]() -> KSBool {
    const CosObj selector = SelectorOf(info);
    if (KindOf(info) != 0 || !IsDict(selector)) return false;
    if (element) *element = CosDictGetKeyString(selector, "StartStructElem");
    return true;
  });
}

// "StartOffset" is enough to make a range; an "EndOffset" that is not an integer comes back as -1.
// Any out pointer may be null, and none is written when the kind does not fit.
KSBool DVStructInfoGetTextRange(CosObj info, CosObj* start, int32_t* start_offset, CosObj* end,
                                int32_t* end_offset) {
  return Guard([&]() -> KSBool {
    if (KindOf(info) != 1) return false;
    const CosObj selector = SelectorOf(info);
    auto offset = [&](const char* key) { return OffsetOf(CosDictGetKeyString(selector, key)); };
    if (start) *start = CosDictGetKeyString(selector, "StartStructElem");
    if (start_offset) *start_offset = offset("StartOffset");
    if (end) *end = CosDictGetKeyString(selector, "EndStructElem");
    if (end_offset) *end_offset = offset("EndOffset");
    return true;
  });
}

// One of the two offsets is enough to make a point, and an offset that is not a number reads as 0.
KSBool DVStructInfoGetPoint(CosObj info, CosObj* element, KSFixed* left, KSFixed* bottom) {
  return Guard([&]() -> KSBool {
    if (KindOf(info) != 3) return false;
    const CosObj selector = SelectorOf(info);
    auto fixed = [&](const char* key) { return FixedOf(CosDictGetKeyString(selector, key)); };
    if (element) *element = CosDictGetKeyString(selector, "StartStructElem");
    if (left) *left = fixed("LeftOffset");
    if (bottom) *bottom = fixed("BottomOffset");
    return true;
  });
}

// The record is written to `out` even when the result is false, so the result has to be tested
// before the record is used.
KSBool DVStructInfoReadSelector(CosObj info, DVStructSelector* out) {
  return Guard([&]() -> KSBool {
    DVStructSelector record{CosNewNull(), CosNewNull(), 0, -1, -1, 0.0, 0.0};
    const CosObj selector = SelectorOf(info);
    if (IsDict(selector)) {
      auto get = [&](const char* key) { return CosDictGetKeyString(selector, key); };
      auto offset = [&](const char* key, int32_t* into) {
        const CosObj value = get(key);
        // Any other type leaves the preset -1 in place.
        if (CosObjGetType(value) == kCosInteger) *into = OffsetOf(value);
      };
      if (CosDictKnownKeyString(selector, "StartStructElem"))
        record.start_element = get("StartStructElem");
      if (CosDictKnownKeyString(selector, "EndStructElem"))
        record.end_element = get("EndStructElem");
      offset("StartOffset", &record.start_offset);
      offset("EndOffset", &record.end_offset);
      if (CosDictKnownKeyString(selector, "LeftOffset"))
        record.left_offset = PercentOf(get("LeftOffset"));
      if (CosDictKnownKeyString(selector, "BottomOffset")) {
        record.bottom_offset = PercentOf(get("BottomOffset"));
      }
      // A range needs both offsets at 0 or more. With "StartStructElem" and "StartOffset" 4 alone,
      // the offsets are 4 and -1, so the kind here is 3, although KindOf gives 1 for the same
      // selector.
      if (record.start_offset >= 0 && record.end_offset >= 0) {
        record.kind = 1;
      } else {
        record.kind = 3;
        // The final test wants both elements set, so a point uses its start element as its end.
        record.end_element = record.start_element;
      }
    }
    if (out) *out = record;
    return IsSet(record.start_element) && IsSet(record.end_element) &&
           (record.kind != 1 || (record.start_offset >= 0 && record.end_offset >= 0)) &&
           record.kind >= 1;
  });
}
