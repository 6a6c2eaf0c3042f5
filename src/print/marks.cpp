/*
 * Works out, for one page or one sheet, the rectangles that printer marks need and writes them
 * into print dictionaries. `MarkRects` reads the page's boxes, clips them to the media box, flips
 * them so that y runs down, then shifts and turns them with the page's rotation before it puts
 * them. `SetBleedOffsets` runs on a sheet that already holds a "BleedOffsetRect" and overwrites
 * its four numbers, this time from boxes mapped onto the sheet with y running up.
 */
#include "print/marks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "graphics/print/print_values.h"
#include "print/page_geometry.h"
#include "runtime/atoms.h"
#include "zolf/page.h"

namespace zolf::print {
namespace {

using vexel::Rect;

constexpr double kMarkOffset = 9.0;

// A box in user units, limited to the media box; none when the page has none.
std::optional<Rect> Box(PDPage page, KSAtom name, const Rect* media) {
  KSFloatRect box;
  if (!PDPageGetBoxInUserUnits(page, name, &box)) return std::nullopt;
  // The corners may come in either order; min and max put them so that x0 is the left side and y0
  // the lower one.
  Rect r{std::min(box.left, box.right), std::min(box.bottom, box.top),
         std::max(box.left, box.right), std::max(box.bottom, box.top)};
  if (media) {
    r = {std::max(r.x0, media->x0), std::max(r.y0, media->y0), std::min(r.x1, media->x1),
         std::min(r.y1, media->y1)};
  }
  return r;
}

// The comparison is exact, so a trim box that is 0.01 off the crop box still counts as a box of
// its own.
bool Same(const Rect& a, const Rect& b) {
  return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

// Inside when no side sticks out by a whole unit.
bool RoughlyInside(const Rect& in, const Rect& out) {
  // `trunc` drops the fraction towards zero: sticking out by 0.9 gives -0, which passes, while 1.0
  // gives -1 and fails.
  return std::trunc(in.x0 - out.x0) >= 0 && std::trunc(in.y0 - out.y0) >= 0 &&
         std::trunc(out.x1 - in.x1) >= 0 && std::trunc(out.y1 - in.y1) >= 0;
}

// Flips y within the media box and swaps the two y sides so that y0 stays the smaller. With a
// media box from 0 to 792, a box from 100 to 700 becomes 92 to 692.
Rect Mirror(const Rect& r, const Rect& media) {
  return {r.x0, media.y0 + media.y1 - r.y1, r.x1, media.y0 + media.y1 - r.y0};
}

void PutOffsets(vexel::ValueDict& dict, double left, double top, double right, double bottom) {
  Ref<vexel::ValueDict> offsets = vexel::NewPrintDict();
  vexel::PrintPutNumber(*offsets, "Left", left);
  vexel::PrintPutNumber(*offsets, "Top", top);
  vexel::PrintPutNumber(*offsets, "Right", right);
  vexel::PrintPutNumber(*offsets, "Bottom", bottom);
  vexel::PrintPutDict(dict, "BleedOffsetRect", std::move(offsets));
}

}  // namespace

int32_t MarkRects(vexel::ValueDict& dict, PDPage page, bool keep_bleed, bool ignore_rotation) {
  const Rect media = Box(page, atoms::MediaBox, nullptr).value_or(ScaledCropBox(page));
  const Rect crop = Box(page, atoms::CropBox, &media).value_or(media);
  const std::optional<Rect> bleed = Box(page, atoms::BleedBox, &media);
  const std::optional<Rect> trim = Box(page, atoms::TrimBox, &media);
  if (!RoughlyInside(crop, media)) return 0;
  const bool has_trim = trim && !(bleed && Same(*trim, *bleed)) && !Same(*trim, crop);
  // A crop box that fills the media box also counts as informed, so the short run below is left to
  // pages with a smaller crop box and no distinct trim or bleed.
  const bool has_crop = Same(crop, media);
  const bool has_bleed = bleed && !Same(*bleed, crop);
  const bool informed = has_trim || has_crop || has_bleed;

  const Rect mcrop = Mirror(crop, media);
  // Both early returns stand before the first put, so a refused page leaves `dict` untouched.
  if (mcrop.x0 < media.x0 || mcrop.y0 < media.y0 || mcrop.x1 > media.x1 || mcrop.y1 > media.y1) {
    return 0;
  }
  Ref<vexel::ValueDict> offset = vexel::NewPrintDict();
  for (const char* side : {"Left", "Bottom", "Right", "Top"}) {
    vexel::PrintPutNumber(*offset, side, kMarkOffset);
  }
  vexel::PrintPutDict(dict, "PageMarkOffsetRect", std::move(offset));
  char label[32];
  std::snprintf(label, sizeof label, "%d", PDPageGetNumber(page) + 1);
  vexel::PrintPutString(dict, "PageLabel", label);
  if (!informed && !keep_bleed) {
    PutOffsets(dict, 0, 0, 0, 0);
    return 1;
  }
  // A page without a bleed or trim box of its own bleeds, and is trimmed, at its crop box
  // (ISO 32000-1, 14.11.2).
  Rect t = Mirror(trim.value_or(crop), media);
  Rect b = Mirror(bleed.value_or(crop), media);
  // Brings negative and large angles into 0 to 359: -90 gives -90, then 270.
  const int32_t r = ((PDPageGetRotate(page) % 360) + 360) % 360;
  const double w = media.x1, m = media.y1;
  double dx = 0, dy = 0;
  if (ignore_rotation || r == 0) {
    dy = -mcrop.y0;
  } else if (r == 90) {
    dx = mcrop.x0;
  } else if (r == 180) {
    dx = w - mcrop.x1;
  } else if (r == 270) {
    // For 270 the shift puts the crop's right side at `w` and its top at 0, so that the turn below
    // brings the crop's corner to 0, 0.
    dx = w - mcrop.x1;
    dy = -mcrop.y0;
  }
  for (Rect* box : {&t, &b}) {
    *box = {box->x0 + dx, box->y0 + dy, box->x1 + dx, box->y1 + dy};
    if (ignore_rotation) continue;
    const Rect o = *box;
    // A quarter turn swaps width and height: with `m` at 792, {10, 20, 110, 220} becomes {572, 10,
    // 772, 110}.
    if (r == 90) *box = {m - o.y1, o.x0, m - o.y0, o.x1};
    if (r == 180) *box = {w - o.x1, m - o.y1, w - o.x0, m - o.y0};
    if (r == 270) *box = {o.y0, w - o.x1, o.y1, w - o.x0};
  }
  vexel::PrintPutDict(dict, "PageRect", vexel::NewPrintRect(t));
  // With y running down, the top is the smaller y, so the top offset is trim minus bleed: 20 and
  // 11 give 9.
  PutOffsets(dict, t.x0 - b.x0, t.y0 - b.y0, b.x1 - t.x1, b.y1 - t.y1);
  return 0;
}

void SetBleedOffsets(vexel::ValueDict& dict, bool tiled, PDPage page,
                     const vexel::Matrix& page_to_sheet) {
  if (tiled) return;
  KSFixedRect bleed_box, trim_box;
  // A box is filled in only when its call succeeds, so neither is read unless `both` holds.
  const bool both = PDPageGetBox(page, atoms::BleedBox, &bleed_box) &&
                    PDPageGetBox(page, atoms::TrimBox, &trim_box);
  // Both boxes as they stand on the sheet, turned, scaled and flipped with the page, so that
  // each offset reaches beyond the side of the sheet's trim that it is named after.
  const auto on_sheet = [&](const KSFixedRect& box) {
    // Box sides are 16.16 fixed point: 40108032 / 65536 is 612.
    return page_to_sheet.MapRect(
        {std::min(box.left, box.right) / 65536.0, std::min(box.bottom, box.top) / 65536.0,
         std::max(box.left, box.right) / 65536.0, std::max(box.bottom, box.top) / 65536.0});
  };
  const Rect b = both ? on_sheet(bleed_box) : Rect{};
  const Rect t = both ? on_sheet(trim_box) : Rect{};
  vexel::ValueDict& offsets = *vexel::PrintGetDict(dict, "BleedOffsetRect");
  vexel::PrintPutNumber(offsets, "Left", both ? t.x0 - b.x0 : 0);
  vexel::PrintPutNumber(offsets, "Right", both ? b.x1 - t.x1 : 0);
  vexel::PrintPutNumber(offsets, "Top", both ? b.y1 - t.y1 : 0);
  vexel::PrintPutNumber(offsets, "Bottom", both ? t.y0 - b.y0 : 0);
}

}  // namespace zolf::print
