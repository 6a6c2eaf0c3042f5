#include "marking/redaction/verify.h"

#include "marking/redaction/pass_text.h"
#include "marking/redaction/path_area.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <string>

#include "content/model/element.h"
#include "content/model/form.h"
#include "content/model/text_exports.h"
#include "cos/objects/views.h"
#include "document/error_log.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "values/geometry/fixed.h"
#include "values/geometry/fixed_geometry.h"
#include "words/geometry.h"
#include "words/word.h"
#include "zolf/content_elements.h"
#include "zolf/content_forms.h"
#include "zolf/content_objects.h"
#include "zolf/content_path.h"
#include "zolf/content_text.h"
#include "zolf/page.h"
#include "zolf/page_content.h"
#include "zolf/word.h"
#include "zolf/word_finder.h"

namespace zolf::redaction {
namespace {

using vexel::Matrix;
using vexel::Point;

// The share of a glyph's box under the regions at which it must have gone. The content pass
// removes glyphs from a lower share on; this leaves room for the two readings of a glyph's box.
constexpr double kLeftGlyphCoverage = 0.5;
// The share of an image's box that may stay outside a region, for the rounding of the grid, when
// the image is taken as covered whole.
constexpr double kUncoveredShare = 1e-6;
// How wide, in units of the page, the paint that a path may still leave along a region's border
// is: slivers that the rounding of cut points to 16.16 leaves there.
constexpr double kLeftPaintWidth = 0.001;
// How far, in units of the page, a run's box is widened before it is taken to meet no region:
// its glyphs' boxes lie in it but for the rounding of 16.16 coordinates.
constexpr double kRunBoxSlack = 0.01;
// The word-finder version that the demo and hosts find phrases with.
constexpr int16_t kWordFinderVersion = 3;

// The regions of a page with their bounds, which most of a page's content lies outside.
class Bounded {
 public:
  explicit Bounded(const RegionList& regions) {
    for (const Region& region : regions) {
      if (region.outline) outlines_.push_back({&*region.outline, region.outline->GetBoundingBox()});
    }
  }

  // Whether a box meets the bounds of a region.
  bool Near(const vexel::Rect& box) const {
    for (const Outline& outline : outlines_) {
      if (Meet(outline.bounds, box)) return true;
    }
    return false;
  }

  // Whether the regions cover enough of the outline through a glyph's corners that it should
  // have gone.
  bool Covered(std::span<const Point, 4> corners) const {
    vexel::Rect box = vexel::Rect::Nothing();
    for (const Point& corner : corners) box.Include(corner);
    if (!Near(box)) return false;
    // Most glyphs near a region only touch its bounds, and so cannot be under it: the outlines are
    // intersected only where the bounds could hold enough of the glyph.
    const double rough = std::abs(QuadArea(corners));
    const auto may_cover = [&](const Outline& outline) {
      return Meet(outline.bounds, box) &&
             (box.width() < kLeastRoughSide || box.height() < kLeastRoughSide ||
              OverlapArea(outline.bounds, box) >= kRoughShare * kLeftGlyphCoverage * rough);
    };
    if (std::ranges::none_of(outlines_, may_cover)) return false;
    const vexel::AreaPath glyph = QuadOutline(corners);
    const double whole = Area(glyph);
    if (!(whole > 0)) return false;
    for (const Outline& outline : outlines_) {
      if (!may_cover(outline)) continue;
      if (Area(outline.area->Intersect(glyph)) >= kLeftGlyphCoverage * whole) return true;
    }
    return false;
  }

 private:
  struct Outline {
    const vexel::AreaPath* area;
    vexel::Rect bounds;
  };

  static bool Meet(const vexel::Rect& p, const vexel::Rect& q) {
    return p.x1 > q.x0 && p.x0 < q.x1 && p.y1 > q.y0 && p.y0 < q.y1;
  }

  // The area that two boxes share, each widened by the rounding of the outlines' grid, which is
  // at least that of the outlines within them.
  static double OverlapArea(const vexel::Rect& p, const vexel::Rect& q) {
    const vexel::Rect both = p.Inflate(kGridSlack).Intersect(q.Inflate(kGridSlack));
    return both.IsNothing() ? 0 : both.width() * both.height();
  }

  // The signed area of the quadrilateral through the corners, taken in order round it.
  static double QuadArea(std::span<const Point, 4> c) {
    double twice = 0;
    for (size_t i = 0; i < 4; ++i) {
      const Point &a = c[i], &b = c[(i + 1) % 4];
      twice += a.x * b.y - b.x * a.y;
    }
    return twice / 2;
  }

  // Two steps of the outlines' grid of 1/65536 unit.
  static constexpr double kGridSlack = 2.0 / 65536;
  // On a glyph box at least kLeastRoughSide wide and high, the glyph's area on the grid differs
  // from its exact area by well under a percent, so half the share needed is a safe bound. On a
  // thinner one the grid's rounding could matter, and the outlines are always intersected.
  static constexpr double kRoughShare = 0.5;
  static constexpr double kLeastRoughSide = 0.01;

  Vector<Outline> outlines_;
};

Point Real(KSFixedPoint p) { return {KSFixedToDouble(p.h), KSFixedToDouble(p.v)}; }

[[noreturn]] void Left(PDDoc doc, int32_t page, const std::string& what) {
  const std::string text = "Redaction left " + what + " under a region on page " +
                           std::to_string(page + 1) + ": nothing was redacted.";
  PDDocErrLogAdd(doc, kErrInternal, text.c_str());
  Raise(kErrInternal);
}

// Whether a glyph's quad may meet a region once it is rounded to 16.16, as hosts read it: most of
// a page's glyphs are far from every region, and are let go before that rounding.
bool MayMeet(const Bounded& regions, const words::Quad& quad) {
  // Beyond the rounding of 16.16 and its saturation at the ends of its range.
  constexpr double kFixedSlack = 2.0 / kKSFixedOne, kFixedEnd = 32768;
  vexel::Rect box = vexel::Rect::Nothing();
  for (const words::Point corner : {quad.tl, quad.tr, quad.bl, quad.br}) {
    // What is not a number rounds to the end of the range: such a glyph is tested as it is.
    if (!std::isfinite(corner.x) || !std::isfinite(corner.y)) return true;
    box.Include({std::clamp<double>(corner.x, -kFixedEnd, kFixedEnd),
                 std::clamp<double>(corner.y, -kFixedEnd, kFixedEnd)});
  }
  return regions.Near(box.Inflate(kFixedSlack));
}

// A box round the quads of all of a word's glyphs, or none where a number in it is not finite. A
// glyph's quad is the word's box or one of its shapes with the span along the line cut to the
// glyph's own.
std::optional<words::Box> GlyphBounds(const _t_PDWord& word) {
  const auto finite = [](const words::Box& b) {
    return std::isfinite(b.left) && std::isfinite(b.top) && std::isfinite(b.right) &&
           std::isfinite(b.bottom);
  };
  words::Box bounds = words::Quad::Of(word.box, false, false).Bounds();
  for (const words::Shape& shape : word.shapes) bounds = bounds.Union(shape.quad.Bounds());
  if (!finite(bounds)) return std::nullopt;
  float& low = word.IsVertical() ? bounds.bottom : bounds.left;
  float& high = word.IsVertical() ? bounds.top : bounds.right;
  for (const words::CharRecord& record : word.records) {
    const float start = record.position - (word.IsReversed() ? record.advance : 0);
    const float end = start + record.advance;
    if (!std::isfinite(start) || !std::isfinite(end)) return std::nullopt;
    low = std::min({low, start, end});
    high = std::max({high, start, end});
  }
  return bounds;
}

// The word finder's glyphs of the page.
void VerifyWords(PDDoc doc, int32_t page, const Bounded& regions) {
  const PDWordFinder finder = PDDocCreateWordFinderEx(doc, kWordFinderVersion, true, nullptr);
  const ScopeExit destroy([&] { PDWordFinderDestroy(finder); });
  PDWord first;
  PDWord* list = nullptr;
  int32_t count = 0;
  PDWordFinderAcquireWordList(finder, page, &first, &list, nullptr, &count);
  const ScopeExit release([&] { PDWordFinderReleaseWordList(finder, page); });
  // The words are read in place: a guarded call for each of a page's glyphs costs more than the
  // test of its quad.
  for (int32_t w = 0; w < count && list; ++w) {
    const _t_PDWord& word = *list[w];
    // Most words are far from every region: their glyphs are let go together.
    const std::optional<words::Box> bounds = GlyphBounds(word);
    if (bounds && !MayMeet(regions, words::Quad::Of(*bounds, false, false))) continue;
    for (size_t r = 0; r < word.records.size(); ++r) {
      words::Quad found;
      if (!word.CharQuad(r, found) || !MayMeet(regions, found)) continue;
      const KSFixedQuad quad = words::ToFixed(found);
      const Point corners[4] = {Real(quad.tl), Real(quad.tr), Real(quad.br), Real(quad.bl)};
      if (regions.Covered(corners)) Left(doc, page, "text");
    }
  }
}

// The corners of a box of an element's space in page space, in order round it.
std::array<Point, 4> CornersOnPage(const KSFixedRect& box, const Matrix& to_page) {
  const double l = KSFixedToDouble(box.left), r = KSFixedToDouble(box.right);
  const double b = KSFixedToDouble(box.bottom), t = KSFixedToDouble(box.top);
  return {to_page.Apply({l, t}), to_page.Apply({r, t}), to_page.Apply({r, b}),
          to_page.Apply({l, b})};
}

// The outline of a box of an element's space in page space.
vexel::AreaPath OnPage(const KSFixedRect& box, const Matrix& to_page) {
  return QuadOutline(CornersOnPage(box, to_page));
}

// The bounds in page space of a box of an element's space.
vexel::Rect BoundsOnPage(const KSFixedRect& box, const Matrix& to_page) {
  vexel::Rect bounds = vexel::Rect::Nothing();
  for (const Point& corner : CornersOnPage(box, to_page)) bounds.Include(corner);
  return bounds;
}

// The element model of a page, forms entered: no glyph and no whole image under a region.
class ElementCheck {
 public:
  ElementCheck(PDDoc doc, int32_t page, const RegionList& regions, const Bounded& bounded)
      : doc_(doc), page_(page), regions_(regions), bounded_(bounded) {}

  void Walk(PDEContent content, const Matrix& to_page, int depth) {
    Require(depth < limits::kContentNesting, kErrTooComplex);
    for (int32_t i = 0, n = PDEContentGetNumElems(content); i < n; ++i) {
      const PDEElement element = PDEContentGetElem(content, i);
      if (!element) continue;
      switch (PDEObjectGetType(reinterpret_cast<PDEObject>(element))) {
        case kPDEText:
          CheckText(reinterpret_cast<PDEText>(element), to_page);
          break;
        case kPDEImage:
          CheckImage(element, to_page);
          break;
        case kPDEPath:
          CheckPath(reinterpret_cast<PDEPath>(element), to_page);
          break;
        case kPDEForm:
          EnterForm(reinterpret_cast<PDEForm>(element), to_page, depth);
          break;
        case kPDEContainer:
          WalkNested(PDEContainerGetContent(reinterpret_cast<PDEContainer>(element)), to_page,
                     depth);
          break;
        case kPDEGroup:
          WalkNested(PDEGroupGetContent(reinterpret_cast<PDEGroup>(element)), to_page, depth);
          break;
        case kPDEContent:
          WalkNested(reinterpret_cast<PDEContent>(element), to_page, depth);
          break;
        default:
          break;
      }
    }
  }

 private:
  void WalkNested(PDEContent content, const Matrix& to_page, int depth) {
    if (content) Walk(content, to_page, depth + 1);
  }

  // A run whose box meets no region has no glyph under one: its glyphs' boxes lie in it.
  void CheckText(PDEText text, const Matrix& to_page) const {
    for (int32_t r = 0, runs = PDETextGetNumRuns(text); r < runs; ++r) {
      KSFixedRect run_box;
      PDETextGetBBoxAdjusted(text, kPDETextByRun, r, kAdjustOversizedFont, &run_box);
      KSFixedRectNormalize(run_box);
      if (!bounded_.Near(BoundsOnPage(run_box, to_page).Inflate(kRunBoxSlack))) continue;
      const int32_t first = PDETextRunGetCharOffset(text, r);
      for (int32_t c = first, end = first + PDETextRunGetNumChars(text, r); c < end; ++c) {
        KSFixedRect box;
        PDETextGetBBoxAdjusted(text, kPDETextByChar, c, kAdjustOversizedFont, &box);
        if (bounded_.Covered(CornersOnPage(box, to_page))) Left(doc_, page_, "text");
      }
    }
  }

  // The image's unit square is mapped by the matrix it was read with: its 16.16 box stops at the
  // end of that range.
  void CheckImage(PDEElement image, const Matrix& to_page) const {
    double m[6];
    PDEElementGetMatrixDouble(image, m);
    const Matrix square = Matrix{m[0], m[1], m[2], m[3], m[4], m[5]} * to_page;
    const std::array<Point, 4> corners = {square.Apply({0, 1}), square.Apply({1, 1}),
                                          square.Apply({1, 0}), square.Apply({0, 0})};
    if (bounded_.Covered(corners) && WhollyCovered(QuadOutline(corners))) {
      Left(doc_, page_, "an image");
    }
  }

  // What a filled or stroked path paints, within the paths of its clip.
  void CheckPath(PDEPath path, const Matrix& to_page) const {
    if ((PDEPathGetPaintOp(path) & (kPDEStroke | kPDEFill | kPDEEoFill)) == 0) return;
    KSFixedRect box;
    PDEElementGetBBox(reinterpret_cast<PDEElement>(path), &box);
    KSFixedRectNormalize(box);
    if (!Meets(box, to_page)) return;
    const std::optional<vexel::AreaPath> area = PathElementArea(path);
    if (!area) return;
    vexel::AreaPath painted = area->Transform(to_page);
    if (const PDEClip clip = PDEElementGetClip(reinterpret_cast<PDEElement>(path))) {
      for (int32_t k = 0, n = PDEClipGetNumElems(clip); k < n; ++k) {
        const PDEElement member = PDEClipGetElem(clip, k);
        if (!member || PDEObjectGetType(reinterpret_cast<PDEObject>(member)) != kPDEPath) continue;
        const auto member_path = reinterpret_cast<PDEPath>(member);
        if (PDEPathGetPaintOp(member_path) & kPDEStroke) continue;
        if (const auto through = PathElementArea(member_path)) {
          painted = painted.Intersect(through->Transform(to_page));
        }
      }
    }
    for (const Region& region : regions_) {
      if (!region.outline || !BoundsMeet(*region.outline, painted)) continue;
      const vexel::Rect bounds = region.outline->GetBoundingBox();
      const double border = 2 * ((bounds.x1 - bounds.x0) + (bounds.y1 - bounds.y0));
      if (Area(region.outline->Intersect(painted)) > kLeftPaintWidth * border) {
        Left(doc_, page_, "a path");
      }
    }
  }

  // A form that no region meets was left as it is, readable or not.
  void EnterForm(PDEForm form, const Matrix& to_page, int depth) {
    double m[6];
    PDEFormGetMatrixDouble(form, m);
    const Matrix to_list{m[0], m[1], m[2], m[3], m[4], m[5]};
    if (!FormMeets(form, to_list, to_page)) return;
    const PDEContent inner = PDEFormGetContent(form);
    if (!inner) return;
    const ScopeExit done([&] { PDERelease(reinterpret_cast<PDEObject>(inner)); });
    Walk(inner, to_list * to_page, depth + 1);
  }

  // Whether a region meets a form's box, drawn with `to_list` in a list that `to_page` maps onto
  // the page: its 16.16 box in its list stops at the end of that range.
  bool FormMeets(PDEForm form, const Matrix& to_list, const Matrix& list_to_page) const {
    CosObj stream;
    PDEFormGetCosObj(form, &stream);
    double b[4];
    const CosArray bbox = CosDict(stream).FindArray(atoms::BBox);
    if (bbox.size() != 4 || !bbox.ReadNumbers(std::span(b, 4))) {
      KSFixedRect box;
      PDEFormGetBBox(reinterpret_cast<PDEObject>(form), &box);
      return Meets(box, list_to_page);
    }
    const Matrix to_page = to_list * list_to_page;
    const std::array<Point, 4> corners = {to_page.Apply({b[0], b[3]}), to_page.Apply({b[2], b[3]}),
                                          to_page.Apply({b[2], b[1]}), to_page.Apply({b[0], b[1]})};
    vexel::Rect bounds = vexel::Rect::Nothing();
    for (const Point& corner : corners) bounds.Include(corner);
    if (!bounded_.Near(bounds)) return false;
    const vexel::AreaPath area = QuadOutline(corners);
    for (const Region& region : regions_) {
      if (region.outline && BoundsMeet(*region.outline, area) &&
          Area(region.outline->Intersect(area)) > 0) {
        return true;
      }
    }
    return false;
  }

  bool Meets(KSFixedRect box, const Matrix& to_page) const {
    // What draws nothing has the empty box, which normalizing would turn into the whole plane.
    if (KSFixedRectEqual(box, kEmptyBox)) return false;
    KSFixedRectNormalize(box);
    if (!bounded_.Near(BoundsOnPage(box, to_page))) return false;
    const vexel::AreaPath area = OnPage(box, to_page);
    for (const Region& region : regions_) {
      if (region.outline && BoundsMeet(*region.outline, area) &&
          Area(region.outline->Intersect(area)) > 0) {
        return true;
      }
    }
    return false;
  }

  // An image whose every sample lies under one region is removed whole.
  bool WhollyCovered(const vexel::AreaPath& image) const {
    const double whole = Area(image);
    for (const Region& region : regions_) {
      if (region.outline && whole > 0 &&
          Area(image.Subtract(*region.outline)) <= whole * kUncoveredShare) {
        return true;
      }
    }
    return false;
  }

  PDDoc doc_;
  int32_t page_;
  const RegionList& regions_;
  const Bounded& bounded_;
};

}  // namespace

void VerifyPage(PDDoc doc, int32_t page, const RegionList& regions) {
  if (page < 0 || page >= PDDocGetNumPages(doc) || regions.empty()) return;
  const Bounded bounded(regions);
  VerifyWords(doc, page, bounded);
  const PDPage handle = PDDocAcquirePage(doc, page);
  const ScopeExit release([&] { PDPageRelease(handle); });
  // A page whose content the element reader refuses cannot be known to be redacted.
  const PDEContent content = PDPageAcquirePDEContent(handle, nullptr);
  const ScopeExit done([&] { PDPageReleasePDEContent(handle, nullptr); });
  if (content) ElementCheck(doc, page, regions, bounded).Walk(content, Matrix{1, 0, 0, 1, 0, 0}, 0);
}

void VerifyRedaction(PDDoc doc, const RegionMap& map) {
  for (const auto& [page, regions] : map) VerifyPage(doc, page, regions);
}

}  // namespace zolf::redaction
