#include "print/resource_registry.h"

#include <optional>

#include "graphics/model/graphic.h"
#include "graphics/print/print_color.h"
#include "graphics/print/print_values.h"
#include "print/print_interface.h"

namespace zolf::print {

using namespace vexel;

namespace {

void ReleaseObject(void* object) {
  Ref<const RefCounted>::Adopt(static_cast<const RefCounted*>(object)).reset();
}

std::optional<std::string_view> IntentName(kce::Intent intent) {
  switch (intent) {
    case kce::Intent::kPerceptual:
      return "Perceptual";
    case kce::Intent::kRelativeColorimetric:
      return "RelColorimetric";
    case kce::Intent::kSaturation:
      return "Saturation";
    case kce::Intent::kAbsoluteColorimetric:
      return "AbsColorimetric";
  }
  return std::nullopt;
}

// The colour settings of a new graphics state, with overprint mode 1: the session starts each
// downloaded colour resource from them. A new state has no black-generation or undercolor-removal
// function of its own (the printer's stay), so "BG" and "UCR" hold null.
Ref<ValueDict> DefaultGStateColorOptions() {
  ColorRendering state;
  state.nonzero_overprint = true;
  Ref<ValueDict> options = NewPrintDict();
  if (const auto intent = IntentName(state.intent)) PrintPutString(*options, "RI", *intent);
  PrintPutNumber(*options, "OPM", state.nonzero_overprint ? 1 : 0);
  PrintPutObject(*options, "BG", state.black_generation);
  PrintPutObject(*options, "UCR", state.undercolor_removal);
  return options;
}

void Register(PrintInterface& iface, std::string_view category, std::string_view kind_key,
              Ref<const RefCounted> object, int16_t scope, int32_t first, int32_t last,
              std::string_view font_name = {}) {
  ValueDict& resources = iface.gathered_resources();
  ValueDict& list = PrintEnsureDict(resources, "ResourceList");
  ValueArray* entries = PrintGetArray(list, category, true);
  if (!entries) {
    if (list.Find(category)) RaisePrintValueError(PrintValueError::kNotArray);
    PrintPutArray(list, category, NewPrintArray());
    entries = PrintGetArray(list, category);
  }
  Ref<ValueDict> entry = NewPrintDict();
  PrintPutPointer(*entry, kind_key, const_cast<RefCounted*>(object.Leak()), ReleaseObject);
  if (!font_name.empty()) PrintPutString(*entry, "FontName", font_name);
  Ref<ValueDict> record = NewPrintDict();
  const std::string_view name = ResourceScopeName(scope);
  PrintPutString(*record, "Scope", name);
  if (scope == kScopeByRange) {
    PrintPutNumber(*record, "FirstPage", first);
    PrintPutNumber(*record, "LastPage", last);
  }
  const bool colour = category == "ColorSpaces" || category == "Shades" || category == "Forms";
  // What a downloaded colour resource is converted with and to.
  if (colour && (scope == kScopeByRange || name == "OncePerDoc") &&
      !resources.Find("ColorConversion")) {
    Ref<ValueDict> conversion = NewPrintDict();
    PrintPutObject(*conversion, "ColorConvertOptions", iface.color_options);
    PrintPutObject(*conversion, "WorkingColorSpace", iface.destination);
    PrintPutObject(*conversion, "DestinationColorSpace", iface.destination);
    PrintPutDict(resources, "ColorConversion", std::move(conversion));
  }
  if (colour && scope != kScopeNever && !resources.Find("DefGStateColorOptions")) {
    PrintPutDict(resources, "DefGStateColorOptions", DefaultGStateColorOptions());
  }
  PrintPutDict(*entry, "Scope", std::move(record));
  entries->items.push_back(Ref<const ValueDict>(std::move(entry)));
}

}  // namespace

std::string_view ResourceScopeName(int16_t scope) {
  switch (scope) {
    case kScopeOnEveryPage:
      return "OnEveryPage";
    case kScopeNever:
      return "Never";
    case kScopeByRange:
      return "ByRange";
    default:
      return "OncePerDoc";
  }
}

void RegisterColorSpace(PrintInterface& iface, Ref<const RefCounted> object, int16_t scope,
                        int32_t first, int32_t last) {
  Register(iface, "ColorSpaces", "ColorSpace", std::move(object), scope, first, last);
}
void RegisterFont(PrintInterface& iface, Ref<const RefCounted> object, int16_t scope, int32_t first,
                  int32_t last, std::string_view printer_name) {
  Register(iface, "Fonts", "Font", std::move(object), scope, first, last,
           scope == kScopeNever ? printer_name : std::string_view());
}
void RegisterForm(PrintInterface& iface, Ref<const RefCounted> object, int16_t scope, int32_t first,
                  int32_t last) {
  Register(iface, "Forms", "Form", std::move(object), scope, first, last);
}
void RegisterFunction(PrintInterface& iface, Ref<const RefCounted> object, int16_t scope,
                      int32_t first, int32_t last) {
  Register(iface, "Functions", "Function", std::move(object), scope, first, last);
}
void RegisterHalftone(PrintInterface& iface, Ref<const RefCounted> object, int16_t scope,
                      int32_t first, int32_t last) {
  Register(iface, "Halftones", "Halftone", std::move(object), scope, first, last);
}
void RegisterShade(PrintInterface& iface, Ref<const RefCounted> object, int16_t scope,
                   int32_t first, int32_t last) {
  Register(iface, "Shades", "Shade", std::move(object), scope, first, last);
}

}  // namespace zolf::print
