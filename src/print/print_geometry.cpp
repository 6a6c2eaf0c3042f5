#include "print/print_geometry.h"

#include <cmath>
#include <limits>

#include "graphics/print/print_record.h"
#include "graphics/print/print_values.h"
#include "print/job_options.h"
#include "print/page_list.h"
#include "print/page_loop.h"
#include "print/print_interface.h"
#include "runtime/error.h"

namespace zolf::print {

using namespace vexel;

namespace {

// The mark line width of a job that prints tile information.
constexpr float kTileInfoLineWidth = 0.25f;

}  // namespace

void SetScalingAndTiling(ValueDict& job, const PDPrintSettings& s, std::u16string_view label) {
  if ((s.tilingMode == 1 || s.tilingMode == 2) && s.pageLayout) {
    const PDPrintPageLayout& layout = *s.pageLayout;
    SetPageScaling(job, true, static_cast<float>(layout.pageScale), false, false, false);
    SetTiling(job, "Auto", s.tilingMode == 2, layout.tileMarkFlags, layout.tileOverlap, false,
              label, TileScalePercent(layout), 0, 0);
    return;
  }
  const bool centre = s.rotateAndCenter || s.center || s.pageRect || s.shrinkToFit;
  SetPageScaling(job, centre, s.scale, s.shrinkToFit != 0, s.expandToFit != 0, false);
}

float TileScalePercent(const PDPrintPageLayout& layout) {
  const double percent = layout.tileScale * 100;
  Require(std::isfinite(percent) && std::abs(percent) <= std::numeric_limits<float>::max(),
          kErrNumberOutOfRange);
  return static_cast<float>(percent);
}

void SetTiling(ValueDict& job, std::string_view mode, bool tile_large_page_only, uint32_t flags,
               int32_t overlap, bool justify, std::u16string_view label, float scale_percent,
               float manual_x, float manual_y) {
  ValueDict& tiling = *PrintGetDict(*PrintGetDict(job, "Coords"), "Tiling");
  PrintPutString(tiling, "Mode", mode);
  PrintPutNumber(tiling, "Overlap", overlap);
  PrintPutSwitch(tiling, "Justify", justify);
  PrintPutSwitch(tiling, "TileLargePageOnly", tile_large_page_only);
  if (scale_percent != 100.0f) {
    Ref<ValueArray> factors = NewPrintArray();
    factors->items = {double{scale_percent}, double{scale_percent}};
    PrintPutArray(tiling, "ScaleFactors", std::move(factors));
  }
  if (mode == "Manual") {
    Ref<ValueArray> origin = NewPrintArray();
    origin->items = {double{manual_x}, double{manual_y}};
    PrintPutArray(tiling, "ManualOrigin", std::move(origin));
  }
  PrintPutSwitch(tiling, "PrintTileInfo", (flags & 4) != 0);
  PrintPutString(tiling, "TileMark", (flags & 1) ? "Western" : (flags & 2) ? "Eastern" : "NoMark");
  // The tile information is written in the marks font, chosen for the label's script; the job's
  // printer marks make way for it.
  if (flags & kPDTileInfo) SetPageMarks(job, 0, 0, kTileInfoLineWidth, {}, label);
}

std::optional<TilingRequest> TilingOf(const ValueDict& job) {
  const ValueDict* coords = PrintGetDict(job, "Coords", true);
  const ValueDict* tiling = coords ? PrintGetDict(*coords, "Tiling", true) : nullptr;
  if (!tiling || !PrintGetString(*tiling, "Mode", true)) return std::nullopt;
  TilingRequest request;
  request.large_pages_only = PrintGetSwitch(*tiling, "TileLargePageOnly");
  request.overlap = NumberToInt32(PrintGetNumber(*tiling, "Overlap", true).value_or(0));
  const std::string_view mark = PrintGetString(*tiling, "TileMark", true).value_or("NoMark");
  request.marks = (mark == "Western"   ? 1u
                   : mark == "Eastern" ? 2u
                                       : 0u) |
                  (PrintGetSwitch(*tiling, "PrintTileInfo") ? 4u : 0u);
  if (const ValueArray* factors = PrintGetArray(*tiling, "ScaleFactors", true)) {
    const auto* percent =
        factors->items.empty() ? nullptr : std::get_if<double>(&factors->items[0]);
    if (percent && *percent > 0) request.scale = static_cast<float>(*percent / 100);
  }
  return request;
}

bool ChooseMedia(const ValueArray& media, ValueDict& page, bool& landscape, int16_t rotation,
                 const float box[4], bool& exact, PDPrintPageLayout* layout) {
  const bool quarter = rotation == 90 || rotation == 270;
  const double width = quarter ? box[3] - box[1] : box[2] - box[0];
  const double height = quarter ? box[2] - box[0] : box[3] - box[1];
  const ValueDict* best = nullptr;
  bool best_rotated = false, fits_found = false;
  double best_score = -1.0;
  for (const Value& item : media.items) {
    const auto* entry = std::get_if<Ref<const ValueDict>>(&item);
    if (!entry) continue;
    const double w = PrintGetNumber(**entry, "Width").value();
    const double h = PrintGetNumber(**entry, "Height").value();
    const bool rotated = (width <= height) != (w <= h);
    const double ew = rotated ? h : w, eh = rotated ? w : h;
    const bool fits = ew >= width * 0.98 && eh >= height * 0.98;
    if (!fits && fits_found) continue;
    if (fits && !fits_found) {
      // A fitting medium beats every one before it.
      fits_found = true;
      best_score = -1.0;
    }
    const double score = std::abs(ew - width) + std::abs(eh - height);
    if (score < best_score || best_score < 0) {
      best = entry->get();
      best_rotated = rotated;
      landscape = rotated;
      best_score = score;
      if (score >= 0 && score < 2.0) break;
    }
  }
  if (!best) return false;
  exact = best_score < 2.0;
  const double w = *PrintGetNumber(*best, "Width"), h = *PrintGetNumber(*best, "Height");
  Ref<ValueDict> chosen = NewPrintDict();
  Ref<ValueArray> paper = NewPrintArray();
  paper->items = {0.0, 0.0, w, h};
  PrintPutArray(*chosen, "PaperRect", std::move(paper));
  PrintPutString(*chosen, "Selector", PrintGetString(*best, "Selector").value());
  PrintPutDict(page, "Media", std::move(chosen));
  if (layout) {
    const int32_t across = NumberToInt32(best_rotated ? h : w);
    const int32_t down = NumberToInt32(best_rotated ? w : h);
    layout->paperWidth = layout->printableWidth = across;
    layout->paperHeight = layout->printableHeight = down;
    layout->printableXOffset = layout->printableYOffset = 0;
  }
  PrintPutString(page, "MediaOrientation", best_rotated ? "Landscape" : "Portrait");
  return true;
}

void SetOrientation(ValueDict& page, int32_t rotation, uint16_t flip_mode) {
  int32_t a = rotation % 360;
  if (flip_mode == 4 || flip_mode == 8) a = (a + 180) % 360;
  Ref<ValueDict> orientation = NewPrintDict();
  PrintPutString(*orientation, "Angle",
                 a == 90    ? "Clockwise90"
                 : a == 180 ? "Clockwise180"
                 : a == 270 ? "Clockwise270"
                            : "Unrotated");
  PrintPutSwitch(*orientation, "FlipHorizontal", flip_mode == 2 || flip_mode == 4);
  PrintPutDict(page, "Orientation", std::move(orientation));
}

Matrix SheetFlip(uint16_t flip_mode, double width, double height) {
  Matrix flip;
  if (flip_mode == 2 || flip_mode == 4) flip = flip * Matrix{-1, 0, 0, 1, width, 0};
  if (flip_mode == 4 || flip_mode == 8) flip = flip * Matrix{-1, 0, 0, -1, width, height};
  return flip;
}

void SetClipPage(ValueDict& page, bool clip) {
  if (!clip) PrintPutSwitch(page, "ClipPage", false);
}

namespace {

uint32_t NumberToUint32(double number) {
  if (!(number >= 0 && number <= std::numeric_limits<uint32_t>::max())) {
    KSAssertFailed(__FILE__, __LINE__,
                   "0 <= number && std::numeric_limits<KSUns32>::max() >= number");
    return number > 0 ? std::numeric_limits<uint32_t>::max() : 0;
  }
  return static_cast<uint32_t>(number);
}

}  // namespace

void TakePaperGeometry(PDPrintPageLayout& layout, const Rect& paper, const Rect& imageable,
                       std::string_view orientation, bool keep_paper) {
  const Rect& p = paper;
  const Rect& i = imageable;
  const bool landscape = orientation == "Landscape" || orientation == "ReverseLandscape";
  const double width = landscape ? p.y1 - p.y0 : p.x1 - p.x0;
  const double height = landscape ? p.x1 - p.x0 : p.y1 - p.y0;
  const double printable_width = landscape ? i.y1 - i.y0 : i.x1 - i.x0;
  const double printable_height = landscape ? i.x1 - i.x0 : i.y1 - i.y0;
  double x = i.x0, y = p.y1 - i.y1;
  if (orientation == "Landscape") {
    x = i.y0, y = i.x0;
  } else if (orientation == "ReversePortrait") {
    x = p.x1 - i.x1, y = i.y0;
  } else if (orientation == "ReverseLandscape") {
    x = p.y1 - i.y1, y = p.x1 - i.x1;
  }
  const int32_t paper_width = NumberToInt32(width), paper_height = NumberToInt32(height);
  const int32_t across = NumberToInt32(printable_width), down = NumberToInt32(printable_height);
  if (keep_paper) {
    layout.printableWidth =
        NumberToInt32(static_cast<double>(layout.paperWidth) - paper_width + across);
    layout.printableHeight =
        NumberToInt32(static_cast<double>(layout.paperHeight) - paper_height + down);
  } else {
    layout.paperWidth = paper_width;
    layout.paperHeight = paper_height;
    layout.printableWidth = across;
    layout.printableHeight = down;
  }
  layout.printableXOffset = NumberToUint32(x);
  layout.printableYOffset = NumberToUint32(y);
}

void TakeRecordPaper(PDPrintPageLayout& layout, const ValueDict& record, bool keep_paper) {
  const ValueDict& media = *PrintGetDict(record, "Media");
  const Rect imageable = PrintGetRect(media, "ImageableAreaRect");
  const Rect paper = PrintGetRect(media, "PaperRect");
  // Records keep the orientation beside the paper it turns, or beside "Media".
  const std::string_view orientation = media.Find("Orientation")
                                           ? *PrintGetString(media, "Orientation")
                                           : *PrintGetString(record, "Orientation");
  TakePaperGeometry(layout, paper, imageable, orientation, keep_paper);
}

std::optional<Matrix> TakePageGeometry(const ValueDict& event) {
  const ValueArray* numbers = PrintGetArray(event, "drawingMatrix", true);
  if (!numbers || numbers->items.size() < 6) return std::nullopt;
  float m[6] = {};
  for (size_t i = 0; i < 6; ++i) {
    const auto* number = std::get_if<double>(&numbers->items[i]);
    m[i] = number ? static_cast<float>(*number) : 0.0f;
  }
  if (const ValueDict* offset = PrintGetDict(event, "tileOffset", true)) {
    const float x = static_cast<float>(PrintGetNumber(*offset, "x").value());
    const float y = static_cast<float>(PrintGetNumber(*offset, "y").value());
    float dx = x, dy = -y;
    if (m[0] == 0 && m[1] > 0 && m[2] > 0 && m[3] == 0) {
      dx = y, dy = x;
    } else if (m[0] < 0 && m[1] == 0 && m[2] == 0 && m[3] > 0) {
      dx = -x, dy = y;
    } else if (m[0] == 0 && m[1] < 0 && m[2] < 0 && m[3] == 0) {
      dx = -y, dy = -x;
    }
    m[4] += dx;
    m[5] += dy;
  }
  return Matrix{m[0], m[1], m[2], m[3], m[4], m[5]};
}

void TakeSheetGeometry(const PrintInterface& iface, Controller& controller, const ValueDict& event,
                       const PageList& list) {
  const std::optional<Matrix> matrix = TakePageGeometry(event);
  if (!matrix) return;
  controller.drawing_matrix = *matrix;
  // A job printed through a printer's record lays its pages out on that record's paper; one page
  // a sheet that keeps its media keeps its paper, less the record's margins.
  const PDPrintSettings* settings = controller.settings;
  if (!iface.exporting() && iface.print_record && settings && settings->pageLayout) {
    TakeRecordPaper(*settings->pageLayout, *iface.print_record->Dict(),
                    list.slots_per_sheet() == 1 && settings->keepMedia != 0);
  }
}

bool GetFlattenPlacement(FlattenPlacement& placement, PDPage page, const Controller* controller,
                         const Rect& page_rect) {
  const PDPrintSettings* settings = controller ? controller->settings : nullptr;
  const bool fixed = page && settings && settings->printWhat != kPDPrintFormFieldsOnly &&
                     has_fixed_print_watermark_hook(page);
  placement = {};
  placement.given = fixed;
  placement.rect = page_rect;
  if (!settings) return fixed;
  const Rect& given = controller->placement_rect;
  if (given.x1 - given.x0 > 0 && given.y1 - given.y0 > 0) {
    placement.given = true;
    placement.rect = given;
    return fixed;
  }
  const PDPrintPageLayout* layout = settings->pageLayout;
  const bool tiled = layout && uint64_t{layout->tileRows} * layout->tileColumns >= 2;
  if (fixed && layout && !tiled) {
    placement.matrix = controller->drawing_matrix.Inverse().value_or(Matrix{});
    if (!settings->shrinkToFit && !settings->expandToFit) {
      placement.width = layout->paperWidth;
      placement.height = layout->paperHeight;
    } else {
      placement.width = layout->printableWidth;
      placement.height = layout->printableHeight;
      placement.matrix = Matrix::Translation(static_cast<double>(layout->printableXOffset),
                                             static_cast<double>(layout->printableYOffset)) *
                         placement.matrix;
    }
  }
  return fixed;
}

}  // namespace zolf::print
