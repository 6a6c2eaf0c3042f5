/*
 * Checks the tables that tie glyph names to text, codes and widths. Names are turned into UTF-16,
 * each named encoding is counted and looked up in both directions, and PDFDoc codes are mapped to
 * host codes and back. A few widths of the standard fonts are compared with known values.
 */
#include "glyphs/glyph_names.h"

#include <algorithm>

#include "glyphs/encodings.h"
#include "glyphs/standard_fonts.h"
#include "support/library.h"

namespace zolf {
namespace {

TEST(GlyphNames, StandForTheirText) {
  const std::pair<const char*, std::u16string_view> kCases[] = {
      {"A", u"A"},      {"Euro", u"€"},     {"afii10017", u"А"},    {"uni0416", u"Ж"},
      {"a.sc", u"a"},   {"f_f_i", u"ffi"},  {"uni00410042", u"AB"}, {"u1D400", u"\U0001D400"},
      {"uniD800", u""}, {"uni041", u""},    {"u110000", u""},       {".notdef", u""},
      {"g123", u""},    {"f_unknown", u""}, {"a_b_c_d_e", u""},     {"", u""},
  };
  for (const auto& [name, text] : kCases) {
    // Four units are all the room there is. A name such as a_b_c_d_e, which needs five, gives no
    // text at all and not its first four letters, while u1D400 takes two units as a surrogate
    // pair.
    char16_t units[4];
    EXPECT_EQ(std::u16string_view(units, GlyphNameToUTF16(name, units)), text) << name;
  }
  // The name stands for two characters, so there is no single one to give.
  EXPECT_EQ(GlyphNameToUnicode("f_i"), 0u);
  EXPECT_EQ(DingbatNameToUnicode("a4"), U'☎');
}

TEST(Encodings, HaveThePublishedNumberOfGlyphsAndAllAreKnown) {
  using enum NamedEncoding;
  for (const auto& [encoding, count] : {std::pair(kStandard, 149),
                                        {kMacRoman, 208},
                                        {kWinAnsi, 218},
                                        {kPDFDoc, 229},
                                        {kMacExpert, 165},
                                        {kSymbol, 189},
                                        {kZapfDingbats, 202}}) {
    int named = 0;
    for (const char* name : EncodingGlyphNames(encoding)) {
      if (!name) continue;
      ++named;
      EXPECT_NE(DingbatNameToUnicode(name), 0u) << name;
      // Goes from name to code and back to the name. Comparing codes would fail for a name that
      // stands at more than one code.
      EXPECT_STREQ(EncodingGlyphNames(encoding)[CodeOfGlyphName(encoding, name).value()], name);
    }
    EXPECT_EQ(named, count) << static_cast<int>(encoding);
  }
}

TEST(Encodings, TranslateBetweenPDFDocAndHostCodes) {
  CodeTable to_host, to_pdf_doc;
  PDInitDocEncodingTables(to_host, to_pdf_doc);
  EXPECT_EQ(to_host[160], 128);      // Euro
  EXPECT_EQ(to_pdf_doc[149], 128);   // bullet
  EXPECT_EQ(to_host[147], kNoCode);  // fi
}

TEST(StandardFonts, HaveTheWellKnownWidths) {
  EXPECT_EQ(StandardGlyphWidth(StandardFont::kHelvetica, "W"), 944);
  EXPECT_EQ(StandardGlyphWidth(StandardFont::kHelveticaBold, "a"), 556);
  EXPECT_EQ(StandardGlyphWidth(StandardFont::kTimesItalic, "A"), 611);
  EXPECT_EQ(StandardGlyphWidth(StandardFont::kSymbol, "alpha"), 631);
  EXPECT_EQ(StandardGlyphWidth(StandardFont::kZapfDingbats, "a1"), 974);
  // A glyph that the font lacks has no width, which is different from a width of 0.
  EXPECT_EQ(StandardGlyphWidth(StandardFont::kTimesRoman, "alpha"), std::nullopt);
}

}  // namespace
}  // namespace zolf
