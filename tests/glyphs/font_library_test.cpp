/*
 * Checks how font programs are opened, how character codes lead to glyphs and how a font set finds
 * fonts by name. Small built programs, in which the side of a square tells the glyph, let a test
 * follow a code through encoding, glyph id and outline to one number. Other tests read fonts
 * installed on the system, and two font set tests also search a temporary folder that they fill
 * first. The last test draws from the same fonts in two threads.
 */
#include <thread>

#include "glyphs/font_instance.h"
#include "glyphs/font_set.h"
#include "glyphs/program_font.h"
#include "glyphs/sample_fonts.h"
#include "support/library.h"
#include "support/multiple_master.h"

namespace zolf {
namespace {

using test::SideOf;

Ref<GXFontDict> FontFrom(Bytes program) {
  return NewFont(Face::FromBytes(std::move(program)), "Test");
}

// Follows one code to its glyph and gives the side of that glyph's square. A code that the font
// lacks gives 0 where .notdef is blank.
int SideOfCode(const Ref<GXFontDict>& font, const Ref<GXEncoding>& encoding, uint16_t code) {
  return SideOf(font->Outline(GXFontInstance(font, encoding).GetGlyphID(code)));
}

TEST(Face, OutlinesAreAtSizeOneWithYDown) {
  // Glyph 2 is 200 units high in an em of 1000 and stands on the baseline, so with y pointing down
  // it reaches from -0.2 to 0. Its advance of 500 units becomes 0.5.
  const GlyphOutline outline = Face::FromBytes(test::SymbolicTrueType())->LoadOutline(2);
  EXPECT_FLOAT_EQ(outline.Bounds().bottom, -0.2f);
  EXPECT_FLOAT_EQ(outline.Bounds().top, 0);
  EXPECT_FLOAT_EQ(outline.advance, 0.5f);
  EXPECT_EQ(outline.verbs.back(), OutlineVerb::kClose);
}

TEST(Face, SurvivesEveryTruncationOfAProgram) {
  for (const Bytes& program : {test::SymbolicTrueType(), test::CIDKeyedCFF()}) {
    // The lengths run 0, 3, 6 and so on below the full size, so an empty program is tried and a
    // complete one is not.
    for (size_t size = 0; size < program.size(); size += 3) {
      // The piece is copied into a buffer of its own, so the rest of the program does not lie
      // behind the cut.
      const Ref<Face> face = Face::FromBytes(Bytes(ByteSpan(program).first(size)));
      // A cut program may give no face, which ends the loop at once. Ids up to 4 go past the last
      // glyph of either program, so ids out of range are asked for too.
      for (GlyphID glyph = 0; face && glyph < 5; ++glyph) face->LoadOutline(glyph);
    }
  }
  EXPECT_FALSE(Face::FromBytes(Bytes(AsBytes("not a font"))));
}

TEST(Face, TakesAUnifiedIdeographOverTheRadicalThatSharesItsGlyph) {
  // KANGXI RADICAL SUN and the ideograph SUN, a compatibility ideograph and its unified one, and a
  // radical that has a glyph of its own.
  const Ref<Face> face = Face::FromBytes(test::TrueTypeWithCharacters(
      {{0x2F00, 3}, {0x2F47, 1}, {0x5973, 2}, {0x65E5, 1}, {0xF981, 2}}));
  ASSERT_TRUE(face);
  // Glyph 1 has U+2F47 before U+65E5 and glyph 2 has U+5973 before U+F981, so taking simply the
  // first or the last character of the cmap would fail one of the two.
  EXPECT_EQ(face->CharacterOf(1), U'\u65E5');
  EXPECT_EQ(face->CharacterOf(2), U'\u5973');
  EXPECT_EQ(face->CharacterOf(3), U'\u2F00');
}

TEST(Encoding, FindsCIDsInBareAndWrappedPrograms) {
  for (const Bytes& program : {test::CIDKeyedCFF(), test::WrappedCIDKeyedCFF()}) {
    const Ref<GXFontDict> font = FontFrom(program);
    // CID 20 is glyph 1 and CID 1 is glyph 2. Were the code taken as a glyph id, code 1 would give
    // 100 and code 2 would give 50.
    EXPECT_EQ(SideOfCode(font, GXEncoding::NewForCIDs(), 20), 100);
    EXPECT_EQ(SideOfCode(font, GXEncoding::NewForCIDs(), 1), 50);
    EXPECT_EQ(SideOfCode(font, GXEncoding::NewForCIDs(), 2), 0);
  }
}

TEST(Encoding, NamesHoldOverTheProgramsOwnEncoding) {
  GlyphNames names{};
  names['A'] = "period";
  names['B'] = "uni0041";
  for (const Bytes& program : {test::PackagedType1(), test::PackagedCFF()}) {
    const Ref<GXFontDict> font = FontFrom(program);
    GXFontInstance instance(font, GXEncoding::NewFromGlyphNames(names));
    EXPECT_EQ(font->face()->GlyphName(instance.GetGlyphID('A')), "period");
    EXPECT_EQ(font->face()->GlyphName(instance.GetGlyphID('B')), "A");
    // No name was set for 0xAE, so here the program's own encoding supplies the glyph.
    EXPECT_EQ(font->face()->GlyphName(instance.GetGlyphID(0xAE)), "fi");
  }
}

// Codes of a double-byte code page are shown through the face's Unicode cmap.
TEST(Encoding, FindsTheCharactersOfACodePage) {
  const Ref<Face> face = Face::FromFile("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", 0);
  ASSERT_TRUE(face);
  EXPECT_TRUE(face->ListsCodePage(932));
  EXPECT_FALSE(face->ListsCodePage(1255));
  EXPECT_FALSE(face->ListsCodePage(12345));
  EXPECT_FALSE(Face::FromBytes(test::SymbolicTrueType())->ListsCodePage(932));
  const Ref<GXEncoding> encoding = GXEncoding::NewForCodePage(932);
  const struct {
    uint32_t code;
    char32_t character;  // 0: none
  } cases[] = {
      {'A', 'A'},       {0x82A0, 0x3042},  // hiragana a
      {0xB1, 0xFF71},                      // half-width katakana a, one byte
      {0x889F, 0x4E9C},                    // the first kanji of level 1
      {0x8120, 0},                         // a lead byte before a space is no character
      {0xFFFF, 0},
  };
  for (const auto& c : cases) {
    const GlyphID expected =
        c.character ? face->GlyphOfCode(CharMap::kUnicode, c.character) : kNotdefGlyph;
    // A character missing from the face would make both sides .notdef, and the comparison below
    // would pass without showing anything.
    if (c.character) {
      EXPECT_NE(expected, kNotdefGlyph) << std::hex << c.code;
    }
    EXPECT_EQ(encoding->FindGlyph(*face, c.code), expected) << std::hex << c.code;
  }
}

TEST(FontSet, ServesEachStandardFontWithItsPublishedWidths) {
  GXFontSet fonts;
  for (int i = 0; i < kStandardFontCount; ++i) {
    const auto standard = static_cast<StandardFont>(i);
    const Ref<GXFontDict> font = fonts.FindStandardFont(standard);
    ASSERT_TRUE(font);
    for (const char* name : EncodingGlyphNames(StandardFontEncoding(standard))) {
      if (!name) continue;
      const GlyphID glyph = FindGlyphByName(*font->face(), name);
      ASSERT_NE(glyph, kNotdefGlyph) << name;
      // The advance is at size one, so times 1000 it is in the unit of the published widths.
      // Reading through the optional needs a width for every name in the font's encoding.
      EXPECT_NEAR(font->Outline(glyph).advance * 1000, *StandardGlyphWidth(standard, name), 1)
          << name;
    }
  }
}

TEST(FontSet, FindsOnlyWhatIsThereAndItsFoldersFirst) {
  GXFontSet fonts;
  EXPECT_FALSE(fonts.FindFontSimple("NoSuchFont"));
  EXPECT_FALSE(fonts.FindFontSimple("NimbusSans-Regular", FontTechnology::kTrueType));
  const test::TempFolder folder;
  test::WriteFile(folder / "sans.PFA", AsChars(test::PackagedType1()));
  fonts.AddDirectory(String(folder.path()));
  // The system has a font of this PostScript name as well, but the folder's copy must be the one
  // found.
  const FontFile* file = fonts.FindFile("NimbusSans-Regular");
  EXPECT_EQ(file->path.c_str(), folder / "sans.PFA");
  // The folder's file also takes the place of the installed one when Helvetica is asked for.
  EXPECT_EQ(fonts.FindFontByID(file->Identity()), fonts.FindStandardFont(StandardFont::kHelvetica));
}

// A multiple-master Type 1 face reports its axes and defaults, and is drawn at the instance asked
// for: A's advance follows the weight.
TEST(Face, ReportsTheDesignAxesOfAMultipleMaster) {
  const std::string program = test::MultipleMasterType1();
  const Ref<Face> face = Face::FromBytes(Bytes(AsBytes(program)));
  ASSERT_TRUE(face);
  EXPECT_EQ(face->technology(), FontTechnology::kType1);
  EXPECT_EQ(face->info().design_axes, 2u);
  EXPECT_FALSE(face->info().variable());
  EXPECT_EQ(face->DefaultDesign(), (Vector<float>{300, 500}));
  EXPECT_EQ(face->Design(), (Vector<float>{300, 500}));
  // The id serves for the instance below too, since both faces come from the same program.
  const GlyphID a = face->GlyphOfName("A");
  EXPECT_FLOAT_EQ(face->Advance(a), 675);

  const test::TempFolder folder;
  test::WriteFile(folder / "mm.pfa", program);
  const float design[] = {500, 600};
  const Ref<Face> instance = Face::FromFile((folder / "mm.pfa").c_str(), 0, design);
  ASSERT_TRUE(instance);
  EXPECT_EQ(instance->Design(), (Vector<float>{500, 600}));
  EXPECT_EQ(instance->DefaultDesign(), (Vector<float>{300, 500}));
  // Going from weight 300 to 500 takes the advance from 675 to 750, while the default design stays
  // as it was.
  EXPECT_FLOAT_EQ(instance->Advance(a), 750);
}

// A font of a folder is found by its PostScript name, and a face with design axes also by the name
// of an instance, which gives a value for each axis.
TEST(FontSet, FindsInstancesOfFacesWithDesignAxesByName) {
  const test::TempFolder folder;
  test::WriteFile(folder / "mm.pfa", test::MultipleMasterType1());
  test::WriteFile(folder / "sans.t1", AsChars(test::PackagedType1()));
  GXFontSet fonts;
  fonts.AddDirectory(String(folder.path()));
  const FontFile* file = fonts.FindFile("ZolfMM");
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->design_axes);
  EXPECT_FALSE(file->variable);
  EXPECT_FALSE(fonts.FindFile("NimbusSans-Regular")->design_axes);
  const Ref<GXFontDict> master = fonts.FontOf(*file);

  const struct {
    const char* name;
    bool found;
    Vector<float> design;
  } cases[] = {
      {"ZolfMM", true, {}},
      {"ZolfMM_500_600_", true, {500, 600}},
      {"ZolfMM_250_LT_650_CN_", true, {250, 650}},
      {"ZolfMM_500_", false, {}},                 // a value for one axis of two
      {"ZolfMM_500_600_700_", false, {}},         // and for three
      {"ZolfMM_-_600", false, {}},                // a sign without a number
      {"NimbusSans-Regular_500_600", false, {}},  // a face without axes
      {"NoSuchFont_500_600", false, {}},
      {"_500_600", false, {}},
  };
  for (const auto& c : cases) {
    const FoundFont found = fonts.FindFontByName(c.name);
    EXPECT_EQ(found.font != nullptr, c.found) << c.name;
    if (c.found) {
      // An instance has no font of its own: the master's font is given, with the axis values
      // beside it.
      EXPECT_EQ(found.font, master) << c.name;
    }
    EXPECT_EQ(found.design, c.design) << c.name;
  }
  EXPECT_FALSE(fonts.FindFontByName("ZolfMM_500_600_", FontTechnology::kTrueType).font);
}

TEST(Font, GivesOutlinesToSeveralThreadsAtOnce) {
  const Ref<GXFontDict> font = FontFrom(test::PackagedCFF());
  const Ref<GXFontDict> bold = NewSyntheticBoldFont(font, "Bold");
  const auto load_all = [&] {
    // Each glyph in this range needs a shape, as a blank one could not grow strictly wider in
    // bold.
    for (GlyphID glyph = 2; glyph < 90; ++glyph) {
      EXPECT_GT(SideOf(bold->Outline(glyph)), SideOf(font->Outline(glyph)));
    }
  };
  // Both threads walk the same glyphs in the same order, so they are likely to ask for one outline
  // at about the same time.
  std::thread other(load_all);
  load_all();
  // The lambda holds references to the two fonts, so the thread has to end before they go out of
  // scope.
  other.join();
}

}  // namespace
}  // namespace zolf
