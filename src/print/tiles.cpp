/*
 * Works out how a page too large for one sheet is split into a grid of tiles, and where the page
 * stands on each sheet. PlanTiles drives the work: for each sheet of the list it has
 * PDPrintTileGeometry choose the grid, turn and centring offsets, which come back partly in the
 * result and partly in the caller's page layout. That layout is shared state, overwritten for each
 * tiled page, so its fields must be read before the next page is planned. TileInformation and
 * ForEachTileMark later draw from the finished sheets alone.
 */
#include "print/tiles.h"

#include "print/print_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "graphics/print/marks_label.h"
#include "graphics/print/print_values.h"
#include "print/page_geometry.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "values/encoding/unicode.h"
#include "zolf/document.h"

namespace zolf::print {
namespace {

// The margin that tile marks take, of a tile's width and height and of each side.
constexpr int32_t kTileMarksMargin = 54;
// The tile information: its size, and its baseline's place from the tile area's bottom left.
constexpr double kTileInfoSize = 6, kTileInfoInset = 6, kTileInfoDrop = 12;

// The difference is taken in 64 bits, as two 16.16 values can lie further apart than 32 bits hold.
// The order of the ends does not matter, and a fraction is dropped: 612.9 points give 612.
int32_t WholePoints(KSFixed from, KSFixed to) {
  return static_cast<int32_t>(std::abs(int64_t{to} - from) >> 16);
}

// The second remainder brings a negative rotation into 0 to 359: -90 gives 270.
int32_t RotationOf(PDPage page) { return ((PDPageGetRotate(page) % 360) + 360) % 360; }

// The printable area of a layout; its paper where it gives none.
std::pair<int32_t, int32_t> Printable(const PDPrintPageLayout& layout) {
  return {layout.printableWidth > 0 ? layout.printableWidth : layout.paperWidth,
          layout.printableHeight > 0 ? layout.printableHeight : layout.paperHeight};
}

}  // namespace

TileCount PDPrintTileCount(int32_t overlap, int32_t a, int32_t b, int32_t width, int32_t height,
                           bool marks) {
  const int32_t m = marks ? kTileMarksMargin : 0;
  // Held in 64 bits, like the sums below, so that extreme sizes do not overflow.
  const int64_t e = int64_t{width} - m, f = int64_t{height} - m;
  // Tiles that the overlap eats whole would never cover the page.
  Require(e > overlap && f > overlap, kErrBadParameter);
  // Counts beyond what a job may print saturate.
  const auto tiles = [](int64_t value) {
    return static_cast<int32_t>(std::min<int64_t>(value, limits::kPrintListSlots));
  };
  TileCount count;
  // The first tile covers `e` and each further one adds `e - overlap`, rounded up. With a width of
  // 612, an overlap of 18 and no marks, a length of 1300 gives 687 / 594 + 2 = 3 tiles, while 1206
  // is an exact fit and gives 593 / 594 + 2 = 2.
  count.columns = a <= e ? 1 : tiles((int64_t{a} + m - width - 1) / (e - overlap) + 2);
  count.rows = b <= f ? 1 : tiles((int64_t{b} + m - height - 1) / (f - overlap) + 2);
  return count;
}

// Each case holds still the corner of the page that appears at the top left once the page is
// turned, and moves the two opposite sides. At 90 and 270 the width as seen runs along the page's
// own vertical, so `w` and `h` change places. Any other rotation leaves the rectangle as it was.
void PDPrintFirstTileRect(KSFixedRect& rect, int32_t rotation, float width, float height) {
  const auto fixed = [](float value) { return static_cast<KSFixed>(std::lround(value * 65536.0)); };
  const KSFixed w = fixed(width), h = fixed(height);
  switch (rotation) {
    case 0:
      rect.right = rect.left + w;
      rect.bottom = rect.top - h;
      break;
    case 90:
      rect.right = rect.left + h;
      rect.top = rect.bottom + w;
      break;
    case 180:
      rect.left = rect.right - w;
      rect.top = rect.bottom + h;
      break;
    case 270:
      rect.left = rect.right - h;
      rect.bottom = rect.top - w;
      break;
    default:
      break;
  }
}

TileGeometry PDPrintTileGeometry(const KSFixedRect& box, PDPrintPageLayout& layout, PDPage page,
                                 float scale, bool marks) {
  int32_t w = WholePoints(box.left, box.right), h = WholePoints(box.bottom, box.top);
  int32_t r = RotationOf(page);
  layout.marksMargin = marks ? kTileMarksMargin / 2 : 0;
  // From here on `w` and `h` are the page's sides as seen after its own rotation.
  if (r == 90 || r == 270) std::swap(w, h);
  const auto [pw, ph] = Printable(layout);
  // A length scaled past what 32 bits hold stays at the bound.
  const auto scaled = [&](int32_t v) {
    return static_cast<int32_t>(std::clamp(static_cast<double>(v) * scale,
                                           double{std::numeric_limits<int32_t>::min()},
                                           double{std::numeric_limits<int32_t>::max()}));
  };
  const TileCount upright =
      PDPrintTileCount(layout.tileOverlap, scaled(w), scaled(h), pw, ph, marks);
  const TileCount turned =
      PDPrintTileCount(layout.tileOverlap, scaled(h), scaled(w), pw, ph, marks);
  TileGeometry result;
  TileCount count = upright;
  // A tie keeps the page upright. On 612 x 792 without overlap, marks or scaling, a 1500 x 600
  // page takes 3 x 1 tiles upright but 1 x 2 turned, so it is turned: the sides become 600 x 1500
  // and a rotation of 0 becomes 270.
  if (int64_t{upright.columns} * upright.rows > int64_t{turned.columns} * turned.rows) {
    count = turned;
    std::swap(w, h);
    result.turned = true;
    r = (r + 270) % 360;
  }
  layout.tileColumns = static_cast<uint32_t>(count.columns);
  layout.tileRows = static_cast<uint32_t>(count.rows);
  layout.tileRotation = static_cast<uint16_t>(r);
  result.scaled_width = scaled(w);
  result.scaled_height = scaled(h);
  const int32_t m = marks ? kTileMarksMargin : 0;
  result.first_tile = box;
  // The tile's size is divided by the scale to bring it back to the page's own units, so the scale
  // must not be zero; PlanTiles passes 1 in place of one that is not above zero.
  PDPrintFirstTileRect(result.first_tile, r, std::min(result.scaled_width, pw - m) / scale,
                       std::min(result.scaled_height, ph - m) / scale);
  const int64_t o = layout.tileOverlap;
  // Worked out in 64 bits: the tiles of a page scaled to the bound of 32 bits pass it.
  const auto offset = [](int64_t paper, int64_t overlap, int64_t tiles, int64_t scaled_length) {
    // Half of what the tiles cover beyond the page goes before it, which centres the page on the
    // poster. For 600 x 1500 on one column and two rows of 612 x 792, the offsets are (612 - 600)
    // / 2 = 6 and (792 + 792 - 1500) / 2 = 42.
    const int64_t doubled = (paper - overlap) * (tiles - 1) + paper - scaled_length;
    return static_cast<int32_t>(std::clamp<int64_t>(doubled / 2, INT32_MIN, INT32_MAX));
  };
  layout.tileXOffset = offset(int64_t{pw} - m, o, count.columns, result.scaled_width);
  layout.tileYOffset = offset(int64_t{ph} - m, o, count.rows, result.scaled_height);
  return result;
}

// Mode 1 tiles whatever the size, mode 2 only a page that does not fit the paper, and other modes
// not at all. The test takes the full paper, not its printable area, and leaves the tiling scale
// out.
bool PDPrintNeedsTiling(const PDPrintSettings& s, PDPage page) {
  if (s.tilingMode == 1) return true;
  if (s.tilingMode != 2 || !s.pageLayout) return false;
  KSFixedRect box = s.tilingBox;
  // A tiling box without height counts as not given.
  if (box.top == box.bottom) PDPageGetCropBox(page, &box);
  const double unit = PDPageGetUserUnitSize(page) > 0 ? PDPageGetUserUnitSize(page) : 1.0;
  const double w = WholePoints(box.left, box.right) * unit;
  const double h = WholePoints(box.bottom, box.top) * unit;
  const double pw = s.pageLayout->paperWidth, ph = s.pageLayout->paperHeight;
  // With rotation allowed, fitting either way round is enough: 792 x 612 fits paper of 612 x 792
  // here but not in the test below.
  if (s.rotateAndCenter) return !((h <= ph && w <= pw) || (w <= ph && h <= pw));
  return !(h <= ph && w <= pw);
}

Vector<TileSheet> PlanTiles(PDDoc doc, const PDPrintSettings& s, const vexel::ValueDict& job,
                            int32_t list_sheets, FunctionRef<int32_t(int32_t)> page_of_sheet) {
  Vector<TileSheet> sheets;
  const std::optional<TilingRequest> tiling = TilingOf(job);
  if (!tiling || !s.pageLayout) return sheets;
  PDPrintPageLayout& layout = *s.pageLayout;
  const float scale = tiling->scale > 0 ? tiling->scale : 1.0f;
  const bool marks = tiling->marks != 0;
  const auto [pw, ph] = Printable(layout);
  // What the tile information is written with: the job's title, in its marks font.
  U16String title;
  Ref<const GXFontDict> marks_font;
  if (tiling->marks & kPDTileInfo) {
    if (const vexel::ValueDict* info = vexel::PrintGetDict(job, "DocInfo", true)) {
      if (const vexel::PrintUnicode* name = vexel::PrintGetUnicode(*info, "Name", true)) {
        title = name->text;
      }
    }
    if (const vexel::ValueDict* marks = vexel::PrintGetDict(job, "PageMarks", true)) {
      marks_font = Ref<const GXFontDict>(
          static_cast<const GXFontDict*>(vexel::PrintGetPointer(*marks, "MarksFont", true)));
    }
  }
  for (int32_t k = 0; k < list_sheets; ++k) {
    const int32_t index = page_of_sheet(k);
    // A sheet without a page still gets its entry, left untiled, so that the list's sheets keep
    // their order.
    if (index < 0) {
      sheets.push_back({k});
      continue;
    }
    PDPage page = PDDocAcquirePage(doc, index);
    // Releases the page on each way out of this pass, the early `continue` and a raised error
    // included.
    const ScopeExit release([&] { PDPageRelease(page); });
    if (tiling->large_pages_only && !PDPrintNeedsTiling(s, page)) {
      sheets.push_back({k});
      continue;
    }
    // The part of the page that the settings ask for is what the tiles cover.
    KSFixedRect box;
    const KSFixedRect* part = IsEmptyPart(s.pageRect) ? nullptr : s.pageRect;
    if (part) {
      box = *part;
    } else {
      PDPageGetCropBox(page, &box);
    }
    const TileGeometry geometry = PDPrintTileGeometry(box, layout, page, scale, marks);
    // A job of more sheets than a page list may hold is refused, as such a list is.
    Require(int64_t{layout.tileRows} * layout.tileColumns + static_cast<int64_t>(sheets.size()) <=
                limits::kPrintListSlots,
            kErrBadParameter);
    // The page, turned by the tile rotation and scaled, on a poster of all the tiles: its top
    // left corner at the layout's offsets from the poster's.
    const PageGeometry g = GeometryOf(page, std::nullopt, part);
    // Factors on the right apply later: first the page's own turn, then the extra quarter, then
    // the scale, and last the move, whose distances are therefore in paper points.
    vexel::Matrix turn = g.page_to_sheet;
    if (geometry.turned) {
      // A quarter more, counterclockwise: the page's width now runs up the sheet.
      turn = turn * vexel::Matrix{0, 1, -1, 0, g.height, 0};
    }
    turn = turn * vexel::Matrix::Scale(scale, scale);
    // This is the margin of one side, 27 points, whereas PDPrintTileGeometry takes the 54 of both
    // sides together; hence the doubling in the steps.
    const int32_t m = marks ? layout.marksMargin : 0;
    const int32_t o = layout.tileOverlap;
    const double step_x = pw - 2 * m - o, step_y = ph - 2 * m - o;
    for (uint32_t row = 0; row < layout.tileRows; ++row) {
      for (uint32_t column = 0; column < layout.tileColumns; ++column) {
        TileSheet sheet{k, true, double(pw), double(ph)};
        // Each column moves the page left and each row moves it up by one tile less the overlap.
        // In the 600 x 1500 example, row 0 puts the page's bottom at 792 - 42 - 1500 = -750 and
        // row 1 at 42.
        const double dx = m + layout.tileXOffset - column * step_x;
        const double dy = ph - m - layout.tileYOffset - geometry.scaled_height + row * step_y;
        sheet.page_to_sheet = turn * vexel::Matrix::Translation(dx, dy);
        sheet.area = {double(m), double(m), double(pw - m), double(ph - m)};
        sheet.marks = tiling->marks;
        sheet.page = index;
        sheet.row = row;
        sheet.column = column;
        if (marks_font) {
          sheet.title = title;
          sheet.marks_font = marks_font;
        }
        sheets.push_back(std::move(sheet));
      }
    }
  }
  return sheets;
}

// The baseline lies below the tile's area, so it needs the marks margin: with 27 points the text
// starts at x 33, y 15.
std::optional<vexel::Leaf> TileInformation(const TileSheet& tile) {
  if (!tile.tiled || !(tile.marks & kPDTileInfo) || !tile.marks_font) return std::nullopt;
  U16String text = tile.title;
  if (!text.empty()) text += u"  ";
  const std::string where = "Page " + std::to_string(tile.page + 1) + "  Row " +
                            std::to_string(tile.row + 1) + "  Column " +
                            std::to_string(tile.column + 1);
  text += Utf8ToUtf16(where);
  const auto glyphs = MakeRef<vexel::MarksGlyphs>(tile.marks_font);
  return glyphs->Label(text, {tile.area.x0 + kTileInfoInset, tile.area.y0 - kTileInfoDrop},
                       kTileInfoSize);
}

void ForEachTileMark(const TileSheet& tile, FunctionRef<void(const vexel::Rect&)> each) {
  if (!(tile.marks & 3)) return;
  constexpr double kGap = 3, kWidth = 0.5;
  const vexel::Rect& a = tile.area;
  // A mark fills the margin less a gap at both ends: a margin of 27 gives marks 21 long, from 3 to
  // 24. Left and bottom stand for all four sides, as PlanTiles makes the margins equal.
  const double length = std::max(0.0, std::min(a.x0, a.y0) - 2 * kGap);
  if (length <= 0) return;
  const auto mark = [&](double x, double y, double w, double h) {
    each(vexel::Rect{x, y, x + w, y + h});
  };
  // The Western bit wins when both styles are set.
  const bool doubled = !(tile.marks & 1);
  for (const double x : {a.x0, a.x1}) {
    for (const double y : {a.y0, a.y1}) {
      const double out_x = x == a.x0 ? -1 : 1, out_y = y == a.y0 ? -1 : 1;
      for (int line = 0; line < (doubled ? 2 : 1); ++line) {
        // The second line of a doubled mark lies 3 points further out, away from the tile's area.
        const double shift = line * kGap;
        // Along the side of y, beyond x; along the side of x, beyond y.
        const double hx = out_x < 0 ? x - kGap - length : x + kGap;
        mark(hx, y + out_y * shift - kWidth / 2, length, kWidth);
        const double vy = out_y < 0 ? y - kGap - length : y + kGap;
        mark(x + out_x * shift - kWidth / 2, vy, kWidth, length);
      }
    }
  }
}

}  // namespace zolf::print
