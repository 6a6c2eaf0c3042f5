// The element model's small Cos routines: typed look-ups, numbers as 16.16 fixed point, matrices,
// rectangles and the filters of a stream.
#pragma once

#include <cstdint>
#include <span>

#include "cos/objects/views.h"
#include "zolf/content_objects.h"
#include "zolf/geometry.h"

namespace zolf {

// Whether the key holds a value of the type; 0 takes any, and integers and reals are one type.
bool PDECosDictGetTyped(CosDict dict, KSAtom key, CosType type, CosObj* out);
// The same with a second key, for a dictionary that may use either of two names.
bool PDECosDictGetEither(CosDict dict, KSAtom key, KSAtom second, CosType type, CosObj* out);
// `dict`, or a new direct one, with /Filter /FlateDecode unless it names a filter.
CosDict PDECosDictEnsureFlate(CosDoc doc, CosDict dict);
// An array of exactly six numbers.
bool PDECosDictGetDoubleMatrix(CosDict dict, KSAtom key, double matrix[6]);
// An array of exactly four numbers [a0 a1 a2 a3], as left a0, top a3, right a2, bottom a1.
bool PDECosDictGetDoubleRect(CosDict dict, KSAtom key, KSDoubleRect* rect);
bool PDECosArrayGetFixedMatrix(CosArray array, KSFixedMatrix* matrix);
bool PDECosArrayGetFixedRect(CosArray array, KSFixedRect* rect);
// Reads min(length, values.size()) numbers and returns how many.
int32_t PDECosArrayGetFixedValues(CosArray array, std::span<KSFixed> values);
CosArray PDECosNewFixedArray(CosDoc doc, bool indirect, std::span<const KSFixed> values);
CosArray PDECosNewFixedMatrix(CosDoc doc, bool indirect, const KSFixedMatrix& matrix);
// The number of filters of a stream's dictionary; with a record, of 4 + 24 x that many bytes,
// also each filter's name and decode parameters.
int32_t PDECosDictGetFilterArray(CosDict dict, PDEFilterArray* filters);
// The same for an inline image's dictionary, whose keys may be abbreviated (F, DP).
int32_t PDECosInlineDictGetFilterArray(CosDict dict, PDEFilterArray* filters);

}  // namespace zolf
