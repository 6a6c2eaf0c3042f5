#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "cmap/cmap_files.h"
#include "cmap/collections.h"
#include "cmap/named_cmaps.h"
#include "fonts/font_document.h"
#include "fonts/metrics.h"
#include "fonts/printing/conversion.h"
#include "fonts/printing/system_fonts.h"
#include "fonts/server/cache_refresh.h"
#include "fonts/server/cjk_classes.h"
#include "fonts/server/cjk_components.h"
#include "fonts/server/font_names.h"
#include "fonts/server/platform_names.h"
#include "fonts/server/queries.h"
#include "fonts/server/server.h"
#include "fonts/server/substitutes.h"
#include "fonts/server/type3.h"
#include "glyphs/composite_font.h"
#include "glyphs/faux_font.h"
#include "glyphs/type3_font.h"
#include "graphics/model/group.h"
#include "io/files/file.h"
#include "io/files/path_name.h"
#include "runtime/thread.h"
#include "runtime/warnings.h"
#include "support/multiple_master.h"

namespace zolf {
namespace {

using namespace std::literals;
using test::Descriptor;
using test::SideOf;
using test::StreamObject;
using test::Type0Font;
using FontServer = test::FontDocument;
using Codes = std::vector<KSErrorCode>;

// Skips a test that needs the system's CJK font `face` where that font is not installed.
#define SKIP_WITHOUT_CJK_FONT(face) \
  if (!GXFntSvrAcquireContext()->FindFile(face)) GTEST_SKIP() << "needs fonts-noto-cjk"

String UsedName(PDFont font) {
  char name[128];
  PDFontRealize(font, false);
  GXFntSvrGetUsedFontName(font, name, sizeof name, nullptr);
  return name;
}

TEST_F(FontServer, EmbeddedType1AndCFFFollowDifferencesWhateverTheirLengthsSay) {
  for (const auto& [key, program] :
       {std::pair("/FontFile", test::PackagedType1()), {"/FontFile3", test::PackagedCFF()}}) {
    const std::string font = "<</Subtype/Type1/BaseFont/A" + Descriptor(32, key + " 3 0 R"s);
    Open({font + "/Encoding<</Differences[65/Euro]>>>>", font + "/Encoding/MacRomanEncoding>>",
          StreamObject(program, "/Length1 7")});
    EXPECT_EQ(GlyphNameOf(Font(1), "A"), "Euro");
    EXPECT_EQ(GlyphNameOf(Font(1), "\xE1"), "AE");
    EXPECT_EQ(GlyphNameOf(Font(2), "\xE1"), "periodcentered");
    EXPECT_TRUE(PDFontWasExtracted(Font(2)));
  }
}

TEST_F(FontServer, EmbeddedTrueTypeIsFoundByCodeOrByName) {
  const std::string font = "<</Subtype/TrueType/BaseFont/A";
  Open({font + Descriptor(4, "/FontFile2 3 0 R") + "/Encoding/WinAnsiEncoding>>",
        font + Descriptor(32, "/FontFile2 4 0 R") + "/Encoding<</Differences[65/uniF043]>>>>",
        StreamObject(test::SymbolicTrueType()), StreamObject(test::UnicodeTrueType())});
  EXPECT_EQ(SideOf(OutlineOf(Font(1), "B")), 200);
  EXPECT_EQ(SideOf(OutlineOf(Font(2), "A")), 300);
  EXPECT_EQ(GXFntSvrGetProgramType(Font(1)), atoms::TrueType);
}

TEST_F(FontServer, AnEmbeddedFontIsSharedByFontsOfOneDescriptorAndOneEncoding) {
  const std::string descriptor = "<</Flags 32/FontBBox[0 -200 1000 800]/FontFile2 6 0 R>>";
  const auto font = [](const std::string& name, const std::string& entries) {
    return "<</Subtype/TrueType/BaseFont/" + name + "/FontDescriptor " + entries + ">>";
  };
  Open({font("A", "4 0 R/Encoding/WinAnsiEncoding"), font("A", "4 0 R/Encoding/WinAnsiEncoding"),
        font("A", "4 0 R/Encoding/MacRomanEncoding"), descriptor,
        font("B", descriptor + "/Encoding/WinAnsiEncoding"),
        StreamObject(test::UnicodeTrueType())});
  const auto made = [&](uint32_t number) { return PDFontGetBinding(Font(number))->font(); };
  EXPECT_EQ(made(1), made(2));
  EXPECT_NE(made(1), made(3)) << "another encoding";
  ASSERT_NE(made(1), made(5)) << "another descriptor of the same program";
  EXPECT_TRUE(made(1)->names().postscript.ends_with("+A"));
  EXPECT_TRUE(made(5)->names().postscript.ends_with("+B"));
  // The last font to let go of a made font takes its name out of the document's names.
  const String name = made(1)->names().postscript;
  const auto& names = GXFntSvrAcquireDocFontSet(Font(1));
  PDFontUnrealize(Font(1));
  EXPECT_TRUE(names.contains(name));
  PDFontUnrealize(Font(2));
  EXPECT_FALSE(names.contains(name));
}

// A font that only names a font made from a program finds it in its own document alone: what a
// document draws must not hang on which other documents are open.
TEST_F(FontServer, AFontMadeFromAProgramServesOnlyItsOwnDocument) {
  const auto open = [&](ByteSpan program) {
    Open({"<</Subtype/TrueType/BaseFont/A" + Descriptor(32, "/FontFile2 3 0 R") + ">>",
          "<</Subtype/TrueType/BaseFont/BAAAAA+A" + Descriptor(32) + ">>", StreamObject(program)});
    return PDFontGetBinding(Font(1))->font();
  };
  const Ref<GXFontDict> first_made = open(test::SymbolicTrueType());
  const PDDoc first = doc;
  ASSERT_EQ(first_made->names().postscript, "BAAAAA+A");
  EXPECT_EQ(PDFontGetBinding(Font(2))->font(), first_made);
  const Ref<GXFontDict> made = open(test::UnicodeTrueType());
  EXPECT_EQ(made->names().postscript, "BAAAAA+A") << "names are unique within a document";
  EXPECT_EQ(PDFontGetBinding(Font(2))->font(), made);
  EXPECT_TRUE(GXFntSvrAcquireDocFontSet(Font(1)).contains("BAAAAA+A"));
  PDDocClose(first);
  EXPECT_EQ(PDFontGetBinding(Font(2))->font(), made);
  PDDocClose(std::exchange(doc, nullptr));
}

// Over a file that is fetched in pieces, the binding asks for an embedded program whole, with the
// end of its stream, before it reads any of it.
TEST_F(FontServer, AProgramOfAFileFetchedInPiecesIsAskedForWholeBeforeItIsRead) {
  static std::vector<BlockPair32> asked;
  static uint32_t program_start = 0;
  static bool read_before_asked = false;
  asked.clear();
  read_before_asked = false;
  const std::string text =
      FileOf({"<</Subtype/TrueType/BaseFont/A" + Descriptor(32, "/FontFile2 2 0 R") +
                  "/Encoding<</Differences[65/uniF043]>>>>",
              StreamObject(test::UnicodeTrueType())});
  program_start = static_cast<uint32_t>(text.find("stream\n") + 7);

  const test::TempFolder folder;
  const std::string path = folder / "remote.pdf";
  test::WriteFile(path, text);
  KSFileSysRec record = *KSGetDefaultFileSys();
  record.getFileFlags = [](KSMDFile) -> uint32_t { return kKSFileSlowTransfer | kKSFileUseMRead; };
  record.slot0D8 = [](KSMDFile, KSFile, const BlockPair32* pairs, int32_t count) {
    asked.insert(asked.end(), pairs, pairs + count);
    return KSErrorCode{kNoError};
  };
  record.read = [](void* buffer, size_t size, size_t count, KSMDFile file, KSErrorCode* error) {
    uint32_t position = 0;
    KSGetDefaultFileSys()->getPos(file, &position);
    if (position + size * count > program_start && asked.empty()) read_before_asked = true;
    return KSGetDefaultFileSys()->read(buffer, size, count, file, error);
  };
  const File remote(PathName::Copy(&record, PathName::FromString(path.c_str()).GetKSPathName()),
                    kKSFileRead);
  doc = PDDocOpenFromKSFile(remote.get(), nullptr, false);
  read_before_asked = false;

  EXPECT_EQ(SideOf(OutlineOf(Font(1), "A")), 300);
  const BlockPair32 whole = {static_cast<int32_t>(program_start),
                             static_cast<int32_t>(test::UnicodeTrueType().size() + 10)};
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].offset, whole.offset);
  EXPECT_EQ(asked[0].length, whole.length);
  EXPECT_FALSE(read_before_asked);
  PDDocClose(std::exchange(doc, nullptr));
}

TEST_F(FontServer, TheNameOfAnEmbeddedFontIsEscapedWithinItsBuffer) {
  const auto font = [](const std::string& name) {
    return "<</Subtype/TrueType/BaseFont/" + name + Descriptor(32, "/FontFile2 3 0 R") + ">>";
  };
  Open({font(std::string(130, 'a')), font(std::string(60, 'b') + "#28" + std::string(69, 'c')),
        StreamObject(test::UnicodeTrueType())});
  const auto made = [&](uint32_t number) {
    return std::string(PDFontGetBinding(Font(number))->font()->names().postscript);
  };
  EXPECT_EQ(made(1).substr(7), std::string(118, 'a'));
  EXPECT_EQ(made(2).substr(7), std::string(60, 'b') + "#28" + std::string(55, 'c'));
}

// What the tools table tells of a font's program, and of a font that is not bound yet.
TEST_F(FontServer, ToolsTellTheProgramTypeAndNothingOfAnUnboundFont) {
  Open({"<</Subtype/Type1/BaseFont/A" + Descriptor(32, "/FontFile3 3 0 R") + ">>",
        Type0Font("/Identity-H", "Identity",
                  "/Subtype/CIDFontType0/BaseFont/A" + Descriptor(4, "/FontFile3 4 0 R")),
        StreamObject(test::PackagedCFF()), StreamObject(test::CIDKeyedCFF())});
  char name[8] = "x";
  KSAtom type = 7;
  EXPECT_EQ(GXFntSvrGetUsedFontName(Font(1), name, sizeof name, &type), 0u);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(type, KSAtom{0});
  EXPECT_EQ(GXFntSvrGetProgramType(Font(1)), KSAtomFromString("CFF"));
  EXPECT_EQ(GXFntSvrGetProgramType(Font(2)), KSAtomFromString("CID"));
  EXPECT_TRUE(GXFntSvrHasFont(Font(1)));
}

// Glyph 1 has the code 0x41 and glyph 2 the code 0xAD, the Macintosh code of the sign "notequal".
Bytes TrueTypeWithNotEqualAtItsMacintoshCode() {
  TTFontParams params;
  params.head.units_per_em = 1000;
  params.names[1] = "Squares";
  TTBuilder builder(params);
  builder.BeginGlyph(0, 500);
  builder.EndGlyph();
  for (const uint32_t code : {0x41, 0xAD}) {
    builder.BeginGlyph(code, 500);
    for (KSFixedPoint corner : {KSFixedPoint{KSFixedFromInt(100), 0}, {0, KSFixedFromInt(100)}})
      builder.LineTo(corner);
    builder.ClosePath();
    builder.EndGlyph();
  }
  return builder.Finish();
}

TEST_F(FontServer, ASymbolThatAMacintoshCmapKeepsElsewhereIsLogged) {
  const std::string font = "<</Subtype/TrueType/BaseFont/A" + Descriptor(32, "/FontFile2 4 0 R");
  Open({font + "/Encoding<</Differences[65/notequal]>>>>",
        font + "/Encoding<</Differences[173/notequal]>>>>",
        "<</Subtype/TrueType/BaseFont/B" + Descriptor(32, "/FontFile2 5 0 R") +
            "/Encoding<</Differences[65/notequal]>>>>",
        StreamObject(TrueTypeWithNotEqualAtItsMacintoshCode()),
        StreamObject(test::UnicodeTrueType())});
  for (const uint32_t number : {2, 3}) PDFontRealize(Font(number), false);
  EXPECT_EQ(Logged(), Codes{});
  PDFontRealize(Font(1), false);
  // The log has every font problem under the severity of a bad font.
  EXPECT_EQ(Logged(), Codes{(kErrBadFontEncoding & 0xFFFF) | (kErrBadFont & ~0xFFFFu)});
}

TEST_F(FontServer, EmbeddedCIDFontsGoThroughTheirCMapAndGlyphMap) {
  const std::string truetype =
      "/Subtype/CIDFontType2/BaseFont/A" + Descriptor(4, "/FontFile2 4 0 R");
  Open({Type0Font("/Identity-H", "Identity", truetype),
        Type0Font("/Identity-H", "Identity", truetype + "/CIDToGIDMap 5 0 R"),
        Type0Font("6 0 R", "Identity",
                  "/Subtype/CIDFontType0/BaseFont/A" + Descriptor(4, "/FontFile3 7 0 R")),
        StreamObject(test::SymbolicTrueType()), StreamObject(Bytes{0, 0, 0, 3}),
        StreamObject(AsBytes("1 begincidchar <41> 20 endcidchar")),
        StreamObject(test::CIDKeyedCFF()),
        Type0Font("/Identity-H", "Identity", truetype + "/CIDToGIDMap 9 0 R"),
        StreamObject(ByteSpan())});
  EXPECT_EQ(SideOf(OutlineOf(Font(1), "\0\1"sv)), 100);
  EXPECT_EQ(SideOf(OutlineOf(Font(2), "\0\1"sv)), 300);
  EXPECT_EQ(GlyphOf(Font(2), "\0\2"sv), kNotdefGlyph);
  // A map that holds no glyph index maps every CID to none.
  EXPECT_EQ(GlyphOf(Font(8), "\0\1"sv), kNotdefGlyph);
  EXPECT_EQ(PDFontCIDToGID(Font(8), 1), 0);
  EXPECT_EQ(SideOf(OutlineOf(Font(3), "A")), 100);
  EXPECT_EQ(Logged(), Codes{});
}

TEST_F(FontServer, StandardFontsAreNotFauxed) {
  Open({"<</Subtype/Type1/BaseFont/Times-Bold>>",
        "<</Subtype/TrueType/BaseFont/Arial,Bold/Encoding/WinAnsiEncoding>>",
        "<</Subtype/Type1/BaseFont/Symbol/Encoding/WinAnsiEncoding>>",
        "<</Subtype/Type1/BaseFont/ZapfDingbats/Encoding<</Differences[65/a1]>>>>",
        // A subset tag on a font that is not embedded still names the standard face.
        "<</Subtype/Type1/BaseFont/ABCDEF+Helvetica-Bold>>"});
  EXPECT_EQ(PDFontGetRealizedFlags(Font(1)), 0u);
  EXPECT_EQ(UsedName(Font(1)), "NimbusRoman-Bold");
  EXPECT_EQ(GlyphNameOf(Font(2), "\x80"), "Euro");
  EXPECT_EQ(GlyphNameOf(Font(3), "\xB7"), "bullet");
  EXPECT_EQ(GlyphNameOf(Font(4), "A"), "a1");
  EXPECT_EQ(GlyphNameOf(Font(4), "4"), "a20");
  EXPECT_EQ(UsedName(Font(5)), "NimbusSans-Bold");
  for (uint32_t number = 1; number <= 5; ++number)
    EXPECT_EQ(PDFontGetRealizedFlags(Font(number)), kPDFontIsRealized);
}

TEST_F(FontServer, AFauxFontHasTheStyleAndTheWidthsOfTheMissingOne) {
  const std::string widths = "/FirstChar 65/LastChar 66/Widths[300 900]";
  Open({"<</Subtype/Type1/BaseFont/Absent-Bold" + Descriptor(32 + 2 + 64) + widths + ">>",
        "<</Subtype/Type1/BaseFont/Damaged" + Descriptor(32 + 1, "/FontFile 3 0 R") + widths + ">>",
        StreamObject(AsBytes("junk"))});
  EXPECT_FLOAT_EQ(OutlineOf(Font(1), "A").advance, 0.3f);
  EXPECT_FLOAT_EQ(OutlineOf(Font(1), "B").advance, 0.9f);
  EXPECT_EQ(UsedName(Font(1)), "NimbusRoman-BoldItalic");
  EXPECT_EQ(Logged(), Codes{});
  EXPECT_EQ(UsedName(Font(2)), "NimbusMonoPS-Regular");
  EXPECT_TRUE(PDFontWasFauxed(Font(2)));
  EXPECT_EQ(Logged(), Codes{kErrCannotExtractNamedFontClass2});
}

// A glyph of a faux font has one width: that of the first code that names it with a width.
TEST_F(FontServer, AFauxGlyphTakesTheWidthOfTheFirstCodeThatNamesIt) {
  const PDFont font = OpenFont(
      {"<</Subtype/Type1/BaseFont/Absent" + Descriptor(32) +
       "/FirstChar 65/LastChar 69/Widths[300 900 0 700 0]/Encoding<</Differences[66/A/A/C]>>>>"});
  for (const auto& [code, advance] :
       {std::pair("A", 0.3f), {"B", 0.3f}, {"C", 0.3f}, {"D", 0.7f}}) {
    EXPECT_FLOAT_EQ(OutlineOf(font, code).advance, advance) << code;
  }
  // Named by no code with a width, it keeps the width of its own shape.
  EXPECT_GT(OutlineOf(font, "E").advance, 0.5f);
}

// Restarts the library with the fonts of this folder installed beside the system's.
class FontsInstalledFrom {
 public:
  explicit FontsInstalledFrom(const test::TempFolder& installed) {
    test::WriteFile(installed / "fonts.conf",
                    "<fontconfig><include>/etc/fonts/fonts.conf</include><cachedir>" +
                        installed.path() + "</cachedir><dir>" + installed.path() +
                        "</dir></fontconfig>");
    // The installed fonts are listed once until the library stops.
    setenv("FONTCONFIG_FILE", (installed / "fonts.conf").c_str(), 1);
    test::RestartLibrary(test::InitData());
  }
  ~FontsInstalledFrom() { unsetenv("FONTCONFIG_FILE"); }
};

// An installed font that bears a standard name serves before the packaged one.
TEST_F(FontServer, AnInstalledFontOfAStandardNameComesFirst) {
  const test::TempFolder installed;
  test::WriteFile(installed / "symbol.ttf", AsChars(test::SymbolicTrueType("Symbol")));
  const FontsInstalledFrom fonts(installed);

  Open({"<</Subtype/Type1/BaseFont/Symbol>>"});
  EXPECT_EQ(SideOf(OutlineOf(Font(1), "A")), 100);
  EXPECT_EQ(UsedName(Font(1)), "Symbol");
}

// A name that carries design values makes an instance of the installed font of its base name when
// its first four values, as many as a multiple-master font has axes, match the axes in number.
TEST_F(FontServer, AnInstanceTakesAtMostFourDesignValuesFromItsName) {
  const test::TempFolder installed;
  test::WriteFile(installed / "four_axes.ttf",
                  test::ReadFile(std::string(ZOLF_FONTS_DATA) + "/four_axes.ttf"));
  const FontsInstalledFrom fonts(installed);

  const auto simple = [](const std::string& name) {
    return "<</Subtype/Type1/BaseFont/" + name + "/FirstChar 65/LastChar 65/Widths[600]" +
           Descriptor(32) + ">>";
  };
  Open({simple("ZolfFourAxes-Regular_100_200_300_400"),
        simple("ZolfFourAxes-Regular_100_200_300_400_500"), simple("ZolfFourAxes-Regular_1_2_3"),
        simple("ZolfFourAxes-Regular_1_2_-_4")});
  const auto design = [&](int number) {
    PDFontRealize(Font(number), false);
    return std::vector<float>(PDFontGetBinding(Font(number))->choice().design.begin(),
                              PDFontGetBinding(Font(number))->choice().design.end());
  };
  EXPECT_EQ(design(1), (std::vector<float>{100, 200, 300, 400}));
  EXPECT_EQ(design(2), (std::vector<float>{100, 200, 300, 400}));
  EXPECT_TRUE(design(3).empty());
  EXPECT_TRUE(design(4).empty());
}

// An instance comes of a name whose first underscore is within 300 bytes, once the whole name has
// been looked for; it tells how many values it has, even when they do not fit.
TEST(MMInstance, IsMadeOfTheBaseNameWithAValueForEachAxis) {
  const test::TempFolder folder;
  test::WriteFile(folder / "mm.pfa", test::MultipleMasterType1());
  GXFontSet fonts;
  fonts.AddDirectory(String(folder.path()));
  const Ref<GXFontDict> master = fonts.FindFontSimple("ZolfMM");
  ASSERT_TRUE(master && master->face());
  const Ref<GXFontDict> sans = fonts.FindStandardFont(StandardFont::kHelvetica);
  fonts.AddFont(NewCopiedFont(sans, "Zolf_Sans"));
  const std::string long_name(299, 'L');
  fonts.AddFont(NewCopiedFont(master, long_name));
  fonts.AddFont(NewCopiedFont(master, long_name + "L"));
  FauxFontDescription faux;
  fonts.AddFont(NewFauxFont(faux, GXEncoding::NewForCIDs(), "ZolfFaux", fonts));

  const struct {
    std::string name;
    size_t capacity;
    bool made;
    size_t count;
    std::vector<float> design;
  } cases[] = {
      {"ZolfMM_367_400_", 4, true, 2, {367, 400}},
      {"ZolfMM_LT_-2.5_CN_8", 2, true, 2, {-2.5f, 8}},
      {"ZolfMM_367_400", 1, false, 2, {}},          // no room for the values
      {"ZolfMM_367", 4, false, 0, {}},              // a value for one axis of two
      {"ZolfMM_1_2_3", 4, false, 0, {}},            // and for three
      {"ZolfMM_1_2.3.4", 4, false, 0, {}},          // a number with two points
      {"Zolf_Sans", 4, true, 0, {}},                // the whole name is a font's
      {"ZolfFaux_1_2", 4, false, 0, {}},            // drawn with another font
      {"NimbusSans-Regular_1_2", 4, false, 0, {}},  // a font without axes
      {long_name + "_1_2", 4, true, 2, {1, 2}},
      {long_name + "L_1_2", 4, false, 0, {}},  // the underscore is at byte 300
      {"ZolfMM", 4, false, 0, {}},
  };
  for (const auto& c : cases) {
    std::vector<float> design(c.capacity, -1);
    size_t count = 99;
    const Ref<GXFontDict> made = GXFntSvrMakeMMInstance(fonts, c.name, design, count);
    EXPECT_EQ(made != nullptr, c.made) << c.name;
    EXPECT_EQ(count, c.count) << c.name;
    if (!made) continue;
    design.resize(count);
    EXPECT_EQ(design, c.design) << c.name;
  }
  // The instance is drawn at its design.
  std::vector<float> design(2);
  size_t count = 0;
  const Ref<GXFontDict> instance = GXFntSvrMakeMMInstance(fonts, "ZolfMM_367_400", design, count);
  ASSERT_TRUE(instance);
  EXPECT_NE(instance, master);
  EXPECT_NEAR(instance->face()->Design()[0], 367, 0.01);
}

// A symbol font with a style is looked for by its base name among Type 1 fonts first.
TEST_F(FontServer, AStyledSymbolFontIsTheType1FontOfItsBaseName) {
  const test::TempFolder installed;
  std::string type1(AsChars(test::PackagedType1()));
  const std::string name = "/FontName /NimbusSans-Regular";
  ASSERT_NE(type1.find(name), std::string::npos);
  type1.replace(type1.find(name), name.size(), "/FontName /Symbol");
  test::WriteFile(installed / "symbol.t1", type1);
  test::WriteFile(installed / "symbol.ttf", AsChars(test::SymbolicTrueType("Symbol")));
  const FontsInstalledFrom fonts(installed);

  Open({"<</Subtype/TrueType/BaseFont/Symbol,Bold>>", "<</Subtype/TrueType/BaseFont/Symbol>>"});
  const Ref<GXBoundFont> styled = PDFontGetBinding(Font(1));
  EXPECT_EQ(styled->font()->technology(), FontTechnology::kType1);
  EXPECT_EQ(styled->choice().requested_style, kStyleBold);
  EXPECT_EQ(PDFontGetBinding(Font(2))->font()->technology(), FontTechnology::kTrueType);
}

// Starts the library in another working folder, and in the old one again at the end.
class WorkingIn {
 public:
  explicit WorkingIn(const std::string& folder) : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
    test::RestartLibrary(test::InitData());
  }
  ~WorkingIn() {
    std::filesystem::current_path(before_);
    test::RestartLibrary(test::InitData());
  }

 private:
  const std::filesystem::path before_;
};

// Beside the host's working files, when the library starts, it finds fonts; CMaps are looked for
// only in the library's and the resource folders.
TEST_F(FontServer, TheWorkingFolderLendsItsFontFolders) {
  const test::TempFolder working;
  std::filesystem::create_directories(working / "Font");
  std::filesystem::create_directories(working / "CMap");
  test::WriteFile(working / "Font/probe.ttf", AsChars(test::SymbolicTrueType("WorkingProbe")));
  test::WriteFile(working / "CMap/probe", "/CMapName /WorkingProbe-H def\n");
  const WorkingIn started(working.path());

  EXPECT_TRUE(GXFntSvrAcquireContext()->FindFontSimple("WorkingProbe", FontTechnology::kAny));
  EXPECT_FALSE(KSCMapFindFile("WorkingProbe-H"));
}

// A resource folder's secondary path is looked in for fonts beside the folder itself.
TEST_F(FontServer, AResourceFoldersSecondaryLendsItsFonts) {
  const test::TempFolder folder, secondary;
  test::WriteFile(folder / "main.ttf", AsChars(test::SymbolicTrueType("MainProbe")));
  test::WriteFile(secondary / "second.ttf", AsChars(test::SymbolicTrueType("SecondProbe")));
  const std::u16string path = std::filesystem::path(folder.path()).u16string();
  const std::u16string second = std::filesystem::path(secondary.path()).u16string();
  const KSUTF16* const folders[] = {path.c_str()};
  const KSUTF16* const secondaries[] = {second.c_str()};
  ZolfInitData data = test::InitData();
  data.resourceFolders = folders;
  data.resourceFolderSecondaries = secondaries;
  data.resourceFolderCount = 1;
  // Restarted by hand, not in a ScopeExit: that guards its clean-up with a frame on the thread's
  // record, which a restart frees.
  struct StartedWith {
    explicit StartedWith(const ZolfInitData& data) { test::RestartLibrary(data); }
    ~StartedWith() { test::RestartLibrary(test::InitData()); }
  } started(data);

  EXPECT_TRUE(GXFntSvrAcquireContext()->FindFontSimple("MainProbe", FontTechnology::kAny));
  EXPECT_TRUE(GXFntSvrAcquireContext()->FindFontSimple("SecondProbe", FontTechnology::kAny));
}

// A folder font of a standard name that lacks the glyphs of the encoding gives way to the packaged
// face, and is not then taken by its exact name either.
TEST_F(FontServer, AStandardNamedFontWithoutTheEncodingsGlyphsGivesWayToThePackagedFace) {
  const test::TempFolder working;
  std::filesystem::create_directories(working / "Font");
  test::WriteFile(working / "Font/helvetica.ttf", AsChars(test::SymbolicTrueType("Helvetica")));
  const WorkingIn started(working.path());

  Open({"<</Subtype/TrueType/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>",
        "<</Subtype/Type1/BaseFont/Helvetica>>",
        // A faux font takes its shapes from the packaged face too.
        "<</Subtype/Type1/BaseFont/Absent" + Descriptor(32) +
            "/FirstChar 65/LastChar 65/Widths[300]>>"});
  EXPECT_EQ(UsedName(Font(1)), "NimbusSans-Regular");
  EXPECT_EQ(GlyphNameOf(Font(1), "\x80"), "Euro");
  EXPECT_EQ(UsedName(Font(2)), "NimbusSans-Regular");
  EXPECT_EQ(UsedName(Font(3)), "NimbusSans-Regular");
  EXPECT_TRUE(PDFontWasFauxed(Font(3)));
}

// A font found for a glyph-index font is copied under a tagged name: its own PostScript name, or
// the requested one when it has none.
TEST_F(FontServer, AFontCopiedForGlyphIndexesKeepsANameAfterItsTag) {
  const test::TempFolder working;
  std::filesystem::create_directories(working / "Font");
  test::WriteFile(working / "Font/squares.ttf", AsChars(test::SymbolicTrueType()));
  const WorkingIn started(working.path());

  const PDFont font = OpenFont({Type0Font(
      "/Identity-H", "Identity", "/Subtype/CIDFontType2/BaseFont/Squares" + Descriptor(4))});
  const Ref<GXBoundFont> bound = PDFontGetBinding(font);
  ASSERT_TRUE(bound->choice().flags & kBindTaggedCopy);
  EXPECT_EQ(bound->font()->names().postscript, SubsetTagOf(doc->serial) + "Squares");
}

TEST_F(FontServer, InstalledFontsServeByNameWhileLocalFontsAreOn) {
  const PDFont font = OpenFont({"<</Subtype/Type1/BaseFont/C059-Roman,BoldItalic" +
                                Descriptor(32, "/ItalicAngle -12") + ">>"});
  const FontChoice& choice = PDFontGetBinding(font)->choice();
  EXPECT_EQ(choice.font->names().family, "C059");
  EXPECT_EQ(choice.applied_style, kStyleBold | kStyleItalic);
  EXPECT_NEAR(PDFontGetBinding(font)->glyph_matrix().c, -0.22776, 1e-5);

  PDDocSetUseLocalFonts(doc, kLocalFontsOff);
  EXPECT_FALSE(PDFontIsRealized(font));
  EXPECT_TRUE(PDFontGetBinding(font)->font()->shadow_font());
}

// A family and style of another vendor is served by the standard font of its group as it stands,
// and each binding of the thread gets a handle of its own.
TEST_F(FontServer, AnAliasServesWithoutSynthesisAndHandlesAreNotReused) {
  Open({"<</Subtype/TrueType/BaseFont/Arial,Bold>>"});
  const PDFont font = Font(1);
  EXPECT_EQ(UsedName(font), "NimbusSans-Bold");
  const Ref<GXBoundFont> binding = PDFontGetBinding(font);
  EXPECT_FALSE(binding->Has(kBindSynthesized));
  EXPECT_FALSE(binding->Has(kBindFallback));
  EXPECT_EQ(binding->choice().requested_style, 0);
  const uint32_t first = PDFontRealize(font, false);
  PDFontUnrealize(font);
  const uint32_t second = PDFontRealize(font, false);
  EXPECT_GT(second, first);
  EXPECT_FALSE(GXFntSvrLookupFont(first));
}

// Underscores and digits would make the name pass for an instance of a multiple-master font; a
// composite font of several descendants has no collection of its own to substitute for.
TEST_F(FontServer, AFauxFontNameCannotPassForAnInstanceAndCollectionsMustAgree) {
  Open({"<</Subtype/Type1/BaseFont/My_Font#202/FirstChar 65/LastChar 65/Widths[500]" +
            Descriptor(32) + ">>",
        "<</Subtype/Type0/BaseFont/Two/Encoding/UniJIS-UCS2-H/DescendantFonts[3 0 R 3 0 R]>>",
        "<</Subtype/CIDFontType0/BaseFont/Absent/CIDSystemInfo<</Registry(" +
            std::string(format_names::kRegistry) + ")/Ordering(Japan1)/Supplement 0>>" +
            Descriptor(4) + ">>"});
  EXPECT_EQ(PDFontGetBinding(Font(1))->font()->names().postscript, "My.FontC");
  EXPECT_TRUE(PDFontGetBinding(Font(1))->Has(kBindSynthesized));
  EXPECT_FALSE(PDFontGetBinding(Font(2))->Has(kBindComposite));
  EXPECT_EQ(Logged(), Codes{0x20030070u});
}

// The name of a faux font is the missing font's own, cut to a name buffer, without its spaces.
TEST_F(FontServer, AFauxFontIsNamedAfterTheMissingFont) {
  const std::string letters(110, 'L');
  std::string escaped = letters;
  for (int i = 0; i < 5; ++i) escaped += "#28";
  for (const auto& [pdf_name, expected] :
       {std::pair<std::string, std::string>("Two#20Words_9", "TwoWords.J"),
        {"@Upright", "@Upright"},
        {"Per#25Cent", "Per#25Cent"},
        {letters + "#28#28#28#28#28#28", escaped}}) {
    const PDFont font = OpenFont({"<</Subtype/Type1/BaseFont/" + pdf_name +
                                  "/FirstChar 65/LastChar 65/Widths[500]" + Descriptor(32) + ">>"});
    EXPECT_EQ(std::string_view(PDFontGetBinding(font)->font()->names().postscript), expected)
        << pdf_name;
  }
}

TEST_F(FontServer, AMissingSymbolicFontDrawsBullets) {
  Open({"<</Subtype/TrueType/BaseFont/Absent/Widths[1]" + Descriptor(4) + ">>",
        "<</Subtype/TrueType/BaseFont/Absent>>"});
  EXPECT_EQ(GlyphNameOf(Font(1), "A"), "bullet");
  EXPECT_EQ(PDFontGetRealizedFlags(Font(1)), kPDFontIsRealized | kPDFontIsMissing);
  EXPECT_EQ(Logged(), Codes{kErrFontNotFoundClass2});
  // Without a descriptor it is a Latin font, drawn in a faux font with metrics that stand in.
  EXPECT_TRUE(PDFontGetBinding(Font(2))->Has(kBindSynthesized));
}

TEST_F(FontServer, AFontFauxedWhileItsProgramWasIgnoredIsBoundAgain) {
  const PDFont font =
      OpenFont({"<</Subtype/Type1/BaseFont/Helvetica" + Descriptor(32, "/FontFile3 2 0 R") + ">>",
                StreamObject(test::PackagedCFF())});
  PDFontSetIgnoreEmbedded(font, true);
  EXPECT_TRUE(PDFontGetBinding(font)->Has(kBindSynthesized));
  PDFontSetIgnoreEmbedded(font, false);
  EXPECT_TRUE(PDFontGetBinding(font)->Has(kBindEmbedded));
}

TEST_F(FontServer, UnembeddedCJKDrawsInAllCollectionsAndBothDirections) {
  SKIP_WITHOUT_CJK_FONT("NotoSerifCJKjp-Regular");
  for (const auto& [ordering, cmap] : {std::pair("Japan1", "/UniJIS"),
                                       {"GB1", "/UniGB"},
                                       {"CNS1", "/UniCNS"},
                                       {"Korea1", "/UniKS"}}) {
    const std::string descendant = "/Subtype/CIDFontType0/BaseFont/Absent/W[1 95 400]";
    Open({Type0Font(cmap + "-UCS2-H"s, ordering, descendant + Descriptor(6)),
          Type0Font(cmap + "-UCS2-V"s, ordering, descendant + Descriptor(4))});
    EXPECT_TRUE(UsedName(Font(1)).starts_with("NotoSerifCJK"));
    EXPECT_TRUE(UsedName(Font(2)).starts_with("NotoSansCJK"));
    EXPECT_GT(SideOf(OutlineOf(Font(1), "\x4E\x00"sv)), 800) << ordering;
    EXPECT_LT(SideOf(OutlineOf(Font(1), "\0W"sv)), 410) << ordering;
    // A corner bracket is tall in a line, and wide in a column.
    EXPECT_LT(SideOf(OutlineOf(Font(1), "\x30\x0C")), 400) << ordering;
    EXPECT_GT(SideOf(OutlineOf(Font(2), "\x30\x0C")), 400) << ordering;
    EXPECT_EQ(Logged(), Codes{});
  }
}

// A vertical stand-in whose base is a TrueType font is reported by the name that the system's
// vertical face has.
// A composite draws its one-byte part with a font of its own unless its CMap is a byte-encoded
// one, and takes the supplements that its CJK font lacks from the collection's substitute.
TEST_F(FontServer, ACJKCompositeDrawsEachPartWithItsComponent) {
  SKIP_WITHOUT_CJK_FONT("NotoSerifCJKjp-Regular");
  static const test::TempFolder folder;
  test::WriteFile(folder / "squares.ttf", AsChars(test::SymbolicTrueType("SquaresJP")));
  ASSERT_TRUE(GXFntSvrAddFontFolder(String(folder.path())));
  const std::string descendant =
      "/Subtype/CIDFontType0/BaseFont/NotoSerifCJKjp-Regular/W[1 95 500]";
  Open({Type0Font("/Identity-H", "Japan1", descendant + Descriptor(4)),
        Type0Font("/90ms-RKSJ-H", "Japan1", descendant + Descriptor(4)),
        Type0Font("/Identity-H", "Korea1",
                  "/Subtype/CIDFontType0/BaseFont/Absent/W[1 95 500]" + Descriptor(4)),
        Type0Font("/Identity-H", "Japan1",
                  "/Subtype/CIDFontType2/BaseFont/SquaresJP/W[1 95 500]" + Descriptor(4))});
  const auto component = [&](uint32_t number, uint16_t cid) -> std::pair<uint32_t, String> {
    const GXFontDict& font = *PDFontGetBinding(Font(number))->font();
    const auto index = CompositeComponentOf(font, cid);
    if (!index) return {99, {}};
    return {*index, font.components()[*index]->names().postscript};
  };
  // Whether the font's one-byte part draws a CID with the glyph of that name.
  const auto latin_draws = [&](uint32_t number, uint16_t cid, const char* glyph) {
    const GXFontDict& font = *PDFontGetBinding(Font(number))->font();
    if (CompositeComponentOf(font, cid) != 1u || !font.components()[1]->shadow_font()) return false;
    const GXFontDict& shapes = *font.components()[1]->shadow_font();
    const GlyphOutline& drawn = font.Outline(cid);
    return !drawn.empty() && drawn.verbs == shapes.Outline(shapes.face()->GlyphOfName(glyph)).verbs;
  };
  // CID 34 is the code 0x41. The CID-keyed font keeps the Japanese yen sign, CID 61.
  EXPECT_TRUE(latin_draws(1, 34, "A"));
  EXPECT_EQ(component(1, 61), (std::pair<uint32_t, String>(0, "NotoSerifCJKjp-Regular")));
  // Without a Latin font of its own, the CJK font draws it as the second component.
  EXPECT_EQ(component(2, 34), (std::pair<uint32_t, String>(1, "NotoSerifCJKjp-Regular")));
  // The code 0x5C is the Korean backslash, and in Japanese text drawn with a TrueType font the
  // yen sign.
  EXPECT_TRUE(latin_draws(3, 61, "backslash"));
  EXPECT_TRUE(latin_draws(4, 61, "yen"));

  // The CJK font's supplement is 0: the CIDs of supplement 1 come from the sans substitute.
  EXPECT_EQ(component(1, 1000), (std::pair<uint32_t, String>(0, "NotoSerifCJKjp-Regular")));
  EXPECT_EQ(component(1, 8300), (std::pair<uint32_t, String>(2, "NotoSansCJKjp-Regular")));
  EXPECT_EQ(component(1, 16000).second, "NotoSansCJKjp-Regular");
  EXPECT_TRUE(PDFontGetBinding(Font(1))->choice().components);
}

// A Japanese font that says supplement 4 has the glyphs of 5 when it has more than 4 has CIDs, or
// when it stands in for a Hiragino font.
TEST(CJKComponents, AFontsSupplementIsWhatItsGlyphsCover) {
  const String japan1 = CollectionName("Japan1"), gb1 = CollectionName("GB1");
  const struct {
    String collection;
    int32_t supplement;
    uint32_t glyphs;
    std::string_view asked, cid_font;
    int32_t expected;
  } cases[] = {
      {japan1, 4, 15444, japan1, "Ryumin-Light", 4},
      {japan1, 4, 15445, japan1, "Ryumin-Light", 5},
      {japan1, 4, 9000, japan1, "HiraMinPro-W3", 5},
      {japan1, 4, 9000, japan1, "HiraMinPro-W3,Bold", 4},
      {japan1, 3, 20000, japan1, "HiraMinPro-W3", 3},
      {japan1, 6, 23060, japan1, "Ryumin-Light", 6},
      {gb1, 4, 30000, gb1, "HiraMinPro-W3", 4},
      {japan1, 4, 20000, gb1, "STSong-Light", 0},
  };
  for (const auto& c : cases) {
    FaceInfo face;
    face.collection = c.collection;
    face.supplement = c.supplement;
    face.glyph_count = c.glyphs;
    EXPECT_EQ(CJKFontSupplement(face, c.asked, c.cid_font), c.expected)
        << c.collection << ' ' << c.glyphs << ' ' << c.cid_font;
  }
}

// The list of components by the CJK font's technology: twelve of a CID-keyed one, by supplement,
// or five of any other, with its vertical variant and the shift of its glyphs.
TEST_F(FontServer, ACJKComponentListFollowsTheFontsSupplementAndTechnology) {
  SKIP_WITHOUT_CJK_FONT("NotoSansCJKjp-Regular");
  const String registry(format_names::kRegistry);
  CJKFauxRequest request;
  request.script = kWritingScriptJapanese;
  request.cjk_name = "Absent-W3";
  request.technology = FontTechnology::kCIDKeyed;
  request.supplement = 2;
  request.glyph_count = 9000;
  request.substitute_name = "NotoSansCJKjp-Regular";
  auto list = GXCJKFauMakeComponents(nullptr, request);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->cmap_name, registry + "-Japan1-H-CID");
  ASSERT_EQ(list->font_names.size(), 12u);
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(list->font_names[i], i < 4 ? "Absent-W3" : "NotoSansCJKjp-Regular") << i;
  }
  // The substitute's supplement (0) is below the font's: the font's glyph count stands.
  EXPECT_EQ(list->glyph_count, 9000u);
  EXPECT_EQ(list->supplement, 2);
  EXPECT_TRUE(list->matrices.empty());
  EXPECT_EQ(list->substitute_data[3], registry + "-Japan1-2");
  EXPECT_EQ(list->substitute_data[4], "");
  EXPECT_TRUE(list->encodings[0] && list->encodings[1]);
  EXPECT_FALSE(list->encodings[2]);
  // The composite CMap sends each supplement to its component, and the one-byte part but the yen
  // sign to the second.
  const Ref<PDCMap> cmap = GXCJKFauNewCompositeCMap(list->cmap_name);
  ASSERT_TRUE(cmap);
  for (const auto& [cid, font, value] : {std::tuple<uint16_t, uint8_t, uint32_t>(1, 1, 0x20),
                                         {60, 1, 0x5B},
                                         {61, 0, 61},
                                         {95, 1, 0x7E},
                                         {300, 0, 300},
                                         {8283, 0, 8283},
                                         {8284, 2, 8284},
                                         {8719, 3, 8719},
                                         {23059, 8, 23059}}) {
    const uint8_t code[] = {static_cast<uint8_t>(cid >> 8), static_cast<uint8_t>(cid)};
    const CMapCode mapped = cmap->Lookup(code);
    EXPECT_EQ(mapped.font, font) << cid;
    EXPECT_EQ(mapped.value, value) << cid;
  }
  // A CMap file of that name holds over it, and agrees with it up to the last supplement that
  // the file gives a component of its own.
  if (const Ref<PDCMap> file = PDCMapFindByName(list->cmap_name)) {
    EXPECT_EQ(GXCJKFauFindCompositeCMap(list->cmap_name), file);
    for (uint32_t cid = 1; cid < 20317; ++cid) {
      const uint8_t code[] = {static_cast<uint8_t>(cid >> 8), static_cast<uint8_t>(cid)};
      const CMapCode made = cmap->Lookup(code);
      const CMapCode filed = file->Lookup(code);
      ASSERT_EQ(std::pair(made.font, made.value), std::pair(filed.font, filed.value)) << cid;
    }
  }
  // With a Latin font of its own, it and its encoding are the second component.
  request.separate_latin = true;
  request.latin_name = "Latin";
  list = GXCJKFauMakeComponents(nullptr, request);
  EXPECT_EQ(list->font_names[1], "Latin");
  EXPECT_EQ(list->encodings[1]->NameOf('\\'), "yen"sv);
  EXPECT_EQ(list->substitute_data[1], "90msp-RKSJ-H");

  // A Korean TrueType font whose vertical variant is unknown stands in for it.
  request = {};
  request.script = kWritingScriptKorean;
  request.cjk_name = "Absent";
  request.technology = FontTechnology::kTrueType;
  request.vertical_shift = 0x8000;
  list = GXCJKFauMakeComponents(nullptr, request);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->cmap_name, registry + "-Korea1-H-Host");
  EXPECT_EQ(list->font_names, (Vector<String>{"Absent", "Absent", "Absent", "Absent", "Absent"}));
  ASSERT_EQ(list->matrices.size(), 5u);
  EXPECT_EQ(list->matrices[3], (std::array<float, 6>{1, 0, 0, 1, 0, 0.5f}));
  EXPECT_FALSE(list->matrices[4]);
  EXPECT_EQ(list->substitute_data[3], "KSCms-UHC-V");
  EXPECT_TRUE(list->cmap);

  // The host CMaps send each CID to a component: by a two-byte code to the CJK font, by a one-byte
  // one to its second entry, by a vertical code alone to the vertical variant, else to the
  // substitute.
  const Ref<PDCMap> host = GXCJKFauNewCompositeCMap(registry + "-Japan1-H-Host");
  const Ref<PDCMap> h = PDCMapFindByName("90ms-RKSJ-H");
  const Ref<PDCMap> v = PDCMapFindByName("90ms-RKSJ-V");
  ASSERT_TRUE(host && h && v);
  std::array<size_t, 5> by_component{};
  for (uint32_t cid = 0; cid < 23060; ++cid) {
    const uint8_t code[] = {static_cast<uint8_t>(cid >> 8), static_cast<uint8_t>(cid)};
    const CMapCode mapped = host->Lookup(code);
    ASSERT_LT(mapped.font, 5u) << cid;
    ++by_component[mapped.font];
    if (mapped.font == 1 || mapped.font == 4) {
      EXPECT_EQ(mapped.value, mapped.font == 1 ? cid + 31 : cid) << cid;
      continue;
    }
    const uint8_t host_code[] = {static_cast<uint8_t>(mapped.value >> 8),
                                 static_cast<uint8_t>(mapped.value)};
    const ByteSpan text =
        mapped.value_length == 1 ? ByteSpan(host_code + 1, 1) : ByteSpan(host_code);
    EXPECT_EQ(mapped.value_length, mapped.font == 2 ? 1 : 2) << cid;
    EXPECT_EQ((mapped.font == 3 ? v : h)->Lookup(text).value, cid) << cid;
  }
  for (size_t n = 0; n < by_component.size(); ++n) EXPECT_GT(by_component[n], 0u) << n;
  EXPECT_EQ(host->Lookup(std::array<uint8_t, 2>{0x01, 0x47}).font, 2) << "half-width katakana";

  // Any other script makes none.
  request.script = kWritingScriptRoman;
  EXPECT_FALSE(GXCJKFauMakeComponents(nullptr, request));
  EXPECT_FALSE(GXCJKFauLatinEncoding(kWritingScriptRoman));
}

TEST(CJKComponents, TheLatinEncodingHasStraightQuotesAndForJapaneseTheYen) {
  const Ref<GXEncoding> japanese = GXCJKFauLatinEncoding(kWritingScriptJapanese);
  const Ref<GXEncoding> chinese = GXCJKFauLatinEncoding(kWritingScriptSimplifiedChinese);
  ASSERT_TRUE(japanese && chinese);
  for (const auto& [code, in_japanese, in_chinese] :
       {std::tuple<uint8_t, std::string_view, std::string_view>('\'', "quotesingle", "quotesingle"),
        {'`', "grave", "grave"},
        {'\\', "yen", "backslash"},
        {'A', "A", "A"},
        {0x80, ".notdef", ".notdef"}}) {
    EXPECT_EQ(japanese->NameOf(code), in_japanese) << int(code);
    EXPECT_EQ(chinese->NameOf(code), in_chinese) << int(code);
  }
}

// The style is read from the descriptor's classification bytes.
TEST_F(FontServer, TheStyleOfACJKFontIsReadFromItsClassification) {
  const auto font = [](const char* panose) {
    return Type0Font("/Identity-H", "Japan1",
                     "/Subtype/CIDFontType0/BaseFont/Absent" +
                         Descriptor(4, "/Style<</Panose<" + std::string(panose) + ">>>"));
  };
  Open({font("010502020400000000000000"), font("080102020400000000000000"),
        font("080902020400000000000000"), font("010502030400000000000000"),
        font("010502020000000000000000"), font("0100020B0400000000000000"),
        font("0209020F0400000000000000")});
  const int expected[] = {0, 1, 2, 0, 0, 1, 2};
  for (uint32_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(GXCJKFauStyleOf(Font(i + 1)), expected[i]) << i;
  }
}

TEST_F(FontServer, AVerticalTrueTypeStandInIsReportedWithAnAt) {
  SKIP_WITHOUT_CJK_FONT("NotoSerifCJKjp-Regular");
  // The font server keeps the folder for as long as the process runs.
  static const test::TempFolder folder;
  test::WriteFile(folder / "squares.ttf", AsChars(test::SymbolicTrueType("SquaresTT")));
  ASSERT_TRUE(GXFntSvrAddFontFolder(String(folder.path())));
  const std::string descendant = "/Subtype/CIDFontType2/BaseFont/SquaresTT,Bold";
  Open({Type0Font("/UniJIS-UCS2-V", "Japan1", descendant + Descriptor(4)),
        Type0Font("/UniJIS-UCS2-H", "Japan1", descendant + Descriptor(4))});
  for (const auto& [font, expected] :
       {std::pair(Font(1), "@SquaresTT,Bold"), {Font(2), "SquaresTT,Bold"}}) {
    char name[64] = "";
    KSAtom type = 0;
    PDFontRealize(font, false);
    EXPECT_EQ(GXFntSvrGetUsedFontName(font, name, sizeof name, &type) & kInfoSynthesized,
              kInfoSynthesized);
    EXPECT_STREQ(name, expected);
    EXPECT_EQ(type, atoms::TrueType);
  }
  // Found by its name, the font's glyphs are shifted up to 0.88 of its box's height; the
  // substitute's are not.
  const GXFontDict& font = *PDFontGetBinding(Font(2))->font();
  const CompositeFontDescription* composite = CompositeDescriptionOf(font);
  ASSERT_TRUE(composite);
  ASSERT_EQ(composite->layouts.size(), 5u);
  const KSFloatRect box = font.components()[0]->face()->info().bbox;
  EXPECT_NEAR(composite->layouts[0].matrix[5], 0.88f * (box.top - box.bottom) + box.bottom, 1e-4);
  EXPECT_EQ(composite->layouts[3].matrix, composite->layouts[0].matrix);
  EXPECT_EQ(composite->layouts[4].matrix, (std::array<float, 6>{1, 0, 0, 1, 0, 0}));
}

// A stand-in is reported by the name by which the system knows its font, when it has one.
TEST_F(FontServer, AStandInIsReportedByItsSystemName) {
  SKIP_WITHOUT_CJK_FONT("NotoSerifCJKjp-Regular");
  static const test::TempFolder folder;
  test::WriteFile(folder / "squares.ttf", AsChars(test::SymbolicTrueType("SquaresSN")));
  ASSERT_TRUE(GXFntSvrAddFontFolder(String(folder.path())));
  const std::string descendant = "/Subtype/CIDFontType2/BaseFont/SquaresSN,Bold" + Descriptor(4);
  const auto used_names = [&] {
    Open({Type0Font("/UniJIS-UCS2-V", "Japan1", descendant),
          Type0Font("/UniJIS-UCS2-H", "Japan1", descendant)});
    return std::pair(UsedName(Font(1)), UsedName(Font(2)));
  };
  const std::pair<String, String> by_postscript_name("@SquaresSN,Bold", "SquaresSN,Bold");
  EXPECT_EQ(used_names(), by_postscript_name);
  const String installed((folder / "squares.ttf").c_str());
  const auto system = WinInstallTempFont(installed);
  ASSERT_TRUE(system);
  EXPECT_EQ(used_names(), std::pair("@" + CleanFontName(system->face_name) + ",Bold",
                                    CleanFontName(system->face_name) + ",Bold"));
  WinRemoveTempFont(installed);
  EXPECT_EQ(used_names(), by_postscript_name);

  // The thread's record was installed at start-up; it knows no name for a Type 1 font.
  const PlatformFontProcs& procs = GXFntSvrGetPlatformFontProcs();
  ASSERT_TRUE(procs.face_name && procs.destroy);
  char name[32] = "x";
  EXPECT_EQ(procs.face_name(*GXFntSvrAcquireContext()->FindStandardFont(StandardFont::kHelvetica),
                            name, sizeof name),
            0u);
}

// A record installed in place of another destroys it through its own procedure, and a record
// frees itself only while it is the thread's current one.
TEST(PlatformFontProcs, ARecordGivesWayThroughItsOwnProcedure) {
  PlatformFontProcs* const started =
      const_cast<PlatformFontProcs*>(&GXFntSvrGetPlatformFontProcs());
  static int destroyed = 0;
  PlatformFontProcs counted{nullptr, [](PlatformFontProcs*) { ++destroyed; }};
  PlatformFontProcs* const made = WinFontProcsNew();
  GXFntSvrSetPlatformFontProcs(&counted);
  EXPECT_EQ(&GXFntSvrGetPlatformFontProcs(), &counted);
  // The record of start-up was not the current one any more, so it is still there.
  EXPECT_TRUE(started->face_name);
  GXFntSvrSetPlatformFontProcs(made);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(&GXFntSvrGetPlatformFontProcs(), made);
  delete started;
}

// Only a TrueType font that has a traditional Chinese character may stand for a CNS1 font.
TEST_F(FontServer, ATrueTypeBaseForTraditionalChineseMustHaveItsCharacters) {
  SKIP_WITHOUT_CJK_FONT("NotoSerifCJKjp-Regular");
  static const test::TempFolder folder;
  test::WriteFile(folder / "squares.ttf", AsChars(test::SymbolicTrueType("SquaresTC")));
  ASSERT_TRUE(GXFntSvrAddFontFolder(String(folder.path())));
  const std::string descendant = "/Subtype/CIDFontType2/BaseFont/SquaresTC" + Descriptor(4);
  for (const auto& [ordering, cmap, by_name] : {std::tuple("Japan1", "/UniJIS-UCS2-H", true),
                                                {"Korea1", "/UniKS-UCS2-H", true},
                                                {"CNS1", "/UniCNS-UCS2-H", false}}) {
    Open({Type0Font(cmap, ordering, descendant)});
    EXPECT_EQ(UsedName(Font(1)) == "SquaresTC", by_name) << ordering;
    EXPECT_TRUE(PDFontGetBinding(Font(1))->Has(kBindComposite)) << ordering;
  }
}

TEST_F(FontServer, CJKNamesAreClassified) {
  const auto classify = [](const char* name, const char* ordering) {
    return GXFntSvrClassifyCJKFont(name, name, CollectionName(ordering));
  };
  EXPECT_TRUE(classify("MS-Gothic", "Japan1")->IsSans());
  EXPECT_EQ(classify("MS-Mincho-90ms-RKSJ-H", "Japan1")->proportion, CJKFontClass::kMonospaced);
  EXPECT_EQ(classify("HeiseiKakuGo-W7", "Japan1")->weight, 8);
  EXPECT_TRUE(classify("@\xBA\xDA\xCC\xE5,Bold", "GB1")->IsSans());
  EXPECT_FALSE(classify("MS-Gothic", "GB1"));
}

TEST_F(FontServer, AnInstalledCJKFontIsChosenWithItsWeightAndKind) {
  SKIP_WITHOUT_CJK_FONT("NotoSerifCJKjp-Bold");
  const CJKFontClass bold_serif{kCJKSerifDesign, 8, CJKFontClass::kMonospaced};
  for (const uint32_t flags : {0u, uint32_t{kCJKChoiceEmbeddable}}) {
    const InstalledCJKFont chosen = GXFntSvrChooseInstalledCJKFont(
        *GXFntSvrAcquireContext(), bold_serif, flags, CollectionName("Japan1"));
    EXPECT_EQ(chosen.name, "NotoSerifCJKjp-Bold");
    EXPECT_EQ(chosen.weight, 8);
    EXPECT_TRUE(chosen.cid_keyed);
  }
  EXPECT_EQ(GXFntSvrChooseInstalledCJKFont(*GXFntSvrAcquireContext(), bold_serif, 0,
                                           CollectionName("Unknown"))
                .name,
            "");
}

// A decorative design keeps its serif style when it falls back to the serif class; with no
// installed font of that style, the search stops before the weight, at the first serif font.
TEST_F(FontServer, ADecorativeCJKDesignFallsBackToTheFirstSerifFont) {
  SKIP_WITHOUT_CJK_FONT("NotoSerifCJKjp-Bold");
  constexpr uint8_t kDecorative = 4;
  const CJKFontClass bold_decorative{{2, 0, kDecorative, 0}, 8, CJKFontClass::kMonospaced};
  const InstalledCJKFont chosen = GXFntSvrChooseInstalledCJKFont(
      *GXFntSvrAcquireContext(), bold_decorative, 0, CollectionName("Japan1"));
  EXPECT_EQ(chosen.name, "NotoSerifCJKjp-Regular");
}

// The kind of a PDF font is told before its binding is looked for; what serves it, after.
TEST_F(FontServer, BindInfoTellsWhatKindOfFontServes) {
  Open(
      {"<</Subtype/Type3/Widths[1]/FontBBox[0 0 1 1]/FontMatrix[1 0 0 1 0 0]"
       "/Encoding<</Differences[65/a]>>/CharProcs<</a 2 0 R>>>>",
       StreamObject({})});
  const uint32_t handle = PDFontRealize(Font(1), false);
  KSAtom type = 0;
  EXPECT_EQ(GXFntSvrGetBindInfo(handle, atoms::Type1, &type), kInfoHasEncoding);
  EXPECT_EQ(type, atoms::Bitmap);
  EXPECT_EQ(GXFntSvrGetBindInfo(handle + 100, atoms::Type3, &type), 0u);
  EXPECT_EQ(type, atoms::Type3);
  EXPECT_EQ(GXFntSvrGetBindInfo(handle + 100, atoms::CIDFontType2, &type), kInfoCIDFont);
  EXPECT_EQ(GXFntSvrGetBindInfo(UINT32_MAX, atoms::Type3, &type), 0u);
  EXPECT_EQ(type, KSAtom{0});
}

// A document that carries all its fonts still has the installed ones recorded for the next.
TEST_F(FontServer, BindingAFontOfTheDocumentBringsTheUserCacheUpToDate) {
  const test::TempFolder folder;
  const std::string path = folder / "cache";
  GXFntSvrSetCacheFile(String(path));
  Open(
      {"<</Subtype/Type3/Widths[1]/FontBBox[0 0 1 1]/FontMatrix[1 0 0 1 0 0]"
       "/Encoding<</Differences[65/a]>>/CharProcs<</a 2 0 R>>>>",
       StreamObject({})});
  EXPECT_TRUE(test::ReadFile(path).empty());
  PDFontRealize(Font(1), false);
  EXPECT_FALSE(test::ReadFile(path).empty());
  GXFntSvrSetCacheFile(String());
}

TEST_F(FontServer, Type3FontsRefuseOnlyRealRecursion) {
  const auto type3 = [](const char* procedures) {
    return "<</Subtype/Type3/Widths[1]/FontBBox[0 0 0 0]/FontMatrix[0.5 0 0 0.5 0 "
           "0]/Encoding<</Differences[65/a]>>"
           "/Resources<</Font<</A 1 0 R/B 2 0 R>>>>/CharProcs<<"s +
           procedures + ">>>>";
  };
  Open({type3("/b 3 0 R/a 3 0 R"), type3("/a 4 0 R"), StreamObject({}),
        StreamObject(AsBytes("itself"))});
  const ScopedValue restore(run_type3_glyph_hook, run_type3_glyph_hook);
  run_type3_glyph_hook.Connect([](PDFont font, CosStream procedure, CosDict, bool) {
    if (!procedure.ReadAll().empty()) PDFontRealize(font, false);
    return std::optional(Type3GlyphRun{.width = 3, .box = {0, 0, 4, 2}});
  });
  EXPECT_EQ(GlyphOf(Font(1), "A"), 2u);
  EXPECT_TRUE(PDFontGetBinding(Font(1))->glyph_source()->HasProcedures());
  EXPECT_EQ(Font(1)->bbox.right, 2 * kKSFixedOne);
  EXPECT_EQ(Logged(), Codes{});
  EXPECT_EQ(GlyphOf(Font(2), "A"), 1u);
  EXPECT_EQ(Logged(), Codes{kErrCannotExtractNamedFontClass2});
}

TEST_F(FontServer, TellsWarningHandlersWhereGlyphsAreMissing) {
  const PDFont font =
      OpenFont({"<</Subtype/Type1/BaseFont/Courier/Encoding<</Differences[65/nonsense]>>>>"});
  std::vector<uint32_t> positions;
  KSExternalWarningAddHandler(
      [](uint32_t, uint32_t, void*, uint32_t, uint16_t, void* details, void* out) {
        const auto& report = *static_cast<KSFontWarningDetails*>(details);
        for (const auto& at : std::span(report.positions, report.position_count)) {
          static_cast<std::vector<uint32_t>*>(out)->push_back(at.position);
        }
      },
      kKSWarningFont, &positions);
  for (const char* code : {"A", "B", "A"}) GlyphOf(font, code);
  PDFontGetBinding(font)->ReportWarnings(AsBytes("ABA"));
  EXPECT_EQ(positions, (std::vector<uint32_t>{0, 2}));
}

// A handler that raises stops the reports but not the text, and hears of every code again next
// time.
TEST_F(FontServer, WarningHandlersHearOfCodesInTheOrderMissedAndMayRaise) {
  const PDFont font = OpenFont(
      {"<</Subtype/Type1/BaseFont/Courier/Encoding<</Differences[65/nonsense 67/other]>>>>"});
  struct Heard {
    std::vector<uint32_t> codes;
    bool raise = false;
  } heard;
  const KSExternalWarningProc handler = [](uint32_t, uint32_t, void*, uint32_t, uint16_t,
                                           void* details, void* out) {
    auto& into = *static_cast<Heard*>(out);
    into.codes.push_back(static_cast<KSFontWarningDetails*>(details)->code);
    if (into.raise) KSRaise(kErrBadParameter);
  };
  KSExternalWarningAddHandler(handler, kKSWarningFont, &heard);
  const Ref<GXBoundFont> binding = PDFontGetBinding(font);
  for (const char* code : {"C", "A", "B", "C"}) GlyphOf(font, code);

  heard.raise = true;
  EXPECT_EQ(Try([&] { binding->ReportWarnings(AsBytes("CABC")); }), kNoError);
  EXPECT_EQ(heard.codes, (std::vector<uint32_t>{'C'}));
  heard = {};
  EXPECT_EQ(Try([&] { binding->ReportWarnings(AsBytes("CABC")); }), kNoError);
  EXPECT_EQ(heard.codes, (std::vector<uint32_t>{'C', 'A'}));
  heard = {};
  binding->ReportWarnings(AsBytes("CABC"));
  EXPECT_EQ(heard.codes, std::vector<uint32_t>{});
  KSExternalWarningRemoveHandler(handler, &heard);
}

TEST_F(FontServer, TheWarningsOfAFontAreThoseNotReportedYet) {
  Open({"<</Subtype/Type1/BaseFont/Courier/Encoding<</Differences[65/nonsense 67/other]>>>>",
        "<</Subtype/Type3/Widths[1]/FontBBox[0 0 1 1]/FontMatrix[1 0 0 1 0 0]"
        "/Encoding<</Differences[65/a]>>/CharProcs<<>>>>"});
  const KSExternalWarningProc handler = [](uint32_t, uint32_t, void*, uint32_t, uint16_t, void*,
                                           void*) {};
  KSExternalWarningAddHandler(handler, kKSWarningFont, nullptr);
  for (const char* code : {"C", "A", "C"}) GlyphOf(Font(1), code);
  GlyphOf(Font(2), "A");
  const std::span<const uint32_t> missing = GXFntSvrGetFontWarning(Font(1));
  EXPECT_EQ(std::vector(missing.begin(), missing.end()), (std::vector<uint32_t>{'C', 'A'}));
  EXPECT_TRUE(GXFntSvrGetFontWarning(Font(2)).empty());
  EXPECT_TRUE(GXFntSvrGetFontWarning(nullptr).empty());
  PDFontGetBinding(Font(1))->ReportWarnings(AsBytes("CA"));
  EXPECT_TRUE(GXFntSvrGetFontWarning(Font(1)).empty());
  KSExternalWarningRemoveHandler(handler, nullptr);
}

// Without a text to rewrite, printing is given the bound font, its encoding and its components.
TEST_F(FontServer, APrintFontIsTheBoundFontWithItsEncodingAndComponents) {
  const PDFont font = OpenFont({"<</Subtype/Type1/BaseFont/Courier>>"});
  const uint32_t handle = PDFontRealize(font, false);
  std::array<KSFixed, 2> design = {7, 7};
  size_t count = 9;
  const std::optional<PrintFont> print =
      GXFntSvrGetPrintFont(handle, design, &count, kAllowType1ToTrueType);
  ASSERT_TRUE(print);
  EXPECT_EQ(print->font, PDFontGetBinding(font)->font());
  EXPECT_EQ(print->encoding, PDFontGetBinding(font)->encoding());
  EXPECT_TRUE(print->components.empty());
  // A font that is no multiple-master instance has no design values to give.
  EXPECT_EQ(count, 9u);
  EXPECT_EQ(design, (std::array<KSFixed, 2>{7, 7}));
  EXPECT_FALSE(GXFntSvrGetPrintFont(handle + 100, {}, nullptr, 0));
}

// A Type 3 font without the procedure of a glyph draws nothing for it, and that is no font problem.
TEST_F(FontServer, Type3FontsHaveNoFontWarnings) {
  Open(
      {"<</Subtype/Type3/Widths[1 1]/FirstChar 65/FontBBox[0 0 1 1]/FontMatrix[1 0 0 1 0 0]"
       "/Encoding<</Differences[65/a/nothere]>>/CharProcs<</a 2 0 R>>>>",
       StreamObject({})});
  std::vector<uint32_t> codes;
  const KSExternalWarningProc handler = [](uint32_t, uint32_t, void*, uint32_t, uint16_t,
                                           void* details, void* out) {
    static_cast<std::vector<uint32_t>*>(out)->push_back(
        static_cast<KSFontWarningDetails*>(details)->code);
  };
  KSExternalWarningAddHandler(handler, kKSWarningFont, &codes);
  GlyphOf(Font(1), "B");
  PDFontGetBinding(Font(1))->ReportWarnings(AsBytes("B"));
  EXPECT_EQ(codes, std::vector<uint32_t>{});
  KSExternalWarningRemoveHandler(handler, &codes);
}

TEST(UserCache, ReadsWhatItWritesAndRefusesDamage) {
  PDUserCache cache;
  EXPECT_EQ(cache.Write(),
            "4\n0\n0\n0\0"
            "0\0"
            "0\0"
            "0\0"
            "0\0"
            "0\0"
            "0\0"
            "0\0"sv);
  cache.AddFont("One", FontTechnology::kTrueType, "id", false);
  cache.AddFont("Two", FontTechnology::kType1, "id", false);
  cache.AddFont("", FontTechnology::kType1, "", false);
  cache.SetBlob(1, AsBytes("data"));
  const String file = cache.Write();

  PDUserCache read;
  for (size_t size = 0; size < file.size(); ++size) EXPECT_FALSE(read.Read(file.substr(0, size)));
  EXPECT_FALSE(read.Read(String(file).replace(file.find("One\n1\n0"), 7, "One\n1\n2")));
  EXPECT_FALSE(read.Read("4\n4000000000\n"));
  ASSERT_TRUE(read.Read(file));
  EXPECT_EQ(*read.GetFontID("One", FontTechnology::kAny), "id");
  EXPECT_FALSE(read.FindFont("One", FontTechnology::kType1));
  EXPECT_EQ(read.Write(), file);
}

TEST(UserCache, AFileThatIsNotWholeKeepsOnlyWhatCameBeforeTheDamage) {
  PDUserCache cache;
  cache.AddFont("One", FontTechnology::kTrueType, "id", false);
  cache.SetBlob(1, AsBytes("data"));
  const String file = cache.Write();
  const auto has_one = [](const PDUserCache& read) {
    return read.FindFont("One", FontTechnology::kTrueType) != nullptr;
  };

  PDUserCache read;
  ASSERT_TRUE(read.Read(file));
  // Of another version, or without a count of identities: nothing changes.
  EXPECT_FALSE(read.Read(String(file).replace(0, 1, "3")));
  EXPECT_FALSE(read.Read("4\n"));
  EXPECT_TRUE(has_one(read));
  // Ending among the data slots: the names stay.
  EXPECT_FALSE(read.Read(file.substr(0, file.find("4\0data"sv) + 4)));
  EXPECT_TRUE(has_one(read));
  EXPECT_TRUE(read.GetBlob(1).empty());
  // A name of no length, or no count of names: no names are left.
  EXPECT_FALSE(read.Read("4\n1\n2\0id1\n0 \n1\n0\n"sv));
  EXPECT_FALSE(has_one(read));
  EXPECT_TRUE(read.identities().empty());
  ASSERT_TRUE(read.Read(file));
  EXPECT_FALSE(read.Read(file.substr(0, file.find("One") - 4)));
  EXPECT_FALSE(has_one(read));
}

constexpr auto kFindsNothing = [](std::string_view, FontTechnology) -> const FontFile* {
  return nullptr;
};

TEST(UserCache, AFamilyNameIsFiledOnlyForTheStylesThatMayStandForIt) {
  struct Case {
    const char* style;
    std::optional<String> filed_as;
    bool replaceable;
  };
  const Case cases[] = {{"Regular", "TestSans", true},
                        {"Bold", "TestSans,Bold", true},
                        {"Bold Italic", "TestSans,BoldItalic", true},
                        {"Light", "TestSans", false},
                        {"", std::nullopt, false},
                        {"Book", std::nullopt, false},
                        {"Condensed", std::nullopt, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    const String style = CleanFontName(c.style);
    const FontFile file{.names = {.postscript = "TestSans-" + style,
                                  .family = "Test Sans",
                                  .style = c.style,
                                  .full = "Test Sans Text " + String(c.style)},
                        .technology = FontTechnology::kTrueType};
    PDUserCache cache;
    RecordFontNames(cache, file, kFindsNothing);
    EXPECT_TRUE(cache.FindFont("TestSans-" + style, FontTechnology::kTrueType));
    const PDUserCache::Entry* family =
        cache.FindFont(c.filed_as.value_or("TestSans"), FontTechnology::kTrueType);
    EXPECT_EQ(family != nullptr, c.filed_as.has_value());
    if (family) {
      EXPECT_EQ(family->replaceable, c.replaceable);
    }
  }
}

TEST(UserCache, ANameMadeOfAFamilyIsCutToItsBuffer) {
  const String family(300, 'f');
  for (const char* style : {"Regular", "Bold"}) {
    const FontFile file{.names = {.postscript = "P", .family = family, .style = style},
                        .technology = FontTechnology::kTrueType};
    PDUserCache cache;
    RecordFontNames(cache, file, kFindsNothing);
    const PDUserCache::Entry* entry = cache.FindFont(family.substr(0, 255), FontTechnology::kAny);
    ASSERT_TRUE(entry) << style;
    EXPECT_TRUE(entry->replaceable);
  }
  const FontFile file{.names = {.postscript = "P", .family = "@Test Sans", .style = "Bold"},
                      .technology = FontTechnology::kTrueType};
  PDUserCache cache;
  RecordFontNames(cache, file, kFindsNothing);
  EXPECT_TRUE(cache.FindFont("TestSans,Bold", FontTechnology::kTrueType));
}

TEST(UserCache, ANameFiledTwiceGoesToTheFontThatTheSetFindsByIt) {
  const auto face = [](String postscript, String full, String style) {
    return FontFile{.names = {.postscript = std::move(postscript),
                              .family = "Test Sans",
                              .style = std::move(style),
                              .full = std::move(full)},
                    .technology = FontTechnology::kTrueType};
  };
  const FontFile medium = face("TestSans-Medium", "Test Sans Medium", "Medium");
  const FontFile bearer = face("TestSans", "Test Sans", "Book");
  for (const FontFile* found : {&bearer, &medium, static_cast<const FontFile*>(nullptr)}) {
    PDUserCache cache;
    const auto find = [&](std::string_view name, FontTechnology kind) {
      return name == "TestSans" && kind == FontTechnology::kTrueType ? found : nullptr;
    };
    RecordFontNames(cache, medium, find);
    RecordFontNames(cache, bearer, find);
    const String expected = (found ? *found : medium).Identity();
    EXPECT_EQ(*cache.GetFontID("TestSans", FontTechnology::kTrueType), expected);
  }
}

// The first run finds no file, which is no fault; a file that is there and cannot be read is one.
TEST(UserCache, AFileThatCannotBeReadIsReported) {
  const test::TempFolder folder;
  test::WriteFile(folder / "empty", "");
  static std::vector<std::string> heard;
  current_thread->globals->assert_hook =
      +[](const char*, int32_t, const char* expression) { heard.emplace_back(expression); };
  const std::tuple<std::string, size_t> cases[] = {{folder / "missing", 0},
                                                   {folder / "missing/cache", 0},
                                                   {folder / "empty", 0},
                                                   {folder.path(), 1}};
  for (const auto& [file, reports] : cases) {
    heard.clear();
    GXFntSvrSetCacheFile(String(file));
    EXPECT_EQ(heard.size(), reports) << file;
  }
  current_thread->globals->assert_hook = nullptr;
  GXFntSvrSetCacheFile(String());
}

TEST(UserCache, IsSavedOnlyWhenTheInstalledFontsHaveChanged) {
  const test::TempFolder folder;
  const std::string path = folder / "cache";
  for (bool first : {true, false}) {
    GXFntSvrSetCacheFile(String(path));
    std::remove(path.c_str());
    EXPECT_TRUE(GXFntSvrFindFontByName("P052-Bold", FontTechnology::kType1));
    EXPECT_EQ(test::ReadFile(path).empty(), !first);
    test::RestartLibrary(test::InitData());
  }
}

}  // namespace
}  // namespace zolf
