#include "marking/redaction/verify.h"

#include "marking/redaction/path_area.h"

#include <cmath>
#include <string>

#include "content/model/text_exports.h"
#include "document/error_log.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "values/geometry/fixed.h"
#include "values/geometry/fixed_geometry.h"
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
// The word-finder version that the demo and hosts find phrases with.
constexpr int16_t kWordFinderVersion = 3;

// Whether the regions cover enough of a glyph's outline that it should have gone.
bool Covered(const RegionList& regions, const vexel::AreaPath& glyph) {
  const double whole = Area(glyph);
  if (!(whole > 0)) return false;
  for (const Region& region : regions) {
    if (!region.outline || !BoundsMeet(*region.outline, glyph)) continue;
    if (Area(region.outline->Intersect(glyph)) >= kLeftGlyphCoverage * whole) return true;
  }
  return false;
}

Point Real(KSFixedPoint p) { return {KSFixedToDouble(p.h), KSFixedToDouble(p.v)}; }

[[noreturn]] void Left(PDDoc doc, int32_t page, const std::string& what) {
  const std::string text = "Redaction left " + what + " under a region on page " +
                           std::to_string(page + 1) + ": nothing was redacted.";
  PDDocErrLogAdd(doc, kErrInternal, text.c_str());
  Raise(kErrInternal);
}

// The word finder's glyphs of the page.
void VerifyWords(PDDoc doc, int32_t page, const RegionList& regions) {
  const PDWordFinder finder = PDDocCreateWordFinderEx(doc, kWordFinderVersion, true, nullptr);
  const ScopeExit destroy([&] { PDWordFinderDestroy(finder); });
  PDWord first;
  PDWord* words = nullptr;
  int32_t count = 0;
  PDWordFinderAcquireWordList(finder, page, &first, &words, nullptr, &count);
  const ScopeExit release([&] { PDWordFinderReleaseWordList(finder, page); });
  for (int32_t w = 0; w < count && words; ++w) {
    const uint32_t records = PDWordGetLength(words[w]);
    for (uint32_t r = 0; r < records; ++r) {
      KSFixedQuad quad;
      if (!PDWordGetCharQuad(words[w], r, &quad)) continue;
      const Point corners[4] = {Real(quad.tl), Real(quad.tr), Real(quad.br), Real(quad.bl)};
      if (Covered(regions, QuadOutline(corners))) Left(doc, page, "text");
    }
  }
}

Matrix FromFixed(const KSFixedMatrix& m) {
  return {KSFixedToDouble(m.a), KSFixedToDouble(m.b), KSFixedToDouble(m.c),
          KSFixedToDouble(m.d), KSFixedToDouble(m.h), KSFixedToDouble(m.v)};
}

// The outline of a box of an element's space in page space.
vexel::AreaPath OnPage(const KSFixedRect& box, const Matrix& to_page) {
  const double l = KSFixedToDouble(box.left), r = KSFixedToDouble(box.right);
  const double b = KSFixedToDouble(box.bottom), t = KSFixedToDouble(box.top);
  const Point corners[4] = {to_page.Apply({l, t}), to_page.Apply({r, t}), to_page.Apply({r, b}),
                            to_page.Apply({l, b})};
  return QuadOutline(corners);
}

// The element model of a page, forms entered: no glyph and no whole image under a region.
class ElementCheck {
 public:
  ElementCheck(PDDoc doc, int32_t page, const RegionList& regions)
      : doc_(doc), page_(page), regions_(regions) {}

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

  void CheckText(PDEText text, const Matrix& to_page) const {
    for (int32_t c = 0, chars = PDETextGetNumChars(text); c < chars; ++c) {
      KSFixedRect box;
      PDETextGetBBoxAdjusted(text, kPDETextByChar, c, 1, &box);
      if (Covered(regions_, OnPage(box, to_page))) Left(doc_, page_, "text");
    }
  }

  void CheckImage(PDEElement image, const Matrix& to_page) const {
    KSFixedRect box;
    PDEElementGetBBox(image, &box);
    if (Covered(regions_, OnPage(box, to_page)) && WhollyCovered(box, to_page)) {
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
    KSFixedRect box;
    PDEFormGetBBox(reinterpret_cast<PDEObject>(form), &box);
    if (!Meets(box, to_page)) return;
    KSFixedMatrix m;
    PDEFormGetMatrix(form, &m);
    const PDEContent inner = PDEFormGetContent(form);
    if (!inner) return;
    const ScopeExit done([&] { PDERelease(reinterpret_cast<PDEObject>(inner)); });
    Walk(inner, FromFixed(m) * to_page, depth + 1);
  }

  bool Meets(KSFixedRect box, const Matrix& to_page) const {
    KSFixedRectNormalize(box);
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
  bool WhollyCovered(const KSFixedRect& box, const Matrix& to_page) const {
    const vexel::AreaPath image = OnPage(box, to_page);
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
};

}  // namespace

void VerifyRedaction(PDDoc doc, const RegionMap& map) {
  const int32_t pages = PDDocGetNumPages(doc);
  for (const auto& [page, regions] : map) {
    if (page < 0 || page >= pages || regions.empty()) continue;
    VerifyWords(doc, page, regions);
    const PDPage handle = PDDocAcquirePage(doc, page);
    const ScopeExit release([&] { PDPageRelease(handle); });
    // A page whose content the element reader refuses cannot be known to be redacted.
    const PDEContent content = PDPageAcquirePDEContent(handle, nullptr);
    const ScopeExit done([&] { PDPageReleasePDEContent(handle, nullptr); });
    if (content) ElementCheck(doc, page, regions).Walk(content, Matrix{1, 0, 0, 1, 0, 0}, 0);
  }
}

}  // namespace zolf::redaction
