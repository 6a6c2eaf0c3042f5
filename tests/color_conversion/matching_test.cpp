/*
 * Checks how colour actions and ink actions are chosen, with plain records built in memory and no
 * document. Small builders make an action, an ink or a gold spot space; tables of cases then go
 * through MatchAction, FindInk and InkActionFor, and the index that comes back is compared with
 * the one expected. The order of the records matters, since the result is a position in the list
 * that was passed in. Two small readers, for intent names and text matrices, are checked at the
 * end.
 */
#include "color_conversion/matching.h"

#include "color_conversion/actions.h"
#include "runtime/atoms.h"
#include "support/library.h"

namespace zolf::color_conversion {
namespace {

using vexel::ColorSpace;

// The defaults keep the intent and size tests out of the way: matchIntent is -1 and the largest
// text size is a million, so the two attribute words decide unless a test narrows another field.
// The "all" words stay zero and ask for nothing.
CCActionRec Action(uint32_t obj_any, uint32_t cs_any, uint32_t action = kCCActionConvert) {
  CCActionRec rec{};
  rec.objAttrsAny = obj_any;
  rec.csAttrsAny = cs_any;
  rec.matchIntent = -1;
  rec.maxTextSize = 1000000.0;
  rec.action = action;
  rec.inkAlias = KSAtomNull;
  return rec;
}

// Both attribute words are zero, so the record can be found by its name but could not match as a
// colour action.
CCActionRec Ink(std::string_view name, uint32_t action, bool process = false) {
  CCActionRec rec = Action(0, 0, action);
  rec.inkName = Intern(name);
  rec.isProcessInk = process;
  return rec;
}

// The tint transform has as many outputs as the alternate has components, running from 0 at tint 0
// to 1 at tint 1. One builder therefore serves both the CMYK and the RGB alternate.
Ref<const ColorSpace> Spot(Ref<const ColorSpace> alternate) {
  const int n = alternate->components();
  return ColorSpace::Separation(
      "Gold", alternate,
      vexel::Function::Make(
          {{0, 1}}, {},
          vexel::ExponentialDefinition{.c0 = Vector<float>(n, 0.f), .c1 = Vector<float>(n, 1.f)}));
}

TEST(Matching, TheFirstActionThatPassesWins) {
  const auto rgb = ColorSpace::DeviceRgb();
  const uint32_t device_rgb = kCCCsRGB | kCCCsDevice;
  // With its "any" words zero this action depends on the "all" words: text with overprint passes
  // even with transparency added, text without overprint fails.
  CCActionRec all_only = Action(0, 0);
  all_only.objAttrsAll = kCCObjText | kCCObjOverprint;
  all_only.csAttrsAll = kCCCsRGB;
  CCActionRec perceptual = Action(~0u, ~0u);
  perceptual.matchIntent = 0;
  CCActionRec big_text = Action(~0u, ~0u);
  big_text.minTextSize = 12;
  CCActionRec small = Action(~0u, ~0u);
  small.maxTextSize = 5;
  const struct {
    std::vector<CCActionRec> actions;
    uint32_t object;
    int32_t intent;
    double size;
    int expected;
  } cases[] = {
      {{}, kCCObjVector, -1, 0, kNoAction},
      {{Action(0, 0)}, kCCObjVector, -1, 0, kNoAction},  // empty words never match
      {{Action(kCCObjImage, ~0u), Action(kCCObjVector, kCCCsRGB)}, kCCObjVector, -1, 0, 1},
      {{all_only}, kCCObjText | kCCObjOverprint | kCCObjTransparent, -1, 0, 0},
      {{all_only}, kCCObjText, -1, 0, kNoAction},
      {{perceptual}, kCCObjVector, 1, 0, kNoAction},
      {{perceptual}, kCCObjVector, 0, 0, 0},
      {{big_text}, kCCObjText, -1, 10, kNoAction},
      {{big_text}, kCCObjVector, -1, 0, 0},  // the minimum is for text only
      {{small}, kCCObjText, -1, 10, kNoAction},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const ActionMatch match = MatchAction(c.actions, *rgb, c.object, device_rgb, c.intent, c.size);
    EXPECT_EQ(match.index, c.expected) << i;
    EXPECT_FALSE(match.via_alternate) << i;
  }
}

TEST(Matching, AlternatesAreTriedFirstAndDecideWhenTheirAttributesPass) {
  const auto gold = Spot(ColorSpace::DeviceCmyk());
  const uint8_t table[] = {0, 255};
  const auto indexed = ColorSpace::Indexed(gold, ByteSpan(table, 2));
  const auto alternate_cmyk = Action(kCCObjVector, kCCCsAlternate | kCCCsCMYK);
  CCActionRec alternate_text = alternate_cmyk;
  alternate_text.minTextSize = 12;
  // A Separation passes the general test by the "any" word, while the "all" word asks for a CMYK
  // alternate. Over RGB the match thus comes from the general test, with via_alternate false.
  CCActionRec cmyk_alternate_or_spot = Action(kCCObjVector, kCCCsSeparation);
  cmyk_alternate_or_spot.csAttrsAll = kCCCsAlternate | kCCCsCMYK;
  const struct {
    Ref<const ColorSpace> space;
    CCActionRec action;
    uint32_t object;
    double size;
    ActionMatch expected;
  } cases[] = {
      {gold, alternate_cmyk, kCCObjVector, 0, {0, true}},
      {indexed, alternate_cmyk, kCCObjVector, 0, {0, true}},
      // The alternate passes but the size fails: no general test after it.
      {gold, alternate_text, kCCObjText, 10, {kNoAction, false}},
      // An RGB alternate fails the alternate test; the general test still sees a Separation.
      {Spot(ColorSpace::DeviceRgb()), cmyk_alternate_or_spot, kCCObjVector, 0, {0, false}},
      {gold, cmyk_alternate_or_spot, kCCObjVector, 0, {0, true}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const CCActionRec actions[] = {c.action};
    const ActionMatch match =
        MatchAction(actions, *c.space, c.object, ColorSpaceAttributes(c.space.get()), -1, c.size);
    EXPECT_EQ(match.index, c.expected.index) << i;
    EXPECT_EQ(match.via_alternate, c.expected.via_alternate) << i;
  }
}

// Cyan stands in the list at index 1, yet its lookup gives kNoAction: a process colourant is known
// by its family and its record is not returned. Silver at index 2 shows that the index counts
// process records too.
TEST(Matching, InksAreFoundByNameAndProcessColorantsByFamily) {
  const CCActionRec inks[] = {Ink("Gold", kCCActionConvertInk), Ink("Cyan", 0, true),
                              Ink("Silver", 0)};
  const struct {
    const char* name;
    InkLookup expected;
  } cases[] = {
      {"Gold", {0, false, kInkActionFamily}}, {"Silver", {2, false, kInkActionFamily}},
      {"Cyan", {kNoAction, true, 2}},         {"Black", {kNoAction, true, 0}},
      {"Green", {kNoAction, true, 1}},        {"Rust", {kNoAction, false, kSpotFamily}},
  };
  for (const auto& c : cases) {
    const InkLookup found = FindInk(inks, Intern(c.name));
    EXPECT_EQ(found.index, c.expected.index) << c.name;
    EXPECT_EQ(found.is_process, c.expected.is_process) << c.name;
    EXPECT_EQ(found.family, c.expected.family) << c.name;
  }
}

// Black gets the action of the CMYK record, although its family is 0 in the lookup above. "All"
// and "None" give action 0 whatever the colour actions say, and an unknown spot gives kNoAction.
TEST(Matching, AColorantWithoutInkActionTakesItsDeviceSpacesAction) {
  const CCActionRec colors[] = {Action(~0u, kCCCsCMYK, kCCActionConvert),
                                Action(~0u, kCCCsRGB, kCCActionDecalibrate)};
  const CCActionRec inks[] = {Ink("Gold", kCCActionConvertInk)};
  const struct {
    const char* name;
    InkAction expected;
  } cases[] = {
      {"Gold", {kCCActionConvertInk, 0}},
      {"Black", {kCCActionConvert, kNoAction}},
      {"Blue", {kCCActionDecalibrate, kNoAction}},
      {"All", {0, kNoAction}},
      {"None", {0, kNoAction}},
      {"Rust", {kNoAction, kNoAction}},
  };
  for (const auto& c : cases) {
    const InkAction found = InkActionFor(colors, inks, Intern(c.name), kCCObjVector, 0);
    EXPECT_EQ(found.action, c.expected.action) << c.name;
    EXPECT_EQ(found.index, c.expected.index) << c.name;
  }
  EXPECT_EQ(InkActionFor({}, {}, Intern("Cyan"), kCCObjVector, 0).action, kNoAction);
}

TEST(Matching, IntentsAndTextSizes) {
  EXPECT_EQ(IntentFromName("Perceptual"), 0);
  EXPECT_EQ(IntentFromName("AbsoluteColorimetric"), 3);
  EXPECT_EQ(IntentFromName("perceptual"), -1);
  // The size is the length of the matrix's first row: the square root of 6 * 6 + 8 * 8 is 10. The
  // offsets of 100 do not count.
  const double matrix[6] = {6, 8, -8, 6, 100, 100};
  EXPECT_DOUBLE_EQ(TextRunSize(matrix), 10);
}

}  // namespace
}  // namespace zolf::color_conversion
