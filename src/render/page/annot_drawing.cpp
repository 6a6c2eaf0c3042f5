#include "render/page/annot_drawing.h"

#include <optional>
#include <string>

#include "document/document.h"
#include "document/flags.h"
#include "document/pages/page.h"
#include "document/preferences.h"
#include "graphics/print/print_port.h"
#include "interactive/annotations/annot.h"
#include "interactive/annotations/appearance.h"
#include "interactive/annotations/sequence_stamp.h"
#include "render/page/annot_selection.h"
#include "render/page/conversions.h"
#include "render/page/port_tools.h"
#include "runtime/error.h"
#include "runtime/notifications.h"
#include "zolf/stream.h"

namespace zolf {
namespace {

// `matrix` maps the form's space to the port's, and `clip` is in the form's space.
void DrawForm(PDDoc doc, CosStream form, const vexel::Matrix& matrix, const vexel::Rect& clip,
              vexel::Port& port, const DrawRequest& request) {
  GroupScope scope(port);
  if (!scope.Begin(vexel::GroupAttributes::ForClip(vexel::Shape::Rectangle(clip), matrix))) return;
  ContentParams params = MakeContentParams(doc, form, request);
  params.matrix = matrix;
  params.page_group = PageGroupMode::kAsStated;
  DrawOptions options = request.options;
  options.flags &= ~(kPDDrawErase | kPDDrawProofPaperWhite);
  DrawContentToPort(std::move(params), port, options, clip);
  scope.End();
}

void DrawSequenceStamp(PDPage page, CosDict annot, vexel::Port& port, const DrawRequest& request) {
  const IncidentalChange making_the_stamp(page->doc->cos);
  KSFloatRect rect;
  KSFloatMatrix to_page;
  const CosStream stamp = PDAnnotGetAppearanceDrawMatrix(page, annot, &rect, &to_page);
  const vexel::Matrix matrix = ToMatrix(to_page);
  if (const auto to_stamp = matrix.Inverse(); stamp && to_stamp) {
    DrawForm(page->doc, stamp, matrix, to_stamp->MapRect(ToRect(rect)), port, request);
  }
}

PrintMedium MediumOf(PDPage page, const DrawRequest& request) {
  const PagePlacement* placement = request.placement;
  return {page, placement ? placement->media_width : 0, placement ? placement->media_height : 0};
}

// The rectangle in which the annotation is drawn; whether it is fixed to the printed medium.
bool PlacedRect(PDPage page, CosDict annot, const DrawRequest& request, KSFixedRect& rect) {
  return PDAnnotGetFixedPrintRect(annot, &rect, MediumOf(page, request)) && request.placement;
}

// The annotation's current 3D view at 72 pixels per inch, 300 when printing, whatever the port's
// scale. Whether it was drawn.
bool DrawLiveView(PDPage page, CosDict annot, vexel::Port& port, const DrawRequest& request) {
  const PagePlacement* placement = request.placement;
  GroupScope scope(port);
  if (placement && !scope.Clip(placement->clip)) return false;
  const auto draw_form = [&](CosStream form, const vexel::Matrix& matrix, const vexel::Rect& clip) {
    DrawForm(page->doc, form, matrix, clip, port, request);
  };
  const bool drawn =
      draw_3d_view_hook(annot, port, request.options.IsPrinting() ? 300.0 : 72.0, draw_form);
  scope.End();
  return drawn;
}

void DrawAnnot(PDPage page, CosDict annot, vexel::Port& port, const DrawRequest& request) {
  const bool printing = request.options.IsPrinting();
  // A print job tells nothing of what it passes over, and reports a face only once it printed.
  const JobNotices notices = request.options.by_print_job
                                 ? JobNoticesFor(annot, request.options, request.layers)
                                 : JobNotices::kGeneral;
  const bool announces = printing && notices != JobNotices::kNone;
  const bool reports_not_printed = printing && notices == JobNotices::kGeneral;
  if (announces) Broadcast(kPDPageWillPrintAnnot, annot.handle(), page->number);
  const CosStream appearance = AppearanceToDraw(annot, request.options, request.layers);
  const bool live_view = !appearance && ShowsLiveView(annot, request.options, request.layers);
  KSFixedRect rect{};
  if (appearance || live_view) PlacedRect(page, annot, request, rect);
  const bool all_zeros = rect.left == 0 && rect.right == 0 && rect.bottom == 0 && rect.top == 0;
  // An annotation with nowhere to go is passed over, its printing announced and never done. A
  // print job passes over only one whose rectangle is all zeros, and reports one that prints by
  // the general rules (not page furniture or a printer's annotation) as not printed.
  if (appearance && request.options.by_print_job) {
    if (all_zeros) {
      if (reports_not_printed) {
        Broadcast(kPDPageDidPrintAnnot, annot.handle(), page->number, int32_t{0});
      }
      return;
    }
  } else if (appearance && (rect.left == rect.right || rect.bottom == rect.top)) {
    return;
  }
  if (live_view && all_zeros) return;
  bool drawn = false;
  if (appearance) {
    // A trap network's appearance is bracketed by the procedures a trapping printer defines;
    // the lines end in CR LF, as the rest of the PostScript a printer gets from here.
    auto* const trapping = request.options.Has(kPDDrawForPostScript) &&
                                   annot.FindName(atoms::Subtype) == atoms::TrapNet
                               ? dynamic_cast<vexel::PrintPort*>(&port)
                               : nullptr;
    if (trapping) trapping->Comment("/BeginTrapNetwork where {/BeginTrapNetwork get exec} if\r");
    const KSErrorCode error =
        Try([&] { DrawAnnotAppearance(page, annot, appearance, port, request); });
    if (trapping) trapping->Comment("/EndTrapNetwork where {/EndTrapNetwork get exec} if\r");
    RaiseIfError(error);
    drawn = true;
  } else if (live_view) {
    drawn = DrawLiveView(page, annot, port, request);
  }
  if (drawn ? announces : reports_not_printed) {
    Broadcast(kPDPageDidPrintAnnot, annot.handle(), page->number, int32_t{drawn});
  }
  // A print job numbers only the comments and form fields, not the faces it prints by kind.
  if (appearance && notices == JobNotices::kGeneral && Prefs().annot_sequence_numbers) {
    DrawSequenceStamp(page, annot, port, request);
  }
}

// PostScript that the clients of a notification wrote, placed into the page where it stands.
class ClientPostScript final : public vexel::EpsClient {
 public:
  explicit ClientPostScript(std::string text) : text_(std::move(text)) {}
  void WriteEpsData(vexel::PrintStream& output) const override {
    output.Write({reinterpret_cast<const uint8_t*>(text_.data()), text_.size()});
  }

 private:
  std::string text_;
};

int32_t Capture(char* data, int32_t count, void* text) {
  if (count > 0) static_cast<std::string*>(text)->append(data, static_cast<size_t>(count));
  return count;
}

// Tells the clients that the page's annotations print, or have printed. On the way to PostScript
// they get a stream, and what they write goes into the page at this point.
void AnnouncePrinting(Notification notification, PDPage page, vexel::Port& port,
                      const DrawRequest& request) {
  if (!request.options.IsPrinting() || !HasClients(notification)) return;
  auto* const output =
      request.options.Has(kPDDrawForPostScript) ? dynamic_cast<vexel::PrintPort*>(&port) : nullptr;
  if (!output) {
    Broadcast(notification, page->doc, page->number, static_cast<KSStm>(nullptr));
    return;
  }
  std::string text;
  const KSStm stream = KSProcStmWrOpen(Capture, nullptr, &text);
  Require(stream, kErrNoMemory);
  Broadcast(notification, page->doc, page->number, stream);
  KSStmClose(stream);
  if (!text.empty()) output->PaintEps(*MakeRef<ClientPostScript>(std::move(text)));
}

}  // namespace

void DrawAnnots(PDPage page, vexel::Port& port, const DrawRequest& request) {
  if (!NeedsAnnotPass(page, request.options)) return;
  const Vector<CosDict> annots =
      request.annots_in_page_order ? PDPageListAllAnnots(page)
                                   : PDPageCollectAnnotsToDraw(page, request.options.IsPrinting());
  const auto announce = [&](Notification notification) {
    AnnouncePrinting(notification, page, port, request);
  };
  announce(kPDPageWillPrintAnnots);
  {
    // Appearances that handlers make for a print job leave an unchanged document unchanged.
    std::optional<IncidentalChange> making_appearances;
    if (request.options.by_print_job) making_appearances.emplace(page->doc->cos);
    // An annotation that fails ends the pass: none after it is drawn, and the pass is not
    // announced as done.
    for (const CosDict annot : annots) {
      if (request.cancel()) break;
      DrawAnnot(page, annot, port, request);
    }
  }
  announce(kPDPageDidPrintAnnots);
}

void DrawAnnotAppearance(PDPage page, CosDict annot, CosStream appearance, vexel::Port& port,
                         const DrawRequest& request) {
  const PagePlacement* placement = request.placement;
  KSFixedRect rect;
  const bool is_fixed_to_medium = PlacedRect(page, annot, request, rect);
  if (rect.left == rect.right || rect.bottom == rect.top) return;

  const AppearancePlacement place = PDAnnotGetAppearanceMatrixEx(
      annot, PDAnnotGetFlags(annot), appearance, Prefs().annot_zoom_factor, PDPageGetRotate(page),
      MediumOf(page, request));
  vexel::Matrix matrix = ToMatrix(place.matrix);
  GroupScope scope(port);
  if (is_fixed_to_medium) {
    matrix = matrix * placement->matrix;
  } else if (placement && !scope.Clip(placement->clip)) {
    return;
  }
  DrawForm(page->doc, appearance, matrix, ToRect(place.bbox), port, request);
}

}  // namespace zolf
