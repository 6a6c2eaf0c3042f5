/*
 * Checks the marks that become part of a document: text or page watermarks, fixed-print
 * annotations and poster appearances, with the parsers and fonts they rest on. WatermarkTest opens
 * five pages that share one content stream, and most of its tests fill a parameter record, call an
 * entry and read the effect through Marks. That string has the number of content elements of each
 * page, so 11111 is an untouched document and an addition raises a page's digit by one. Other
 * tests call the building steps directly and read numbers back from the objects they made.
 */
#include <string>
#include <vector>

#include "content/gray_image.h"
#include "cos/objects/views.h"
#include "document/fixtures.h"
#include "document/security/access.h"
#include "interactive/annotations/appearance.h"
#include "marking/additions.h"
#include "marking/fixed_print.h"
#include "marking/page_ranges.h"
#include "marking/poster.h"
#include "marking/text_form.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/geometry/fixed.h"
#include "values/text/text_ptr.h"
#include "zolf/annot.h"
#include "zolf/content_color_spaces.h"
#include "zolf/content_elements.h"
#include "zolf/content_fonts.h"
#include "zolf/content_forms.h"
#include "zolf/content_images.h"
#include "zolf/content_text.h"
#include "zolf/cos_doc.h"
#include "zolf/document.h"
#include "zolf/hft.h"
#include "zolf/layers.h"
#include "zolf/page.h"
#include "zolf/page_content.h"
#include "zolf/permissions.h"
#include "zolf/sys_encoding.h"
#include "zolf/sys_font.h"

namespace zolf::test {
namespace {

// CR LF is listed as a separator of its own; taken as two breaks it would put an empty line
// between the A and the B of "A\r\nB".
constexpr std::u16string_view kBreaks[] = {u"\r\n", u"\r", u"\n"};

std::vector<std::u16string> Lines(std::u16string_view text) {
  const TextPtr t = TextFromUtf16(text);
  std::vector<std::u16string> lines;
  for (const U16String& line : PDCDSplitTextAtBreaks(t.get(), kBreaks)) {
    lines.emplace_back(line.begin(), line.end());
  }
  return lines;
}

// A text with n breaks gives n + 1 lines. So two breaks in a row hold an empty line between them,
// a break at the end is followed by one, and an empty text is one empty line, not none.
TEST(TextLines, BreakAtEachSeparatorWithCrLfAsOne) {
  using L = std::vector<std::u16string>;
  EXPECT_EQ(Lines(u"A\r\nB"), (L{u"A", u"B"}));
  EXPECT_EQ(Lines(u"A\n\nB"), (L{u"A", u"", u"B"}));
  EXPECT_EQ(Lines(u"A\r"), (L{u"A", u""}));
  EXPECT_EQ(Lines(u""), (L{u""}));
}

// Writes the parsed ranges as pairs of zero-based ends, or the error that the parser raised, so
// that a case compares with a single string. The count is the number of pages that the text may
// refer to.
std::string Ranges(const char* text, int32_t count = 10) {
  WatermarkPageRange* ranges = nullptr;
  std::string out;
  const KSErrorCode error = Try([&] {
    const int32_t n = PDCDParsePageRanges(text, &ranges, count, kWatermarkAllPages);
    for (int32_t i = 0; i < n; ++i) {
      out += "{" + std::to_string(ranges[i].firstPage) + "," + std::to_string(ranges[i].lastPage) +
             "}";
      EXPECT_EQ(ranges[i].pageSelector, kWatermarkAllPages);
    }
  });
  // The parser allocates the array and the caller frees it, after the loop has read it.
  KSfree(ranges);
  return error ? "raises " + std::to_string(error) : out;
}

// Typed numbers count from 1 and the ranges from 0: "1-3, 5" becomes {0,2}{4,4}, and a reversed
// item keeps its order. The last item is held to more than those before it. With 10 pages an open
// end in "2-" becomes 9, but in "2-, 3" it stays -1. An empty item or an end of 0 gives -1 in
// front, as in ", 1" and "3-0, 1", yet raises at the end, as in "1," and "1-0".
TEST(PageRanges, ParsesAsUsersTypeThem) {
  const std::string bad = "raises " + std::to_string(kErrBadParameter);
  const struct {
    const char* text;
    // The wanted output of Ranges, which for a refused text is the word raises and the error
    // number.
    std::string ranges;
  } cases[] = {
      {"1-3, 5", "{0,2}{4,4}"},
      {"1 - 3", "{0,2}"},
      {"3-1", "{2,0}"},
      {"2-", "{1,9}"},
      {"2-, 3", "{1,-1}{2,2}"},
      {"1-3, 5; 8-", "{0,2}{4,4}{7,9}"},
      {", 1", "{-1,-1}{0,0}"},
      {"007", "{6,6}"},
      {"\t4 ;5", "{3,3}{4,4}"},
      {"", ""},
      {"1,", bad},
      {"5 6", bad},
      {"1-3 4", bad},
      {"1--3", bad},
      {"-3", bad},
      {"a", bad},
      {"0", bad},
      {"11", bad},
      {"1-11", bad},
      {"11, 1", bad},
      {"0, 1", bad},
      {"3-0, 1", "{2,-1}{0,0}"},
      {"1-00;3", "{0,-1}{2,2}"},
      {"1-0", bad},
      {"2, 1-0", bad},
      {"1          ", bad},  // a lone item longer than 10 characters
  };
  for (const auto& c : cases) EXPECT_EQ(Ranges(c.text), c.ranges) << c.text;
}

// The number of items is not bound by the number of pages: the first "1" and 26 times ",1" make 27
// ranges for a document of 10.
TEST(PageRanges, TakeAsManyItemsAsTheTextHas) {
  std::string text = "1";
  for (int i = 1; i < 27; ++i) text += ",1";
  WatermarkPageRange* ranges = nullptr;
  EXPECT_EQ(PDCDParsePageRanges(text.c_str(), &ranges, 10, kWatermarkAllPages), 27);
  ASSERT_NE(ranges, nullptr);
  EXPECT_EQ(ranges[26].firstPage, 0);
  KSfree(ranges);
  const TextPtr typed = TextFromUtf8("2-4");
  // With no place to put the ranges, the form that takes a text still returns how many there are.
  EXPECT_EQ(PDCDParsePageRangesText(typed.get(), nullptr, 10, kWatermarkAllPages), 1);
}

// The cases use a document of 5 pages. A last page of -2 or 99 becomes index 4. Selector -3 steps
// by 1, while -4 and -5 step by 2 from the first even or odd index that is not before the start,
// so a start at 1 with -4 begins at 2.
TEST(PageSteps, ResolveSelectorsAndClampTheLastPage) {
  const struct {
    int32_t first, last, selector;
    PageSteps steps;
  } cases[] = {
      {-3, -3, -3, {0, 0, 1}}, {0, -2, -3, {0, 4, 1}}, {0, 99, -3, {0, 4, 1}},
      {0, -2, -4, {0, 4, 2}},  {0, -2, -5, {1, 4, 2}}, {1, 4, -4, {2, 4, 2}},
      {7, -2, -3, {7, 4, 1}},
  };
  for (const auto& c : cases) {
    const PageSteps s = PDCDResolvePageNumbers(c.first, c.last, c.selector, 5);
    EXPECT_EQ(s.first, c.steps.first);
    EXPECT_EQ(s.last, c.steps.last);
    EXPECT_EQ(s.step, c.steps.step);
  }
  // The first page is not clamped as the last one is. A start at 7 gives first 7 and last 4, which
  // is how an empty run of pages is told.
  EXPECT_TRUE(PDCDResolvePageNumbers(7, -2, -3, 5).empty());
}

class WatermarkTest : public DocumentTest {
 protected:
  // The catalog and the page tree are objects 1 and 2, the pages 3 to 7, and the content stream
  // that they refer to is 8. The page size is inherited from the tree.
  void SetUp() override {
    std::string pages;
    Strings objects = {"<</Type/Catalog/Pages 2 0 R>>",
                       "<</Type/Pages/MediaBox[0 0 600 800]/Count 5/Kids[3 0 R 4 0 R 5 0 R 6 0 R "
                       "7 0 R]>>"};
    for (int i = 0; i < 5; ++i) {
      objects.push_back("<</Type/Page/Parent 2 0 R/Contents 8 0 R/Resources<<>>>>");
    }
    // One path, hence one element on each page. As the pages share the stream, an addition written
    // into it in place would show on pages that were not selected.
    objects.push_back(StreamObject("", "0 0 10 10 re f"));
    doc_ = Open(MakePdf(objects));
  }

  // A complete record for an opaque, centred watermark at its own size, above the content of each
  // page; a test changes just the members it is about.
  WatermarkParams Params() const {
    WatermarkParams p = {};
    p.size = sizeof p;
    p.firstPage = 0;
    p.lastPage = kWatermarkLastPage;
    p.pageSelector = kWatermarkAllPages;
    p.onTop = true;
    p.showOnScreen = p.showOnPrint = true;
    p.horizontalAlign = p.verticalAlign = 1;
    p.scale = 1;
    p.opacity = 1;
    return p;
  }

  WatermarkTextParams Text(const char* utf8) {
    // The fixture owns the text and the record merely points at it. Another call replaces the
    // text, so a record from an earlier call must not be used after that.
    text_ = TextFromUtf8(utf8);
    WatermarkTextParams t = {};
    t.size = sizeof t;
    t.text = text_.get();
    t.textAlign = 1;
    t.sysFontName = KSAtomFromString("Helvetica");
    t.fontSize = 24;
    return t;
  }

  // For each page: the number of elements of its content and whether the last is the addition.
  std::string Marks() {
    std::string out;
    for (int32_t i = 0; i < PDDocGetNumPages(doc_); ++i) {
      PDPage page = PDDocAcquirePage(doc_, i);
      // The fixture's address identifies who acquired the content, and the release has to name the
      // same one. The content is released before the page it came from.
      PDEContent content = PDPageAcquirePDEContent(page, this);
      const int32_t n = PDEContentGetNumElems(content);
      out += std::to_string(n);
      PDPageReleasePDEContent(page, this);
      PDPageRelease(page);
    }
    return out;
  }

  // A document of one small page to stamp with.
  PDDoc StampDocument() {
    // The caller closes the document, after releasing the page it took from it.
    return Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                         "<</Type/Page/Parent 2 0 R/MediaBox[0 0 50 50]/Contents 4 0 R>>",
                         StreamObject("", "0 0 5 5 re f")}));
  }

  PDDoc doc_ = nullptr;
  TextPtr text_;
};

TEST_F(WatermarkTest, TextGoesOnTheSelectedPagesOnly) {
  WatermarkParams params = Params();
  params.pageSelector = kWatermarkEvenIndexes;
  WatermarkTextParams text = Text("DRAFT");
  PDDocAddWatermarkFromText(doc_, &text, &params);
  // Indices 0, 2 and 4 are even, so the first, third and fifth pages have their own path and the
  // added container.
  EXPECT_EQ(Marks(), "21212");
  // The whole call makes one layer, which the three pages share.
  EXPECT_EQ(PDDocGetNumOCGs(doc_), 1u);
}

TEST_F(WatermarkTest, ABackgroundComesFirstAndAWatermarkLast) {
  // The watermark is added first and the background second. The background must still end up at
  // index 0, so the order of the elements follows onTop and not the order of the calls.
  for (const bool on_top : {true, false}) {
    WatermarkParams params = Params();
    params.firstPage = params.lastPage = 1;
    params.onTop = on_top;
    WatermarkTextParams text = Text("DRAFT");
    PDDocAddWatermarkFromText(doc_, &text, &params);
  }
  PDPage page = PDDocAcquirePage(doc_, 1);
  PDEContent content = PDPageAcquirePDEContent(page, this);
  ASSERT_EQ(PDEContentGetNumElems(content), 3);
  EXPECT_EQ(PDEObjectGetType(reinterpret_cast<PDEObject>(PDEContentGetElem(content, 0))),
            kPDEContainer);
  EXPECT_EQ(PDEObjectGetType(reinterpret_cast<PDEObject>(PDEContentGetElem(content, 1))), kPDEPath);
  EXPECT_EQ(PDEObjectGetType(reinterpret_cast<PDEObject>(PDEContentGetElem(content, 2))),
            kPDEContainer);
  PDPageReleasePDEContent(page, this);
  PDPageRelease(page);
}

TEST_F(WatermarkTest, ACancelAtOnceLeavesTheDocumentAlone) {
  // Collects what the host's progress callbacks hear, in order. It is passed as the client data
  // and read back by a cast in each callback.
  struct Calls {
    std::vector<std::string> seen;
    CosDoc doc;
    int32_t objects_at_end = -1;
  } calls{{}, doc_->cos};
  KSProgressProcs procs = {sizeof procs};
  procs.beginOperation = [](void* d) { static_cast<Calls*>(d)->seen.push_back("begin"); };
  procs.endOperation = [](void* d) {
    auto& c = *static_cast<Calls*>(d);
    c.seen.push_back("end");
    // Counted inside the callback, since the test wants to know what the document held when the
    // end was reported.
    c.objects_at_end = IndirectObjectCount(c.doc);
  };
  procs.setDuration = [](int32_t n, void* d) {
    // The prefix keeps the announced duration apart from the progress values, which are plain
    // numbers.
    static_cast<Calls*>(d)->seen.push_back("d" + std::to_string(n));
  };
  procs.setCurrValue = [](int32_t n, void* d) {
    static_cast<Calls*>(d)->seen.push_back(std::to_string(n));
  };
  WatermarkParams params = Params();
  params.progressMonitor = &procs;
  params.progressClientData = &calls;
  // Asks to cancel on the first question, so that the call has to return before begin is reported
  // and before an object is created.
  params.cancelProc = [](void*) -> KSBool { return true; };
  const int32_t before = IndirectObjectCount(doc_->cos);
  WatermarkTextParams text = Text("DRAFT");
  PDDocAddWatermarkFromText(doc_, &text, &params);
  EXPECT_EQ(Marks(), "11111");
  EXPECT_TRUE(calls.seen.empty());
  EXPECT_EQ(IndirectObjectCount(doc_->cos), before);  // not even the font

  params.cancelProc = nullptr;
  params.lastPage = 4;
  // Text that no one host encoding holds: its font owes the document a subset and its widths.
  text = Text("DRAFT \u0100\u03a9\u0416");
  PDDocAddWatermarkFromText(doc_, &text, &params);
  // The duration is 6: one step for making the form and one for each of the five pages. The values
  // start at 0 and reach the duration before the end is reported.
  EXPECT_EQ(calls.seen,
            (std::vector<std::string>{"begin", "d6", "0", "1", "2", "3", "4", "5", "6", "end"}));
  // The work ends once the font that it made is finished in the document.
  EXPECT_EQ(calls.objects_at_end, IndirectObjectCount(doc_->cos));

  // A source page without content makes no form: the progress still counts the form's step.
  calls.seen.clear();
  const PDDoc empty =
      Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 50 50]>>"}));
  PDPage page = PDDocAcquirePage(empty, 0);
  PDDocAddWatermarkFromPDPage(doc_, page, &params);
  // The value goes from 0 to 1 for the form and the end follows at once, as there is nothing to
  // put on the pages.
  EXPECT_EQ(calls.seen, (std::vector<std::string>{"begin", "d6", "0", "1", "end"}));
  PDPageRelease(page);
  PDDocClose(empty);
}

// What the host's end report raises fails no addition: the call returns normally, the pages keep
// what was added, and the host hears of each end once.
TEST_F(WatermarkTest, AnErrorOfTheHostsEndReportIsDropped) {
  // Lambdas that convert to plain function pointers cannot capture, and this test passes no client
  // data, so the count has to be static. It is set to 0 below for when the test runs more than
  // once in a process.
  static int ends;
  ends = 0;
  KSProgressProcs procs = {sizeof procs};
  procs.beginOperation = [](void*) {};
  procs.endOperation = [](void*) {
    ++ends;
    Raise(kErrTooComplex);
  };
  procs.setDuration = [](int32_t, void*) {};
  procs.setCurrValue = [](int32_t, void*) {};
  WatermarkParams params = Params();
  params.progressMonitor = &procs;
  WatermarkTextParams text = Text("DRAFT");
  // Here kNoError means that the call must return without raising.
  EXPECT_RAISES(kNoError, PDDocAddWatermarkFromText(doc_, &text, &params));
  EXPECT_EQ(Marks(), "22222");
  const PDDoc source = StampDocument();
  PDPage page = PDDocAcquirePage(source, 0);
  EXPECT_RAISES(kNoError, PDDocAddWatermarkFromPDPage(doc_, page, &params));
  PDPageRelease(page);
  // The second addition comes on top of the first, so the error of the first end report neither
  // undid its work nor kept the next call from running.
  EXPECT_EQ(Marks(), "33333");
  EXPECT_EQ(ends, 2);
}

TEST_F(WatermarkTest, RefusedDocumentsStayAsTheyWere) {
  WatermarkParams params = Params();
  WatermarkTextParams text = Text("DRAFT");
  const PDDoc source = StampDocument();
  PDPage page = PDDocAcquirePage(source, 0);
  PDDocDenyPermFlags(source, kPDPermCopy);
  // Makes sure that the denial took effect; otherwise the refusal that follows would prove
  // nothing. The check for editing below has the same purpose.
  ASSERT_NE(PDDocPermRequest(source, kPDPermObjDoc, kPDPermOpCopy, nullptr), kPDPermGranted);
  EXPECT_RAISES(kErrNotPermitted, PDDocAddWatermarkFromPDPage(doc_, page, &params));
  EXPECT_EQ(Marks(), "11111");

  // Now the receiving document is the one that refuses. Its own text is added, so no source
  // document is involved.
  PDDocDenyPermFlags(doc_, kPDPermEdit);
  ASSERT_NE(PDDocPermRequest(doc_, kPDPermObjPage, kPDPermOpModify, nullptr), kPDPermGranted);
  EXPECT_RAISES(kErrNotPermitted, PDDocAddWatermarkFromText(doc_, &text, &params));
  // The client's form of the entry that hands out the form asks as the export does.
  const HFT tools = KSGetHFTByNameAndVersion(KSAtomFromString("RaroRudu"), 0x800D0000);
  const auto get_form = reinterpret_cast<PDCDAddWatermarkFromTextGetFormProc>(tools[296]);
  CosObj form = kCosNullObj;
  EXPECT_RAISES(kErrNotPermitted, get_form(doc_, &text, &params, &form));
  EXPECT_EQ(Marks(), "11111");
  // The refusal has to come before the layer is made, or the document would keep a layer that no
  // page uses.
  EXPECT_EQ(PDDocGetNumOCGs(doc_), 0u);
  PDPageRelease(page);
  PDDocClose(source);
}

// A placement that cannot be made is the caller's to hear, and no page takes the form another way.
TEST_F(WatermarkTest, ARefusedPlacementReachesTheCaller) {
  const PDDoc source = StampDocument();
  PDPage page = PDDocAcquirePage(source, 0);
  WatermarkParams params = Params();
  params.scale = 1e39;  // no size of the form fits a float
  EXPECT_RAISES(kErrNumberOutOfRange, PDDocAddWatermarkFromPDPage(doc_, page, &params));
  // The error comes out before a page is touched, so the five pages are as they were.
  EXPECT_EQ(Marks(), "11111");
  PDPageRelease(page);
  PDDocClose(source);
}

TEST_F(WatermarkTest, ThePageEntryIgnoresTheSizeAndTheFormEntryHandsOutItsForm) {
  const PDDoc source = StampDocument();
  PDPage page = PDDocAcquirePage(source, 0);
  WatermarkParams params = Params();
  // The page entry does its work even with a size of 0 in the record, on the last page alone.
  params.size = 0;
  params.firstPage = params.lastPage = 4;
  PDDocAddWatermarkFromPDPage(doc_, page, &params);
  EXPECT_EQ(Marks(), "11112");
  PDPageRelease(page);
  PDDocClose(source);

  // A range that starts past the last page touches nothing and makes no layer, yet the form is
  // made and handed out.
  params = Params();
  params.firstPage = 7;
  params.onTop = false;
  WatermarkTextParams text = Text("DRAFT");
  CosObj form = kCosNullObj;
  // Index 7 lies past the five pages. The run of pages is empty, but the form is made before that
  // matters and is returned through the last argument.
  PDCDAddWatermarkFromTextGetForm(doc_, &text, &params, &form);
  EXPECT_EQ(Marks(), "11112");
  // The single layer is the one from the page entry above.
  EXPECT_EQ(PDDocGetNumOCGs(doc_), 1u);
  ASSERT_TRUE(CosValue(form).IsStream());
  EXPECT_TRUE(CosDict(form).HasName(atoms::Subtype, CosName(atoms::Form)));
}

TEST_F(WatermarkTest, ASmallTextRecordDoesNothing) {
  WatermarkParams params = Params();
  WatermarkTextParams text = Text("DRAFT");
  // The size of the text record is checked, unlike the one that the page entry ignores. A record
  // that claims 3 bytes is too small, and the entry returns without raising or adding.
  text.size = 3;
  PDDocAddWatermarkFromText(doc_, &text, &params);
  EXPECT_EQ(Marks(), "11111");
}

TEST_F(WatermarkTest, CentredLinesStepBySizeAndLineGap) {
  WatermarkTextParams text = Text("A\nBB\nCCC");
  // Script and embeddable go in as wishes and may be changed by the call. The same embeddable
  // value has to reach PDCDFinishTextFont at the end.
  KSScript script = kKSScriptRoman;
  bool embeddable = true;
  PDEFont font = PDCDCreateTextFont(text.sysFontName, &script, &embeddable, doc_->cos);
  ASSERT_NE(font, nullptr);
  TextFormRequest request;
  request.text = text.text;
  request.font = font;
  request.size = 24;
  request.alignment = 1;
  PDEForm form = PDCDTextForm(doc_->cos, request);
  PDEContent content = PDEFormGetContent(form);
  // The three lines share one text element and are its three runs, so the measurements below go by
  // run.
  ASSERT_EQ(PDEContentGetNumElems(content), 1);
  const auto t = reinterpret_cast<PDEText>(PDEContentGetElem(content, 0));
  ASSERT_EQ(PDETextGetNumRuns(t), 3);
  double baselines[3];
  for (int32_t run = 0; run < 3; ++run) {
    KSFixedMatrix m;
    PDETextGetTextMatrix(t, kPDETextByRun, run, &m);
    KSFixedPoint advance;
    // The run's start plus half its advance must be 0, whatever the width of the line: one 40 wide
    // starts at -20. The small tolerance absorbs the rounding of fixed numbers.
    PDETextGetAdvance(t, kPDETextByRun | kPDETextInPageSpace, run, &advance);
    // Centred on x = 0.
    EXPECT_NEAR(KSFixedToDouble(m.h) + KSFixedToDouble(advance.h) / 2, 0, 0.02);
    baselines[run] = KSFixedToDouble(m.v);
  }
  // The first baseline lies one font size below the origin, at -24, and later ones go further
  // down. That is why the step is taken as the first minus the second.
  EXPECT_NEAR(baselines[0], -24, 0.001);
  const double step = baselines[0] - baselines[1];
  EXPECT_GT(step, 24.5);  // the size and the face's line spacing in ems
  EXPECT_LT(step, 26);
  EXPECT_NEAR(baselines[1] - baselines[2], step, 0.001);
  PDERelease(reinterpret_cast<PDEObject>(content));
  PDERelease(reinterpret_cast<PDEObject>(form));
  // The font is finished last, after the text that uses it has been laid out.
  PDCDFinishTextFont(font, doc_, embeddable);
}

TEST_F(WatermarkTest, FixedPrintRectAndMatrixFollowTheAlignment) {
  // A page of 600 by 800 and a form of 200 by 100, so that the expected numbers below can be
  // worked out by hand.
  const KSFixedRect box = Rect(0, 0, 600, 800);
  const CosDoc cos = doc_->cos;
  const CosObj stream = CosStream::New(cos, std::string_view("0 0 200 100 re f")).handle();
  CosDict(stream).PutName(atoms::Type, atoms::XObject);
  CosDict(stream).PutName(atoms::Subtype, atoms::Form);
  CosDict(stream).Put(atoms::BBox, CosArray::NewNumbers(cos, std::vector<double>{0, 0, 200, 100}));
  const KSFixedMatrix identity = {kKSFixedOne, 0, 0, kKSFixedOne, 0, 0};
  PDEForm form = PDEFormCreateFromCosObj(&stream, nullptr, &identity);
  PDPage page = PDDocAcquirePage(doc_, 0);

  // An untouched request centres the form and asks for the fixed-print dictionary. It refers to
  // the box by pointer, so the box must live as long.
  FixedPrintRequest r;
  r.box = &box;
  PDAnnot annot;
  PDCDAddFixedPrintAnnot(form, page, r, &annot);
  const CosDict dict = PDAnnotGetCosObj(annot);
  double numbers[6];
  ASSERT_TRUE(dict.FindArray(atoms::Rect).ReadNumbers(std::span(numbers, 4)));
  // Centred: the left edge is (600 - 200) / 2 = 200 and the lower edge (800 - 100) / 2 = 350, and
  // the form's size gives 400 and 450.
  EXPECT_EQ(std::vector<double>(numbers, numbers + 4), (std::vector<double>{200, 350, 400, 450}));
  const CosDict fixed = dict.FindDict(atoms::FixedPrint);
  ASSERT_TRUE(fixed.FindArray(atoms::Matrix).ReadNumbers(numbers));
  // The translation is minus half the form's size, -200 / 2 and -100 / 2, which puts the form's
  // centre on the anchor point.
  EXPECT_EQ(std::vector<double>(numbers, numbers + 6),
            (std::vector<double>{1, 0, 0, 1, -100, -50}));
  EXPECT_EQ(dict.FindInt(atoms::F), 68);
  EXPECT_TRUE(PDPageHasFixedPrintWatermark(page));

  // Fractions: H 0.1, the left edge (600 - 200) * 0.1 + 600 * 0.1, the translation -200 * 0.1.
  r.align_h = 0;
  r.align_v = 0;
  // Offsets now count as parts of the box: 0.1 is 60 of its 600 units. The same 0.1 also shares
  // out the free 400 as 40, and together they put the left edge at 100.
  r.fractional_offsets = true;
  r.offset_h = 0.1;
  // Without this the annotation has no FixedPrint dictionary, but it still gets its rectangle and
  // an appearance stream.
  r.fixed_print = false;
  PDCDAddFixedPrintAnnot(form, page, r, &annot);
  const CosDict second = PDAnnotGetCosObj(annot);
  ASSERT_TRUE(second.FindArray(atoms::Rect).ReadNumbers(std::span(numbers, 4)));
  EXPECT_NEAR(numbers[0], 100, 0.001);
  EXPECT_NEAR(numbers[3], 800, 0.001);  // the top meets the box's top
  EXPECT_FALSE(second.FindDict(atoms::FixedPrint));
  EXPECT_TRUE(second.FindDict(atoms::AP).Get(atoms::N).IsStream());
  PDPageRelease(page);
  PDERelease(reinterpret_cast<PDEObject>(form));
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

// The upright page's lower-left corner, as the reader sees it, lands on the crop box's corner.
TEST_F(WatermarkTest, TheUnrotateMatrixMapsTheUprightPageOntoTheCropBox) {
  // The crop box is 100 wide and 200 high with its corner at (10, 20), so no two of the expected
  // translations agree by accident. At 90 degrees the upright page is 200 by 100: its origin lands
  // on (110, 20), the lower right, and its far corner (200, 100) on (-100 + 110, 200 + 20) = (10,
  // 220), the upper left.
  const struct {
    int rotation;
    KSFloatMatrix expected;
  } cases[] = {{0, {1, 0, 0, 1, 10, 20}},
               {90, {0, 1, -1, 0, 110, 20}},
               {180, {-1, 0, 0, -1, 110, 220}},
               {270, {0, -1, 1, 0, 10, 220}}};
  for (const auto& c : cases) {
    const PDDoc doc = Open(
        MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                 "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 300]/CropBox[10 20 110 220]/Rotate " +
                     std::to_string(c.rotation) + ">>"}));
    PDPage page = PDDocAcquirePage(doc, 0);
    const KSFloatMatrix m = PDPageGetUnrotateMatrix(page);
    // Compared exactly, since quarter turns and whole coordinates have exact float values.
    EXPECT_EQ((std::vector<float>{m.a, m.b, m.c, m.d, m.h, m.v}),
              (std::vector<float>{c.expected.a, c.expected.b, c.expected.c, c.expected.d,
                                  c.expected.h, c.expected.v}))
        << c.rotation;
    PDPageRelease(page);
    PDDocClose(doc);
  }
}

TEST_F(WatermarkTest, APosterOfAFormIsTheFormsOwnStream) {
  const CosDoc cos = doc_->cos;
  // The stream is made a form XObject by hand, so that its handle is known and can be compared
  // with the appearance later.
  const CosObj stream = CosStream::New(cos, std::string_view("0 0 10 10 re f")).handle();
  CosDict(stream).PutName(atoms::Subtype, atoms::Form);
  CosDict(stream).Put(atoms::BBox, CosArray::NewNumbers(cos, std::vector<double>{0, 0, 10, 10}));
  const KSFixedMatrix identity = {kKSFixedOne, 0, 0, kKSFixedOne, 0, 0};
  PDEForm form = PDEFormCreateFromCosObj(&stream, nullptr, &identity);
  PDPage page = PDDocAcquirePage(doc_, 0);
  const KSFixedRect rect = Rect(0, 0, 100, 50);
  const PDAnnot annot = PDPageAddNewAnnot(page, kPDAnnotAtEnd, atoms::Square, &rect);
  const PosterBorder border = {0, 2};
  EXPECT_TRUE(PDAnnotSetPosterAppearance(annot, reinterpret_cast<PDEElement>(form), &border));
  const CosDict dict = annot;
  // The same handle, so the annotation refers to the form's stream itself. No wrapping form is
  // made around it, and changing the stream would change the appearance.
  EXPECT_EQ(dict.FindDict(atoms::AP).Get(atoms::N).handle(), stream);
  EXPECT_EQ(dict.FindInt(atoms::F), 68);
  // Both setters answer false instead of raising, here for something that is no annotation and
  // below for an appearance that is no stream.
  EXPECT_FALSE(PDAnnotSetPosterAppearance(CosArray::New(cos).handle(),
                                          reinterpret_cast<PDEElement>(form), nullptr));
  EXPECT_FALSE(PDAnnotSetNormalAppearance(annot, CosArray::New(cos).handle()));
  PDPageRelease(page);
  PDERelease(reinterpret_cast<PDEObject>(form));
}

// Another element is shown unscaled at the box's lower left, framed inside its own rectangle.
TEST_F(WatermarkTest, APosterOfAnotherElementSitsAtTheLowerLeftInItsFrame) {
  const CosDoc cos = doc_->cos;
  // Drawn 30 by 20 with its corner at (10, 10).
  PDEImage image = TwoSampleGrayImage(
      {30 * kKSFixedOne, 0, 0, 20 * kKSFixedOne, 10 * kKSFixedOne, 10 * kKSFixedOne});
  // Larger than the 30 by 20 image on purpose: the result takes its corner from this box but its
  // size from the element.
  const KSFixedRect box = Rect(100, 200, 250, 300);
  const PosterBorder border = {0, 2};
  const CosStream poster = PDCDPosterForm(cos, reinterpret_cast<PDEElement>(image), box, &border);
  // The poster has to stand without the element it was made from, so the image is released before
  // the poster is read.
  PDERelease(reinterpret_cast<PDEObject>(image));
  ASSERT_TRUE(poster);
  const auto numbers = [&](KSAtom key) {
    const CosArray array = poster.FindArray(key);
    std::vector<double> values(array.size());
    EXPECT_TRUE(array.ReadNumbers(values));
    return values;
  };
  // The corner is the box's, (100, 200), and the size the image's: 100 + 30 and 200 + 20. The
  // image's own position at (10, 10) no longer counts.
  EXPECT_EQ(numbers(atoms::BBox), (std::vector<double>{100, 200, 130, 220}));
  // Moves the lower left corner of the bounding box to the origin.
  EXPECT_EQ(numbers(atoms::Matrix), (std::vector<double>{1, 0, 0, 1, -100, -200}));
  const Bytes bytes = poster.ReadAll();
  const std::string content(bytes.begin(), bytes.end());
  // The line is 2 wide and runs along its middle, so the rectangle is moved in by 1 on each side:
  // 101 201 with 30 - 2 by 20 - 2. The stroke then stays inside the bounding box.
  EXPECT_NE(content.find("101 201 28 18 re"), std::string::npos) << content;
  EXPECT_NE(content.find("2 w"), std::string::npos) << content;
  EXPECT_NE(content.find("0 0 0 RG"), std::string::npos) << content;
  // The frame is drawn over the image.
  EXPECT_LT(content.find(" Do"), content.find(" S")) << content;
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

TEST_F(WatermarkTest, TextThatNoHostEncodingHoldsIsLaidOutInGlyphIds) {
  PDEFontAttrs wanted = {};
  wanted.name = KSAtomFromString("DejaVuSans");
  // The test depends on a font of the host and is skipped where that is missing.
  if (!PDFindSysFont(&wanted, sizeof wanted, 0)) GTEST_SKIP() << "DejaVu Sans is not installed";
  KSScript script = kIdentityScript;
  bool embeddable = true;
  PDEFont font = PDCDCreateTextFont(wanted.name, &script, &embeddable, doc_->cos);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(script, kIdentityScript);
  const CosDict dict = PDEFontGetCosObj(font);
  // The font is a composite one, so the character collection is found in its descendant font and
  // not in its own dictionary.
  const CosDict info =
      dict.FindArray(atoms::DescendantFonts)[0].AsDict().FindDict(atoms::CIDSystemInfo);
  EXPECT_EQ(info.Get(atoms::Ordering).AsString().value_or(""), "Identity");
  EXPECT_EQ(info.FindInt(atoms::Supplement), 0);

  const TextPtr text = TextFromUtf8("A\xce\x91");  // Latin A, Greek Alpha
  Vector<uint8_t> codes;
  EXPECT_TRUE(PDCDTextToFontCodes(text.get(), &codes, PDEFontGetSysFont(font), kIdentityScript));
  ASSERT_EQ(codes.size(), 4u);  // two glyphs, two bytes each
  // A code is two bytes with the high one first. The two letters look alike, yet they are
  // different characters and must get different glyphs.
  EXPECT_NE(codes[0] << 8 | codes[1], codes[2] << 8 | codes[3]);
  PDCDFinishTextFont(font, doc_, embeddable);
}

// A CID-keyed face in its own glyph order cannot draw the CIDs of the CMap it names, so its text
// is laid out in glyph ids instead of being refused.
TEST_F(WatermarkTest, ACidKeyedFaceOfItsOwnOrderIsLaidOutInGlyphIds) {
  PDEFontAttrs wanted = {};
  wanted.name = KSAtomFromString("NotoSansCJKjp-Regular");
  const PDSysFont sys_font = PDFindSysFont(&wanted, sizeof wanted, 0);
  if (!sys_font) GTEST_SKIP() << "Noto Sans CJK JP is not installed";
  PDEFontAttrs attrs = {};
  PDSysFontGetAttrs(sys_font, &attrs, sizeof attrs);
  const PDSysEncoding named = PDSysEncodingCreateFromCMapName(attrs.encoding);
  // A result with every bit set means that the face cannot be used with that encoding. Only such a
  // face takes the path that this test is about, so another one skips it.
  const bool drawable = PDSysFontGetCreateFlags(sys_font, named) != 0xFFFFFFFFu;
  PDERelease(reinterpret_cast<PDEObject>(named));
  if (drawable) GTEST_SKIP() << "the face draws the CIDs of the CMap it names";
  for (const KSScript asked : {kKSScriptJapanese, kKSScriptRoman}) {
    // The call writes its choice back, so each round starts from a fresh copy. A Japanese and a
    // Roman request must both end in the identity script.
    KSScript script = asked;
    bool embeddable = true;
    PDEFont font = PDCDCreateTextFont(wanted.name, &script, &embeddable, doc_->cos);
    ASSERT_NE(font, nullptr) << asked;
    EXPECT_EQ(script, kIdentityScript);
    const CosDict dict = PDEFontGetCosObj(font);
    EXPECT_TRUE(dict.HasName(atoms::Encoding, CosName::FromText(doc_->cos, "Identity-H")));
    const TextPtr text = TextFromUtf8("\u65e5A");  // a kanji and Latin A
    Vector<uint8_t> codes;
    EXPECT_TRUE(PDCDTextToFontCodes(text.get(), &codes, PDEFontGetSysFont(font), script));
    ASSERT_EQ(codes.size(), 4u);
    // Glyph 0 is the one a font shows for a missing character, so a nonzero code means that the
    // face has a glyph for the kanji, and the next check says so for the letter.
    EXPECT_NE(codes[0] << 8 | codes[1], 0);
    EXPECT_NE(codes[2] << 8 | codes[3], 0);
    PDCDFinishTextFont(font, doc_, embeddable);
  }
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

// Content that the element model refuses (a part whose filter is unknown) still gets the addition,
// in a stream of its own.
TEST_F(DocumentTest, APageWhoseContentCannotBeReadKeepsItAndGetsTheAddition) {
  // The first part of the content, object 4, can be read; the second names a filter that does not
  // exist, so the content as a whole cannot be turned into elements.
  PDDoc doc = Open(MakePdf(
      {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/MediaBox[0 0 600 800]/Count 1/Kids[3 0 R]>>",
       "<</Type/Page/Parent 2 0 R/Contents[4 0 R 5 0 R]/Resources<<>>>>",
       StreamObject("", "0 0 10 10 re f"), StreamObject("/Filter/NoSuchFilter", "q")}));
  // The first page stays at zero from the initialisation, and the range runs from there to the
  // last page.
  WatermarkParams params = {};
  params.size = sizeof params;
  params.lastPage = kWatermarkLastPage;
  params.pageSelector = kWatermarkAllPages;
  params.onTop = params.showOnScreen = params.showOnPrint = true;
  params.horizontalAlign = params.verticalAlign = 1;
  params.scale = params.opacity = 1;
  const TextPtr words = TextFromUtf8("DRAFT");
  WatermarkTextParams text = {};
  text.size = sizeof text;
  text.text = words.get();
  text.sysFontName = KSAtomFromString("Helvetica");
  text.fontSize = 24;
  PDDocAddWatermarkFromText(doc, &text, &params);
  PDPage page = PDDocAcquirePage(doc, 0);
  const CosArray contents = CosDict(PDPageGetCosObj(page)).FindArray(atoms::Contents);
  // Two parts have become five. One new stream stands before object 4, which moves to index 1, and
  // the last entry is new too, so the page's own parts stay in the list and are not rewritten.
  ASSERT_EQ(contents.size(), 5);
  EXPECT_EQ(contents[1].handle(), CosDocGetObjByID(doc->cos, 4));
  EXPECT_TRUE(contents[4].IsStream());
  // The added stream can paint the watermark only by a name in the page's resources, which started
  // out empty.
  EXPECT_TRUE(CosDict(PDPageGetCosObj(page)).FindDict(atoms::Resources).FindDict(atoms::XObject));
  PDPageRelease(page);
}

}  // namespace
}  // namespace zolf::test
