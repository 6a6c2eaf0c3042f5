/*
 * Places a form of 100 by 50 units in a content with PDCDPlaceForm and checks where it lands, how
 * it is painted and how it is marked. The fixture makes one form and one empty content for each
 * test; successful placements in a test add up in that content, so element counts and positions
 * depend on the calls before. Refusals come either as a false result or as a raised error, and
 * some are reported first through the thread's assertion hook.
 */
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "document/fixtures.h"
#include "marking/placement.h"
#include "runtime/thread.h"
#include "values/geometry/fixed.h"
#include "values/text/text_ptr.h"
#include "zolf/content_ext_gstate.h"
#include "zolf/content_forms.h"
#include "zolf/content_objects.h"
#include "zolf/cos_doc.h"

namespace zolf::test {
namespace {

// The cases hold the address of this rectangle, so it has to outlive them.
constexpr KSFixedRect kLetter = Rect(0, 0, 612, 792);

struct Span {
  double left, bottom, right, top;
};

class PlacementTest : public DocumentTest {
 protected:
  void SetUp() override {
    doc_ = Open(
        FlatPdf(1, "p", "", {StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 100 50]", "")}));
    // The extra stream passed to FlatPdf is expected as object 4. Its BBox of 100 by 50 is the
    // size the expected spans are worked out from.
    const CosObj xobject = CosDocGetObjByID(doc_->cos, 4);
    const KSFixedMatrix identity = {kKSFixedOne, 0, 0, kKSFixedOne, 0, 0};
    form_ = reinterpret_cast<PDEElement>(PDEFormCreateFromCosObj(&xobject, nullptr, &identity));
    content_ = PDEContentCreate();
  }
  void TearDown() override {
    PDERelease(reinterpret_cast<PDEObject>(form_));
    PDERelease(reinterpret_cast<PDEObject>(content_));
  }

  // Sorts the edges, so that a span reads left to right and bottom to top whichever way round the
  // placed rectangle comes back. Each successful call also leaves an element in `content_`.
  Span Place(const Placement& placement) {
    KSFixedRect placed;
    EXPECT_TRUE(PDCDPlaceForm(form_, content_, placement, nullptr, &placed));
    return {KSFixedToDouble(std::min(placed.left, placed.right)),
            KSFixedToDouble(std::min(placed.bottom, placed.top)),
            KSFixedToDouble(std::max(placed.left, placed.right)),
            KSFixedToDouble(std::max(placed.bottom, placed.top))};
  }

  PDDoc doc_ = nullptr;
  PDEElement form_ = nullptr;
  PDEContent content_ = nullptr;
};

void ExpectSpan(const Span& got, const Span& want, double slack = 0.01) {
  EXPECT_NEAR(got.left, want.left, slack);
  EXPECT_NEAR(got.bottom, want.bottom, slack);
  EXPECT_NEAR(got.right, want.right, slack);
  EXPECT_NEAR(got.top, want.top, slack);
}

TEST_F(PlacementTest, AlignsScalesAndFits) {
  // With no alignment given the form is centred: (612 - 100) / 2 = 256 and (792 - 50) / 2 = 371.
  // Scale -1 fits it to the box: 612 / 100 = 6.12, so it is 306 high, 153 either side of 396.
  // Alignment 0 is top or left, 2 bottom or right, and 3 stretches. Fractional offsets are parts
  // of the box: 0.5 * 612 = 306 and 0.01 * 792 = 7.92.
  const struct {
    Placement placement;
    Span want;
  } cases[] = {
      {{.box = &kLetter}, {256, 371, 356, 421}},
      {{.box = &kLetter, .scale = -1}, {0, 396 - 153, 612, 396 + 153}},
      {{.box = &kLetter, .align_v = 3, .align_h = 3}, {0, 0, 612, 792}},
      {{.box = &kLetter, .align_v = 0, .align_h = 0}, {0, 742, 100, 792}},
      {{.box = &kLetter, .align_v = 2, .align_h = 2}, {512, 0, 612, 50}},
      {{.box = &kLetter,
        .fractional_offsets = true,
        .offset_v = 0.01,
        .align_v = 2,
        .offset_h = 0.5,
        .align_h = 0},
       {306, 7.92, 406, 57.92}},
      // On a page turned by 90 degrees the reader's top is the box's left edge.
      {{.box = &kLetter, .page_rotation = 90, .align_v = 0}, {0, 346, 50, 446}},
      {{.box = &kLetter, .page_rotation = 90, .align_v = 2, .align_h = 0}, {562, 0, 612, 100}},
  };
  for (const auto& c : cases) ExpectSpan(Place(c.placement), c.want);
  // One element for each of the eight cases, as they share the content.
  EXPECT_EQ(PDEContentGetNumElems(content_), 8);
}

TEST_F(PlacementTest, RotationFitsWithTheRotatedExtent) {
  const Span got = Place({.box = &kLetter, .scale = -1, .rotation = 45});
  // The fit uses 3.14 for pi: slightly larger than with the exact value.
  const double theta = 45 * 3.14 / 180;
  // At 45 degrees the turned form is about 106 units both ways, so the box's width, the shorter
  // side, decides the scale.
  const double extent_w = 100 * std::fabs(std::cos(theta)) + 50 * std::fabs(std::sin(theta));
  const double exact_w = 150 * std::cos(std::numbers::pi / 4);
  EXPECT_NEAR((got.left + got.right) / 2, 306, 0.05);
  EXPECT_NEAR((got.bottom + got.top) / 2, 396, 0.05);
  EXPECT_NEAR(got.right - got.left, 612 * exact_w / extent_w, 0.02);
  // The extent with 3.14 is about 106.080 against an exact 106.066, which makes the placed form
  // about 611.92 wide. The gap of 0.08 tells the two values of pi apart.
  EXPECT_GT(std::fabs(got.right - got.left - 612), 0.05);
}

TEST_F(PlacementTest, OpacityIsClampedAndAlwaysSet) {
  // Above the range, below it, and fully opaque: 1.7 becomes 1, -0.2 becomes 0, and 1.0 still gets
  // an extended graphics state.
  for (const double opacity : {1.7, -0.2, 1.0}) {
    PDEElement inserted = nullptr;
    ASSERT_TRUE(PDCDPlaceForm(form_, content_, {.opacity = opacity}, &inserted));
    PDEGraphicState state;
    PDEElementGetGState(inserted, &state, sizeof state);
    ASSERT_NE(state.ext_gstate, nullptr);
    CosObj dict;
    PDEExtGStateGetCosObj(state.ext_gstate, &dict);
    // `ca` governs fills and `CA` strokes, so both have to carry the clamped value.
    EXPECT_EQ(CosDict(dict).FindNumber("ca"), std::clamp(opacity, 0.0, 1.0));
    EXPECT_EQ(CosDict(dict).FindNumber("CA"), std::clamp(opacity, 0.0, 1.0));
    PDERelease(reinterpret_cast<PDEObject>(inserted));
  }
}

TEST_F(PlacementTest, BehindGoesFirstAndArtifactsCarryTheirKind) {
  // Puts an element in the content first; without it, index 0 would not show that the next one
  // went behind.
  ASSERT_TRUE(PDCDPlaceForm(form_, content_, {}));
  PDEElement inserted = nullptr;
  const TextPtr number = TextFromUtf8("0042");
  ASSERT_TRUE(PDCDPlaceForm(form_, content_,
                            {.on_top = false, .compound_type = "BatesN", .contents = number.get()},
                            &inserted));
  EXPECT_EQ(PDEContentGetElem(content_, 0), inserted);
  // A compound type makes the inserted element a container that carries the marking dictionary,
  // not the bare form.
  EXPECT_EQ(PDEObjectGetType(reinterpret_cast<PDEObject>(inserted)), kPDEContainer);
  CosObj dict;
  KSBool is_inline = false;
  ASSERT_TRUE(PDEContainerGetDict(reinterpret_cast<PDEContainer>(inserted), &dict, &is_inline));
  EXPECT_TRUE(is_inline);
  const CosDict properties = dict;
  EXPECT_TRUE(properties.HasName(atoms::Type, CosName::FromText(doc_->cos, "Pagination")));
  EXPECT_TRUE(properties.HasName(atoms::Subtype, CosName::FromText(doc_->cos, "BatesN")));
  EXPECT_EQ(properties.FindString(atoms::Contents), "0042");
  PDERelease(reinterpret_cast<PDEObject>(inserted));
  // Without its text a Bates number is still marked, without contents, and the caller is told.
  static int reports;
  // The hook is a lambda without captures, so it counts in a static, which has to be reset in case
  // the test runs again in the same process.
  reports = 0;
  current_thread->globals->assert_hook = [](const char*, int32_t, const char*) { ++reports; };
  const bool placed = PDCDPlaceForm(form_, content_, {.compound_type = "BatesN"}, &inserted);
  // The hook is taken off before the result is asserted, as a failing ASSERT returns at once and
  // would leave it set for later tests.
  current_thread->globals->assert_hook = nullptr;
  ASSERT_TRUE(placed);
  EXPECT_EQ(reports, 1);
  PDEContainerGetDict(reinterpret_cast<PDEContainer>(inserted), &dict, &is_inline);
  EXPECT_FALSE(CosDict(dict).Has(atoms::Contents));
  PDERelease(reinterpret_cast<PDEObject>(inserted));
}

TEST_F(PlacementTest, RefusesWhatCannotBePlaced) {
  EXPECT_FALSE(PDCDPlaceForm(nullptr, content_, {}));
  EXPECT_FALSE(PDCDPlaceForm(form_, nullptr, {}));
  // A content is not an element that can be placed: this raises an error, where the null arguments
  // above just give false.
  EXPECT_RAISES(kErrPDEWrongType,
                PDCDPlaceForm(reinterpret_cast<PDEElement>(content_), content_, {}));
  // A value too big for a float is reported to the assertion hook, then refused.
  static std::vector<std::string> reported;
  reported.clear();
  current_thread->globals->assert_hook = [](const char*, int32_t, const char* expression) {
    reported.emplace_back(expression);
  };
  EXPECT_RAISES(kErrNumberOutOfRange, PDCDPlaceForm(form_, content_, {.offset_h = 1e300}));
  EXPECT_RAISES(kErrNumberOutOfRange, PDCDPlaceForm(form_, content_, {.scale = 1e300}));
  current_thread->globals->assert_hook = nullptr;
  // One report for each of the two calls, in the hook's expression text.
  EXPECT_EQ(reported, (std::vector<std::string>(2, "rangecheck::in_range<_DstType>(v)")));
  // None of the refused calls may leave an element behind.
  EXPECT_EQ(PDEContentGetNumElems(content_), 0);
}

}  // namespace
}  // namespace zolf::test
