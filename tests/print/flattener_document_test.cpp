// Flattening a document's pages: which pages are replaced, what they keep, and that a stop leaves
// the document as it was.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <regex>
#include <string>

#include "cos/objects/views.h"
#include "cos/streams/stream_access.h"
#include "document/fixtures.h"
#include "graphics/canvas.h"
#include "io/files/path_name.h"
#include "print/flattener_document.h"
#include "print/flattener_port_interface.h"
#include "print/page_transparency.h"
#include "print/records.h"
#include "runtime/atoms.h"
#include "runtime/hft.h"
#include "support/failing_allocator.h"
#include "support/files.h"
#include "zolf/annot.h"
#include "zolf/atom.h"
#include "zolf/content_elements.h"
#include "zolf/content_text.h"
#include "zolf/cos_doc.h"
#include "zolf/hft.h"
#include "zolf/page.h"
#include "zolf/permissions.h"

namespace zolf::test {
namespace {

// The library finds the port library beside itself; here, where the build put it, loaded first.
[[maybe_unused]] const bool port_library_loaded = dlopen(ZOLF_PLEXAN_MODULE, RTLD_NOW) != nullptr;

// Page 1 and 3 paint with alpha 0.5 (page 3 has an annotation with CA and a transparent
// appearance), page 2 is opaque.
std::string Pages() {
  return MakePdf(
      {"<</Type/Catalog/Pages 2 0 R>>",
       "<</Type/Pages/Count 3/Kids[3 0 R 4 0 R 5 0 R]/MediaBox[0 0 200 200]>>",
       "<</Type/Page/Parent 2 0 R/Contents 6 0 R/Resources 8 0 R/Rotate 90>>",
       "<</Type/Page/Parent 2 0 R/Contents 7 0 R>>",
       "<</Type/Page/Parent 2 0 R/Contents 6 0 R/Resources 8 0 R/Annots[9 0 R]>>",
       StreamObject("",
                    "1 0 0 rg 10 10 100 100 re f /A gs 0 0 1 rg 50 50 100 100 re f "
                    "BT /F 12 Tf 20 150 Td (Words) Tj ET"),
       StreamObject("", "0 1 0 rg 10 10 50 50 re f"),
       "<</ExtGState<</A<</ca 0.5>>>>/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>>>",
       "<</Type/Annot/Subtype/Square/Rect[0 0 20 20]/CA 0.5/P 5 0 R/AP<</N 10 0 R/D<</On 10 0 "
       "R>>>>>>",
       StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 20 20]/Group<</S/Transparency>>"
                    "/Resources<</ExtGState<</G<</ca 0.3/CA 0.3/BM/Multiply/AIS true>>>>>>",
                    "/G gs 0 0 20 20 re f")});
}

class FlattenerDocument : public DocumentTest {
 protected:
  static CosDict PageDict(PDDoc doc, int index) {
    PDPage page = PDDocAcquirePage(doc, index);
    const CosDict dict(PDPageGetCosObj(page));
    PDPageRelease(page);
    return dict;
  }
  // The page's text: its content, and the fonts that the page names.
  struct PageText {
    std::string content;
    std::vector<CosDict> fonts;
  };
  static PageText TextOf(const CosDict& page) {
    PageText text;
    const Bytes data = page.FindStream(atoms::Contents).ReadAll();
    text.content.assign(reinterpret_cast<const char*>(data.data()), data.size());
    for (const auto& [name, font] : page.FindDict(atoms::Resources).FindDict(atoms::Font)) {
      text.fonts.emplace_back(font);
    }
    return text;
  }
};

TEST_F(FlattenerDocument, TransparentPagesAreReplacedInPlace) {
  const PDDoc doc = Open(Pages());
  const CosValue opaque_contents = PageDict(doc, 1).Get(atoms::Contents);
  uint32_t replaced = 99;
  ASSERT_TRUE(print::PDDocFlattenTransparency(doc, nullptr, nullptr, 100, false, 0, 2, &replaced,
                                              nullptr, nullptr));
  EXPECT_EQ(replaced, 2u);
  EXPECT_EQ(PDDocGetNumPages(doc), 3);
  // The opaque page keeps its very content; the others lose their transparent states.
  EXPECT_EQ(PageDict(doc, 1).Get(atoms::Contents).handle(), opaque_contents.handle());
  for (const int index : {0, 2}) {
    const CosDict page = PageDict(doc, index);
    EXPECT_FALSE(page.FindDict(atoms::Resources).Has(atoms::ExtGState)) << index;
  }
  EXPECT_EQ(PageDict(doc, 0).FindInt(atoms::Rotate), 90);
  // The annotation moved along, without its alpha.
  PDPage third = PDDocAcquirePage(doc, 2);
  ASSERT_EQ(PDPageGetNumAnnots(third), 1);
  const CosDict annot(PDAnnotGetCosObj(PDPageGetAnnot(third, 0)));
  EXPECT_FALSE(annot.Has(atoms::CA));
  EXPECT_TRUE(CosObjEqual(annot.Get(atoms::P).handle(), PDPageGetCosObj(third)));
  // Its appearance, a stream, lost its group and its transparent state.
  const CosDict appearance = annot.FindDict(atoms::AP).FindStream(atoms::N);
  ASSERT_TRUE(appearance);
  EXPECT_FALSE(appearance.Has(atoms::Group));
  const CosDict state =
      appearance.FindDict(atoms::Resources).FindDict(atoms::ExtGState).FindDict(atoms::G);
  ASSERT_TRUE(state);
  for (const KSAtom key : {atoms::ca, atoms::CA, atoms::BM, atoms::AIS})
    EXPECT_FALSE(state.Has(key));
  PDPageRelease(third);
}

// Two pages that show the same words well away from a faint box.
std::string WordsBesideFaintBoxes() {
  return MakePdf(
      {"<</Type/Catalog/Pages 2 0 R>>",
       "<</Type/Pages/Count 2/Kids[3 0 R 4 0 R]/MediaBox[0 0 200 200]>>",
       "<</Type/Page/Parent 2 0 R/Contents 5 0 R/Resources 6 0 R>>",
       "<</Type/Page/Parent 2 0 R/Contents 5 0 R/Resources 6 0 R>>",
       StreamObject("", "/A gs 0 0 1 rg 10 10 40 40 re f BT /F 12 Tf 20 170 Td (Words) Tj ET"),
       "<</ExtGState<</A<</ca 0.5>>>>"
       "/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>>>"});
}

TEST_F(FlattenerDocument, FlattenedPagesShareTheFontsOfTheirText) {
  const PDDoc doc = Open(WordsBesideFaintBoxes());
  ASSERT_TRUE(print::PDDocFlattenTransparency(doc, nullptr, nullptr, 100, false, 0, 1, nullptr,
                                              nullptr, nullptr));
  const PageText first = TextOf(PageDict(doc, 0)), second = TextOf(PageDict(doc, 1));
  ASSERT_EQ(first.fonts.size(), 1u);
  ASSERT_EQ(second.fonts.size(), 1u);
  ASSERT_TRUE(first.fonts[0].IsIndirect());
  EXPECT_EQ(first.fonts[0].handle(), second.fonts[0].handle());
  // Completed once, after the last page: a width for each code, and the text of the glyphs.
  const CosDict shared = first.fonts[0];
  const int64_t last = shared.Get(atoms::LastChar).AsInt().value_or(0);
  EXPECT_EQ(last, 5);  // the five glyphs of "Words"
  EXPECT_EQ(shared.FindArray(atoms::Widths).size(), static_cast<size_t>(last + 1));
  EXPECT_TRUE(shared.Get(atoms::ToUnicode).IsStream());
}

// The private table's start and stop are counted: the port library's interfaces stand from the
// first start to the last stop.
TEST_F(FlattenerDocument, StartAndStopAreCounted) {
  const HFT table = KSGetHFTByNameAndVersion(KSAtomFromString("ZolfPriv"), 0);
  const auto start = reinterpret_cast<void (*)()>(table[40]);
  const auto stop = reinterpret_cast<void (*)()>(table[49]);
  const auto registered = [] {
    return vexel::FindRegisteredInterface("VexelPDFNewPortInterface") != nullptr &&
           vexel::FindRegisteredInterface("VexelPlexanResourcesInterface") != nullptr;
  };
  start();
  start();
  EXPECT_TRUE(registered());
  stop();
  EXPECT_TRUE(registered());
  stop();
  EXPECT_FALSE(registered());
  stop();  // one stop too many changes nothing
  EXPECT_FALSE(registered());
}

TEST_F(FlattenerDocument, TablesComeAtTheVersionAskedOrAnOlderOne) {
  uint32_t version = 7;
  HFT table = nullptr;
  EXPECT_TRUE(print::PDAcquireHFTWithFallback("Cos", 0x60000, &version, &table));
  EXPECT_EQ(version, 0x60000u);
  EXPECT_EQ(table, KSGetHFTByNameAndVersion(KSAtomFromString("Cos"), 0x60000));
  EXPECT_FALSE(print::PDAcquireHFTWithFallback("NoSuchTable", 0x60000, &version, &table));
  EXPECT_EQ(version, 0u);
  EXPECT_EQ(table, nullptr);
}

// The port edits the pages it makes: it has the content and font tables without the checks that the
// host's callers pass, and the rest as any caller has them.
TEST_F(FlattenerDocument, ThePortTakesTheContentAndFontTablesFromTheSecondProvider) {
  HFT tables[print::kPortTableCount] = {};
  uint32_t versions[print::kPortTableCount] = {};
  print::AcquirePortTables(tables, versions);
  const struct {
    const char* name;
    bool twin;
  } expected[] = {{"KestSupport", false}, {"Cos", false},        {"Core", false},
                  {"PDSysFont", true},    {"PDModel", false},    {"KSExtra", false},
                  {"ZEZOvodWrite", true}, {"ZEZOvodRead", true}, {"ZEZOvodPrivate", true},
                  {"ZolfPriv", false}};
  for (size_t i = 0; i < print::kPortTableCount; ++i) {
    SCOPED_TRACE(expected[i].name);
    const KSAtom name = KSAtomFromString(expected[i].name);
    ASSERT_NE(tables[i], nullptr);
    ASSERT_NE(versions[i], 0u);
    const HFT checked = KSGetHFTByNameAndVersion(name, versions[i]);
    const HFT twin = KSGetHFTByNameAndVersionEx(name, versions[i]);
    EXPECT_EQ(tables[i], expected[i].twin ? twin : checked);
    if (expected[i].twin) {
      EXPECT_NE(twin, checked);
    }
  }
}

// One faint box on a page of a document that claims a PDF/X version, without an output intent.
std::string ClaimingPdfX(const std::string& version) {
  return MakePdf(
      {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]/MediaBox[0 0 200 200]>>",
       "<</Type/Page/Parent 2 0 R/Contents 4 0 R"
       "/Resources<</ExtGState<</A<</ca 0.5>>>>>>>>",
       StreamObject("", "/A gs 0 0 1 rg 10 10 40 40 re f"),
       "<</GTS_PDFXVersion(" + version + ")>>"},
      "/Info 5 0 R");
}

TEST_F(FlattenerDocument, PdfX4WithoutAnOutputIntentIsRefused) {
  const PDDoc doc = Open(ClaimingPdfX("PDF/X-4"));
  const KSErrorCode error = Try([&] {
    print::PDDocFlattenTransparency(doc, nullptr, nullptr, 100, false, 0, 0, nullptr, nullptr,
                                    nullptr);
  });
  EXPECT_EQ(error, 0x400f0005u);
  EXPECT_EQ(PDDocGetNumPages(doc), 1);
  EXPECT_TRUE(PageDict(doc, 0).FindDict(atoms::Resources).Has(atoms::ExtGState));
  // Versions whose pages are not converted, or that only need the intent when it is there, go on.
  for (const char* version : {"PDF/X-3:2002", "PDF/X-4p:2008"}) {
    const PDDoc other = Open(ClaimingPdfX(version));
    uint32_t replaced = 0;
    EXPECT_TRUE(print::PDDocFlattenTransparency(other, nullptr, nullptr, 100, false, 0, 0,
                                                &replaced, nullptr, nullptr))
        << version;
    EXPECT_EQ(replaced, 1u) << version;
  }
}

// A page that blends in a calibrated RGB: a box of that RGB and one of another far from a faint
// box.
std::string BlendingInCalibratedRgb() {
  const std::string cal = "/CalRGB<</WhitePoint[0.9505 1 1.089]/Gamma[2.2 2.2 2.2]>>";
  return MakePdf({"<</Type/Catalog/Pages 2 0 R>>",
                  "<</Type/Pages/Count 1/Kids[3 0 R]/MediaBox[0 0 200 200]>>",
                  "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Group<</S/Transparency/CS[" + cal +
                      "]>>/Resources<</ColorSpace<</B[" + cal +
                      "]/O[/CalRGB<</WhitePoint[0.9505 1 1.089]/Gamma[1.5 1.5 1.5]>>]>>"
                      "/ExtGState<</A<</ca 0.5>>>>>>>>",
                  StreamObject("",
                               "/B cs 1 0 0 sc 10 150 30 30 re f /O cs 0 1 0 sc 60 150 30 30 re f "
                               "/A gs 0 0 1 rg 10 10 40 40 re f")});
}

// The blending space's colours lose their profile on the new page, unless tagging is suppressed;
// others keep theirs either way.
TEST_F(FlattenerDocument, ColorsOfTheBlendingProfileAreUntagged) {
  for (const bool suppress : {false, true}) {
    const PDDoc doc = Open(BlendingInCalibratedRgb());
    ASSERT_TRUE(print::PDDocFlattenTransparency(doc, nullptr, nullptr, 100, suppress, 0, 0, nullptr,
                                                nullptr, nullptr));
    const CosDict page = PageDict(doc, 0);
    const Bytes data = page.FindStream(atoms::Contents).ReadAll();
    const std::string content(reinterpret_cast<const char*>(data.data()), data.size());
    EXPECT_EQ(content.find("1 0 0 rg") != std::string::npos, !suppress) << content;
    const CosDict spaces = page.FindDict(atoms::Resources).FindDict(atoms::ColorSpace);
    size_t count = 0;
    for (const auto& [name, space] : spaces) {
      EXPECT_TRUE(space.AsArray().Get(0).IsName(atoms::CalRGB));
      ++count;
    }
    // Tagged, the composited colours of the faint box are of the blending space too.
    if (suppress) {
      EXPECT_GE(count, 2u);
    } else {
      EXPECT_EQ(count, 1u);
    }
  }
}

// A page of 200 points whose content draws the image I, of 8-bit samples in hexadecimal, where
// the graphics state A paints at half alpha.
std::string PageWithImage(const std::string& content, const std::string& image,
                          const std::string& samples) {
  return MakePdf({"<</Type/Catalog/Pages 2 0 R>>",
                  "<</Type/Pages/Count 1/Kids[3 0 R]/MediaBox[0 0 200 200]>>",
                  "<</Type/Page/Parent 2 0 R/Contents 4 0 R"
                  "/Resources<</XObject<</I 5 0 R>>/ExtGState<</A<</ca 0.5>>>>>>>>",
                  StreamObject("", content),
                  StreamObject("/Type/XObject/Subtype/Image" + image +
                                   "/BitsPerComponent 8/Filter/ASCIIHexDecode",
                               samples)});
}

// An image far from a faint box keeps the encoding of its source.
TEST_F(FlattenerDocument, ImagesKeepTheirEncoding) {
  const PDDoc doc =
      Open(PageWithImage("q 40 0 0 40 10 150 cm /I Do Q /A gs 0 0 1 rg 10 10 40 40 re f",
                         "/Width 2/Height 2/ColorSpace/DeviceGray", "00FFFF00>"));
  ASSERT_TRUE(print::PDDocFlattenTransparency(doc, nullptr, nullptr, 100, false, 0, 0, nullptr,
                                              nullptr, nullptr));
  const CosDict images = PageDict(doc, 0).FindDict(atoms::Resources).FindDict(atoms::XObject);
  size_t count = 0;
  for (const auto& [name, value] : images) {
    const CosStream image = value.AsStream();
    EXPECT_TRUE(image.FindArray(atoms::Filter).Get(0).IsName(atoms::ASCIIHexDecode));
    const Bytes raw = image.ReadAll(kCosOpenRaw);
    EXPECT_EQ(std::string(raw.begin(), raw.end()), "00FFFF00>");
    ++count;
  }
  EXPECT_EQ(count, 1u);
}

// A PDF port over a new page of the document, driven directly; Finish writes the page.
class DirectPdfPort {
 public:
  explicit DirectPdfPort(PDDoc doc) : page_(CosDict::New(PDDocGetCosDoc(doc))) {
    print::FlattenerStartup();
    resource_procs_ = static_cast<const VexelPlexanResourcesProcs*>(
        vexel::FindRegisteredInterface("VexelPlexanResourcesInterface"));
    port_procs_ = static_cast<const VexelPDFNewPortProcs*>(
        vexel::FindRegisteredInterface("VexelPDFNewPortInterface"));
    Require(resource_procs_ && port_procs_);
    const CosDoc cos = PDDocGetCosDoc(doc);
    uint8_t record[160] = {};
    // The record holds the handles' own bytes.
    // NOLINTBEGIN(bugprone-sizeof-expression)
    std::memcpy(record + 8, &cos, sizeof cos);
    std::memcpy(record + 16, &doc, sizeof doc);
    // NOLINTEND(bugprone-sizeof-expression)
    resources_ = resource_procs_->NewPlexanResourcesV3(record, nullptr);
    const VexelPortProcs* procs = nullptr;
    handle_ = port_procs_->NewPort(resources_, page_.handle(), &procs);
    port_ = MakeRef<vexel::ForeignPort>(handle_, *procs);
  }
  ~DirectPdfPort() {
    if (handle_) port_procs_->ReleasePort(handle_);
    resource_procs_->Release(resources_);
    print::FlattenerShutdown();
  }

  vexel::ForeignPort& port() { return *port_; }
  // Writes the page, and completes the fonts.
  CosDict Finish() {
    port_procs_->WritePage(handle_);
    port_procs_->ReleasePort(std::exchange(handle_, nullptr));
    resource_procs_->Commit(resources_);
    return page_;
  }

 private:
  CosDict page_;
  const VexelPlexanResourcesProcs* resource_procs_ = nullptr;
  const VexelPDFNewPortProcs* port_procs_ = nullptr;
  void* resources_ = nullptr;
  void* handle_ = nullptr;
  Ref<vexel::ForeignPort> port_;
};

std::string ContentOf(const CosDict& page) {
  const Bytes data = page.FindStream(atoms::Contents).ReadAll();
  return std::string(reinterpret_cast<const char*>(data.data()), data.size());
}

TEST_F(FlattenerDocument, ARasterisedPageWaitsForTheSaveOnTheDisk) {
  // Noise, which no compression makes small, faint over a box.
  std::string noise;
  uint32_t seed = 1;
  for (int i = 0; i < 128 * 128 * 3; ++i) {
    seed = seed * 1103515245 + 12345;
    noise += "0123456789ABCDEF"[(seed >> 16) & 15];
    noise += "0123456789ABCDEF"[(seed >> 20) & 15];
  }
  const PDDoc doc =
      Open(PageWithImage("0 0 1 rg 10 10 100 100 re f /A gs 180 0 0 180 10 10 cm /I Do",
                         "/Width 128/Height 128/ColorSpace/DeviceRGB", noise + ">"));
  ASSERT_TRUE(print::PDDocFlattenTransparency(doc, nullptr, nullptr, 0, false, 0, 0, nullptr,
                                              nullptr, nullptr));
  const CosDict images = PageDict(doc, 0).FindDict(atoms::Resources).FindDict(atoms::XObject);
  size_t large = 0;
  for (const auto& [name, value] : images) {
    const CosStream image = value.AsStream();
    if (image.ReadAll(kCosOpenRaw).size() < 64 * 1024) continue;
    ++large;
    EXPECT_FALSE(CosStreamKeepOnDisk(image)) << "not on the disk yet";
    EXPECT_FALSE(image.ReadAll().empty());
  }
  EXPECT_GE(large, 1u);
}

int16_t StopAtSecondPage(int32_t current, int32_t, float, void*, void* calls) {
  ++*static_cast<int*>(calls);
  return current == 2 ? 1 : 0;
}

// A transparent page that takes its rotation and crop box from its own branch of the page tree,
// flattened beside a page of another branch that sets neither.
TEST_F(FlattenerDocument, APageKeepsTheRotationAndCropBoxItInherits) {
  const PDDoc doc = Open(
      MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 2/Kids[3 0 R 4 0 R]>>",
               "<</Type/Pages/Parent 2 0 R/Count 1/Kids[5 0 R]/MediaBox[0 0 200 200]/Rotate 90"
               "/CropBox[10 10 190 190]>>",
               "<</Type/Pages/Parent 2 0 R/Count 1/Kids[6 0 R]/MediaBox[0 0 300 300]>>",
               "<</Type/Page/Parent 3 0 R/Contents 7 0 R/Resources 8 0 R/TrimBox[20 20 180 180]>>",
               "<</Type/Page/Parent 4 0 R/Contents 9 0 R>>",
               StreamObject("", "1 0 0 rg 10 10 100 100 re f /A gs 0 0 1 rg 50 50 100 100 re f"),
               "<</ExtGState<</A<</ca 0.5>>>>>>", StreamObject("", "0 1 0 rg 10 10 50 50 re f")}));
  uint32_t replaced = 0;
  ASSERT_TRUE(print::PDDocFlattenTransparency(doc, nullptr, nullptr, 100, false, 0, 1, &replaced,
                                              nullptr, nullptr));
  EXPECT_EQ(replaced, 1u);
  PDPage page = PDDocAcquirePage(doc, 0);
  EXPECT_EQ(PDPageGetRotate(page), 90);
  KSFixedRect box;
  PDPageGetMediaBox(page, &box);
  EXPECT_EQ(box.right, 200 << 16);
  PDPageGetCropBox(page, &box);
  EXPECT_EQ(box.left, 10 << 16);
  EXPECT_EQ(box.right, 190 << 16);
  ASSERT_TRUE(PDPageGetBox(page, atoms::TrimBox, &box));
  EXPECT_EQ(box.left, 20 << 16);
  PDPageRelease(page);
}

// A bookmark and a link of the opaque page lead to the first, transparent page; the page tree and
// the annotation's own page stay as they are.
TEST_F(FlattenerDocument, BookmarksAndLinksLeadToTheNewPage) {
  const PDDoc doc = Open(MakePdf(
      {"<</Type/Catalog/Pages 2 0 R/Outlines 6 0 R/OpenAction[3 0 R/Fit]>>",
       "<</Type/Pages/Count 2/Kids[3 0 R 4 0 R]/MediaBox[0 0 200 200]>>",
       "<</Type/Page/Parent 2 0 R/Contents 5 0 R/Resources<</ExtGState<</A<</ca 0.5>>>>>>>>",
       "<</Type/Page/Parent 2 0 R/Annots[<</Type/Annot/Subtype/Link/Rect[0 0 9 9]/P 4 0 R"
       "/A<</S/GoTo/D[3 0 R/XYZ 0 0 0]>>>>]>>",
       StreamObject("", "/A gs 0 0 1 rg 10 10 40 40 re f"),
       "<</Type/Outlines/First 7 0 R/Last 7 0 R/Count 1>>",
       "<</Title(One)/Parent 6 0 R/Dest[3 0 R/Fit]>>"}));
  uint32_t replaced = 0;
  ASSERT_TRUE(print::PDDocFlattenTransparency(doc, nullptr, nullptr, 100, false, 0, 1, &replaced,
                                              nullptr, nullptr));
  ASSERT_EQ(replaced, 1u);
  const CosDict made = PageDict(doc, 0);
  const CosDoc cos = PDDocGetCosDoc(doc);
  EXPECT_TRUE(CosObjEqual(CosDict(CosDocGetObjByID(cos, 7)).FindArray(atoms::Dest).Get(0).handle(),
                          made.handle()));
  const CosDict catalog(CosDocGetRoot(cos));
  EXPECT_TRUE(CosObjEqual(catalog.FindArray(atoms::OpenAction).Get(0).handle(), made.handle()));
  const CosDict link = PageDict(doc, 1).FindArray(atoms::Annots).Get(0).AsDict();
  EXPECT_TRUE(
      CosObjEqual(link.FindDict(atoms::A).FindArray(atoms::D).Get(0).handle(), made.handle()));
  EXPECT_TRUE(CosObjEqual(link.Get(atoms::P).handle(), PageDict(doc, 1).handle()));
  EXPECT_EQ(PDDocGetNumPages(doc), 2);
}

TEST_F(FlattenerDocument, AStopLeavesTheDocumentAsItWas) {
  const PDDoc doc = Open(Pages());
  const CosValue first = PageDict(doc, 0).Get(atoms::Contents);
  int calls = 0;
  uint32_t replaced = 99;
  EXPECT_FALSE(print::PDDocFlattenTransparency(doc, nullptr, nullptr, 100, false, 0, 2, &replaced,
                                               StopAtSecondPage, &calls));
  EXPECT_GT(calls, 0);
  EXPECT_EQ(replaced, 99u);
  EXPECT_EQ(PDDocGetNumPages(doc), 3);
  EXPECT_EQ(PageDict(doc, 0).Get(atoms::Contents).handle(), first.handle());
}

// A transparent page whose faint box stands in a layer, beside a marked artifact, a form that
// belongs to another layer and a tagged box.
std::string MarkedContentInLayers() {
  return MakePdf(
      {"<</Type/Catalog/Pages 2 0 R/OCProperties<</OCGs[6 0 R 7 0 R]/D<</Order[6 0 R 7 0 R]>>>>>>",
       "<</Type/Pages/Count 1/Kids[3 0 R]/MediaBox[0 0 200 200]>>",
       "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Resources 5 0 R>>",
       StreamObject("",
                    "/OC /L1 BDC q /A gs 0 0 1 rg 10 10 40 40 re f Q EMC "
                    "/Artifact BMC 0 1 0 rg 60 60 20 20 re f EMC /X Do "
                    "/P <</MCID 0>> BDC 0 0 0 rg 150 10 20 20 re f EMC"),
       "<</ExtGState<</A<</ca 0.5>>>>/Properties<</L1 6 0 R>>/XObject<</X 8 0 R>>>>",
       "<</Type/OCG/Name(Faint)>>", "<</Type/OCG/Name(Form)>>",
       StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 200 200]/OC 7 0 R",
                    "1 0 0 rg 100 100 30 30 re f")});
}

// What the flattener keeps as vector art stays in its marked-content sequences, and in the layer
// of its form, so that a layer switched off still hides it.
TEST_F(FlattenerDocument, VectorArtKeepsItsMarkedContentAndLayers) {
  const PDDoc doc = Open(MarkedContentInLayers());
  ASSERT_TRUE(print::PDDocFlattenTransparency(doc, nullptr, nullptr, 100, false, 0, 0, nullptr,
                                              nullptr, nullptr));
  const CosDict page = PageDict(doc, 0);
  const std::string content = TextOf(page).content;
  const CosDict properties = page.FindDict(atoms::Resources).FindDict(atoms::Properties);
  const CosArray layers = CosDict(CosDocGetRoot(PDDocGetCosDoc(doc)))
                              .FindDict(atoms::OCProperties)
                              .FindArray(atoms::OCGs);
  // Each sequence holds its own fill: the faint blue blended on white, the green, the red, the
  // black, whose properties were written in the content.
  const struct {
    const char* sequence;
    int layer;  // -1: none
  } expected[] = {{R"(/OC /(\w+) BDC\s+0\.49\d* 0\.49\d* 1 rg[^E]*\sf\s+EMC)", 0},
                  {R"(/Artifact BMC\s+0 1 0 rg[^E]*\sf\s+EMC)", -1},
                  {R"(/OC /(\w+) BDC\s+q[^E]*W n\s+1 0 0 rg[^E]*\sf\s+Q\s+EMC)", 1},
                  {R"(/P <</MCID 0\s*>>\s*BDC\s+0 0 0 rg[^E]*\sf\s+EMC)", -1}};
  size_t from = 0;
  for (const auto& [sequence, layer] : expected) {
    std::smatch found;
    const std::string rest = content.substr(from);
    ASSERT_TRUE(std::regex_search(rest, found, std::regex(sequence))) << sequence << "\n"
                                                                      << content;
    from += found.position(0) + found.length(0);
    if (layer < 0) continue;
    const CosValue named = properties.Get(CosName::FromText(PDDocGetCosDoc(doc), found[1].str()));
    EXPECT_TRUE(CosObjEqual(named.handle(), layers.Get(layer).handle())) << found[1];
  }
}

TEST_F(FlattenerDocument, ARangeWithoutTransparencyChangesNothing) {
  const PDDoc doc = Open(Pages());
  uint32_t replaced = 99;
  EXPECT_TRUE(print::PDDocFlattenTransparency(doc, nullptr, nullptr, 100, false, 1, 1, &replaced,
                                              nullptr, nullptr));
  EXPECT_EQ(replaced, 0u);
  EXPECT_EQ(PDDocGetNumPages(doc), 3);
  EXPECT_RAISES(kErrBadParameter, print::PDDocFlattenTransparency(doc, nullptr, nullptr, 100, false,
                                                                  2, 3, nullptr, nullptr, nullptr));
}

// A document whose pages may not change refuses the run once its pages are made, and the pages
// that the run made go again.
TEST_F(FlattenerDocument, ADocumentThatMayNotBeEditedKeepsItsPages) {
  const std::string path = Write(Pages());
  const PathName name = PathName::FromString(path.c_str());
  PDDocOpenParams params{};
  params.size = sizeof params;
  params.path = name.GetKSPathName();
  params.restrictions = kPDPermEdit;
  const PDDoc doc = PDDocOpenWithParams(&params);
  const ScopeExit close([&] { PDDocClose(doc); });
  std::vector<CosDict> pages;
  for (int i = 0; i < 3; ++i) pages.push_back(PageDict(doc, i));
  EXPECT_RAISES(kErrNotPermitted, print::PDDocFlattenTransparency(doc, nullptr, nullptr, 100, false,
                                                                  0, 2, nullptr, nullptr, nullptr));
  ASSERT_EQ(PDDocGetNumPages(doc), 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(CosObjEqual(PageDict(doc, i).handle(), pages[i].handle())) << i;
  EXPECT_EQ(pages[2].FindArray(atoms::Annots).size(), 1);
}

// Groups of opaque content change nothing that shows: the page keeps its content and loses them,
// but only once the run has succeeded.
TEST_F(FlattenerDocument, APageWithOnlyGroupsKeepsItsContent) {
  const PDDoc doc =
      Open(OnePagePdf("/MediaBox[0 0 100 100]/Group<</S/Transparency/CS/DeviceRGB>>"
                      "/Resources<</XObject<</X 5 0 R>>>>",
                      "/X Do BT /F 12 Tf (kept) Tj ET",
                      {StreamObject("/Subtype/Form/BBox[0 0 10 10]/Group<</S/Transparency/K true>>"
                                    "/Resources<<>>",
                                    "0 0 1 rg 0 0 10 10 re f")}));
  const CosDict page = PageDict(doc, 0);
  const CosValue contents = page.Get(atoms::Contents);
  const CosDict form = page.FindDict(atoms::Resources).FindDict(atoms::XObject).FindDict("X");
  uint32_t replaced = 99;
  ASSERT_TRUE(print::PDDocFlattenTransparency(doc, nullptr, nullptr, 100, false, 0, 0, &replaced,
                                              nullptr, nullptr));
  EXPECT_EQ(replaced, 0u);
  const CosDict after = PageDict(doc, 0);
  EXPECT_EQ(after.handle(), page.handle());
  EXPECT_EQ(after.Get(atoms::Contents).handle(), contents.handle());
  EXPECT_FALSE(after.Has(atoms::Group));
  EXPECT_FALSE(form.Has(atoms::Group));
}

TEST_F(FlattenerDocument, FormsLoseTheirTransparencyButNotTheirForms) {
  const PDDoc doc = Open(Pages());
  const CosDoc cos = PDDocGetCosDoc(doc);
  const CosDict inner = CosDict::New(cos);
  inner.PutName(atoms::Subtype, CosName::FromText(cos, "Form"));
  const CosDict inner_group = CosDict::New(cos);
  inner_group.PutName(atoms::S, CosName::FromText(cos, "Transparency"));
  inner.Put(atoms::Group, inner_group);
  const CosDict state = CosDict::New(cos);
  state.PutNumber(atoms::ca, 0.5);
  state.PutName(atoms::BM, CosName::FromText(cos, "Multiply"));
  const CosDict form = CosDict::New(cos);
  const CosDict group = CosDict::New(cos);
  group.PutName(atoms::S, CosName::FromText(cos, "Transparency"));
  form.Put(atoms::Group, group);
  const CosDict resources = CosDict::New(cos);
  const CosDict states = CosDict::New(cos);
  states.Put(CosName::FromText(cos, "A"), state);
  resources.Put(atoms::ExtGState, states);
  const CosDict xobjects = CosDict::New(cos);
  xobjects.Put(CosName::FromText(cos, "X"), inner);
  resources.Put(atoms::XObject, xobjects);
  form.Put(atoms::Resources, resources);
  print::PDFormStripTransparency(form.handle());
  EXPECT_FALSE(form.Has(atoms::Group));
  EXPECT_FALSE(state.Has(atoms::ca));
  EXPECT_FALSE(state.Has(atoms::BM));
  EXPECT_FALSE(inner.Has(atoms::Group));
}

TEST_F(FlattenerDocument, ThePdfPortWritesPathsTextAndImages) {
  using namespace vexel;
  DirectPdfPort direct(Open(Pages()));
  ForeignPort& foreign = direct.port();
  Port& port = foreign;
  port.Draw(vexel::test::Box({10, 10, 20, 20}, Paint::Rgb(1, 0, 0)));
  TextRun run{MakeRef<vexel::test::TestFont>(), Matrix::Scale(12, 12), {{7, 30, 30}, {8, 37, 30}}};
  run.unicode = {u'h', u'i'};
  run.unicode_counts = {1, 1};
  Leaf text = vexel::test::Painted(Shape::Text(run), Paint::Gray(0));
  text.layers = MakeRef<LayerList>(Vector<uint16_t>{LayerList::kInvisible});
  port.Draw(text);
  ImageInfo info;
  info.width = info.height = 2;
  info.color_space = ColorSpace::DeviceGray();
  port.Draw(Leaf::ForImage(Image::FromBuffer(info, Bytes{0, 255, 255, 0}), {5, 0, 0, 5, 0, 0}));
  // What the port cannot write, it leaves out: the flattening port makes pixels of it first.
  const Leaf faint = vexel::test::Box({0, 0, 5, 5}, Paint::Gray(0), {0.5});
  EXPECT_FALSE(foreign.Accepts(faint));
  port.Draw(faint);
  const CosDict page = direct.Finish();
  const std::string content = ContentOf(page);
  EXPECT_NE(content.find("1 0 0 rg"), std::string::npos) << content;
  EXPECT_EQ(content.find("0.5"), std::string::npos) << content;
  // The path, the text and the image, in the order drawn: the text is text of the page itself.
  const size_t path_at = content.find("\nf\n"), text_at = content.find("BT"),
               image_at = content.find(" Do");
  EXPECT_LT(path_at, text_at) << content;
  EXPECT_LT(text_at, image_at) << content;
  const CosDict xobjects = page.FindDict(atoms::Resources).FindDict(atoms::XObject);
  for (const auto& [name, xobject] : xobjects) {
    EXPECT_FALSE(xobject.AsStream().HasName(atoms::Subtype, atoms::Form)) << content;
  }
  const PageText words = TextOf(page);
  EXPECT_NE(words.content.find("3 Tr"), std::string::npos) << words.content;
  // The second glyph follows the first by about its width: one text showing places both, with
  // what its width misses of the exact place as an adjustment.
  const size_t first = words.content.find("(\\001");
  EXPECT_NE(first, std::string::npos) << words.content;
  EXPECT_EQ(words.content.find("Td", first), std::string::npos) << words.content;
  EXPECT_NE(words.content.find("\\002)", first), std::string::npos) << words.content;
  ASSERT_EQ(words.fonts.size(), 1u);
  const CosDict font = words.fonts[0];
  EXPECT_TRUE(font.HasName(atoms::Subtype, atoms::Type3));
  EXPECT_TRUE(font.Get(atoms::ToUnicode).IsStream());
  // The second glyph stands 7 units on: at size 12, 7/12 of the glyph unit. Code 0 is the blank
  // glyph of half the unit by which text extraction sizes the words.
  const CosArray widths = font.FindArray(atoms::Widths);
  EXPECT_EQ(widths.Get(0).AsNumber(), 0.5);
  EXPECT_NEAR(widths.Get(1).AsNumber().value_or(0), 7.0 / 12, 1e-3);
  EXPECT_EQ(font.Get(atoms::LastChar).AsInt(), 2);
}

// A font of outlines gains glyphs leaf after leaf: text is placed by the widths that its font has
// when the page is written, those of the glyphs added after its first text too.
TEST_F(FlattenerDocument, ThePdfPortPlacesTextByTheWidthsOfLaterGlyphs) {
  using namespace vexel;
  DirectPdfPort direct(Open(Pages()));
  Port& port = direct.port();
  const Ref<const GlyphSource> font = MakeRef<vexel::test::TestFont>();
  port.Draw(vexel::test::Painted(vexel::test::TextOf(font, 12, {{7, 30, 30}, {8, 37, 30}}),
                                 Paint::Gray(0)));
  port.Draw(vexel::test::Painted(
      vexel::test::TextOf(font, 12, {{7, 30, 60}, {9, 37, 60}, {8, 45, 60}}), Paint::Gray(0)));
  const CosDict page = direct.Finish();
  const CosObj contents = page.Get(atoms::Contents).handle();
  const CosObj resources = page.Get(atoms::Resources).handle();
  PDEContent content = PDEContentCreateFromCosObj(&contents, &resources);
  std::vector<std::pair<double, double>> origins;
  for (int32_t e = 0; e < PDEContentGetNumElems(content); ++e) {
    const auto text = reinterpret_cast<PDEText>(PDEContentGetElem(content, e));
    if (PDEObjectGetType(reinterpret_cast<PDEObject>(text)) != kPDEText) continue;
    for (int32_t c = 0; c < PDETextGetNumChars(text); ++c) {
      KSFixedMatrix m;
      PDETextGetTextMatrix(text, kPDETextByChar, c, &m);
      origins.emplace_back(std::round(KSFixedToFloat(m.h) * 100) / 100,
                           std::round(KSFixedToFloat(m.v) * 100) / 100);
    }
  }
  PDERelease(reinterpret_cast<PDEObject>(content));
  EXPECT_EQ(origins, (std::vector<std::pair<double, double>>{
                         {30, 30}, {37, 30}, {30, 60}, {37, 60}, {45, 60}}))
      << ContentOf(page);
}

// One glyph shown with other text (two fonts of one face, one of which maps it to other
// characters) takes a code of its own, so that the page reads as before; the same glyph and text
// keep one code, and a showing without text takes one of the glyph's codes.
TEST_F(FlattenerDocument, ThePdfPortGivesAGlyphShownWithOtherTextACodeOfItsOwn) {
  using namespace vexel;
  DirectPdfPort direct(Open(Pages()));
  Port& port = direct.port();
  const Ref<const GlyphSource> font = MakeRef<vexel::test::TestFont>();
  for (const std::u16string text : {u"A", u"\u0416", u"A", u""}) {
    TextRun run{font, Matrix::Scale(12, 12), {{7, 30, 30}}};
    run.unicode = {text.begin(), text.end()};
    run.unicode_counts = {static_cast<uint16_t>(text.size())};
    port.Draw(vexel::test::Painted(Shape::Text(run), Paint::Gray(0)));
  }
  const CosDict page = direct.Finish();
  const PageText words = TextOf(page);
  EXPECT_NE(words.content.find("(\\001)"), std::string::npos) << words.content;
  EXPECT_NE(words.content.find("(\\002)"), std::string::npos) << words.content;
  EXPECT_EQ(words.content.find("(\\003)"), std::string::npos) << words.content;
  ASSERT_EQ(words.fonts.size(), 1u);
  const Bytes cmap = words.fonts[0].FindStream(atoms::ToUnicode).ReadAll();
  const std::string map(cmap.begin(), cmap.end());
  EXPECT_NE(map.find("<01> <0041>"), std::string::npos) << map;
  EXPECT_NE(map.find("<02> <0416>"), std::string::npos) << map;
}

// Each leaf carries the clips of the groups around it and its matrix to the page; a stroke
// stays a stroke under any matrix, and an empty clip shows nothing.
TEST_F(FlattenerDocument, ThePdfPortClipsEachLeafByItsGroups) {
  using namespace vexel;
  DirectPdfPort direct(Open(Pages()));
  Port& port = direct.port();
  ASSERT_TRUE(port.BeginGroup(GroupAttributes::ForClip(Shape::Rectangle({0, 0, 100, 100}))));
  GroupAttributes inner = GroupAttributes::ForClip(
      Shape::Fill(vexel::test::Through({{0, 0}, {50, 0}, {0, 50}}), FillRule::kEvenOdd));
  inner.matrix = {2, 0, 0, 2, 10, 10};
  ASSERT_TRUE(port.BeginGroup(inner));
  StrokeStyle style;
  style.width = 2;
  style.dashes = {3, 2};
  Leaf skewed = vexel::test::Painted(Shape::Stroke(vexel::test::Through({{0, 0}, {20, 0}}), style),
                                     Paint::Rgb(0, 0, 1));
  skewed.matrix = {1, 0, 0.5, 1, 0, 0};
  port.Draw(skewed);
  port.EndGroup();
  port.EndGroup();
  ASSERT_TRUE(port.BeginGroup(GroupAttributes::ForClip(Shape::Fill(Path{}))));
  port.Draw(vexel::test::Box({60, 60, 70, 70}, Paint::Gray(0.25)));
  port.EndGroup();
  port.Draw(vexel::test::Box({80, 80, 90, 90}, Paint::Gray(0.75)));
  const std::string content = ContentOf(direct.Finish());
  const size_t stroke = content.find("\nS\n");
  ASSERT_NE(stroke, std::string::npos) << content;
  const std::string before = content.substr(0, stroke);
  // Both clips, the stroke's matrix (the skew in the inner group's space), width and dash.
  EXPECT_NE(before.find("W n"), std::string::npos) << content;
  EXPECT_NE(before.find("W* n"), std::string::npos) << content;
  EXPECT_NE(before.find("2 0 1 2 10 10 cm"), std::string::npos) << content;
  EXPECT_NE(before.find("2 w"), std::string::npos) << content;
  EXPECT_NE(before.find("[3 2]0 d"), std::string::npos) << content;
  // The box under the empty clip, and the last box under none.
  const size_t empty = content.find("0 0 0 0 re", stroke);
  const size_t hidden = content.find("0.25 g", stroke);
  const size_t shown = content.find("0.75 g", stroke);
  ASSERT_NE(shown, std::string::npos) << content;
  EXPECT_LT(empty, hidden) << content;
  EXPECT_EQ(content.find("W", shown), std::string::npos) << content;
  EXPECT_NE(content.find("Q", hidden), std::string::npos) << content;
}

// Half an orange ink over cyan, and an opaque orange box apart from it.
std::string SpotOverCyan() {
  return MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                  "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R"
                  "/Group<</S/Transparency/CS/DeviceCMYK>>"
                  "/Resources<</ColorSpace<</O[/Separation/Orange/DeviceCMYK 5 0 R]>>"
                  "/ExtGState<</A<</ca 0.5>>>>>>>>",
                  StreamObject("",
                               "1 0 0 0 k 0 0 200 200 re f /O cs 1 scn 150 150 40 40 re f "
                               "/A gs 20 20 100 100 re f"),
                  "<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 0.5 1 0]/N 1>>"});
}

TEST_F(FlattenerDocument, SpotInksKeepTheirPlatesOnTheNewPage) {
  const PDDoc doc = Open(SpotOverCyan());
  ASSERT_TRUE(print::PDDocFlattenTransparency(doc, nullptr, nullptr, 100, false, 0, 0, nullptr,
                                              nullptr, nullptr));
  const CosDict page = PageDict(doc, 0);
  const CosDict spaces = page.FindDict(atoms::Resources).FindDict(atoms::ColorSpace);
  std::vector<std::string> kinds;
  for (const auto& [name, value] : spaces) {
    const CosArray space = value.AsArray();
    kinds.emplace_back(space.Get(0).AsCosName()->Text());
    if (kinds.back() == "DeviceN") {
      const CosArray inks = space.Get(1).AsArray();
      ASSERT_EQ(inks.size(), 5);
      EXPECT_EQ(inks.Get(4).AsCosName()->Text(), "Orange");
      EXPECT_EQ(space.Get(2).AsCosName()->Text(), "DeviceCMYK");
      EXPECT_EQ(CosDict(space.Get(3)).Get(atoms::FunctionType).AsInt(), 4);
    }
  }
  std::sort(kinds.begin(), kinds.end());
  // The opaque box stays in its own ink; the half-tint box composites into the plates' space.
  EXPECT_EQ(kinds, (std::vector<std::string>{"DeviceN", "Separation"}));
  const Bytes data = page.FindStream(atoms::Contents).ReadAll();
  const std::string content(reinterpret_cast<const char*>(data.data()), data.size());
  EXPECT_TRUE(std::regex_search(content, std::regex(" cs 1 +scn"))) << content;
  // Half the cyan shows through half the orange (to the byte of the composited pixel).
  EXPECT_TRUE(std::regex_search(content, std::regex(R"(cs 0\.49\d* 0 0 0 0\.50\d* +scn)")))
      << content;
}

// Without overprinting kept, the spots become process colours before they blend.
TEST_F(FlattenerDocument, SpotsBlendAsProcessUnlessOverprintIsKept) {
  const PDDoc doc = Open(SpotOverCyan());
  FlattenerParams params = print::DefaultFlattenerParams();
  params.preserveOverprint = 0;
  ASSERT_TRUE(print::PDDocFlattenTransparency(doc, &params, nullptr, 100, false, 0, 0, nullptr,
                                              nullptr, nullptr));
  const CosDict page = PageDict(doc, 0);
  EXPECT_FALSE(page.FindDict(atoms::Resources).Has(atoms::ColorSpace));
  const Bytes data = page.FindStream(atoms::Contents).ReadAll();
  const std::string content(reinterpret_cast<const char*>(data.data()), data.size());
  EXPECT_EQ(content.find("scn"), std::string::npos) << content;
  // The opaque box in its alternate's CMYK.
  EXPECT_NE(content.find("0 0.5 1 0 k"), std::string::npos) << content;
}

// A tiling pattern and Type 3 text of a transparent page come out as the paths they draw.
TEST_F(FlattenerDocument, PatternsAndType3TextBecomeTheirPaths) {
  const PDDoc doc = Open(MakePdf(
      {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]/MediaBox[0 0 200 200]>>",
       "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Resources<</ExtGState<</A<</ca 0.5>>>>"
       "/Pattern<</P 5 0 R>>/Font<</T 6 0 R>>>>>>",
       StreamObject("",
                    "/Pattern cs /P scn 10 10 40 40 re f BT /T 20 Tf 100 20 Td (a) Tj ET "
                    "/A gs 0 0 1 rg 150 150 30 30 re f"),
       StreamObject("/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 10 10]/XStep 10/YStep 10"
                    "/Resources<<>>",
                    "1 0 0 rg 0 0 5 5 re f"),
       "<</Type/Font/Subtype/Type3/FontBBox[0 0 1000 1000]/FontMatrix[0.001 0 0 0.001 0 0]"
       "/CharProcs<</a 7 0 R>>/Encoding<</Differences[97/a]>>/FirstChar 97/LastChar 97"
       "/Widths[1000]/Resources<<>>>>",
       StreamObject("", "1000 0 d0 0 1 0 rg 0 0 800 800 re f")}));
  ASSERT_TRUE(print::PDDocFlattenTransparency(doc, nullptr, nullptr, 100, false, 0, 0, nullptr,
                                              nullptr, nullptr));
  const CosDict page = PageDict(doc, 0);
  const CosDict resources = page.FindDict(atoms::Resources);
  EXPECT_FALSE(resources.Has(atoms::Pattern));
  EXPECT_FALSE(resources.Has(atoms::XObject));  // no pixels
  const Bytes data = page.FindStream(atoms::Contents).ReadAll();
  const std::string content(reinterpret_cast<const char*>(data.data()), data.size());
  // At least the sixteen red cells inside the box, and the green glyph.
  const auto count = [&](const std::string& what) {
    size_t found = 0;
    for (size_t at = content.find(what); at != std::string::npos; at = content.find(what, at + 1)) {
      ++found;
    }
    return found;
  };
  EXPECT_GE(count("1 0 0 rg\n"), 16u) << content;
  EXPECT_EQ(count("0 1 0 rg\n"), 1u) << content;
}

// Whatever allocation fails, a failed run leaves the document with its own pages only.
TEST(FlattenerDocumentFailures, AFailedPageLeavesNoNewPage) {
  const TempFolder folder;
  const std::string path = folder / "in.pdf";
  WriteFile(path, Pages());
  FailEachAllocation([&] {
    const PDDoc doc =
        PDDocOpen(PathName::FromString(path.c_str()).GetKSPathName(), nullptr, nullptr, true);
    const ScopeExit close([&] { PDDocClose(doc); });
    const KSErrorCode error = Try([&] {
      print::PDDocFlattenTransparency(doc, nullptr, nullptr, 100, false, 0, 0, nullptr, nullptr,
                                      nullptr);
    });
    if (error) {
      EXPECT_EQ(PDDocGetNumPages(doc), 3) << "after " << std::hex << error;
      Raise(error);
    }
  });
}

}  // namespace
}  // namespace zolf::test
