/*
 * Checks how fonts are made ready for printing: converted to TrueType files, installed as
 * temporary system fonts, given cached handles, and read for their names. Most document tests go
 * from OpenFont through PDFontGetBinding to BuildTTFileFromFont, whose bytes a Face can load, or
 * to GXFntSvrMakeSystemFont, which returns the font to print with and may rewrite the text to suit
 * it. A converted font holds code c at 288 - c, so its glyphs are looked up at 0xF000 + 288 - c in
 * the symbol map. Installed entries are kept per thread in PrintFonts, while tests that install a
 * file themselves must remove it by path.
 */
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "fonts/encoding_record.h"
#include "fonts/font_document.h"
#include "fonts/font_name_parser.h"
#include "fonts/printing/conversion.h"
#include "fonts/printing/print_fonts.h"
#include "fonts/printing/system_fonts.h"
#include "fonts/printing/truetype_names.h"
#include "fonts/server/queries.h"
#include "runtime/limits.h"
#include "runtime/thread.h"

namespace zolf {
namespace {

using Printing = test::FontDocument;

// The area that an outline encloses, by the shoelace rule over flattened curves.
double AreaOf(const GlyphOutline& outline) {
  double area = 0;
  KSFloatPoint last{};
  const auto line_to = [&](KSFloatPoint to) {
    // Each edge adds half the cross product of its ends, so the sign tells the direction: a unit
    // square gives 1 counterclockwise and -1 clockwise. The callers depend on that sign, so it
    // must not be dropped.
    area += (last.x * to.y - to.x * last.y) / 2.0;
    last = to;
  };
  outline.Walk([&](OutlineVerb verb, std::span<const KSFloatPoint> p) {
    if (verb == OutlineVerb::kMove) last = p[0];
    if (verb == OutlineVerb::kLine) line_to(p[0]);
    // The start is copied because line_to moves `last` at each step, while the whole curve has to
    // be computed from its original start.
    const KSFloatPoint from = last;
    for (int step = 1; verb == OutlineVerb::kCurve && step <= 16; ++step) {
      const float t = step / 16.0f, s = 1 - t;
      // Taking a pointer to member lets one cubic formula serve both x and y. At step 16 t is 1
      // and s is 0, so the last chord ends exactly on p[2].
      const auto at = [&](float KSFloatPoint::*c) {
        return s * s * s * from.*c + 3 * s * t * (s * p[0].*c + t * p[1].*c) + t * t * t * p[2].*c;
      };
      line_to({at(&KSFloatPoint::x), at(&KSFloatPoint::y)});
    }
  });
  return area;
}

TEST_F(Printing, AConvertedFontHasTheSameOutlinesTurnedAround) {
  const PDFont font =
      OpenFont({"<</Subtype/Type1/BaseFont/Times-Italic/Encoding/WinAnsiEncoding>>"});
  const Ref<GXBoundFont> bound = PDFontGetBinding(font);
  const Bytes file = BuildTTFileFromFont(*bound->font(), *bound->encoding(),
                                         PDFontAcquireEncodingRec(font)->names, "Made")
                         .value();
  uint32_t sum = 0;
  // In an sfnt file whose head table carries the right checksum adjustment, all big-endian 32-bit
  // words add up to 0xB1B0AFBA, with overflow wrapping. The loop reads whole words, so the file's
  // length must be a multiple of four.
  for (size_t i = 0; i < file.size(); i += 4) sum += SfntTable(file).U32(i);
  EXPECT_EQ(sum, 0xB1B0AFBA);
  EXPECT_EQ(ReadTTFNameInfo(file).family, "Made");
  EXPECT_EQ(ReadTTFNameInfo(file).weight_class, 500);

  const Ref<Face> face = Face::FromBytes(file);
  for (uint32_t code = 33; code < 256; ++code) {
    const GlyphOutline& original = OutlineOf(font, std::string(1, static_cast<char>(code)));
    // The mapping turns the range 33 to 255 around onto itself: 33 goes to 255, 255 to 33, and
    // 'A', which is 65, to 223, found at 0xF0DF.
    const GlyphOutline made =
        face->LoadOutline(face->GlyphOfCode(CharMap::kSymbol, 0xF000 + 288 - code));
    EXPECT_NEAR(made.advance, original.advance, 0.001) << code;
    // The area is the same with the opposite sign, because TrueType contours run the other way
    // round from Type 1 contours. The tolerance leaves room for curves that are approximated.
    EXPECT_NEAR(AreaOf(made), -AreaOf(original), 0.002) << code;
  }
}

TEST_F(Printing, AConvertedGlyphKeepsTheWholeUnitsOfItsAdvance) {
  const PDFont font =
      OpenFont({"<</Subtype/TrueType/BaseFont/DejaVuSans/Encoding/WinAnsiEncoding>>"});
  const Ref<GXBoundFont> bound = PDFontGetBinding(font);
  const Bytes file = BuildTTFileFromFont(*bound->font(), *bound->encoding(),
                                         PDFontAcquireEncodingRec(font)->names, "Made")
                         .value();
  const Ref<Face> face = Face::FromBytes(file);
  std::vector<uint32_t> differing;
  for (uint32_t code = 33; code < 256; ++code) {
    const float original = OutlineOf(font, std::string(1, static_cast<char>(code))).advance;
    const GlyphOutline made =
        face->LoadOutline(face->GlyphOfCode(CharMap::kSymbol, 0xF000 + 288 - code));
    // The converted advance must be the original cut down to whole thousandths: 0.6349 has to give
    // 634, where rounding would give 635. The converted side is rounded only to absorb the float
    // error in a value that is already whole.
    if (std::lround(made.advance * 1000) != std::floor(original * 1000)) differing.push_back(code);
  }
  // Collecting the codes first makes a failure show all of them in one message.
  EXPECT_EQ(differing, std::vector<uint32_t>{});
}

TEST_F(Printing, InstallsAFontForAsLongAsItsBindingLives) {
  const PDFont font = OpenFont({"<</Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>"});
  const Ref<GXBoundFont> bound = PDFontGetBinding(font);
  // The text is passed by reference, since a conversion rewrites its codes in place.
  const auto convert = [&](Bytes& text, uint32_t request) {
    return GXFntSvrMakeSystemFont(font->handle, font, text, request);
  };
  Bytes with_tab = {'A', '\t'};
  Bytes text = {'A', ' ', 160};
  // The tab keeps the text from being converted even though the request allows it, and the bound
  // font comes back.
  EXPECT_EQ(convert(with_tab, kAllowType1ToTrueType), bound->font());
  // Without permission nothing may change. A text already rewritten here would be turned back by
  // the next call, 223 becoming 65 again, and the check on the codes would fail.
  EXPECT_EQ(convert(text, 0), bound->font());
  EXPECT_EQ(convert(text, kAllowType1ToTrueType)->technology(), FontTechnology::kTrueType);
  // The space keeps its code instead of being turned around, and code 160 is printed as a space
  // too.
  EXPECT_EQ(text, (Bytes{288 - 'A', ' ', ' '}));

  // The entry is copied because its path and description are needed after PDFontUnrealize has
  // withdrawn the font.
  const PrintFonts::Entry entry =
      *ThreadSlot<PrintFonts>().Find(*bound->font(), *bound->encoding());
  EXPECT_TRUE(std::filesystem::exists(entry.path.c_str()));
  PDFontUnrealize(font);
  // The file goes as soon as the font is unrealized, even though `bound` still holds a reference
  // at this point.
  EXPECT_FALSE(std::filesystem::exists(entry.path.c_str()));
  EXPECT_FALSE(CreateSystemFont(entry.description));
}

TEST_F(Printing, InstallsAnEmbeddedTrueTypeProgramUnderANewName) {
  // A program whose cmap has only subtables that a rename keeps.
  const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans-ExtraLight.ttf";
  const std::string program = test::ReadFile(path);
  // The test needs a font file from the host system and is skipped where there is none.
  if (program.empty()) GTEST_SKIP() << path << " is not installed";
  const PDFont font = OpenFont(
      {"<</Type/Font/Subtype/TrueType/BaseFont/DejaVuSans/Encoding/WinAnsiEncoding"
       "/FontDescriptor 2 0 R>>",
       "<</Type/FontDescriptor/FontName/DejaVuSans/Flags 32/FontFile2 3 0 R>>",
       "<</Length " + std::to_string(program.size()) + ">>stream\n" + program + "\nendstream"});
  const Ref<GXBoundFont> bound = PDFontGetBinding(font);
  Bytes text = {'A', ' ', 'z'};
  const Bytes as_given = text;
  const Ref<GXFontDict> installed =
      GXFntSvrMakeSystemFont(font->handle, font, text, kAllowEmbeddedTrueType);
  // This stops the test if nothing was installed, as the lookup below is dereferenced without a
  // check of its own.
  ASSERT_NE(installed, bound->font());
  EXPECT_EQ(text, as_given);  // the program keeps its own codes
  EXPECT_FALSE(font->converted_to_truetype);
  const PrintFonts::Entry& entry =
      *ThreadSlot<PrintFonts>().Find(*bound->font(), *bound->encoding());
  EXPECT_FALSE(entry.remap);
  const String name = entry.path.substr(entry.path.rfind('/') + 1);
  // The installed face is called by the last part of its file's path, not by the DejaVuSans of the
  // document.
  EXPECT_EQ(entry.description.face_name, name);
  // Such an entry serves only the direct request.
  EXPECT_EQ(GXFntSvrMakeSystemFont(font->handle, font, text, kAllowType1ToTrueType), bound->font());
  EXPECT_EQ(GXFntSvrMakeSystemFont(font->handle, font, text, kAllowEmbeddedTrueType), installed);
}

TEST_F(Printing, AFontThatTheSystemKnowsIsPrintedAsItIs) {
  const PDFont times = OpenFont({"<</Subtype/Type1/BaseFont/Times-Roman>>"});
  const Ref<GXBoundFont> made = PDFontGetBinding(times);
  // A real TrueType program named Knownface is made out of Times-Roman, installed as a system font
  // and then embedded in a second document under the same name.
  const Bytes program = BuildTTFileFromFont(*made->font(), *made->encoding(),
                                            PDFontAcquireEncodingRec(times)->names, "Knownface")
                            .value();
  const test::TempFolder folder;
  const String path{folder / "known.ttf"};
  test::WriteFile(path.c_str(), AsChars(program));
  // The font has to stay installed until the print request has been answered, because the outcome
  // depends on the system knowing the name.
  ASSERT_TRUE(WinInstallTempFont(path));

  const PDFont font = OpenFont(
      {"<</Subtype/TrueType/BaseFont/Knownface" + test::Descriptor(32, "/FontFile2 2 0 R") + ">>",
       test::StreamObject(program)});
  const Ref<GXBoundFont> bound = PDFontGetBinding(font);
  Bytes text = {'A', 'z'};
  // Both permissions are given, so getting the bound font back cannot be put down to the request.
  const Ref<GXFontDict> printed = GXFntSvrMakeSystemFont(
      font->handle, font, text, kAllowType1ToTrueType | kAllowEmbeddedTrueType);
  WinRemoveTempFont(path);
  EXPECT_EQ(printed, bound->font());
  EXPECT_EQ(text, (Bytes{'A', 'z'}));
  EXPECT_FALSE(font->converted_to_truetype);
}

// Only a code that the encoding names ".notdef" is left out; any other draws the glyph that the
// font gives it, be it the font's missing glyph.
TEST_F(Printing, AConvertedFontLeavesOutOnlyTheCodesNamedNotdef) {
  for (const std::string entries :
       {"/Subtype/Type1/BaseFont/Times-Roman", "/Subtype/TrueType/BaseFont/DejaVuSans"}) {
    const PDFont font = OpenFont({"<<" + entries +
                                  "/Encoding<</BaseEncoding/WinAnsiEncoding"
                                  "/Differences[65/nosuchglyph 66/.notdef]>>>>"});
    // The result is not used; the call binds the font before the print request, as the other tests
    // do.
    PDFontGetBinding(font);
    Bytes text = {'A'};
    const Face* face =
        GXFntSvrMakeSystemFont(font->handle, font, text, kAllowType1ToTrueType)->face();
    ASSERT_TRUE(face) << entries;
    // Code 65 has the name nosuchglyph, which the font lacks. It must still lead to a drawable
    // glyph with the advance that the document's font shows for "A".
    const GlyphID made = face->GlyphOfCode(CharMap::kSymbol, 0xF000 + 288 - 'A');
    EXPECT_NE(made, kNotdefGlyph) << entries;
    EXPECT_NEAR(face->LoadOutline(made).advance, OutlineOf(font, "A").advance, 0.001) << entries;
    // Code 66 is named .notdef, so the converted font has no mapping for it and the lookup falls
    // back to the missing glyph.
    EXPECT_EQ(face->GlyphOfCode(CharMap::kSymbol, 0xF000 + 288 - 'B'), kNotdefGlyph) << entries;
  }
}

// A cache of handles for an installed temporary font, with twenty heights of it made.
struct FontHandleCacheTest : testing::Test {
  // The members are already constructed when this body runs, so the path is ready to be written
  // to. Nothing here takes the font out again: each test calls WinRemoveTempFont itself.
  FontHandleCacheTest() {
    test::WriteFile(path.c_str(), AsChars(test::SymbolicTrueType()));
    font = WinInstallTempFont(path).value();
  }
  void MakeTwentyHeights() {
    for (int32_t height = 0; height < 20; ++height) {
      // Only the height tells the entries apart. They are made in order, and the tests rely on
      // height 0 being found with slot 0 and height 1 with slot 1.
      font.height = height;
      size_t slot = FontHandleCache::kNoSlot;
      cache.Get(font, slot, true);
    }
  }

  const test::TempFolder folder;
  // The path is built from the folder, so the folder must be declared first.
  const String path{folder / "font"};
  LogicalFont font;
  FontHandleCache cache;
};

TEST_F(FontHandleCacheTest, EvictsTheHandleUsedLongestAgo) {
  const auto get = [&](int32_t height, size_t slot, bool create) {
    font.height = height;
    return cache.Get(font, slot, create);
  };
  MakeTwentyHeights();
  // This use makes height 0 the most recent, which leaves height 1 as the one unused for longest.
  // Creating height 20 therefore evicts 1, while 0 is still found.
  EXPECT_TRUE(get(0, 0, false));
  get(20, 0, true);
  EXPECT_TRUE(get(0, 0, false));
  // Without permission to create, a miss gives an empty result and does not raise.
  EXPECT_FALSE(get(1, 1, false));
  cache.PurgeFace(font);
  EXPECT_FALSE(get(0, 0, false));
  WinRemoveTempFont(path);
  // The purge has dropped the old handle and the font is no longer installed, so a new handle
  // cannot be made and the request raises.
  EXPECT_RAISES(kErrBadFont, get(0, 0, true));
}

// A handle that cannot be made is told to the assert hook; the entry it would have taken the
// place of is emptied all the same.
TEST_F(FontHandleCacheTest, AFontThatCannotBeMadeEmptiesTheEntryUsedLongestAgo) {
  MakeTwentyHeights();
  // The hook is a plain function pointer and cannot capture a local, so the list is static. It is
  // cleared because it would keep its contents if the test ran again in the same process.
  static std::vector<std::string> heard;
  heard.clear();
  current_thread->globals->assert_hook =
      +[](const char*, int32_t, const char* expression) { heard.emplace_back(expression); };
  LogicalFont missing = font;
  missing.face_name = "NoSuchFace";
  size_t slot = FontHandleCache::kNoSlot;
  EXPECT_RAISES(kErrBadFont, cache.Get(missing, slot, true));
  // The hook belongs to the thread and would outlast this test if it were not reset.
  current_thread->globals->assert_hook = nullptr;
  EXPECT_EQ(heard, std::vector<std::string>{"hFont"});
  // A failed request leaves the caller's slot as it was, so it does not point at the emptied
  // entry.
  EXPECT_EQ(slot, FontHandleCache::kNoSlot);
  // Height 0 was made first and not used since, so it is the entry that was emptied. Height 1 is
  // still there, which shows that only one entry was given up.
  font.height = 0;
  slot = 0;
  EXPECT_FALSE(cache.Get(font, slot, false));
  font.height = 1;
  slot = 1;
  EXPECT_TRUE(cache.Get(font, slot, false));
  WinRemoveTempFont(path);
}

// A file of the given tables, each padded to four bytes, as a font installer reads it.
Bytes SfntOf(const std::vector<std::pair<std::string, Bytes>>& tables) {
  Bytes file;
  // Values are written with the highest byte first, as sfnt files require: put(0x10000, 4) gives
  // the bytes 0, 1, 0, 0.
  const auto put = [&file](uint64_t value, int bytes) {
    while (bytes-- > 0) file.push_back(static_cast<uint8_t>(value >> (8 * bytes)));
  };
  put(0x10000, 4);
  put(static_cast<uint32_t>(tables.size()), 2);
  put(0, 6);
  // Data begins after the 12-byte header and one 16-byte directory entry per table, so at 28 for a
  // single table. Tags must be four characters long, or the entries would not be 16 bytes.
  size_t offset = 12 + 16 * tables.size();
  for (const auto& [tag, data] : tables) {
    file.insert(file.end(), tag.begin(), tag.end());
    put(0, 4);
    put(static_cast<uint32_t>(offset), 4);
    put(static_cast<uint32_t>(data.size()), 4);
    // The entry gives the true length, while the offset moves on by the padded one: 5 bytes of
    // data take up 8. The second loop must pad in the same way, or the offsets would miss their
    // tables.
    offset += (data.size() + 3) / 4 * 4;
  }
  for (const auto& table : tables) {
    file.insert(file.end(), table.second.begin(), table.second.end());
    file.resize((file.size() + 3) / 4 * 4);
  }
  return file;
}

// A name table with one English family name, Windows (in 16-bit units) or Macintosh, whose record
// gives its length as the whole string unless told otherwise.
Bytes NameTableOf(std::string_view family, bool windows = true, size_t declared = 0) {
  const size_t unit = windows ? 2 : 1;
  // A declared length of 0 means the real one, so a record that claims an empty string cannot be
  // asked for.
  if (declared == 0) declared = unit * family.size();
  // Six bytes of header and one 12-byte record make 18, which is also the string offset stored in
  // the header. The record is platform 3, encoding 1, language 0x0409 for Windows or platform 1
  // with zeros for Macintosh, and name 1 is the family.
  Bytes table = {0,
                 0,
                 0,
                 1,
                 0,
                 18,
                 0,
                 static_cast<uint8_t>(windows ? 3 : 1),
                 0,
                 static_cast<uint8_t>(windows ? 1 : 0),
                 static_cast<uint8_t>(windows ? 4 : 0),
                 static_cast<uint8_t>(windows ? 9 : 0),
                 0,
                 1,
                 static_cast<uint8_t>(declared >> 8),
                 static_cast<uint8_t>(declared),
                 0,
                 0};
  for (const char c : family) {
    // A zero high byte turns each character into a 16-bit unit, which is right only for ASCII
    // names.
    if (windows) table.push_back(0);
    table.push_back(static_cast<uint8_t>(c));
  }
  return table;
}

TEST(TrueTypeNames, AreReadFromTheFirstOfEachTable) {
  Bytes head(56), os2(72);
  // This is the low byte of macStyle, which lies at offset 44 of the head table.
  head[45] = 3;
  os2[4] = 0x02;  // weight 600
  os2[5] = 0x58;
  using Read = std::tuple<std::string, int, int>;
  const auto read = [](const Bytes& file) {
    const TTFNameInfo info = ReadTTFNameInfo(file);
    return Read(info.family, info.weight_class, info.mac_style);
  };
  EXPECT_EQ(read(SfntOf({{"head", head}, {"OS/2", os2}, {"name", NameTableOf("First")}})),
            Read("First", 600, 3));
  // The walk ends at the third table it reads.
  EXPECT_EQ(read(SfntOf({{"head", head},
                         {"OS/2", os2},
                         {"name", NameTableOf("First")},
                         {"name", NameTableOf("Second")}})),
            Read("First", 600, 3));
  // Both name tables count toward the three that are read, and the later one replaces the earlier.
  // With head as the third, OS/2 is not reached and the weight stays 0xFFFF.
  EXPECT_EQ(read(SfntOf({{"name", NameTableOf("First")},
                         {"name", NameTableOf("Second")},
                         {"head", head},
                         {"OS/2", os2}})),
            Read("Second", 0xFFFF, 3));
  // A table that the file cuts short ends it.
  Bytes cut = SfntOf({{"OS/2", os2}, {"head", head}});
  // Both tables have lengths divisible by four, so there is no padding at the end and the missing
  // byte belongs to head. OS/2 comes before it and has been read, hence 600 with style 0.
  cut.resize(cut.size() - 1);
  EXPECT_EQ(read(cut), Read("", 600, 0));
  // The padding tables use up the whole limit, so the name table just after them is not seen. The
  // space in the tag keeps it at four characters.
  std::vector<std::pair<std::string, Bytes>> many(limits::kTrueTypeTablesRead, {"pad ", {}});
  many.emplace_back("name", NameTableOf("Hidden"));
  EXPECT_EQ(read(SfntOf(many)), Read("", 0xFFFF, 0));
}

TEST(TrueTypeNames, NeedOnlyTheHeadOfALongStringInTheFile) {
  // A damaged file that ends within a name whose record says it is 200 bytes long: at most 64
  // bytes of a Windows name are read, and at most 30 of a Macintosh one.
  const struct {
    bool windows;
    // How many bytes of the string remain in the file; the record claims 200 in every case. One
    // byte too few, 63 or 29, yields no name at all, while 64 bytes of 16-bit units yield 31
    // characters and 30 single bytes yield 30.
    size_t present;
    size_t family_length;
  } kCases[] = {
      {true, 70, 31},  {true, 64, 31},  {true, 63, 0},
      {false, 35, 30}, {false, 30, 30}, {false, 29, 0},
  };
  for (const auto& test : kCases) {
    Bytes file = SfntOf({{"name", NameTableOf(std::string(100, 'a'), test.windows, 200)}});
    // The sum is the file header, one directory entry and the 18 bytes before the string.
    file.resize(12 + 16 + 18 + test.present);
    EXPECT_EQ(ReadTTFNameInfo(file).family, String(test.family_length, 'a'))
        << test.windows << " " << test.present;
  }
}

TEST(FontNames, AreTakenApart) {
  // The expected fields are family, base name, width class, weight and style, where 5 and 400 are
  // the normal width and weight. In the code page rows 0xE9 and 0x9A are lower-case letters, so
  // "Bd" is only part of a longer word. 0xF7 is the division sign, which ends the word, so "Bd"
  // there means Bold.
  const struct {
    const char* name;
    ParsedFontName parsed;
  } kCases[] = {
      {"ABCDEF+Futura-BoldOblique", {"Futura", "Futura", 5, 700, kNameOblique}},
      {"BTFuturaBk", {"Bitstream Futura Book", "Futura Book", 5, 400, 0}},
      {"Univers55", {"Univers 55", "Univers", 5, 400, 0}},
      {"Q-SemiboldCondensedItalic", {"Q", "Q", 3, 600, kNameItalic}},
      // A foundry's abbreviation leads the family and is dropped from the base name.
      {"UFuturaBold", {"URW Futura Bold", "Futura Bold", 5, 700, 0}},
      {"LHelveticaNeue", {"Linotype Helvetica Neue", "Helvetica Neue", 5, 400, 0}},
      {"URWGaramondMT", {"URW Garamond MT", "Garamond", 5, 400, 0}},
      {"", {"", "", 5, 400, 0}},
      // A letter of the host's code page that has a capital is a lower-case one.
      {"FooBd\xE9", {"Foo Bd\xE9", "Foo Bd\xE9", 5, 400, 0}},
      {"FooBd\x9A", {"Foo Bd\x9A", "Foo Bd\x9A", 5, 400, 0}},
      {"FooBd\xF7", {"Foo Bold\xF7", "Foo Bold\xF7", 5, 700, 0}},
  };
  // Turned into tuples, all five fields are compared in one check.
  const auto fields = [](const ParsedFontName& p) {
    return std::tuple(p.family, p.base_name, p.width_class, p.weight, p.style);
  };
  for (const auto& test : kCases) EXPECT_EQ(fields(ParseFontName(test.name)), fields(test.parsed));

  // A long name is taken apart whole, its written-out and spaced forms included.
  const String letters(300, 'q');
  const String spaced = "Q" + letters + " Bold Italic";
  EXPECT_EQ(fields(ParseFontName("Q" + letters + "BdIt")),
            fields({spaced, spaced, 5, 700, kNameItalic}));
  EXPECT_EQ(ParseFontName(letters + letters).family, letters + letters);
}

}  // namespace
}  // namespace zolf
