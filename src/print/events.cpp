// The print interface's answers to the session's events: a sheet described on "BeginPage", its
// pages drawn on "DrawPage", and the session's errors.
#include <algorithm>
#include <cstdio>
#include <optional>

#include "cos/objects/views.h"
#include "graphics/print/print_port.h"
#include "graphics/print/print_record.h"
#include "graphics/print/print_session.h"
#include "graphics/print/print_values.h"
#include "print/color_management.h"
#include "print/insertions.h"
#include "print/job_options.h"
#include "print/marks.h"
#include "print/page_geometry.h"
#include "print/page_loop.h"
#include "print/print_geometry.h"
#include "print/print_interface.h"
#include "print/resource_emission.h"
#include "print/trapping.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/notifications.h"
#include "values/geometry/fixed.h"
#include "values/geometry/float_geometry.h"
#include "zolf/annot.h"
#include "zolf/notifications.h"
#include "zolf/page.h"

namespace zolf::print {

using namespace vexel;

namespace {

// The paper of a page layout, in points, and the size that the page turns to match, measured in
// the page's own units at the job's scale: the paper, or when the page is fitted, the printable
// area when the job fits to it, else the paper's part within even margins of the printable area.
struct LayoutPaper {
  double width = 0, height = 0;
  double turn_width = 0, turn_height = 0;
};

std::optional<LayoutPaper> PaperOfLayout(const PDPrintSettings& s) {
  const PDPrintPageLayout* layout = s.pageLayout;
  if (!layout || layout->paperWidth <= 0 || layout->paperHeight <= 0) return std::nullopt;
  const double scale = s.scale > 0 ? s.scale / 100.0 : 1.0;
  LayoutPaper paper{static_cast<double>(layout->paperWidth),
                    static_cast<double>(layout->paperHeight), layout->paperWidth / scale,
                    layout->paperHeight / scale};
  if (s.shrinkToFit && s.imageableArea) {
    // Fitted to the printable area itself.
    paper.turn_width = layout->printableWidth / scale - 0.5;
    paper.turn_height = layout->printableHeight / scale - 0.5;
  } else if (s.shrinkToFit) {
    const double left = layout->printableXOffset / scale;
    const double bottom = layout->printableYOffset / scale;
    const double across = std::min(left, paper.turn_width - layout->printableWidth / scale - left);
    const double down =
        std::min(bottom, paper.turn_height - layout->printableHeight / scale - bottom);
    paper.turn_width -= 2 * across + 0.5;
    paper.turn_height -= 2 * down + 0.5;
  }
  return paper;
}

// The printed part of a page turned a quarter that stands taller than wide, moved along its width
// by how much wider it is than the paper's height; none when it fits.
std::optional<KSFixedRect> MovedToPaper(const PageGeometry& g, double paper_height) {
  const Rect& r = g.crop;
  const bool on_side = g.rotation == 90 || g.rotation == 270;
  if (!on_side || !(r.height() > r.width()) || !(r.width() > paper_height)) return std::nullopt;
  const double by = r.width() - paper_height;
  return KSFixedRect{KSDoubleToFixed(r.x0 + by), KSDoubleToFixed(r.y1), KSDoubleToFixed(r.x1 + by),
                     KSDoubleToFixed(r.y0)};
}

int32_t SheetNumber(const ValueDict& event) {
  return NumberToInt32(*PrintGetNumber(event, "pageNumber"));
}

// A rectangle of the page's space where it stands on the sheet, from the sheet's top left corner
// with y running down, as the session places printer marks.
Ref<ValueDict> SheetRect(const PageGeometry& g, const Rect& r) {
  const Rect on_sheet = g.page_to_sheet.MapRect(r);
  return NewPrintRect({on_sheet.x0, g.height - on_sheet.y1, on_sheet.x1, g.height - on_sheet.y0});
}

// The trim box of the page, inside its crop box; the crop box when it has none.
Rect TrimBoxOf(PDPage page, const PageGeometry& g) {
  KSFixedRect box;
  if (!PDPageGetBox(page, atoms::TrimBox, &box)) return g.crop;
  const Rect trim{std::min(box.left, box.right) / 65536.0, std::min(box.bottom, box.top) / 65536.0,
                  std::max(box.left, box.right) / 65536.0, std::max(box.bottom, box.top) / 65536.0};
  const Rect inside = trim.Intersect(g.crop);
  return inside.IsNothing() || inside.width() <= 0 || inside.height() <= 0 ? g.crop : inside;
}

// Tells the client's progress procedure that the job starts (stage 0) or that the sheet where
// the list stands, in the copy that `sheet` of the session's sheets (copies included) belongs to,
// is done (stage 1); a non-zero answer cancels the job.
void ReportProgress(int stage, const PrintInterface& iface, Controller* controller,
                    const PageList& list, int32_t sheet) {
  if (!controller || !controller->params || !controller->params->progress) return;
  const PDPrintParams& params = *controller->params;
  const ValueDict* media = PrintGetDict(iface.job(), "MediaControl", true);
  const int32_t copies =
      std::max(1, NumberToInt32(media ? PrintGetNumber(*media, "CopyCount", true).value_or(1) : 1));
  const int32_t sheets = list.sheet_count();
  const int32_t total = sheets * copies;
  const char* name = iface.exporting() ? "ExportingProgressName" : "PrintingProgressName";
  uint16_t answer = 0;
  if (stage == 0) {
    answer = params.progress(-1, total, 1.0f, name, nullptr, params.progressData);
  } else {
    // A tiled job's session prints each tile on a sheet of its own.
    const int32_t per_copy =
        iface.tiles.empty() ? sheets : static_cast<int32_t>(iface.tiles.size());
    const int32_t copy = per_copy > 0 && sheet > 0 ? sheet / per_copy : 0;
    const int32_t done = list.current() / list.slots_per_sheet() + copy * sheets + 1;
    const float percent =
        std::max(static_cast<float>(done) / static_cast<float>(total) * 100.0f, 1.0f);
    answer = params.progress(done, total, percent, name, nullptr, params.progressData);
  }
  if (answer != 0) controller->cancelled = true;
}

// How the session maps the sheet's page space onto the output for the page dictionary `page`:
// the sheet's paper, or its page rectangle when it names no media, seen through the print
// information that the job and the page's placement keys give.
Matrix SheetOutputMatrix(const Ref<ValueDict>& job, const ValueDict& page) {
  Ref<ValueDict> q = NewPrintDict();
  if (const Value* bleed = PrintGet(page, "BleedOffsetRect", true)) {
    q->Set("BleedOffsetRect", *bleed);
  } else {
    Ref<ValueDict> none = NewPrintDict();
    for (const char* side : {"Left", "Right", "Top", "Bottom"}) PrintPutNumber(*none, side, 0);
    PrintPutDict(*q, "BleedOffsetRect", std::move(none));
  }
  for (const char* key : {"PageRect", "PageLabel", "Orientation", "Media"}) {
    if (const Value* value = PrintGet(page, key, true)) q->Set(key, *value);
  }
  Rect r;
  const ValueDict* media = PrintGetDict(page, "Media", true);
  const ValueArray* paper = media ? PrintGetArray(*media, "PaperRect", true) : nullptr;
  const auto number = [](const Value& v) {
    const double* d = std::get_if<double>(&v);
    return d ? *d : 0.0;
  };
  if (!media) {
    if (PrintGetDict(page, "PageRect", true)) r = PrintGetRect(page, "PageRect");
  } else if (paper && paper->items.size() == 4) {
    r = {number(paper->items[0]), number(paper->items[1]), number(paper->items[2]),
         number(paper->items[3])};
  } else {
    double width = PrintGetNumber(*media, "Width", true).value_or(0);
    double height = PrintGetNumber(*media, "Height", true).value_or(0);
    if (PrintGetSwitch(*media, "Transverse")) std::swap(width, height);
    r = {0, 0, width, height};
  }
  const Ref<ValueDict> info = PrintInfo::New(job, q)->Info(r, r);
  const ValueDict* mapping = PrintGetDict(*info, "PageMapping", true);
  const ValueArray* six = mapping ? PrintGetArray(*mapping, "PSMappingMatrix", true) : nullptr;
  if (!six || six->items.size() != 6) return {};
  const auto& m = six->items;
  return {number(m[0]), number(m[1]), number(m[2]), number(m[3]), number(m[4]), number(m[5])};
}

// The page's geometry on the sheet, at the size of the paper that it prints on: the paper of the
// job's layout, or that of the paper-size procedure, or one of the page's size (and a tile's, the
// page's size). Turning the page to its paper, or moving it onto the paper, is noted in the
// controller with the placement and flip that put the page on the sheet.
PageGeometry PlaceOnPaper(const ValueDict& job, PDPage page, const TileSheet* tile,
                          Controller& controller) {
  const PDPrintParams& params = *controller.params;
  const PDPrintSettings& settings = *params.settings;
  KSFixedRect media_box;
  const KSFixedRect* part = PrintedPartOf(page, settings, media_box);
  PageGeometry g = GeometryOf(page, std::nullopt, part);
  double paper_width = g.width, paper_height = g.height;
  controller.rotation.reset();
  controller.moved_part.reset();
  // A page layout gives the paper, unless the job keeps the page's media; else the paper-size
  // procedure does.
  const std::optional<LayoutPaper> layout_paper =
      tile || settings.keepMedia ? std::nullopt : PaperOfLayout(settings);
  if (!tile && (layout_paper || params.paperSize)) {
    double turn_width = paper_width, turn_height = paper_height;
    if (layout_paper) {
      paper_width = layout_paper->width, paper_height = layout_paper->height;
      turn_width = layout_paper->turn_width, turn_height = layout_paper->turn_height;
    } else {
      KSFixed height = 0, width = 0;
      params.paperSize(controller.params, &height, &width);
      if (width > 0 && height > 0) paper_width = width / 65536.0, paper_height = height / 65536.0;
      turn_width = paper_width, turn_height = paper_height;
    }
    // The page turns to the way its paper stands, unless the job keeps the page's media.
    const bool auto_rotate =
        (settings.rotateAndCenter || settings.autoRotate) && !settings.keepMedia;
    // A page on its side printed at its size that stands taller than the paper moves along its
    // width by what it stands over.
    if (layout_paper && !auto_rotate && !settings.shrinkToFit) {
      controller.moved_part = MovedToPaper(g, turn_height);
      if (controller.moved_part) g = GeometryOf(page, std::nullopt, &*controller.moved_part);
    }
    const int32_t turned =
        AutoRotation(g.rotation, g.crop.width(), g.crop.height(), turn_width, turn_height);
    if (auto_rotate && turned != g.rotation) {
      controller.rotation = turned;
      g = GeometryOf(page, turned, part);
    }
  } else if (!tile && settings.autoRotate && settings.rotateAndCenter && !settings.keepMedia &&
             (g.rotation == 90 || g.rotation == 270)) {
    // With both turning switches a page on its side keeps the paper of its crop box's own width
    // and height, and is turned onto it; a page that keeps its media is not turned.
    paper_width = g.height, paper_height = g.width;
    const int32_t turned =
        AutoRotation(g.rotation, g.crop.width(), g.crop.height(), paper_width, paper_height);
    if (turned != g.rotation) {
      controller.rotation = turned;
      g = GeometryOf(page, turned, part);
    }
  }
  controller.placement =
      tile ? Matrix{} : PagePlacement(job, g.width, g.height, paper_width, paper_height);
  controller.sheet_flip =
      tile ? Matrix{} : SheetFlip(settings.orientation, paper_width, paper_height);
  g.page_to_sheet = g.page_to_sheet * controller.placement * controller.sheet_flip;
  g.width = paper_width;
  g.height = paper_height;
  return g;
}

// The sheet's page and content rectangles. With printer marks the trim and bleed boxes place
// them; a page without its own boxes is trimmed at its crop box. The trim goes to the session
// where it stands on the sheet, turned with the page.
void PutPageRects(ValueDict& sheet, PDPage page, const PageGeometry& g, const TileSheet* tile,
                  const PDPrintSettings& settings) {
  if (tile) {
    // A tile's part of the paper; with printer marks the tile has no trim of its own, and the
    // session trims it at its paper.
    const Rect& a = tile->area;
    if (!settings.marks) {
      PrintPutDict(sheet, "PageRect",
                   NewPrintRect({a.x0, tile->height - a.y1, a.x1, tile->height - a.y0}));
    }
    PrintPutDict(sheet, "ContentRect", NewPrintRect(a));
  } else if (!settings.marks || MarkRects(sheet, page, false, true) == 1) {
    PrintPutDict(sheet, "PageRect", SheetRect(g, g.crop));
  } else {
    PrintPutDict(sheet, "PageRect", SheetRect(g, TrimBoxOf(page, g)));
  }
  KSFixedRect art;
  if (!tile && PDPageGetBox(page, atoms::ArtBox, &art)) {
    const Rect box{art.left / 65536.0, art.bottom / 65536.0, art.right / 65536.0,
                   art.top / 65536.0};
    if (box.x0 < box.x1 && box.y0 < box.y1) PrintPutDict(sheet, "ContentRect", NewPrintRect(box));
  }
}

// The sheet's media: the paper, or the tile, standing upright.
Ref<ValueDict> SheetMedia(const PageGeometry& g, const TileSheet* tile, bool exporting) {
  Ref<ValueDict> media = NewPrintDict();
  PrintPutNumber(*media, "Width", tile ? tile->width : g.width);
  PrintPutNumber(*media, "Height", tile ? tile->height : g.height);
  PrintPutNumber(*media, "WidthOffset", 0);
  PrintPutNumber(*media, "HeightOffset", 0);
  PrintPutSwitch(*media, "Transverse", false);
  if (exporting) PrintPutSwitch(*media, "EmitSetPageDevice", false);
  return media;
}

// The job's spot inks, as the colour spaces of their separations.
Vector<Ref<const ColorSpace>> InkSpaces(const ValueDict& job) {
  Vector<Ref<const ColorSpace>> spaces;
  for (const Value& item : PrintGetArray(*PrintGetDict(job, "Color"), "InkList")->items) {
    const auto* ink = std::get_if<Ref<const ValueDict>>(&item);
    const Value* held = ink ? (*ink)->Find("SeparationColorSpace") : nullptr;
    const auto* object = held ? std::get_if<Ref<const RefCounted>>(held) : nullptr;
    if (object && *object) spaces.emplace_back(static_cast<const ColorSpace*>(object->get()));
  }
  return spaces;
}

// Tells who asks how the page's space maps onto the output.
void TellPrintMatrix(PDPage page, const Matrix& page_to_sheet, const Ref<ValueDict>& job,
                     const ValueDict& sheet) {
  if (!HasClients(kPDPageGetPrintMatrix)) return;
  const Matrix m = page_to_sheet * SheetOutputMatrix(job, sheet);
  KSFixedMatrix matrix = KSFixedMatrixFromFloat({static_cast<float>(m.a), static_cast<float>(m.b),
                                                 static_cast<float>(m.c), static_cast<float>(m.d),
                                                 static_cast<float>(m.e), static_cast<float>(m.f)});
  Broadcast(kPDPageGetPrintMatrix, page, static_cast<void*>(&matrix));
}

// The event's "drawingRect", which runs down from the top of the paper, in the port's space
// before the page is placed: the sheet's space, which `drawing` maps onto the paper.
Rect SheetDrawingRect(const ValueDict& event, const Matrix& drawing) {
  const Rect r = PrintGetRect(event, "drawingRect");
  const Rect paper = PrintGetRect(event, "PaperRect");
  const Rect up{r.x0, paper.y1 - r.y1, r.x1, paper.y1 - r.y0};
  return drawing.Inverse().value_or(Matrix{}).MapRect(up);
}

}  // namespace

void PrintInterface::HandleEvent(const ValueDict& event, PageList& list, Controller* controller) {
  const std::string_view id = *PrintGetString(event, "eventID");
  if (id == "BeginPage") {
    HandleBeginPage(event, list, controller);
  } else if (id == "DrawPage") {
    HandleDrawPage(event, list, controller);
  } else if (id == "EndPhysicalPage") {
    Broadcast(kPDPageDirectDrawToPlatform);
  } else if (id == "EndPage") {
    if (controller) controller->target_port = nullptr;
    if (EndsPage(sheet_)) ++pages_printed;
    ReportProgress(1, *this, controller, list, sheet_);
  } else if (id == "EndPrinting") {
    KSRaiseWithData(kErrInternal,
                    const_cast<char*>("Oops...premature EndPrinting event in PDDocPrintPages!"));
  } else if (id == "Error") {
    HandleError(event, controller);
  }
}

void PrintInterface::HandleBeginPage(const ValueDict& event, PageList& list,
                                     Controller* controller) {
  const int32_t sheet_number = SheetNumber(event);
  list.SeekSheet(ListSheet(sheet_number));
  const TileSheet* tile = TileOf(sheet_number);
  if (controller) controller->tile = tile;
  sheet_ = sheet_number;
  if (!exporting_ && sheet_number == 0) ReportProgress(0, *this, controller, list, sheet_number);
  state = 1;
  if (controller && controller->params) {
    const PDPrintParams& params = *controller->params;
    const PDPrintSettings& settings = *params.settings;
    const int32_t index = list.CurrentPage();
    SetCurrentPage(PDDocAcquirePage(params.doc, index));
    const PDPage page = current_page_;
    if (insertions) {
      insertions->current_page = index;
      insertions->page = page;
      Broadcast(kPDDocWillPrintPage, params.doc, index, static_cast<void*>(insertions->stream()));
    }
    // The page on its paper: the paper the job asks for, or one of the page's size.
    const PageGeometry g = PlaceOnPaper(*job_, page, tile, *controller);
    Ref<ValueDict> sheet = CreateDefaultPrintPageParams();
    if (settings.trappingMode != 1) SetTrapZones(*sheet, page);
    PutPageRects(*sheet, page, g, tile, settings);
    PrintPutDict(*sheet, "Media", SheetMedia(g, tile, exporting_));
    PrintPutString(*sheet, "MediaOrientation", "Portrait");
    SetOrientation(*sheet, controller->rotation.value_or(g.rotation), settings.orientation);
    // Every sheet of a page, each of its tiles too, is labelled with the page.
    char label[16];
    std::snprintf(label, sizeof label, "%ld", static_cast<long>(index) + 1);
    PrintPutString(*sheet, "PageLabel", label);
    if (settings.marks) SetBleedOffsets(*sheet, tile != nullptr, page, g.page_to_sheet);
    // A watermark fixed to the paper may stand beyond the page, which is then not clipped.
    FlattenPlacement placement;
    GetFlattenPlacement(placement, page, controller, g.crop);
    SetClipPage(*sheet, settings.clipPage != 0 && !placement.given);
    // The sheet's colour conversion, with the job's spot inks.
    color_options->dict.Set(ConversionKey::kUseClassicBlending, settings.blending == 0);
    Vector<Ref<const ColorSpace>> ink_spaces = InkSpaces(*job_);
    if (!ink_spaces.empty()) SetInkColorSpaces(color_options->dict, std::move(ink_spaces));
    ValueDict& color = PrintEnsureDict(*sheet, "Color");
    PrintPutObject(color, "ColorConvertOptions", color_options);
    if (destination) PrintPutObject(color, "DestinationColorSpace", destination);
    if (settings.customProfile && !settings.colorManagementNameGiven) {
      PrintPutSwitch(color, "PreferDestColorSpaceWhenUsingDIC", true);
    }
    // A device that separates is told the inks that the page leaves out, which drawing it finds.
    if (params.separation && settings.separationsInRIP) {
      SetUnusedInks(*sheet, page, *params.separation);
      if (controller->given_separation) {
        ReturnPlateStates(*params.separation, *controller->given_separation);
      }
    }
    page_ = std::move(sheet);
    TellPrintMatrix(page, tile ? tile->page_to_sheet : g.page_to_sheet, job_, *page_);
    if (postscript_ && exporting_ && controller->tree) {
      EmitPageResources(*this, *controller, index);
    }
  }
  SetPageParams(nullptr);
  RegisterGatheredResources();
}

void PrintInterface::HandleDrawPage(const ValueDict& event, PageList& list,
                                    Controller* controller) {
  const int32_t sheet_number = SheetNumber(event);
  list.SeekSheet(ListSheet(sheet_number));
  Require(controller && controller->params, kErrInternal);
  controller->tile = TileOf(sheet_number);
  auto* port = static_cast<PrintPort*>(PrintGetPointer(event, "targetPort"));
  Require(port, kErrInternal);
  const int32_t index = list.CurrentPage();
  if (!current_page_ || PDPageGetNumber(current_page_) != index) {
    SetCurrentPage(PDDocAcquirePage(controller->doc, index));
  }
  controller->target_port = port;
  controller->sheet = sheet_number;
  TakeSheetGeometry(*this, *controller, event, list);
  // A job that prints a part of its pages or tiles them clips each page to the sheet's part.
  const PDPrintSettings& settings = *controller->params->settings;
  controller->drawing_rect.reset();
  if (settings.pageRect || settings.tilingMode != 0) {
    controller->drawing_rect = SheetDrawingRect(event, controller->drawing_matrix);
  }
  const uint32_t options = port->options();
  controller->bitmap_dpi = 0;
  if (PrintAsBitmap()) {
    port->SetOptions(options | kPrintPortAsBitmap | kPrintPortBitmapImages);
    controller->bitmap_dpi = NumberToInt32(*PrintGetNumber(*job_, "PrintAsBitmapMaxDPI"));
  }
  // The port's options come back however the page ends.
  const KSErrorCode error = Try([&] { DrawPage(*controller, current_page_); });
  port->SetOptions(options);
  controller->bitmap_dpi = 0;
  // A page that its drawing stopped at the user's word cancels the job; one that found no room
  // for the spool file ends the job, which fails with that error.
  if (error == kErrUserCanceled) {
    controller->cancelled = true;
    return;
  }
  if (error == kErrSpoolFileFull) controller->aborted = true;
  RaiseIfError(error);
}

void PrintInterface::HandleError(const ValueDict& event, Controller* controller) {
  const int32_t code = NumberToInt32(*PrintGetNumber(event, "errCodeAsInt"));
  const std::string_view component = *PrintGetString(event, "errorComponent");
  // The session's way of saying that the user stopped the job.
  if ((component == kPrintComponent && code == kPrintErrorCancelled) ||
      (component == "QTX" && code == 2)) {
    if (controller) controller->cancelled = true;
    return;
  }
  Raise(kErrInternal);
}

}  // namespace zolf::print
