// What a PostScript job downloads once: the registered resource list, the download modes of
// fonts, and where the job's resource and font procedures write.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>

#include "color/catalog.h"
#include "content/graphics/color_space_bridge.h"
#include "document/fixtures.h"
#include "graphics/model/color_space.h"
#include "graphics/print/print_values.h"
#include "postscript_job.h"
#include "print/job_options.h"
#include "print/marks_font.h"
#include "print/print_interface.h"
#include "print/records.h"
#include "print/resource_emission.h"
#include "print/resource_registry.h"
#include "print/setup.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "support/files.h"
#include "zolf/font.h"
#include "zolf/preferences.h"
#include "zolf/print.h"
#include "zolf/stream.h"

namespace zolf::test {
namespace {

using namespace vexel;

const ValueDict& Entry(const ValueDict& resources, std::string_view category, size_t index) {
  const ValueDict& list = *PrintGetDict(resources, "ResourceList");
  return *std::get<Ref<const ValueDict>>(PrintGetAt(*PrintGetArray(list, category), index));
}

TEST(ResourceRegistry, EntriesScopesAndColourDefaults) {
  for (const auto& [code, name] : {std::pair<int16_t, std::string_view>{0, "OncePerDoc"},
                                   {1, "OnEveryPage"},
                                   {2, "Never"},
                                   {3, "OncePerDoc"},
                                   {4, "ByRange"},
                                   {-1, "OncePerDoc"}}) {
    EXPECT_EQ(print::ResourceScopeName(code), name);
  }
  print::PrintInterface iface(true, true, u"", u"");
  const Ref<const ColorSpace> rgb = ColorSpace::DeviceRgb();
  ValueDict& resources = iface.gathered_resources();
  // A font brings no colour defaults, nor does a shading that is never downloaded.
  print::RegisterFont(iface, ColorSpace::DeviceGray(), print::kScopeOncePerDoc, 1, 1);
  print::RegisterShade(iface, ColorSpace::DeviceGray(), print::kScopeNever, 1, 1);
  EXPECT_FALSE(resources.Find("DefGStateColorOptions"));
  print::RegisterForm(iface, rgb, print::kScopeOnEveryPage, 0, 0);
  // A resource downloaded for every page brings no conversion; one for a range does.
  EXPECT_FALSE(resources.Find("ColorConversion"));
  iface.destination =
      ColorSpace::Calibrated(kce::ProfileFromDescription(kce::kDefaultPressCondition));
  print::RegisterForm(iface, ColorSpace::DeviceCmyk(), print::kScopeByRange, 2, 5);
  const ValueDict* conversion = PrintGetDict(resources, "ColorConversion", true);
  ASSERT_TRUE(conversion);
  EXPECT_EQ(PrintGetPointer(*conversion, "ColorConvertOptions"),
            static_cast<RefCounted*>(iface.color_options.get()));
  for (const std::string_view key : {"WorkingColorSpace", "DestinationColorSpace"}) {
    EXPECT_EQ(PrintGetPointer(*conversion, key),
              static_cast<const RefCounted*>(iface.destination.get()));
  }
  const ValueDict* defaults = PrintGetDict(resources, "DefGStateColorOptions", true);
  ASSERT_TRUE(defaults);
  EXPECT_EQ(PrintGetString(*defaults, "RI"), "RelColorimetric");
  EXPECT_EQ(PrintGetNumber(*defaults, "OPM"), 1);
  for (const std::string_view key : {"BG", "UCR"}) {
    ASSERT_TRUE(defaults->Find(key)) << key;
    EXPECT_EQ(PrintGetPointer(*defaults, key), nullptr);
  }

  const ValueDict& first = Entry(resources, "Forms", 0);
  EXPECT_EQ(PrintGetPointer(first, "Form"), static_cast<const RefCounted*>(rgb.get()));
  EXPECT_EQ(PrintGetString(*PrintGetDict(first, "Scope"), "Scope"), "OnEveryPage");
  EXPECT_FALSE(PrintGetNumber(*PrintGetDict(first, "Scope"), "FirstPage", true));
  const ValueDict& ranged = *PrintGetDict(Entry(resources, "Forms", 1), "Scope");
  EXPECT_EQ(PrintGetString(ranged, "Scope"), "ByRange");
  EXPECT_EQ(PrintGetNumber(ranged, "FirstPage"), 2);
  EXPECT_EQ(PrintGetNumber(ranged, "LastPage"), 5);
  EXPECT_EQ(PrintGetString(*PrintGetDict(Entry(resources, "Shades", 0), "Scope"), "Scope"),
            "Never");

  // A category that is no array is the list's fault.
  PrintPutNumber(*PrintGetDict(resources, "ResourceList"), "Functions", 1);
  EXPECT_EQ(Try([&] { print::RegisterFunction(iface, ColorSpace::DeviceGray(), 0, 1, 1); }),
            PrintValueErrorCode(PrintValueError::kNotArray));
}

TEST(FontDownload, StandardNames) {
  EXPECT_TRUE(print::IsStandardFontName("Helvetica-BoldOblique"));
  EXPECT_TRUE(print::IsStandardFontName("Symbol"));
  EXPECT_FALSE(print::IsStandardFontName("ZapfDingbats"));
  EXPECT_FALSE(print::IsStandardFontName("Arial"));
}

std::string FontPage(const std::string& font, int pages, const std::string& gold = "0 .2 1 0") {
  std::string kids;
  std::vector<std::string> objs = {"<</Type/Catalog/Pages 2 0 R>>", ""};
  for (int i = 0; i < pages; ++i) {
    kids += std::to_string(3 + i) + " 0 R ";
    objs.push_back("<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 300]/Contents " +
                   std::to_string(3 + pages) + " 0 R/Resources<</Font<</F1 " +
                   std::to_string(4 + pages) + " 0 R>>/ColorSpace<</CS0 " +
                   std::to_string(5 + pages) + " 0 R>>>>>>");
  }
  objs[1] = "<</Type/Pages/Count " + std::to_string(pages) + "/Kids[" + kids + "]>>";
  objs.push_back(StreamObject("", "/CS0 cs 1 scn 0 0 50 50 re f BT /F1 12 Tf 10 10 Td (Hi) Tj ET"));
  objs.push_back(font);
  objs.push_back(
      "[/Separation/Gold/DeviceCMYK<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]"
      "/C1[" +
      gold + "]/N 1>>]");
  return MakePdf(objs);
}

// A PostScript job over every page of a document.
struct Job : PostScriptJob {
  explicit Job(PDDoc doc) : PostScriptJob(doc, {0, -1, kPDPrintAllPages}) {}
  void Run() { ASSERT_EQ(Print(), kNoError); }
  size_t Count(const std::string& text) const {
    size_t count = 0;
    for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) {
      ++count;
    }
    return count;
  }
};

void Note(KSStm stm, const char* text) {
  KSStmWrite(text, 1, static_cast<int32_t>(strlen(text)), stm);
}

// A failure while the job makes ready, here in the document's resources, ends it before any page:
// the host gets the error and the log says where it was caught.
TEST_F(DocumentTest, AFailureBeforeThePagesIsLoggedAndRaised) {
  const PDDoc doc = Open(FontPage("<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>", 2));
  int ended = 0;
  const Listener on_end(
      kPDDocDidPrintPages,
      [](PDDoc, int32_t, int32_t, int32_t, void* n) { ++*static_cast<int*>(n); }, &ended);
  Job job(doc);
  job.params.resourceBegin = [](KSStm, KSAtom, CosObj, CosObj, PDPrintParams*) {
    Raise(kErrBadParameter);
  };
  testing::internal::CaptureStderr();
  const KSErrorCode error = job.Print();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(error, kErrBadParameter);
  EXPECT_EQ(ended, 0);
  EXPECT_NE(log.find("HANDLER page_loop.cpp line "), std::string::npos) << log;
  EXPECT_NE(log.find(" (err 0x40000003)\n"), std::string::npos) << log;
}

// A spot colour space used on every page is downloaded once in the set-up, where the job's
// resource procedures write around it; each page refers to it.
TEST_F(DocumentTest, ASharedSpotSpaceIsDownloadedOnceInTheSetup) {
  const PDDoc doc = Open(FontPage("<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>", 3));
  Job job(doc);
  job.params.resourceBegin = [](KSStm stm, KSAtom, CosObj, CosObj, PDPrintParams*) {
    Note(stm, "%ResourceBegin\n");
  };
  job.params.resourceEnd = [](KSStm stm, KSAtom, CosObj, CosObj, PDPrintParams*) {
    Note(stm, "%ResourceEnd\n");
  };
  job.Run();
  const std::string& ps = job.output;
  const size_t setup = ps.find("%%BeginSetup"), end_setup = ps.find("%%EndSetup");
  const size_t defined = ps.find("/ZG0 [/Separation (Gold) cvn");
  ASSERT_NE(defined, std::string::npos) << ps.substr(0, 3000);
  EXPECT_LT(setup, defined);
  EXPECT_LT(defined, end_setup);
  EXPECT_EQ(job.Count("/Separation (Gold)"), 1u);
  EXPECT_EQ(job.Count("ZolfLocal /ZG0 get setcolorspace"), 3u);
  // The document's walk and the first page's offer the space and its tint transform; the
  // procedures of the first stand in the set-up, those of the second in the page's.
  EXPECT_EQ(job.Count("%ResourceBegin"), 4u);
  EXPECT_EQ(job.Count("%ResourceEnd"), 4u);
  EXPECT_LT(setup, ps.find("%ResourceBegin"));
  EXPECT_LT(ps.find("%ResourceEnd\n%ResourceBegin\n%ResourceEnd"), end_setup);
  const size_t page_setup = ps.find("%%BeginPageSetup");
  EXPECT_LT(page_setup, ps.find("%ResourceBegin", end_setup));
  EXPECT_GT(ps.find("%%EndPageSetup"), ps.rfind("%ResourceEnd"));

  // The resource mode decides in which walks the space and its tint transform are offered: the
  // document's, the first page's first uses, or every page's own.
  for (const auto& [mode, offers] :
       {std::pair<uint16_t, size_t>{0, 4}, {1, 6}, {2, 0}, {3, 10}, {4, 2}}) {
    Job moded(doc);
    moded.settings.resourceMode = mode;
    moded.params.resourceBegin = job.params.resourceBegin;
    moded.Run();
    EXPECT_EQ(moded.Count("%ResourceBegin"), offers) << "mode " << mode;
    EXPECT_EQ(moded.Count("/ZG0 [/Separation"), mode == 2 ? 0u : 1u) << "mode " << mode;
  }

  // Under resource mode 2 nothing is downloaded ahead: each page defines what it uses.
  Job inline_job(doc);
  inline_job.settings.resourceMode = 2;
  inline_job.Run();
  EXPECT_EQ(inline_job.Count("/ZG0"), 0u);
  EXPECT_EQ(inline_job.Count("/Separation (Gold)"), 3u);
}

// Pages use the space downloaded in the set-up also when its tint samples fall on halves, where
// a sampling that differed by a rounding error would give pages a copy of their own.
TEST_F(DocumentTest, PagesUseTheSharedSpotSpaceWhateverItsTints) {
  for (const std::string gold : {"0 .2 .9 .1", "0 .3 .7 .1", ".5 .5 .5 .5"}) {
    Job job(Open(FontPage("<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>", 3, gold)));
    job.Run();
    EXPECT_EQ(job.Count("/Separation (Gold)"), 1u) << gold;
    EXPECT_EQ(job.Count("ZolfLocal /ZG0 get setcolorspace"), 3u) << gold;
  }
}

// A colour space that the job downloads and cannot read fails it, drawn or not, as a function
// does; a Pattern space without an underlying one downloads nothing and fails nothing.
TEST_F(DocumentTest, AnUnreadableDownloadedColourSpaceFailsTheJob) {
  const auto document = [&](const std::string& space) {
    return Open(OnePagePdf("/MediaBox[0 0 100 50]/Resources<</ColorSpace<</CS0 5 0 R>>>>",
                           "0 0 1 rg 0 0 50 50 re f", {space}));
  };
  for (const auto& [space, error] :
       {std::pair<std::string, KSErrorCode>{
            "[/Separation/Gold/DeviceCMYK<</FunctionType 9/Domain[0 1]>>]", kErrBadFunction},
        {"[/Pattern[/Separation/Gold/DeviceCMYK<</FunctionType 9/Domain[0 1]>>]]", kErrBadFunction},
        {"/Pattern", kNoError},
        {"[/Pattern]", kNoError}}) {
    Job job(document(space));
    job.settings.psLevel = 3;
    job.settings.resourceMode = 4;
    job.params.resourceBegin = [](KSStm, KSAtom, CosObj, CosObj, PDPrintParams*) {};
    EXPECT_EQ(job.Print(), error) << space;
  }
}

// A font that the job's filter refuses is the printer's, named in the page's set-up; the font
// procedures are called once, where the page's resources are downloaded.
TEST_F(DocumentTest, TheFontFilterLeavesAFontToThePrinter) {
  const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans-ExtraLight.ttf";
  const std::string program = ReadFile(path);
  if (program.empty()) GTEST_SKIP() << path << " is not installed";
  const std::string font =
      "<</Type/Font/Subtype/TrueType/BaseFont/DejaVuSans-ExtraLight/Encoding/WinAnsiEncoding"
      "/FirstChar 72/LastChar 105/FontDescriptor 7 0 R>>";
  const PDDoc doc = Open(
      MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
               "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 300]/Contents 4 0 R"
               "/Resources<</Font<</F1 5 0 R>>>>>>",
               StreamObject("", "BT /F1 12 Tf 10 10 Td (Hi) Tj ET"), font, "null",
               "<</Type/FontDescriptor/FontName/DejaVuSans-ExtraLight/Flags 32/FontFile2 8 0 R>>",
               StreamObject("", program)}));
  for (const bool refuse : {false, true}) {
    Job job(doc);
    job.params.clientData = reinterpret_cast<void*>(refuse);
    job.params.fontFilter = [](PDFont, PDPrintParams* params) -> uint16_t {
      return params->clientData == nullptr;
    };
    job.params.fontBegin = [](KSStm stm, PDFont, PDPrintParams*) { Note(stm, "%FontBegin\n"); };
    job.params.fontEnd = [](KSStm stm, PDFont, PDPrintParams*) { Note(stm, "%FontEnd\n"); };
    job.Run();
    const std::string& ps = job.output;
    EXPECT_EQ(job.Count("%FontBegin"), 1u);
    EXPECT_LT(ps.find("%%BeginPageSetup"), ps.find("%FontBegin"));
    EXPECT_LT(ps.find("%FontEnd"), ps.find("ZolfPageSave save"));
    EXPECT_EQ(job.Count("DejaVuSans-ExtraLight findfont") == 1, refuse);
    EXPECT_EQ(job.Count("/uni0048") > 0, !refuse);
  }

  // A font left to the printer by its mode is never offered to the procedures, nor downloaded:
  // the printer's font of its name shows it.
  Job standard(doc);
  standard.settings.embeddedFontMode = 2;
  standard.params.fontBegin = [](KSStm stm, PDFont, PDPrintParams*) { Note(stm, "%FontBegin\n"); };
  standard.Run();
  EXPECT_EQ(standard.Count("%FontBegin"), 0u);
  EXPECT_EQ(standard.Count("DejaVuSans-ExtraLight findfont"), 1u);
  EXPECT_EQ(standard.Count("/uni0048"), 0u);

  // Mode 0 downloads a font where it is used; the printer is sent no font only when every class
  // of font is left to it.
  for (const uint16_t mode : {0, 2}) {
    Job all(doc);
    PDPrintSettings& s = all.settings;
    s.standardFontMode = s.embeddedFontMode = s.type1FontMode = s.trueTypeFontMode = s.cidFontMode =
        mode;
    all.Run();
    EXPECT_EQ(all.Count("/uni0048") > 0, mode == 0) << mode;
    EXPECT_EQ(all.Count("DejaVuSans-ExtraLight findfont") == 1, mode == 2) << mode;
  }
}

// A font left to the printer goes by the name the document gives it, the printer holding the whole
// face: a subset's tag is dropped when embedded fonts are never downloaded, and kept otherwise.
TEST_F(DocumentTest, AFontLeftToThePrinterGoesByTheDocumentsName) {
  const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans-ExtraLight.ttf";
  const std::string program = ReadFile(path);
  if (program.empty()) GTEST_SKIP() << path << " is not installed";
  const PDDoc doc = Open(OnePagePdf(
      "/MediaBox[0 0 200 300]/Resources<</Font<</F1 5 0 R>>>>", "BT /F1 12 Tf 10 10 Td (Hi) Tj ET",
      {"<</Type/Font/Subtype/TrueType/BaseFont/ABCDEF+Thin/Encoding/WinAnsiEncoding"
       "/FirstChar 72/LastChar 105/FontDescriptor 6 0 R>>",
       "<</Type/FontDescriptor/FontName/ABCDEF+Thin/Flags 32/FontFile2 7 0 R>>",
       StreamObject("", program)}));
  Job never(doc);
  never.settings.embeddedFontMode = kPDFontDownloadStandard;
  never.Run();
  EXPECT_EQ(never.Count("/Thin findfont"), 1u);
  EXPECT_EQ(never.Count("/uni0048"), 0u);

  Job refused(doc);
  refused.params.fontFilter = [](PDFont, PDPrintParams*) -> uint16_t { return 0; };
  refused.Run();
  EXPECT_EQ(refused.Count("/ABCDEF+Thin findfont"), 1u);
}

// A stream's decoded length is counted once; a stream that fails to decode raises its own error
// and is counted again next time.
TEST_F(DocumentTest, StreamDecodedLengthIsCountedOnce) {
  const std::string big(40000, 'x');
  const PDDoc doc =
      Open(FlatPdf(1, "p", "",
                   {StreamObject("", ""), StreamObject("/Filter/ASCIIHexDecode", "48656c6c6f>"),
                    StreamObject("", big), StreamObject("/Filter/FlateDecode", "not deflated")}));
  const CosDoc cos = PDDocGetCosDoc(doc);
  const auto record = [&](int32_t id) {
    return print::DecodedLengthRecord{CosDocGetObjByID(cos, id)};
  };
  for (const auto& [id, length] : {std::pair{4, 0}, {5, 5}, {6, 40000}}) {
    print::DecodedLengthRecord counted = record(id);
    EXPECT_EQ(print::PDStreamDecodedLength(counted), length) << id;
    EXPECT_TRUE(counted.computed);
    // Answered from the record: a stream that is gone is not opened again.
    counted.stream = CosNewNull();
    EXPECT_EQ(print::PDStreamDecodedLength(counted), length) << id;
  }
  print::DecodedLengthRecord broken = record(7);
  const KSErrorCode error = Try([&] { print::PDStreamDecodedLength(broken); });
  EXPECT_NE(error, kNoError);
  EXPECT_NE(error, kErrNoMemory);
  EXPECT_FALSE(broken.computed);
}

// The marks font is the family's face in the page information's script; text of a script that
// the family lacks falls back to any of its faces.
TEST(PrintMarks, TheJobHoldsTheMarksFont) {
  const Ref<vexel::ValueDict> job = vexel::NewPrintDict();
  print::SetPageMarks(*job, kPDMarkPageInfo, 0, 0.5f, "", u"/docs/plan.pdf");
  const vexel::ValueDict& marks = *vexel::PrintGetDict(*job, "PageMarks");
  auto* font = static_cast<GXFontDict*>(vexel::PrintGetPointer(marks, "MarksFont"));
  ASSERT_NE(font, nullptr);
  const Ref<GXFontDict> roman =
      print::FindMarksFamilyFont(print::kPrintMarksFontName, kWritingScriptRoman);
  EXPECT_EQ(font, roman.get());
  EXPECT_EQ(print::FindMarksFont(u"\u65e5\u672c", nullptr).get(), roman.get());
  EXPECT_EQ(print::FindMarksFamilyFont("No Such Family", kWritingScriptNone), nullptr);
  print::ReleaseMarksFont(nullptr);
}

// A reset job gets a fresh default job dictionary, named only when a name is given, and an empty
// gathering of resources.
TEST(PrintInterface, ResetJobStartsAFreshJob) {
  print::PrintInterface iface(false, false, u"First", u"");
  EXPECT_FALSE(iface.postscript());
  PrintPutNumber(iface.job(), "Stale", 1);
  PrintPutNumber(iface.gathered_resources(), "Stale", 1);
  PrintPutNumber(*PrintGetDict(iface.job(), "ContentInfo"), "UsesImagePaint", 0);
  iface.ResetJob(true, false, std::nullopt);
  EXPECT_TRUE(iface.postscript());
  EXPECT_TRUE(iface.exporting());
  EXPECT_FALSE(iface.job().Find("Stale"));
  EXPECT_TRUE(iface.gathered_resources().entries().empty());
  EXPECT_EQ(PrintGetUnicode(*PrintGetDict(iface.job(), "DocInfo"), "Name")->text, u"");
  EXPECT_EQ(PrintGetPointer(*PrintGetDict(iface.job(), "PageMarks"), "MarksFont"), nullptr);
  EXPECT_EQ(*PrintGetNumber(*PrintGetDict(iface.job(), "ContentInfo"), "UsesImagePaint"), 1);
  // The PostScript defaults hold what only PostScript jobs read.
  EXPECT_EQ(PrintGetNumber(*PrintGetDict(iface.job(), "PostScript"), "PSLevel", true), 3);
  iface.ResetJob(true, true, u"Second");
  EXPECT_EQ(PrintGetUnicode(*PrintGetDict(iface.job(), "DocInfo"), "Name")->text, u"Second");
  EXPECT_EQ(*PrintGetNumber(iface.GetFeatureAvailDict(), "DeviceSupportsNormalizedPostScript"), 1);
  // An export has no driver to collate, and without a printer description file no media.
  EXPECT_FALSE(iface.DriverSupportsCollation());
  EXPECT_TRUE(iface.GetMediaList().items.empty());

  // A printer that takes PDF is told the pages and their size in whole points.
  const Ref<ValueDict> options =
      print::PDPrintMakePageOptions(2, 5, 612 << 16 | 0x8000, -(10 << 16));
  EXPECT_EQ(PrintGetNumber(*options, "PageBeginRange"), 2);
  EXPECT_EQ(PrintGetNumber(*options, "PageEndRange"), 5);
  EXPECT_EQ(PrintGetNumber(*options, "PageWidth"), 612);
  EXPECT_EQ(PrintGetNumber(*options, "PageHeight"), -10);

  // A job for a printer asks the printer's record what it supports, and has none here.
  print::PrintInterface direct(false, true, u"", u"");
  EXPECT_EQ(Try([&] { direct.ResetJob(false, true, std::nullopt); }), kErrBadParameter);
}

// A form is downloaded as a resource only when the pre-scan counted it drawn at least twice.
TEST_F(DocumentTest, FormsDrawnTwiceAreOfferedAsResources) {
  // Fm0 fills a square; Fm1 draws Fm0 twice; layer L is off; the annotation's appearance draws
  // Fm0 once.
  const auto document = [&](const std::string& content, bool annot = false) {
    return Open(
        MakePdf({"<</Type/Catalog/Pages 2 0 R/OCProperties<</OCGs[7 0 R]/D<</OFF[7 0 R]>>>>>>",
                 "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                 std::string("<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 300]/Contents 4 0 R") +
                     (annot ? "/Annots[8 0 R]" : "") +
                     "/Resources<</XObject<</Fm0 5 0 R/Fm1 6 0 R>>/Properties<</L 7 0 R>>"
                     "/ColorSpace<</CS0/DeviceRGB>>>>>>",
                 StreamObject("", content),
                 StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 10 10]", "0 0 10 10 re f"),
                 StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 30 30]"
                              "/Resources<</XObject<</Fm0 5 0 R>>>>",
                              "/Fm0 Do 1 0 0 1 15 15 cm /Fm0 Do"),
                 "<</Type/OCG/Name(L)>>",
                 "<</Type/Annot/Subtype/Square/F 4/Rect[100 100 110 110]/AP<</N 9 0 R>>>>",
                 StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 10 10]"
                              "/Resources<</XObject<</Fm0 5 0 R>>>>",
                              "/Fm0 Do")}));
  };
  const PDDoc twice = document("/Fm0 Do 1 0 0 1 20 20 cm /Fm0 Do");
  const PDDoc once = document("/Fm0 Do");
  // What a hidden layer or an inline image's data holds is not drawn.
  const PDDoc hidden = document("/Fm0 Do /OC /L BDC /Fm0 Do EMC");
  const PDDoc in_image = document("BI /W 8 /H 1 /BPC 8 /CS /G ID /Fm0 Do EI /Fm0 Do");
  // Nor what follows an "EI" in the data, which are as long as the named space makes them.
  const PDDoc in_named_image =
      document("BI /W 8 /H 1 /BPC 8 /CS /CS0 ID xxxxxxxx EI /Fm0 Do     \nEI /Fm0 Do");
  // A form that another draws twice, or that an annotation's appearance draws, counts each.
  const PDDoc nested = document("/Fm1 Do");
  const PDDoc annotated = document("/Fm0 Do", true);
  for (const auto& [doc, counting, offers] : {std::tuple{twice, true, 1u},
                                              {twice, false, 0u},
                                              {once, true, 0u},
                                              {hidden, true, 0u},
                                              {in_image, true, 0u},
                                              {in_named_image, true, 0u},
                                              {nested, true, 1u},
                                              {annotated, true, 1u}}) {
    Job job(doc);
    job.settings.countForms = counting;
    job.params.resourceBegin = [](KSStm stm, KSAtom category, CosObj, CosObj, PDPrintParams*) {
      if (category == atoms::XObject) Note(stm, "%FormBegin\n");
    };
    job.Run();
    EXPECT_EQ(job.Count("%FormBegin"), offers) << counting;
  }
}

// What a job had registered of forms and of shadings each time its resource procedure heard of
// one: the pages of the last entry, "none" without one.
struct Registered {
  std::string forms, shades;
};

void NoteRegistered(KSStm, KSAtom category, CosObj, CosObj, PDPrintParams* params) {
  const bool form = category == atoms::XObject;
  if (!form && category != atoms::Shading) return;
  auto& iface = *static_cast<print::PrintInterface*>(params->settings->printInterface);
  std::string& out = form ? static_cast<Registered*>(params->clientData)->forms
                          : static_cast<Registered*>(params->clientData)->shades;
  const ValueDict* list = PrintGetDict(iface.gathered_resources(), "ResourceList", true);
  const ValueArray* entries =
      list ? PrintGetArray(*list, form ? "Forms" : "Shades", true) : nullptr;
  if (!entries || entries->items.empty()) {
    out += "none;";
    return;
  }
  const ValueDict& entry = *std::get<Ref<const ValueDict>>(entries->items.back());
  const ValueDict& scope = *PrintGetDict(entry, "Scope");
  out += std::to_string(static_cast<int>(PrintGetNumber(scope, "FirstPage").value_or(-1))) + "-" +
         std::to_string(static_cast<int>(PrintGetNumber(scope, "LastPage").value_or(-1)));
  if (!PrintGetPointer(entry, form ? "Form" : "Shade", true)) out += " bare";
  out += ";";
}

// A form drawn twice on each of pages 2 to 4 (from 0) is registered for the pages that draw it,
// 3 to 5 (from 1), though the tree keeps only the first of them. It is not registered when one of
// those pages is flattened (for transparency, or for overprint that the job simulates), nor when
// it carries PostScript; a flattened page outside them changes nothing. A mesh shading painted on
// each of those pages is registered for pages 3 to 5. A fault of the form's content fails the
// job, unless the form is not registered.
TEST_F(DocumentTest, FormsAndShadingsAreRegisteredForTheirPages) {
  const auto document = [&](const std::string& form, const std::string& content,
                            const std::string& state, int state_page = 2) {
    Strings objects = {"<</Type/Catalog/Pages 2 0 R>>",
                       "<</Type/Pages/Count 5/Kids[3 0 R 4 0 R 5 0 R 6 0 R 7 0 R]>>"};
    for (int i = 0; i < 5; ++i) {
      const std::string resources =
          std::string(i >= 2 ? "/XObject<</Fm0 9 0 R>>/Shading<</Sh0 12 0 R>>" : "") +
          (i == state_page ? "/ExtGState<</G0 11 0 R>>" : "");
      objects.push_back(std::string("<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 300]/Contents ") +
                        (i >= 2 ? "8 0 R" : "13 0 R") + "/Resources<<" + resources + ">>>>");
    }
    objects.push_back(StreamObject("", "/Fm0 Do 1 0 0 1 20 20 cm /Fm0 Do /Sh0 sh"));
    objects.push_back(StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 10 10]" + form, content));
    objects.push_back(StreamObject("", "0 0 moveto"));
    objects.push_back("<</Type/ExtGState" + state + ">>");
    objects.push_back(
        StreamObject("/ShadingType 4/ColorSpace/DeviceGray/BitsPerCoordinate 8/BitsPerComponent 8"
                     "/BitsPerFlag 8/Decode[0 100 0 100 0 1]",
                     std::string("\0\0\0\0\0\x64\0\xFF\0\0\x64\x80", 12)));
    objects.push_back(StreamObject("", ""));
    return Open(MakePdf(objects));
  };
  const std::string own = "/Resources<<>>", square = "0 0 10 10 re f";
  struct Case {
    std::string form, content, state;
    uint16_t blending;
    std::string forms;
    int state_page = 2;
  };
  for (const Case& c :
       {Case{own, square, "", 0, "3-5;"}, Case{own, square, "/ca 0.5", 0, "none;"},
        Case{own, square, "/ca 0.5", 0, "none;", 3}, Case{own, square, "/ca 0.5", 0, "none;", 4},
        Case{own, square, "/ca 0.5", 0, "3-5;", 1},
        Case{own, square, "/OP true/op true/OPM 1", 0, "3-5;"},
        Case{own, square, "/OP true/op true/OPM 1", 1, "none;", 4},
        Case{own + "/PS 10 0 R", square, "", 0, "none;"}, Case{"", square, "", 0, "3-5 bare;"}}) {
    Job job(document(c.form, c.content, c.state, c.state_page));
    job.range = {0, 4, kPDPrintAllPages};
    job.settings.psLevel = 3;
    job.settings.resourceMode = 4;
    job.settings.blending = c.blending;
    Registered registered;
    job.params.clientData = &registered;
    job.params.resourceEnd = NoteRegistered;
    std::unique_ptr<print::PrintInterface> iface;
    EXPECT_EQ(job.Print([&] {
      iface = print::MakePostScriptInterface(job.settings, job.params);
      job.settings.printInterface = iface.get();
    }),
              kNoError);
    EXPECT_EQ(registered.forms, c.forms) << c.form << c.state << c.blending << c.state_page;
    EXPECT_EQ(registered.shades, "3-5;") << c.form << c.state << c.blending << c.state_page;
  }

  // What the job cannot read of a resource that it registers fails it.
  for (const auto& [content, state, error] :
       {std::tuple{"0 0 10 re f", "", kErrTooFewOperands},
        {square.c_str(), "/TR<</FunctionType 9/Domain[0 1]>>", kErrBadFunction}}) {
    Job broken(document(own, content, state));
    EXPECT_EQ(broken.Print(), error) << content << state;
  }
  // A form that is not registered, for a flattened page that draws it, is not built for it.
  Job flattened(document(own, "0 0 10 re f", "/ca 0.5", 4));
  EXPECT_EQ(flattened.Print(), kNoError);
  // A dash whose phase is negative is drawn on, in a form as in a page: it fails no print.
  Job dashed(document(own, "[2 1] -1 d 0 0 10 10 re S", ""));
  EXPECT_EQ(dashed.Print(), kNoError);
}

// While the thread passes PostScript on, a job reads the PostScript of the PostScript XObjects
// and of the forms that carry it before the pages, and what it cannot take fails the job; else it
// does not look at it, and the page leaves a PostScript XObject it cannot take out.
TEST_F(DocumentTest, PassedOnPostScriptIsReadBeforeThePages) {
  const auto document = [&](const std::string& xobject, const std::string& postscript) {
    return Open(
        MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                 "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 300]/Contents 4 0 R"
                 "/Resources<</XObject<</X 5 0 R>>>>>>",
                 StreamObject("", "/X Do 1 0 0 1 20 20 cm /X Do"),
                 StreamObject(xobject, "0 0 10 10 re f"), StreamObject(postscript, "%OwnCode\n")}));
  };
  const ScopeExit restore([] { PDPrefSetPassMCMetadata(0); });
  const std::string form = "/Subtype/Form/BBox[0 0 10 10]/Resources<<>>/PS 6 0 R";
  struct Case {
    std::string xobject, postscript;
    KSErrorCode passed;
  };
  for (const Case& c :
       {Case{"/Subtype/PS", "", kNoError},
        Case{"/Subtype/PS/FormType 2", "", kErrUnsupportedFormType}, Case{form, "", kNoError},
        Case{form, "/FormType 2", kErrUnsupportedFormType}}) {
    for (const int16_t pass : {0, 1}) {
      PDPrefSetPassMCMetadata(pass);
      Job job(document(c.xobject, c.postscript));
      job.settings.psLevel = 3;
      job.settings.resourceMode = 4;
      EXPECT_EQ(job.Print(), pass ? c.passed : kNoError) << c.xobject << c.postscript << pass;
    }
  }
}

// A DeviceN colourant without a space of its own prints with the Separation space that the
// document defines for it.
TEST_F(DocumentTest, DeviceNColorantsTakeTheDocumentsSpotSpaces) {
  const std::string tint = "<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 .2 1 0]/N 1>>";
  const PDDoc doc = Open(FlatPdf(
      1, "p", "",
      {"[/Separation/Gold/DeviceCMYK " + tint + "]", "[/DeviceN[/Gold]/DeviceCMYK " + tint + "]"}));
  const CosDoc cos = PDDocGetCosDoc(doc);
  const Ref<const ColorSpace> gold = gro::MakeVexelColorSpaceFromCos(CosDocGetObjByID(cos, 4));
  const Ref<const ColorSpace> bare = gro::MakeVexelColorSpaceFromCos(CosDocGetObjByID(cos, 5));
  ASSERT_TRUE(gold && bare);
  DeviceNAttributes attributes;
  attributes.colorants.push_back(
      ColorSpace::Separation("Gold", ColorSpace::DeviceCmyk(), gold->tint_transform()));
  const Ref<const ColorSpace> own =
      ColorSpace::DeviceN({"Gold"}, ColorSpace::DeviceCmyk(), bare->tint_transform(), attributes);
  ASSERT_TRUE(own && attributes.colorants[0]);
  SpotColors spots;
  spots.AddNew(gold);
  EXPECT_EQ(print::DeviceNColorantSpace(*bare, 0, spots).get(), gold.get());
  EXPECT_EQ(print::DeviceNColorantSpace(*own, 0, spots).get(), attributes.colorants[0].get());
  // Without the document's space, one that follows the tint transform.
  const Ref<const ColorSpace> made = print::DeviceNColorantSpace(*bare, 0, SpotColors());
  ASSERT_TRUE(made);
  EXPECT_NE(made.get(), gold.get());
  EXPECT_EQ(made->family(), ColorFamily::kSeparation);
  EXPECT_EQ(made->colorants()[0], "Gold");
}

}  // namespace
}  // namespace zolf::test
