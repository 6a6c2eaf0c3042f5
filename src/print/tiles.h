// Tiling: a page larger than the printer's page printed as a grid of tiles, each on a sheet of
// its own, the tiles overlapping by the layout's overlap.
#pragma once

#include <optional>

#include "glyphs/font.h"
#include "graphics/model/geometry.h"
#include "graphics/model/graphic.h"
#include "graphics/model/value.h"
#include "runtime/containers.h"
#include "zolf/page.h"
#include "zolf/print.h"

namespace zolf::print {

struct TileCount {
  int32_t rows = 1, columns = 1;
};

// The tiles that an `a` x `b` page needs on a printable area of `width` x `height`, less a
// margin of 54 points with marks. Raises kErrBadParameter when that area is not larger than the
// overlap.
TileCount PDPrintTileCount(int32_t overlap, int32_t a, int32_t b, int32_t width, int32_t height,
                           bool marks);
// The first tile of `rect` (left, top, right, bottom) for a page turned by `rotation`.
void PDPrintFirstTileRect(KSFixedRect& rect, int32_t rotation, float width, float height);

struct TileGeometry {
  KSFixedRect first_tile;
  int32_t scaled_width = 0, scaled_height = 0;
  bool turned = false;  // turned a quarter more, to take fewer tiles
};
// Fills the layout's tile grid, turn, offsets and marks margin for the page box.
TileGeometry PDPrintTileGeometry(const KSFixedRect& box, PDPrintPageLayout& layout, PDPage page,
                                 float scale, bool marks);

// Whether the settings tile the page.
bool PDPrintNeedsTiling(const PDPrintSettings& settings, PDPage page);

// One sheet of a tiled job: the sheet of the page list it prints, and where the page stands on
// it. A sheet that is not tiled has no placement.
struct TileSheet {
  int32_t list_sheet = 0;
  bool tiled = false;
  double width = 0, height = 0;  // of the paper
  vexel::Matrix page_to_sheet;   // the page's space to the paper's, y up
  vexel::Rect area;              // the tile's part of the paper
  uint32_t marks = 0;  // the layout's tile-mark flags: bit 0 Western, bit 1 Eastern, bit 2 info
  int32_t page = -1;   // of the document
  uint32_t row = 0, column = 0;      // counted from the top left tile
  U16String title;                   // of the job
  Ref<const GXFontDict> marks_font;  // the job's, for the tile information
};

// The sheets of a job: for each sheet of the list, one, or one for each tile of its page, as the
// job's "Coords" "Tiling" asks, on the paper of the settings' page layout.
Vector<TileSheet> PlanTiles(PDDoc doc, const PDPrintSettings& settings, const vexel::ValueDict& job,
                            int32_t list_sheets, FunctionRef<int32_t(int32_t)> page_of_sheet);

// The tile information that a tile asks for, along the bottom edge of its area: the job's title,
// the page and the tile's row and column, counted from 1, 6 points high in the job's marks font.
// None without that font.
std::optional<vexel::Leaf> TileInformation(const TileSheet& tile);

// The marks in the margin of a tile at its corners, by which the tiles are trimmed and put
// together, each a rectangle of the tile's sheet to fill: a crop mark on each side of a corner,
// doubled in the Eastern style. None when the layout asks for no tile marks.
void ForEachTileMark(const TileSheet& tile, FunctionRef<void(const vexel::Rect&)> each);

}  // namespace zolf::print
