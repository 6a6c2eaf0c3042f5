// How the print interface tells the session where pages land: centring, scaling and tiling in
// the job's "Coords", the medium and orientation of each sheet, and what a "DrawPage" event says
// of the sheet's geometry, taken back into the job.
#pragma once

#include <optional>
#include <string_view>

#include "graphics/model/geometry.h"
#include "graphics/model/value.h"
#include "runtime/hook.h"
#include "zolf/print.h"

namespace zolf::print {

class PageList;
class PrintInterface;
struct Controller;

// Whether one of the page's annotations is a watermark fixed to the paper (connected at startup).
inline Hook<bool(PDPage)> has_fixed_print_watermark_hook;

// Where the flattener places a printed page: the paper's size (0 by 0 unless a watermark fixed to
// the paper needs it), the sheet's space in the output's, whether a rectangle was given, and the
// rectangle.
struct FlattenPlacement {
  int32_t width = 0;
  int32_t height = 0;
  vexel::Matrix matrix;
  bool given = false;
  vexel::Rect rect;
};
// Fills `placement` for `page` of the job that `controller` runs (either may be null) drawn into
// `page_rect`, and answers whether the page carries a watermark fixed to the paper: never for a
// job of form fields alone. A fixed watermark on an untiled job with a page layout places the page
// on the paper, or on its printable area when the page is shrunk or expanded to fit.
bool GetFlattenPlacement(FlattenPlacement& placement, PDPage page, const Controller* controller,
                         const vexel::Rect& page_rect);

// Scaling from the settings and, for a tiled job (tiling mode 1 or 2 with a page layout), the
// layout's tiling: centred at the layout's page scale, tiled "Auto", labelled `label` (the
// document's file path).
void SetScalingAndTiling(vexel::ValueDict& job, const PDPrintSettings& settings,
                         std::u16string_view label);

// The layout's tile scale as a percentage, which must fit a float: kErrNumberOutOfRange otherwise.
float TileScalePercent(const PDPrintPageLayout& layout);

// "Coords" "Tiling": `flags` are the layout's tile-mark flags (bit 0 Western marks, bit 1
// Eastern, bit 2 tile information). "ScaleFactors" only when `scale_percent` is not 100,
// "ManualOrigin" only for mode "Manual". With tile information, the job's "PageMarks" become
// those of no marks, in the marks font for `label`. A job without "Coords" or "Tiling" raises
// kDictGet.
void SetTiling(vexel::ValueDict& job, std::string_view mode, bool tile_large_page_only,
               uint32_t flags, int32_t overlap, bool justify, std::u16string_view label,
               float scale_percent, float manual_x, float manual_y);

// What a job's "Coords" "Tiling" asks; none for a job that tiles no page.
struct TilingRequest {
  bool large_pages_only = false;
  uint32_t marks = 0;  // the tile-mark flags
  int32_t overlap = 0;
  float scale = 1;  // 1.0 is 100 %
};
std::optional<TilingRequest> TilingOf(const vexel::ValueDict& job);

// Picks the medium of `media` ({"Width", "Height", "Selector"} each) that best fits the page box
// {left, bottom, right, top}, turned by `rotation`: the first that fits within 2 % with the least
// difference, else the least different. Puts "Media" {"PaperRect", "Selector"} and
// "MediaOrientation" into `page` and, with a layout, its paper and printable sizes. False, and
// nothing written, when there is no medium.
bool ChooseMedia(const vexel::ValueArray& media, vexel::ValueDict& page, bool& landscape,
                 int16_t rotation, const float box[4], bool& exact, PDPrintPageLayout* layout);

// "Orientation" {"Angle", "FlipHorizontal"} of the page: the rotation in degrees, turned a half
// more by flip modes 4 and 8; flip modes 2 and 4 mirror.
void SetOrientation(vexel::ValueDict& page, int32_t rotation, uint16_t flip_mode);
// What that orientation does to a placed page on a sheet of `width` by `height`: flip modes 2
// and 4 mirror it left to right, 4 and 8 turn it a half turn.
vexel::Matrix SheetFlip(uint16_t flip_mode, double width, double height);

// "ClipPage" "false" when `clip` is off; nothing otherwise.
void SetClipPage(vexel::ValueDict& page, bool clip);

// A sheet's paper as a print record gives it, in the paper's upright space (y running down from
// its top edge) and with the record's orientation ("Landscape", "ReversePortrait",
// "ReverseLandscape" or any other for portrait), into `layout` in the sheet's orientation: the
// paper's and the printable area's sizes, and the printable area's offsets from the sheet's left
// and bottom edges, in whole points. With `keep_paper` (a job that keeps its pages' media) the
// layout keeps its paper's size, and its printable area is that paper less the record's margins.
void TakePaperGeometry(PDPrintPageLayout& layout, const vexel::Rect& paper,
                       const vexel::Rect& imageable, std::string_view orientation,
                       bool keep_paper = false);

// The paper of a print record's "Media" ({"PaperRect", "ImageableAreaRect", "Orientation"}, the
// orientation also beside "Media") into `layout`, as TakePaperGeometry takes it. A record without
// those entries raises kDictGet.
void TakeRecordPaper(PDPrintPageLayout& layout, const vexel::ValueDict& record, bool keep_paper);

// The drawing matrix of a "DrawPage" event, its translation moved by the event's "tileOffset"
// ({"x", "y"}) as the matrix turns it; none when the event has no matrix.
std::optional<vexel::Matrix> TakePageGeometry(const vexel::ValueDict& event);

// What a "DrawPage" event says of its sheet, into the job: the drawing matrix and, for a job that
// prints through a printer's record rather than exporting, the record's paper into the settings'
// page layout (kept, less the margins, for one page a sheet that keeps its media). Nothing for an
// event without a matrix.
void TakeSheetGeometry(const PrintInterface& iface, Controller& controller,
                       const vexel::ValueDict& event, const PageList& list);

}  // namespace zolf::print
