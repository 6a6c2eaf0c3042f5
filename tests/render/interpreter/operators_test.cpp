// Operands, the faults of operators, and the running of a content.

#include "document/preferences.h"
#include "graphics/ports/recording_port.h"
#include "io/streams/memory_streams.h"
#include "render/interpreter/content_fixture.h"
#include "render/resources/color_setup.h"
#include "support/library.h"
#include "zolf/content_stream.h"

namespace zolf::test {
namespace {

using Operators = ContentTest;

std::string Repeat(const std::string& text, int times) {
  std::string result;
  while (times-- > 0) result += text;
  return result;
}

// Calls `visit(step, walk)` for each step of what the port recorded.
template <class Visit>
void WalkRecorded(vexel::RecordingPort& port, Visit visit) {
  vexel::GraphicIterator walk(port.Finish());
  for (vexel::GraphicIterator::Step step;
       (step = walk.Next()) != vexel::GraphicIterator::Step::kDone;) {
    visit(step, walk);
  }
}

TEST_F(Operators, FaultsEndTheContentOrAreReported) {
  const struct {
    std::string content;
    KSErrorCode raised;
    Codes reported;
  } cases[] = {
      {"w", kErrTooFewOperands},
      {"/N w", kErrWrongOperandType},
      {"1 2 3 w", 0, {kErrTooManyArguments}},
      // Painting, saving and restoring take no operands; those left over stay for the next.
      {"0 0 1 1 re 7 f", 0, {kErrTooManyArguments}},
      {"7 n", 0, {kErrTooManyArguments}},
      {"7 q 8 Q", 0, {kErrTooManyArguments, kErrTooManyArguments}},
      {"-1 w", kErrValueOutOfRange},
      {"3 J", kErrOperandTooLarge},
      {"-1 J", kErrOperandTooLarge},
      {"0 w 2 j 1 M [] 0 d", 0},
      {".5 M", kErrValueOutOfRange},
      {"[0 0] 0 d", kErrBadDash},
      {"[3] -1 d", 0, {kErrBadDash}},
      {"q Q Q", kErrInvalidRestore},
      {"]", kErrWrongOperandType},
      {"[ >>", kErrWrongOperandType},
      {"<</A 1 /B>>", kErrBadDict},
      {"<<1 2>>", kErrBadDictKey},
      {"BI /W 1 /H 1 /F ID 1 0 0 rg 0 0 5 5 re f EI", kErrBadDict},
      {"BI /W 1 /H 1 1 /CS ID 1 0 0 rg 0 0 5 5 re f EI", kErrBadDictKey},
      {"<</A 1 2 3 /B>>", kErrBadDict},
      {"<<1 2 3>>", kErrBadDict},
      {"BI /W 1 /H 1 /BPC 8 /CS /G 5 /F /AHx ID 00> EI", kErrBadDictKey},
      {"1 foo 2 bar 1 w", 0, {kErrUnknownToken}},
      {"<4x1> foo", 0, {kErrUnknownContentToken, kErrUnknownToken}},
      {"BX 1 [ foo 1 w EX", 0},
      {"EX", kErrUnexpectedOperator},
      {"2147483648 w", 0, {kErrUnknownContentToken}},
      {"1" + Repeat("0", 39) + ". w", kErrUnknownContentToken, {kErrUnknownContentToken}},
      {"(" + Repeat("x", 32764) + ") PS", 0},
      {"(" + Repeat("x", 32765) + ") PS", kErrUnknownContentToken, {kErrUnknownContentToken}},
      {"1 1 l", 0, {kErrTooFewPathOperands}},
      {"W W n", kErrUnexpectedOperator},
      {"0 0 g", kErrBadColorArgumentCount},
      // More than a colour can have is too many, whatever the space; fewer is the wrong count.
      {Repeat("0 ", 32) + "g", kErrBadColorArgumentCount},
      {Repeat("0 ", 33) + "g", kErrTooManyComponents},
      {"/DeviceGray cs " + Repeat("0 ", 33) + "sc", kErrTooManyComponents},
      {"/DeviceGray cs " + Repeat("0 ", 33) + "scn", kErrTooManyComponents},
      {"/Pattern cs " + Repeat("0 ", 33) + "sc", kErrTooManyComponents},
      {"/Pattern cs " + Repeat("0 ", 32) + "sc", kErrBadColorArgumentCount},
      {"/P scn", kErrBadColorSpace},
      {"/Pattern cs /P scn", kErrPatternNotFound},
      {"/G gs /X Do", 0, {kErrExtGStateNotFound, kErrXObjectNotFound}},
      {"/S sh", kErrWrongOperandType, {kErrMissingResource}},
      {"0 0 0 0 re W n /S sh", kErrWrongOperandType, {kErrMissingResource}},
      {"BT q Q ET (a) Tj", 0, {kErrIllegalInText, kErrIllegalInText, kErrIllegalOutsideText}},
      {"(a) Tj 1 w", 0, {kErrIllegalOutsideText}},
      {"BT 0 0 m ET", 0, {kErrIllegalInText}},
      {"BT (a) Tj", kErrFontNotSet},
      {"BT /F 1 Tf [/a] TJ", kErrBadTextArrayElement},
      {"/G 1 Tf /G 1 Tf", 0, {kErrFontReplaced}},
      {"8 Tr", kErrValueOutOfRange},
      {"EMC /OC /Missing BDC EMC", 0},
      // BMC takes its tag and tells of what lies under it as too many, then as unexpected, once.
      {"1 2 /Span BMC EMC", 0, {kErrTooManyArguments, kErrUnexpectedOperator}},
      {"/A /B BMC EMC", 0, {kErrTooManyArguments, kErrUnexpectedOperator}},
      {"BMC", kErrTooFewOperands},
      {"5 BMC", kErrWrongOperandType},
  };
  for (const auto& [content, raised, reported] : cases) {
    SCOPED_TRACE(content.substr(0, 40));
    EXPECT_EQ(Draw("0 0 5 5 re W f " + content), raised);
    EXPECT_EQ(reports, reported);
    EXPECT_EQ(ColorsAt({{2, 2}}), "000");
  }
}

TEST_F(Operators, AFailedOperatorCostsOnlyItselfAndTheFirstErrorIsRaisedAtTheEnd) {
  const std::string blue = " 0 0 1 rg 0 0 5 5 re f";
  const TextAndError cases[] = {
      {"w", kErrTooFewOperands},
      {"/N w", kErrWrongOperandType},
      {".5 M q Q Q", kErrValueOutOfRange},
      {"W n W n W W n", kErrUnexpectedOperator},
      {"[ >>", kErrWrongOperandType},
      {"BT /F 1 Tf [(a) /a (b)] TJ ET", kErrBadTextArrayElement},
      {"0 0 g", kErrBadColorArgumentCount},
      {"BT /F 1 Tf [<4x1> -5 <2G>] TJ ET", kNoError},
  };
  for (const TextAndError& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Draw("0 0 5 5 re W n" + blue + " " + c.text + " 1 0 0 rg 0 0 5 5 re f"), c.error);
    EXPECT_EQ(ColorsAt({{2, 2}}), "400");
  }
  // A form goes on too, and is then reported as the XObject that failed.
  MakePage("/X Do", "/XObject<</X 1 0 R>>", {Form("", "w 1 0 0 rg 0 0 5 5 re f")});
  EXPECT_EQ(Draw(), kNoError);
  EXPECT_EQ(ColorsAt({{2, 2}}), "400");
  EXPECT_TRUE(summary.xobject_failed);
  // A damaged OPI dictionary, which only a printer reads, is reported and costs the form nothing.
  MakePage("/X Do", "/XObject<</X 1 0 R>>",
           {Form("/OPI<</Type/OPI/Version(2)/F(a.tif)>>", "1 0 0 rg 0 0 5 5 re f")});
  EXPECT_EQ(Draw(), kNoError);
  EXPECT_EQ(ColorsAt({{2, 2}}), "400");
  EXPECT_EQ(reports, Codes{kErrBadForm});
}

// Where the first failure is reported and not raised, it keeps its place among the others.
TEST_F(Operators, AReportedFailureComesBeforeWhatFollowsIt) {
  MakePage("<</A>> pop 1 w [ >> 0 0 5 5 re f");
  const Ref<vexel::RasterPort> port = NewPort();
  EXPECT_EQ(Try([&] { DrawContent(params, *port, OperatorErrors::kReported); }), kNoError);
  EXPECT_EQ(reports, (Codes{kErrBadDict, kErrUnknownToken}));
}

TEST_F(Operators, AMissingCMapStillEndsTheRun) {
  MakePage("BT /C 10 Tf (ab) Tj ET 1 0 0 rg 0 0 5 5 re f",
           "/Font<</C<</Type/Font/Subtype/Type0/BaseFont/Song/Encoding/NoSuchCMap"
           "/DescendantFonts[<</Type/Font/Subtype/CIDFontType2/BaseFont/Song>>]>>>>");
  EXPECT_EQ(Draw(), kErrMissingCMap);
  EXPECT_EQ(ColorsAt({{2, 2}}), "444");
}

// A form that has no resources of its own shares the page's, and so its missing fonts; one with
// its own hears of them at each use.
TEST_F(Operators, AMissingFontIsReportedOnceForTheResourcesThatLackIt) {
  const std::pair<std::string, Codes> cases[] = {
      {"", {kErrFontReplaced}},
      {"/Resources<<>>", {kErrFontReplaced, kErrFontReplaced, kErrFontReplaced}},
  };
  for (const auto& [entries, reported] : cases) {
    MakePage("/G 1 Tf /X Do /X Do", "/XObject<</X 1 0 R>>", {Form(entries, "/G 1 Tf /G 2 Tf")});
    EXPECT_EQ(Draw(), kNoError);
    EXPECT_EQ(reports, reported) << entries;
  }
}

// A font dictionary that is no font is drawn as a missing font is: with the stand-in, and reported
// once for the name.
TEST_F(Operators, AFontThatCannotBeBuiltIsReplacedAndItsTextShows) {
  const std::string fonts[] = {
      "<</Type/Font/BaseFont/Courier>>", "<</Type/Font/Subtype/Type1>>",
      "<</Type/Font/Subtype/Type0/BaseFont/E/Encoding/Identity-H/DescendantFonts[]>>"};
  for (const std::string& font : fonts) {
    SCOPED_TRACE(font);
    EXPECT_EQ(Draw("BT /B 60 Tf 10 20 Td (I) Tj /B 60 Tf (I) Tj ET", "/Font<</B " + font + ">>"),
              kNoError);
    EXPECT_EQ(reports, Codes{kErrFontReplaced});
    EXPECT_EQ(details, std::vector<std::string>{"B"});
    EXPECT_GT(CountPixels("000"), 50);
  }
}

TEST_F(Operators, NumbersMayBeSpelledInAnyWay) {
  EXPECT_EQ(Draw("1 0 0 rg%x\n+10 10. 20.0000000000001 0000000000020 re\r-.5 -0.5 5 5 re f"), 0);
  EXPECT_EQ(ColorsAt({{9, 9}, {10, 10}, {29, 29}, {30, 30}, {0, 0}}), "444 400 400 444 400");
}

// A part of an array that is no stream is left out, and the document's log says so.
TEST_F(Operators, ContentsAreAStreamAnArrayOrAbsent) {
  Open({Stream("", "0 0 5 5"), Stream("", "re f")},
       {"/Contents[1 0 R 2 0 R]", "", "/Contents 3", "/Contents[1 0 R (x) 7 2 0 R]"});
  for (int page = 0; page < 4; ++page) {
    params = {.doc = doc, .content = SmartPDPage(doc, page)->dict};
    EXPECT_EQ(Draw(), page == 2 ? kErrBadContents : kNoError);
    EXPECT_EQ(ColorsAt({{2, 2}}), page == 0 || page == 3 ? "000" : "444");
  }
  EXPECT_EQ(PDDocErrLogCount(doc), 2);
}

TEST_F(Operators, CancellingReachesIntoFormsButNotIntoTextObjects) {
  const std::string idle = Repeat("1 w ", 1000), mark = "0 0 5 5 re f";
  for (const std::string& content : {idle + mark, "/X Do " + mark, "BT " + idle + mark + " ET"}) {
    MakePage("q 0 0 9 9 re W n " + content, "/XObject<</X 1 0 R>>", {Form("", idle + mark)});
    params.should_cancel = [] { return true; };
    EXPECT_EQ(Draw(), 0);
    EXPECT_TRUE(summary.cancelled);
    EXPECT_EQ(ColorsAt({{2, 2}}), content.starts_with("BT") ? "000" : "444");
  }
}

TEST_F(Operators, AnIntegerOutOfRangeIsReportedWithItsText) {
  MakePage("2147483648 w -99999999999 w 1 w");
  EXPECT_EQ(Draw(), 0);
  EXPECT_EQ(reports, (Codes{kErrUnknownContentToken, kErrUnknownContentToken}));
  EXPECT_EQ(details, (std::vector<std::string>{"2147483648", "-99999999999"}));
}

// A graphics state that cannot be read, or whose font cannot be made, is the dictionary's fault;
// one that cannot be set, such as knockout inside a text object, is reported as TK.
TEST_F(Operators, AGraphicsStateThatCannotBeSetIsToldFromOneThatCannotBeRead) {
  const struct {
    std::string content, state;
    const char* detail;
  } cases[] = {
      {"BT /G gs ET", "<</TK true>>", "TK"},
      {"/G gs", "<</Font[<</Type/Font/Subtype/Type0/DescendantFonts 7>> 12]>>", "EGState"},
      {"/G gs", "<</Font[1 2 3]>>", "EGState"},
      {"/G gs", "<</Type/Font>>", "EGState"},
  };
  for (const auto& [content, state, detail] : cases) {
    SCOPED_TRACE(state);
    EXPECT_EQ(Draw(content, "/ExtGState<</G " + state + ">>"), kNoError);
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(details[0], detail);
  }
}

TEST_F(Operators, AMissingPatternIsReportedByItsName) {
  MakePage("/Pattern cs /Missing scn 0 0 5 5 re f 1 w /Missing scn");
  const auto port = NewPort();
  // Reported as the content's problem, the first failed operator does not fail the drawing.
  EXPECT_EQ(Try([&] { DrawContent(params, *port, OperatorErrors::kReported); }), kNoError);
  EXPECT_EQ(reports, (Codes{kErrPatternNotFound}));
  EXPECT_EQ(details, (std::vector<std::string>{"Missing"}));
}

TEST_F(Operators, TheCancelIsAskedAfterTheLastBatchToo) {
  const std::string mark = "0 0 5 5 re f";
  for (const int batches : {1, 3}) {
    SCOPED_TRACE(batches);
    MakePage(Repeat("1 w ", (batches - 1) * 600) + mark);
    int asked = 0;
    params.should_cancel = [&] { return ++asked == batches; };
    EXPECT_EQ(Draw(), 0);
    EXPECT_EQ(asked, batches);
    EXPECT_TRUE(summary.cancelled);
    EXPECT_EQ(ColorsAt({{2, 2}}), "000");
  }
}

TEST_F(Operators, AMachineYieldsAndResumes) {
  MakePage("0 0 50 50 re W n " + Repeat("1 w ", 1000) + "0 0 99 9 re f");
  GXMachine machine(params, NewPort(),
                    {.area = {0, 0, 100, 100},
                     .background = vexel::Paint::Rgb(0, 0, 1),
                     .lazy_erase = true,
                     .should_yield = [] { return true; }});
  EXPECT_FALSE(machine.Draw().done);
  EXPECT_EQ(ColorsAt({{2, 2}}), "004");
  // The pass after the last batch stops for the yield too, and the next run ends it.
  EXPECT_FALSE(machine.Draw().done);
  EXPECT_TRUE(machine.Draw().done);
  EXPECT_EQ(ColorsAt({{2, 2}, {60, 2}}), "000 004");
  EXPECT_TRUE(machine.Draw().done);
}

TEST_F(Operators, AMachineSaysThatThePageHasErrors) {
  MakePage("Q");
  EXPECT_RAISES(kErrPageHasErrors, GXMachine(params, NewPort(), {}).Draw());
  EXPECT_EQ(reports, Codes{kErrPageHasErrors});
  MakePage("foo bar");
  EXPECT_TRUE(GXMachine(params, NewPort(), {}).Draw().done);
  EXPECT_EQ(reports, (Codes{kErrUnknownToken, kErrPageHasErrors}));
}

TEST_F(Operators, MarkersNestAroundWhatTheyDescribe) {
  MakePage("/P <</MCID 0>> BDC /X Do EMC /Point MP", "/XObject<</X 1 0 R>>",
           {Form("", "0 0 5 5 re f")});
  params.markers = {.metadata = true, .layers = true};
  vexel::RecordingPort port;
  DrawContent(params, port);

  using Step = vexel::GraphicIterator::Step;
  std::string trace;
  vexel::GraphicIterator walk(port.Finish());
  for (Step step; (step = walk.Next()) != Step::kDone;) {
    if (step == Step::kLeaf) trace += "leaf";
    if (step == Step::kMarker)
      trace += walk.marker().info ? walk.marker().key.substr(0, 2) + "(" : ")";
  }
  EXPECT_EQ(trace, "OC(XM(XM(MC(OC(XM(leaf)))MC())))");
}

// With only marked content asked for, every BMC, BDC and DP is told of, even one whose properties
// are missing, and MP is not.
TEST_F(Operators, MarkedContentIsToldOfWithoutOtherMarkers) {
  MakePage("/Span <</A 1>> DP /Span /Missing DP /Point MP /X BMC EMC /Y /Missing BDC EMC");
  params.markers = {.marked_content = true};
  vexel::RecordingPort port;
  DrawContent(params, port);
  std::string trace;
  WalkRecorded(port, [&](vexel::GraphicIterator::Step step, vexel::GraphicIterator& walk) {
    if (step == vexel::GraphicIterator::Step::kMarker)
      trace += walk.marker().info ? walk.marker().key.substr(0, 2) + "(" : ")";
  });
  EXPECT_EQ(trace, "MC()MC()MC()MC()");
}

// A PostScript XObject reaches a PostScript printer that asks for it, unless it is of a form type
// that is unknown.
TEST_F(Operators, APostScriptXObjectReachesAPrinterThatAsksForIt) {
  const ScopeExit restore(
      [was = Prefs().pass_marked_content_metadata] { Prefs().pass_marked_content_metadata = was; });
  Prefs().pass_marked_content_metadata = true;
  for (const std::string form_type : {"", "/FormType 1", "/FormType 2"}) {
    SCOPED_TRACE(form_type);
    MakePage("/P Do", "/XObject<</P 1 0 R>>", {Stream("/Subtype/PS" + form_type, "showpage")});
    params.colors =
        MakeRef<ColorSetupObject>(params.content, params.content.FindDict(atoms::Resources),
                                  ColorSetupFlags{.is_ps_printing = true});
    vexel::RecordingPort port;
    DrawContent(params, port);
    int postscript = 0;
    WalkRecorded(port, [&](vexel::GraphicIterator::Step step, vexel::GraphicIterator& walk) {
      postscript += step == vexel::GraphicIterator::Step::kMarker && walk.marker().key == "PS";
    });
    const bool known = form_type != "/FormType 2";
    EXPECT_EQ(postscript, known ? 1 : 0);
    EXPECT_EQ(reports, known ? Codes{} : Codes{kErrXObjectNotFound});
  }
}

// A printer hears of flatness, smoothness and halftone where they start to hold and where they
// may have changed: after the state applied first, before an XObject and after a restore.
TEST_F(Operators, APrinterHearsOfTheDeviceParameters) {
  MakePage("/X Do /X Do q Q", "/XObject<</X 1 0 R>>/ExtGState<</D<</FL 2>>>>",
           {Form("", "0 0 5 5 re f")});
  const CosDict resources = params.content.FindDict(atoms::Resources);
  params.default_ext_gstate = resources.FindDict(atoms::ExtGState).FindDict("D");
  for (const bool printing : {false, true}) {
    params.colors = MakeRef<ColorSetupObject>(params.content, resources,
                                              ColorSetupFlags{.is_printing = printing});
    vexel::RecordingPort port;
    DrawContent(params, port);
    std::string trace;
    WalkRecorded(port, [&](vexel::GraphicIterator::Step step, vexel::GraphicIterator& walk) {
      if (step == vexel::GraphicIterator::Step::kLeaf) trace += "leaf ";
      if (step == vexel::GraphicIterator::Step::kMarker && walk.marker().key == "PrintState") {
        trace += "state ";
      }
    });
    EXPECT_EQ(trace, printing ? "state state leaf state leaf state " : "leaf leaf ");
  }
}

// A printer hears which font resource a string prints in, with the flatness and smoothness,
// before the first string after any of them changed. BT counts the flatness and smoothness that
// hold as heard, not the font.
TEST_F(Operators, APrinterHearsOfEachStringsFontWhereItChanges) {
  MakePage(
      "BT /F 10 Tf (A) Tj (B) Tj /G 10 Tf (C) Tj /F 10 Tf () Tj [-10 (D)] TJ ET "
      "2 i BT /F 10 Tf (E) Tj 5 i (F) Tj ET BT /Missing 10 Tf (G) Tj ET",
      "/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Courier>>"
      "/G<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>");
  const CosDict resources = params.content.FindDict(atoms::Resources);
  for (const bool printing : {false, true}) {
    params.colors = MakeRef<ColorSetupObject>(
        params.content, resources,
        ColorSetupFlags{.is_printing = printing, .is_ps_printing = printing});
    vexel::RecordingPort port;
    DrawContent(params, port);
    std::string trace;
    WalkRecorded(port, [&](vexel::GraphicIterator::Step step, vexel::GraphicIterator& walk) {
      if (step == vexel::GraphicIterator::Step::kLeaf) trace += "leaf ";
      if (step != vexel::GraphicIterator::Step::kMarker) return;
      const vexel::Marker& marker = walk.marker();
      if (marker.key == "PrintState") trace += "state ";
      if (marker.key != "TextPrintState") return;
      const auto* name = std::get_if<String>(marker.info->Find("FontName"));
      const auto* flatness = std::get_if<double>(marker.info->Find("Flatness"));
      ASSERT_TRUE(name && flatness);
      trace += "[" + std::string(*name) + " " + std::to_string(int(*flatness)) + "] ";
    });
    EXPECT_EQ(trace, printing ? "[F 1] leaf leaf [G 1] leaf [F 1] leaf state leaf state [F 5] "
                                "leaf [ 5] leaf "
                              : "leaf leaf leaf leaf leaf leaf leaf ");
  }
}

TEST(TokenReader, GivesEachKindOfToken) {
  std::string text = "% note\n/Name 1.5 (abc) <616263>(" + std::string(300, 'x') + ") 40000.";
  const StmPtr stm(KSMemStmRdOpen(text.data(), text.size()));
  PDPageStmToken token{sizeof token};
  size_t long_string = 0;
  const auto next = [&] {
    return PDPageStmGetToken(
        stm.get(), kPDPageStmSkipComments,
        [](const char*, size_t length, void* data) { *static_cast<size_t*>(data) = length; },
        &long_string, &token);
  };
  EXPECT_EQ(next(), 13u);
  EXPECT_STREQ(token.text, "/Name");
  EXPECT_EQ(token.type, uint32_t{kPDPageStmKeyword});
  next();
  EXPECT_EQ(token.type, uint32_t{kPDPageStmReal});
  EXPECT_EQ(token.value, 0x18000);
  for (const uint32_t flags : {0u, uint32_t{kPDPageStmTokenIsHex}}) {
    next();
    EXPECT_EQ(token.type, uint32_t{kPDPageStmString});
    EXPECT_EQ(std::string(token.text, token.length), "abc");
    EXPECT_EQ(token.flags, flags);
  }
  next();
  EXPECT_EQ(long_string, 300u);
  EXPECT_EQ(token.length, 0u);
  EXPECT_RAISES(kErrNumberOutOfRange, next());
}

}  // namespace
}  // namespace zolf::test
