#include "print/page_loop.h"

#include <algorithm>

#include "content/graphics/color_space_bridge.h"
#include "document/pages/page.h"
#include "document/security/access.h"
#include "fonts/server/bound_font.h"
#include "graphics/print/print_values.h"
#include "layers/visibility.h"
#include "print/form_use.h"
#include "print/insertions.h"
#include "print/job_options.h"
#include "print/printed_layers.h"
#include "print/records.h"
#include "print/resource_emission.h"
#include "print/resource_tree.h"
#include "print/setup.h"
#include "print/trapping.h"
#include "render/page/spot_colors.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/notifications.h"
#include "zolf/layers.h"
#include "zolf/notifications.h"
#include "zolf/read_ahead.h"

namespace zolf::print {
namespace {

// Printing at all needs one of the two print permissions (ISO 32000-1, 7.6.3.2, bits 3 and 12);
// a refusal names the better one.
void RequirePrinting(PDDoc doc) {
  if (!IsPermitted(doc, kPDPermObjDoc, kPDPermOpPrintHigh) &&
      !IsPermitted(doc, kPDPermObjDoc, kPDPermOpPrintLow)) {
    PDDocRequirePermission(doc, kPDPermObjDoc, kPDPermOpPrintHigh);
  }
}

// The pages of the settings' ranges; ranges that select no page of the document, or one beyond
// its end, print all of it in order. Settings without ranges print nothing.
PageList ListOf(const PDPrintSettings& settings, int32_t page_count) {
  if (!settings.ranges || settings.numRanges < 1) return PageList::FromRanges({}, 1, false);
  PageList list = PageList::FromRanges({settings.ranges, static_cast<size_t>(settings.numRanges)},
                                       1, settings.reverse != 0);
  if (list.Valid() && list.sheet_count() >= 1 && list.lowest_page() >= 0 &&
      list.highest_page() < page_count) {
    return list;
  }
  return PageList::FromRange(0, page_count - 1, 1, 1);
}

// A context that the settings give is the job's own, held for the run: what its host changes in
// it while the job runs shows on the pages printed after.
PDOCContext PrintLayers(PDDoc doc, PDOCContext given) {
  if (given) {
    PDOCContextAddRef(given);
    return given;
  }
  AutoFreeOCContext layers = CopyPrintedLayers(doc);
  // Without optional content everything prints.
  return layers ? layers.release() : PDOCContextNewWithOCDisabled(doc);
}

// The tree of a print run: the printed appearances of the annotations that the settings print,
// those of comments only when they print, of form fields alone when only they print.
std::unique_ptr<ResourceTree> PrintTree(const PDPrintSettings& settings) {
  uint32_t options = kVisitWidgets;
  if (settings.printWhat != kPDPrintDocument || settings.annotFlags != 1) options |= kVisitAnnots;
  if (settings.printWhat == kPDPrintFormFieldsOnly) options |= kVisitForPrinting;
  return std::make_unique<ResourceTree>(options, true);
}

// The resource tree of the pages to print: their resources, their forms' and their printed
// annotations' appearances, with how often each form is drawn when the settings count them; and
// the spot colours that the pages define. A page that cannot be read adds nothing here: drawing it
// reports what is wrong.
void PreScanPages(Controller& controller, const PageList& list) {
  const PDDoc doc = controller.doc;
  controller.tree = PrintTree(*controller.settings);
  ResourceTree& tree = *controller.tree;
  Vector<bool> seen(static_cast<size_t>(list.highest_page() + 1), false);
  for (int32_t i = 0; i < list.slot_count(); ++i) {
    const int32_t number = list.slot(i);
    if (number < 0 || seen[static_cast<size_t>(number)]) continue;
    seen[static_cast<size_t>(number)] = true;
    Try([&] {
      const SmartPDPage page(doc, number);
      tree.AddPage(page);
      tree.AddPageAnnots(page);
      const SpotColors spots =
          PDPageCollectSpotColors(PDPageGetCosObj(page), kVisitAnnots | kVisitWidgets);
      for (const Ref<const vexel::ColorSpace>& space : spots.spaces())
        controller.spots.AddNew(space);
    });
    if (controller.settings->countForms) CountFormUse(controller, number);
  }
}

// The events of one run, until the session reports the end of the job or the client stops.
void RunEvents(PrintInterface& iface, PageList& list, Controller& controller) {
  PDPrintParams& params = *controller.params;
  list.Rewind();
  const vexel::ValueDict* event = &iface.NextPrintEvent();
  while (!controller.cancelled && !controller.aborted) {
    if (*vexel::PrintGetString(*event, "eventID") == "EndPrinting") break;
    // The page procedure hears of the page that the list stood at when the event came: the
    // event that begins a sheet moves the list on, and so reports the page before it.
    const int32_t page = list.CurrentPage();
    iface.HandleEvent(*event, list, &controller);
    if (params.pageDone) params.pageDone(page, &params);
    if (controller.IsCancelled()) break;
    event = &iface.NextPrintEvent();
  }
}

}  // namespace

void CountFormUse(Controller& controller, int32_t number) {
  // A page that cannot be read counts what came before the fault; printing it reports the fault.
  Try([&] {
    const SmartPDPage page(controller.doc, number);
    CountPageFormUse(*controller.tree, page, controller.layers);
  });
}

void ReportFontWarnings(Controller& controller) {
  for (const auto& entry : controller.fonts) {
    const PDFont font = entry.first;
    if (PDFontGetSubtype(font) == atoms::Type3) continue;
    Try([&] { PDFontGetBinding(font)->ReportWarnings({}); });
  }
}

Controller::~Controller() {
  if (layers) PDOCContextFree(layers);
}

bool Controller::IsCancelled() {
  if (!cancelled && params && params->cancel && params->cancel(params)) cancelled = true;
  return cancelled;
}

namespace {

// The job's own copy of a separation record and of its plates, each read only as far as the
// caller's size goes; a missing plate stays missing. It holds what the copy points to.
class SeparationCopy {
 public:
  SeparationCopy() = default;
  SeparationCopy(const SeparationCopy&) = delete;

  PDSeparationSpec* Of(const PDSeparationSpec& given) {
    Require(AcceptedSize(given.size), kErrBadParameter);
    spec_ = CopySeparationSpec(given);
    if (!spec_.plates) return &spec_;
    plates_.reserve(spec_.plateCount);
    for (uint32_t i = 0; i < spec_.plateCount; ++i) {
      const PDSeparationPlate* plate = spec_.plates[i];
      if (plate) Require(AcceptedSize(plate->size), kErrBadParameter);
      plates_.push_back(plate ? CopySeparationPlate(*plate) : PDSeparationPlate{});
    }
    for (uint32_t i = 0; i < spec_.plateCount; ++i) {
      pointers_.push_back(spec_.plates[i] ? &plates_[i] : nullptr);
    }
    spec_.plates = pointers_.data();
    return &spec_;
  }

 private:
  PDSeparationSpec spec_;
  Vector<PDSeparationPlate> plates_;
  Vector<PDSeparationPlate*> pointers_;
};

// Printing asks for a print permission, but a plate made on the host asks none of its own, as the
// separations that it belongs to did. A page printed on paper of its own size to anything but
// PostScript is an export; a client's own drawing needs no more than low-quality printing.
void RequireJobPermissions(PDDoc doc, const PDPrintSettings& settings, const PDPrintParams& params,
                           const HostPlates* host_plates) {
  if (!host_plates) RequirePrinting(doc);
  if (settings.paperFromPage && settings.outputMode != kPDOutputPostScript) {
    PDDocRequirePermission(doc, kPDPermObjDoc, kPDPermOpExport);
  } else if (params.clientDraw) {
    PDDocRequirePermission(doc, kPDPermObjDoc, kPDPermOpPrintLow);
  }
}

// Separations and EPS print one page: separations go out as EPS in language level 1, and EPS in
// level 1 is separated.
void PrintOnePageForEps(PDPrintSettings& settings, PageList& list) {
  if (settings.separations) {
    settings.psLevel = 1;
    if (settings.outputMode == kPDOutputPostScript) settings.outputMode = kPDOutputEPS;
  }
  if (settings.outputMode != kPDOutputPostScript) {
    if (settings.psLevel == 1) settings.separations = 1;
    list = PageList::FromRange(list.lowest_page(), list.lowest_page(), 1, 1);
  }
}

// Whether the job is one that separates on the host into plates that this run prints: a
// PostScript job whose separation record the device does not make, and not tiled.
bool SeparatesHere(const PDPrintSettings& settings, const PDSeparationSpec* separation,
                   const HostPlates* host_plates) {
  return !host_plates && separation && !settings.separationsInRIP && settings.tilingMode == 0 &&
         settings.outputMode == kPDOutputPostScript;
}

// The resource mode in which every resource that a page uses goes out with the page.
constexpr uint16_t kResourcesWithEachPage = 1;
constexpr uint32_t kPlateVMThreshold = 500000;

// Plates separated on the host send every font and resource with each page, and take their
// language level, layers, polarity and marks from the separation record rather than from the
// settings.
void ApplyPlateSettings(const PDSeparationSpec& separation, PDPrintSettings& settings) {
  settings.embeddedFontMode = kPDFontDownloadPerPage;
  settings.type1FontMode = kPDFontDownloadPerPage;
  settings.trueTypeFontMode = kPDFontDownloadPerPage;
  settings.cidFontMode = kPDFontDownloadPerPage;
  settings.resourceMode = kResourcesWithEachPage;
  settings.optimizeForSpeed = 0;
  settings.vmThreshold = kPlateVMThreshold;
  settings.ocContext = separation.ocContext;
  settings.psLevel = static_cast<int32_t>(separation.psLevel);
  settings.negative = separation.negative;
  settings.orientation = separation.orientation;
  settings.marks = separation.marks;
  settings.marksValue = separation.marksValue;
}

// A job that separates on the host prints each page once for every plate that its record emits,
// one sheet a plate: notes the emitted plates in the controller and makes `list` their sheets.
// False when no plate is emitted, and so nothing is to be printed.
bool PlanPlateSheets(const PDSeparationSpec& separation, Controller& controller, PageList& list,
                     PDPrintSettings& settings) {
  Require(separation.plateCount == 0 || separation.plates, kErrBadParameter);
  for (uint32_t i = 0; i < separation.plateCount; ++i) {
    const PDSeparationPlate* plate = separation.plates[i];
    if (plate && plate->EmitState == 0) controller.emitted_plates.push_back(plate);
  }
  if (controller.emitted_plates.empty()) return false;
  Vector<PDPrintPageRange> sheets;
  for (int32_t i = 0; i < list.slot_count(); ++i) {
    const int32_t page = list.slot(i);
    if (page < 0) continue;
    for (size_t k = 0; k < controller.emitted_plates.size(); ++k) {
      sheets.push_back({page, page, kPDPrintAllPages});
    }
  }
  list = PageList::FromRanges(sheets, 1, false);
  ApplyPlateSettings(separation, settings);
  return true;
}

// Tells the interface how the job's sheets fall: how many, whether its pages run on and are of
// one size, its tiles, and the pages the insertions may go between.
void DescribeSheets(PrintInterface& iface, const PageList& list, PDDoc doc,
                    const PDPrintSettings& settings, PDPrintParams& params) {
  iface.sheet_total = static_cast<uint32_t>(list.sheet_count());
  iface.pages_contiguous = list.IsContiguous();
  iface.pages_uniform_size = list.slots_per_sheet() >= 2 || PagesAreUniformSize(list, doc);
  iface.tiles = PlanTiles(doc, settings, iface.job(), list.sheet_count(),
                          [&](int32_t k) { return list.slot(k * list.slots_per_sheet()); });
  if (!iface.tiles.empty()) iface.sheet_total = static_cast<uint32_t>(iface.tiles.size());
  SetLogicalPages(
      iface, iface.tiles.empty() ? list.page_count() : static_cast<int32_t>(iface.tiles.size()));
  if (iface.insertions) {
    iface.insertions->params = &params;
    iface.insertions->first_page = list.lowest_page();
    iface.insertions->last_page = list.highest_page();
  }
}

// What the job does before its first page: its layers, reading ahead, the notification, the
// resources of the pages (which a plate made on the host, a picture of its ink, does not need),
// the device's separations or the document's inks, and the start of the print.
void PrepareJob(PrintInterface& iface, Controller& controller, const PageList& list,
                int32_t page_count, bool on_host) {
  const PDDoc doc = controller.doc;
  PDPrintSettings& settings = *controller.settings;
  PDPrintParams& params = *controller.params;
  controller.layers = PrintLayers(doc, settings.ocContext);
  for (const auto& [first, count] : ReadAheadRuns(list, page_count)) {
    PDDocReadAheadPages(doc, first, count);
  }
  Broadcast(kPDDocWillPrintDocInMode, doc, settings.printWhat);
  iface.client_params = &params;
  if (!on_host) PreScanPages(controller, list);
  // Separations made by the device: it is told the plates, and how to trap them. A plate made
  // on the host is a picture of its ink, which needs none of the pages' resources.
  if (params.separation && iface.postscript() && (on_host || settings.separationsInRIP)) {
    SetSeparations(iface.job(), on_host ? "OnHost" : "InRIP", false, false, params.separation);
    // A page's separations (the host plates of one page) are not trapped.
    if (!controller.host_plates) {
      RegisterTrapStyles(iface.job(), doc, list, settings.trappingMode, DefaultTrapStyle());
    }
  } else if (!params.separation && !controller.host_plates && iface.postscript()) {
    SetDocumentInks(iface.job(), doc, list);
  }
  if (on_host) {
    controller.tree = PrintTree(settings);
  } else {
    ScanResources(iface, controller, params.separation);
  }
  SetDocMetadata(iface, doc);
  iface.BeginPrint();
  if (iface.postscript() && iface.exporting()) EmitDocResources(iface, controller);
  iface.RegisterGatheredResources();
  if (settings.loopValue == 0) settings.loopValue = 1;
}

}  // namespace

int32_t PrintPages(const PDPrintParams& given, bool* cancelled, HostPlates* host_plates) {
  Require(AcceptedSize(given.size) && given.settings && AcceptedSize(given.settings->size),
          kErrBadParameter);
  PDPrintParams params = CopyParams(given);
  PDPrintSettings settings = CopySettings(*given.settings);
  params.settings = &settings;
  // The job's own page rectangle and flattening record: what the caller changes in its records
  // while the job runs reaches none of the job's pages.
  KSFixedRect page_rect;
  if (settings.pageRect) {
    page_rect = *settings.pageRect;
    settings.pageRect = &page_rect;
  }
  FlattenerParams flattening;
  if (settings.flattenerParams) {
    flattening = CopyFlattenerParams(*settings.flattenerParams);
    settings.flattenerParams = &flattening;
  }
  // The job tiles on its own copy of the layout, so what the caller changes in its record while
  // the job runs reaches none of the job's pages; the tile grid worked out is the caller's to read
  // once the job is done.
  PDPrintPageLayout layout;
  PDPrintPageLayout* const caller_layout = settings.pageLayout;
  if (caller_layout) {
    layout = *caller_layout;
    settings.pageLayout = &layout;
  }
  const ScopeExit give_tiles([&] {
    if (!caller_layout) return;
    caller_layout->tileColumns = layout.tileColumns;
    caller_layout->tileRows = layout.tileRows;
    caller_layout->tileXOffset = layout.tileXOffset;
    caller_layout->tileYOffset = layout.tileYOffset;
    caller_layout->marksMargin = layout.marksMargin;
    caller_layout->tileRotation = layout.tileRotation;
  });
  const PDDoc doc = params.doc;
  Require(doc, kErrBadParameter);
  // The job holds the document while it runs: a client that closes it from one of the job's
  // procedures gives up its own hold, and the document goes once the job is done.
  PDDocAcquire(doc);
  const ScopeExit release([&] { Try([&] { PDDocRelease(doc); }); });
  SeparationCopy separation_copy;
  const PDSeparationSpec* given_separation = params.separation;
  if (params.separation) params.separation = separation_copy.Of(*params.separation);
  RequireJobPermissions(doc, settings, params, host_plates);

  const int32_t page_count = PDDocGetNumPages(doc);
  PageList list = ListOf(settings, page_count);
  if (page_count <= 0 || list.sheet_count() < 1 || !list.Valid() ||
      list.highest_page() >= page_count) {
    return 0;
  }
  // The job's own copy of the ranges that it prints, which its procedures see: the caller's may
  // select no page, and stay the caller's.
  Vector<PDPrintPageRange> ranges = list.ranges();
  settings.ranges = ranges.data();
  settings.numRanges = static_cast<int32_t>(ranges.size());
  PrintOnePageForEps(settings, list);

  // A tiled job that separates neither separates nor marks its sheets: a tile is no plate's page.
  if (!host_plates && params.separation && settings.tilingMode != 0) {
    settings.marks = 0;
    settings.separationsInRIP = 0;
    params.separation = nullptr;
  }
  Controller controller;
  const int32_t pages_printed = list.page_count();
  if (SeparatesHere(settings, params.separation, host_plates) &&
      !PlanPlateSheets(*params.separation, controller, list, settings)) {
    return 0;
  }
  const bool on_host = host_plates || !controller.emitted_plates.empty();
  controller.host_plates = host_plates;
  controller.params = &params;
  controller.settings = &settings;
  controller.doc = doc;
  controller.given_separation = given_separation;

  std::unique_ptr<PrintInterface> made;
  auto* iface = static_cast<PrintInterface*>(settings.printInterface);
  if (!iface) {
    made = MakePostScriptInterface(settings, params);
    iface = made.get();
  }
  DescribeSheets(*iface, list, doc, settings, params);
  // A failure while the job makes ready ends it before any page; the log tells where.
  if (const KSErrorCode prepared =
          Try([&] { PrepareJob(*iface, controller, list, page_count, on_host); })) {
    LogHandledError(prepared, __FILE_NAME__, __LINE__);
    Raise(prepared);
  }

  const KSErrorCode error = Try([&] { RunEvents(*iface, list, controller); });
  // The job still ends as it should; the log tells where it was stopped.
  if (error != kNoError) LogHandledError(error, __FILE_NAME__, __LINE__);
  Broadcast(kPDDocDidPrintPages, doc, list.lowest_page(), list.highest_page(),
            static_cast<int32_t>(error));
  const KSErrorCode finish = Try([&] {
    // A job that stopped writes no more pages.
    if ((controller.cancelled || controller.aborted || error) && !iface->ended()) {
      iface->session().Cancel();
    }
    iface->FinishJob();
  });
  if (cancelled) *cancelled = controller.cancelled;
  if (controller.cancelled && params.cancelled) params.cancelled(&params);
  RaiseIfError(error);
  if (!controller.cancelled) RaiseIfError(finish);
  ReportFontWarnings(controller);
  return controller.emitted_plates.empty() ? list.page_count() : pages_printed;
}

}  // namespace zolf::print
