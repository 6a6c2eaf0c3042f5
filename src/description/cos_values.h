// Plain functions over Cos objects for describers: tolerant type tests and getters, setters that
// make the value in the container's own document, rectangles and matrices as arrays, colours as
// "#RRGGBB", and small text helpers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cos/objects/handle.h"
#include "description/shared_text.h"
#include "runtime/error.h"
#include "zolf/atom.h"
#include "zolf/cos.h"
#include "zolf/geometry.h"

namespace zolf::description {

bool CosObjIsValidType(CosObj obj);
bool CosObjIsNumber(CosObj obj);
bool CosObjIsTrue(CosObj obj);

// A real as 16.16, saturated rather than raising.
KSFixed CosSaturatedFixed(CosObj number);

// These answer 0 for an element or value that is no number.
KSFixed CosArrayGetFixedNumber(CosObj array, int32_t index);
int32_t CosArrayGetInteger(CosObj array, int32_t index);
int32_t CosDictGetInteger(CosObj dict, KSAtom key);
// Elements 0 to 3 as left, bottom, right, top; tells the assert hook of one that is no number.
KSFixedRect CosArrayToFixedRect(CosObj array);

// A name's characters; a string's bytes, a UTF-16 one narrowed to the low byte of each unit after
// its byte-order mark, up to the first zero byte; else empty.
std::string CosObjTextValue(CosObj obj);
std::string CosDictGetKeyText(CosObj dict, const char* key);
std::string CosDictGetTextByAtom(CosObj dict, KSAtom key, std::string& text);
CKSText CosStringToKSText(CosObj obj);
std::string CosStringToUTF8(CosObj obj);
// Appends the whole decoded data.
std::string& CosStreamReadAll(CosObj stream, std::string& data);

// Each stores its value only when it was made.
void CosDictPutBoolean(CosObj dict, const char* key, bool value, bool indirect = false);
void CosDictPutFixed(CosObj dict, const char* key, KSFixed value, bool indirect = false);
void CosDictPutFixed(CosObj dict, KSAtom key, KSFixed value, bool indirect = false);
void CosDictPutFloat(CosObj dict, const char* key, float value, bool indirect = false);
void CosDictPutInteger(CosObj dict, const char* key, int32_t value, bool indirect = false);
void CosDictPutInteger(CosObj dict, KSAtom key, int32_t value, bool indirect = false);
void CosDictPutName(CosObj dict, const char* key, KSAtom value, bool indirect = false);
void CosDictPutNameByAtom(CosObj dict, KSAtom key, KSAtom value, bool indirect = false);
void CosDictPutNameFromString(CosObj dict, const char* key, const char* value,
                              bool indirect = false);
void CosDictPutString(CosObj dict, const char* key, std::string_view bytes, bool indirect = false);
void CosArrayAppend(CosObj array, CosObj value);
void CosArrayAppendFixed(CosObj array, KSFixed value);
void CosArrayAppendName(CosObj array, KSAtom value);
void CosArrayAppendString(CosObj array, std::string_view bytes);
void CosArrayPutFixed(CosObj array, int32_t index, KSFixed value);
void CosArrayPutName(CosObj array, int32_t index, KSAtom value);
void CosArrayPutString(CosObj array, int32_t index, std::string_view bytes);
void CosArrayAppendRect(CosObj array, const KSFixedRect& rect);
CosObj CosNewRectArray(CosDoc doc, bool indirect, const KSFixedRect& rect);
CosObj CosNewMatrixArray(CosDoc doc, bool indirect, const KSFixedMatrix& matrix);

// "#" and red, green and blue as two hexadecimal digits each, from a gray, RGB or CMYK array.
std::string CosColorArrayToHex(CosObj array);
void ConvertCMYKToRGB(KSFixed cyan, KSFixed magenta, KSFixed yellow, KSFixed black, KSFixed& red,
                      KSFixed& green, KSFixed& blue);

int32_t CosObjCountEntries(CosObj obj);
bool CosObjIsEmpty(CosObj obj);
// The names among the first arguments of CosObjEnum: the keys of a dictionary, the name elements
// of an array.
void CosObjCollectNames(CosObj obj, std::vector<std::string>& names);
// The runs of characters that are not delimiters; answers how many were appended.
int32_t SplitText(std::string_view text, std::vector<std::string>& parts,
                  std::string_view delimiters);

// A direct container that is destroyed unless it was stored.
class NewDirect {
 public:
  NewDirect(CosObj obj) : obj_(obj) {}
  ~NewDirect() {
    if (obj_ != kCosNullObj) Try([&] { CosObjDestroy(obj_); });
  }
  NewDirect(const NewDirect&) = delete;
  NewDirect& operator=(const NewDirect&) = delete;
  CosObj Get() const { return obj_; }
  operator CosObj() const { return obj_; }
  // The caller owns it from now on.
  CosObj Release() {
    const CosObj obj = obj_;
    obj_ = kCosNullObj;
    return obj;
  }
  // Stores it under `key`; from then on the dictionary owns it.
  void PutInto(CosObj dict, const char* key) {
    CosDictPut(dict, KSAtomFromString(key), obj_);
    obj_ = kCosNullObj;
  }

 private:
  CosObj obj_;
};

}  // namespace zolf::description
