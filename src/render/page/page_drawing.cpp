/*
 * Draws a page into a port in one of two ways: straight, or, in a raster, inside a group of its
 * own that is composed onto what lies beneath. PDPageDrawCore lets DrawComposed choose between
 * them; PDPageDrawToPort and the two calls for observers go straight to DrawAll. Both ways pass
 * through Prepared, which holds the page, fills in the layers and flushes a raster at the end.
 * DrawAll then runs contents, handlers and annotations in that order. Whether the contents were
 * cancelled is left in the page's slots for PDPageGetDrawCancelled.
 */
#include "render/page/page_drawing.h"

#include <algorithm>

#include "document/document.h"
#include "render/page/annot_drawing.h"
#include "render/page/blending_space.h"
#include "render/page/conversions.h"
#include "render/page/custom_content.h"
#include "render/page/first_error.h"
#include "render/page/page_content.h"
#include "render/page/port_tools.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

// Lives in the page's slots. DrawAll erases it before each drawing, and DrawContents sets it once
// the contents have run.
struct LastDrawing {
  static constexpr Layer kLayer = Layer::kRender;

  bool cancelled = false;
};

enum class PageComposition : uint8_t { kDirect, kGroup, kGroupWithSpots };

// The key counts only in a group whose S is Transparency, and only if it is exactly true; a
// missing key reads as false.
bool PageGroupHas(CosDict page, KSAtom key) {
  const CosDict group = page.FindDict(atoms::Group);
  return group.HasName(atoms::S, atoms::Transparency) && group.FindBool(key) == true;
}

// Suppressed alpha rules out planes for spots, and in print any group at all. Otherwise, printing
// a transparent page with one spot colour gives kGroupWithSpots; without the spot it gives kGroup,
// or kDirect if the page's group is a knockout. An overprint preview needs no transparency:
// overprint or a spot is enough.
PageComposition ChooseComposition(PDPage page, const DrawOptions& options) {
  const Ref<PageContent> content = PageContent::Of(page);
  const uint32_t scope = options.DetectorOptions();
  const bool transparent = content->HasTransparencyToDraw(scope);
  if (!options.Has(kPDDrawSuppressAlpha)) {
    // Left as a lambda so that the spots are collected only when the choice depends on them.
    const auto has_spots = [&] { return !content->SpotsToDraw(scope).empty(); };
    const bool previews =
        options.Has(kPDDrawOverprintPreview) && (content->HasOverprintToDraw(scope) || has_spots());
    if (previews || (options.IsPrinting() && transparent && has_spots())) {
      return PageComposition::kGroupWithSpots;
    }
  } else if (options.IsPrinting()) {
    return PageComposition::kDirect;
  }
  return transparent && !PDPageGroupIsKnockout(page->dict) ? PageComposition::kGroup
                                                           : PageComposition::kDirect;
}

// The first of each colourant. The library's own stand-in for gray gets no plane.
Vector<Ref<const vexel::ColorSpace>> PageSpots(PDPage page, const DrawOptions& options) {
  Vector<Ref<const vexel::ColorSpace>> spots;
  for (const auto& space : PageContent::Of(page)->SpotsToDraw(options.DetectorOptions()).spaces()) {
    if (spots.size() == limits::kPageSpotPlanes) break;
    const String& colorant = space->colorants()[0];
    // Spaces count as the same by their first colourant alone: first colourants A, B, A give two
    // planes, and the third space is dropped.
    const auto same = [&](const auto& spot) { return spot->colorants()[0] == colorant; };
    if (colorant != "KestFakeGray" && std::ranges::none_of(spots, same)) spots.push_back(space);
  }
  return spots;
}

vexel::GroupAttributes OwnGroup(PDPage page, const DrawOptions& options, const vexel::Rect& area,
                                PageComposition composition) {
  // The clip keeps the group to the area being drawn, and isolation keeps what is already in the
  // port out of its blending.
  auto group = vexel::GroupAttributes::ForClip(vexel::Shape::Rectangle(area));
  group.transparency = {.isolated = true, .color_space = PageBlendingSpace(page, options)};
  if (composition == PageComposition::kGroupWithSpots) {
    group.transparency->spots = PageSpots(page, options);
  }
  return group;
}

void DrawContents(PDPage page, vexel::Port& port, const DrawRequest& request, bool has_own_group) {
  if (!IsReadable(page)) return PDDrawErrorFilter(page->doc, kErrPageHasErrors, nullptr);
  GroupScope scope(port);
  const PagePlacement* placement = request.placement;
  // The placement's clip takes the place of the update area, and is not intersected with it. With
  // neither there is no clip and drawing goes on.
  if (!scope.Clip(placement && placement->clip ? placement->clip : request.update)) return;

  ContentParams params = MakePageParams(page, request);
  // Read before page_group may be reset below: a page that is already inside its own group still
  // needs its matte at the end.
  const bool matte_at_end = params.page_group != PageGroupMode::kNone;
  // A second group in the same space would change nothing.
  if (has_own_group && !PDPageGroupIsKnockout(page->dict)) params.page_group = PageGroupMode::kNone;
  const bool finished = DrawContentToPort(std::move(params), port, request.options,
                                          ToRect(page->geometry.crop_box), matte_at_end);
  page->slots.Get<LastDrawing>().cancelled = !finished;
  scope.End();
}

void DrawAll(PDPage page, vexel::Port& port, const DrawRequest& request, bool has_own_group) {
  // A page whose record could not be built has no content to draw: the drawing fails, rather than
  // answer success with the target left as it was. A print job logs it and goes on, so that one
  // damaged page does not cost the others.
  Require(IsReadable(page) || request.options.by_print_job, kErrBadParameter);
  // An earlier cancellation must not linger: a drawing of form fields alone skips DrawContents,
  // which is what sets the flag.
  page->slots.Erase<LastDrawing>();
  // An error in the contents is held back so that the annotations are still drawn, and is raised
  // only after them.
  FirstError errors;
  if (!request.options.Has(kPDDrawFormFieldsOnly)) {
    errors.Defer([&] { DrawContents(page, port, request, has_own_group); });
  }
  // A walk that hears of the page's objects draws into no port: the handlers have nothing to
  // draw into.
  if (!request.observer) CallCustomContentHandlers(page, port, request);
  errors.Defer([&] { DrawAnnots(page, port, request); });
  errors.RaiseIfAny();
}

void DrawComposed(PDPage page, vexel::Port& port, DrawRequest& request) {
  DrawOptions& options = request.options;
  // Only a raster is asked about composition; for other ports the page's contents are not walked
  // for it.
  const PageComposition composition = port.type() == vexel::PortType::kRaster
                                          ? ChooseComposition(page, options)
                                          : PageComposition::kDirect;
  if (composition == PageComposition::kDirect) return DrawAll(page, port, request, false);

  const vexel::Rect area = request.update.value_or(ToRect(page->geometry.crop_box));
  // The background goes under the group, straight into the port. The flag is then cleared, because
  // erasing again inside would fill the isolated group and hide what lies beneath it.
  if (options.Has(kPDDrawErase)) EraseWithPageBackground(port, area, options);
  options.flags &= ~kPDDrawErase;
  GroupScope scope(port);
  // When Begin answers false nothing could show, so the page is not run at all.
  if (scope.Begin(OwnGroup(page, options, area, composition))) DrawAll(page, port, request, true);
  scope.End();
}

// Readies the port and the request for `draw`.
template <class Draw>
void Prepared(PDPage page, vexel::Port& port, DrawRequest& request, Draw draw) {
  // The host's procedures may release the page meanwhile.
  PDPageAcquirePage(page);
  const SmartPDPage held(page);
  if (!request.layers) request.layers = PDDocGetOCContext(page->doc);
  SetRasterDrawingOptions(port, request.options);
  // Runs also when drawing raises, and before `held` lets go of the page, since locals are
  // destroyed in reverse order.
  const ScopeExit flush([&] { FlushIfRaster(port); });

  // Listeners may hold what was drawn in the working spaces.
  const bool changes_colors = request.options.Has(kPDDrawNoWorkingSpaces);
  if (changes_colors) PDPageNotifyContentsDidChangeEx(page, true);
  draw();
  // Told a second time, because what listeners kept during this drawing was made without the
  // working spaces.
  if (changes_colors) PDPageNotifyContentsDidChangeEx(page, true);
}

}  // namespace

// Does not look at the port, so the answer holds only for a raster; DrawComposed draws straight
// into other ports.
bool PageNeedsOwnGroup(PDPage page, const DrawOptions& options) {
  return ChooseComposition(page, options) != PageComposition::kDirect;
}

void PDPageDrawCore(PDPage page, vexel::Port& port, DrawRequest request) {
  // The lambda takes the request by reference, so it sees the layers that Prepared fills in.
  Prepared(page, port, request, [&] { DrawComposed(page, port, request); });
}

void PDPageDrawToPort(PDPage page, vexel::Port& port, DrawRequest request) {
  Prepared(page, port, request, [&] { DrawAll(page, port, request, false); });
}

void PDPageDrawToPortWithFlags(PDPage page, PDPageDrawFlags flags, ContentObserver& observer,
                               vexel::Port& port, PDOCContext layers, Canceller cancel) {
  PDPageDrawToPort(page, port,
                   {.options = DrawOptions::FromFlags(flags | kPDDrawNoRetainedTree),
                    .cancel = cancel,
                    .layers = layers,
                    .observer = &observer});
}

void PDPageDrawToPortWithFlagsInPageOrder(PDPage page, PDPageDrawFlags flags,
                                          ContentObserver& observer, vexel::Port& port,
                                          PDOCContext layers, Canceller cancel) {
  PDPageDrawToPort(page, port,
                   {.options = DrawOptions::FromFlags(flags | kPDDrawNoRetainedTree),
                    .cancel = cancel,
                    .layers = layers,
                    .observer = &observer,
                    .annots_in_page_order = true});
}

bool PDPageGetDrawCancelled(PDPage page) {
  // A page that has not been drawn has a fresh slot, which reads as not cancelled.
  return !page || Checked(page).slots.Get<LastDrawing>().cancelled;
}

bool PDPageGroupIsKnockout(CosDict page) { return PageGroupHas(page, atoms::K); }

bool PDPageGroupIsIsolated(CosDict page) { return PageGroupHas(page, atoms::I); }

}  // namespace zolf
