// The conversion of shadings whose colours come from a function of one parameter: the function
// followed by the conversion, sampled anew, in the destination.
#include "color_conversion/actions.h"
#include "color_conversion/content_walk.h"
#include "color_conversion/cos_writing.h"
#include "color_conversion/matching.h"
#include "color_conversion/tint_resampling.h"
#include "cos/objects/views.h"
#include "zolf/content_color_spaces.h"
#include "zolf/content_elements.h"
#include "zolf/content_shadings.h"

namespace zolf::color_conversion {
namespace {

using vexel::ColorSpace;

// Axial and radial shadings (ISO 32000-1, 8.7.4.5.3 and 8.7.4.5.4).
constexpr int32_t kAxial = 2;
constexpr int32_t kRadial = 3;

}  // namespace

CosObj ContentWalk::ConvertShading(CosObj shading, uint32_t object_attributes, int32_t intent) {
  const CosDict dict = CosValue(shading).AsDict();
  if (!dict) return kCosNullObj;
  const Ref<const ColorSpace> space = ReadColorSpace(dict.Get(atoms::ColorSpace), run_.cache_);
  if (!space) return kCosNullObj;
  const uint32_t attributes = ColorSpaceAttributes(space.get());
  const ActionMatch match =
      MatchAction(run_.colors_, *space, object_attributes | kCCObjShading, attributes, intent, 0);
  if (match.index == kNoAction) return kCosNullObj;
  const CCActionRec& action = run_.colors_[match.index];
  const ConversionRun::Destination& destination = run_.destinations_[match.index];
  Report(object_attributes | kCCObjShading, attributes, action.action);
  if (match.via_alternate || action.action != kCCActionConvert || !destination.space)
    return kCosNullObj;
  const int32_t type = dict.FindInt(atoms::ShadingType).value_or(0);
  const CosValue function_obj = dict.Get(atoms::Function);
  // Function-based shadings and meshes keep their colours.
  if ((type != kAxial && type != kRadial) || function_obj.IsArray()) return kCosNullObj;
  const Ref<const vexel::Function> function = ReadFunction(function_obj);
  if (!function || function->inputs() != 1 || function->outputs() != space->components())
    return kCosNullObj;

  // The parameter as the tint of a colourant whose alternate is the shading's space.
  const auto parameter = ColorSpace::Separation("t", space, function);
  if (!parameter) return kCosNullObj;
  const vexel::ConversionOptionsDict options = OptionsFor(match.index, intent);
  const auto target = action.embedProfile ? destination.space : Decalibrate(destination.space);
  const auto sampled = ResampleTintTransform(*parameter, target, options.ToConversionOptions());
  if (!sampled) return kCosNullObj;

  const CosDoc doc = run_.cos_doc_;
  const CosDict made = CosDict::New(doc, CosKind::kIndirect);
  for (const CosEntry entry : dict) {
    const KSAtom key = entry.key.Atom();
    if (key != atoms::ColorSpace && key != atoms::Function && key != atoms::Background &&
        key != atoms::Length && key != atoms::Filter && key != atoms::DecodeParms)
      made.Put(key, CopyForEntry(doc, entry.value));
  }
  CosObj destination_obj;
  PDEColorSpaceGetCosObj(destination.element_space.as<PDEColorSpace>(), &destination_obj);
  made.Put(atoms::ColorSpace, CosValue(destination_obj));
  made.Put(atoms::Function, WriteFunction(doc, *sampled));
  if (const CosArray background = dict.Get(atoms::Background).AsArray();
      background && background.size() == space->components()) {
    float in[vexel::kMaxComponents] = {}, out[vexel::kMaxComponents] = {};
    for (int i = 0; i < space->components(); ++i)
      in[i] = static_cast<float>(background[i].AsNumber().value_or(0));
    vexel::ConvertOneColor(space, in, destination.space, out, options);
    const CosArray converted = CosArray::New(doc);
    for (int i = 0; i < destination.space->components(); ++i)
      converted.Append(CosValue::Real(out[i]));
    made.Put(atoms::Background, converted);
  }
  return made;
}

PDERef ContentWalk::ConvertShadingElement(PDEElement element) {
  CosObj shading;
  PDEShadingGetCosObj(reinterpret_cast<PDEShading>(element), &shading);
  if (run_.client_.filter && !run_.client_.filter(shading, run_.client_.filter_data)) return {};
  PDEGraphicState state;
  const bool has_state = PDEElementHasGState(element, &state, sizeof(state));
  const int32_t intent = has_state ? IntentFromName(AtomName(state.rendering_intent)) : -1;
  // The state's colours paint nothing here, but the content names them: they go along.
  const size_t mark = held_.size();
  const bool state_changed =
      has_state && !run_.client_.filter && ConvertGState(state, kCCObjVector, 0);
  const CosObj made = ConvertShading(shading, 0, intent);
  if (CosValue(made).IsNull()) {
    if (state_changed) PDEElementSetGState(element, &state, sizeof(state));
    ReleaseHeld(mark);
    return {};
  }
  KSFixedMatrix matrix;
  PDEElementGetMatrix(element, &matrix);
  PDERef result(PDEShadingCreateFromCosObj(&made, &matrix));
  PDEElementSetClip(result.as<PDEElement>(), PDEElementGetClip(element));
  if (has_state) PDEElementSetGState(result.as<PDEElement>(), &state, sizeof(state));
  ReleaseHeld(mark);
  return result;
}

}  // namespace zolf::color_conversion
