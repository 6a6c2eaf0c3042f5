/*
 * Carries the settings a view makes on scene nodes between PDF objects and records, in both
 * directions. Reading goes from the array through each node dictionary to its matrix and render
 * mode, and writing takes the same path back. Each setting travels with a flag; one whose flag is
 * clear is neither compared nor written. The record holds no name: names are the keys of the map
 * and are passed beside the parameters.
 */
#include "threed/node_params.h"

#include "runtime/atoms.h"
#include "runtime/error.h"
#include "threed/render_modes.h"
#include "values/encoding/icu.h"
#include "values/encoding/pdf_text.h"
#include "values/numbers/checked.h"
#include "zolf/cos.h"

namespace zolf::threed {
namespace {

constexpr std::string_view kNodeType = "3DNode";

}  // namespace

PD3DMatrixRec PD3DMatrixFromCosObj(CosValue object) {
  PD3DMatrixRec matrix;
  const CosArray array = object.AsArray();
  if (array.size() != 12) return matrix;
  for (int32_t index = 0; index < 12; ++index) {
    // As the object layer reads a single-precision number: another type or a value past the
    // range of a float raises.
    const std::optional<double> number = array.Get(index).AsNumber();
    Require(number.has_value(), kErrExpectedNumber);
    // The record holds doubles, but each value is cut to a float on the way in, so 0.1 is kept as
    // about 0.1000000015.
    matrix.m[index] = KSDoubleToFloatChecked(*number);
  }
  return matrix;
}

CosArray PD3DMatrixToCosObj(CosDoc doc, const PD3DMatrixRec& matrix) {
  const CosArray array = CosArray::New(doc);
  for (const double value : matrix.m) {
    array.Append(CosValue(cos_handle::MakeReal(value, cos_handle::kMaxDirectDigits)));
  }
  return array;
}

bool PD3DNodeParams::operator==(const PD3DNodeParams& other) const {
  // The flags are compared first, so below one side's flag speaks for both. Two records without an
  // opacity are equal even if one holds 0.3 and the other 1.0.
  return mHasVisibility == other.mHasVisibility && mHasOpacity == other.mHasOpacity &&
         mHasMatrix == other.mHasMatrix && mHasRenderMode == other.mHasRenderMode &&
         (!mHasVisibility || mVisible == other.mVisible) &&
         (!mHasOpacity || mOpacity == other.mOpacity) &&
         (!mHasMatrix || mMatrix == other.mMatrix) &&
         (!mHasRenderMode || mRenderMode == other.mRenderMode);
}

PD3DNodeParams PD3DNodeParamsFromCosObj(CosValue object, U16String* name) {
  PD3DNodeParams params;
  if (name) name->clear();
  const CosDict node = object.AsDict();
  const CosValue type = node.Get(atoms::Type);
  // A dictionary without a Type is accepted; only a Type that is no name, or a different name, is
  // refused.
  if (!node || (!type.IsNull() && !(type.AsCosName() && type.AsCosName()->Text() == kNodeType))) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return params;
  }
  if (const CosValue opacity = node.Get("O"); !opacity.IsNull()) {
    // An opacity of another type raises, as every number of a view does.
    const std::optional<double> number = opacity.AsNumber();
    Require(number.has_value(), kErrExpectedNumber);
    params.mHasOpacity = true;
    params.mOpacity = *number;
  }
  if (const std::optional<bool> visible = node.FindBool("V")) {
    params.mHasVisibility = true;
    params.mVisible = *visible;
  }
  // The length is tested here because the matrix reader answers the identity for a wrong one, and
  // with the flag set that would count as a placement the view asks for.
  if (node.FindArray("M").size() == 12) {
    params.mHasMatrix = true;
    params.mMatrix = PD3DMatrixFromCosObj(node.Get("M"));
  }
  // A mode that is no dictionary is passed over without a report. An unknown Subtype name still
  // sets the flag, since it reads as Solid.
  if (const CosValue mode = node.Get("RM"); mode.AsDict()) {
    if (const std::optional<int32_t> code = PD3DRenderModeFromCosObj(mode)) {
      params.mHasRenderMode = true;
      params.mRenderMode = static_cast<uint32_t>(*code);
    }
  }
  // The name was emptied at the start, so a missing or empty N leaves it empty.
  if (const std::optional<std::string_view> text = node.FindString("N"); text && name) {
    if (!text->empty()) *name = DecodePdfText(*text);
  }
  return params;
}

CosDict PD3DNodeParamsToCosObj(const PD3DNodeParams& params, CosDoc doc, std::u16string_view name) {
  const CosDict node = CosDict::New(doc, CosKind::kIndirect);
  node.PutName(atoms::Type, CosName::FromText(doc, kNodeType));
  if (params.mHasOpacity) node.PutNumber("O", KSDoubleToFloatChecked(params.mOpacity));
  if (params.mHasVisibility) node.PutBool("V", params.mVisible);
  if (params.mHasMatrix) node.Put("M", PD3DMatrixToCosObj(doc, params.mMatrix));
  if (params.mHasRenderMode) {
    // A code without a name writes nothing (after the report).
    if (const CosDict mode =
            PD3DRenderModeToCosObj(doc, static_cast<int32_t>(params.mRenderMode))) {
      node.Put("RM", mode);
    }
  }
  // A node without a name gets no N, and so reads back under the empty name.
  if (!name.empty()) node.PutString("N", EncodePdfText(name));
  return node;
}

bool PD3DNodeNameLess::operator()(std::u16string_view a, std::u16string_view b) const {
  if (a == b) return false;
  // The fallback is used only when Collate has no answer. It never needs to give 0, because equal
  // texts have already left above.
  return icu_calls::Collate(a, b).value_or(a < b ? -1 : 1) < 0;
}

PD3DNodeParamsMap PD3DNodeParamsMapFromCosObj(CosValue array) {
  PD3DNodeParamsMap map;
  for (const CosValue element : array.AsArray()) {
    U16String name;
    PD3DNodeParams params = PD3DNodeParamsFromCosObj(element, &name);
    // Elements without a name, and those the reader refused, all go under the empty name, so of
    // several only the last stays.
    map.insert_or_assign(std::move(name), params);
  }
  return map;
}

CosArray PD3DNodeParamsMapToCosObj(const PD3DNodeParamsMap& map, CosDoc doc) {
  const CosArray array = CosArray::New(doc);
  for (const auto& [name, params] : map) array.Append(PD3DNodeParamsToCosObj(params, doc, name));
  return array;
}

}  // namespace zolf::threed
