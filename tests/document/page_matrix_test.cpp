/*
 * Checks the three matrices a page gives: the default one, the flipped one with y running down,
 * and the one for rotation alone. Pages come from a one-page PDF that the fixture opens, the box
 * or angle is changed on it, and the six entries are compared as whole numbers.
 */
#include "zolf/page_matrix.h"

#include "document/fixtures.h"
#include "document/pages/matrices.h"
#include "document/pages/page.h"

namespace zolf::test {
namespace {

using PageMatrixTest = DocumentTest;
using Entries = std::vector<int32_t>;

// The division drops any fraction, so this suits only matrices whose entries are whole, as those
// expected here are.
Entries Whole(void (*get)(PDPage, KSFixedMatrix*), PDPage page) {
  KSFixedMatrix m;
  get(page, &m);
  Entries entries = {m.a, m.b, m.c, m.d, m.h, m.v};
  for (int32_t& entry : entries) entry /= kKSFixedOne;
  return entries;
}

TEST_F(PageMatrixTest, TheCropBoxAsShownStartsAtTheOrigin) {
  const SmartPDPage page(Open(FlatPdf(1)), 0);
  PDPageSetCropBox(page, Rect(10, 20, 110, 220));
  // At 90 degrees the upright matrix gives x' = y - 20 and y' = 110 - x, so the corner (110, 20)
  // lands on (0, 0) and (10, 220) on (200, 100).
  const std::tuple<PDRotate, Entries, Entries> cases[] = {
      {0, {1, 0, 0, 1, -10, -20}, {1, 0, 0, -1, -10, 220}},
      {90, {0, -1, 1, 0, -20, 110}, {0, 1, 1, 0, -20, -10}},
      {180, {-1, 0, 0, -1, 110, 220}, {-1, 0, 0, 1, 110, -20}},
      {270, {0, 1, -1, 0, 220, -10}, {0, -1, -1, 0, 220, 110}}};
  for (const auto& [rotation, upright, flipped] : cases) {
    PDPageSetRotate(page, rotation);
    EXPECT_EQ(Whole(PDPageGetDefaultMatrix, page), upright) << rotation;
    EXPECT_EQ(Whole(PDPageGetFlippedMatrix, page), flipped) << rotation;
  }
}

TEST_F(PageMatrixTest, OnlyAStatedRightAngleHasARotationMatrix) {
  const SmartPDPage page(Open(FlatPdf(1)), 0);
  constexpr KSFixedMatrix kUntouched = {7, 7, 7, 7, 7, 7};
  const std::pair<int, Entries> cases[] = {{0, {1, 0, 0, 1, 0, 0}},
                                           {90, {0, 1, -1, 0, 0, 0}},
                                           {180, {-1, 0, 0, -1, 0, 0}},
                                           {270, {0, -1, 1, 0, 0, 0}},
                                           {-90, {}},
                                           {450, {}},
                                           {45, {}}};
  for (const auto& [rotate, expected] : cases) {
    // Written straight into the dictionary, so odd angles such as 450 reach the getter. For those
    // it must leave the record alone, which the sevens show.
    page->dict.Put(atoms::Rotate, CosValue::Int(rotate));
    KSFixedMatrix m = kUntouched;
    PDPageGetRotationMatrix(page, &m);
    Entries entries = {m.a, m.b, m.c, m.d, m.h, m.v};
    if (expected.empty()) {
      EXPECT_EQ(entries, Entries(6, 7)) << rotate;
    } else {
      for (int32_t& entry : entries) entry /= kKSFixedOne;
      EXPECT_EQ(entries, expected) << rotate;
    }
  }
}

}  // namespace
}  // namespace zolf::test
