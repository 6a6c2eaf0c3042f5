// What a 3D view sets on one scene node: visibility, opacity, placement and render mode, and the
// 3D node dictionaries of a view's NA array that carry them (ISO 32000-1 13.6.4.8).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "cos/objects/views.h"
#include "runtime/containers.h"

namespace zolf::threed {

// A PDF 3D transformation matrix [a b c d e f g h i tx ty tz].
struct PD3DMatrixRec {
  std::array<double, 12> m = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  bool operator==(const PD3DMatrixRec&) const = default;
};

// Only an array of exactly 12 entries counts, each read through single precision; anything else
// gives the identity. An entry that is no number raises kErrExpectedNumber, one past the range of
// a float kErrNumberOutOfRange.
PD3DMatrixRec PD3DMatrixFromCosObj(CosValue object);
// A direct array of the 12 numbers as double-precision reals.
CosArray PD3DMatrixToCosObj(CosDoc doc, const PD3DMatrixRec& matrix);

struct PD3DNodeParams {
  bool mHasVisibility = false;
  bool mVisible = true;
  bool mHasOpacity = false;
  double mOpacity = 1.0;
  bool mHasMatrix = false;
  PD3DMatrixRec mMatrix;
  bool mHasRenderMode = false;
  uint32_t mRenderMode = 0;

  // Each flag equal, and each value whose flag is set.
  bool operator==(const PD3DNodeParams& other) const;
};

// One node dictionary; `name` gets its N (emptied first). An element that is no dictionary, or
// names another Type, is reported and gives empty parameters.
PD3DNodeParams PD3DNodeParamsFromCosObj(CosValue object, U16String* name);
// A new indirect 3DNode dictionary. The opacity goes through range-checked single precision
// (kErrNumberOutOfRange).
CosDict PD3DNodeParamsToCosObj(const PD3DNodeParams& params, CosDoc doc, std::u16string_view name);

// Node names in the order in which the library compares texts (KSTextCmp): equal units are the
// same name, others go by the root collation, or by their units where it is not to be had.
struct PD3DNodeNameLess {
  bool operator()(std::u16string_view a, std::u16string_view b) const;
};

using PD3DNodeParamsMap = Map<U16String, PD3DNodeParams, PD3DNodeNameLess>;

// The NA array: a later node of a name replaces an earlier one.
PD3DNodeParamsMap PD3DNodeParamsMapFromCosObj(CosValue array);
// A direct array of node dictionaries in name order.
CosArray PD3DNodeParamsMapToCosObj(const PD3DNodeParamsMap& map, CosDoc doc);

}  // namespace zolf::threed
