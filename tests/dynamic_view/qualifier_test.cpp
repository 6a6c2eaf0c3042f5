/*
 * Checks which documents qualify for the dynamic view, and the entries around that decision:
 * naming the category of a producer, finding scans, compatibility marks, font scaling and the
 * tagging history. The classifier is tested on plain strings. The other tests mostly build a small
 * PDF from text, through QualifierTest::Make or MakePdf, and pass it to the exported DV functions.
 * Qualify runs the whole check and copies its findings from a cabinet into a Verdict, whose reason
 * is a set of bits that tests compare in full or by mask.
 */
#include <string>
#include <tuple>
#include <vector>

#include "document/fixtures.h"
#include "dynamic_view/reflow/classify.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/format_names.h"
#include "support/library.h"
#include "values/text/text_ptr.h"
#include "zolf/cabinet.h"
#include "zolf/cos_doc.h"
#include "zolf/dynamic_view.h"
#include "zolf/errors.h"

namespace zolf::test {
namespace {

using dynamic_view::reflow::ClassifyProducer;

// One pair of document properties with the category it must give. Some rules are met by one of the
// strings alone, others need both: "calc" counts as a spreadsheet beside "LibreOffice 7.4", while
// "Calc" beside "Microsoft Office" matches nothing.
struct ClassifyCase {
  const char* creator;
  const char* producer;
  const char* category;  // null: no rule matches
};

// One case for each rule, in the rules' order, then pairs that look alike and match nothing.
const ClassifyCase kClassifyCases[] = {
    {"Microsoft PowerPoint", "", "slides"},
    {"PDF-XChange Office Addin for PowerPoint", "", "slides"},
    {"Microsoft® PowerPoint® 2016", "", "slides"},
    {"KEYNOTE", "", "slides"},
    {"Prezi", "", "slides"},
    {"MICROSOFT EXCEL", "", "spreadsheet"},
    {"Microsoft® Excel® for Microsoft 365", "", "spreadsheet"},
    {"microsoft office excel 2007", "", "spreadsheet"},
    {"PDF-XChange Office Addin for Excel", "", "spreadsheet"},
    {"Excel 2016 / PDF-XChange Office Addin", "", "spreadsheet"},
    {"Google Sheets", "", "spreadsheet"},
    {"", "CorelDRAW X8", "drawing"},
    {"PDF-XChange Office Addin for Visio", "", "drawing"},
    {"Microsoft® Visio® 2013", "", "drawing"},
    {"pdf-xchange office addin for access", "", "spreadsheet"},
    {"FILEMAKER Pro 19", "", "spreadsheet"},
    {"autocad 2020", "", "drawing"},
    {"calc", "LibreOffice 7.4", "spreadsheet"},
    {"Impress", "OpenOffice.org 3.2", "slides"},
    {"Canva", "", "illustrations"},
    {"INKSCAPE 1.3 (https://inkscape.org)", "", "illustrations"},
    {"Affinity Designer 2.4", "", "illustrations"},
    {"", "Paper pages WITH BRINDLE", "scanned"},
    {"", "ABBYY FineReader 15", "scanned"},
    {"Konica Minolta bizhub C458", "", "scanned"},
    {"Letters with brindle", "", "scanned"},
    {"ScanSnap Manager #iX500", "", "scanned"},
    {"EPSON Scan", "", "scanned"},
    {"", "LEADTOOLS PDF Writer", "scanned"},
    {"", "imageRUNNER ADVANCE", "scanned"},
    {"HP Digital Sending", "HP OfficeJet scan", "scanned"},
    {"QuarkXPress(R): 18.0", "", "layout-design"},
    {"Serif PagePlus X9", "", "layout-design"},
    {"Microsoft® Office Publisher 2007", "", "layout-design"},
    {"Scribus 1.5.8", "", "layout-design"},
    {"Kestova 9.0 Combine Files", "", "combined"},
    {"Kestova 10.11 Combine Files", "", "combined"},
    {"Combine PDFs", "", "combined"},
    // Case matters where the rule says so.
    {"affinity designer 2.4", "", nullptr},
    {"Microsoft Powerpoint ", "", nullptr},
    {"Calc", "Microsoft Office", nullptr},
    {"scansnap manager", "", nullptr},
    // The plug-in before the program, and a version of two short numbers.
    {"PowerPoint with PDF-XChange Office Addin", "", nullptr},
    {"Word / PDF-XChange Office Addin / Excel", "", nullptr},
    {"Kestova 9 Combine Files", "", nullptr},
    {"Kestova 9.0.1 Combine Files", "", nullptr},
    {"Kestova 100.0 Combine Files", "", nullptr},
    {"Kestova 9.x Combine Files", "", nullptr},
    {"Kestova 9.0 combine files", "", nullptr},
    {"Kestova9.0 Combine Files", "", nullptr},
    {"My QuarkXPress export", "", nullptr},
    {"Microsoft® Word for Microsoft 365", "Microsoft® Word for Microsoft 365", nullptr},
    {"LaTeX with hyperref", "pdfTeX-1.40.25", nullptr},
};

TEST(ClassifyProducerTest, EachRuleNamesItsCategory) {
  for (const ClassifyCase& c : kClassifyCases) {
    const char* got = ClassifyProducer(c.creator, c.producer);
    // Null on either side becomes "(none)", so a missing match compares equal to an expected null,
    // and a wrong one shows up by name.
    EXPECT_STREQ(got ? got : "(none)", c.category ? c.category : "(none)")
        << c.creator << " / " << c.producer;
  }
}

// The text passed in is overwritten on a match and left alone otherwise; its first content makes
// the difference visible. The producer may be null.
TEST(ClassifyProducerTest, TheExportSetsTheCategoryOnlyOnAMatch) {
  const TextPtr category = TextFromUtf8("untouched");
  EXPECT_TRUE(DVClassifyProducer(TextFromUtf8("Canva").get(), nullptr, category.get()));
  const auto word = Utf8Of(category.get());
  EXPECT_EQ(std::string(word.begin(), word.end()), "illustrations");
  const TextPtr other = TextFromUtf8("untouched");
  EXPECT_FALSE(DVClassifyProducer(TextFromUtf8("Writer").get(), nullptr, other.get()));
  const auto kept = Utf8Of(other.get());
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "untouched");
}

// A document of pages of the given sizes in points, with catalog entries, an Info dictionary
// and more objects after the pages (numbered from 3 + the page count).
struct Doc {
  // Sizes are in points, 72 to the inch, so the default is one page of 8.5 by 11 inches.
  std::vector<std::pair<int, int>> pages = {{612, 792}};
  // Raw PDF text that Make puts inside the catalog dictionary, so it needs its own leading slash
  // and balanced brackets.
  std::string catalog;
  std::string info;                 // the Info dictionary's entries
  // May be shorter than pages; the pages beyond its end get no Annots entry.
  std::vector<std::string> annots;  // per page: the Annots entry's value, or empty
  Strings more;
};

class QualifierTest : public DocumentTest {
 protected:
  // Writes the objects in the order of their numbers: 1 is the catalog, 2 the page tree, then come
  // the pages from 3, the extra objects, and last the Info dictionary. A reference written by hand
  // in a test relies on this order.
  PDDoc Make(const Doc& d) {
    const int count = static_cast<int>(d.pages.size());
    Strings objects = {"<</Type/Catalog/Pages 2 0 R" + d.catalog + ">>",
                       "<</Type/Pages/Count " + std::to_string(count) + "/Kids["};
    for (int i = 0; i < count; ++i) {
      // The page tree stays open while the pages are added, and its Kids array is closed after the
      // loop.
      objects[1] += std::to_string(3 + i) + " 0 R ";
      std::string page = "<</Type/Page/Parent 2 0 R/MediaBox[0 0 " +
                         std::to_string(d.pages[i].first) + " " +
                         std::to_string(d.pages[i].second) + "]";
      if (i < static_cast<int>(d.annots.size()) && !d.annots[i].empty())
        page += "/Annots " + d.annots[i];
      objects.push_back(page + ">>");
    }
    objects[1] += "]>>";
    objects.insert(objects.end(), d.more.begin(), d.more.end());
    std::string trailer;
    if (!d.info.empty()) {
      objects.push_back("<<" + d.info + ">>");
      // The Info dictionary was just appended and numbers start at 1, so the size is its number: 4
      // for a document of one page and nothing more. Without entries there is no Info dictionary
      // at all.
      trailer = "/Info " + std::to_string(objects.size()) + " 0 R";
    }
    return Open(MakePdf(objects, trailer));
  }

  struct Verdict {
    bool qualifies;
    // Bits that add up when several checks fail. The tests below meet 1 for a refusing mark or a
    // producer's category, 4 for the document type, 16 for the page count, 32 for the page size,
    // 64 for the content and 128 for the language.
    uint32_t reason;
    std::string type, language, creator_detail;
    int32_t page_count;
    double width, height;
    uint64_t annot;  // the subtype atom of a moving annotation that failed the content check
  };

  // Without all, the check ends at its first failure and later findings stay unset; with it, each
  // check runs and leaves its details. The findings are copied into the Verdict before the cabinet
  // is destroyed, so the result can outlive it.
  static Verdict Qualify(PDDoc doc, bool all = false) {
    const KSCab cab = KSCabNew();
    if (all) KSCabPutBool(cab, "CollectAnalytics", true);
    Verdict v{};
    v.qualifies = DVQualifyDocument(doc, cab);
    // The defaults differ from real results, so a finding that was never stored cannot pass for a
    // good one: 0xffff for the reason, -1 for the numbers.
    v.reason = KSCabGetUns(cab, "Reason", 0xffff);
    auto text = [&](const char* key) {
      const char* s = KSCabGetString(cab, key);
      return std::string(s ? s : "");
    };
    v.type = text("Type"), v.language = text("Language");
    v.creator_detail = text("CreatorSubDetail");
    v.page_count = KSCabGetInt(cab, "PageCount", -1);
    v.width = KSCabGetDouble(cab, "PageWidth", -1),
    v.height = KSCabGetDouble(cab, "PageHeight", -1);
    // Content holds a cabinet for an annotation but a string for layers, so a missing cabinet is
    // normal here and gives 0.
    const KSCab content = KSCabGetCab(cab, "Content");
    v.annot = content ? KSCabGetUns64(content, "Annot", 0) : 0;
    KSCabDestroy(cab);
    return v;
  }
};

TEST_F(QualifierTest, APlainLetterDocumentQualifies) {
  const PDDoc doc = Make({});
  const Verdict v = Qualify(doc, true);
  EXPECT_TRUE(v.qualifies);
  EXPECT_EQ(v.reason, 0u);
  EXPECT_EQ(v.page_count, 1);
  // The cabinet is optional, and a missing document is answered with false instead of an error.
  EXPECT_TRUE(DVQualifyDocument(doc, nullptr));
  EXPECT_FALSE(DVQualifyDocument(nullptr, nullptr));
}

TEST_F(QualifierTest, RefusalBeatsForcingAndForcingKeepsTheDetails) {
  Doc refused;
  refused.catalog = "/VRNL_FT<</DoNotProcess true>>";
  // The same entry forces the second document through. Here the refusal in the catalog wins, and
  // the verdict keeps its reason and detail.
  refused.info = "/Pass_DV_Qualifier(yes)";
  const Verdict r = Qualify(Make(refused), true);
  EXPECT_FALSE(r.qualifies);
  EXPECT_EQ(r.reason, 1u);
  EXPECT_EQ(r.creator_detail, "DoNotProcess");

  Doc forced;
  // Twenty pages and a slides program would each fail alone, giving 1 and 16. Forcing clears the
  // reason but leaves the category and the page count for the host to read.
  forced.pages.assign(20, {612, 792});
  forced.info = "/Pass_DV_Qualifier(yes)/Creator(Microsoft PowerPoint)";
  const Verdict f = Qualify(Make(forced), true);
  EXPECT_TRUE(f.qualifies);
  EXPECT_EQ(f.reason, 0u);
  EXPECT_EQ(f.creator_detail, "slides");
  EXPECT_EQ(f.page_count, 20);
}

TEST_F(QualifierTest, TheRunStopsAtTheFirstFailureUnlessAnalyticsAreAsked) {
  Doc d;
  d.pages.assign(20, {216, 720});  // 3 by 10 inches
  d.info = "/Creator(Microsoft PowerPoint)";
  const PDDoc doc = Make(d);
  const Verdict first = Qualify(doc);
  // The producer's category is checked before the page count, so the run ends there and PageCount
  // is never stored.
  EXPECT_EQ(first.reason, 1u);
  EXPECT_EQ(first.page_count, -1);
  const Verdict all = Qualify(doc, true);
  // Each of the three checks adds its bit, 49 in all, and the size is reported in inches: 216 / 72
  // = 3 and 720 / 72 = 10.
  EXPECT_EQ(all.reason, 1u | 16u | 32u);
  EXPECT_FLOAT_EQ(all.width, 3.0);
  EXPECT_FLOAT_EQ(all.height, 10.0);
}

// The page count may reach 15. A few pages of odd size are tolerated: one letter page among five
// is enough to pass, one among six is not.
TEST_F(QualifierTest, PageCountAndPageSizeLimits) {
  struct Case {
    int pages;
    std::vector<std::pair<int, int>> sizes;  // repeated over the pages when shorter
    uint32_t reason;
  } cases[] = {
      {15, {{612, 792}}, 0},
      {16, {{612, 792}}, 16},
      {1, {{216, 720}}, 32},   // short side below 4 inches
      {1, {{612, 1296}}, 32},  // 18 inches long
      {1, {{360, 360}}, 32},   // 5 by 5: the long side is below 6
      {5, {{216, 720}, {216, 720}, {216, 720}, {216, 720}, {612, 792}}, 0},
      {6, {{216, 720}, {216, 720}, {216, 720}, {216, 720}, {216, 720}, {612, 792}}, 32},
  };
  for (const Case& c : cases) {
    Doc d;
    // A new Doc already has one letter page, which would otherwise be counted with those of the
    // case.
    d.pages.clear();
    for (int i = 0; i < c.pages; ++i) d.pages.push_back(c.sizes[i % c.sizes.size()]);
    // Analytics are asked for and the whole reason is compared, so a case also proves that no
    // other check failed.
    EXPECT_EQ(Qualify(Make(d), true).reason, c.reason) << c.pages << " pages";
  }
}

// A box wider than the fixed-point range of one side reports its own size.
TEST_F(QualifierTest, AVeryWidePageReportsItsWidth) {
  const PDDoc doc =
      Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                    "<</Type/Page/Parent 2 0 R/MediaBox[-20000 0 20000 792]>>"}));
  // Both x coordinates are 20000 from the origin, but the distance between them is 40000 points,
  // or 555.56 inches. The lower bound must be subtracted without overflow for the width to come
  // out right.
  const Verdict v = Qualify(doc, true);
  EXPECT_EQ(v.reason, 32u);
  EXPECT_NEAR(v.width, 40000.0 / 72, 0.01);
  EXPECT_NEAR(v.height, 11.0, 0.001);
}

// The language is found in either letter case and also behind a prefix, as "x-ko" shows. An empty
// or unknown language is no reason to fail.
TEST_F(QualifierTest, Languages) {
  const struct {
    const char* lang;
    const char* finding;
  } cases[] = {{"(en-US)", ""},   {"(ZH-Hans)", ""}, {"(ko-KR)", "NonTier1Or2"},
               {"(Unknown)", ""}, {"()", ""},        {"(x-ko)", "NonTier1Or2"}};
  for (const auto& c : cases) {
    Doc d;
    d.catalog = std::string("/Lang") + c.lang;
    const Verdict v = Qualify(Make(d), true);
    EXPECT_EQ(v.language, c.finding) << c.lang;
    EXPECT_EQ(v.reason, *c.finding ? 128u : 0u) << c.lang;
  }
  Doc r2l;
  // The reading direction alone is enough, with no Lang entry in the catalog.
  r2l.catalog = "/ViewerPreferences<</Direction/R2L>>";
  const Verdict v = Qualify(Make(r2l), true);
  EXPECT_EQ(v.language, "R2L");
  EXPECT_EQ(v.reason, 128u);
}

// A form counts when it has fields or an XFA entry; an empty Fields array alone does not. A
// comparison is known by the owner's exact name: "Varnel2" is passed over, and its Master, which
// is no file specification, then does no harm.
TEST_F(QualifierTest, DocumentTypes) {
  const struct {
    std::string catalog;
    const char* info;
    const char* type;
    uint32_t also = 0;  // reasons found before the type
  } cases[] = {
      {"/Collection<</View/D>>", "", "Portfolio"},
      {"/" + std::string(format_names::kFormKey) + "<</Fields[<</FT/Tx/T(a)>>]>>", "",
       "FormWithFields"},
      {"/" + std::string(format_names::kFormKey) + "<</Fields[]/XFA[(template)()]>>", "",
       "FormWithFields"},
      {"/" + std::string(format_names::kFormKey) + "<</Fields[]>>", "", ""},
      // The scanning software's name makes the producer a scanner's as well.
      {"", "/Producer(Paper pages with Brindle)", "Scanned", 1},
      {"", "/Producer(with brindle)", ""},
      {"/PieceInfo<</ComparePDF<</Private<</Owner(Varnel)/Master<</Type/Filespec/F(a.pdf)>>>>>>>>",
       "", "CompareDoc"},
      {"/PieceInfo<</ComparePDF<</Private<</Owner(Varnel2)/Master 5>>>>>>", "", ""},
  };
  for (const auto& c : cases) {
    Doc d;
    d.catalog = c.catalog, d.info = c.info;
    const Verdict v = Qualify(Make(d), true);
    EXPECT_EQ(v.type, c.type) << c.catalog << c.info;
    // A type adds 4 to the reasons found before it, so the scanner's producer gives 4 | 1 = 5, and
    // a document without a type gives 0.
    EXPECT_EQ(v.reason, (*c.type ? 4u : 0u) | c.also) << c.catalog << c.info;
  }
}

// With the right owner the Master is read as a file specification, and a number there raises an
// error out of the check instead of giving a verdict.
TEST_F(QualifierTest, AComparisonWhoseMasterIsNoFileSpecificationRaises) {
  Doc d;
  d.catalog = "/PieceInfo<</ComparePDF<</Private<</Owner(Varnel)/Master 5>>>>>>";
  const PDDoc doc = Make(d);
  EXPECT_EQ(Try([&] { DVQualifyDocument(doc, nullptr); }), kErrBadFileSpec);
}

// Images, paths and text in rendering mode 3, which paints nothing, may make up a scan. Visible
// text rules it out, and so does a page that shows nothing at all.
TEST_F(QualifierTest, ScannedPagesShowOnlyImagesPathsAndInvisibleText) {
  const struct {
    const char* content;
    bool scanned;
  } cases[] = {
      {"q 100 0 0 100 0 0 cm /Im0 Do Q", true},
      {"BT /F0 12 Tf 3 Tr 10 10 Td (hidden) Tj ET q 100 0 0 100 0 0 cm /Im0 Do Q", true},
      {"BT /F0 12 Tf 10 10 Td (shown) Tj ET", false},
      {"0 0 m 10 10 l S", true},
      {"", false},
  };
  for (const auto& c : cases) {
    const std::string content = c.content;
    // By position, object 4 is the page's content and 5 the image, a single gray sample. The
    // resources name both the image and the font in every case, so the result depends on what the
    // content uses.
    Strings objects = {
        "<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R/Resources<</XObject<</Im0 "
        "5 0 R>>/Font<</F0<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>>>>>",
        StreamObject("", content),
        StreamObject("/Type/XObject/Subtype/Image/Width 1/Height 1/ColorSpace/DeviceGray"
                     "/BitsPerComponent 8",
                     std::string(1, '\x80'))};
    const PDDoc doc = Open(MakePdf(objects));
    EXPECT_EQ(static_cast<bool>(DVIsScannedDocument(doc)), c.scanned) << content;
    // The full check must agree with the separate entry on the same document.
    EXPECT_EQ(Qualify(doc, true).type, c.scanned ? "Scanned" : "") << content;
  }
}

TEST_F(QualifierTest, TheScannedEntryTakesNoFormForAScanEvenFromAScanner) {
  Doc d;
  d.info = "/Producer(Paper pages with Brindle)";
  // The page has no content, so the producer's name alone decides here.
  EXPECT_TRUE(DVIsScannedDocument(Make(d)));
  d.catalog = "/" + std::string(format_names::kFormKey) + "<</Fields[<</FT/Tx/T(a)>>]>>";
  const PDDoc form = Make(d);
  EXPECT_FALSE(DVIsScannedDocument(form));
  // The producer still names a scanner, but the form is found first and gives the type.
  EXPECT_EQ(Qualify(form, true).type, "FormWithFields");
}

TEST_F(QualifierTest, MovingAnnotationsCountOnlyOnTheFirstFifteenPages) {
  // Indexes count from 0: 14 is the fifteenth page and the last one looked at, 15 the sixteenth.
  for (const int page : {14, 15}) {
    Doc d;
    d.pages.assign(16, {612, 792});
    d.annots.assign(16, "");
    d.annots[page] = "[<</Type/Annot/Subtype/Widget/Rect[0 0 10 10]>>]";
    const Verdict v = Qualify(Make(d), true);
    // Sixteen pages also fail the page count, which adds 16, so the content bit is masked out and
    // compared alone.
    EXPECT_EQ(v.reason & 64u, page == 14 ? 64u : 0u) << "annotation on page " << page + 1;
  }
}

// Names interned in one start of the library may take other numbers in the next; the subtypes
// that the check reports are predefined, so a host reads the same number every time.
TEST_F(QualifierTest, MovingAnnotationsAreKnownAfterARestart) {
  Doc d;
  d.annots = {"[<</Type/Annot/Subtype/Redact/Rect[0 0 10 10]>>]"};
  const Verdict first = Qualify(Make(d), true);
  EXPECT_EQ(first.reason & 64u, 64u);
  // The document description is plain text and the first verdict holds copied values, so both can
  // be used after the restart. The PDF itself is built anew.
  RestartLibrary(InitData());
  // Takes a fresh number first. A subtype that was interned on demand would then get another
  // number than in the first run.
  KSAtomFromString("an atom interned before the subtype");
  const Verdict second = Qualify(Make(d), true);
  EXPECT_EQ(second.reason & 64u, 64u);
  EXPECT_EQ(second.annot, first.annot);
  // Equal verdicts alone could both be wrong, so the number is also held against the predefined
  // atom.
  EXPECT_EQ(second.annot, atoms::Redact);
}

// Object 5 is a layer that the default configuration, the D entry, lists as OFF. The content check
// fails on it although the page itself is empty.
TEST_F(QualifierTest, LayersOffInTheDefaultConfigurationFail) {
  const PDDoc doc = Open(MakePdf(
      {"<</Type/Catalog/Pages 2 0 R/OCProperties<</OCGs[4 0 R 5 0 R]"
       "/D<</OFF[5 0 R]>>>>>>",
       "<</Type/Pages/Count 1/Kids[3 0 R]>>", "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>",
       "<</Type/OCG/Name(on)>>", "<</Type/OCG/Name(off)>>"}));
  // Uses the cabinet directly, since Content is a string here and the Verdict has no place for it.
  const KSCab cab = KSCabNew();
  KSCabPutBool(cab, "CollectAnalytics", true);
  EXPECT_FALSE(DVQualifyDocument(doc, cab));
  EXPECT_EQ(KSCabGetUns(cab, "Reason", 0), 64u);
  EXPECT_STREQ(KSCabGetString(cab, "Content"), "OCGs");
  KSCabDestroy(cab);
}

// Being compatible and having a version are separate answers: a refused document, or one with
// version 1.0 and no mark, still gives its version back. The version must be a name; the same
// characters as a string do not count.
TEST_F(QualifierTest, CompatibilityMarks) {
  const struct {
    const char* own;
    bool compatible;
    const char* version;
  } cases[] = {
      {"/VRNL_FT<</CompatibilityVersion/0.3>>", true, "0.3"},
      {"/VRNL_FT<</CompatibilityVersion/0.3/DoNotProcess true>>", false, "0.3"},
      {"/VRNL_FT<</CompatibilityVersion/1.0>>", false, "1.0"},  // no mark on this file
      {"/VRNL_FT<</CompatibilityVersion(0.3)>>", false, ""},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    Doc d;
    d.catalog = c.own;
    const PDDoc doc = Make(d);
    EXPECT_EQ(static_cast<bool>(DVIsDynamicViewCompatible(doc)), c.compatible) << c.own;
    const CosObj version = DVGetCompatibilityVersion(doc);
    // A value that is no name is shown as an empty string, because reading the name of another
    // type would be wrong. An absent version therefore looks the same as one of the wrong type.
    EXPECT_STREQ(CosObjGetType(version) == kCosName ? KSAtomGetString(CosNameValue(version)) : "",
                 c.version)
        << c.own;
  }
}

// Marking raises the document to PDF 2.x. Clearing takes the version entry away again but leaves
// the dictionary and its foreign entries, such as Keep, in place. A DoNotProcess entry that is
// false does not stand in the way.
TEST_F(QualifierTest, MarkingCompatibilityAndClearingIt) {
  Doc d;
  d.catalog = "/VRNL_FT<</DoNotProcess false/Keep 1>>";
  const PDDoc doc = Make(d);
  DVSetDynamicViewCompatible(doc, true);
  EXPECT_TRUE(DVIsDynamicViewCompatible(doc));
  int16_t major = 0, minor = 0;
  PDDocGetVersion(doc, &major, &minor);
  EXPECT_EQ(major, 2);
  DVSetDynamicViewCompatible(doc, false);
  EXPECT_FALSE(DVIsDynamicViewCompatible(doc));
  EXPECT_EQ(CosObjGetType(DVGetCompatibilityVersion(doc)), kCosNull);
  const CosObj own = CosDictGetKeyString(CosDocGetRoot(PDDocGetCosDoc(doc)), "VRNL_FT");
  EXPECT_TRUE(CosDictKnownKeyString(own, "Keep"));
}

// The reading entries answer for what is missing; the writing entry refuses it.
TEST_F(QualifierTest, ReadersAnswerForNoDocumentAndAClearedMarkStaysCleared) {
  EXPECT_FALSE(DVIsDynamicViewCompatible(nullptr));
  EXPECT_FALSE(DVIsScannedDocument(nullptr));
  EXPECT_FALSE(DVQualifyDocument(nullptr, nullptr));
  EXPECT_EQ(CosObjGetType(DVGetCompatibilityVersion(nullptr)), kCosNull);
  const TextPtr agent = TextFromUtf8("stale");
  // Stale values in all four outputs show that they are reset even when there is no document to
  // read.
  int32_t major = 9, minor = 9, patch = 9;
  DVGetTaggingHistory(nullptr, agent.get(), &major, &minor, &patch);
  EXPECT_TRUE(Utf8Of(agent.get()).empty());
  EXPECT_EQ(std::tuple(major, minor, patch), std::tuple(0, 0, 0));
  EXPECT_RAISES(kErrBadParameter, DVSetDynamicViewCompatible(nullptr, true));

  // A cleared mark stays cleared on a document of version 2.0.
  const PDDoc doc = PDDocCreate();
  DVSetDynamicViewCompatible(doc, true);
  EXPECT_TRUE(DVIsDynamicViewCompatible(doc));
  DVSetDynamicViewCompatible(doc, false);
  const CosObj own = CosDictGetKeyString(CosDocGetRoot(PDDocGetCosDoc(doc)), "VRNL_FT");
  // Puts the version back by hand after the clearing. The document stays incompatible, so for
  // version 1.0 the entry alone is not enough.
  CosDictPutKeyString(own, "CompatibilityVersion",
                      CosNewNameFromString(PDDocGetCosDoc(doc), false, "1.0"));
  EXPECT_FALSE(DVIsDynamicViewCompatible(doc));
  // This document was created in the test and not opened through the fixture, so the test closes
  // it.
  PDDocClose(doc);
}

// Without the curve the result is size divided by base. With it, the ratios 0.5, 1 and 2 stay as
// they are, but 3 comes down to 27 / 11, about 2.45. A base of 0 gives 0, where a plain division
// would not.
TEST_F(QualifierTest, BaseFontSizesAndTheirScale) {
  const struct {
    float size, base;
    bool curve;
    float scaled;
  } cases[] = {{12, 12, true, 1},  {24, 12, true, 2},  {6, 12, true, 0.5f},
               {24, 12, false, 2}, {36, 12, false, 3}, {36, 12, true, 27.0f / 11},
               {12, 0, true, 0}};
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(DVScaleFontSize(c.size, c.base, c.curve), c.scaled) << c.size << " " << c.base;
  }

  const PDDoc doc = Make(Doc{});
  PDSTreeRoot root = CosNewNull();
  PDDocCreateStructTreeRoot(doc, &root);
  PDSElement top = CosNewNull(), inner = CosNewNull();
  PDSElementCreate(doc, &top);
  PDSElementCreate(doc, &inner);
  PDSTreeRootInsertKid(root, top, -1);
  PDSElementInsertKid(top, inner, -1);
  // Starts at -1 to show that a search without a result still writes 0. The return value tells the
  // cases apart: 0 for a size found, 1 for none, 3 for an element that is null.
  float size = -1;
  EXPECT_EQ(DVGetBaseFontSize(inner, &size), 1);
  EXPECT_EQ(size, 0);
  // The hint is set on the outer element and read through the inner one, so the search has to
  // climb to the parent.
  DVSetElementHintFloat(top, KSAtomFromString("BaseFontSize"), 10.5f);
  EXPECT_EQ(DVGetBaseFontSize(inner, &size), 0);
  EXPECT_FLOAT_EQ(size, 10.5f);
  EXPECT_EQ(DVGetBaseFontSize(CosNewNull(), &size), 3);
}

// Wraps history items in a complete XMP packet. They stand in an rdf:Seq, whose order carries
// meaning, and the test below relies on first and last. The text goes in unescaped, so it must
// already be valid XML.
std::string HistoryPacket(const std::string& items) {
  using namespace format_names;
  return std::string("<?xpacket begin=\"\" id=\"") + kXmpPacketId + "\"?><x:xmpmeta xmlns:x=\"" +
         kXmpMetaNamespace + "\"><rdf:RDF xmlns:rdf=\"" + kRdfNamespace +
         "\"><rdf:Description rdf:about=\"\" xmlns:xmpMM=\"" + kXmpMediaNamespace +
         "\" xmlns:stEvt=\"" + kXmpResourceEventNamespace + "\"><xmpMM:History><rdf:Seq>" + items +
         "</rdf:Seq></xmpMM:History></rdf:Description></rdf:RDF></x:xmpmeta>"
         "<?xpacket end=\"w\"?>";
}

// One history item. An empty agent still writes its element, so the reader meets an agent that is
// present but blank.
std::string Event(const char* action, const char* parameters, const char* agent) {
  return std::string("<rdf:li rdf:parseType=\"Resource\"><stEvt:action>") + action +
         "</stEvt:action><stEvt:parameters>" + parameters +
         "</stEvt:parameters><stEvt:softwareAgent>" + agent + "</stEvt:softwareAgent></rdf:li>";
}

// Only the action "fullyTagged" counts, so a later "saved" item with version 9.9.9 changes
// nothing. The version is picked out from among other parameters, and missing parts are 0:
// "version=3" gives 3, 0, 0. When no item qualifies, the agent is empty and the numbers are 0.
TEST_F(QualifierTest, TaggingHistoryTakesTheLastFullTaggingWithAnAgent) {
  const struct {
    std::string items;
    const char* agent;
    int32_t major, minor, patch;
  } cases[] = {
      {Event("fullyTagged", "mode=auto, version=2.1.7, more", "Tagger") +
           Event("saved", "version=9.9.9", "Other"),
       "Tagger", 2, 1, 7},
      {Event("fullyTagged", "version=3", "Tagger"), "Tagger", 3, 0, 0},
      // Without an agent the numbers are the earliest versioned item's.
      {Event("fullyTagged", "version=1.2.3", "") + Event("fullyTagged", "version=4.5.6", ""), "", 1,
       2, 3},
      {Event("converted", "version=1.2.3", "Tagger"), "", 0, 0, 0},
      // The agent is UTF-8 in the packet and comes back as the same characters.
      {Event("fullyTagged", "version=1.0.0", "T\xC3\xA4gger \xE2\x84\xA2"),
       "T\xC3\xA4gger \xE2\x84\xA2", 1, 0, 0},
  };
  for (const auto& c : cases) {
    const std::string packet = HistoryPacket(c.items);
    const PDDoc doc = Open(MakePdf({"<</Type/Catalog/Pages 2 0 R/Metadata 4 0 R>>",
                                    "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>",
                                    StreamObject("/Type/Metadata/Subtype/XML", packet)}));
    const TextPtr agent = TextFromUtf8("stale");
    // Values that no case expects, so an output left unwritten makes the test fail.
    int32_t major = -1, minor = -1, patch = -1;
    DVGetTaggingHistory(doc, agent.get(), &major, &minor, &patch);
    const auto got = Utf8Of(agent.get());
    EXPECT_EQ(std::string(got.begin(), got.end()), c.agent) << c.items;
    EXPECT_EQ(major, c.major) << c.items;
    EXPECT_EQ(minor, c.minor) << c.items;
    EXPECT_EQ(patch, c.patch) << c.items;
  }
}

}  // namespace
}  // namespace zolf::test
