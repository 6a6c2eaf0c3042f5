/*
 * Checks the font records of a document against small documents written as text. A test opens its
 * objects, takes fonts by object number, and compares what the font calls return for encodings,
 * widths, metrics, Unicode text and embedded programs. Problems show up in two ways: as a raised
 * error, or as a code in the document's log while a substitute value is used. Fonts of one
 * document share its encodings and its log, and records are made on first use, so the order in
 * which a test asks for fonts is often part of what it expects.
 */
#include <cstring>
#include <string>

#include "cmap/collections.h"
#include "fonts/encoding_record.h"
#include "fonts/font_document.h"
#include "fonts/font_program.h"
#include "fonts/font_table.h"
#include "fonts/metrics.h"
#include "fonts/os_font_properties.h"
#include "fonts/translation.h"
#include "fonts/width_interface.h"
#include "fonts/widths.h"
#include "glyphs/program_font.h"
#include "io/files/file.h"
#include "io/files/path_name.h"
#include "values/geometry/fixed.h"
#include "zolf/hft.h"

namespace zolf {
namespace {

using namespace std::literals;
using test::Descriptor;
using test::StreamObject;
using test::Type0Font;
using FontModel = test::FontDocument;
using Codes = std::vector<KSErrorCode>;

// Left open on purpose: each use adds its entries and the closing brackets.
const std::string kHelvetica = "<</Subtype/Type1/BaseFont/Helvetica";
const std::string kCIDFont = "/Subtype/CIDFontType0/BaseFont/Part" + Descriptor(4);

// Turns the translated bytes, high byte first, into UTF-16 units. A size of zero or below gives an
// empty string, and 64 bytes leave room for 32 units.
std::u16string UnicodeOf(PDFont font, std::string_view codes,
                         decltype(PDFontXlateToUCS)* xlate = PDFontXlateToUCS) {
  uint8_t out[64];
  const int32_t size =
      xlate(font, AsBytes(codes).data(), static_cast<int32_t>(codes.size()), out, sizeof out);
  std::u16string text;
  for (int32_t i = 0; i < size; i += 2) text += static_cast<char16_t>(out[i] << 8 | out[i + 1]);
  return text;
}

// In order: no Subtype, no BaseFont, a name of 134 characters, no descendant, and two descendants
// where one is allowed. None of them may leave a record behind in the document's font list.
TEST_F(FontModel, RefusesDictionariesThatAreNoFonts) {
  Open({"<</BaseFont/A>>", "<</Subtype/Type1>>",
        "<</Subtype/Type1/BaseFont/" + std::string(134, 'a') + ">>",
        "<</Subtype/Type0/BaseFont/A/DescendantFonts[]>>",
        "<</Subtype/Type0/BaseFont/A/DescendantFonts[5 0 R 5 0 R]>>"});
  for (uint32_t number = 1; number <= 5; ++number)
    EXPECT_RAISES(kErrBadFont, Font(number)) << number;
  EXPECT_TRUE(PDDocGetFontResources(doc).fonts.empty());
}

TEST_F(FontModel, NamesAndStyles) {
  Open({"<</Subtype/Type1/BaseFont/ABCDEF+Bold,Italic>>", "<</Subtype/MMType1/BaseFont/AMM_3_4>>",
        "<</Subtype/Type3>>", "<</Subtype/Type3>>"});
  // Asking twice for the same object gives the same record, not a second one.
  EXPECT_EQ(Font(1), Font(1));
  char name[4];
  // The return value is the length of the whole name, 18, though the buffer takes three characters
  // and the terminator.
  EXPECT_EQ(PDFontGetName(Font(1), name, sizeof name), 18);
  EXPECT_STREQ(name, "ABC");
  EXPECT_EQ(Font(1)->style, kStyleBold | kStyleItalic);
  EXPECT_EQ(Font(2)->name, "AMM_3_4_");
  // Fonts without a name are numbered as they are first asked for, not by object number, so object
  // 4 has to be asked for before object 3 here.
  EXPECT_EQ(Font(4)->name, "T3Font_0");
  EXPECT_EQ(Font(3)->name, "T3Font_1");
}

TEST_F(FontModel, ChoosesAndSharesEncodingIndexes) {
  const std::string symbolic = "<</Subtype/Type1/BaseFont/A" + Descriptor(4);
  Open({kHelvetica + ">>", symbolic + ">>",
        kHelvetica + "/Encoding<</BaseEncoding/WinAnsiEncoding>>>>",
        symbolic + "/Encoding<</Differences[]>>>>", kHelvetica + "/Encoding 8 0 R>>",
        kHelvetica + "/Encoding 8 0 R>>", kHelvetica + "/Encoding<</Differences[]>>>>",
        "<</Differences[32/space/Asmall 300/B]>>",
        kHelvetica + "/Encoding<</Differences[65/Agrave 66 67/Eacute]>>>>", "<</Differences[]>>",
        kHelvetica + "/Encoding 10 0 R>>", symbolic + "/Encoding 10 0 R>>"});
  uint32_t number = 0;
  // Fonts 5 and 6 name the same encoding object and share index 5. Font 7 has a direct dictionary
  // and gets the next index, 6. The symbolic fonts 2 and 4 stay at -1, the built-in encoding, even
  // where there is an empty Differences array.
  for (int32_t index : {3, -1, 2, -1, 5, 5, 6})
    EXPECT_EQ(PDFontGetEncodingIndex(Font(++number)), index);
  // Once an encoding object has a record, every font that names it shares that record.
  const int32_t shared = PDFontGetEncodingIndex(Font(11));
  EXPECT_EQ(shared, 7);
  EXPECT_EQ(PDFontGetEncodingIndex(Font(12)), shared);
  EXPECT_EQ(PDFontAcquireEncodingArray(Font(2)), nullptr);
  EXPECT_EQ(PDFontGetEncodingRec(Font(5))->char_set, kPDExpertCharSet);
  // A code must be followed by a name, or the rest is not read.
  const PDEncodingRec& codes_twice = *PDFontGetEncodingRec(Font(9));
  EXPECT_STREQ(codes_twice.names[65], "Agrave");
  EXPECT_EQ(codes_twice.names[67], nullptr);

  // The acquired array must stay valid after the document is closed, until it is released.
  // Differences start at 32 with space, so Asmall is at 33, and a code that they leave alone, such
  // as 39, keeps its standard name.
  const char* const* names = PDFontAcquireEncodingArray(Font(5));
  PDDocClose(doc);
  EXPECT_STREQ(names[33], "Asmall");
  EXPECT_STREQ(names[39], "quoteright");
  EXPECT_EQ(names[66], nullptr);
  PDFontEncodingArrayRelease(names);
}

TEST_F(FontModel, AnEmbeddedCMapNeedsItsTypeCollectionAndLength) {
  const std::string info = "/CIDSystemInfo<</Registry(" + std::string(format_names::kRegistry) +
                           ")/Ordering(Identity)/Supplement 0>>";
  // This text is 17 bytes long. Object 6 gives that length as the real number 17.0 and is refused,
  // while object 8 gives it through a reference to object 9 and is accepted. Object 7 lacks the
  // collection.
  const std::string cmap = "begincmap endcmap";
  Open({Type0Font("5 0 R", "Identity", kCIDFont), Type0Font("6 0 R", "Identity", kCIDFont),
        Type0Font("7 0 R", "Identity", kCIDFont), Type0Font("8 0 R", "Identity", kCIDFont),
        StreamObject(AsBytes(cmap), "/Type/CMap" + info),
        "<</Type/CMap" + info + "/Length 17.0>>stream\n" + cmap + "\nendstream",
        StreamObject(AsBytes(cmap), "/Type/CMap"),
        "<</Type/CMap" + info + "/Length 9 0 R>>stream\n" + cmap + "\nendstream", "17",
        kHelvetica + "/Encoding 5 0 R>>", kHelvetica + "/Encoding 5 0 R>>",
        kHelvetica + "/Encoding 7 0 R>>", Type0Font("5 0 R", "Identity", kCIDFont)});
  // Indexes are handed out as fonts are asked for, so the sequence matters: font 1 takes the
  // first, font 4 the second and font 10 the third. Font 13 comes later but finds the record that
  // font 1 made, because both are composite and name object 5.
  EXPECT_EQ(PDFontGetEncodingIndex(Font(1)), kPDFirstDocumentEncoding);
  EXPECT_EQ(PDFontGetEncodingIndex(Font(2)), kPDBuiltInEncoding);
  EXPECT_EQ(PDFontGetEncodingIndex(Font(4)), kPDFirstDocumentEncoding + 1);
  EXPECT_EQ(PDFontGetEncodingIndex(Font(3)), kPDBuiltInEncoding);
  // A simple font gives a CMap stream a record of its own, which simple fonts share; its glyph
  // names are those of the font's character set.
  EXPECT_EQ(PDFontGetEncodingIndex(Font(10)), kPDFirstDocumentEncoding + 2);
  EXPECT_EQ(PDFontGetEncodingIndex(Font(11)), kPDFirstDocumentEncoding + 2);
  EXPECT_EQ(PDFontGetEncodingIndex(Font(13)), kPDFirstDocumentEncoding);
  EXPECT_EQ(PDFontGetEncodingIndex(Font(12)), kPDStandardEncoding);
  EXPECT_STREQ(PDFontGetEncodingRec(Font(10))->GlyphName(39), "quoteright");
  EXPECT_NE(PDFontGetEncodingRec(Font(13))->cmap, nullptr);
}

TEST_F(FontModel, SimpleWidthsComeFromTheFontOrFromTheStandardFonts) {
  Open({"<</Subtype/TrueType/BaseFont/Arial,Bold/Encoding/WinAnsiEncoding>>",
        "<</Subtype/Type1/BaseFont/A/FirstChar 32/LastChar 34/Widths[250 "
        "500.5]/Encoding/WinAnsiEncoding" +
            Descriptor(32, "/MissingWidth 100") + ">>",
        "<</Subtype/Type3/FirstChar 65/LastChar 65/Widths[1024]/FontMatrix[0.00048828125 0 0 1 7 "
        "0]>>",
        kHelvetica + "/FirstChar 0/LastChar 256/Widths[1]>>",
        // A subset tag on a font that is not embedded still names the standard face; a tag of
        // five capitals is part of the name.
        "<</Subtype/Type1/BaseFont/ABCDEF+Helvetica-Bold>>",
        "<</Subtype/Type1/BaseFont/ABCDE+Helvetica-Bold>>"});
  // Arial,Bold counts as Helvetica-Bold, whose b is 611 wide.
  EXPECT_FLOAT_EQ(WidthOf(Font(1), "b"), 0.611f);
  EXPECT_FLOAT_EQ(WidthOf(Font(1), "\xC6"), 1);
  // Code 33 is the second entry from FirstChar 32, so 500.5. Code 34 lies within LastChar, but the
  // array has no third entry, so MissingWidth is used.
  EXPECT_FLOAT_EQ(WidthOf(Font(2), "!"), 0.5005f);
  EXPECT_FLOAT_EQ(WidthOf(Font(2), "\""), 0.1f);
  uint16_t widths[256];
  PDFontGetWidths(Font(2), widths);
  // In WinAnsiEncoding code 160 is a space too and takes the width of code 32.
  EXPECT_EQ(widths[160], 250);
  // Type 3 widths are scaled by the font matrix, not by a thousandth: 1024 times 1/2048 is 0.5.
  EXPECT_FLOAT_EQ(WidthOf(Font(3), "A"), 0.5f);
  EXPECT_EQ(Logged(), Codes{});
  // LastChar 256 is beyond a one-byte code, so the font's widths are dropped and logged, and the
  // standard W of 944 is used. The log must not grow for the two fonts after this one.
  EXPECT_FLOAT_EQ(WidthOf(Font(4), "W"), 0.944f);
  EXPECT_EQ(Logged(), Codes{kErrBadFontWidths});
  EXPECT_FLOAT_EQ(WidthOf(Font(5), "l"), 0.278f);
  EXPECT_EQ(Logged(), Codes{kErrBadFontWidths});
  EXPECT_FLOAT_EQ(WidthOf(Font(6), "l"), 0.222f);
  EXPECT_EQ(Logged(), Codes{kErrBadFontWidths});
}

// Hosts get the widths as fixed-point numbers, and whole widths are rounded from those: 1.5 is
// 98/65536 of a unit, just under the half.
TEST_F(FontModel, WholeWidthsAreRoundedFromTheFixedPointWidths) {
  // 2.5 goes the other way from 1.5: it is 163.84 sixty-five-thousandths, kept as 164, which is
  // 2.502 and rounds up to 3.
  Open({"<</Subtype/Type1/BaseFont/A/FirstChar 65/LastChar 70/Widths[1.5 2.5 0.7 333.3 500.5 0.3]" +
        Descriptor(32) + ">>"});
  constexpr uint16_t kExpected[] = {1, 3, 1, 333, 501, 0};
  uint16_t table[256];
  PDFontGetWidths(Font(1), table);
  _t_PDWidth* widths = PDFontAcquireWidths(Font(1));
  const uint8_t codes[] = {'A', 'B', 'C', 'D', 'E', 'F'};
  const uint8_t* text = codes;
  int32_t left = sizeof codes;
  for (size_t i = 0; i < std::size(kExpected); ++i) {
    EXPECT_EQ(table['A' + i], kExpected[i]) << i;
    // Each call moves the text pointer on by one character and lowers the count, so the loop walks
    // through the six codes.
    EXPECT_EQ(widths->procs->thousandths(widths, &text, &left), kExpected[i]) << i;
  }
  // The loop has used up the text, so pointer and count are set back to read the A again.
  text = codes;
  left = 1;
  EXPECT_EQ(widths->procs->float_width(widths, &text, &left), 98 / 65536.0f);
  widths->procs->release(widths);
}

// A standard font's missing width is that of its space, as its widths have it.
TEST_F(FontModel, StandardFontsMissWithTheWidthOfTheirSpace) {
  Open({kHelvetica + ">>", "<</Subtype/Type1/BaseFont/Courier>>",
        "<</Subtype/Type1/BaseFont/Symbol>>", "<</Subtype/TrueType/BaseFont/TimesNewRoman,Bold>>"});
  // Helvetica, Courier, Symbol and Times-Bold, the face that TimesNewRoman,Bold stands for. The
  // same number must show up both in the metrics and at code 32 of the widths.
  const int16_t expected[] = {278, 600, 250, 250};
  for (uint32_t number = 1; number <= 4; ++number) {
    PDFontMetricsRec metrics;
    PDFontGetMetrics(Font(number), &metrics, sizeof metrics);
    EXPECT_EQ(metrics.missingWidth, expected[number - 1]) << number;
    uint16_t widths[256];
    PDFontGetWidths(Font(number), widths);
    EXPECT_EQ(widths[0x20], expected[number - 1]) << number;
  }
}

// Below the space ZapfDingbats has no width to stand in for a code it lacks; Symbol takes the
// space's width.
TEST_F(FontModel, StandardSymbolWidthsBelowTheSpace) {
  Open({"<</Subtype/Type1/BaseFont/ZapfDingbats>>",
        "<</Subtype/Type1/BaseFont/ZapfDingbats/Encoding<</Differences[1/a1 2/nosuchglyph]>>>>",
        "<</Subtype/Type1/BaseFont/Symbol>>"});
  // In the second font Differences puts a1, the glyph that the font's own encoding has at 33, at
  // code 1, so that code gets the width of 33. A name that the font lacks gives 0, as does the
  // unnamed code 3.
  uint16_t zapf[256], named[256], symbol[256];
  PDFontGetWidths(Font(1), zapf);
  PDFontGetWidths(Font(2), named);
  PDFontGetWidths(Font(3), symbol);
  EXPECT_EQ(std::tuple(zapf[0], zapf[31], zapf[32]), std::tuple(0, 0, 278));
  EXPECT_NE(zapf[33], 0);
  EXPECT_EQ(std::tuple(named[1], named[2], named[3]), std::tuple(zapf[33], 0, 0));
  EXPECT_EQ(std::tuple(symbol[0], symbol[31]), std::tuple(250, 250));
}

// The built-in metrics that a plug-in asks for by name: each code takes the glyph of the font's own
// encoding, and ZapfDingbats has nothing to give the codes below its first glyph.
TEST(StandardFontMetrics, EachCodeTakesTheGlyphOfTheFontsOwnEncoding) {
  // These calls need no document, since the standard metrics are built in.
  PDFontMetricsRec metrics;
  uint16_t widths[256];
  PDGetStdFontMetricsAndWidths("ZapfDingbats", &metrics, widths);
  EXPECT_EQ(metrics.missingWidth, 0);
  EXPECT_EQ(std::tuple(widths[0], widths[31], widths[32], widths[33]), std::tuple(0, 0, 278, 974));
  EXPECT_EQ(std::tuple(widths[127], widths[255]), std::tuple(0, 0));  // no glyph at these codes

  PDGetStdFontMetricsAndWidths("Symbol", &metrics, widths);
  EXPECT_EQ(std::tuple(metrics.missingWidth, widths[0], widths[65]), std::tuple(250, 250, 722));
  EXPECT_EQ(widths[127], 0);

  // PDFDocEncoding names the Latin codes; where it has no name, the font's StandardEncoding glyph
  // stands (guilsinglright at 0xAD), and nothing where that has none either.
  PDGetStdFontMetricsAndWidths("Helvetica", &metrics, widths);
  EXPECT_EQ(std::tuple(metrics.missingWidth, widths[0], widths[0x18], widths[65]),
            std::tuple(278, 278, 333, 667));
  EXPECT_EQ(std::tuple(widths[0x7f], widths[0x9f], widths[0xad]), std::tuple(0, 0, 333));
  // In Courier code 0x7f has the full 600, although Helvetica gives 0 there.
  PDGetStdFontMetricsAndWidths("Courier", &metrics, widths);
  EXPECT_EQ(std::tuple(metrics.missingWidth, widths[0], widths[0x7f], widths[0xad]),
            std::tuple(600, 600, 600, 600));
  // An unknown name is an error here; no other face is put in its place.
  EXPECT_RAISES(kErrBadParameter, PDGetStdFontMetricsAndWidths("Bogus", &metrics, widths));
}

TEST_F(FontModel, ACharacterRangeBeyondSixteenBitsIsLoggedAsARangeError) {
  // The error itself is logged, not the font's bad widths, and the standard widths stand in.
  Open({kHelvetica + "/FirstChar 40000/LastChar 40001/Widths[1 2]>>",
        kHelvetica + "/FirstChar -40000/LastChar 0/Widths[1]>>",
        kHelvetica + "/FirstChar 65/LastChar 66/Widths[500]" +
            Descriptor(32, "/MissingWidth 100000") + ">>",
        kHelvetica + "/FirstChar 65/LastChar 66/Widths[500]" +
            Descriptor(32, "/MissingWidth -40000") + ">>"});
  EXPECT_FLOAT_EQ(WidthOf(Font(1), "W"), 0.944f);
  EXPECT_FLOAT_EQ(WidthOf(Font(2), "W"), 0.944f);
  // A missing width that no 16-bit metric holds is refused rather than cut to 16 bits.
  for (const int font : {3, 4}) {
    // The whole set of widths is given up, not just the missing width: A has 500 in the array but
    // comes out as the standard 667. Code 0 then gets the width of the standard space, 278.
    EXPECT_FLOAT_EQ(WidthOf(Font(font), "A"), 0.667f) << font;
    uint16_t widths[256];
    PDFontGetWidths(Font(font), widths);
    EXPECT_EQ(widths[66], 667) << font;
    EXPECT_EQ(widths[0], 278) << font;
  }
  EXPECT_EQ(Logged(), (Codes{kErrNumberOutOfRange, kErrNumberOutOfRange, kErrNumberOutOfRange,
                             kErrNumberOutOfRange}));
}

TEST_F(FontModel, TheFontPurgeFreesWidthsThatNothingElseHolds) {
  Open({kHelvetica + ">>", kHelvetica + "/FirstChar 32/LastChar 33/Widths[250 333]>>"});
  // Nothing has been loaded yet and the budget is large, so no bytes are given back.
  EXPECT_FALSE(PDDocPurgeFontStoreCache(doc, 1 << 20));
  // This reference keeps the widths of font 1 in use during the purge, whereas those of font 2 are
  // held by the font's record alone.
  const Ref<FontWidths> held = PDFontGetFontWidths(Font(1));
  WidthOf(Font(2), " ");
  ASSERT_TRUE(Font(2)->widths);
  // A budget of 0 still frees what is free; the answer tells whether it gave bytes back.
  EXPECT_TRUE(PDDocPurgeFontStoreCache(doc, 0));
  EXPECT_EQ(Font(1)->widths, held);
  EXPECT_FALSE(Font(2)->widths);
  // Under an unlimited budget nothing has to go, so the answer is false.
  EXPECT_FALSE(PDDocPurgeFontStoreCache(doc, UINT64_MAX));
  // The freed widths are built again when they are next asked for.
  EXPECT_FLOAT_EQ(WidthOf(Font(2), "!"), 0.333f);
}

// The purge also frees the shared encodings that no font holds any more, and they come back the
// same when a font asks for them again; one that a font holds stays.
TEST_F(FontModel, TheFontPurgeFreesSharedEncodingsThatNoFontHolds) {
  Open({kHelvetica + "/Encoding<</Differences[65/B]>>>>", kHelvetica + "/Encoding 3 0 R>>",
        "<</Differences[65/C]>>"});
  const DocResourcesRec& resources = PDDocGetFontResources(doc);
  // Each font takes a record of its own, font 1 in slot 0 and font 2 in slot 1.
  for (const uint32_t number : {1u, 2u}) PDFontAcquireEncodingRec(Font(number));
  ASSERT_EQ(resources.encodings.size(), 2u);
  // Font 1 gives up its hold on the encoding, which leaves that record free for the purge; font 2
  // keeps its own.
  PDFontFreeMemory(Font(1));
  EXPECT_TRUE(PDDocPurgeFontStoreCache(doc, 0));
  EXPECT_FALSE(resources.encodings[0]);
  EXPECT_TRUE(resources.encodings[1]);
  EXPECT_STREQ(PDFontAcquireEncodingRec(Font(1))->GlyphName('A'), "B");
  EXPECT_STREQ(PDFontAcquireEncodingRec(Font(2))->GlyphName('A'), "C");
  // The purge empties the slot but does not remove it, so the record comes back under the same
  // index and the other indexes stay valid.
  EXPECT_EQ(resources.encodings[0], Font(1)->encoding);

  // So does the font server's encoding of a font once the font is no longer bound.
  PDFontRealize(Font(1), false);
  ASSERT_EQ(resources.server.encodings.size(), 1u);
  // The font is still bound, so its server encoding must survive this purge. Once it is unbound
  // the next purge empties the entry, but its key stays in the map and the next binding fills it
  // again.
  PDDocPurgeFontStoreCache(doc, 0);
  EXPECT_TRUE(resources.server.encodings.begin()->second);
  PDFontUnrealize(Font(1));
  EXPECT_TRUE(PDDocPurgeFontStoreCache(doc, 0));
  EXPECT_FALSE(resources.server.encodings.begin()->second);
  PDFontRealize(Font(1), false);
  EXPECT_TRUE(resources.server.encodings.begin()->second);
}

TEST_F(FontModel, CIDWidthsKeepWhatIsSoundAndStopAtTheLastCID) {
  const PDFont font = OpenFont({Type0Font(
      "/Identity-V", "Identity",
      kCIDFont + "/W[1[500 600] 10 20 300 65535 2000000000 700]/W2[2[-900 250 800] 5[1 2 3 4]]")});
  // CID 2 is the second entry of the list that starts at 1. CID 3 is in no entry and gets the
  // default of 1000. The last range claims to run to 2000000000 and is cut at CID 65535, which
  // keeps its 700; the bad data is logged once.
  EXPECT_FLOAT_EQ(WidthOf(font, "\0\2"sv), 0.6f);
  EXPECT_FLOAT_EQ(WidthOf(font, "\0\3"sv), 1);
  EXPECT_FLOAT_EQ(WidthOf(font, "\xFF\xFF"), 0.7f);
  EXPECT_EQ(Logged(), Codes{kErrBadFontWidths});

  _t_PDWidth* widths = PDFontAcquireWidths(font);
  PDDocPurgeFontStoreCache(doc, UINT64_MAX);
  // Two-byte codes for CIDs 2 and 10, then a lone byte that is half a code.
  const uint8_t codes[] = {0, 2, 0, 10, 7};
  const uint8_t* text = codes;
  int32_t left = sizeof codes;
  // Identity-V writes downward, so the advance is the vertical one that W2 gives for CID 2.
  EXPECT_EQ(widths->procs->thousandths(widths, &text, &left), -900);
  float displacement;
  KSFloatPoint position;
  // CID 10 has no entry in W2. The default displacement is -1, and the position is half its width
  // of 300 across, 0.15, and 0.88 up.
  widths->procs->float_vertical(widths, &text, &left, &displacement, &position);
  // As kept in 16.16 fixed point: 0.15 and 0.88 are 9830 and 57672 sixty-five-thousandths.
  EXPECT_EQ(std::tuple(displacement, position.x, position.y),
            std::tuple(-1.0f, 9830 / 65536.0f, 57672 / 65536.0f));
  // The trailing half code must be consumed too, or a caller that loops until nothing is left
  // would not end.
  widths->procs->fixed_width(widths, &text, &left);
  EXPECT_EQ(left, 0);
  widths->procs->release(widths);

  KSFixedRect box;
  // For vertical writing the descriptor's box is moved to the vertical origin at 500,880: the left
  // edge 0 becomes -500 and the top 800 becomes -80.
  PDFontGetBBox(font, &box);
  EXPECT_EQ(KSFixedRoundToInt(box.left), -500);
  EXPECT_EQ(KSFixedRoundToInt(box.top), -80);
}

// A box that is none takes the default of the direction that the encoding names. A composite font
// is as sound as its worst descendant: one without a box leaves it the default of a font without.
TEST_F(FontModel, BoundingBoxesFallBackByDirectionAndWithAnyDescendant) {
  // The left edge, 500, is beyond the right one, 100, so this is no box.
  const std::string bad_box = "/FontDescriptor<</Flags 32/FontBBox[500 0 100 900]>>";
  const std::string no_box = "/Subtype/CIDFontType2/BaseFont/Part/FontDescriptor<</Flags 4>>";
  const std::string wide_box =
      "/Subtype/CIDFontType2/BaseFont/Wide/FontDescriptor<</Flags 4/FontBBox[-100 -300 500 900]>>";
  const auto two = [](const std::string& first, const std::string& second) {
    const std::string info = "<</CIDSystemInfo<</Registry(" + std::string(format_names::kRegistry) +
                             ")/Ordering(Identity)/Supplement 0>>";
    return "<</Subtype/Type0/BaseFont/Two/Encoding/Identity-H/DescendantFonts[" + info + first +
           ">>" + info + second + ">>]>>";
  };
  Open({"<</Subtype/TrueType/BaseFont/Across" + bad_box + ">>",
        "<</Subtype/TrueType/BaseFont/Down/Encoding/Identity-V" + bad_box + ">>",
        Type0Font("/Identity-V", "Identity", no_box), two(wide_box, no_box),
        two(kCIDFont, wide_box)});
  // Left, top, right and bottom. The last font has two sound descendants and gets the box around
  // both: 0 -200 1000 800 and -100 -300 500 900 together give -100 -300 1000 900.
  const std::tuple<int, int, int, int> expected[] = {{0, 1000, 1000, -500},
                                                     {-600, 100, 600, -1200},
                                                     {0, 1500, 1000, -500},
                                                     {0, 1500, 1000, -500},
                                                     {-100, 900, 1000, -300}};
  for (uint32_t number = 1; number <= std::size(expected); ++number) {
    KSFixedRect box;
    PDFontGetBBox(Font(number), &box);
    EXPECT_EQ(std::tuple(KSFixedRoundToInt(box.left), KSFixedRoundToInt(box.top),
                         KSFixedRoundToInt(box.right), KSFixedRoundToInt(box.bottom)),
              expected[number - 1])
        << number;
  }
  // The logged code joins the low 16 bits of the box error with the upper bits of the general font
  // error. Two fonts have the bad box, yet it is logged once.
  EXPECT_EQ(Logged(), Codes{(kErrBadFontBBox & 0xFFFF) | (kErrBadFont & ~0xFFFFu)});
}

// DW2 is read before W and W2, so a bad DW2 leaves no W read, and a bad W leaves DW2 standing.
TEST_F(FontModel, CIDWidthDefaultsAreReadBeforeTheWidthArrays) {
  Open({Type0Font("/Identity-H", "Identity", kCIDFont + "/DW2[1 2 3]/W[1[500]]"),
        Type0Font("/Identity-V", "Identity", kCIDFont + "/W[1[500] 7(x) 9]/DW2[800 -800]")});
  // CID 1 would be 0.5 by its W array; it is the default 1 because the three-number DW2 ended the
  // reading before W.
  EXPECT_FLOAT_EQ(WidthOf(Font(1), "\0\1"sv), 1);
  _t_PDWidth* widths = PDFontAcquireWidths(Font(2));
  const uint8_t codes[] = {0, 1};
  const uint8_t* text = codes;
  int32_t left = sizeof codes;
  float displacement;
  KSFloatPoint position;
  // The x position of 0.25 is half of the 500 that W gives CID 1, so the entry in front of the bad
  // one was kept.
  widths->procs->float_vertical(widths, &text, &left, &displacement, &position);
  // 0.8 as kept in 16.16 fixed point.
  constexpr float kKept = 52429 / 65536.0f;
  EXPECT_EQ(std::tuple(displacement, position.x, position.y), std::tuple(-kKept, 0.25f, kKept));
  widths->procs->release(widths);
  EXPECT_FALSE(Logged().empty());
}

TEST_F(FontModel, MetricsAreRepairedAndCanBeWritten) {
  Open(
      {"<</Subtype/Type1/BaseFont/A/FontDescriptor<</FontBBox[0 0 0 0]/ItalicAngle -100/CapHeight "
       "5000>>>>",
       kHelvetica + ">>", "<</Subtype/TrueType/BaseFont/Other>>"});
  PDFontMetricsRec metrics;
  PDFontGetMetrics(Font(1), &metrics, sizeof metrics);
  EXPECT_EQ(metrics.flags, kPDFontNonsymbolic | kPDFontSerif | kPDFontItalic);
  // Values that no font could have are replaced instead of refused: the angle of -100 becomes -13
  // and the cap height of 5000 becomes 900.
  EXPECT_EQ(std::tuple(metrics.italicAngle, metrics.capHeight, metrics.stemV, metrics.descent),
            std::tuple(-13, 900, 100, -800));
  // This font has neither a descriptor nor a standard name, so there are no metrics to repair.
  EXPECT_RAISES(kErrBadFont, PDFontGetMetrics(Font(3), &metrics, sizeof metrics));
  EXPECT_EQ(Logged().size(), 1u) << "one problem a document";

  PDFontGetMetrics(Font(2), &metrics, sizeof metrics);
  EXPECT_EQ(metrics.ascent, 718);
  metrics.ascent = 700;
  // Setting metrics changes both the record that the font keeps and the document: the font had no
  // descriptor, and now has one with the new Ascent.
  PDFontSetMetrics(Font(2), &metrics, sizeof metrics);
  EXPECT_EQ(PDFontGetDefaultMetrics(Font(2)).ascent, 700);
  EXPECT_EQ(PDFontGetDescriptor(Font(2)).FindInt(atoms::Ascent), 700);
}

// A font without a descriptor whose name has no standard metrics still draws: the Helvetica face
// of its style stands in. A caller asking for the font's own metrics is told it has none.
TEST_F(FontModel, HelveticaStandsInForMetricsThatAFontLacks) {
  Open({"<</Subtype/TrueType/BaseFont/Tahoma>>", "<</Subtype/Type1/BaseFont/Arial-BoldMT>>",
        "<</Subtype/Type1/BaseFont/Garamond-BoldItalic>>",
        "<</Subtype/TrueType/BaseFont/X,Italic>>", "<</Subtype/Type1/BaseFont/Bold>>"});
  // Italic angle, stem width and the nonsymbolic and italic flags. The stem tells the weight: 88
  // is regular, 140 is bold. A font whose whole name is Bold has no style part in it and counts as
  // regular.
  const std::tuple<int, int, int> expected[] = {
      {0, 88, 32}, {0, 140, 32}, {-12, 140, 32 | 64}, {-12, 88, 32 | 64}, {0, 88, 32}};
  for (uint32_t number = 1; number <= 5; ++number) {
    const PDFontMetricsRec& metrics = PDFontGetDefaultMetrics(Font(number));
    EXPECT_EQ(std::tuple(metrics.italicAngle, metrics.stemV, metrics.flags & (32 | 64)),
              expected[number - 1])
        << number;
    EXPECT_NE(PDFontRealize(Font(number), false), 0u) << number;
    PDFontMetricsRec own;
    EXPECT_RAISES(kErrBadFont, PDFontGetMetrics(Font(number), &own, sizeof own)) << number;
  }
  EXPECT_EQ(Logged().size(), 1u) << "one problem a document";

  // Metrics given by a caller are the font's own from then on.
  PDFontMetricsRec metrics = PDFontGetDefaultMetrics(Font(1));
  metrics.ascent = 700;
  PDFontSetMetrics(Font(1), &metrics, sizeof metrics);
  PDFontMetricsRec own;
  PDFontGetMetrics(Font(1), &own, sizeof own);
  EXPECT_EQ(std::tuple(own.ascent, own.stemV), std::tuple(700, 88));
}

TEST_F(FontModel, TranslatesToUnicode) {
  Open(
      {kHelvetica + "/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[1/fi/alpha/nonsense]>>>>",
       Type0Font("/90ms-RKSJ-H", "Japan1", kCIDFont),
       Type0Font("/Identity-H", "Identity", kCIDFont, "/ToUnicode 4 0 R"),
       StreamObject(AsBytes("1 beginbfrange <0001> <0009> <0416> endbfrange"))});
  // Code 3 has a glyph name with no Unicode value and becomes a space. The plain call gives the
  // single ligature character for fi, while the Ex call below spells it out as two letters.
  EXPECT_EQ(UnicodeOf(Font(1), "A\x80\1\2\3"), u"A€ﬁα ");
  EXPECT_EQ(UnicodeOf(Font(1), "\x80\1", PDFontXlateToUCSEx), u"€fi");
  // Codes of one and two bytes are mixed: A is one byte, and each of the Japanese characters takes
  // two.
  EXPECT_EQ(UnicodeOf(Font(2), "A\x93\xFA\x96\x7B"), u"A日本");
  // The range starts at code 1 with U+0416, so code 2 is one further, U+0417.
  EXPECT_EQ(UnicodeOf(Font(3), "\0\2\0\1"sv), u"ЗЖ");
  EXPECT_EQ(PDFontGetScript(Font(2)), kKSScriptJapanese);

  uint8_t out[4];
  EXPECT_EQ(PDFontXlateToScript(Font(2), kScriptUnicode, AsBytes("\x93\xFA"), out), 2);
  // This call writes the low byte first, unlike PDFontXlateToUCS, whose bytes come high byte
  // first.
  EXPECT_EQ(out[0] | out[1] << 8, u'日');
  EXPECT_RAISES(kErrBadParameter, PDFontXlateToScript(Font(2), kKSScriptKorean, AsBytes("A"), out));
}

TEST_F(FontModel, ScriptComesFromTheLanguageAndTranslationStaysWithinIt) {
  const std::string differences = "/Encoding<</Differences[1/A]>>";
  Open({kHelvetica + differences + Descriptor(32, "/Lang/ru") + ">>",
        kHelvetica + differences + Descriptor(32, "/Lang/xy") + ">>",
        kHelvetica + differences + Descriptor(32, "/Lang/el") + ">>",
        Type0Font("/Identity-H", "Identity", kCIDFont), kHelvetica + ">>",
        kHelvetica + differences + "/ToUnicode 7 0 R>>",
        StreamObject(AsBytes("1 beginbfrange <01> <7f> <0001> endbfrange"))});
  EXPECT_EQ(PDFontComputeScript(Font(1)), kKSScriptCyrillic);
  // PDFontComputeScript says when it cannot tell; PDFontGetScript turns that into Roman, so its
  // callers get a script they can use.
  EXPECT_EQ(PDFontComputeScript(Font(2)), kKSScriptUnknown);
  EXPECT_EQ(PDFontGetScript(Font(2)), kKSScriptRoman);
  EXPECT_EQ(PDFontComputeScript(Font(4)), kKSScriptUnknown);
  EXPECT_EQ(PDFontGetScript(Font(4)), kKSScriptRoman);
  EXPECT_EQ(PDFontGetScript(Font(5)), kKSScriptRoman);
  // A font with a ToUnicode map counts as Unicode, whatever its encoding is.
  EXPECT_EQ(PDFontGetScript(Font(6)), kScriptUnicode);
  // Finding the script must not bind the font to a font program.
  EXPECT_FALSE(PDFontIsRealized(Font(6)));

  uint8_t out[8]{};
  // With an empty output the call measures: two characters take four bytes of Unicode. For a
  // font's own script nothing is translated, so measuring gives 0, while a real buffer receives
  // the bytes unchanged.
  EXPECT_EQ(PDFontXlateToScript(Font(5), kScriptUnicode, AsBytes("Hi"), {}), 4);
  EXPECT_EQ(PDFontXlateToScript(Font(3), kKSScriptGreek, AsBytes("abc"), {}), 0);
  EXPECT_EQ(PDFontXlateToScript(Font(3), kKSScriptGreek, AsBytes("abc"), out), 3);
  EXPECT_EQ(AsChars(ByteSpan(out, 3)), "abc");
  // A Greek font goes to its own script; asking it for another one, or for the unknown script, is
  // an error.
  EXPECT_RAISES(kErrBadParameter,
                PDFontXlateToScript(Font(3), kKSScriptCyrillic, AsBytes("a"), out));
  EXPECT_RAISES(kErrBadParameter,
                PDFontXlateToScript(Font(3), kKSScriptUnknown, AsBytes("a"), out));
}

// A ToUnicode map is asked about the codes that the font's encoding split, so a codespace of its
// own that is too short for them cuts none.
TEST_F(FontModel, AToUnicodeCodespaceCutsNoCodeOfTheFont) {
  Open({Type0Font("/Identity-H", "Identity", kCIDFont, "/ToUnicode 2 0 R"),
        StreamObject(AsBytes("1 begincodespacerange <00> <ff> endcodespacerange "
                             "2 beginbfchar <0024> <0048> <0025> <0069> endbfchar"))});
  // Split by the map's one-byte codespace, these bytes would be four codes. The font's encoding
  // makes them the two codes 0024 and 0025, which the map has.
  EXPECT_EQ(UnicodeOf(Font(1), "\0\x24\0\x25"sv), u"Hi");
}

// A destination of one byte is a UTF-16 unit whose high byte the producer left out.
TEST_F(FontModel, AOneByteToUnicodeValueIsAUnit) {
  Open({kHelvetica + "/ToUnicode 2 0 R>>",
        StreamObject(AsBytes("1 begincodespacerange <00> <ff> endcodespacerange 2 beginbfrange "
                             "<00> <7f> <00> <80> <80> <20ac> endbfrange"))});
  EXPECT_EQ(UnicodeOf(Font(1), "Hi\x80!"), u"Hi€!");
  // A null output asks for the size, four bytes for two units. When the buffer is too small the
  // needed size comes back negated, so a caller can tell it from a count of bytes written.
  EXPECT_EQ(PDFontXlateToUCS(Font(1), AsBytes("Hi").data(), 2, nullptr, 0), 4);
  uint8_t small[3];
  EXPECT_EQ(PDFontXlateToUCS(Font(1), AsBytes("Hi").data(), 2, small, sizeof small), -4);
}

// The exported translation gives nothing for a code that the ToUnicode map leaves out; the
// package's reading keeps what the font's encoding or collection gives it.
TEST_F(FontModel, KeepsTheCodesThatAToUnicodeMapLeavesOut) {
  Open({Type0Font("/90ms-RKSJ-H", "Japan1", kCIDFont, "/ToUnicode 2 0 R"),
        StreamObject(AsBytes("2 begincodespacerange <00> <80> <8140> <9FFC> endcodespacerange "
                             "1 beginbfchar <41> <0416> endbfchar")),
        kHelvetica + "/ToUnicode 2 0 R>>"});
  // The same decoding as UnicodeOf, for the call that takes its output as a span.
  const auto keeping = [](PDFont font, std::string_view codes) {
    uint8_t out[64];
    const int32_t size = PDFontXlateToUCSKeepingUnmapped(font, AsBytes(codes), out);
    std::u16string text;
    for (int32_t i = 0; i + 1 < size; i += 2)
      text += static_cast<char16_t>(out[i] << 8 | out[i + 1]);
    return text;
  };
  // The map has just the code 0x41. The exported call drops the second character, while the other
  // one takes it from the Japan1 collection, or for the simple font from its encoding.
  EXPECT_EQ(UnicodeOf(Font(1), "A\x93\xFA"), u"Ж");
  EXPECT_EQ(keeping(Font(1), "A\x93\xFA"), u"Ж日");
  EXPECT_EQ(UnicodeOf(Font(3), "AB"), u"Ж");
  EXPECT_EQ(keeping(Font(3), "AB"), u"ЖB");
  EXPECT_EQ(PDFontXlateToUCSKeepingUnmapped(Font(3), AsBytes("AB"), {}), 4);
  uint8_t small[3];
  EXPECT_EQ(PDFontXlateToUCSKeepingUnmapped(Font(3), AsBytes("AB"), small), -4);
}

TEST_F(FontModel, TranslatesToHostTextWithLigaturesTakenApart) {
  const PDFont font = OpenFont({kHelvetica + ">>"});
  // One advance for each code: a full unit for the first, then 1 and 2, the smallest steps of the
  // fixed-point type.
  const KSFixedPoint advances[] = {{kKSFixedOne, 0}, {1, 0}, {2, 0}};
  const auto run = PDFontXlateRunToHost(font, AsBytes("\xAE\xA4\xE8"), advances);
  // The codes are the fi ligature, the fraction bar and Lslash. The first becomes two letters, the
  // second a slash, and the third has no counterpart and becomes a space, which sets had_unmapped.
  EXPECT_EQ(AsChars(run->text), "fi/ ");
  // The f gets its own width and the i the remainder, so that the two add up to the ligature's
  // advance and the text after them does not move.
  EXPECT_EQ(run->advances[0].h, KSDoubleToFixed(0.278));
  EXPECT_EQ(run->advances[0].h + run->advances[1].h, kKSFixedOne);
  EXPECT_TRUE(run->had_unmapped);
}

TEST_F(FontModel, AMissingCMapIsLoggedWithItsLanguage) {
  const PDFont font = OpenFont({Type0Font("/No-Such-H", "Korea1", kCIDFont)});
  EXPECT_RAISES(kErrMissingCMap, PDFontGetFontWidths(font));
  // The second code comes from the Korea1 ordering and tells which language support is needed.
  EXPECT_EQ(Logged(), (Codes{kErrMissingCMap, kErrNeedsKorean}));
}

TEST_F(FontModel, EnumeratesEachFontOnceAndSurvivesLoopingFields) {
  // Object 3 is a form field that lists itself as its child, so a walk without a check for visited
  // fields would not end. Its default resources name font 2, which page 2 uses as well.
  Open({kHelvetica + ">>", Type0Font("/Identity-H", "Identity", kCIDFont),
        "<</Kids[3 0 R]/DR<</Font<</F 2 0 R>>>>>>"},
       {"/Resources<</Font<</A 1 0 R>>>>", "/Resources<</Font<</A 1 0 R/B 2 0 R>>>>"},
       "/"s + format_names::kFormKey + "<</Fields[3 0 R]>>");
  std::string seen;
  const auto note = [](PDFont font, PDFontEnumInfo* info, void* text) -> KSBool {
    static_cast<std::string*>(text)
        ->append(font->name)
        .append(info && info->isFormDefault ? "* " : " ");
    return true;
  };
  PDDocEnumFonts(doc, 0, 1, note, &seen, nullptr, nullptr);
  PDDocEnumLoadedFonts(doc, note, &seen);
  // The first two names come from the walk over pages and form, where the star marks the form's
  // font; the last two come from the loaded fonts. A font used in several places is reported once,
  // and the descendant is not reported.
  EXPECT_EQ(seen, "Helvetica Whole* Helvetica Whole ");

  const PDFont whole = Font(2);
  // A removed record leaves its slot empty. The composite font therefore stays at index 1, and
  // asking for index 0 raises an error instead of giving its neighbour.
  PDDocRemoveFontRecord(doc, Font(1));
  EXPECT_EQ(PDDocGetFontByIndex(doc, 1), whole);
  EXPECT_EQ(PDDocFindFontIndex(doc, whole->dict), 1);
  PDDocRemoveFontRecord(doc, PDFontGetDescendant(whole));
  EXPECT_RAISES(kErrFontNotSet, PDDocGetFontByIndex(doc, 0));
}

TEST_F(FontModel, StreamsAProgramInSegments) {
  Open({"<</Subtype/MMType1/BaseFont/A" + Descriptor(4, "/FontFile 3 0 R") + ">>",
        "<</Subtype/Type1/BaseFont/A" + Descriptor(4, "/FontFile3 4 0 R") + ">>",
        StreamObject(Bytes(2600), "/Length1 500/Length2 2100"),
        StreamObject(Bytes(9), "/Subtype/Type1C")});
  PDFontProgramProcs procs;
  // A call without data announces a segment, logged as its kind and length; the calls after it
  // bring the bytes, logged as lengths alone.
  procs.write = [](int32_t kind, const uint8_t* data, int32_t length, void* log) -> KSBool {
    *static_cast<std::string*>(log) +=
        (data ? "" : std::to_string(kind) + ":") + std::to_string(length) + " ";
    return true;
  };
  std::string log;
  PDFontExtractProgram(Font(1), 0, &procs, &log);
  // The 2100 bytes of the second segment come in pieces of at most 2046, so 2046 and 54. The
  // stream has no Length3, and a closing part of 532 bytes is supplied in its place.
  EXPECT_EQ(log, "1:500 500 2:2100 2046 54 1:532 532 3:0 ");
  EXPECT_TRUE(PDFontWasExtracted(Font(1)));
  EXPECT_RAISES(kErrCannotExtractFont, PDFontExtractProgram(Font(2), 0, &procs, &log));
  EXPECT_EQ(Logged(), Codes{kErrCannotExtractNamedFontClass2});
}

// The font server asks for lengths that fit the program: a Type 1 program splits after its
// "eexec", a TrueType one is its whole stream; lengths that fit stay as they are.
TEST_F(FontModel, RepairsProgramLengthsThatDoNotFitTheProgram) {
  // This clear text is 31 bytes with its line end, which is where the repaired split has to fall.
  // With the 300 bytes after it the program has 331.
  const std::string clear = "%!FontType1 currentfile eexec\r\n";
  const std::string type1 = clear + std::string(300, 'x');
  // An empty expectation means that the extraction fails. Lengths of 20 and 311 add up to the
  // right total but split before the end of the clear text, so they are repaired, whereas 31, 299
  // and 1 are left as they are.
  const struct {
    std::string subtype;
    std::string program;
    std::string lengths;
    std::string strict;  // without repair; empty where it fails
    std::string repaired;
  } cases[] = {
      {"Type1", type1, "/Length1 7", "1:7 7 2:0 1:532 532 3:0 ",
       "1:31 31 2:300 300 1:532 532 3:0 "},
      {"Type1", type1, "/Length1 31/Length2 299/Length3 1", "1:31 31 2:299 299 1:1 1 1 3:0 ",
       "1:31 31 2:299 299 1:1 1 1 3:0 "},
      {"Type1", type1, "/Length1 31/Length2 400", "", "1:31 31 2:300 300 1:532 532 3:0 "},
      {"Type1", type1, "/Length1 20/Length2 311", "1:20 20 2:311 311 1:532 532 3:0 ",
       "1:31 31 2:300 300 1:532 532 3:0 "},
      {"Type1", "no clear text", "/Length1 -1", "", "1:13 13 2:0 1:532 532 3:0 "},
      {"Type1", "", "", "", ""},
      {"TrueType", std::string(5000, 't'), "/Length1 10", "1:10 10 3:0 3:0 3:0 ",
       "1:5000 2046 2046 908 3:0 3:0 3:0 "},
      {"TrueType", std::string(5, 't'), "", "", "1:5 5 3:0 3:0 3:0 "},
  };
  PDFontProgramProcs procs;
  procs.write = [](int32_t kind, const uint8_t* data, int32_t length, void* log) -> KSBool {
    *static_cast<std::string*>(log) +=
        (data ? "" : std::to_string(kind) + ":") + std::to_string(length) + " ";
    return true;
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.subtype + test.lengths);
    Open({"<</Subtype/" + test.subtype + "/BaseFont/A" + Descriptor(4, "/FontFile 2 0 R") + ">>",
          StreamObject(AsBytes(test.program), test.lengths)});
    // Both runs use the same font, the strict one first, so a failed extraction must not keep the
    // later one from succeeding.
    for (const uint32_t flags : {0u, kExtractRepairLengths}) {
      const std::string& expected = flags == 0 ? test.strict : test.repaired;
      std::string log;
      const KSErrorCode error = Try([&] { PDFontExtractProgram(Font(1), flags, &procs, &log); });
      EXPECT_EQ(error, expected.empty() ? kErrCannotExtractFont : 0);
      if (!expected.empty()) {
        EXPECT_EQ(log, expected);
      }
    }
  }
}

// A file that arrives in pieces is asked for the whole program, and a program that has not arrived
// yet is no failure of the font: nothing is logged or marked, and a later extraction succeeds.
TEST_F(FontModel, AProgramThatHasNotArrivedIsAskedForAndIsNoFailure) {
  // The file system hooks below are plain function pointers without captures, so the requests are
  // collected in a static, which has to be cleared first.
  static Vector<BlockPair32> asked;
  asked.clear();
  const std::string program(300000, 't');
  std::string file = "%PDF-1.4\n";
  // Appends an object and returns the offset where it starts, for the table. The braces of the
  // list below evaluate their calls from left to right, so objects and offsets keep the same
  // order.
  const auto object = [&](int number, const std::string& text) {
    const size_t at = file.size();
    file += std::to_string(number) + " 0 obj\n" + text + "\nendobj\n";
    return at;
  };
  Vector<size_t> offsets = {
      object(1, "<</Type/Catalog/Pages 2 0 R>>"), object(2, "<</Type/Pages/Count 1/Kids[5 0 R]>>"),
      object(3, "<</Type/Font/Subtype/Type1/BaseFont/A" + Descriptor(4, "/FontFile 4 0 R") + ">>")};
  // The blocks of the file that hold the program hold nothing else.
  const std::string padding = "%" + std::string(100000, ' ') + "\n";
  file += padding;
  offsets.push_back(object(4, StreamObject(AsBytes(program), "/Length1 100/Length2 299900")));
  // The data begins after the seven characters of the stream keyword and its line break. The
  // search starts at object 4, the program's own.
  const size_t data = file.find("stream\n", offsets[3]) + 7;
  file += padding;
  offsets.push_back(object(5, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]>>"));
  const size_t table = file.size();
  file += "xref\n0 6\n0000000000 65535 f \n";
  for (const size_t at : offsets) {
    file += std::to_string(10000000000 + at).substr(1) + " 00000 n \n";
  }
  file += "trailer<</Size 6/Root 1 0 R>>\nstartxref\n" + std::to_string(table) + "\n%%EOF\n";

  const test::TempFolder folder;
  const std::string path = folder / "arriving.pdf";
  test::WriteFile(path, file);
  // A copy of the default file system with two entries replaced: one reports a slow file that is
  // still arriving, the other notes the requested blocks and fetches nothing.
  KSFileSysRec record = *KSGetDefaultFileSys();
  record.getFileFlags = [](KSMDFile) -> uint32_t {
    return kKSFileSlowTransfer | kKSFileUseMRead | kKSFileStillArriving;
  };
  record.slot0D8 = [](KSMDFile, KSFile, const BlockPair32* pairs, int32_t count) {
    asked.insert(asked.end(), pairs, pairs + count);
    return KSErrorCode{kNoError};
  };
  const File arriving(PathName::Copy(&record, PathName::FromString(path.c_str()).GetKSPathName()),
                      kKSFileRead);
  // Reading a part that has not arrived now raises an error that the test can expect.
  KSFileSetRaiseOnBytesNotReady(arriving.get(), true);
  // The head of the program has arrived, as the font's record reads it; its rest has not.
  const size_t head = 100000;
  // Everything is pushed except the last 200000 bytes of the program, so the document opens and
  // the font is found, but extraction runs into the gap.
  KSFilePushData(arriving.get(), file.data(), 0, data + head);
  KSFilePushData(arriving.get(), file.data() + data + program.size(), data + program.size(),
                 file.size() - data - program.size());
  const PDDoc opened = PDDocOpenFromKSFile(arriving.get(), nullptr, false);
  const PDFont font = PDFontFromCosObj(CosDocGetObjByIDInTable(opened->cos, 3));
  // Opening may have asked for blocks as well; from here on the list holds what the extraction
  // asks for.
  asked.clear();
  EXPECT_RAISES(kErrBytesNotReady, PDFontExtractProgram(font, 0, nullptr, nullptr));
  const uint64_t end = data + program.size();
  // The bytes that it lacks are asked for up to the program's end, in blocks of the file's cache.
  uint64_t asked_end = 0;
  for (const BlockPair32& pair : asked) {
    // Offset and length are 32-bit values, so the sum is taken in 64 bits.
    asked_end = std::max(asked_end, static_cast<uint64_t>(pair.offset) + pair.length);
  }
  EXPECT_GE(asked_end, end);
  EXPECT_FALSE(font->Has(kFontExtractionFailed));
  EXPECT_TRUE(opened->errors.entries.empty());
  KSFilePushData(arriving.get(), file.data() + data + head, data + head, program.size() - head);
  // Without callbacks the program is still read through, and the font counts as extracted.
  PDFontExtractProgram(font, 0, nullptr, nullptr);
  EXPECT_TRUE(PDFontWasExtracted(font));
  PDDocClose(opened);
}

// Streaming a stream by the lengths given, and whole, without a font.
TEST_F(FontModel, StreamsAStreamByTheLengthsGivenOrWhole) {
  Open({StreamObject(Bytes(5000))});
  // The stream is passed directly, so no font record takes part and the lengths come from the
  // arguments.
  const CosStream stream = CosDocGetObjByIDInTable(doc->cos, 1);
  struct Log {
    std::string text;
    bool ended = false;
    bool success = false;
  };
  PDFontProgramProcs procs;
  procs.write = [](int32_t kind, const uint8_t* data, int32_t length, void* log) -> KSBool {
    static_cast<Log*>(log)->text +=
        (data ? "" : std::to_string(kind) + ":") + std::to_string(length) + " ";
    return true;
  };
  procs.end = [](KSBool success, void* log) {
    static_cast<Log*>(log)->ended = true;
    static_cast<Log*>(log)->success = success;
  };
  Log log;
  PDFontStreamProgram(stream, atoms::Type1, 0, 10, 20, 30, &procs, &log);
  EXPECT_EQ(log.text, "1:10 10 2:20 20 1:30 30 1 3:0 ");
  EXPECT_TRUE(log.ended && log.success);
  log = {};
  // The stream has 5000 bytes, so after two pieces of 2046 the third cannot be filled. The end
  // callback still runs and reports the failure, so a receiver can drop what it got.
  EXPECT_RAISES(kErrCannotExtractFont,
                PDFontStreamProgram(stream, atoms::TrueType, 0, 6000, 0, 0, &procs, &log));
  EXPECT_EQ(log.text, "1:6000 2046 2046 ");
  EXPECT_TRUE(log.ended && !log.success);
  log = {};
  // A bare CFF program is refused before anything is written unless the caller asks for it by
  // flag.
  EXPECT_RAISES(kErrCannotExtractFont,
                PDFontStreamProgram(stream, atoms::Type1C, 0, 0, 0, 0, &procs, &log));
  EXPECT_EQ(log.text, "");
  PDFontStreamProgram(stream, atoms::Type1C, kExtractBareCFF, 0, 0, 0, &procs, &log);
  // Here each piece is announced on its own, 4096 bytes and then the remaining 904.
  EXPECT_EQ(log.text, "2:4096 4096 2:904 904 ");
  log = {};
  PDFontStreamWhole(stream, &procs, &log);
  EXPECT_EQ(log.text, "2:4096 4096 2:904 904 ");
  // PDFontStreamWhole leaves the end callback alone, so its caller has to close the output itself.
  EXPECT_FALSE(log.ended);
  PDFontStreamWhole(stream, nullptr, &log);
}

// An embedded font whose program the server could not take is shown through the font that stands
// in for it, and so a web font can be made of that one; a font that embeds nothing cannot.
TEST_F(FontModel, AnEmbeddedFontMakesAWebFontOfTheFontThatDrawsIt) {
  Open({"<</Subtype/TrueType/BaseFont/Broken" + Descriptor(32, "/FontFile2 3 0 R") + ">>",
        "<</Subtype/TrueType/BaseFont/Arial" + Descriptor(32) + ">>",
        StreamObject(AsBytes("not a font program"), "/Length1 18")});
  // A font is embedded as soon as its descriptor has a program, even one that cannot be loaded.
  EXPECT_TRUE(PDFontIsEmbedded(Font(1)));
  EXPECT_TRUE(PDFontCanMakeEmbeddedInstance(Font(1)));
  EXPECT_FALSE(PDFontCanMakeEmbeddedInstance(Font(2)));
}

TEST_F(FontModel, DescribesItselfForStyleSheets) {
  const OSFontProperties properties =
      FontPropertiesOf(OpenFont({"<</Subtype/Type1/BaseFont/ABCDEF+Futura-CnObl" +
                                 Descriptor(32, "/FontWeight 450") + ">>"}));
  // The subset tag and the style suffix are taken off the name. Cn in the suffix gives the
  // condensed stretch and Obl the italic, and the weight of 450 comes out as 400.
  EXPECT_EQ(AtomName(properties.family), "Futura");
  EXPECT_EQ(AtomName(properties.stretch), "Condensed");
  EXPECT_EQ(AtomName(properties.generic_family), "sans-serif");
  EXPECT_EQ(std::tuple(properties.weight, properties.italic), std::tuple(400, 1));
}

// A system font's face name is its family name, of at most 128 bytes and whole characters.
TEST(SystemFontDescription, TakesTheFamilyNameAsTheFaceNameCutToItsBound) {
  const String two_byte = "\xC3\xA9";  // U+00E9
  // The bound counts bytes, but a character is not split. After 127 letters the two-byte character
  // would end at byte 129 and is left out whole; after 126 it ends exactly at 128 and stays.
  const struct {
    String family;
    String face_name;
  } cases[] = {
      {"Test Sans", "Test Sans"},
      {String(128, 'f'), String(128, 'f')},
      {String(200, 'f'), String(128, 'f')},
      {String(127, 'f') + two_byte + "g", String(127, 'f')},
      {String(126, 'f') + two_byte + "g", String(126, 'f') + two_byte},
  };
  for (const auto& c : cases) {
    const Ref<GXFontDict> font = NewFont(FontFile{.names = {.postscript = "P", .family = c.family},
                                                  .technology = FontTechnology::kTrueType});
    OSFontProperties properties{};
    WinDescribeSysFont(*font, properties);
    EXPECT_EQ(AtomName(properties.face_name), c.face_name) << c.family.size();
    EXPECT_EQ(properties.pitch, OSFontProperties::kFixedPitch);
  }
}

TEST_F(FontModel, AccessorsRefuseFontsOfTheWrongKind) {
  Open({kHelvetica + "/Encoding/WinAnsiEncoding>>",
        "<</Subtype/Type3/FontMatrix[0.001 0 0 0.001 0 0]/FontBBox[0 0 1 1]>>",
        Type0Font("/Identity-H", "Identity", kCIDFont, ""),
        Type0Font("6 0 R", "Identity", kCIDFont, ""),
        "<</Subtype/Type0/BaseFont/Two/Encoding/Identity-H/DescendantFonts[<</Subtype/CIDFontType2"
        "/BaseFont/Two/CIDSystemInfo<</Registry(" +
            std::string(format_names::kRegistry) + ")/Ordering(Japan1)/Supplement 4>>>>]>>",
        StreamObject(AsBytes("begincmap endcmap"sv), "/Type/CMap/CMapName/X")});
  const PDFont helvetica = Font(1), type3 = Font(2);
  EXPECT_STREQ(PDFontGetEncodingName(helvetica), "WinAnsiEncoding");
  EXPECT_EQ(PDFontGetEncodingName(type3), nullptr);
  // A simple font has no descendant to give, and in the same way only a Type 3 font has a matrix
  // to ask for.
  EXPECT_RAISES(kErrBadParameter, PDFontGetDescendantInt(helvetica));
  KSFixedMatrix matrix;
  EXPECT_RAISES(kErrBadParameter, PDFontGetFontMatrix(helvetica, &matrix));
  PDFontGetFontMatrix(type3, &matrix);
  EXPECT_EQ(matrix.a, FloatToKSFixed(0.001f));
  PDFontMetricsRec metrics{};
  EXPECT_RAISES(kErrBadParameter, PDFontSetMetrics(type3, &metrics, sizeof metrics));
  // A size of 4 is too small to be a metrics record, so nothing is set.
  EXPECT_RAISES(kErrBadParameter, PDFontSetMetrics(helvetica, &metrics, 4));
  EXPECT_EQ(PDFontGetRealizedFlags(helvetica), 0u);
  EXPECT_EQ(PDFontGetCIDSystemInfo(helvetica), atoms::Unknown);
  // The supplement is that of the descendant's collection, 4 here.
  EXPECT_EQ(PDFontGetCIDSystemSupplement(Font(5)), 4);
  // An embedded CMap leaves the Type 0 font to answer for itself, and it has no collection.
  EXPECT_EQ(PDFontGetCIDSystemSupplement(Font(4)), 0);
  EXPECT_EQ(PDFontGetSubtype(PDFontGetDescendantInt(Font(3))), atoms::CIDFontType0);
  EXPECT_EQ(PDFontDownloadContextCreate(), nullptr);
}

TEST_F(FontModel, MetricsAreCopiedAsFarAsTheRecordReaches) {
  Open({kHelvetica + ">>", "<</Subtype/TrueType/BaseFont/Sym" + Descriptor(4) + ">>"});
  uint8_t bytes[100];
  // Filled with a marker, so that a byte written past the given size would show.
  std::fill(std::begin(bytes), std::end(bytes), 0xEE);
  // The size says how much of the record the caller has room for, so 20 bytes are written and no
  // more. With more room than the record needs, the rest is set to zero.
  PDFontGetMetrics(Font(1), reinterpret_cast<PDFontMetricsRec*>(bytes), 20);
  PDFontMetricsRec full;
  PDFontGetMetrics(Font(1), &full, sizeof full);
  EXPECT_EQ(std::memcmp(bytes, &full, 20), 0);
  EXPECT_EQ(bytes[20], 0xEE) << "nothing past the size";
  PDFontGetMetrics(Font(1), reinterpret_cast<PDFontMetricsRec*>(bytes), sizeof bytes);
  EXPECT_EQ(std::memcmp(bytes, &full, sizeof full), 0);
  EXPECT_EQ(bytes[99], 0) << "the rest is cleared";

  // A symbolic font without an encoding translates nothing.
  const uint8_t codes[] = {'A', 'B'};
  uint8_t out[4];
  // This call reports that there is no translation, while the Unicode one gives a length of 0.
  EXPECT_FALSE(PDFontXlateString(Font(2), codes, out, 2));
  EXPECT_EQ(PDFontXlateToUCS(Font(2), codes, 2, out, sizeof out), 0);
  EXPECT_EQ(PDFontXlateToUCS(Font(1), codes, 2, nullptr, 0), 4);
}

TEST_F(FontModel, BadFlagsAreLoggedOncePerDocument) {
  // Flags of 0 say neither symbolic nor nonsymbolic, which no descriptor should. Both fonts have
  // them, and the log must still hold a single entry.
  Open({"<</Subtype/Type1/BaseFont/A" + Descriptor(0) + ">>",
        "<</Subtype/Type1/BaseFont/B" + Descriptor(0) + "/Encoding/WinAnsiEncoding>>"});
  EXPECT_EQ(PDFontGetEncodingIndex(Font(1)), -1) << "no encoding name: symbolic";
  // Without the nonsymbolic flag a font is not taken as Latin, whatever its encoding.
  EXPECT_EQ(PDFontGetEncodingIndex(Font(2)), 2);
  EXPECT_EQ(PDFontGetCharSet(Font(1)), kPDUnknownCharSet);
  EXPECT_EQ(PDFontGetCharSet(Font(2)), kPDUnknownCharSet);
  // Logged with the severity of the font's other problems.
  EXPECT_EQ(Logged(), Codes{(kErrBadFontFlags & 0xFFFF) | (kErrBadFont & ~0xFFFFu)});
}

TEST_F(FontModel, TableEntriesRefuseAMissingFontAsTheExportsDo) {
  const PDFont font =
      OpenFont({"<</Subtype/Type0/BaseFont/W/Encoding/Identity-V/DescendantFonts[<<" + kCIDFont +
                "/CIDSystemInfo<</Registry(A)/Ordering(B)>>>>]>>"});
  const HFT table = KSGetHFTByNameAndVersion(KSAtomFromString("RaroRudu"), 0x800D0000);
  // The first argument is there for its type alone: it gives the signature to which the table's
  // untyped entry is cast, so it must name the same function as the selector.
  const auto entry = [&]<class Signature>(Signature*, int32_t selector) {
    return reinterpret_cast<Signature*>(table[selector]);
  };
  const auto wmode = entry(PDFontGetWMode, 16);
  const auto unrealize = entry(PDFontUnrealize, 18);
  const auto realize = entry(PDFontRealize, 90);
  const auto is_realized = entry(PDFontIsRealized, 91);
  const auto style = entry(PDFontGetStyle, 92);
  const auto descendants = entry(PDFontGetDescendantCount, 255);
  EXPECT_RAISES(kErrBadParameter, wmode(nullptr));
  EXPECT_RAISES(kErrBadParameter, unrealize(nullptr));
  EXPECT_RAISES(kErrBadParameter, realize(nullptr, 0));
  EXPECT_RAISES(kErrBadParameter, is_realized(nullptr));
  EXPECT_RAISES(kErrBadParameter, style(nullptr));
  EXPECT_RAISES(kErrBadParameter, descendants(nullptr));

  // Identity-V is a vertical encoding, so the writing mode is 1. The remaining calls run through
  // the table as well, and show that binding and unbinding change what is_realized answers.
  EXPECT_EQ(wmode(font), 1);
  EXPECT_EQ(descendants(font), 1);
  EXPECT_EQ(style(font), 0);
  realize(font, 0);
  EXPECT_TRUE(is_realized(font));
  unrealize(font);
  EXPECT_FALSE(is_realized(font));
}

}  // namespace
}  // namespace zolf
