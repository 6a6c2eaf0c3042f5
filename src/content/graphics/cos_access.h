// Reading and writing the entries of Cos dictionaries and arrays for the graphics resource
// objects. A missing entry never raises: getters clear `found` and give a default, putters answer
// false. A value of the wrong type raises the Cos layer's type error.
#pragma once

#include <cstdint>

#include "zolf/cos.h"

namespace zolf::gro {

// Numbers are read through 16.16 fixed point, so they keep its precision and the fixed readers stop
// at the ends of its range. The float readers keep a number that 16.16 cannot hold, one past its
// ends or one that it would make 0, as the nearest float.
KSFixed PDFCosArrayGetFixed(CosObj array, int32_t index, bool* found = nullptr);
float PDFCosArrayGetFloat(CosObj array, int32_t index, bool* found = nullptr);
int32_t PDFCosArrayGetInt(CosObj array, int32_t index, bool* found = nullptr);
KSAtom PDFCosArrayGetName(CosObj array, int32_t index, bool* found = nullptr);
CosObj PDFCosArrayGetObj(CosObj array, int32_t index, bool* found = nullptr);

// Fill `out` with at most `max` elements and answer how many; with `out` null, the array's
// length; -1 for a null array.
int32_t PDFCosArrayGetFixeds(CosObj array, KSFixed* out, int32_t max);
int32_t PDFCosArrayGetFloats(CosObj array, float* out, int32_t max);
int32_t PDFCosArrayGetInts(CosObj array, int32_t* out, int32_t max);
int32_t PDFCosArrayGetNames(CosObj array, KSAtom* out, int32_t max);

// `obj` is first copied into the array's document when it lives in another one.
bool PDFCosArrayPutObj(CosObj array, int32_t index, CosObj obj);
bool PDFCosArrayPutBool(CosDoc doc, CosObj array, int32_t index, bool value);
bool PDFCosArrayPutFloat(CosDoc doc, CosObj array, int32_t index, float value);
bool PDFCosArrayPutInt(CosDoc doc, CosObj array, int32_t index, int32_t value);
bool PDFCosArrayPutName(CosDoc doc, CosObj array, int32_t index, KSAtom value);
bool PDFCosArrayPutBools(CosDoc doc, CosObj array, const bool* values, int32_t n);
bool PDFCosArrayPutFloats(CosDoc doc, CosObj array, const float* values, int32_t n);
bool PDFCosArrayPutInts(CosDoc doc, CosObj array, const int32_t* values, int32_t n);
bool PDFCosArrayPutNames(CosDoc doc, CosObj array, const KSAtom* values, int32_t n);

CosObj PDFCosDictGetObj(CosObj dict, KSAtom key, bool* found = nullptr);
bool PDFCosDictGetBool(CosObj dict, KSAtom key, bool* found = nullptr);
int32_t PDFCosDictGetInt(CosObj dict, KSAtom key, bool* found = nullptr);
KSAtom PDFCosDictGetName(CosObj dict, KSAtom key, bool* found = nullptr);
float PDFCosDictGetFloat(CosObj dict, KSAtom key, bool* found = nullptr);
int32_t PDFCosDictGetIntDefault(CosObj dict, KSAtom key, int32_t fallback, bool* found = nullptr);
KSAtom PDFCosDictGetNameDefault(CosObj dict, KSAtom key, KSAtom fallback, bool* found = nullptr);
float PDFCosDictGetFloatDefault(CosObj dict, KSAtom key, float fallback, bool* found = nullptr);

// -1 when the key is missing, else the array reader's answer.
int32_t PDFCosDictGetFixeds(CosObj dict, KSAtom key, KSFixed* out, int32_t max,
                            bool* found = nullptr);
int32_t PDFCosDictGetFloats(CosObj dict, KSAtom key, float* out, int32_t max,
                            bool* found = nullptr);
// When the key is missing, `n` values of `defaults`.
int32_t PDFCosDictGetFloatsDefault(CosObj dict, KSAtom key, float* out, int32_t n,
                                   const float* defaults);

bool PDFCosDictPutObj(CosObj dict, KSAtom key, CosObj obj);
bool PDFCosDictPutBool(CosDoc doc, CosObj dict, KSAtom key, bool value);
bool PDFCosDictPutFloat(CosDoc doc, CosObj dict, KSAtom key, float value);
bool PDFCosDictPutInt(CosDoc doc, CosObj dict, KSAtom key, int32_t value);
bool PDFCosDictPutBoolArray(CosDoc doc, CosObj dict, KSAtom key, const bool* values, int32_t n);
bool PDFCosDictPutFloatArray(CosDoc doc, CosObj dict, KSAtom key, const float* values, int32_t n);
bool PDFCosDictPutIntArray(CosDoc doc, CosObj dict, KSAtom key, const int32_t* values, int32_t n);

// `obj`, or its deep copy in `doc` when it is stored in another document. A copy that fails sets
// `*failed` and gives `obj`.
CosObj PDFCosCopyIntoDoc(CosDoc doc, CosObj obj, bool* failed);

}  // namespace zolf::gro
