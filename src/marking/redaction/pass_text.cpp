#include "marking/redaction/pass_text.h"

#include "content/model/text_exports.h"
#include "marking/redaction/coverage.h"
#include "values/geometry/fixed.h"
#include "values/geometry/fixed_geometry.h"
#include "zolf/content_objects.h"

namespace zolf::redaction {
namespace {

// The characters that a region must cover, as a share of their box, to go.
constexpr double kCharacterCoverage = static_cast<double>(0.3f);

// More than a box can grow when its edges are rounded to whole units, or widened to one or two
// units where they meet, before it is measured against a region.
constexpr double kRoundingReach = 3;

// The bounds of the regions' outlines, widened by the rounding of the boxes measured against
// them: a box that lies outside them meets no region.
vexel::Rect ReachOf(const RegionList& regions) {
  vexel::Rect reach = vexel::Rect::Nothing();
  for (const Region& region : regions) {
    if (region.outline) reach = reach.Union(region.outline->GetBoundingBox());
  }
  return reach.IsNothing() ? reach : reach.Inflate(kRoundingReach);
}

bool Misses(const vexel::Rect& reach, const KSFixedRect& box) {
  return KSFixedToDouble(box.right) < reach.x0 || KSFixedToDouble(box.left) > reach.x1 ||
         KSFixedToDouble(box.top) < reach.y0 || KSFixedToDouble(box.bottom) > reach.y1;
}

}  // namespace

bool TextBox(KSFixedRect& box) {
  KSFixedRectNormalize(box);
  if (box.right < box.left || box.top < box.bottom) return false;
  if (box.right == box.left) box.right += kKSFixedOne;
  if (box.top == box.bottom) box.top += kKSFixedOne;
  return true;
}

bool CutText(PDEText text, const RegionList& regions) {
  Vector<int32_t> marked;
  // Most runs of a page lie far from every region, and are let go before they are measured.
  const vexel::Rect reach = ReachOf(regions);
  for (int32_t r = 0; r < PDETextGetNumRuns(text); ++r) {
    KSFixedRect box;
    // The boxes of oversized fonts give way to their ascent and descent, as the word finder's do:
    // a mark made over found words then covers the characters it was made for, and no more.
    PDETextGetBBoxAdjusted(text, kPDETextByRun, r, kAdjustOversizedFont, &box);
    if (!TextBox(box) || Misses(reach, box)) continue;
    PDETextState state{};
    PDETextGetState(text, kPDETextByRun, r, &state, sizeof state);
    const uint16_t mask = state.render_mode == 3 ? kInvisibleText : kVisibleText;
    RegionList meeting;
    const Coverage run = RegionsCoveringRect(regions, box, mask, &meeting, 0);
    if (meeting.empty()) continue;
    if ((run.whole_kinds & mask) == mask) {
      marked.push_back(r);
      continue;
    }
    const int32_t first_char = PDETextRunGetCharOffset(text, r);
    const int32_t end = first_char + PDETextRunGetNumChars(text, r);
    int32_t segment = first_char, first = -1;
    for (int32_t c = first_char; c < end; ++c) {
      KSFixedRect char_box;
      PDETextGetBBoxAdjusted(text, kPDETextByChar, c, kAdjustOversizedFont, &char_box);
      const bool hit =
          TextBox(char_box) &&
          RegionsCoveringRect(meeting, char_box, mask, nullptr, kCharacterCoverage).counts;
      if (hit) {
        if (first < 0) first = c;
      } else if (first >= segment) {
        if (first > segment) {
          PDETextSplitRunAt(text, first);
          ++r;
        }
        marked.push_back(r);
        PDETextSplitRunAt(text, c);
        ++r;
        segment = c;
        first = -1;
      }
    }
    if (first >= segment) {
      if (first > segment) {
        PDETextSplitRunAt(text, first);
        ++r;
      }
      marked.push_back(r);
    }
  }
  for (auto it = marked.rbegin(); it != marked.rend(); ++it) {
    PDETextRemove(text, kPDETextByRun, *it, 1);
  }
  return !marked.empty();
}

}  // namespace zolf::redaction
