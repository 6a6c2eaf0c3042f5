/*
 * Sets up and runs the drawing of content into a port. MakeContentParams turns a request into the
 * interpreter's parameters, and MakePageParams adds what concerns a page alone. DrawContentToPort
 * takes such parameters, erases the area if asked, and draws in one pass or by a GXMachine; either
 * way it returns false if the drawing was cancelled. PDDrawErrorFilter is the default receiver of
 * reported faults and sorts them by kind for the document's log.
 */
#include "render/page/content_drawing.h"

#include "document/document.h"
#include "document/preferences.h"
#include "render/interpreter/drawing.h"
#include "render/interpreter/run_context.h"
#include "render/page/conversions.h"
#include "render/page/page_content.h"
#include "render/page/port_tools.h"
#include "render/page/reference_xobjects.h"

namespace zolf {
namespace {

// Bits of ErrorLog::reported.
enum DrawErrorKind : uint32_t {
  kLackingData = 0x02,
  kPageError = 0x04,
  kIllegalInText = 0x08,
  kOtherError = 0x40,
};

DrawErrorKind KindOf(KSErrorCode code) {
  switch (code) {
    case kErrPageBadType3Font:
    case kErrPageHasErrors:
      return kPageError;
    case kErrFontReplaced:
    case kErrImageDataShort:
    case kErrIndexedTableTooSmall:
      return kLackingData;
    case kErrIllegalInText:
      return kIllegalInText;
    default:
      return kOtherError;
  }
}

// Direct imposition is asked first, so it wins when both options are set.
PageGroupMode PageGroupModeOf(const DrawOptions& options) {
  if (options.Has(kPDDrawDirectlyImposed)) return PageGroupMode::kIsolated;
  return options.Has(kPDDrawPlainPageGroup) ? PageGroupMode::kPlain : PageGroupMode::kAsStated;
}

bool DrawInOnePass(ContentParams params, vexel::Port& port, const DrawOptions& options) {
  // Copied before should_cancel is wrapped below, so that the check between bands is not throttled
  // as the other one is.
  if (!params.should_cancel_between_bands)
    params.should_cancel_between_bands = params.should_cancel;
  params.should_cancel = Throttled(std::move(params.should_cancel));
  RunSummary summary;
  // Try holds the error back so that the page can be marked before it is raised further down. The
  // summary is not assigned in that case, which is why the test below then goes by the code alone.
  const KSErrorCode error =
      Try([&] { summary = DrawContent(params, port, OperatorErrors::kReported); });
  if (error) LogHandledError(error, __FILE_NAME__, __LINE__);
  // A failed operator or run marks the page, as a drawing machine's run does. One operator that
  // nobody knows may be an extension; more make a page that may not show as its maker meant.
  const bool failed = error ? error != kErrBytesNotReady && error != kErrUserStop
                            : summary.operator_failed || summary.unknown_operators > 1;
  // One unknown operator passes, but two mark the page. Bytes that are not there yet and a stop by
  // the user do not count as faults of the page.
  if (failed && params.report_error) params.report_error(kErrPageHasErrors, nullptr);
  // What the port could not draw fails a print job, but a screen shows the rest.
  if (error == kErrDrawing && !options.IsPrinting()) {
    PDDrawErrorFilter(params.doc, error, nullptr);
  } else {
    RaiseIfError(error);
  }
  return !summary.cancelled;
}

bool DrawByMachine(ContentParams params, vexel::Port& port, MachineOptions options) {
  const PDDoc doc = params.doc;
  GXMachine machine(std::move(params), Ref(&port), std::move(options));
  // The machine reports most of its errors itself, but none may pass for success.
  if (const KSErrorCode error = Try([&] { machine.Draw(); })) {
    // Unlike a drawing in one pass, this does not raise the error, so the result tells only
    // whether the drawing was cancelled; a failure shows in the document's log.
    PDDrawErrorFilter(doc, error, nullptr);
  }
  return !machine.summary().cancelled;
}

}  // namespace

ContentParams MakeContentParams(PDDoc doc, CosDict content, const DrawRequest& request,
                                CosDict resources) {
  const DrawOptions& options = request.options;
  // The content's own resources win, and those passed in serve content that has none. This comes
  // before the colour setup, which must use the same resources as the drawing.
  if (const CosDict own = FindResources(content)) resources = own;
  ContentParams params{
      .doc = doc, .content = content, .resources = resources, .layers = request.layers};
  params.colors = MakeRef<ColorSetupObject>(content, resources, options.ColorFlags());
  params.show_large_images = options.show_large_images.value_or(Prefs().show_large_images);
  params.images.use_gis_soft_masks = options.use_gis_soft_masks;
  params.emit_unicode = options.Has(kPDDrawEmitUnicode);
  params.system_font_request = options.system_font_request;
  params.retains_forms = options.Has(kPDDrawReusableForms);
  params.images.inline_length_key_flags = options.inline_length_key_flags;
  params.markers = {.opi = options.Has(kPDDrawPassOPI),
                    .metadata = options.Has(kPDDrawPassMetadata),
                    .layers = options.Has(kPDDrawPassLayers),
                    .object_numbers = options.Has(kPDDrawOutputPreview)};
  params.report_error = [doc](KSErrorCode code, const char* detail) {
    PDDrawErrorFilter(doc, code, detail);
  };
  if (request.cancel.proc) params.should_cancel = request.cancel;
  params.observer = request.observer;
  FollowReferenceXObjects(params, request);
  return params;
}

ContentParams MakePageParams(PDPage page, const DrawRequest& request) {
  const DrawOptions& options = request.options;
  ContentParams params = MakeContentParams(page->doc, page->dict, request);
  params.default_ext_gstate = request.ext_gstate;
  if (options.Has(kPDDrawIgnorePageClip)) {
    params.ignored_page_clip = ToRect(page->geometry.media_box);
  }
  // The options pick a group mode only for a page with transparency to draw; for others page_group
  // keeps its default.
  if (PageContent::Of(page)->HasTransparencyToDraw(options.DetectorOptions())) {
    params.page_group = PageGroupModeOf(options);
  }
  return params;
}

bool DrawContentToPort(ContentParams params, vexel::Port& port, const DrawOptions& options,
                       const vexel::Rect& area, bool matte_at_end) {
  // Comes before the drawing, as it would otherwise paint over the content.
  if (options.Has(kPDDrawErase)) EraseWithPageBackground(port, area, options);
  // A machine draws into its display tree first, which wants no text of its own.
  params.text_for_every_font = params.text_for_every_font || port.WantsText();
  // Outlives the drawing, as the machine draws before it returns.
  std::optional<UserColors> user_colors;
  if (options.user_colors && !params.color_replacer) {
    // A replacer that params brings along is kept. A new one is made for each drawing, so the
    // background colour that UserColors remembers does not pass from one drawing to the next.
    params.color_replacer = &user_colors.emplace(*options.user_colors, area);
  }
  if (options.Has(kPDDrawNoRetainedTree)) return DrawInOnePass(std::move(params), port, options);
  return DrawByMachine(std::move(params), port,
                       {.area = area,
                        .background = PageBackground(options),
                        .proof_paper_white = options.Has(kPDDrawProofPaperWhite),
                        .matte_at_end = matte_at_end,
                        .raise_if_busy = options.Has(kPDDrawRaiseIfBusy),
                        .progressive_images = options.Has(kPDDrawProgressiveImages),
                        .use_rendering_thread = options.use_rendering_thread,
                        // Logged as a drawing in one pass logs it.
                        .reports_operator_errors = true});
}

void PDDrawErrorFilter(PDDoc doc, KSErrorCode code, const char* detail) {
  ErrorLog& log = doc->errors;
  // The font has logged its own fault, with its name.
  if (log.ShouldReport(KindOf(code))) {
    if (code != kErrBadFont) PDDocErrLogAdd(doc, code, detail);
  } else if (code != kErrBadDash && code != kErrBadFont && !log.unlogged_failure) {
    // While one code is held here, later ones are dropped, so it is the first such failure that
    // stays. A bad dash or a bad font is not held.
    log.unlogged_failure = code;
  }
}

bool PDDocHasDrawErrors(PDDoc doc, uint32_t kinds) {
  // One shared bit is enough: kinds of 0x06 asks for lacking data or page errors, and kinds of 0
  // finds nothing.
  return (Checked(doc).errors.reported & kinds) != 0;
}

}  // namespace zolf
