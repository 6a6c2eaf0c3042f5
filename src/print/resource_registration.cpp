#include "print/resource_registration.h"

#include <algorithm>
#include <utility>

#include "document/pages/detectors.h"
#include "document/pages/page.h"
#include "document/preferences.h"
#include "graphics/ports/recording_port.h"
#include "print/page_loop.h"
#include "print/resource_registry.h"
#include "render/interpreter/drawing.h"
#include "render/resources/functions.h"
#include "render/resources/resources.h"
#include "runtime/atoms.h"
#include "runtime/error.h"

namespace zolf::print {
namespace {

// What the pages of a form's range are looked at for: the appearances that the print mode prints
// with them.
uint32_t PrintedAppearances(const PDPrintSettings& s) {
  uint32_t options = kVisitWidgets;
  if (s.printWhat >= kPDPrintDocumentAndComments && s.printWhat <= kPDPrintFormFieldsOnly) {
    options |= kVisitAnnots;
  }
  if (s.printWhat == kPDPrintFormFieldsOnly) options |= kVisitForPrinting;
  return options;
}

// The pages, from 0, over which a form is registered: those that the pre-scan saw drawing it.
// The tree keeps only the page that first named a form, which need not draw it at all.
std::pair<int32_t, int32_t> FormPages(const ResNode& node) {
  if (node.first_drawn < 0) return {node.first_page, node.last_page};
  return {node.first_drawn, node.last_drawn};
}

// A page that is flattened draws its forms into its own picture, which a downloaded form would
// not reach.
bool AnyPageIsFlattened(const Controller& controller, int32_t first, int32_t last) {
  const PDPrintSettings& s = *controller.settings;
  const uint32_t options = PrintedAppearances(s);
  for (int32_t number = std::max(first, 0); number <= last; ++number) {
    const SmartPDPage page(controller.doc, number);
    if (PDPageDetectTransparency(CosDict(PDPageGetCosObj(page)), options) ||
        (s.blending != 0 && PDPageHasOverprintAll(page))) {
      return true;
    }
  }
  return false;
}

// The form's drawing in its own space, clipped to its box and grouped as it says, with the colour
// set-up of a PostScript print. The first problem of its content ends it and is raised, but for
// the dash warning, which fails no print.
Ref<const vexel::Group> BuildFormGraphic(const Controller& controller, CosStream form) {
  const CosDict resources = form.FindDict(atoms::Resources);
  ContentParams params{.doc = controller.doc,
                       .content = form,
                       .as_form = true,
                       .resources = resources,
                       .layers = controller.layers};
  params.colors = MakeRef<ColorSetupObject>(
      form, resources, ColorSetupFlags{.is_printing = true, .is_ps_printing = true});
  params.report_error = [](KSErrorCode code, const char*) {
    if (code != kErrBadDash) RaiseFormContentError(static_cast<uint16_t>(code));
  };
  params.operator_errors_end_run = true;
  vexel::RecordingPort port;
  const KSErrorCode code = Try([&] { DrawContent(params, port); });
  if (code != kNoError && code != kErrBadDash) Raise(code);
  return port.Finish();
}

// While the thread passes PostScript on, the PostScript that a page places is read once, before
// the pages, so that a page finds it ready; what cannot be read fails the job.
void RegisterPostScript(const Controller& controller, CosValue object) {
  if (!Prefs().pass_marked_content_metadata) return;
  if (const CosStream stream = object.AsStream()) AcquirePostScript(controller.doc, stream);
}

void RegisterFormResource(PrintInterface& iface, Controller& controller, const ResNode& node,
                          int16_t scope) {
  const CosStream form = CosValue(node.object).AsStream();
  // A form that carries PostScript is written where a page draws it; its PostScript is read
  // beforehand as a PostScript XObject's is.
  if (form.Has(atoms::PS)) {
    RegisterPostScript(controller, form.Get(atoms::PS));
    return;
  }
  AcquireForm(controller.doc, form);
  const auto [first, last] = FormPages(node);
  if (AnyPageIsFlattened(controller, first, last)) return;
  // A form without resources of its own takes those of where it is drawn: it has no drawing of
  // its own.
  Ref<const vexel::Group> graphic;
  if (form.Has(atoms::Resources)) {
    auto found = controller.form_graphics.find(node.object);
    if (found == controller.form_graphics.end()) {
      found =
          controller.form_graphics.emplace(node.object, BuildFormGraphic(controller, form)).first;
    }
    graphic = found->second;
  }
  RegisterForm(iface, std::move(graphic), scope, first + 1, last + 1);
}

}  // namespace

void RaiseFormContentError(uint16_t code) { Raise(kErrContentNone | code); }

void RegisterResource(PrintInterface& iface, Controller& controller, const ResNode& node,
                      int16_t scope) {
  const int32_t first = node.first_page + 1, last = node.last_page + 1;
  const PDDoc doc = controller.doc;
  const bool halftones = controller.settings->halftone != 0;
  switch (node.kind) {
    case ResKind::kBlackGeneration:
    case ResKind::kFunction:
    case ResKind::kTransferFunction:
    case ResKind::kUndercolorRemoval:
      RegisterFunction(iface, AcquireFunction(doc, node.object), scope, first, last);
      break;
    case ResKind::kSpotFunction:
      if (halftones) RegisterFunction(iface, AcquireFunction(doc, node.object), scope, first, last);
      break;
    case ResKind::kHalftone:
      if (halftones) RegisterHalftone(iface, AcquireHalftone(doc, node.object), scope, first, last);
      break;
    case ResKind::kColorSpace: {
      // A Pattern space downloads its underlying space, when it has one: a pattern is a paint.
      CosValue object(node.object);
      if (object.IsName() && object.AsName() == atoms::Pattern) break;
      if (const CosArray array = object.AsArray(); array && array.size() > 0 &&
                                                   array.Get(0).IsName() &&
                                                   array.Get(0).AsName() == atoms::Pattern) {
        if (array.size() < 2) break;
        object = array.Get(1);
      }
      // Read as the pages' drawing reads it: the session lets a page use the downloaded space
      // only when both sample its tints alike. One that cannot be read fails the job, as any
      // other resource that it downloads does.
      const Ref<ColorSetupObject> colors = MakeRef<ColorSetupObject>(
          CosDict(), CosDict(), ColorSetupFlags{.is_printing = true, .is_ps_printing = true});
      Ref<const vexel::ColorSpace> space = AcquireColorSpace({doc, {}, *colors}, object)->space;
      if (space) RegisterColorSpace(iface, std::move(space), scope, first, last);
      break;
    }
    case ResKind::kShading: {
      const CosDict shading(node.object);
      const Ref<ColorSetupObject> colors = MakeRef<ColorSetupObject>(
          shading, CosDict(), ColorSetupFlags{.is_printing = true, .is_ps_printing = true});
      RegisterShade(iface, AcquireShading({doc, {}, *colors}, node.object), scope, first, last);
      break;
    }
    case ResKind::kForm:
      RegisterFormResource(iface, controller, node, scope);
      break;
    case ResKind::kPostScript:
      RegisterPostScript(controller, CosValue(node.object));
      break;
    default:
      // Fonts have a walk of their own; the other kinds are written inline.
      break;
  }
}

}  // namespace zolf::print
