// Drawing text, and capturing it.

#include <sstream>

#include "graphics/ports/recording_port.h"
#include "render/interpreter/content_fixture.h"
#include "render/interpreter/text_sink.h"
#include "runtime/warnings.h"

namespace zolf::test {
namespace {

class Transcript final : public TextSink {
 public:
  bool OnText(const ShownString& shown) override {
    Require(AsChars(shown.codes) != "raise", kErrTooComplex);
    text << AsChars(shown.codes) << '@' << shown.matrix.e << ',' << shown.matrix.f << ' ';
    return AsChars(shown.codes) != "stop";
  }
  void OnBeginMarkedContent(std::string_view tag, CosDict properties, bool) override {
    text << tag << properties.FindInt(atoms::MCID).value_or(0) << "( ";
  }
  void OnEndMarkedContent() override { text << ") "; }
  void OnBeginLayer(CosDict) override { text << "layer[ "; }
  void OnEndLayer() override { text << "] "; }
  void OnBeginForm(CosStream) override { text << "form{ "; }
  void OnEndForm() override { text << "} "; }

  std::ostringstream text;
};

class Text : public ContentTest {
 protected:
  std::string Capture() {
    Transcript transcript;
    result = CaptureText(doc, params.content, {}, transcript);
    return transcript.text.str();
  }

  // Its one glyph, "a", is a square of the font's size.
  void MakeType3Page(const std::string& content, const std::string& start) {
    MakePage(content,
             "/Font<</T<</Type/Font/Subtype/Type3/FontBBox[0 0 10 10]/FontMatrix[.1 0 0 .1 0 0]"
             "/FirstChar 97/LastChar 97/Widths[20]/Encoding<</Differences[97/a]>>"
             "/CharProcs<</a 1 0 R>>>>>>",
             {Stream("", start + " 0 0 10 10 re f")});
  }

  // What the drawn glyphs say they show to a port that writes text.
  std::u16string DrawnText(bool for_every_font = true) {
    drawn_counts.clear();
    params.emit_unicode = true;
    params.text_for_every_font = for_every_font;
    vexel::RecordingPort port;
    DrawContent(params, port);
    std::u16string text;
    vexel::GraphicIterator walk(port.Finish());
    for (auto step = walk.Next(); step != vexel::GraphicIterator::Step::kDone; step = walk.Next()) {
      if (step != vexel::GraphicIterator::Step::kLeaf) continue;
      for (const vexel::TextRun& run : walk.leaf().shape->runs()) {
        text.append(run.unicode.begin(), run.unicode.end());
        for (const uint16_t count : run.unicode_counts) drawn_counts += std::to_string(count) + ' ';
      }
    }
    return text;
  }
  std::string drawn_counts;  // each glyph's share of the text that DrawnText gives

  CaptureResult result;
};

TEST_F(Text, ThePenFollowsTheTextState) {
  const std::pair<std::string, std::string> cases[] = {
      {"(ab) Tj (c) Tj", "ab@0,0 c@12,0 "},
      {"1 Tc 5 Tw (a b) Tj (c) Tj", "a b@0,0 c@26,0 "},
      {"50 Tz 3 Ts (ab) Tj 0 Ts (c) Tj", "ab@0,3 c@6,0 "},
      {"[-200 (a) 600 () (b)] TJ (c) Tj", "a@2,0 b@2,0 c@8,0 "},
      {"5 -14 TD (a) Tj (b) ' 0 2 (c) \" (d) Tj", "a@5,-14 b@5,-28 c@5,-42 d@13,-42 "},
      {"0 2 -2 0 7 7 Tm (a) Tj (b) Tj", "a@7,7 b@7,19 "},
      {"/F 0 Tf 2 Tc (a) Tj (b) Tj", "a@0,0 b@2,0 "},
      {"(a\\r\\n) Tj (b) Tj", "a@0,0 b@6,0 "},
  };
  for (const auto& [content, expected] : cases) {
    MakePage("BT /F 10 Tf " + content + " ET");
    EXPECT_EQ(Capture(), expected) << content;
  }
}

// The parts of the contents read as one stream with a space after each part but the last, so a
// string that runs over their ends keeps a space for each of them.
TEST_F(Text, TheContentsPartsAreReadAsOneStreamJoinedBySpaces) {
  Open({Stream("", "BT /F 10 Tf (a"), Stream("", ""), Stream("", "b) Tj ET")},
       {"/Contents[1 0 R 2 0 R 3 0 R]/Resources<</Font<</F<</Type/Font/Subtype/Type1"
        "/BaseFont/Courier>>>>>>"});
  params = {.doc = doc, .content = SmartPDPage(doc, 0)->dict};
  EXPECT_EQ(Capture(), "a  b@0,0 ");
}

// A string of an array is measured before the codes without glyphs that end lines or stand for
// nothing become spaces, so those keep their own widths; only a tab is measured as a space.
TEST_F(Text, AnArraysCodesWithoutGlyphsKeepTheirWidths) {
  std::string widths;
  for (int code = 0; code < 100; ++code) {
    widths += code == 0 || code == '\t' || code == '\r' ? " 900" : code == ' ' ? " 300" : " 500";
  }
  MakePage("BT /W 10 Tf [(a\\r)] TJ (c) Tj [(a\\000b)] TJ (c) Tj [(a\\tb)] TJ (c) Tj ET",
           "/Font<</W<</Type/Font/Subtype/Type1/BaseFont/Helvetica/FirstChar 0/LastChar 99"
           "/Widths[" +
               widths + "]>>>>");
  const std::string captured = Capture();
  EXPECT_NE(captured.find(" c@14,0 "), std::string::npos) << captured;
  EXPECT_NE(captured.find(" c@38,0 "), std::string::npos) << captured;
  EXPECT_NE(captured.find(" c@56,0 "), std::string::npos) << captured;

  vexel::RecordingPort port;
  DrawContent(params, port);
  std::vector<float> origins;
  vexel::GraphicIterator walk(port.Finish());
  for (auto step = walk.Next(); step != vexel::GraphicIterator::Step::kDone; step = walk.Next()) {
    if (step != vexel::GraphicIterator::Step::kLeaf) continue;
    for (const vexel::TextRun& run : walk.leaf().shape->runs()) {
      for (const vexel::Glyph& glyph : run.glyphs) origins.push_back(glyph.x);
    }
  }
  EXPECT_EQ(origins, (std::vector<float>{0, 5, 14, 19, 24, 33, 38, 43, 48, 51, 56}));
}

// The text that drawn glyphs carry: a name that PDFDocEncoding lacks still tells its character.
TEST_F(Text, DrawnGlyphsCarryTheTextTheirNamesTell) {
  MakePage("BT /G 10 Tf (ABC) Tj ET",
           "/Font<</G<</Type/Font/Subtype/Type1/BaseFont/Helvetica"
           "/Encoding<</Differences[65/Alpha/B/g36]>>>>>>");
  EXPECT_EQ(DrawnText(), u"\u0391BC");
}

// A drawing that asks only for the text of its glyphs gets it from fonts that carry it: a
// ToUnicode map, or an Identity encoding of a collection that is not Identity's.
TEST_F(Text, OnlyFontsThatCarryTextGiveItWhereThePortWritesNone) {
  const std::string map =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange <00> "
      "<FF> endcodespacerange 1 beginbfchar <41> <0416> endbfchar endcmap CMapName currentdict "
      "/CMap defineresource pop end end";
  const std::pair<std::string, std::u16string> cases[] = {{"", u""},
                                                          {"/ToUnicode 1 0 R", u"\u0416"}};
  for (const auto& [to_unicode, text] : cases) {
    MakePage("BT /T 10 Tf (A) Tj ET",
             "/Font<</T<</Type/Font/Subtype/Type1/BaseFont/Helvetica" + to_unicode + ">>>>",
             {Stream("", map)});
    EXPECT_EQ(DrawnText(false), text) << to_unicode;
  }
}

// A ToUnicode map gives each character its text, and an unmapped one none. A map that cannot be
// read is logged once a drawing, and its font's glyphs then carry no text at all.
TEST_F(Text, AToUnicodeMapThatCannotBeReadIsLoggedAndGivesNoText) {
  const std::string map =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange <00> "
      "<FF> endcodespacerange 1 beginbfchar <41> <0416> endbfchar endcmap CMapName currentdict "
      "/CMap defineresource pop end end";
  const struct {
    std::string to_unicode;
    std::u16string text;
    std::string counts;
    Codes logged;
  } cases[] = {
      {"1 0 R", u"\u0416\u0416", "1 0 1 ", {}},
      // A map whose text says nothing of codes maps nothing, and is no fault.
      {"2 0 R", u"", "0 0 0 ", {}},
      {"3 0 R", u"", "", {kErrCorruptCMap}},
      {"7", u"", "", {kErrCorruptCMap}},
  };
  for (const auto& test : cases) {
    MakePage("BT /T 10 Tf (AB) Tj (A) Tj ET",
             "/Font<</T<</Type/Font/Subtype/Type1/BaseFont/Helvetica/ToUnicode " + test.to_unicode +
                 ">>>>",
             {Stream("", map), Stream("", "no map here"),
              Stream("", "1 begincodespacerange <0000> <FF> endcodespacerange")});
    EXPECT_EQ(DrawnText(), test.text) << test.to_unicode;
    EXPECT_EQ(drawn_counts, test.counts) << test.to_unicode;
    EXPECT_EQ(Logged(), test.logged) << test.to_unicode;
    for (const auto& entry : doc->errors.entries) {
      EXPECT_EQ(entry.text, "ToUnicode Cmap is corrupt") << test.to_unicode;
    }
  }
}

// A run's glyphs carry their text only while it takes at most four UTF-16 units a glyph, counted
// over the whole run: a character of two units above that counts as two.
TEST_F(Text, ARunThatNeedsMoreThanFourUnitsAGlyphCarriesNoText) {
  const std::string map =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange <00> "
      "<FF> endcodespacerange 4 beginbfchar <41> <00480065006C006C006F> <42> <005A007A007A007A> "
      "<44> <D83DDE00D83DDE000041> "
      "<45> <004100420043004400450046004700480049004A004B004C004D004E004F00500051> endbfchar "
      "endcmap CMapName currentdict /CMap defineresource pop end end";
  const struct {
    std::string shown;
    std::u16string text;
    std::string counts;
  } cases[] = {
      {"(A) Tj", u"", ""},
      {"(B) Tj", u"Zzzz", "4 "},
      {"(AC) Tj", u"Hello", "5 0 "},
      {"[(A) -100 (C)] TJ", u"Hello", "5 0 "},
      {"(A) Tj (C) Tj", u"", "0 "},
      {"(D) Tj", u"", ""},
      {"(DC) Tj", u"\U0001F600\U0001F600A", "5 0 "},
      {"(DB) Tj", u"", ""},
      // A character of more than sixteen units, shown twice.
      {"(ECCCC) Tj (ECCCC) Tj", u"ABCDEFGHIJKLMNOPQABCDEFGHIJKLMNOPQ", "17 0 0 0 0 17 0 0 0 0 "},
  };
  for (const auto& test : cases) {
    MakePage("BT /T 10 Tf " + test.shown + " ET",
             "/Font<</T<</Type/Font/Subtype/Type1/BaseFont/Helvetica/ToUnicode 1 0 R>>>>",
             {Stream("", map)});
    EXPECT_EQ(DrawnText(), test.text) << test.shown;
    EXPECT_EQ(drawn_counts, test.counts) << test.shown;
  }
}

// A font that the resources lack is made from its name alone, and its codes are host codes.
TEST_F(Text, AMissingFontDrawsHostCodes) {
  const auto text = [](const std::string& font) {
    return "BT /" + font + " 60 Tf 20 20 Td (\\351) Tj ET";
  };
  const std::string helvetica = "/Type/Font/Subtype/Type1/BaseFont/Helvetica";
  EXPECT_EQ(Draw(text("Missing")), kNoError);
  const std::vector<uint8_t> missing = Pixels();
  EXPECT_GT(CountPixels("000"), 20);
  Draw(text("H"), "/Font<</H<<" + helvetica + "/Encoding/WinAnsiEncoding>>>>");
  EXPECT_EQ(Pixels(), missing);
  Draw(text("H"), "/Font<</H<<" + helvetica + "/Encoding/StandardEncoding>>>>");
  EXPECT_NE(Pixels(), missing);
  const PDFont font = PDDocGetFontByIndex(doc, PDFontCreateFromCosObj(doc, CosObj()));
  EXPECT_EQ(PDFontGetRealizeKind(font), PDFontRealizeKind::kHostCodes);
  PDFontUnrealize(font);
  EXPECT_EQ(PDFontGetRealizeKind(font), PDFontRealizeKind::kHostCodes);
}

// The pen moves, and the text reads, by the host codes that such a font draws: code 128 is the
// Euro (556 units wide in the substitute's metrics), code 159 Y-dieresis.
TEST_F(Text, AMissingFontMeasuresAndReadsItsHostCodes) {
  MakePage("BT /Missing 10 Tf (\\200) Tj (A) Tj ET", "");
  EXPECT_EQ(Capture(), "\x80@0,0 A@5.56,0 ");
  MakePage("BT /Missing 10 Tf (\\200\\237A) Tj ET", "");
  EXPECT_EQ(DrawnText(), u"\u20AC\u0178A");
}

// A warning handler that raises on hearing of a missing glyph costs none of the text, nor the page.
TEST_F(Text, AWarningHandlerThatRaisesLeavesTheTextDrawn) {
  const std::string content = "BT /H 60 Tf 10 20 Td (ABA) Tj ET 0 0 1 rg 0 0 9 9 re f";
  const std::string resources =
      "/Font<</H<</Type/Font/Subtype/Type1/BaseFont/Helvetica"
      "/Encoding<</Differences[65/nonsense]>>>>>>";
  ASSERT_EQ(Draw(content, resources), kNoError);
  const std::vector<uint8_t> quiet = Pixels();
  ASSERT_GT(CountPixels("000"), 20);
  int calls = 0;
  const KSExternalWarningProc raise = [](uint32_t, uint32_t, void*, uint32_t, uint16_t, void*,
                                         void* count) {
    ++*static_cast<int*>(count);
    KSRaise(kErrBadParameter);
  };
  KSExternalWarningAddHandler(raise, kKSWarningFont, &calls);
  EXPECT_EQ(Draw(content, resources), kNoError);
  KSExternalWarningRemoveHandler(raise, &calls);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Pixels(), quiet);

  // What a raising handler was told of is not told again with a later string that lacks it.
  calls = 0;
  KSExternalWarningAddHandler(raise, kKSWarningFont, &calls);
  EXPECT_EQ(Draw("BT /H 60 Tf 10 20 Td (ABA) Tj (B) Tj (BB) Tj ET", resources), kNoError);
  KSExternalWarningRemoveHandler(raise, &calls);
  EXPECT_EQ(calls, 1);
}

// A font that has neither a descriptor nor a standard font's name is drawn in a substitute, as
// viewers draw it, and the pen moves by its own widths where it has them.
TEST_F(Text, AFontWithoutDescriptorOrStandardNameIsDrawn) {
  const std::string widths = "/FirstChar 97/LastChar 98/Widths[800 800]";
  const std::pair<std::string, float> cases[] = {
      {"/TrueType/BaseFont/Arial-BoldMT", 5.56f},
      {"/TrueType/BaseFont/Tahoma" + widths, 8},
      {"/Type1/BaseFont/Garamond-BoldItalic", 5.56f},
      {"/Type1/BaseFont/Frutiger-Oblique" + widths, 8},
  };
  for (const auto& [entries, advance] : cases) {
    const std::string resources = "/Font<</N<</Type/Font/Subtype" + entries + ">>>>";
    EXPECT_EQ(Draw("BT /N 10 Tf 20 20 Td (abab) Tj ET 0 0 1 rg 0 0 9 9 re f", resources), kNoError)
        << entries;
    EXPECT_GT(CountPixels("000"), 10) << entries;
    EXPECT_EQ(ColorsAt({{4, 4}}), "004") << entries << ": the page goes on after the text";
    EXPECT_EQ(DrawnText(), u"abab") << entries;
    MakePage("BT /N 10 Tf (a) Tj (b) Tj ET", resources);
    EXPECT_EQ(Capture(), "a@0,0 b@" + (std::ostringstream() << advance).str() + ",0 ") << entries;
  }
}

TEST_F(Text, VerticalTextRunsDownwards) {
  MakePage(
      "BT /V 10 Tf 50 Tz [<4141> 500 <4242>] TJ ET",
      "/Font<</V" +
          Type0Font("/Identity-V", "Identity", "/Subtype/CIDFontType2/BaseFont/X" + Descriptor(4)) +
          ">>");
  EXPECT_EQ(Capture(), "AA@0,0 BB@0,-15 ");
}

TEST_F(Text, CaptureBalancesWhatTheContentLeavesOpen) {
  MakePage("/P <</MCID 7>> BDC /X Do /S sh BI /W 4/H 1/BPC 8/CS/G ID (((( EI /OC /L BDC Q",
           "/XObject<</X 1 0 R>>/Properties<</L 2 0 R>>/Shading<</S<</ShadingType 2"
           "/ColorSpace/DeviceGray/Coords[0 0 1 0]/Function<</FunctionType 2/Domain[0 1]/N 1>>>>>>",
           {Form("/Matrix[1 0 0 1 5 5]", "/Span BMC BT /F 1 Tf (abc) Tj ET ]"), "<</Type/OCG>>"});
  EXPECT_EQ(Capture(), "P7( form{ Span0( abc@5,5 ) } layer[ OC0( ) ] ) ");
  EXPECT_EQ(result.error, kErrInvalidRestore);
  EXPECT_EQ(result.shown_bytes, 3u);
}

TEST_F(Text, ASinkStopsOrRaisesFromInsideAForm) {
  const auto make = [&](const std::string& word) {
    MakePage("/X Do /X Do", "/XObject<</X 1 0 R>>",
             {Form("", "BT /F 1 Tf [(" + word + ")(more)] TJ ET")});
  };
  make("stop");
  EXPECT_EQ(Capture(), "form{ stop@0,0 ");
  EXPECT_TRUE(result.stopped);
  make("raise");
  EXPECT_RAISES(kErrTooComplex, Capture());
}

TEST_F(Text, RenderModesFillStrokeAndClip) {
  for (int mode = 0; mode < 8; ++mode) {
    SCOPED_TRACE(mode);
    const std::string text =
        "1 0 0 rg 0 0 1 RG 2 w BT /F 150 Tf " + std::to_string(mode) + " Tr 5 5 Td (H) Tj ET ";
    Draw(text);
    EXPECT_EQ(CountPixels("400") > 0, mode % 2 == 0);
    EXPECT_EQ(CountPixels("004") > 0, mode % 4 == 1 || mode % 4 == 2);
    Draw(text + "0 1 0 rg 0 0 100 100 re f");
    EXPECT_GT(CountPixels("040"), 0);
    EXPECT_EQ(CountPixels("040") < kSide * kSide, mode >= 4);
  }
  Draw("BT /F 150 Tf 7 Tr (H) Tj 0 Tr ET 0 0 100 100 re f");
  EXPECT_EQ(CountPixels("000"), kSide * kSide);
  // Text without width shows nothing, in any mode.
  for (const char* mode : {"0", "1", "2"}) {
    EXPECT_EQ(Draw("2 w BT /F 150 Tf 0 Tz " + std::string(mode) + " Tr 5 5 Td (H) Tj ET"), 0);
    EXPECT_EQ(CountPixels("444"), kSide * kSide) << mode;
  }
}

TEST_F(Text, Type3GlyphsKeepTheirColorsOnlyAfterD0) {
  const std::pair<std::string, std::string> cases[] = {
      {"20 0 d0", "400 444 400"},
      {"20 0 d0 0 1 0 rg", "040 444 040"},
      {"20 0 0 0 10 10 d1 0 1 0 rg", "400 444 400"},
  };
  for (const auto& [start, expected] : cases) {
    MakeType3Page("1 0 0 rg BT /T 20 Tf 1 Tr (aa) Tj ET", start);
    EXPECT_EQ(Draw(), 0);
    EXPECT_EQ(ColorsAt({{10, 10}, {30, 10}, {50, 10}}), expected) << start;
  }
}

TEST_F(Text, Type3GlyphsClipToWhatTheyPaint) {
  const std::pair<std::string, std::string> cases[] = {
      {"BT /T 20 Tf 10 10 Td 7 Tr (a) Tj ET", "004 444 444"},
      {"BT /T 20 Tf 10 10 Td 5 Tr (a) Tj ET", "004 444 444"},
      {"BT /T 20 Tf 10 10 Td 4 Tr (a) Tj 6 Tr (a) Tj ET", "004 444 004"},
      {"0 0 50 100 re W n BT /T 20 Tf 10 10 Td 7 Tr (aa) Tj ET", "004 444 444"},
      // b has no procedure: a string of it alone adds nothing, and the clip stays as it was.
      {"BT /T 20 Tf 10 10 Td 7 Tr (b) Tj ET", "004 004 004"},
      {"0 0 50 100 re W n BT /T 20 Tf 10 10 Td 7 Tr (b) Tj ET", "004 004 444"},
      {"BT /T 20 Tf 10 10 Td 7 Tr (b) Tj (a) Tj ET", "004 444 444"},
  };
  for (const auto& [content, expected] : cases) {
    MakeType3Page(content + " 0 0 1 rg 0 0 100 100 re f", "20 0 0 0 10 10 d1");
    EXPECT_EQ(Draw(), 0);
    EXPECT_EQ(ColorsAt({{20, 20}, {40, 20}, {60, 20}}), expected) << content;
  }
}

TEST_F(Text, AType3GlyphThatFailsCostsOnlyItself) {
  // b paints without d0 or d1, c is no stream, d has a bad operator and e one that is unknown: any
  // problem of its procedure costs the glyph, and only the glyph, and the font's problem is
  // logged. f names a font that its resources lack, which is no problem: it is drawn.
  MakePage("BT /T 10 Tf (abcdefa) Tj ET",
           "/Font<</T<</Type/Font/Subtype/Type3/FontBBox[0 0 10 10]/FontMatrix[.1 0 0 .1 0 0]"
           "/FirstChar 97/LastChar 102/Widths[10 10 10 10 10 10]"
           "/Encoding<</Differences[97/a/b/c/d/e/f]>>"
           "/CharProcs<</a 1 0 R/b 2 0 R/c 7/d 3 0 R/e 4 0 R/f 5 0 R>>>>>>",
           {Stream("", "10 0 d0 0 0 10 10 re f"), Stream("", "0 0 10 10 re f"),
            Stream("", "10 0 d0 w 0 0 10 10 re f"), Stream("", "10 0 d0 0 0 10 10 re 7 zork f"),
            Stream("", "10 0 d0 /Missing 1 Tf 0 0 10 10 re f")});
  EXPECT_EQ(Draw(), 0);
  EXPECT_EQ(ColorsAt({{5, 5}, {15, 5}, {25, 5}, {35, 5}, {45, 5}, {55, 5}, {65, 5}}),
            "000 444 444 444 444 000 000");
  EXPECT_EQ(Logged(), Codes{kErrCannotExtractNamedFontClass2});
}

TEST_F(Text, VerticalGlyphsHangFromTheirPosition) {
  Draw("BT /V 40 Tf 50 100 Td <00290029> Tj ET",
       "/Font<</V" +
           Type0Font("/Identity-V", "Japan1",
                     "/Subtype/CIDFontType0/BaseFont/X/DW 500" + Descriptor(4)) +
           ">>");
  for (const auto& [box, inked] :
       std::initializer_list<std::pair<vexel::IntRect, bool>>{{{40, 62, 62, 100}, true},
                                                              {{40, 22, 62, 60}, true},
                                                              {{0, 0, 38, 100}, false},
                                                              {{0, 0, 100, 20}, false}}) {
    EXPECT_EQ(CountPixels("444", box) < box.Area(), inked) << box.x0 << ' ' << box.y0;
  }
}

// A CID TrueType font's stored baseline offset moves its glyphs only where a composite substitute
// draws them.
TEST_F(Text, ABaselineOffsetRaisesTheGlyphsOfACompositeSubstitute) {
  const auto first_inked_row = [&](const std::string& ordering, const std::string& place,
                                   int offset) {
    MakePage(
        "BT /J 40 Tf " + place + " Td <0022> Tj ET", "/Font<</J 1 0 R>>",
        {Type0Font("/Identity-H", ordering, "/Subtype/CIDFontType2/BaseFont/X" + Descriptor(4))});
    const PDFont font = PDFontFromCosObj(CosDocGetObjByID(PDDocGetCosDoc(doc), 1));
    PDFontMetricsRec metrics{};
    PDFontGetMetrics(font, &metrics, sizeof metrics);
    metrics.baselineOffset = static_cast<int16_t>(offset);
    PDFontSetMetrics(font, &metrics, sizeof metrics);
    Draw();
    for (int y = 0; y < kSide; ++y) {
      if (CountPixels("444", {0, y, kSide, y + 1}) < kSide) return y;
    }
    return kSide;
  };
  for (const auto& [ordering, moves] : {std::pair{"Japan1", true}, {"Identity", false}}) {
    SCOPED_TRACE(ordering);
    const int plain = first_inked_row(ordering, "20 30", 0);
    ASSERT_LT(plain, kSide);
    EXPECT_EQ(first_inked_row(ordering, "20 30", 250),
              moves ? first_inked_row(ordering, "20 40", 0) : plain);
  }
}

// Also where the glyphs of one string overlap.
TEST_F(Text, TransparentGlyphsKnockEachOtherOutUnlessTold) {
  for (const std::string shown : {"(H) Tj 0 0 Td (H) Tj", "-90 Tc (HH) Tj"}) {
    for (const std::string knockout : {"true", "false"}) {
      SCOPED_TRACE(shown + " /TK " + knockout);
      Draw("/G gs BT /F 150 Tf 5 5 Td " + shown + " ET",
           "/ExtGState<</G<</ca .5/TK " + knockout + ">>>>");
      EXPECT_EQ(CountPixels("111") > 0, knockout == "false");
    }
  }
}

// Inside a text object TK is refused and reported, and so are the entries after it, TR among them;
// those before it, such as ca, hold.
TEST_F(Text, KnockoutInsideATextObjectIsRefusedButTheEntriesBeforeItHold) {
  Draw("BT /F 150 Tf 5 5 Td /G gs (H) Tj 0 0 Td (H) Tj ET",
       "/ExtGState<</G<</ca .5/TK false/TR<</FunctionType 2/Domain[0 1]/C0[1]/C1[1]/N 1>>>>>>");
  EXPECT_EQ(reports, Codes{kErrIllegalInText});
  EXPECT_GT(CountPixels("222"), 0) << "half alpha";
  EXPECT_EQ(CountPixels("111"), 0) << "the glyphs still knock each other out";
  EXPECT_EQ(CountPixels("000"), 0);
}

// Resources of a half-transparent state G and a Type 3 font T of one glyph, "a", whose procedure
// is object 1.
std::string HalfAlphaType3(const std::string& box, const std::string& matrix, int width) {
  return "/ExtGState<</G<</ca .5>>>>/Font<</T<</Type/Font/Subtype/Type3/FontBBox[" + box +
         "]/FontMatrix[" + matrix + "]/FirstChar 97/LastChar 97/Widths[" + std::to_string(width) +
         "]/Encoding<</Differences[97/a]>>/CharProcs<</a 1 0 R>>>>>>";
}

TEST_F(Text, Type3GlyphsOfOneStringKnockEachOtherOut) {
  MakePage("/G gs BT /T 100 Tf 0 10 Td [(a) 250 (a)] TJ ET",
           HalfAlphaType3("0 0 500 700", ".001 0 0 .001 0 0", 500),
           {Stream("", "500 0 0 0 500 700 d1 0 0 500 700 re f")});
  EXPECT_EQ(Draw(), 0);
  EXPECT_EQ(ColorsAt({{10, 50}, {35, 50}, {60, 50}}), "222 222 222");
}

// The group that makes them knock out is as large as what they paint, not as their font's box
// says: readers at large show the parts of a glyph that lie outside the box.
TEST_F(Text, TransparentGlyphsShowBeyondTheirFontsBox) {
  MakePage("/G gs BT /T 20 Tf 80 80 Td (a) Tj (a) Tj ET",
           HalfAlphaType3("0 0 10 10", ".1 0 0 .1 0 0", 20),
           {Stream("", "20 0 d0 -30 -30 10 10 re f")});
  EXPECT_EQ(Draw(), 0);
  EXPECT_EQ(ColorsAt({{30, 30}, {70, 30}, {50, 50}}), "222 222 444");
}

TEST_F(Text, RecoloringNumbersTheGlyphsAndDrawsNothingElse) {
  struct Alternating : DrawingGlyphColorer {
    std::optional<Color> ColorOfRun(uint32_t index) override {
      return index % 2 ? std::nullopt : std::optional(Color{0, 0, 255});
    }
  } colorer;
  MakeType3Page("0 0 100 100 re f BT /T 20 Tf 3 Tr (aaa) Tj ET", "20 0 d0");
  params.mode = DrawMode::kRecoloredText;
  params.colorer = &colorer;
  Draw();
  EXPECT_EQ(ColorsAt({{10, 10}, {50, 10}, {90, 10}}), "004 444 004");
  const auto color = DrawingGlyphColorer().ColorOfRun(300);
  EXPECT_EQ(std::tuple(color->red, color->green, color->blue), std::tuple(88, 4, 0));
}

// Tells in a line what it hears: "[P" and "]P" for the page, "[1" and "]1" for object 1, "!" for
// a cancel, and the number of each character.
class LoggingColorer final : public PDDrawTextColorer {
 public:
  explicit LoggingColorer(CosDict page) : page_(page) {}

  void GetTextColor(uint32_t n, uint8_t& red, uint8_t& green, uint8_t& blue,
                    TextColorUse& use) override {
    log << n << ' ';
    red = green = 0, blue = 255;
    use = answers.empty() ? TextColorUse::kColor : answers[n % answers.size()];
  }
  void BeginContent(CosObj content) override { log << '[' << Name(content) << ' '; }
  void EndContent(CosObj content) override { log << ']' << Name(content) << ' '; }
  void CancelContent(CosObj content) override { log << '!' << Name(content) << ' '; }

  std::ostringstream log;
  std::vector<TextColorUse> answers;  // by n, over and over

 private:
  std::string Name(CosObj content) const {
    return CosObjEqual(content, page_) ? "P" : std::to_string(CosObjGetID(content));
  }
  CosDict page_;
};

TEST_F(Text, RecoloringNumbersTheCharactersOfEachStreamFromZero) {
  MakePage("BT /F 10 Tf (ab) Tj ET /X Do BT /F 10 Tf (c) Tj 3 Tr (d) Tj ET /X Do",
           "/XObject<</X 1 0 R/Y 2 0 R>>",
           {Form("", "BT /F 10 Tf (e) Tj ET /Y Do"), Form("", "BT /F 10 Tf [(f) 100 (g)] TJ ET")});
  LoggingColorer colorer(params.content);
  params.mode = DrawMode::kRecoloredText;
  params.colorer = &colorer;
  EXPECT_EQ(Draw(), kNoError);
  EXPECT_EQ(colorer.log.str(), "[P 0 1 [1 0 [2 0 1 ]2 ]1 2 3 [1 0 [2 0 1 ]2 ]1 ]P ");
}

TEST_F(Text, RecoloringHearsOfACancelAfterTheLastBatch) {
  for (const bool cancels : {false, true}) {
    MakePage("BT /F 10 Tf (ab) Tj ET");
    LoggingColorer colorer(params.content);
    params.mode = DrawMode::kRecoloredText;
    params.colorer = &colorer;
    params.should_cancel = [cancels] { return cancels; };
    EXPECT_EQ(Draw(), kNoError);
    EXPECT_EQ(colorer.log.str(), cancels ? "[P 0 1 !P " : "[P 0 1 ]P ");
  }
}

TEST_F(Text, RecoloredCharactersKeepTheirOwnColourOrAreLeftOut) {
  MakeType3Page("1 0 0 rg BT /T 20 Tf 3 Tr (aaa) Tj ET", "20 0 d0");
  LoggingColorer colorer(params.content);
  colorer.answers = {TextColorUse::kOwnColor, TextColorUse::kColor, TextColorUse::kLeaveOut};
  params.mode = DrawMode::kRecoloredText;
  params.colorer = &colorer;
  Draw();
  EXPECT_EQ(ColorsAt({{10, 10}, {50, 10}, {90, 10}}), "400 004 444");
}

TEST_F(Text, ACancelledDrawingCancelsEveryOpenStream) {
  std::string long_content;
  for (int i = 0; i < 1000; ++i) long_content += "BT ET ";
  MakePage("/X Do BT /F 10 Tf (a) Tj ET", "/XObject<</X 1 0 R>>",
           {Form("", "BT /F 10 Tf (b) Tj ET " + long_content + "BT /F 10 Tf (c) Tj ET")});
  LoggingColorer colorer(params.content);
  params.mode = DrawMode::kRecoloredText;
  params.colorer = &colorer;
  params.should_cancel = [] { return true; };
  Draw();
  EXPECT_EQ(colorer.log.str(), "[P [1 0 !1 !P ");
}

}  // namespace
}  // namespace zolf::test
