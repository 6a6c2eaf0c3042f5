/*
 * Checks the reading of XHTML into runs and the writing of runs as XHTML. Runs are a cabinet whose
 * keys start with the run's index, as in "0:textSize"; a style parsed alone has the same keys
 * without the index. Most tests send markup through `Parse` and compare what `Plain` or `Written`
 * makes of the runs, or read single keys. The last test stores runs in an annotation and reads
 * them back.
 */
#include "interactive/annotated_pdf.h"
#include "interactive/annotations/properties.h"
#include "interactive/rich_text/runs.h"
#include "support/library.h"
#include "values/cabinet/cab_ptr.h"
#include "values/numbers/print.h"
#include "values/text/text_ptr.h"

namespace zolf::test {
namespace {

CabPtr Parse(const std::string& xhtml) {
  CabPtr runs(KSCabNew());
  // The call returns true when the text cannot be read as markup, so false is success here. After
  // a failure the runs are returned all the same, and the test goes on.
  EXPECT_FALSE(PDRichTextParseText(TextFromUtf8(xhtml).get(), runs.get(), nullptr)) << xhtml;
  return runs;
}

std::string Plain(KSCab runs) {
  // The text object and its UTF-8 form are temporaries; the returned string is a copy made before
  // they go.
  return Utf8Of(TextPtr(PDRichTextGetPlainText(runs)).get()).c_str();
}

// What follows the fixed attributes of the body, less its end tag.
std::string Written(KSCab runs, KSCab base = nullptr) {
  const std::string xhtml = Utf8Of(TextPtr(PDRichTextGetXHTML(runs, base, true)).get()).c_str();
  // The searched text is 8 characters long with its closing blank, so `start` is the first
  // character after that blank. A blank at the front of a result is therefore a second one.
  const size_t start = xhtml.find("\"2.0.2\" ") + 8;
  return xhtml.substr(start, xhtml.rfind("</body>") - start);
}

TEST(RichText, DeclarationsAreWrittenInTheirPlainForm) {
  // The written order is fixed, whatever order was read. The cases also show px taken as pt,
  // weight 550 brought down to 500, unreadable colours and `x:y:z` dropped, and an offset of -3pt
  // replaced by half the size: 9pt gives -4.5pt. Characters beyond ASCII become decimal
  // references, as &#233; does for the two bytes C3 A9.
  const std::pair<std::string, std::string> cases[] = {
      {"font: italic bold 12pt 'Times New Roman',Arial",
       "font-size:12.0pt;font-weight:bold;font-style:italic;font-family:'Times New Roman',Arial;"
       "font-stretch:normal"},
      {"color:rgb(255, 128,1)", "color:#FF8001"},
      {"color:r(10,20,30)", "color:#0A141E"},
      {"color:red;color:;font-weight:550", "font-weight:500"},
      {"text-decoration:line-through double word", "text-decoration:double word line-through"},
      {"vertical-align:-3pt;font-size:9px", "font-size:9.0pt;vertical-align:-4.5pt"},
      {"font-family:'a;b',\xC3\xA9&lt;", "font-family:'a;b',&#233;&lt;"},
      {"text-align:justify;line-height:14.5pt;x:y:z", "line-height:14.5pt;text-align:justify"}};
  for (const auto& [css, written] : cases) {
    // A span that stands directly in the body comes back inside a paragraph.
    EXPECT_EQ(Written(Parse("<body><span style=\"" + css + "\">x</span></body>").get()),
              "><p><span style=\"" + written + "\">x</span></p>");
  }
}

// A colour's components are its bytes over 255 (#F00 is green 15), and each comes back as the
// same byte, a gray or CMYK colour through its RGB.
TEST(RichText, ColoursKeepTheirBytes) {
  const CabPtr style(PDRichTextParseStyle(u"color:#F00"));
  // Component 0 names the colour space and 1 to 3 are red, green and blue. The three digits are
  // not doubled: #F00 gives the green of 000F00.
  EXPECT_EQ(KSCabGetDouble(style.get(), "textColor:2", -1), 15 / 255.0);
  for (int byte = 0; byte < 256; ++byte) {
    const std::string hex = PrintToString("%02X", byte).c_str();
    // The byte goes into red and blue at once, with green held at 80, so a swapped or shifted
    // component would show. The assertions stop at the first byte that fails.
    const CabPtr runs =
        Parse("<body><span style=\"color:#" + hex + "80" + hex + "\">x</span></body>");
    ASSERT_EQ(KSCabGetDouble(runs.get(), "0:textColor:1", -1), byte / 255.0);
    ASSERT_EQ(Written(runs.get()),
              "><p><span style=\"color:#" + hex + "80" + hex + "\">x</span></p>");
  }
  // Gray 128 is that byte three times; CMYK 0.25, 0.5, 1 and no black is 191, 127, 0.
  const std::pair<const char*, std::vector<double>> spaces[] = {{"G", {128 / 255.0}},
                                                                {"CMYK", {0.25, 0.5, 1, 0}}};
  const char* const written[] = {"#808080", "#BF7F00"};
  for (size_t i = 0; i < std::size(spaces); ++i) {
    // The run starts with an RGB colour, so its cabinet already has components 1 to 3. Changing it
    // to gray overwrites only the first; the other two stay behind and must not affect the result.
    const CabPtr runs = Parse("<body><span style='color:#010101'>x</span></body>");
    KSCabPutAtom(runs.get(), "0:textColor:0", KSAtomFromString(spaces[i].first));
    const char* const keys[] = {"0:textColor:1", "0:textColor:2", "0:textColor:3", "0:textColor:4"};
    for (size_t k = 0; k < spaces[i].second.size(); ++k)
      KSCabPutDouble(runs.get(), keys[k], spaces[i].second[k]);
    EXPECT_NE(Written(runs.get()).find(std::string("color:") + written[i]), std::string::npos)
        << written[i];
  }
}

// In the shorthand the weights are 100 to 900; any other number is the size.
TEST(RichText, TheFontShorthandTellsWeightsFromSizes) {
  const struct {
    const char* css;
    int32_t weight;
    double size;
  } cases[] = {{"font: 900 Arial", 900, 0},
               {"font: 100 9pt Arial", 100, 9},
               {"font: 000 Arial", 400, 0},
               {"font: 1000 Arial", 400, 1000}};
  for (const auto& c : cases) {
    const CabPtr runs = Parse(std::string("<body><span style='") + c.css + "'>x</span></body>");
    EXPECT_EQ(KSCabGetInt(runs.get(), "0:fontWeight", -1), c.weight) << c.css;
    EXPECT_EQ(KSCabGetDouble(runs.get(), "0:textSize", -1), c.size) << c.css;
  }
}

TEST(RichText, OnlyForeignParagraphsEndInABreak) {
  // Without a version, only the <br/> makes a break, and the end of the first paragraph adds
  // nothing.
  EXPECT_EQ(Plain(Parse("<body><p>A<br/>a</p><p>B</p></body>").get()), "A\raB");
  // The first \r ends paragraph A and the second is the <br/>. The last paragraph adds none, as
  // the next test shows, so the final \r is the line feed after B.
  EXPECT_EQ(Plain(Parse("<body APIVersion='1'><p>A</p><p><br/>B\n</p></body>").get()), "A\r\rB\r");
  const CabPtr runs = Parse(
      "<body APIVersion='Kestform:1'><p style='font-size:10pt'>"
      "<span style='font-size:6.6pt;vertical-align:+3pt'>2</span></p></body>");
  // Raised text reports the size around it, 10, and not the reduced 6.6 of its own span.
  EXPECT_EQ(KSCabGetDouble(runs.get(), "0:textSize", 0), 10);
  // Without a size around it, raised text is taken to be at its share of one.
  const CabPtr alone = Parse(
      "<body APIVersion='Kestform:1'><p>"
      "<span style='font-size:6.6pt;vertical-align:+3pt'>2</span></p></body>");
  // The share is 0.66: 6.6 / 0.66 = 10.
  EXPECT_EQ(KSCabGetDouble(alone.get(), "0:textSize", 0), 10.0);
}

TEST(RichText, AVersionInTheDataNamespaceOfAnyHostMarksForeignText) {
  // The prefix is free and so is the host, but the path must be that of data version 1.0. In the
  // third case the namespace fits and the version's value itself marks the text as not foreign.
  const std::pair<std::string, std::string> bodies[] = {
      {"xmlns:f='http://example.org/schema/xfa-data/1.0/' f:APIVersion='Other:1'", "A\rB"},
      {"xmlns:f='http://www.xfa.org/schema/xfa-data/1.0/' f:APIVersion='Other:1'", "A\rB"},
      {"xmlns:f='http://example.org/schema/xfa-data/1.0/' f:APIVersion='Kestova:1'", "AB"},
      {"xmlns:f='http://example.org/schema/xfa-data/2.0/' f:APIVersion='Other:1'", "AB"},
      {"xmlns:f='http://example.org/other/' f:APIVersion='Other:1'", "AB"}};
  for (const auto& [attributes, plain] : bodies) {
    EXPECT_EQ(Plain(Parse("<body " + attributes + "><p>A</p><p>B</p></body>").get()), plain)
        << attributes;
  }
}

TEST(RichText, AStyleWithAnUnreadableColourIsRefused) {
  for (const char16_t* css :
       {u"color: red; font-size: 9pt", u"font-size:9pt;color:", u"color:blue"}) {
    // The parse is what raises. The destroy around it frees the style should the parse succeed
    // after all. Inside a document the same colours are only dropped, as the first test shows.
    EXPECT_RAISES(0x40000003, KSCabDestroy(PDRichTextParseStyle(css)));
  }
  // A declaration that is not one name and one value is passed over, whatever its name.
  for (const char16_t* css : {u"color:#ff8000;font-size:9pt", u"color:r(1,2,3);font-size:9pt",
                              u"color:#fff:1;font-size:9pt"}) {
    const CabPtr style(PDRichTextParseStyle(css));
    EXPECT_EQ(KSCabGetDouble(style.get(), "textSize", 0), 9);
  }
}

TEST(RichText, MalformedTextIsKeptWhole) {
  std::string deep;
  // Each turn wraps the text once more, giving 5000 nested elements. Such text must come back as
  // plain text with its tags, like the other two.
  for (int i = 0; i < 5000; ++i) deep = "<b>" + deep + "</b>";
  for (const std::string& text : Strings{"no markup", "<body><p>cut off", deep}) {
    const CabPtr runs(KSCabNew());
    // True is the expected answer here, which is why `Parse`, which demands false, is not used.
    EXPECT_TRUE(PDRichTextParseText(TextFromUtf8(text).get(), runs.get(), nullptr));
    EXPECT_EQ(Plain(runs.get()), text);
  }
}

// What follows the body once it has closed is left unread: the body's text is all there is.
TEST(RichText, TextAfterTheBodyIsLeftOut) {
  EXPECT_EQ(Plain(Parse("<body><p>A</p></body>junk").get()), "A");
}

TEST(RichText, WritesDifferencesAndEscapes) {
  // No runs at all still make one empty paragraph.
  EXPECT_EQ(Written(CabPtr(KSCabNew()).get()), "><p></p>");
  const CabPtr runs = Parse(
      "<body style='font-size:9pt;color:#000000'><p>&amp;&#x1F600;</p>"
      "<p dir='rtl'><span dir='ltr'>y</span></p></body>");
  // The link is put on run 0 after parsing, so its quote and angle brackets reach the writer raw
  // and must be escaped there.
  CabPutString(runs.get(), "0:href", "a\"><b");
  // The size equals the base's and is written on the body only, and black is not written at all.
  // The character U+1F600 comes out as one reference, 128512, not as two surrogates.
  EXPECT_EQ(Written(runs.get(), CabPtr(PDRichTextParseStyle(u"font-size:9pt")).get()),
            R"( style="font-size:9.0pt"><p><a href="a&quot;&gt;&lt;b">&amp;&#128512;</a></p>)"
            R"(<p dir="rtl"><span dir="ltr" style="">y</span></p>)");
}

// The body's start tag ends in a blank of its own, which a direction alone does not double.
TEST(RichText, TheBodyCarriesTheDefaultStyle) {
  const std::pair<const char16_t*, const char*> cases[] = {
      {u"", R"(dir="rtl" style=""><p></p>)"},
      {u"font-size:9pt", R"( dir="rtl" style="font-size:9.0pt"><p></p>)"}};
  for (const auto& [css, written] : cases) {
    const CabPtr base(PDRichTextParseStyle(css));
    KSCabPutAtom(base.get(), run_keys::kDirection, KSAtomFromString("rtl"));
    EXPECT_EQ(Written(CabPtr(KSCabNew()).get(), base.get()), written) << written;
  }
}

using RichContentsTest = AnnotatedPageTest;

TEST_F(RichContentsTest, LastOnlyWhileTheContentsSayTheSame) {
  Load({"/Subtype/FreeText"});
  EXPECT_FALSE(PDAnnotGetRichContents(a_[0]));
  // A character outside the Roman script and a line feed are included because the plain contents
  // are compared with the rich ones, and both must survive that comparison.
  const CabPtr runs = Parse("<body>&#x4E2D;\n<b>bold</b></body>");
  PDAnnotSetRichContents(a_[0], runs.get());
  const CabPtr read(PDAnnotGetRichContents(a_[0]));
  EXPECT_EQ(Written(read.get()), Written(runs.get()));

  PDTextAnnotSetContents(a_[0], "other", 5);
  // The plain contents changed without the rich ones, so the stale runs are ignored and the new
  // text is returned as one run without style.
  EXPECT_EQ(Written(CabPtr(PDAnnotGetRichContents(a_[0])).get()), "><p>other</p>");
  // Null takes away both entries, the plain text as well as the rich.
  PDAnnotSetRichContents(a_[0], nullptr);
  EXPECT_FALSE(a_[0].Has(atoms::Contents) || a_[0].Has(atoms::RC));
}

}  // namespace
}  // namespace zolf::test
