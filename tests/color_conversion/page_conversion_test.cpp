/*
 * Runs whole conversions on small PDF files written as text, then reads the document back to see
 * what became of its colours, images, patterns, shadings and forms. The fixture holds one
 * catch-all colour action, a list of ink actions and the destination profile; a test changes
 * these, opens a document, converts page 1 and inspects the content text and the resources. Free
 * functions build the objects and pick results out of the page again. Object numbers follow from
 * the order in which objects are listed, so references such as 5 0 R in the test strings depend on
 * that order. The reports of the conversion callback add up in the fixture until a test clears
 * them.
 */
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "codecs/jpeg/encode_filter.h"
#include "codecs/jpx/filters.h"
#include "color_conversion/conversion_entries.h"
#include "color_conversion/cos_reading.h"
#include "color_conversion/table_only_entries.h"
#include "cos/objects/views.h"
#include "document/fixtures.h"
#include "io/streams/memory_streams.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"
#include "support/files.h"
#include "support/jpx_files.h"
#include "zolf/color.h"
#include "zolf/content_color_spaces.h"
#include "zolf/content_elements.h"
#include "zolf/content_forms.h"
#include "zolf/content_images.h"
#include "zolf/content_shadings.h"
#include "zolf/content_writer.h"
#include "zolf/page.h"
#include "zolf/page_content.h"

namespace zolf::test {
namespace {

// One page: `content`, with `resources` and `more` objects from number 5.
std::string OnePage(const std::string& content, const std::string& resources = "",
                    const Strings& more = {}) {
  // The first four objects are fixed: catalog, page tree, page and content stream. The resources
  // string is pasted inside an open dictionary, so callers pass bare entries such as
  // /XObject<<...>> without outer brackets.
  Strings objects = {"<</Type/Catalog/Pages 2 0 R>>",
                     "<</Type/Pages/MediaBox[0 0 100 100]/Count 1/Kids[3 0 R]>>",
                     "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Resources<<" + resources + ">>>>",
                     StreamObject("", content)};
  // The position in the list becomes the object number. The first extra object is 5 0 R, the
  // second 6 0 R, and so on; putting another object in between would shift the references written
  // in the callers' strings.
  objects.insert(objects.end(), more.begin(), more.end());
  return MakePdf(objects);
}

// An image XObject of 8-bit samples, with `entries` after its size.
std::string ImageObject(int width, int height, const std::string& entries,
                        const std::string& data) {
  // The depth is fixed at 8 bits, and the entries are pasted right after it, so they must begin
  // with a slash. The data go in as they are: with a /Filter among the entries, the caller passes
  // bytes that are already encoded.
  return StreamObject("/Type/XObject/Subtype/Image/Width " + std::to_string(width) + "/Height " +
                          std::to_string(height) + "/BitsPerComponent 8" + entries,
                      data);
}

// Totals of the reports from one or more conversions. Nothing here resets itself, so a test that
// converts several documents and looks at the numbers assigns a fresh value before the next run.
// The last action starts at a value that no action has, so that a run without reports cannot pass
// for action 0.
struct Reported {
  int count = 0;
  int skipped = 0;
  uint32_t last_action = 0xFFFFFFFF;
  // The last action reported for colours of these colour-space attributes.
  std::map<uint32_t, uint32_t> action_by_space;
};

// The callback handed to the conversion, with the fixture's Reported behind the data pointer. The
// two skip flags are added together, so one skipped object that raises both counts as 2. A later
// report for the same colour-space attributes replaces the earlier one in the map.
void Count(uint32_t, uint32_t space, uint32_t action, uint32_t skipped, uint32_t skipped2,
           void* data) {
  auto& reported = *static_cast<Reported*>(data);
  ++reported.count;
  reported.skipped += skipped + skipped2;
  reported.last_action = action;
  reported.action_by_space[space] = action;
}

// Holds what a conversion needs: the destination profile, one colour action, the ink actions and
// the places where results arrive. Tests change the members directly and then call Convert, which
// builds its parameters from them at that moment.
class PageConversion : public DocumentTest {
 protected:
  // Sets up an action that takes objects of every kind, with any intent and practically any text
  // size, into the press profile. EXPECT is used because the ASSERT macros return from the
  // function, which a constructor does not allow.
  PageConversion() {
    EXPECT_EQ(KCProfileFromCode(&press, kKCProfilePress), kKCNoError);
    action.objAttrsAny = 0xFFFFFFFF;
    // The alternate bit is left out on purpose of the match: a spot colour is then matched as the
    // Separation it is and not through its alternate space. Tests about alternates set this word
    // to kCCCsAlternate instead.
    action.csAttrsAny = ~uint32_t{kCCCsAlternate};
    action.matchIntent = -1;
    action.maxTextSize = 1000000.0;
    action.action = kCCActionConvert;
    action.convertIntent = -1;
    action.destProfile = press;
    action.inkAlias = KSAtomNull;
  }
  // Releases the one reference taken in the constructor. A test that points destProfile at a
  // profile of its own has to release that profile itself, since the destructor knows about press
  // alone.
  ~PageConversion() override { KCUnReferenceProfile(press); }

  // An ink of the job, on the plate of `alias` when one is given.
  static CCActionRec Ink(const char* name, const char* alias = nullptr, bool process = false) {
    // The action field stays zero, which keeps the ink on its plate; a test that wants the spot
    // converted sets the action afterwards. Without an alias the field must be KSAtomNull, because
    // a zeroed field is not stated to mean "no alias".
    CCActionRec ink{};
    ink.inkName = Intern(name);
    ink.isProcessInk = process;
    ink.inkAlias = alias ? Intern(alias) : KSAtomNull;
    return ink;
  }
  // A gold spot colour over CMYK.
  static constexpr const char* kGold =
      "[/Separation/Gold/DeviceCMYK<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 0.2 0.8 0]/N "
      "1>>]";

  // Converts a page that draws one form (/F) and gives the form's text as written.
  std::string ConvertedFormText(const std::string& page, const std::string& form);

  // Converts page 1 and gives its content.
  std::string Convert(PDDoc doc) {
    // The parameters point straight into the fixture's action and inks, which live longer than the
    // call. Building them here means that changes a test made since the last call take effect.
    // Errors are raised out of this function, so tests about failures wrap the call in Try.
    const CCParamsRec params = {sizeof(CCParamsRec), 1, &action, int32_t(inks.size()), inks.data()};
    color_conversion::ConvertPage(doc, &params, 0, nullptr, nullptr, Count, &reported, &changed);
    return Content(doc);
  }

  // Gives the decoded content of page 1 as one string. Page numbers count from 0 in this call. The
  // parts of a Contents array are joined without a separator, which is enough for the substring
  // searches made on the result.
  static std::string Content(PDDoc doc) {
    const CosDict page = PDDocGetPageObjByNum(doc, 0);
    std::string all;
    const CosValue contents = page.Get(atoms::Contents);
    const auto add = [&](CosStream stream) {
      const Bytes data = stream.ReadAll();
      all.append(data.begin(), data.end());
    };
    // The entry may be a single stream or an array of streams, and the conversion is free to leave
    // either, so both are read.
    if (contents.IsArray()) {
      for (const CosValue each : contents.AsArray()) add(each.AsStream());
    } else {
      add(contents.AsStream());
    }
    return all;
  }

  KCEProfile press = nullptr;
  // Value-initialised, so fields that the constructor does not name, such as preserveBlack and
  // embedProfile, start at zero.
  CCActionRec action{};
  std::vector<CCActionRec> inks;
  Reported reported;
  // Starts at 2, a value that is neither the 0 nor the 1 the tests expect. A conversion that
  // forgot to write its result would therefore be noticed.
  uint16_t changed = 2;
};

// Each row converts one fill or stroke and looks for an operator that must appear and one that
// must be gone. The search strings start with a space because the operator follows its numbers: "
// k" is a CMYK fill, " K" a CMYK stroke, " rg" an RGB fill.
TEST_F(PageConversion, ColoursGoIntoTheDestinationByTheirAction) {
  // The calibrated space is named C in the resources of every row; rows that use plain device
  // operators simply ignore it.
  const std::string cal = "/ColorSpace<</C[/CalRGB<</WhitePoint[0.95 1 1.09]>>]>>";
  const struct {
    const char* content;
    uint32_t action;
    const char* has;      // in the converted content
    const char* has_not;  // nor this
    uint16_t changed;
  } cases[] = {
      {"1 0 0 rg 0 0 10 10 re f", kCCActionConvert, " k", " rg", 1},
      {"0 0 1 RG 0 0 m 5 5 l S", kCCActionConvert, " K", " RG", 1},
      {"1 0 0 rg 0 0 10 10 re f", kCCActionPreserve, "1 0 0 rg", " k", 0},
      // Decalibration keeps the numbers and takes the device space of the family.
      {"/C cs 0.25 0.5 0.75 sc 0 0 10 10 re f", kCCActionDecalibrate, "0.25 0.5 0.75 rg", "/C cs",
       1},
      {"/C cs 0.25 0.5 0.75 sc 0 0 10 10 re f", kCCActionConvert, " k", "/C cs", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    PDDoc doc = Open(OnePage(c.content, cal));
    action.action = c.action;
    // Needed for each row, since the check on the count below would otherwise pass on the reports
    // of the row before.
    reported = {};
    const std::string converted = Convert(doc);
    EXPECT_NE(converted.find(c.has), std::string::npos) << converted;
    EXPECT_EQ(converted.find(c.has_not), std::string::npos) << converted;
    EXPECT_EQ(changed, c.changed);
    // Reports arrive for kept colours too: the row with the preserving action changes nothing and
    // still has to be counted.
    EXPECT_GT(reported.count, 0);
  }
}

TEST_F(PageConversion, NoActionsMatchNothing) {
  PDDoc doc = Open(OnePage("1 0 0 rg 0 0 10 10 re f"));
  // Neither colour actions nor ink actions, with null pointers for both lists. The conversion must
  // accept this, report nothing and still write 0 over the initial 2 in the changed flag.
  const CCParamsRec params = {sizeof(CCParamsRec), 0, nullptr, 0, nullptr};
  color_conversion::ConvertPage(doc, &params, 0, nullptr, nullptr, Count, &reported, &changed);
  EXPECT_EQ(reported.count, 0);
  EXPECT_EQ(changed, 0);
  EXPECT_NE(Content(doc).find("1 0 0 rg"), std::string::npos);
}

// RGB 0 0 0 has to come out as exactly 0 0 0 1 k, with no cyan, magenta or yellow beneath the
// black. The fill after it is a dark gray and not pure black, so it is outside this rule.
TEST_F(PageConversion, PureBlackStaysBlackInkAlone) {
  PDDoc doc = Open(OnePage("0 0 0 rg 0 0 10 10 re f 0.2 0.2 0.2 rg 0 0 5 5 re f"));
  action.preserveBlack = 1;
  const std::string converted = Convert(doc);
  EXPECT_NE(converted.find("0 0 0 1 k"), std::string::npos) << converted;
}

// Two images in one page: an 8-bit RGB one that can be converted and a 1-bit gray one that is left
// alone and reported. The second one must keep its depth of 1 bit.
TEST_F(PageConversion, ImagesAreConvertedOrReportedAsSkipped) {
  const std::string rgb = StreamObject(
      "/Type/XObject/Subtype/Image/Width 2/Height 1/ColorSpace/DeviceRGB/BitsPerComponent 8",
      std::string("\xFF\x00\x00\x00\x00\xFF", 6));
  const std::string bits = StreamObject(
      "/Type/XObject/Subtype/Image/Width 8/Height 1/ColorSpace/DeviceGray/BitsPerComponent 1",
      "\xAA");
  PDDoc doc = Open(
      OnePage("q 10 0 0 10 0 0 cm /A Do /B Do Q", "/XObject<</A 5 0 R/B 6 0 R>>", {rgb, bits}));
  Convert(doc);
  EXPECT_EQ(reported.skipped, 2);  // the 1-bit image, both flags
  const CosDict xobjects =
      CosDict(PDDocGetPageObjByNum(doc, 0)).FindDict(atoms::Resources).FindDict(atoms::XObject);
  int cmyk = 0;
  // The images are told apart by their colour space and not by name, so the test does not depend
  // on what the resources are called after the conversion.
  for (const CosEntry entry : xobjects) {
    const CosStream image = entry.value.AsStream();
    if (image.Get(atoms::ColorSpace).IsName(atoms::DeviceCMYK)) {
      ++cmyk;
      EXPECT_EQ(image.FindInt(atoms::BitsPerComponent), 8);
      // Two pixels of four inks at one byte a sample give 8 bytes, where the RGB source had 6.
      EXPECT_EQ(image.ReadAll().size(), 8u);
    } else {
      EXPECT_EQ(image.FindInt(atoms::BitsPerComponent), 1);
    }
  }
  EXPECT_EQ(cmyk, 1);
}

// The rebuilt pattern keeps the old one's entries that describe the pattern, whether they draw or
// not.
TEST_F(PageConversion, TilingPatternsAreRebuiltWithoutLeavingMarks) {
  // The cell is green, and its dictionary also carries ExtGState and Shading entries at its own
  // top level, outside Resources. The loop below expects these two back as they were, next to
  // Matrix and TilingType.
  const std::string pattern = StreamObject(
      "/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 4 4]/XStep 4/YStep 4/Resources<<>>"
      "/Matrix[2 0 0 2 0 0]/ExtGState<</CA 0.5>>/Shading<</ShadingType 2/ColorSpace/DeviceGray"
      "/Coords[0 0 1 0]/Function<</FunctionType 2/Domain[0 1]/N 1>>>>",
      "0 1 0 rg 0 0 2 2 re f");
  PDDoc doc = Open(OnePage("/Pattern cs /P scn 0 0 10 10 re f", "/Pattern<</P 5 0 R>>", {pattern}));
  Convert(doc);
  const CosDict patterns =
      CosDict(PDDocGetPageObjByNum(doc, 0)).FindDict(atoms::Resources).FindDict(atoms::Pattern);
  int rebuilt = 0;
  for (const CosEntry entry : patterns) {
    const CosStream stream = entry.value.AsStream();
    // A rebuilt pattern must carry no bookkeeping key from the conversion in the saved document.
    EXPECT_FALSE(stream.Has(Intern("Converted")));
    const Bytes data = stream.ReadAll();
    const std::string text(data.begin(), data.end());
    EXPECT_EQ(text.find(" rg"), std::string::npos) << text;
    // Adds 1 for a cell that now paints in CMYK. The total of 1 at the end also shows that the
    // loop saw a pattern at all, since the checks inside an empty loop would pass silently.
    rebuilt += text.find(" k") != std::string::npos;
    EXPECT_EQ(stream.FindInt(atoms::TilingType), 1);
    EXPECT_EQ(CosArray(stream.FindArray(atoms::Matrix)).size(), 6);
    EXPECT_EQ(stream.FindDict(atoms::ExtGState).FindNumber(atoms::CA), 0.5);
    EXPECT_EQ(stream.FindDict(atoms::Shading).FindInt(atoms::ShadingType), 2);
  }
  EXPECT_EQ(rebuilt, 1);
}

// An uncoloured pattern (PaintType 2) gets its colour from the place where it is used, here red
// and then green under a Pattern space over DeviceRGB. The conversion has to change the numbers
// before /P and the space beneath the pattern, and leave the cell without colour operators.
TEST_F(PageConversion, AnUncolouredPatternTakesItsColourIntoTheDestination) {
  const std::string pattern = StreamObject(
      "/PatternType 1/PaintType 2/TilingType 1/BBox[0 0 4 4]/XStep 4/YStep 4/Resources<<>>",
      "0 0 2 2 re f");
  PDDoc doc =
      Open(OnePage("/PC cs 1 0 0 /P scn 0 0 10 10 re f 0 1 0 /P scn 20 0 10 10 re f",
                   "/ColorSpace<</PC[/Pattern/DeviceRGB]>>/Pattern<</P 5 0 R>>", {pattern}));
  const std::string converted = Convert(doc);
  const CosDict spaces =
      CosDict(PDDocGetPageObjByNum(doc, 0)).FindDict(atoms::Resources).FindDict(atoms::ColorSpace);
  int under_cmyk = 0;
  for (const CosEntry entry : spaces) {
    const CosArray array = entry.value.AsArray();
    // The truth value of the array guards the element access. A matching entry is an array whose
    // first element is Pattern and whose second is the new device space.
    under_cmyk += array && array[0].IsName(atoms::Pattern) && array[1].IsName(atoms::DeviceCMYK);
  }
  // Both colours share the one space that replaced theirs.
  EXPECT_EQ(under_cmyk, 1) << converted;
  // One entry in total: the old space over DeviceRGB is no longer named in the page's resources.
  EXPECT_EQ(spaces.Count(), 1) << converted;
  // The cell paints in the colour it is given: it sets none of its own.
  int cells = 0;
  for (const CosEntry entry :
       CosDict(PDDocGetPageObjByNum(doc, 0)).FindDict(atoms::Resources).FindDict(atoms::Pattern)) {
    const Bytes data = entry.value.AsStream().ReadAll();
    const std::string text(data.begin(), data.end());
    // None of the letters g, G, k or K may occur, which rules out gray, RGB and CMYK colour
    // operators in one search. The search for "re" then shows that the cell still draws its
    // rectangle.
    EXPECT_EQ(text.find_first_of("gGkK"), std::string::npos) << text;
    EXPECT_NE(text.find("re"), std::string::npos) << text;
    ++cells;
  }
  EXPECT_EQ(cells, 1);
}

// Both pages draw object 5, and page 1 draws it twice. Converting page 1 must not touch what page
// 2 shows, so the form is copied; the two uses on page 1 must share that one copy.
TEST_F(PageConversion, AFormThatAnotherPageSharesIsClonedOnce) {
  const std::string form = StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 10 10]/Resources<<>>",
                                        "1 0 0 rg 0 0 10 10 re f");
  const Strings objects = {
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/MediaBox[0 0 100 100]/Count 2/Kids[3 0 R 6 0 R]>>",
      "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Resources<</XObject<</F 5 0 R>>>>>>",
      StreamObject("", "/F Do q 1 0 0 1 20 0 cm /F Do Q"),
      form,
      "<</Type/Page/Parent 2 0 R/Contents 7 0 R/Resources<</XObject<</F 5 0 R>>>>>>",
      StreamObject("", "/F Do")};
  PDDoc doc = Open(MakePdf(objects));
  Convert(doc);
  const CosDict xobjects =
      CosDict(PDDocGetPageObjByNum(doc, 0)).FindDict(atoms::Resources).FindDict(atoms::XObject);
  int forms = 0;
  for (const CosEntry entry : xobjects) {
    ++forms;
    const CosStream stream = entry.value.AsStream();
    // A number other than 5 means that page 1 now draws a copy and not the shared original.
    EXPECT_NE(CosObjGetID(stream), 5u);
    const Bytes data = stream.ReadAll();
    EXPECT_EQ(std::string(data.begin(), data.end()).find(" rg"), std::string::npos);
  }
  EXPECT_EQ(forms, 1);
  // Page 2 was not converted, so its resource must still lead to object 5 with the red fill in it.
  const CosStream original = CosDict(PDDocGetPageObjByNum(doc, 1))
                                 .FindDict(atoms::Resources)
                                 .FindDict(atoms::XObject)
                                 .FindStream(Intern("F"));
  EXPECT_EQ(CosObjGetID(original), 5u);
  const Bytes kept = original.ReadAll();
  EXPECT_NE(std::string(kept.begin(), kept.end()).find("1 0 0 rg"), std::string::npos);
}

// Each use of a shared form keeps its own placement and draws the one converted copy.
TEST_F(PageConversion, EveryUseOfASharedFormKeepsItsPlacementOverOneConvertedForm) {
  KCEProfile gray = nullptr;
  ASSERT_EQ(KCProfileFromCode(&gray, kKCProfileSRGBGray), kKCNoError);
  // The destination is a gray profile for this test, so the converted form paints with the g
  // operator. The profile is released at the end, after the last conversion that uses it.
  action.destProfile = gray;
  const std::string form = StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 20 20]/Resources<<>>",
                                        "1 0 0 rg 0 0 20 20 re f");
  struct Case {
    const char* name;
    const char* content;
    const char* xobjects;
    bool second_page;
    bool second_clipped;
  };
  // In each row the second use is moved by 50 in both directions and drawn half transparent. The
  // rows differ in how the form is shared: under two names, with a second page, or with a clip
  // around the second use.
  const Case cases[] = {
      {"two names", "q /Fm0 Do Q q /A gs 1 0 0 1 50 50 cm /Fm1 Do Q", "/Fm0 5 0 R/Fm1 5 0 R", false,
       false},
      {"used by another page", "q /Fm0 Do Q q /A gs 1 0 0 1 50 50 cm /Fm0 Do Q", "/Fm0 5 0 R", true,
       false},
      {"clipped later use", "q /Fm0 Do Q q 0 0 100 100 re W n /A gs 1 0 0 1 50 50 cm /Fm1 Do Q",
       "/Fm0 5 0 R/Fm1 5 0 R", false, true},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    const std::string resources =
        std::string("/ExtGState<</A<</ca 0.5>>>>/XObject<<") + each.xobjects + ">>";
    Strings objects = {"<</Type/Catalog/Pages 2 0 R>>",
                       std::string("<</Type/Pages/MediaBox[0 0 100 100]/Count ") +
                           (each.second_page ? "2/Kids[3 0 R 6 0 R]>>" : "1/Kids[3 0 R]>>"),
                       "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Resources<<" + resources + ">>>>",
                       StreamObject("", each.content), form};
    // The second page becomes objects 6 and 7, after the form at number 5, which matches the Kids
    // array written above.
    if (each.second_page) {
      objects.push_back("<</Type/Page/Parent 2 0 R/Contents 7 0 R/Resources<<" + resources +
                        ">>>>");
      objects.push_back(StreamObject("", "/Fm0 Do"));
    }
    PDDoc doc = Open(MakePdf(objects));
    Convert(doc);
    PDPage page = PDDocAcquirePage(doc, 0);
    const PDEContent content = PDPageAcquirePDEContent(page, nullptr);
    std::vector<KSFixed> offsets;
    std::set<uint32_t> drawn;
    std::vector<bool> clipped;
    // Forms may sit inside containers or groups, so the walk goes down into both. A std::function
    // is needed because the lambda calls itself, and it fills the three lists in drawing order.
    const std::function<void(PDEContent)> visit = [&](PDEContent list) {
      for (int32_t i = 0; i < PDEContentGetNumElems(list); ++i) {
        const PDEElement element = PDEContentGetElem(list, i);
        const PDEType type = PDEObjectGetType(reinterpret_cast<PDEObject>(element));
        if (type == kPDEContainer)
          visit(PDEContainerGetContent(reinterpret_cast<PDEContainer>(element)));
        if (type == kPDEGroup) visit(PDEGroupGetContent(reinterpret_cast<PDEGroup>(element)));
        if (type != kPDEForm) continue;
        // A fixed-point matrix: 16 bits of fraction, so an offset of 50 reads as 50 << 16. The
        // first use sits at 0, 0.
        KSFixedMatrix matrix;
        PDEElementGetMatrix(element, &matrix);
        offsets.push_back(matrix.h);
        offsets.push_back(matrix.v);
        clipped.push_back(PDEElementGetClip(element) != nullptr);
        CosObj obj;
        PDEFormGetCosObj(reinterpret_cast<PDEForm>(element), &obj);
        // A set of object numbers: two uses of the same converted form add one number, and a
        // second copy would make it two.
        drawn.insert(CosObjGetID(obj));
      }
    };
    visit(content);
    // The content is given back before the page it was acquired from. The lists filled by the walk
    // hold plain values, so they stay usable afterwards.
    PDPageReleasePDEContent(page, nullptr);
    PDPageRelease(page);
    EXPECT_EQ(offsets, (std::vector<KSFixed>{0, 0, 50 << 16, 50 << 16})) << Content(doc);
    EXPECT_EQ(clipped, (std::vector<bool>{false, each.second_clipped})) << Content(doc);
    // Only the second use is drawn half transparent.
    const std::string page_text = Content(doc);
    // The state operator must come after the first Do. Were it written earlier, the first use
    // would turn half transparent as well.
    const size_t state = page_text.find(" gs");
    EXPECT_NE(state, std::string::npos) << page_text;
    EXPECT_GT(state, page_text.find("Do")) << page_text;
    ASSERT_EQ(drawn.size(), 1u) << Content(doc);
    EXPECT_NE(*drawn.begin(), 5u);
    // The converted form is looked up by the number that the page draws, and its text must paint
    // in gray with no RGB fill left.
    const Bytes data = CosStream(CosDocGetObjByID(PDDocGetCosDoc(doc), *drawn.begin())).ReadAll();
    const std::string text(data.begin(), data.end());
    EXPECT_EQ(text.find(" rg"), std::string::npos) << text;
    EXPECT_NE(text.find(" g"), std::string::npos) << text;
  }
  KCUnReferenceProfile(gray);
}

// Ink actions with aliases send a spot onto another plate. The colour space is replaced by one for
// the alias ink while the tint stays, both for a direct Separation and for one beneath an Indexed
// space.
TEST_F(PageConversion, AKeptSpotWithAnAliasPrintsOnItsAliasPlate) {
  // Three spaces: Au is gold, Ag is silver and Ix is an Indexed space of two entries over gold.
  // Each is used once by the page content, so the names Gold and Silver may have ink actions.
  const std::string spaces =
      "/ColorSpace<</Au[/Separation/Gold/DeviceCMYK<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 "
      "0.2 0.8 0]/N 1>>]"
      "/Ag[/Separation/Silver/DeviceCMYK<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 0 0 0.4]/N "
      "1>>]"
      "/Ix[/Indexed[/Separation/Gold/DeviceCMYK<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 0.2 "
      "0.8 0]/N 1>>]1<00FF>]>>";
  const auto spot = [](const char* name, const char* alias) {
    CCActionRec ink{};
    ink.inkName = Intern(name);
    ink.inkAlias = alias ? Intern(alias) : KSAtomNull;
    ink.action = kCCActionPreserve;
    return ink;
  };
  // What the colour spaces of the converted page are, each as its family and colourant.
  const auto converted_spaces = [&](PDDoc doc) {
    std::set<std::string> seen;
    const CosDict dict = CosDict(PDDocGetPageObjByNum(doc, 0))
                             .FindDict(atoms::Resources)
                             .FindDict(atoms::ColorSpace);
    for (const CosEntry entry : dict) {
      CosArray array = entry.value.AsArray();
      std::string text;
      // An Indexed space is unwrapped one level, and its label is put in front, so "Indexed
      // Silver" and "Silver" count as two different results.
      if (array && array[0].IsName(Intern("Indexed"))) {
        text = "Indexed ";
        array = array[1].AsArray();
      }
      if (array && array[0].IsName(Intern("Separation")))
        seen.insert(text + std::string(AtomName(array[1].AsName().value_or(KSAtomNull))));
    }
    return seen;
  };
  // The second row is a chain: Gold goes to Silver and Silver goes to Cyan, so both spots end on
  // the Cyan plate. The last row has no aliases and must leave the names as they were.
  const struct {
    std::vector<CCActionRec> inks;
    std::set<std::string> spaces;
  } cases[] = {
      {{spot("Gold", "Silver"), spot("Silver", nullptr)}, {"Silver", "Indexed Silver"}},
      {{spot("Gold", "Silver"), spot("Silver", "Cyan")}, {"Cyan", "Indexed Cyan"}},
      {{spot("Gold", nullptr), spot("Silver", nullptr)}, {"Gold", "Silver", "Indexed Gold"}},
  };
  for (const auto& c : cases) {
    PDDoc doc =
        Open(OnePage("/Au cs 0.5 sc 0 0 10 10 re f /Ag cs 0.25 sc 0 0 5 5 re f /Ix cs 1 sc "
                     "0 0 2 2 re f",
                     spaces));
    inks = c.inks;
    reported = {};
    const std::string content = Convert(doc);
    EXPECT_EQ(converted_spaces(doc), c.spaces) << content;
    // The tint 0.5 is written unchanged behind the new colour space: an alias changes the plate,
    // not the amount of ink.
    EXPECT_NE(content.find(" cs 0.5 "), std::string::npos) << content;
    EXPECT_EQ(content.find(" k"), std::string::npos) << content;
    // Each spot is reported with its ink's action, over the colour action's.
    EXPECT_EQ(reported.action_by_space[kCCCsSeparation], kCCActionPreserve);
    EXPECT_EQ(reported.action_by_space[kCCCsSeparation | kCCCsIndexed], kCCActionPreserve);
  }
  // A kept ink stays on its plate when the colour action converts every spot.
  action.csAttrsAny = kCCCsSeparation;
  inks = {spot("Gold", nullptr), spot("Silver", nullptr)};
  PDDoc doc = Open(OnePage("/Au cs 0.5 sc 0 0 10 10 re f /Ix cs 1 sc 0 0 2 2 re f", spaces));
  const std::string content = Convert(doc);
  EXPECT_EQ(converted_spaces(doc), (std::set<std::string>{"Gold", "Indexed Gold"}));
  EXPECT_EQ(content.find(" k"), std::string::npos) << content;
}

// Gray that is kept still prints with black ink, so an alias on Black moves it to the alias plate.
// Gray counts light and a tint counts ink, hence the reversal: 0 g becomes tint 1, and 1 g becomes
// tint 0.
TEST_F(PageConversion, KeptGrayGoesOnThePlateOfTheBlackInksAlias) {
  const std::string spaces = std::string("/ColorSpace<</Au") + kGold + ">>";
  CCActionRec black = Ink("Black", "Gold", true);
  CCActionRec gold = Ink("Gold");
  action.action = kCCActionPreserve;
  for (const bool aliased : {true, false}) {
    SCOPED_TRACE(aliased);
    PDDoc doc =
        Open(OnePage("0 g 0 0 10 10 re f 1 g 0 0 5 5 re f /Au cs 1 sc 0 0 1 1 re f", spaces));
    // The same two inks are used in both runs, and just the alias differs. Without it, the gray
    // fills must be written as they were.
    black.inkAlias = aliased ? Intern("Gold") : KSAtomNull;
    inks = {black, gold};
    const std::string content = Convert(doc);
    EXPECT_EQ(content.find("1 g\n") == std::string::npos, aliased) << content;
    if (!aliased) continue;
    const CosDict used = CosDict(PDDocGetPageObjByNum(doc, 0))
                             .FindDict(atoms::Resources)
                             .FindDict(atoms::ColorSpace);
    size_t spaces_seen = 0, gold_spaces = 0;
    for (const CosEntry entry : used) {
      ++spaces_seen;
      gold_spaces += entry.value.AsArray()[1].IsName(Intern("Gold"));
    }
    // Each colour space left in the resources must be for Gold, whatever name the resource has.
    EXPECT_EQ(gold_spaces, spaces_seen);
    // Gray 0 is full ink, and gray 1 none.
    const size_t full = content.find("cs 1  scn");
    EXPECT_TRUE(full != std::string::npos && content.find("\n0  scn", full) != std::string::npos)
        << content;
  }
}

// Kept gray on the plate of a process ink: a Separation of that ink over its family's device
// space, tinted by a calculator function (Cyan, Magenta, Yellow into CMYK, Red, Green, Blue into
// RGB, Black into gray as 1 - t).
TEST_F(PageConversion, KeptGrayOnAProcessAliasTakesACalculatorTint) {
  const struct {
    const char* ink;
    const char* family;
    std::vector<float> half;  // the tint 0.5
  } kCases[] = {{"Yellow", "DeviceCMYK", {0, 0, 0.5f, 0}},
                {"Magenta", "DeviceCMYK", {0, 0.5f, 0, 0}},
                {"Blue", "DeviceRGB", {0, 0, 0.5f}}};
  action.action = kCCActionPreserve;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.ink);
    PDDoc doc = Open(OnePage("0.5 g 0 0 10 10 re f", ""));
    // Only the Black record is given. The alias names a process colourant, which needs no record
    // of its own and is not used elsewhere on the page.
    inks = {Ink("Black", c.ink, true)};
    Convert(doc);
    const CosDict used = CosDict(PDDocGetPageObjByNum(doc, 0))
                             .FindDict(atoms::Resources)
                             .FindDict(atoms::ColorSpace);
    CosArray space;
    // With one gray fill on the page there is one new space, so keeping the last one seen is
    // enough. The assertion after the loop catches the case of none.
    for (const CosEntry entry : used) space = entry.value.AsArray();
    ASSERT_TRUE(space);
    EXPECT_TRUE(space[1].IsName(Intern(c.ink)));
    EXPECT_TRUE(space[2].IsName(Intern(c.family)));
    const CosStream tint = space[3].AsStream();
    ASSERT_TRUE(tint);
    EXPECT_EQ(tint.FindInt(atoms::FunctionType), 4);
    // A Range has two numbers for each output: 8 for an ink over CMYK and 6 for one over RGB.
    EXPECT_EQ(tint.FindArray(atoms::Range).size(), 2 * c.half.size());
    const Ref<const vexel::Function> function = color_conversion::ReadFunction(tint);
    ASSERT_TRUE(function);
    std::vector<float> out(c.half.size());
    const float half = 0.5f;
    // The function is read back from the document and evaluated, so the check is on what a viewer
    // would compute. For Yellow, tint 0.5 must give exactly 0, 0, 0.5, 0.
    function->Evaluate(&half, out.data());
    EXPECT_EQ(out, c.half);
  }
}

// Ink action 4 takes a spot into its alternate: the alternate's values, in the alternate's own
// space, whatever the destination is.
TEST_F(PageConversion, InkActionFourKeepsTheAlternatesValues) {
  // An alternate of another CMYK profile than the destination's.
  const std::string profile = ReadFile("/usr/share/color/icc/ghostscript/ps_cmyk.icc");
  const std::string spaces =
      "/ColorSpace<</Au[/Separation/Gold[/ICCBased 5 0 R]<</FunctionType 2/Domain[0 1]"
      "/C0[0 0 0 0]/C1[0 0.2 0.8 0]/N 1>>]>>";
  CCActionRec gold{};
  gold.inkName = Intern("Gold");
  gold.inkAlias = KSAtomNull;
  // The same ink beside another in a DeviceN space: (g, s) gives (0, 0.2 g, 0.8 g, 0).
  const std::string device_n = "/ColorSpace<</Au[/DeviceN[/Gold/Silver][/ICCBased 5 0 R]6 0 R]>>";
  // With g and s on the stack, pop drops s, and the rest builds 0.2 g and 0.8 g. The 0 pushed next
  // is rolled beneath them by 3 1 roll, and the last 0 fills the black channel: 0, 0.2 g, 0.8 g,
  // 0.
  const std::string tint = StreamObject("/FunctionType 4/Domain[0 1 0 1]/Range[0 1 0 1 0 1 0 1]",
                                        "{pop dup 0.2 mul exch 0.8 mul 0 3 1 roll 0}");
  for (const bool separation : {true, false}) {
    for (const uint32_t ink_action : {kCCActionConvertInk, kCCActionConvert}) {
      SCOPED_TRACE(testing::Message() << separation << " " << ink_action);
      PDDoc doc = Open(separation ? OnePage("/Au cs 0.5 sc 0 0 10 10 re f", spaces,
                                            {StreamObject("/N 4", profile)})
                                  : OnePage("/Au cs 0.5 0.3 scn 0 0 10 10 re f", device_n,
                                            {StreamObject("/N 4", profile), tint}));
      gold.action = ink_action;
      inks = {gold};
      const std::string content = Convert(doc);
      if (ink_action == kCCActionConvertInk) {
        // At tint 0.5 the transform gives 0.5 * 0.2 = 0.1 and 0.5 * 0.8 = 0.4. The numbers stand
        // behind cs because they remain in the ICCBased alternate; a k operator would mean that
        // they had moved to DeviceCMYK.
        EXPECT_NE(content.find("cs 0 0.1 0.4 0 "), std::string::npos) << content;
        EXPECT_EQ(content.find(" k"), std::string::npos) << content;
      } else {
        EXPECT_NE(content.find(" k"), std::string::npos) << content;
      }
    }
  }

  // A device alternate stays one under a destination that embeds its profile.
  PDDoc doc = Open(OnePage("/Au cs 0.5 sc 0 0 10 10 re f",
                           "/ColorSpace<</Au[/Separation/Gold/DeviceCMYK<</FunctionType 2"
                           "/Domain[0 1]/C0[0 0 0 0]/C1[0 0.2 0.8 0]/N 1>>]>>"));
  gold.action = kCCActionConvertInk;
  inks = {gold};
  // Embedding applies to colours that go into the destination. This one stops at its alternate,
  // DeviceCMYK, so it must still be written with the plain k operator.
  action.embedProfile = 1;
  EXPECT_NE(Convert(doc).find("0 0.1 0.4 0 k"), std::string::npos);
}

TEST_F(PageConversion, BadActionsRaiseAndLeaveThePage) {
  PDDoc doc = Open(OnePage("1 0 0 rg 0 0 10 10 re f"));
  // Runs the conversion with the optional arguments null and returns the error it raised. The
  // parameters are built inside, so each call sees the current action and inks.
  const auto raised = [&] {
    const CCParamsRec params = {sizeof(CCParamsRec), 1, &action, int32_t(inks.size()), inks.data()};
    return Try([&] {
      color_conversion::ConvertPage(doc, &params, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    });
  };
  KCEProfile lab = nullptr;
  ASSERT_EQ(KCProfileFromCode(&lab, kKCProfileLab), kKCNoError);
  action.destProfile = lab;
  // A Lab destination that is not embedded has no device space to be written in, so it is refused.
  EXPECT_EQ(raised(), kErrBadColorSpace);
  // The press profile is put back before the Lab profile is released, which leaves the action
  // without a dangling pointer for the calls below.
  action.destProfile = press;
  KCUnReferenceProfile(lab);

  CCActionRec ink{};
  ink.inkName = Intern("Gold");  // no page uses it
  ink.inkAlias = KSAtomNull;
  inks = {ink};
  EXPECT_EQ(raised(), kErrBadParameter);
  // An alias chain that loops.
  ink.inkName = Intern("Cyan");
  ink.isProcessInk = 1;
  ink.inkAlias = Intern("Loop");
  CCActionRec loop = ink;
  loop.inkName = Intern("Loop");
  loop.isProcessInk = 1;
  loop.inkAlias = Intern("Cyan");
  inks = {ink, loop};
  EXPECT_EQ(raised(), kErrBadParameter);
  // After three failures the page still has its first fill: a refused conversion must not leave a
  // page half changed.
  EXPECT_NE(Content(doc).find("1 0 0 rg"), std::string::npos);
}

// Black point compensation is an option of the colour library that outlives a call. The test sets
// it to 0, lets a conversion fail on a second thread and checks that the option is still 0
// afterwards.
TEST_F(PageConversion, AFailingRunOnAnotherThreadChangesNoSharedOption) {
  ASSERT_EQ(color_interface::KCSetBlackPointCompensationOption(0), kKCNoError);
  PDDoc doc = Open(OnePage("1 0 0 rg 0 0 10 10 re f"));
  // The second thread opens the document from a file of its own, so no document object is shared
  // between the threads.
  const std::string path = SaveCopy(doc);
  // The thread is joined in the same statement, which makes the captures by reference outlive it.
  // An ASSERT that fails inside leaves just the lambda, and the join still takes place.
  std::thread([&] {
    // Starts the library for this thread and holds it until the lambda ends; the document and the
    // profile made below are closed and released before that.
    const StartedLibrary library;
    PDDoc other = OpenPath(path);
    CCActionRec ink{};
    ink.inkName = Intern("Gold");
    ink.inkAlias = KSAtomNull;
    KCEProfile profile = nullptr;
    ASSERT_EQ(KCProfileFromCode(&profile, kKCProfilePress), kKCNoError);
    CCActionRec convert = action;
    convert.destProfile = profile;
    const CCParamsRec params = {sizeof(CCParamsRec), 1, &convert, 1, &ink};
    // Gold is not used on the page, so the run fails with a bad parameter, the same case as in the
    // test above. The failure is what matters here: the option must survive a run that is cut
    // short.
    EXPECT_EQ(Try([&] {
                color_conversion::ConvertPage(other, &params, 0, nullptr, nullptr, nullptr, nullptr,
                                              nullptr);
              }),
              kErrBadParameter);
    KCUnReferenceProfile(profile);
    PDDocClose(other);
  }).join();
  // Starts at 1, so that the 0 expected below must really have been read from the library.
  uint32_t value = 1;
  ASSERT_EQ(color_interface::KCGetBlackPointCompensationOption(&value), kKCNoError);
  EXPECT_EQ(value, 0u);
  // Sets the option to 1 again for the tests that run later in the same process.
  color_interface::KCSetBlackPointCompensationOption(1);
}

// The page has 250 rectangles, and the expected duration is 25: one step for ten elements. The
// values run up to 24, since they count from 0.
TEST_F(PageConversion, ProgressIsReportedInSteps) {
  std::string content;
  for (int i = 0; i < 250; ++i) content += "0 0 1 1 re f\n";
  PDDoc doc = Open(OnePage(content));
  struct Seen {
    int duration = -1;
    std::vector<int> values;
  } seen;
  // Zeroed first, so the callbacks that are not set here are null. The lambdas capture nothing,
  // which lets them convert to function pointers; the place to store results comes in through the
  // data pointer.
  KSProgressProcs procs{};
  procs.size = sizeof(procs);
  procs.setDuration = [](int32_t duration, void* data) {
    static_cast<Seen*>(data)->duration = duration;
  };
  procs.setCurrValue = [](int32_t value, void* data) {
    static_cast<Seen*>(data)->values.push_back(value);
  };
  const CCParamsRec params = {sizeof(CCParamsRec), 1, &action, 0, nullptr};
  color_conversion::ConvertPage(doc, &params, 0, &procs, &seen, nullptr, nullptr, nullptr);
  EXPECT_EQ(seen.duration, 25);
  ASSERT_EQ(seen.values.size(), 25u);
  EXPECT_EQ(seen.values.back(), 24);
}

// The single-profile entry takes a process family alone; an action of one's own may convert into
// an embedded Lab profile, whose values no device space could hold.
TEST_F(PageConversion, ElementsConvertIntoAProfileOfAProcessFamilyOrAnEmbeddedLabOne) {
  PDDoc doc = Open(OnePage("1 0 0 rg 0 0 10 10 re f"));
  KCEProfile lab = nullptr;
  ASSERT_EQ(KCProfileFromCode(&lab, kKCProfileLab), kKCNoError);
  // An empty group is enough of an element for this test, because the outcome hangs on the
  // destination profile and not on what would be converted.
  PDEGroup group = PDEGroupCreate();
  const auto element = reinterpret_cast<PDEElement>(group);
  EXPECT_RAISES(kErrBadColorSpace, color_conversion::ConvertWithProfile(doc, element, lab, -1, 1));
  action.destProfile = lab;
  const CCParamsRec params = {sizeof(CCParamsRec), 1, &action, 0, nullptr};
  // The same Lab destination through the parameters: it is refused while the profile is not
  // embedded and accepted once embedProfile is set.
  EXPECT_RAISES(kErrBadColorSpace, color_conversion::ConvertWithParams(doc, element, &params));
  action.embedProfile = 1;
  PDEElement converted = nullptr;
  EXPECT_EQ(Try([&] { converted = color_conversion::ConvertWithParams(doc, element, &params); }),
            kNoError);
  // The converted element belongs to the caller and is released apart from the group it was made
  // from. The check covers a run that raised, where the pointer stays null.
  if (converted) PDERelease(reinterpret_cast<PDEObject>(converted));
  PDERelease(reinterpret_cast<PDEObject>(group));
  KCUnReferenceProfile(lab);
}

// The one resource of its category on page 1.
CosValue OnlyResource(PDDoc doc, KSAtom category) {
  // Looks in the resources of page 1. A count other than 1 fails the test but does not stop it,
  // since ASSERT cannot be used in a function that returns a value; with no entry the caller gets
  // a null value.
  const CosDict resources =
      CosDict(PDDocGetPageObjByNum(doc, 0)).FindDict(atoms::Resources).FindDict(category);
  EXPECT_EQ(resources.Count(), 1);
  for (const CosEntry entry : resources) return entry.value;
  return CosValue();
}

// The numbers of a Cos array.
std::vector<double> Numbers(CosArray array) {
  std::vector<double> numbers;
  // An element that is not a number turns into -1000, which no expected list contains, so the
  // comparison fails instead of skipping it.
  for (const CosValue each : array) numbers.push_back(each.AsNumber().value_or(-1000));
  return numbers;
}

// Fills, images and shadings converted into an embedded Lab profile go under an ICCBased space
// that keeps their range and falls back on Lab, never on a device space.
TEST_F(PageConversion, ALabDestinationWritesItsValuesUnderTheProfile) {
  KCEProfile lab = nullptr;
  ASSERT_EQ(KCProfileFromCode(&lab, kKCProfileLab), kKCNoError);
  action.destProfile = lab;
  action.embedProfile = 1;
  const std::string image =
      ImageObject(1, 1, "/ColorSpace/DeviceRGB", std::string("\xFF\x00\x00", 3));
  const std::string axial =
      "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 100 0]/Function<</FunctionType 2/Domain[0 "
      "1]/C0[1 0 0]/C1[0 0 1]/N 1>>>>";
  PDDoc doc = Open(OnePage("0 0 1 rg 0 0 10 10 re f q 10 0 0 10 0 0 cm /A Do Q /S sh",
                           "/XObject<</A 5 0 R>>/Shading<</S 6 0 R>>", {image, axial}));
  // RGB blue in Lab. The value -112.051 for b* is far outside 0 to 1, which is why a device space
  // could not hold these numbers and the Range has to be written with the profile.
  EXPECT_NE(Convert(doc).find("29.566 68.303 -112.051"), std::string::npos);
  // Checks one colour space: an ICCBased array whose stream has three components, the Lab ranges
  // and a Lab space with a white point as Alternate. The lambda returns nothing, so it may use
  // ASSERT.
  const auto expect_lab_profile = [](CosValue space) {
    ASSERT_TRUE(space.IsArray());
    EXPECT_TRUE(CosArray(space)[0].IsName(atoms::ICCBased));
    const CosDict stream = CosArray(space)[1].AsDict();
    EXPECT_EQ(stream.FindInt(atoms::N), 3);
    EXPECT_EQ(Numbers(stream.FindArray(atoms::Range)),
              (std::vector<double>{0, 100, -128, 127, -128, 127}));
    const CosArray alternate = stream.FindArray(atoms::Alternate);
    ASSERT_EQ(alternate.size(), 2);
    EXPECT_TRUE(alternate[0].IsName(atoms::Lab));
    EXPECT_EQ(alternate[1].AsDict().FindArray(atoms::WhitePoint).size(), 3);
  };
  expect_lab_profile(OnlyResource(doc, atoms::ColorSpace));
  const CosStream converted = OnlyResource(doc, atoms::XObject).AsStream();
  expect_lab_profile(converted.Get(atoms::ColorSpace));
  // Red, at L* 54, a* 81 and b* 70, in the bytes of the Range.
  const Bytes samples = converted.ReadAll();
  ASSERT_EQ(samples.size(), 3u);
  // The bytes are spread over the Range. L* covers 0 to 100, so the byte is scaled by 100 / 255:
  // 54 is stored as about 138. For a* and b* the range -128 to 127 has 255 steps, so the value is
  // the byte minus 128: 81 is stored as about 209.
  EXPECT_NEAR(samples[0] * 100.0 / 255, 54, 2);
  EXPECT_NEAR(samples[1] - 128.0, 81, 3);
  EXPECT_NEAR(samples[2] - 128.0, 70, 3);
  const CosDict shading = OnlyResource(doc, atoms::Shading).AsDict();
  expect_lab_profile(shading.Get(atoms::ColorSpace));
  // The shading's function gives Lab values as well, so its own Range has to be the Lab one; a
  // Range of 0 to 1 would clip them.
  EXPECT_EQ(Numbers(shading.FindDict(atoms::Function).FindArray(atoms::Range)),
            (std::vector<double>{0, 100, -128, 127, -128, 127}));
  KCUnReferenceProfile(lab);
}

// The text of the one form on page 1.
// The names of a stream's filters, in their order, between spaces.
// The first page's pattern colour space.
CosArray PatternSpaceOf(PDDoc doc) {
  // Finds the space whose first element is Pattern, whatever it is named. An empty array comes
  // back when there is none, and callers assert on that before they use an element.
  for (const CosEntry entry : CosDict(PDDocGetPageObjByNum(doc, 0))
                                  .FindDict(atoms::Resources)
                                  .FindDict(atoms::ColorSpace)) {
    if (entry.value.AsArray()[0].IsName(atoms::Pattern)) return entry.value.AsArray();
  }
  return {};
}

// A Filter entry is either one name or an array of names. Both forms give the same text for a
// single filter, and a stream without filters gives an empty string.
std::string FilterNames(CosStream stream) {
  const CosValue filter = stream.Get(atoms::Filter);
  if (filter.IsName()) return std::string(AtomName(*filter.AsName()));
  std::string names;
  for (const CosValue each : filter.AsArray())
    names += (names.empty() ? "" : " ") + std::string(AtomName(*each.AsName()));
  return names;
}

// Reads the decoded content of the single XObject on page 1. It relies on OnlyResource for the
// check that there is just one.
std::string OnlyFormText(PDDoc doc) {
  const Bytes data = OnlyResource(doc, atoms::XObject).AsStream().ReadAll();
  return std::string(data.begin(), data.end());
}

// Defined here and not inside the class because it needs OnlyFormText. The form becomes object 5,
// drawn by the page as /F.
std::string PageConversion::ConvertedFormText(const std::string& page, const std::string& form) {
  const std::string xobject =
      StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 10 10]/Resources<<>>", form);
  const PDDoc doc = Open(OnePage(page, "/XObject<</F 5 0 R>>", {xobject}));
  Convert(doc);
  return OnlyFormText(doc);
}

// An image as a page holds it.
struct ImageData {
  std::string samples;
  CosValue space;
  std::vector<double> decode;
};

// The inline images of page 1, read back from what the page's content now says.
std::vector<ImageData> InlineImages(PDDoc doc) {
  const CosDict page = PDDocGetPageObjByNum(doc, 0);
  const CosObj contents = page.Get(atoms::Contents);
  const CosObj resources = page.Get(atoms::Resources);
  const PDEContent content = PDEContentCreateFromCosObj(&contents, &resources);
  std::vector<ImageData> images;
  for (int32_t i = 0; i < PDEContentGetNumElems(content); ++i) {
    const PDEElement element = PDEContentGetElem(content, i);
    if (PDEObjectGetType(reinterpret_cast<PDEObject>(element)) != kPDEImage) continue;
    const auto image = reinterpret_cast<PDEImage>(element);
    // Images that are XObjects are passed over: they have a Cos object of their own, while an
    // inline image lives in the content stream.
    if (PDEImageIsCosObj(image)) continue;
    ImageData data;
    // The buffer gets its full size first, since the call below fills it in place.
    data.samples.resize(static_cast<size_t>(PDEImageGetDataLen(image)));
    PDEImageGetData(image, 0, reinterpret_cast<uint8_t*>(data.samples.data()));
    CosObj space;
    PDEColorSpaceGetCosObj(PDEImageGetColorSpace(image), &space);
    data.space = space;
    PDEImageAttrs attrs;
    PDEImageGetAttrs(image, &attrs, sizeof attrs);
    // The first pair of values is enough for the images here.
    const int32_t values = (attrs.flags & kPDEImageAttrHasDecode) ? 2 : 0;
    for (int32_t v = 0; v < values; ++v) {
      // The values are fixed point with 65536 for 1. Dividing by 65.536 gives thousandths, which
      // are rounded: 0.8 is stored as 52429, comes to 800.01 and ends as 0.8. Without the
      // rounding, comparing with decimal numbers would fail.
      data.decode.push_back(std::round(attrs.decode[v] / 65.536) / 1000);
    }
    images.push_back(data);
  }
  // The content was created here, so it is released here. The samples, spaces and numbers gathered
  // above are already held by the returned records.
  PDERelease(reinterpret_cast<PDEObject>(content));
  return images;
}

// The page's only image, an inline one: its samples, colour space and Decode array.
ImageData OnlyImage(PDDoc doc) {
  const std::vector<ImageData> images = InlineImages(doc);
  EXPECT_EQ(images.size(), 1u);
  // The expectation above does not stop the function, so an empty list is answered with an empty
  // record and not with an element that does not exist.
  return images.empty() ? ImageData{} : images[0];
}

// Turns numbers into a binary string. Zero bytes are kept, which a plain string literal without a
// length would cut off.
std::string Bytes8(std::initializer_list<int> values) {
  std::string out;
  for (const int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// Covers the mesh types whose colours stand in the data. Coordinates and flags have to come
// through unchanged while three RGB bytes for each colour become four CMYK bytes, so the data grow
// by a known amount.
TEST_F(PageConversion, MeshShadingsTakeEachVertexColourIntoTheDestination) {
  const std::string rgb = "/ColorSpace/DeviceRGB/BitsPerCoordinate 8/BitsPerComponent 8";
  const std::string decode = "/Decode[0 255 0 255 0 1 0 1 0 1]";
  // Each mesh starts at (10, 20), and its first colour is red.
  const std::string red = Bytes8({10, 20, 255, 0, 0});
  // The start of a patch: 12 control points take 24 bytes, the first being (10, 20), and the first
  // corner colour follows. The caller adds nine more bytes for the other three corners.
  const std::string patch = Bytes8({10, 20}) + std::string(22, '\x05') + Bytes8({255, 0, 0});
  // The sizes count bytes after the conversion. A free-form vertex has a flag, two coordinates and
  // four inks, 7 bytes. A lattice vertex has no flag, 6 bytes. A first Coons patch has 1 + 24 + 4
  // * 4 bytes; one that shares a side needs 8 points and 2 colours, 1 + 16 + 8. The first colour
  // stands behind the flag and the points.
  const struct {
    const char* name;
    std::string entries;
    std::string data;
    size_t converted_size;
    size_t first_color;  // in the converted data
  } cases[] = {
      {"free-form", "/ShadingType 4/BitsPerFlag 8" + rgb + decode,
       Bytes8({0}) + red + Bytes8({0, 30, 0, 0, 255, 0, 0, 0, 30, 0, 0, 255}), 3 * 7, 3},
      {"lattice-form", "/ShadingType 5/VerticesPerRow 2" + rgb + decode,
       red + Bytes8({30, 0, 0, 0, 255, 0, 30, 0, 0, 255, 30, 30, 255, 255, 255}), 4 * 6, 2},
      // A patch of its own, then one that takes a side of it.
      {"Coons", "/ShadingType 6/BitsPerFlag 8" + rgb + decode,
       Bytes8({0}) + patch + std::string(9, '\x40') + Bytes8({1}) + std::string(16, '\x07') +
           std::string(6, '\x80'),
       (1 + 24 + 16) + (1 + 16 + 8), 25},
      // Types 8 and 9 carry the data of the Coons and tensor-product patch meshes.
      {"bicubic Coons", "/ShadingType 8/BitsPerFlag 8" + rgb + decode,
       Bytes8({0}) + patch + std::string(9, '\x40'), 1 + 24 + 16, 25},
      {"bicubic tensor", "/ShadingType 9/BitsPerFlag 8" + rgb + decode,
       Bytes8({0, 10, 20}) + std::string(30, '\x05') + Bytes8({255, 0, 0}) + std::string(9, '\x40'),
       1 + 32 + 16, 33},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PDDoc doc = Open(OnePage("/S sh", "/Shading<</S 5 0 R>>", {StreamObject(c.entries, c.data)}));
    Convert(doc);
    const CosStream shading = OnlyResource(doc, atoms::Shading).AsStream();
    ASSERT_TRUE(shading);
    EXPECT_TRUE(shading.Get(atoms::ColorSpace).IsName(atoms::DeviceCMYK));
    // Each row's entries begin with "/ShadingType ", which is 13 characters long. The number is
    // read from there, and stoi stops at the slash after it.
    EXPECT_EQ(shading.FindInt(atoms::ShadingType),
              std::stoi(c.entries.substr(13)));  // the type stays
    // Twelve numbers: two pairs for x and y and one pair for each of the four inks, where the
    // source had three colour pairs.
    EXPECT_EQ(shading.Get(atoms::Decode).AsArray().size(), 12);
    const CosArray filters = shading.Get(atoms::Filter).AsArray();
    ASSERT_EQ(filters.size(), 1);
    EXPECT_TRUE(filters.Get(0).IsName(atoms::FlateDecode));
    const Bytes data = shading.ReadAll();
    ASSERT_EQ(data.size(), c.converted_size);
    // Where the first coordinate stands: at byte 0 in the lattice form, whose vertices have no
    // flag, and at byte 1 in the others. The letter l picks the lattice row by its name.
    const size_t at = c.name[0] == 'l' ? 0 : 1;
    EXPECT_EQ(data[at], 10);  // the coordinates stay
    EXPECT_EQ(data[at + 1], 20);
    EXPECT_LT(data[c.first_color], 64);       // red takes little cyan,
    EXPECT_GT(data[c.first_color + 1], 192);  // much magenta
  }
}

// The flags and coordinates here do not end on byte boundaries. The conversion widens the
// components from 4 to 8 bits and must shift nothing else.
TEST_F(PageConversion, PackedMeshDataKeepItsFlagsAndCoordinates) {
  // Flags of 2 bits, coordinates of 4 and components of 4: 14 bits a vertex, in 2 bytes.
  const std::string entries =
      "/ShadingType 4/ColorSpace/DeviceGray/BitsPerFlag 2/BitsPerCoordinate 4/BitsPerComponent "
      "4/Decode[0 15 0 15 0 1]";
  // Vertices (1, 2) gray 0, (3, 4) gray 1, (5, 6) gray 0: flag, x, y, g, padding.
  const std::string data = Bytes8({0x04, 0x80, 0x0D, 0x3C, 0x15, 0x80});
  PDDoc doc = Open(OnePage("/S sh", "/Shading<</S 5 0 R>>", {StreamObject(entries, data)}));
  Convert(doc);
  const CosStream shading = OnlyResource(doc, atoms::Shading).AsStream();
  ASSERT_TRUE(shading);
  EXPECT_EQ(shading.FindInt(atoms::BitsPerComponent), 8);
  const Bytes converted = shading.ReadAll();
  // 2 + 8 + 32 bits: 6 bytes a vertex, starting with the same flag and coordinates.
  ASSERT_EQ(converted.size(), 18u);
  for (int v = 0; v < 3; ++v) {
    // The first ten bits of a vertex: all of its first byte and the top two bits of the second.
    // For the vertex (3, 4) with flag 0 this is 3 << 4 | 4 = 52.
    const uint32_t head = uint32_t{converted[6 * v]} << 2 | converted[6 * v + 1] >> 6;
    EXPECT_EQ(head, uint32_t(2 * v + 1) << 4 | uint32_t(2 * v + 2)) << v;
  }
  // Gray 1 is white: no ink.
  EXPECT_EQ(converted[6 + 4] & 0x3F, 0);
}

// A shading with a function keeps its geometry; the conversion replaces the function. The axial
// one has an array of three functions with one output each, the mesh a single function with three
// outputs, and both must end with one function of four outputs.
TEST_F(PageConversion, ShadingFunctionsGoIntoTheDestination) {
  const std::string axial =
      "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 100 0]/Function[" +
      std::string("<</FunctionType 2/Domain[0 1]/C0[0]/C1[1]/N 1>>") +
      "<</FunctionType 2/Domain[0 1]/C0[0]/C1[0]/N 1>><</FunctionType 2/Domain[0 1]/C0[1]/C1[0]/N "
      "1>>]>>";
  // One patch of type 7: a flag, 16 points in 32 bytes and one parameter value for each corner, 37
  // bytes. The corners hold a function's input and not a colour, hence a Decode of three pairs.
  const std::string coons = StreamObject(
      "/ShadingType 7/ColorSpace/DeviceRGB/BitsPerCoordinate 8/BitsPerComponent "
      "8/BitsPerFlag 8/Decode[0 255 0 255 0 1]/Function<</FunctionType 2/Domain[0 "
      "1]/C0[1 0 0]/C1[0 0 1]/N 1>>",
      Bytes8({0}) + std::string(32, '\x11') + Bytes8({0, 80, 160, 255}));
  // Every action that neither keeps nor decalibrates converts.
  for (const auto& [shading, kind] : {std::pair{axial, kCCActionConvert},
                                      {coons, kCCActionConvert},
                                      {axial, kCCActionPlainDeviceN},
                                      {axial, kCCActionConvertInk}}) {
    SCOPED_TRACE(kind);
    action.action = kind;
    PDDoc doc = Open(OnePage("/S sh", "/Shading<</S 5 0 R>>", {shading}));
    Convert(doc);
    const CosDict made = OnlyResource(doc, atoms::Shading).AsDict();
    ASSERT_TRUE(made);
    EXPECT_TRUE(made.Get(atoms::ColorSpace).IsName(atoms::DeviceCMYK));
    const CosDict function = made.FindDict(atoms::Function);
    ASSERT_TRUE(function);
    // A Range of eight numbers means four outputs, one for each ink.
    EXPECT_EQ(function.FindArray(atoms::Range).size(), 8);
    if (made.IsStream()) {
      // The parameters of the mesh stay as they were.
      EXPECT_EQ(made.FindArray(atoms::Decode).size(), 6);
      // The corner values are still inputs of the function, so the data keep their length of 37
      // bytes.
      EXPECT_EQ(made.AsStream().ReadAll().size(), 37u);
    }
  }
}

// DeviceGray is taken to be in the working gray, a calibrated gray, and goes on being a gray: in
// CMYK it is black ink alone, whatever draws it.
TEST_F(PageConversion, DeviceGrayGoesIntoBlackInkAlone) {
  const std::string image = StreamObject(
      "/Type/XObject/Subtype/Image/Width 2/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8",
      std::string("\x40\xFF", 2));
  const std::string axial =
      "<</ShadingType 2/ColorSpace/DeviceGray/Coords[0 0 100 0]/Function"
      "<</FunctionType 2/Domain[0 1]/C0[0]/C1[1]/N 1>>>>";
  KCEProfile working_gray = nullptr;
  ASSERT_EQ(KCGetWorkingSpaceProfile(0, &working_gray), kKCNoError);
  PDDoc doc =
      Open(OnePage("0.25 g 0 0 10 10 re f 0.5 G 0 0 m 5 5 l S q 10 0 0 10 0 0 cm /A Do Q /S sh",
                   "/XObject<</A 5 0 R>>/Shading<</S 6 0 R>>", {image, axial}));
  const std::string content = Convert(doc);
  EXPECT_NE(content.find("0 0 0 0.75 k"), std::string::npos) << content;
  EXPECT_NE(content.find("0 0 0 0.5 K"), std::string::npos) << content;
  const CosStream converted = OnlyResource(doc, atoms::XObject).AsStream();
  EXPECT_TRUE(converted.Get(atoms::ColorSpace).IsName(atoms::DeviceCMYK));
  // The gray byte 0x40 leaves 0xFF - 0x40 = 0xBF of black, and 0xFF leaves none. The other three
  // inks must be exactly 0.
  EXPECT_EQ(converted.ReadAll(), Bytes({0, 0, 0, 0xBF, 0, 0, 0, 0}));
  const CosDict shading = OnlyResource(doc, atoms::Shading).AsDict();
  ASSERT_TRUE(shading);
  const Ref<const vexel::Function> function =
      color_conversion::ReadFunction(shading.Get(atoms::Function));
  ASSERT_TRUE(function);
  // The ends and a point between them. The tolerance of one and a half steps of 255 leaves room
  // for a function that was written as 8-bit samples.
  for (const float t : {0.f, 0.25f, 1.f}) {
    SCOPED_TRACE(t);
    std::vector<float> inks(4);
    function->Evaluate(&t, inks.data());
    EXPECT_NEAR(inks[0] + inks[1] + inks[2], 0, 1e-3f);
    EXPECT_NEAR(inks[3], 1 - t, 1.5f / 255);
  }
}

// A destination that is not embedded still gives its own numbers to a shading, as to a fill.
TEST_F(PageConversion, AShadingTakesTheNumbersOfTheDestinationProfileAsAFillDoes) {
  const std::string data = ReadFile("/usr/share/color/icc/ghostscript/ps_cmyk.icc");
  KCEProfile other = nullptr;
  ASSERT_EQ(KCMakeBufferProfile(&other, data.data(), static_cast<uint32_t>(data.size())),
            kKCNoError);
  action.destProfile = other;
  action.embedProfile = 0;
  PDDoc doc =
      Open(OnePage("0.2 0.6 0.9 rg 0 0 10 10 re f /S sh", "/Shading<</S 5 0 R>>",
                   {"<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 100 0]/Function"
                    "<</FunctionType 2/Domain[0 1]/C0[0.2 0.6 0.9]/C1[0.2 0.6 0.9]/N 1>>>>"}));
  const std::string content = Convert(doc);
  // The conversion is done, so the profile can go. The action still points at it, which does no
  // harm because this test converts nothing more.
  KCUnReferenceProfile(other);
  // The converted fill opens the content, so the text up to the first " k" begins with its four
  // numbers and can be read as a stream of them.
  std::istringstream fill(content.substr(0, content.find(" k")));
  std::vector<float> filled(4);
  for (float& value : filled) fill >> value;
  const CosDict made = OnlyResource(doc, atoms::Shading).AsDict();
  ASSERT_TRUE(made);
  EXPECT_TRUE(made.Get(atoms::ColorSpace).IsName(atoms::DeviceCMYK));
  const Ref<const vexel::Function> function =
      color_conversion::ReadFunction(made.Get(atoms::Function));
  ASSERT_TRUE(function);
  std::vector<float> shaded(4);
  const float start = 0;
  function->Evaluate(&start, shaded.data());
  for (size_t c = 0; c < 4; ++c) EXPECT_NEAR(shaded[c], filled[c], 1.5f / 255) << content;
}

// A Domain of 0 to 1 and an Extend of two false values are what a reader assumes without the
// entries, so a rewritten shading drops them. The second row writes the Domain as 0.0 and 1.0,
// which must count as equal; the third has other values and must keep both entries.
TEST_F(PageConversion, AConvertedShadingLeavesOutItsDefaults) {
  const std::string function = "/Function<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 0 1]/N 1>>";
  struct Case {
    std::string entries;
    bool domain, extend;
  } cases[] = {
      {"/ShadingType 2/Coords[0 0 100 0]/Domain[0 1]/Extend[false false]", false, false},
      {"/ShadingType 3/Coords[0 0 0 0 0 10]/Domain[0.0 1.0]/Extend[false false]", false, false},
      {"/ShadingType 2/Coords[0 0 100 0]/Domain[0 2]/Extend[true false]", true, true},
  };
  for (const Case& c : cases) {
    PDDoc doc = Open(OnePage("/S sh", "/Shading<</S 5 0 R>>",
                             {"<<" + c.entries + "/ColorSpace/DeviceRGB" + function + ">>"}));
    Convert(doc);
    const CosDict made = OnlyResource(doc, atoms::Shading).AsDict();
    ASSERT_TRUE(made) << c.entries;
    EXPECT_TRUE(made.Get(atoms::ColorSpace).IsName(atoms::DeviceCMYK)) << c.entries;
    EXPECT_EQ(made.Has(atoms::Domain), c.domain) << c.entries;
    EXPECT_EQ(made.Has(atoms::Extend), c.extend) << c.entries;
    EXPECT_TRUE(made.Has(atoms::Coords)) << c.entries;
  }
}

// A function-based shading written anew leaves out a Domain of exactly [0 1 0 1] and a Matrix
// within 2^-19 of the identity.
TEST_F(PageConversion, ARewrittenFunctionBasedShadingLeavesOutItsDefaults) {
  const std::string gold =
      "/ColorSpace[/Separation/Gold/DeviceRGB<</FunctionType 2/Domain[0 1]/C0[1 1 1]"
      "/C1[1 0.8 0]/N 1>>]";
  // 2^-19 is about 0.0000019. A matrix value off by 0.000001 therefore still counts as the
  // identity, while one off by 0.00001 has to be written. The last row has no Domain in the
  // source, and none may be added.
  const struct {
    std::string entries;
    bool domain, matrix;
  } cases[] = {
      {"/Domain[0 1 0 1]/Matrix[1 0 0 1 0 0]", false, false},
      {"/Domain[0.0 1.0 0.0 1.0]/Matrix[1.000001 0 0 1 0 -0.000001]", false, false},
      {"/Domain[0 2 0 1]/Matrix[1.00001 0 0 1 0 0]", true, true},
      {"/Matrix[1 0 0 1 0 0.00001]", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries);
    PDDoc doc = Open(OnePage("/Sh sh", "/Shading<</Sh 5 0 R>>",
                             {"<</ShadingType 1" + c.entries + gold + "/Function 6 0 R>>",
                              StreamObject("/FunctionType 0/Domain[0 1 0 1]/Range[0 1]/Size[2 2]"
                                           "/BitsPerSample 8",
                                           std::string("\x00\x40\x80\xFF", 4))}));
    action.action = kCCActionConvert;
    // Matching through the alternate makes the conversion write the shading again while its spot
    // stays. Without that match, the entries would not be put to the test.
    action.csAttrsAny = kCCCsAlternate;
    Convert(doc);
    const CosDict made = OnlyResource(doc, atoms::Shading).AsDict();
    ASSERT_TRUE(made);
    // The spot stays and its alternate goes to the destination.
    ASSERT_TRUE(made.FindArray(atoms::ColorSpace));
    EXPECT_TRUE(made.FindArray(atoms::ColorSpace)[2].IsName(atoms::DeviceCMYK));
    EXPECT_EQ(made.Has(atoms::Domain), c.domain);
    EXPECT_EQ(made.Has(atoms::Matrix), c.matrix);
    EXPECT_TRUE(made.Has(atoms::Function));
  }
}

// A shading written anew carries what says how it draws, and nothing else of the source's.
TEST_F(PageConversion, ARewrittenShadingCarriesOnlyWhatDraws) {
  // Entries with no say in how these shadings draw. VerticesPerRow belongs to lattice-form meshes,
  // and no row here has that type, so it has to go as well.
  const std::string extras = "/Name/Sh1/Private 7/Type/Shading/VerticesPerRow 2";
  const std::string function = "/Function<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 0 1]/N 1>>";
  const std::string drawing = "/BBox[0 0 50 50]/AntiAlias true/Background[0 1 0]";
  // Three vertices of six bytes: a flag, two coordinates and three components. The length is given
  // because the data begin with a zero byte.
  const std::string triangle(
      "\x00\x00\x00\xFF\x00\x00\x00\xFF\x00\x00\xFF\x00"
      "\x00\x00\xFF\x00\x00\xFF",
      18);
  // Each row lists the complete set of keys expected afterwards. The converted mesh gains a
  // Filter, since its data are written anew; the decalibrated one has no Filter, because its
  // colours are relabelled and the source had none.
  const struct {
    std::string shading;
    uint32_t action;
    Strings kept;
  } cases[] = {
      {"<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 100 0]/Extend[true false]" + function +
           drawing + extras + ">>",
       kCCActionConvert,
       {"ShadingType", "ColorSpace", "Coords", "Extend", "Function", "BBox", "AntiAlias",
        "Background"}},
      {"<</ShadingType 3/ColorSpace[/CalRGB<</WhitePoint[0.95 1 1.09]>>]/Coords[0 0 0 0 0 50]"
       "/Domain[0 2]" +
           function + drawing + extras + ">>",
       kCCActionDecalibrate,
       {"ShadingType", "ColorSpace", "Coords", "Domain", "Function", "BBox", "AntiAlias",
        "Background"}},
      {StreamObject("/ShadingType 4/ColorSpace/DeviceRGB/BitsPerCoordinate 8/BitsPerComponent 8"
                    "/BitsPerFlag 8/Decode[0 100 0 100 0 1 0 1 0 1]" +
                        drawing + extras,
                    triangle),
       kCCActionConvert,
       {"ShadingType", "ColorSpace", "BitsPerCoordinate", "BitsPerComponent", "BitsPerFlag",
        "Decode", "BBox", "AntiAlias", "Background", "Filter", "Length"}},
      {StreamObject("/ShadingType 4/ColorSpace[/CalRGB<</WhitePoint[0.95 1 1.09]>>]"
                    "/BitsPerCoordinate 8/BitsPerComponent 8/BitsPerFlag 8"
                    "/Decode[0 100 0 100 0 1 0 1 0 1]" +
                        drawing + extras,
                    triangle),
       kCCActionDecalibrate,
       {"ShadingType", "ColorSpace", "BitsPerCoordinate", "BitsPerComponent", "BitsPerFlag",
        "Decode", "BBox", "AntiAlias", "Background", "Length"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shading);
    PDDoc doc = Open(OnePage("/S sh", "/Shading<</S 5 0 R>>", {c.shading}));
    action.action = c.action;
    Convert(doc);
    const CosValue made = OnlyResource(doc, atoms::Shading);
    // A mesh is a stream and the other types are dictionaries; for a stream, its attributes are
    // what gets compared.
    const CosDict dict = made.IsStream() ? made.AsStream().Attributes() : made.AsDict();
    ASSERT_TRUE(dict);
    EXPECT_FALSE(dict.Get(atoms::ColorSpace).IsName(atoms::DeviceRGB) &&
                 c.action == kCCActionConvert);
    Strings keys;
    for (const CosEntry entry : dict) keys.emplace_back(AtomName(entry.key.Atom()));
    // Both lists are sorted, so the comparison is on which keys there are and not on their order
    // in the dictionary.
    std::ranges::sort(keys);
    Strings kept = c.kept;
    std::ranges::sort(kept);
    EXPECT_EQ(keys, kept);
  }
}

// The first radius is -1, which no radial shading may have, so reading it raises an error. The
// fill before it could have been converted, and it must still be found untouched.
TEST_F(PageConversion, AShadingThatCannotBeReadStaysAsItIs) {
  PDDoc doc = Open(OnePage("0 0 1 rg 0 0 5 5 re f /S sh", "/Shading<</S 5 0 R>>",
                           {"<</ShadingType 3/ColorSpace/DeviceRGB/Coords[0 0 -1 0 0 10]"
                            "/Function<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 0 1]/N 1>>>>"}));
  // The page fails as a whole, so nothing on it is changed.
  EXPECT_EQ(Try([&] { Convert(doc); }), kErrBadShading);
  // Compared for equality with the source text, since the content must not even be written again.
  EXPECT_EQ(Content(doc), "0 0 1 rg 0 0 5 5 re f /S sh");
  const CosDict made = OnlyResource(doc, atoms::Shading).AsDict();
  ASSERT_TRUE(made);
  EXPECT_TRUE(made.Get(atoms::ColorSpace).IsName(atoms::DeviceRGB));
  // C1 still has its three RGB numbers: the function was not replaced either.
  EXPECT_EQ(made.FindDict(atoms::Function).FindArray(atoms::C1).size(), 3);
}

// A Matte is a colour in the space of the image that the mask belongs to. When the image goes into
// CMYK, the Matte must go along, or it would have the wrong number of values. The test runs
// through a fitting Matte, one that does not fit and none.
TEST_F(PageConversion, ASoftMaskMatteFollowsItsImageIntoTheDestination) {
  const std::string mask = StreamObject(
      "/Type/XObject/Subtype/Image/Width 2/Height 1/ColorSpace/DeviceGray/BitsPerComponent "
      "8/Matte[1 0 0]",
      std::string("\x80\xFF", 2));
  const std::string image = StreamObject(
      "/Type/XObject/Subtype/Image/Width 2/Height 1/ColorSpace/DeviceRGB/BitsPerComponent "
      "8/SMask 6 0 R",
      std::string("\xFF\x00\x00\x00\x00\xFF", 6));
  PDDoc doc = Open(OnePage("q 10 0 0 10 0 0 cm /A Do Q", "/XObject<</A 5 0 R>>", {image, mask}));
  Convert(doc);
  const CosDict xobjects =
      CosDict(PDDocGetPageObjByNum(doc, 0)).FindDict(atoms::Resources).FindDict(atoms::XObject);
  ASSERT_EQ(xobjects.Count(), 1);
  for (const CosEntry entry : xobjects) {
    const CosStream converted = entry.value.AsStream();
    EXPECT_TRUE(converted.Get(atoms::ColorSpace).IsName(atoms::DeviceCMYK));
    const CosStream soft_mask = converted.FindStream(atoms::SMask);
    ASSERT_TRUE(soft_mask);
    // The mask is object 6 in the source, so another number shows that the new image has a mask of
    // its own.
    EXPECT_NE(CosObjGetID(soft_mask), 6u);
    const CosArray matte = soft_mask.FindArray(atoms::Matte);
    ASSERT_EQ(matte.size(), 4);
    EXPECT_GT(matte[1].AsNumber().value_or(0), 0.5);  // red's magenta
    // The mask's samples are opacity and not colour: two bytes before and two after.
    EXPECT_EQ(soft_mask.ReadAll().size(), 2u);
  }
  // The mask of the old image keeps its own colour.
  EXPECT_EQ(CosDict(CosDocGetObjByID(PDDocGetCosDoc(doc), 6)).FindArray(atoms::Matte).size(), 3);

  // A Matte that is no colour of the image's space is no colour of the destination either.
  const std::string odd_mask = StreamObject(
      "/Type/XObject/Subtype/Image/Width 2/Height 1/ColorSpace/DeviceGray/BitsPerComponent "
      "8/Matte[1 0]",
      std::string("\x80\xFF", 2));
  doc = Open(OnePage("q 10 0 0 10 0 0 cm /A Do Q", "/XObject<</A 5 0 R>>", {image, odd_mask}));
  Convert(doc);
  const CosStream odd = OnlyResource(doc, atoms::XObject).AsStream().FindStream(atoms::SMask);
  ASSERT_TRUE(odd);
  EXPECT_FALSE(odd.Has(atoms::Matte));
  EXPECT_NE(CosObjGetID(odd), 6u);

  // A mask without Matte is copied too, samples and all: the new image shares nothing.
  const std::string plain_mask = StreamObject(
      "/Type/XObject/Subtype/Image/Width 2/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8",
      std::string("\x80\xFF", 2));
  doc = Open(OnePage("q 10 0 0 10 0 0 cm /A Do Q", "/XObject<</A 5 0 R>>", {image, plain_mask}));
  Convert(doc);
  const CosStream plain = OnlyResource(doc, atoms::XObject).AsStream().FindStream(atoms::SMask);
  ASSERT_TRUE(plain);
  EXPECT_NE(CosObjGetID(plain), 6u);
  EXPECT_EQ(plain.ReadAll(), Bytes({0x80, 0xFF}));
  // The source image, still object 5, must go on pointing at its own mask.
  const CosStream old_image = CosValue(CosDocGetObjByID(PDDocGetCosDoc(doc), 5)).AsStream();
  EXPECT_EQ(CosObjGetID(old_image.FindStream(atoms::SMask)), 6u);
}

// The form's text must contain a CMYK fill and must not begin with q. A search from the end
// limited to position 0 finds the letter just there, so it works as a test of the first character.
TEST_F(PageConversion, AConvertedFormIsWrittenWithTheWholeState) {
  const std::string text = ConvertedFormText("/F Do", "1 0 0 rg 0 0 10 10 re f");
  // A form read from a file writes only the state its elements set, inside q and Q.
  EXPECT_NE(text.find(" k"), std::string::npos) << text;
  EXPECT_NE(text.rfind("q", 0), 0u) << text;
}

// A form may leave a colour unset and paint in whatever its caller has set. Writing a colour into
// such a form would change how it looks, so the conversion must add none.
TEST_F(PageConversion, AFormThatSetsNoColourPaintsInTheColourOfWhereItIsDrawn) {
  // A marker drawn in the caller's colour, and one that sets its own stroke only.
  const std::string marker =
      StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 10 10]/Resources<<>>", "0 0 10 10 re B");
  const std::string stroked = StreamObject(
      "/Type/XObject/Subtype/Form/BBox[0 0 20 20]/Resources<<>>", "0 1 0 RG 0 0 20 20 re B");
  // The page sets blue for fills and red for strokes, draws the marker, then changes the fill to
  // gray and draws the second form. The marker paints in both of the caller's colours, the second
  // form just in the fill.
  PDDoc doc = Open(OnePage("0 0 1 rg 1 0 0 RG /M Do 0.5 g /S Do", "/XObject<</M 5 0 R/S 6 0 R>>",
                           {marker, stroked}));
  const std::string page = Convert(doc);
  // The two forms as written, told apart by their boxes.
  std::string marker_text, stroked_text;
  const CosDict xobjects =
      CosDict(PDDocGetPageObjByNum(doc, 0)).FindDict(atoms::Resources).FindDict(atoms::XObject);
  ASSERT_TRUE(xobjects);
  for (const CosEntry entry : xobjects) {
    const CosStream stream = entry.value.AsStream();
    const Bytes data = stream.ReadAll();
    // The widths of the boxes are 10 and 20, so 15 tells the two forms apart without relying on
    // their names or order.
    const bool small = stream.FindArray(atoms::BBox)[2].AsNumber().value_or(0) < 15;
    (small ? marker_text : stroked_text).assign(data.begin(), data.end());
  }
  ASSERT_FALSE(marker_text.empty());
  ASSERT_FALSE(stroked_text.empty());
  // The caller's colours are converted where the caller sets them...
  EXPECT_EQ(page.find(" rg"), std::string::npos) << page;
  EXPECT_EQ(page.find(" RG"), std::string::npos) << page;
  EXPECT_EQ(page.find(" g "), std::string::npos) << page;
  // ...and a form that sets none paints in them, not in a black of its own.
  EXPECT_EQ(marker_text.find("sc"), std::string::npos) << marker_text;
  EXPECT_EQ(marker_text.find(" k"), std::string::npos) << marker_text;
  EXPECT_EQ(marker_text.find(" K"), std::string::npos) << marker_text;
  // The colour a form sets is converted; the one it does not set stays the caller's.
  EXPECT_EQ(stroked_text.find(" RG"), std::string::npos) << stroked_text;
  // The stroke may be written with a colour space or with the CMYK operator, and the test accepts
  // either.
  EXPECT_TRUE(stroked_text.find("SC") != std::string::npos ||
              stroked_text.find(" K") != std::string::npos)
      << stroked_text;
  EXPECT_EQ(stroked_text.find("sc"), std::string::npos) << stroked_text;
  EXPECT_EQ(stroked_text.find(" k"), std::string::npos) << stroked_text;
}

// The form fills in red inside q and Q, and then again with the fill it started with. That second
// colour has to be written as a CMYK one: neither an RGB nor a gray operator may be left in the
// form.
TEST_F(PageConversion, AFormThatSetsAColourSomewhereWritesItsInitialOneInTheDestination) {
  // Once a form sets its fill, it can only give the initial one back as a colour of its own.
  const std::string text =
      ConvertedFormText("0 0 1 rg /F Do", "q 1 0 0 rg 0 0 5 5 re f Q 0 0 10 10 re f");
  EXPECT_EQ(text.find(" rg"), std::string::npos) << text;
  EXPECT_EQ(text.find(" g"), std::string::npos) << text;
  EXPECT_NE(text.find(" k"), std::string::npos) << text;
}

// Kept gray on an aliased plate has to be turned round from light to ink. For images this is done
// in the Decode array, so the samples stay as they are; for an Indexed space it is done in the
// table.
TEST_F(PageConversion, KeptGrayImagesAndIndicesGoOnThePlateOfTheBlackInksAlias) {
  const std::string resources = std::string("/ColorSpace<</Au") + kGold +
                                "/Ig[/Indexed/DeviceGray 1<20FF>]>>/XObject<</A 5 0 R/B 6 0 R>>";
  const std::string image =
      "/Type/XObject/Subtype/Image/Width 2/Height 1/ColorSpace/DeviceGray"
      "/BitsPerComponent 8";
  CCActionRec black = Ink("Black", "Gold", true);
  CCActionRec gold = Ink("Gold");
  inks = {black, gold};
  action.action = kCCActionPreserve;
  // The page uses gold once, so that it may have an ink action, then an Indexed gray, two image
  // XObjects and an inline image. The two XObjects have the same samples and differ in their
  // Decode.
  PDDoc doc = Open(
      OnePage("/Au cs 1 sc 0 0 1 1 re f /Ig cs 0 sc 0 0 10 10 re f q 10 0 0 10 0 0 cm /A Do /B Do "
              "BI /W 2 /H 1 /CS /G /BPC 8 ID \x10\x20 EI Q",
              resources,
              {StreamObject(image, std::string("\x00\xFF", 2)),
               StreamObject(image + "/Decode[0.2 0.8]", std::string("\x00\xFF", 2))}));
  const std::string content = Convert(doc);
  const CosDict page = PDDocGetPageObjByNum(doc, 0);
  std::set<std::vector<double>> decodes;
  for (const CosEntry entry : page.FindDict(atoms::Resources).FindDict(atoms::XObject)) {
    const CosStream converted = entry.value.AsStream();
    EXPECT_TRUE(converted.FindArray(atoms::ColorSpace)[1].IsName(Intern("Gold")));
    std::vector<double> decode;
    for (const CosValue each : converted.FindArray(atoms::Decode))
      decode.push_back(std::round(each.AsNumber().value_or(-1) * 1000) / 1000);
    // A set, because the order of the images in the resources is not given. The default 0 to 1
    // must become 1 to 0, and 0.2 to 0.8 must become 0.8 to 0.2.
    decodes.insert(decode);
    EXPECT_EQ(converted.ReadAll().size(), 2u);  // the samples stay
  }
  EXPECT_EQ(decodes, (std::set<std::vector<double>>{{1, 0}, {0.8, 0.2}}));
  // The inline image too, made again from its samples, and inline still.
  EXPECT_EQ(page.FindDict(atoms::Resources).FindDict(atoms::XObject).Count(), 2);
  const ImageData inline_image = OnlyImage(doc);
  ASSERT_TRUE(inline_image.space.IsArray()) << content;
  EXPECT_TRUE(inline_image.space.AsArray()[1].IsName(Intern("Gold")));
  EXPECT_EQ(inline_image.samples, "\x10\x20");
  // The inline image had no Decode array and must get 1 to 0, the same turn as the XObject without
  // one.
  EXPECT_EQ(inline_image.decode, (std::vector<double>{1, 0}));
  // The index keeps its entry, whose gray levels became tints: <20FF> is printed as <DF00>.
  int indexed = 0;
  for (const CosEntry entry : page.FindDict(atoms::Resources).FindDict(atoms::ColorSpace)) {
    const CosArray array = entry.value.AsArray();
    if (!array[0].IsName(Intern("Indexed"))) continue;
    ++indexed;
    EXPECT_TRUE(array[1].AsArray()[1].IsName(Intern("Gold")));
    const CosValue table = array[3];
    // A lookup table may be a string or a stream, and the writer may choose either, so the bytes
    // are taken from whichever is there.
    const Bytes bytes = table.IsStream() ? table.AsStream().ReadAll() : Bytes();
    const std::string text = table.IsStream() ? std::string(bytes.begin(), bytes.end())
                                              : std::string(table.AsString().value_or(""));
    // Each table byte is taken from 255: 0x20 gives 0xDF, and 0xFF gives 0x00.
    EXPECT_EQ(text, std::string("\xDF\x00", 2));
  }
  EXPECT_EQ(indexed, 1) << content;
}

// When a spot matches through its alternate, the plate stays and what lies beneath it is rebuilt.
// Under the converting action the alternate becomes DeviceCMYK; under the plain DeviceN action it
// stays DeviceRGB, and the attributes of the NChannel space are dropped.
TEST_F(PageConversion, SpotsMatchedThroughTheirAlternateAreRebuilt) {
  const std::string gold =
      "/Gold/DeviceRGB<</FunctionType 2/Domain[0 1]/C0[1 1 1]/C1[1 0.8 0]/N 1>>";
  // A DeviceN array with a fifth element: the attributes, which hold a Separation for Gold with an
  // alternate of its own. That inner alternate has to follow the outer one.
  const std::string nchannel =
      "[/DeviceN[/Gold/Silver]/DeviceRGB 7 0 R<</Subtype/NChannel/Colorants<</Gold[/Separation" +
      gold + "]>>>>]";
  const std::string function =
      StreamObject("/FunctionType 4/Domain[0 1 0 1]/Range[0 1 0 1 0 1]", "{pop pop 0 0 0}");
  const std::string image = "/Type/XObject/Subtype/Image/Width 2/Height 1/ColorSpace[/Separation" +
                            gold + "]/BitsPerComponent 8";
  action.csAttrsAny = kCCCsAlternate;
  const struct {
    uint32_t action;
    const char* alternate;  // of the spaces that the page uses then
  } cases[] = {{kCCActionConvert, "DeviceCMYK"}, {kCCActionPlainDeviceN, "DeviceRGB"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    action.action = c.action;
    // The list makes the image object 5, the NChannel space 6 and its tint transform 7, as the
    // references in the strings expect.
    PDDoc doc =
        Open(OnePage("/N cs 0.5 1 sc 0 0 10 10 re f q 10 0 0 10 0 0 cm /A Do Q",
                     "/ColorSpace<</N 6 0 R>>/XObject<</A 5 0 R>>",
                     {StreamObject(image, std::string("\x00\xFF", 2)), nchannel, function}));
    Convert(doc);
    const CosStream converted = OnlyResource(doc, atoms::XObject).AsStream();
    const CosArray image_space = converted.FindArray(atoms::ColorSpace);
    if (c.action == kCCActionConvert) {
      EXPECT_TRUE(image_space[2].IsName(atoms::DeviceCMYK));
      EXPECT_EQ(converted.ReadAll().size(), 2u);  // tints stay tints
    }
    const CosDict spaces = CosDict(PDDocGetPageObjByNum(doc, 0))
                               .FindDict(atoms::Resources)
                               .FindDict(atoms::ColorSpace);
    // The image's space is named there too.
    CosArray device_n;
    for (const CosEntry entry : spaces)
      if (entry.value.AsArray()[0].IsName(Intern("DeviceN"))) device_n = entry.value.AsArray();
    // Five elements with the attributes, four without them.
    ASSERT_EQ(device_n.size(), c.action == kCCActionConvert ? 5 : 4);
    EXPECT_TRUE(device_n[2].IsName(Intern(c.alternate)));
    if (c.action == kCCActionConvert) {
      // The NChannel attributes stay, their colourant over the destination too.
      const CosArray colorant =
          device_n[4].AsDict().FindDict(Intern("Colorants")).FindArray(Intern("Gold"));
      EXPECT_TRUE(colorant[2].IsName(atoms::DeviceCMYK));
    }
  }
}

// The colour of an uncoloured pattern goes through the same choices as a fill: colour action, ink
// action and alias. Each row puts another space beneath the Pattern space and says what the space
// and the numbers before /P must become.
TEST_F(PageConversion, UncolouredPatternsTakeTheirColourThroughTheInks) {
  const std::string pattern = StreamObject(
      "/PatternType 1/PaintType 2/TilingType 1/BBox[0 0 4 4]/XStep 4/YStep 4/Resources<<>>",
      "0 0 2 2 re f");
  const std::string gold =
      "[/Separation/Gold/DeviceCMYK<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 0.2 0.8 0]/N "
      "1>>]";
  const std::string silver =
      "[/Separation/Silver/DeviceCMYK<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0.1 0.1 0.1 "
      "0.2]/N 1>>]";
  CCActionRec black = Ink("Black", "Gold", true);
  CCActionRec gold_ink = Ink("Gold");
  CCActionRec aliased_gold = gold_ink;
  aliased_gold.inkAlias = Intern("Silver");
  CCActionRec silver_ink = gold_ink;
  silver_ink.inkName = Intern("Silver");
  CCActionRec copper_ink = gold_ink;
  copper_ink.inkName = Intern("Copper");
  // With three tints on the stack, 0 is pushed and 4 1 roll moves it to the bottom, giving 0,
  // Gold, Silver, Copper as the four CMYK values.
  const std::string tint =
      StreamObject("/FunctionType 4/Domain[0 1 0 1 0 1]/Range[0 1 0 1 0 1 0 1]", "{0 4 1 roll}");
  // A null in "becomes" means that the space stays as it was, an array of four elements. The last
  // member has a default, so that just the row about a colour action that does not match needs to
  // name it. In the DeviceN row, Gold 0.5 and Silver 0.3 share a plate, which takes the larger
  // value.
  const struct {
    const char* under;
    const char* value;
    uint32_t action;
    std::vector<CCActionRec> inks;
    const char* becomes;  // element 1 of the new Pattern space: a name, or a Separation's ink
    const char* content;  // and the value in the content
    uint32_t spaces = ~uint32_t{kCCCsAlternate};  // csAttrsAny
  } cases[] = {
      {"/DeviceGray", "0.25", kCCActionPreserve, {black, gold_ink}, "Gold", "0.75 /P"},
      {"/DeviceGray", "0.25", kCCActionConvert, {}, "DeviceCMYK", "0 0 0 0.75 /P"},
      // A spot without an ink action goes into the destination.
      {gold.c_str(), "0.5", kCCActionConvert, {}, "DeviceCMYK", "0 0.1 0.4 0 /P"},
      {gold.c_str(), "0.5", kCCActionPreserve, {gold_ink}, nullptr, "0.5 /P"},
      // Gold prints on the Silver plate.
      {"[/DeviceN[/Gold/Silver/Copper]/DeviceCMYK 6 0 R]",
       "0.5 0.3 0.2",
       kCCActionPreserve,
       {aliased_gold, silver_ink, copper_ink},
       "DeviceN",
       "0.5 0.2 /P"},
      // A spot that no colour action takes, kept by its ink, prints on its alias's plate.
      {gold.c_str(),
       "0.5",
       kCCActionConvert,
       {aliased_gold, silver_ink},
       "Silver",
       "0.5 /P",
       kCCCsRGB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.under << " " << c.action);
    // The page uses Gold and Silver, so that they may have ink actions.
    PDDoc doc =
        Open(OnePage(std::string("/Au cs 1 sc 0 0 1 1 re f /Ag cs 1 sc 0 0 1 1 re f /PC cs ") +
                         c.value + " /P scn 0 0 10 10 re f",
                     std::string("/ColorSpace<</Au ") + gold + "/Ag" + silver + "/PC[/Pattern" +
                         c.under + "]>>/Pattern<</P 5 0 R>>",
                     {pattern, tint}));
    action.action = c.action;
    action.csAttrsAny = c.spaces;
    inks = c.inks;
    const std::string content = Convert(doc);
    EXPECT_NE(content.find(c.content), std::string::npos) << content;
    const CosArray space = PatternSpaceOf(doc);
    ASSERT_TRUE(space) << content;
    if (!c.becomes) {
      EXPECT_EQ(space[1].AsArray().size(), 4);
      continue;
    }
    const CosValue under = space[1];
    const CosArray array = under.AsArray();
    // One name stands for the space: the device space itself, the ink of a Separation, or the word
    // DeviceN, whose second element is an array of names and not a name.
    const KSAtom name = under.IsName()      ? *under.AsName()
                        : array[1].IsName() ? *array[1].AsName()
                                            : *array[0].AsName();
    EXPECT_EQ(AtomName(name), c.becomes);
  }
}

// A converted image is written through the filters of its source, in their order, and without
// its decoding parameters, which described the old samples.
TEST_F(PageConversion, AConvertedImageKeepsTheFiltersOfItsSource) {
  const std::string rgb("\xFF\0\0\0\0\xFF", 6);
  // Run-length data: the byte 5 announces six literal bytes, the two RGB pixels, and 0x80 ends the
  // data.
  const std::string run_length = "\x05" + rgb + "\x80";
  // Writes two hex digits for each byte and ends with the > that closes ASCIIHex data. The cast to
  // an unsigned byte keeps the shift from seeing a negative number for 0xFF.
  const auto hex = [](const std::string& bytes) {
    std::string text;
    for (const char byte : bytes) {
      const auto value = static_cast<uint8_t>(byte);
      text += "0123456789ABCDEF"[value >> 4], text += "0123456789ABCDEF"[value & 15];
    }
    return text + '>';
  };
  const struct {
    const char* entries;
    std::string data;
    const char* filters;
  } cases[] = {
      {"", rgb, ""},
      {"/Filter/ASCIIHexDecode", hex(rgb), "ASCIIHexDecode"},
      {"/Filter[/ASCIIHexDecode]", hex(rgb), "ASCIIHexDecode"},
      {"/Filter/RunLengthDecode", run_length, "RunLengthDecode"},
      {"/Filter[/ASCIIHexDecode/RunLengthDecode]", hex(run_length),
       "ASCIIHexDecode RunLengthDecode"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries);
    const std::string image =
        ImageObject(2, 1, std::string("/ColorSpace/DeviceRGB") + c.entries, c.data);
    PDDoc doc = Open(OnePage("q 10 0 0 10 0 0 cm /A Do Q", "/XObject<</A 5 0 R>>", {image}));
    Convert(doc);
    const CosStream converted = OnlyResource(doc, atoms::XObject).AsStream();
    // The filters must be the same names in the same order. Reading the samples afterwards shows
    // that the data were really encoded through them.
    EXPECT_EQ(FilterNames(converted), c.filters);
    EXPECT_FALSE(converted.Has(atoms::DecodeParms));
    EXPECT_TRUE(converted.Get(atoms::ColorSpace).IsName(atoms::DeviceCMYK));
    const Bytes samples = converted.ReadAll();
    ASSERT_EQ(samples.size(), 8u);
    // Each pixel has four bytes. Byte 1 is the magenta of the red pixel, and byte 4 the cyan of
    // the blue one.
    EXPECT_GT(samples[1], 160);  // red's magenta
    EXPECT_GT(samples[4], 160);  // blue's cyan
  }
}

// A JPEG image whose data are smaller than its dictionary says is drawn at the JPEG's size over
// the whole image, and is converted, or put on its plates, at that size too.
TEST_F(PageConversion, AJpegImageIsConvertedAtItsOwnSize) {
  // A red JPEG of 2 x 2 pixels: Gold alone as DeviceN colourants.
  Bytes jpeg;
  // The encoder writes into the byte buffer behind it. The data are complete after Close, so the
  // buffer is not used before that call has succeeded.
  StmPtr filter = DCTEncodeStmOpen(OpenMemoryWriter(jpeg), {.columns = 2, .rows = 2, .colors = 3});
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(filter->Write(std::string("\xFF\0\0", 3)));
  ASSERT_EQ(filter.Close(), kNoError);
  const std::string tint3 =
      StreamObject("/FunctionType 4/Domain[0 1 0 1 0 1]/Range[0 1 0 1 0 1 0 1]", "{0 4 1 roll}");
  const struct {
    const char* space;
    std::vector<CCActionRec> inks;
    size_t plates;
  } cases[] = {
      {"/DeviceRGB", {}, 4},
      {"[/DeviceN[/Gold/Silver/Copper]/DeviceCMYK 5 0 R]",
       {Ink("Gold", "Silver"), Ink("Silver"), Ink("Copper")},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.space);
    // The dictionary claims 16 x 4 pixels for a JPEG of 2 x 2. The result must give 2 for both
    // sizes.
    const std::string image = ImageObject(
        16, 4, std::string("/Filter/DCTDecode/ColorSpace") + c.space, std::string(AsChars(jpeg)));
    PDDoc doc = Open(OnePage("q 16 0 0 4 0 0 cm /A Do Q", "/XObject<</A 6 0 R>>", {tint3, image}));
    inks = c.inks;
    action.action = c.inks.empty() ? kCCActionConvert : kCCActionPreserve;
    Convert(doc);
    const CosStream converted = OnlyResource(doc, atoms::XObject).AsStream();
    ASSERT_TRUE(converted);
    EXPECT_EQ(FilterNames(converted), "DCTDecode");
    EXPECT_EQ(converted.FindInt(atoms::Width), 2);
    EXPECT_EQ(converted.FindInt(atoms::Height), 2);
    const Bytes samples = converted.ReadAll();
    // Four pixels with one byte for each plate: 16 bytes in CMYK and 8 on two plates.
    EXPECT_EQ(samples.size(), 4 * c.plates);
    for (size_t i = 0; i < samples.size(); ++i) {
      // Red's magenta, or Gold on its alias plate, in every pixel.
      const size_t strong = c.plates == 4 ? 1 : 0;
      if (i % c.plates == strong) {
        // A wide margin below 255, since JPEG does not keep exact values.
        EXPECT_GT(samples[i], 160) << i;
      }
    }
  }
}

// The destination differs from the colours inside the code stream, so the image is decoded,
// converted and encoded again. The filter list has to stay the same, also with another filter in
// front.
TEST_F(PageConversion, JpegTwoThousandImagesAreEncodedAgainInTheDestination) {
  const std::string raw = LosslessJpx(2, 1, 3, 8, jpx::kSRgb, std::string("\xFF\0\0\0\0\xFF", 6));
  ASSERT_FALSE(raw.empty());
  std::string hex;
  for (const uint8_t byte : AsBytes(raw))
    hex += "0123456789ABCDEF"[byte >> 4], hex += "0123456789ABCDEF"[byte & 15];
  hex += '>';
  const struct {
    const char* entries;
    const std::string& data;
    const char* filters;
  } cases[] = {
      // With a space of its own, and with the code stream's.
      {"/Filter/JPXDecode/ColorSpace/DeviceRGB", raw, "JPXDecode"},
      {"/Filter/JPXDecode", raw, "JPXDecode"},
      // Behind another filter, the code stream still tells its colours and depth.
      {"/Filter[/ASCIIHexDecode/JPXDecode]", hex, "ASCIIHexDecode JPXDecode"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries);
    // Built without the helper for images, because that one writes a BitsPerComponent. Here the
    // dictionary gives no depth, and two of the rows give no colour space either, so both must
    // come from the code stream.
    const std::string image = StreamObject(
        std::string("/Type/XObject/Subtype/Image/Width 2/Height 1") + c.entries, c.data);
    PDDoc doc = Open(OnePage("q 10 0 0 10 0 0 cm /A Do Q", "/XObject<</A 5 0 R>>", {image}));
    Convert(doc);
    const CosStream converted = OnlyResource(doc, atoms::XObject).AsStream();
    EXPECT_EQ(FilterNames(converted), c.filters);
    EXPECT_TRUE(converted.Get(atoms::ColorSpace).IsName(atoms::DeviceCMYK));
    const Bytes samples = converted.ReadAll();
    ASSERT_EQ(samples.size(), 8u);
    EXPECT_GT(samples[1], 160);  // red's magenta
    EXPECT_GT(samples[4], 160);  // blue's cyan
  }
}

// The blending space of the page's transparency group follows a gray destination, while it stays
// DeviceRGB for the press profile. The group's other entries, such as I, must survive the change.
TEST_F(PageConversion, AGrayPageIsBlendedInGray) {
  KCEProfile gray = nullptr;
  ASSERT_EQ(KCProfileFromCode(&gray, kKCProfileSRGBGray), kKCNoError);
  for (const bool to_gray : {true, false}) {
    SCOPED_TRACE(to_gray);
    PDDoc doc = Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>",
                              "<</Type/Pages/MediaBox[0 0 100 100]/Count 1/Kids[3 0 R]>>",
                              "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Resources<<>>"
                              "/Group<</S/Transparency/CS/DeviceRGB/I true>>>>",
                              StreamObject("", "1 0 0 rg 0 0 10 10 re f")}));
    action.destProfile = to_gray ? gray : press;
    Convert(doc);
    const CosDict group = CosDict(PDDocGetPageObjByNum(doc, 0)).FindDict(atoms::Group);
    EXPECT_TRUE(group.Get(atoms::CS).IsName(to_gray ? atoms::DeviceGray : atoms::DeviceRGB));
    EXPECT_EQ(group.FindBool(Intern("I")), true);
  }
  KCUnReferenceProfile(gray);
}

// Several colourants may land on one plate. The plate then takes the largest of their tints, and
// the space shrinks to the plates that are left: two plates give a DeviceN space, and a single one
// gives a Separation.
TEST_F(PageConversion, DeviceNColoursGoOnTheirAliasPlates) {
  const std::string tint3 =
      StreamObject("/FunctionType 4/Domain[0 1 0 1 0 1]/Range[0 1 0 1 0 1 0 1]", "{0 4 1 roll}");
  // Pushing two zeros and rolling the four values by two gives 0, 0, Gold, Silver.
  const std::string tint2 =
      StreamObject("/FunctionType 4/Domain[0 1 0 1]/Range[0 1 0 1 0 1 0 1]", "{0 0 4 2 roll}");
  const std::string resources =
      "/ColorSpace<</S[/Separation/Silver/DeviceCMYK<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]"
      "/C1[0 0 0 0.4]/N 1>>]/Three[/DeviceN[/Gold/Silver/Copper]/DeviceCMYK 5 0 R]"
      "/Two[/DeviceN[/Gold/Silver]/DeviceCMYK 6 0 R]>>";
  const auto ink = [](const char* name, const char* alias) {
    CCActionRec record{};
    record.inkName = Intern(name);
    record.inkAlias = alias ? Intern(alias) : KSAtomNull;
    return record;
  };
  inks = {ink("Gold", "Silver"), ink("Silver", nullptr), ink("Copper", nullptr)};
  action.action = kCCActionPreserve;
  PDDoc doc =
      Open(OnePage("/S cs 1 sc 0 0 1 1 re f /Three cs 0.5 0.3 0.2 scn 0 0 10 10 re f "
                   "/Two cs 0.25 0.75 scn 0 0 5 5 re f",
                   resources, {tint3, tint2}));
  const std::string content = Convert(doc);
  // Gold and Silver print on the Silver plate, with the larger of their tints.
  EXPECT_NE(content.find("cs 0.5 0.2 "), std::string::npos) << content;
  EXPECT_NE(content.find("cs 0.75 "), std::string::npos) << content;
  // A set of texts, family first and colourants after it. The Silver space that the page had and
  // the one made for the pair give the same text and count once.
  std::set<std::string> spaces;
  for (const CosEntry entry : CosDict(PDDocGetPageObjByNum(doc, 0))
                                  .FindDict(atoms::Resources)
                                  .FindDict(atoms::ColorSpace)) {
    const CosArray array = entry.value.AsArray();
    std::string text(AtomName(*array[0].AsName()));
    const auto add = [&](CosValue name) { text += " " + std::string(AtomName(*name.AsName())); };
    // The second element is an array of names in a DeviceN space and a single name in a
    // Separation.
    if (array[1].IsArray()) {
      for (const CosValue name : array[1].AsArray()) add(name);
    } else {
      add(array[1]);
    }
    spaces.insert(text);
  }
  EXPECT_EQ(spaces, (std::set<std::string>{"Separation Silver", "DeviceN Silver Copper"}));

  // An image's samples go onto the plates the same way.
  const std::string image = StreamObject(
      "/Type/XObject/Subtype/Image/Width 2/Height 1/BitsPerComponent 8/ColorSpace"
      "[/DeviceN[/Gold/Silver/Copper]/DeviceCMYK 5 0 R]",
      std::string("\x80\x40\x10\x20\xF0\x00", 6));
  doc = Open(OnePage("/S cs 1 sc 0 0 1 1 re f q 10 0 0 10 0 0 cm /A Do Q",
                     resources + "/XObject<</A 7 0 R>>", {tint3, tint2, image}));
  Convert(doc);
  const CosStream converted = OnlyResource(doc, atoms::XObject).AsStream();
  const CosArray image_space = converted.FindArray(atoms::ColorSpace);
  ASSERT_TRUE(image_space[0].IsName(Intern("DeviceN")));
  EXPECT_EQ(image_space[1].AsArray().size(), 2);
  const Bytes samples = converted.ReadAll();
  // The first pixel 80 40 10 becomes 80 10, and the second 20 F0 00 becomes F0 00: the larger of
  // the first two samples, then Copper's.
  EXPECT_EQ(std::string(samples.begin(), samples.end()), std::string("\x80\x10\xF0\x00", 4));
}

// Decalibration takes a Separation's alternate to its device space, while a DeviceN colour goes
// as its inks ask: kept with kept inks, else into the destination.
TEST_F(PageConversion, DecalibrationTakesOnlySeparationsToTheirDeviceAlternate) {
  const std::string profile =
      StreamObject("/N 3", ReadFile("/usr/share/color/icc/ghostscript/srgb.icc"));
  const std::string tint = "<</FunctionType 2/Domain[0 1]/C0[1 1 1]/C1[0.5 0.5 0.5]/N 1>>";
  // The tint transform and the ICC alternate are the same in the three rows. A Separation gets
  // DeviceRGB in place of the profile, a DeviceN space whose ink is kept stays over the profile,
  // and one whose ink has no record goes to CMYK, which leaves no colour space in the resources.
  const struct {
    const char* space;
    bool silver_kept;
    const char* alternate;  // of the space written, or "" for none
    const char* has;
  } cases[] = {
      {"Separation/Silver", false, "DeviceRGB", "cs 0.4 "},
      {"DeviceN[/Silver]", true, "ICCBased", "cs 0.4 "},
      {"DeviceN[/Silver]", false, "", " k"},
  };
  action.action = kCCActionDecalibrate;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.space << " " << c.silver_kept);
    inks.clear();
    if (c.silver_kept) inks = {Ink("Silver")};
    reported = {};
    PDDoc doc = Open(
        OnePage("/Ag cs 0.4 scn 0 0 10 10 re f",
                "/ColorSpace<</Ag[/" + std::string(c.space) + "[/ICCBased 5 0 R]" + tint + "]>>",
                {profile}));
    const std::string content = Convert(doc);
    EXPECT_NE(content.find(c.has), std::string::npos) << content;
    std::string alternate;
    for (const CosEntry entry : CosDict(PDDocGetPageObjByNum(doc, 0))
                                    .FindDict(atoms::Resources)
                                    .FindDict(atoms::ColorSpace)) {
      const CosValue written = entry.value.AsArray()[2];
      // The alternate is a name for a device space and an array for an ICCBased one; in the second
      // case its first element is the name wanted. The string stays empty when the loop finds no
      // space.
      alternate = AtomName(*(written.IsArray() ? written.AsArray()[0] : written).AsName());
    }
    EXPECT_EQ(alternate, c.alternate);
    // The report names the action that matched, decalibration, in the third row too, where the
    // colour ended in the destination.
    EXPECT_EQ(reported.last_action, uint32_t{kCCActionDecalibrate});
  }
}

// More plates than a colour record holds: the values go into a DeviceN colours object.
TEST_F(PageConversion, DeviceNColoursOfManyPlatesGoOnTheirAliasPlates) {
  // Nine values come in and nine are popped, so the alternate is white for any tint. The test is
  // about the values on the plates and not about how they look.
  const std::string tint = StreamObject(
      "/FunctionType 4/Domain[0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1]"
      "/Range[0 1 0 1 0 1 0 1]",
      "{pop pop pop pop pop pop pop pop pop 0 0 0 0}");
  const std::string resources =
      "/ColorSpace<</Nine[/DeviceN[/A/B/C/D/E/F/G/H/Gold]/DeviceCMYK 5 0 R]>>";
  inks.clear();
  // Gold, the ninth colourant, prints on the plate of A; the other eight have plates of their own.
  // The first plate must get the larger of 0.1 and 0.9, and the rest keep their order.
  for (const char* name : {"A", "B", "C", "D", "E", "F", "G", "H", "Gold"}) {
    CCActionRec record{};
    record.inkName = Intern(name);
    record.inkAlias = std::string_view(name) == "Gold" ? Intern("A") : KSAtomNull;
    inks.push_back(record);
  }
  action.action = kCCActionPreserve;
  PDDoc doc = Open(OnePage("/Nine cs 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 0.9 scn 0 0 10 10 re f",
                           resources, {tint}));
  const std::string content = Convert(doc);
  // Gold prints on the plate of A, with the larger of their tints.
  EXPECT_NE(content.find("cs 0.9 0.2 0.3 0.4 0.5 0.6 0.7 0.8 "), std::string::npos) << content;
}

// An uncoloured pattern's DeviceN colour goes onto its alias plates too, past the seven values
// that a colour record holds.
TEST_F(PageConversion, PatternColoursOfManyPlatesGoOnTheirAliasPlates) {
  const std::string pattern = StreamObject(
      "/PatternType 1/PaintType 2/TilingType 1/BBox[0 0 4 4]/XStep 4/YStep 4/Resources<<>>",
      "0 0 2 2 re f");
  const char* const names[] = {"A", "B", "C", "D", "E", "F", "G", "H"};
  // Seven plates just fill a colour record, and eight go past it. With Gold added, the source has
  // eight or nine colourants.
  for (const int plates : {7, 8}) {
    SCOPED_TRACE(plates);
    std::string colorants, domain, pops, value, expected = "cs 0.9";
    // The pieces of the source are put together for this number of plates: a name, a domain, a pop
    // and the tint 0.5 for each. Gold's own parts are added in the strings below. The expected
    // text starts with Gold's 0.9 on the first plate, so the loop adds 0.5 from the second plate
    // on.
    for (int i = 0; i < plates; ++i) {
      colorants += std::string("/") + names[i];
      domain += "0 1 ";
      pops += "pop ";
      value += "0.5 ";
      if (i > 0) expected += " 0.5";
    }
    const std::string tint =
        StreamObject("/FunctionType 4/Domain[" + domain + "0 1]/Range[0 1 0 1 0 1 0 1]",
                     "{" + pops + "pop 0 0 0 0}");
    inks.clear();
    // Goes one step past the plates: the last record is Gold, with A as its alias.
    for (int i = 0; i <= plates; ++i) {
      CCActionRec record{};
      record.inkName = Intern(i < plates ? names[i] : "Gold");
      record.inkAlias = i == plates ? Intern("A") : KSAtomNull;
      inks.push_back(record);
    }
    action.action = kCCActionPreserve;
    PDDoc doc = Open(OnePage("/PC cs " + value + "0.9 /P scn 0 0 10 10 re f",
                             "/ColorSpace<</PC[/Pattern[/DeviceN[" + colorants +
                                 "/Gold]/DeviceCMYK 5 0 R]]>>/Pattern<</P 6 0 R>>",
                             {tint, pattern}));
    const std::string content = Convert(doc);
    // Gold prints on the plate of A, with the larger of their tints.
    EXPECT_NE(content.find(expected + " /P"), std::string::npos) << content;
    const CosArray space = PatternSpaceOf(doc);
    ASSERT_TRUE(space) << content;
    const CosArray under = space[1].AsArray();
    ASSERT_TRUE(under) << content;
    EXPECT_TRUE(under[0].IsName(atoms::DeviceN));
    // One colourant fewer than in the source, since Gold no longer has a plate of its own.
    EXPECT_EQ(under[1].AsArray().size(), plates);
  }
}

// A converted pattern colour is read whole: values past the record's seven count as the others do.
TEST_F(PageConversion, APatternColourOfManyComponentsConvertsAsAPlainOne) {
  // Each "exch pop" drops the value below the top, so after eight of them just the ninth tint is
  // left. Three zeros are pushed, and 4 -1 roll brings the tint back to the top: 0, 0, 0, t.
  const std::string tint = StreamObject(
      "/FunctionType 4/Domain[0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1]/Range[0 1 0 1 0 1 0 1]",
      "{exch pop exch pop exch pop exch pop exch pop exch pop exch pop exch pop 0 0 0 4 -1 roll}");
  const std::string pattern = StreamObject(
      "/PatternType 1/PaintType 2/TilingType 1/BBox[0 0 4 4]/XStep 4/YStep 4/Resources<<>>",
      "0 0 2 2 re f");
  const std::string nine = "[/DeviceN[/A/B/C/D/E/F/G/H/I]/DeviceCMYK 5 0 R]";
  const std::string values = " 0 0 0 0 0 0 0 0 0.9 ";
  PDDoc plain = Open(
      OnePage("/N cs" + values + "scn 0 0 10 10 re f", "/ColorSpace<</N" + nine + ">>", {tint}));
  // The same nine values as a plain fill give the reference. The test does not fix the numbers
  // themselves, which depend on the profile.
  const std::string converted = Convert(plain);
  const size_t k = converted.find(" k");
  ASSERT_NE(k, std::string::npos) << converted;
  const std::string cmyk = converted.substr(0, k);
  // The ninth tint, 0.9, is the one that inks anything. If values past the seventh were lost, the
  // result would be no ink, and comparing two equally wrong results would prove nothing.
  EXPECT_NE(cmyk, "0 0 0 0") << converted;
  PDDoc patterned = Open(OnePage("/PC cs" + values + "/P scn 0 0 10 10 re f",
                                 "/ColorSpace<</PC[/Pattern" + nine + "]>>/Pattern<</P 6 0 R>>",
                                 {tint, pattern}));
  const std::string content = Convert(patterned);
  EXPECT_NE(content.find("cs " + cmyk + " /P"), std::string::npos) << content << "\n" << converted;
}

// A colour key names samples: it is read through the image's Decode array before it is converted.
TEST_F(PageConversion, AColourKeyIsReadThroughTheDecodeArray) {
  const struct {
    const char* decode;
    int most;  // the largest value of the converted key
  } cases[] = {{"", 255}, {"/Decode[1 0]", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.decode);
    // The key holds sample 0: black as it stands, white through [1 0].
    const std::string image =
        StreamObject(std::string("/Type/XObject/Subtype/Image/Width 2/Height 1/ColorSpace"
                                 "/DeviceGray/BitsPerComponent 8/Mask[0 0]") +
                         c.decode,
                     std::string("\x00\xFF", 2));
    PDDoc doc = Open(OnePage("q 10 0 0 10 0 0 cm /A Do Q", "/XObject<</A 5 0 R>>", {image}));
    Convert(doc);
    const CosStream converted = OnlyResource(doc, atoms::XObject).AsStream();
    ASSERT_TRUE(converted);
    const CosArray mask = converted.FindArray(atoms::Mask);
    // A lowest and a highest value for each of the four inks.
    ASSERT_EQ(mask.size(), 8);
    int most = 0;
    // The largest number in the key tells the two cases apart: black needs at least one ink near
    // its full value, and white needs none. The margins leave room for rounding in the conversion.
    for (const CosValue value : mask) most = std::max(most, static_cast<int>(*value.AsNumber()));
    if (c.most == 0) {
      EXPECT_LE(most, 2);
    } else {
      EXPECT_GE(most, 200);
    }
  }
}

// 16-bit samples, a Decode array, a colour key and a soft mask's Matte go onto the plates too.
TEST_F(PageConversion, DeviceNImagesOfEveryDepthAndDecodeGoOnTheirAliasPlates) {
  const std::string tint3 =
      StreamObject("/FunctionType 4/Domain[0 1 0 1 0 1]/Range[0 1 0 1 0 1 0 1]", "{0 4 1 roll}");
  const std::string soft_mask = StreamObject(
      "/Type/XObject/Subtype/Image/Width 2/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray"
      "/Matte[0.5 0.3 0.2]",
      std::string("\xFF\x80", 2));
  inks = {Ink("Gold", "Silver"), Ink("Silver"), Ink("Copper")};
  action.action = kCCActionPreserve;
  const struct {
    const char* entries;
    std::string samples;
    std::string plates;
    std::vector<int> mask;  // empty: none written
  } cases[] = {
      {"/BitsPerComponent 16",
       std::string("\x80\x00\x40\x00\x10\x00\x20\x00\xF0\x00\x00\x00", 12),
       std::string("\x80\x10\xEF\x00", 4),
       {}},
      {"/BitsPerComponent 8/Decode[1 0 0 1 0 1]/Mask[0 0 0 255 0 255]",
       std::string("\x80\x40\x10\x20\xF0\x00", 6),
       std::string("\x7F\x10\xF0\x00", 4),
       {255, 255, 0, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries);
    const std::string image = StreamObject(
        std::string("/Type/XObject/Subtype/Image/Width 2/Height 1/SMask 7 0 R/ColorSpace"
                    "[/DeviceN[/Gold/Silver/Copper]/DeviceCMYK 5 0 R]") +
            c.entries,
        c.samples);
    PDDoc doc = Open(
        OnePage("q 10 0 0 10 0 0 cm /A Do Q", "/XObject<</A 6 0 R>>", {tint3, image, soft_mask}));
    Convert(doc);
    const CosStream converted = OnlyResource(doc, atoms::XObject).AsStream();
    ASSERT_TRUE(converted);
    const CosArray space = converted.FindArray(atoms::ColorSpace);
    ASSERT_TRUE(space && space[0].IsName(Intern("DeviceN")));
    EXPECT_EQ(space[1].AsArray().size(), 2);
    EXPECT_EQ(converted.FindInt(atoms::BitsPerComponent), 8);
    EXPECT_FALSE(converted.Has(atoms::Decode));
    const Bytes samples = converted.ReadAll();
    EXPECT_EQ(std::string(samples.begin(), samples.end()), c.plates);
    std::vector<int> mask;
    for (const CosValue value : converted.FindArray(atoms::Mask))
      mask.push_back(static_cast<int>(*value.AsNumber()));
    EXPECT_EQ(mask, c.mask);
    const CosArray matte = converted.Get(atoms::SMask).AsStream().FindArray(atoms::Matte);
    // The Matte 0.5 0.3 0.2 follows the same rule as a pixel: the larger of the first two, then
    // the third.
    ASSERT_EQ(matte.size(), 2);
    EXPECT_NEAR(*matte[0].AsNumber(), 0.5, 1e-6);
    EXPECT_NEAR(*matte[1].AsNumber(), 0.2, 1e-6);
  }
}

TEST_F(PageConversion, SpotImagesAndShadingsGoOnTheirAliasPlates) {
  const std::string gold =
      "[/Separation/Gold/DeviceRGB<</FunctionType 2/Domain[0 1]/C0[1 1 1]/C1[1 0.8 0]/N 1>>]";
  const std::string silver =
      "[/Separation/Silver/DeviceCMYK<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 0 0 0.4]/N "
      "1>>]";
  const std::string image = StreamObject(
      "/Type/XObject/Subtype/Image/Width 2/Height 1/BitsPerComponent 8/ColorSpace" + gold,
      std::string("\x00\xFF", 2));
  const std::string axial = "<</ShadingType 2/Coords[0 0 10 0]/ColorSpace" + gold +
                            "/Function<</FunctionType 2/Domain[0 1]/C0[0]/C1[1]/N 1>>>>";
  CCActionRec gold_ink{};
  gold_ink.inkName = Intern("Gold");
  gold_ink.inkAlias = Intern("Silver");
  CCActionRec silver_ink{};
  silver_ink.inkName = Intern("Silver");
  silver_ink.inkAlias = KSAtomNull;
  // Both rows end over DeviceCMYK, for different reasons. In the first, Gold's space gives way to
  // Silver's, which is over CMYK; in the second, Gold stays and its RGB alternate is taken to the
  // destination.
  const struct {
    uint32_t action;
    uint32_t spaces;  // csAttrsAny
    std::vector<CCActionRec> inks;
    const char* colorant;
    KSAtom alternate;
  } cases[] = {
      {kCCActionPreserve,
       ~uint32_t{kCCCsAlternate},
       {gold_ink, silver_ink},
       "Silver",
       atoms::DeviceCMYK},
      // Matched through its alternate, the spot stays and its alternate goes to the destination.
      {kCCActionConvert, kCCCsAlternate, {}, "Gold", atoms::DeviceCMYK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colorant);
    // The page also fills with Silver, so that the ink is in use and may have an action, and so
    // that its colour space is there to be found.
    PDDoc doc =
        Open(OnePage("/S cs 1 sc 0 0 1 1 re f q 10 0 0 10 0 0 cm /A Do Q /Sh sh",
                     "/ColorSpace<</S " + silver + ">>/XObject<</A 5 0 R>>/Shading<</Sh 6 0 R>>",
                     {image, axial}));
    action.action = c.action;
    action.csAttrsAny = c.spaces;
    inks = c.inks;
    Convert(doc);
    const CosStream converted = OnlyResource(doc, atoms::XObject).AsStream();
    const CosArray image_space = converted.FindArray(atoms::ColorSpace);
    EXPECT_EQ(AtomName(*image_space[1].AsName()), c.colorant);
    EXPECT_TRUE(image_space[2].IsName(c.alternate));
    // One byte for each of the two pixels: tints stay tints, whichever plate they print on.
    EXPECT_EQ(converted.ReadAll().size(), 2u);
    const CosDict shading = OnlyResource(doc, atoms::Shading).AsDict();
    const CosArray shading_space = shading.FindArray(atoms::ColorSpace);
    EXPECT_EQ(AtomName(*shading_space[1].AsName()), c.colorant);
    EXPECT_TRUE(shading_space[2].IsName(c.alternate));
    // The function is still the exponential one of the source. It gives tints, which do not
    // change, so there is no need to sample it.
    EXPECT_EQ(shading.FindDict(atoms::Function).FindInt(Intern("FunctionType")), 2);
  }
}

// Ink action 4 takes a spot image and a spot shading into the spot's alternate too.
TEST_F(PageConversion, SpotImagesAndShadingsOfInkActionFourGoIntoTheirAlternate) {
  const std::string gold =
      "[/Separation/Gold/DeviceRGB<</FunctionType 2/Domain[0 1]/C0[1 1 1]/C1[1 0.8 0]/N 1>>]";
  const std::string image = StreamObject(
      "/Type/XObject/Subtype/Image/Width 2/Height 1/BitsPerComponent 8/ColorSpace" + gold,
      std::string("\x00\xFF", 2));
  const std::string axial = "<</ShadingType 2/Coords[0 0 10 0]/ColorSpace" + gold +
                            "/Function<</FunctionType 2/Domain[0 1]/C0[0]/C1[1]/N 1>>>>";
  CCActionRec gold_ink{};
  gold_ink.inkName = Intern("Gold");
  gold_ink.inkAlias = KSAtomNull;
  gold_ink.action = kCCActionConvertInk;
  inks = {gold_ink};
  PDDoc doc = Open(OnePage("q 10 0 0 10 0 0 cm /A Do Q /Sh sh",
                           "/XObject<</A 5 0 R>>/Shading<</Sh 6 0 R>>", {image, axial}));
  Convert(doc);
  const CosStream converted = OnlyResource(doc, atoms::XObject).AsStream();
  EXPECT_TRUE(converted.Get(atoms::ColorSpace).IsName(atoms::DeviceRGB));
  const Bytes samples = converted.ReadAll();
  // Tint 0 gives 1, 1, 1 and so FF FF FF. Tint 1 gives 1, 0.8, 0, and 0.8 * 255 is 204, hence FF
  // CC 00.
  EXPECT_EQ(std::string(samples.begin(), samples.end()),
            std::string("\xFF\xFF\xFF\xFF\xCC\x00", 6));
  const CosDict shading = OnlyResource(doc, atoms::Shading).AsDict();
  EXPECT_TRUE(shading.Get(atoms::ColorSpace).IsName(atoms::DeviceRGB));
}

// The first colourant is read backwards by the Decode array. The new image has its samples already
// decoded, so it has no Decode array of its own.
TEST_F(PageConversion, AnInlineDeviceNImageIsReadThroughItsDecodeArrayOntoThePlates) {
  const std::string tint =
      StreamObject("/FunctionType 4/Domain[0 1 0 1]/Range[0 1 0 1 0 1 0 1]", "{0 0 4 2 roll}");
  inks = {Ink("Gold", "Silver"), Ink("Silver")};
  action.action = kCCActionPreserve;
  PDDoc doc = Open(
      OnePage("BI /W 2/H 1/BPC 8/CS/Two/D[1 0 0 1] ID " + Bytes8({0x10, 0x20, 0x70, 0x30}) + " EI",
              "/ColorSpace<</Two[/DeviceN[/Gold/Silver]/DeviceCMYK 5 0 R]>>", {tint}));
  Convert(doc);
  const ImageData image = OnlyImage(doc);
  ASSERT_TRUE(image.space.IsArray());
  EXPECT_TRUE(image.space.AsArray()[1].IsName(Intern("Silver")));
  EXPECT_TRUE(image.decode.empty());
  // Gold reads as 1 - t, and the plate takes the larger tint.
  EXPECT_EQ(image.samples, Bytes8({0xEF, 0x8F}));
}

// A kept gray shading has to change its function, since the gray it gives must become 1 minus that
// gray. The entries that say where the shading draws stay, for which each row names one to check.
TEST_F(PageConversion, AKeptGrayShadingGoesOnThePlateOfTheBlackInksAlias) {
  const std::string resources = std::string("/ColorSpace<</Au") + kGold + ">>/Shading<</Sh 5 0 R>>";
  // Gray 0, at the start (the first point), is full ink, and gray 1 at the end none.
  const struct {
    const char* name;
    std::string shading;
    KSAtom kept;  // an entry that says where it draws
  } kCases[] = {
      {"axial",
       "<</ShadingType 2/Coords[0 0 10 0]/Extend[true false]/ColorSpace/DeviceGray"
       "/Background[0.25]/Function<</FunctionType 2/Domain[0 1]/C0[0]/C1[1]/N 1>>>>",
       atoms::Coords},
      {"function-based",
       "<</ShadingType 1/Domain[0 10 0 10]/ColorSpace/DeviceGray/Background[0.25]"
       "/Function 6 0 R>>",
       atoms::Domain},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.name);
    CCActionRec black = Ink("Black", "Gold", true);
    CCActionRec gold = Ink("Gold");
    inks = {black, gold};
    action.action = kCCActionPreserve;
    PDDoc doc =
        Open(OnePage("/Au cs 1 sc 0 0 1 1 re f /Sh sh", resources,
                     {test.shading, StreamObject("/FunctionType 4/Domain[0 10 0 10]/Range[0 1]",
                                                 "{pop 10 div}")}));
    Convert(doc);
    const CosDict shading = OnlyResource(doc, atoms::Shading).AsDict();
    EXPECT_TRUE(shading.FindArray(atoms::ColorSpace)[1].IsName(Intern("Gold")));
    EXPECT_EQ(shading.FindArray(test.kept).size(), 4);
    // Extend exists in the axial row alone, so it is checked just there.
    if (test.kept == atoms::Coords) {
      EXPECT_EQ(shading.FindArray(Intern("Extend"))[0].AsBool(), true);
    }
    // A Background is a colour of the shading's space as well: gray 0.25 becomes tint 0.75.
    EXPECT_NEAR(shading.FindArray(atoms::Background)[0].AsNumber().value_or(0), 0.75, 1e-6);
    const CosStream tint = shading.FindStream(atoms::Function);
    ASSERT_TRUE(tint);
    const Bytes samples = tint.ReadAll();
    ASSERT_FALSE(samples.empty());
    // The new function is a table of samples. Its first byte is for gray 0 and must be full ink,
    // and its last is for gray 1 and must be none.
    EXPECT_EQ(samples[0], 255);
    EXPECT_EQ(samples[samples.size() - 1], 0);
  }
}

// The same pair of colourants on one plate is met in three more places: the table of an Indexed
// space, an inline image and a shading with a function and a Background.
TEST_F(PageConversion, IndexedInlineAndShadedDeviceNColoursGoOnTheirAliasPlates) {
  const std::string tint =
      StreamObject("/FunctionType 4/Domain[0 1 0 1]/Range[0 1 0 1 0 1 0 1]", "{0 0 4 2 roll}");
  const std::string pair = "[/DeviceN[/Gold/Silver]/DeviceCMYK 5 0 R]";
  const std::string axial = "<</ShadingType 2/Coords[0 0 10 0]/ColorSpace" + pair +
                            "/Background[0.25 0.5]"
                            "/Function<</FunctionType 2/Domain[0 1]/C0[0 1]/C1[1 0]/N 1>>>>";
  const std::string resources =
      "/ColorSpace<</IX[/Indexed" + pair + " 1<4080FF10>]/Two" + pair + ">>/Shading<</Sh 6 0 R>>";
  inks = {Ink("Gold", "Silver"), Ink("Silver")};
  action.action = kCCActionPreserve;
  // The tint transform is object 5 and the shading is object 6. The inline image names its space
  // Two from the page's resources.
  PDDoc doc = Open(OnePage("/IX cs 1 sc 0 0 1 1 re f BI /W 2/H 1/BPC 8/CS/Two ID " +
                               Bytes8({0x10, 0x20, 0x70, 0x30}) + " EI /Sh sh",
                           resources, {tint, axial}));
  Convert(doc);
  const CosDict page_resources = CosDict(PDDocGetPageObjByNum(doc, 0)).FindDict(atoms::Resources);
  // The index stays; the table holds the plate's tints.
  bool indexed = false;
  for (const CosEntry entry : page_resources.FindDict(atoms::ColorSpace)) {
    const CosArray array = entry.value.AsArray();
    if (!array[0].IsName(atoms::Indexed)) continue;
    indexed = true;
    const CosArray base = array[1].AsArray();
    ASSERT_TRUE(base);
    EXPECT_TRUE(base[1].IsName(Intern("Silver")));
    const CosValue lookup = array[3];
    const Bytes read = lookup.IsStream() ? lookup.AsStream().ReadAll() : Bytes();
    const std::string table =
        lookup.IsStream() ? std::string(read.begin(), read.end()) : std::string(*lookup.AsString());
    // The table holds two entries of two bytes. 40 80 becomes 80, and FF 10 becomes FF, so the
    // index 1 used by the page still points at the right colour.
    EXPECT_EQ(table, Bytes8({0x80, 0xFF}));
  }
  EXPECT_TRUE(indexed);
  // The inline image: one plate of the larger tints.
  const ImageData image = OnlyImage(doc);
  ASSERT_TRUE(image.space.IsArray());
  EXPECT_TRUE(image.space.AsArray()[1].IsName(Intern("Silver")));
  // Pixels 10 20 and 70 30 give the larger byte of each pair.
  EXPECT_EQ(image.samples, Bytes8({0x20, 0x70}));
  // The shading, through its function, and its background.
  const CosDict shading = OnlyResource(doc, atoms::Shading).AsDict();
  const CosArray space = shading.FindArray(atoms::ColorSpace);
  ASSERT_TRUE(space);
  EXPECT_TRUE(space[1].IsName(Intern("Silver")));
  // The Background 0.25 0.5 gives the larger value too.
  EXPECT_NEAR(shading.FindArray(atoms::Background)[0].AsNumber().value_or(0), 0.5, 1e-6);
  const Bytes samples = shading.FindStream(atoms::Function).ReadAll();
  // One byte for each of 255 sample points, so sample i is at t = i / 254 and the middle, 127, is
  // exactly t = 0.5. There both tints are 0.5, which is 127.5 and rounds to 128.
  ASSERT_EQ(samples.size(), 255u);
  EXPECT_EQ(samples[0], 255);    // max(0, 1)
  EXPECT_EQ(samples[127], 128);  // max(t, 1 - t) at the middle
  EXPECT_EQ(samples[254], 255);
}

// Without a function, the gray levels stand in the vertex data. Turning the Decode pair of the
// component round from 0 1 to 1 0 makes them tints, so the data need no change at all.
TEST_F(PageConversion, AGrayMeshWithoutFunctionGoesOnTheBlackAliasPlate) {
  const std::string mesh = StreamObject(
      "/ShadingType 4/ColorSpace/DeviceGray/BitsPerCoordinate 8/BitsPerComponent 8/BitsPerFlag 8"
      "/Decode[0 255 0 255 0 1]",
      Bytes8({0, 10, 20, 0, 0, 30, 0, 128, 0, 0, 30, 255}));
  inks = {Ink("Black", "Gold", true), Ink("Gold")};
  action.action = kCCActionPreserve;
  PDDoc doc =
      Open(OnePage(std::string("/Au cs 1 sc 0 0 1 1 re f /Sh sh"),
                   std::string("/ColorSpace<</Au") + kGold + ">>/Shading<</Sh 5 0 R>>", {mesh}));
  Convert(doc);
  const CosStream shading = OnlyResource(doc, atoms::Shading).AsStream();
  ASSERT_TRUE(shading);
  EXPECT_TRUE(shading.FindArray(atoms::ColorSpace)[1].IsName(Intern("Gold")));
  // Gray g reads as tint 1 - g, and the vertices stay as they are.
  const CosArray decode = shading.FindArray(atoms::Decode);
  // Two pairs for the coordinates and one for the component. The last pair is the one that is
  // turned round.
  ASSERT_EQ(decode.size(), 6);
  EXPECT_EQ(decode[4].AsNumber(), 1);
  EXPECT_EQ(decode[5].AsNumber(), 0);
  const Bytes data = shading.ReadAll();
  EXPECT_EQ(std::string(data.begin(), data.end()),
            Bytes8({0, 10, 20, 0, 0, 30, 0, 128, 0, 0, 30, 255}));
}

// Merging two colourants cannot be done through Decode, so the vertex data are written again:
// flag, x and y stay, and three components become two, which makes a vertex 5 bytes long instead
// of 6.
TEST_F(PageConversion, ADeviceNMeshWithoutFunctionGoesOnTheAliasPlates) {
  const std::string tint =
      StreamObject("/FunctionType 4/Domain[0 1 0 1 0 1]/Range[0 1 0 1 0 1 0 1]", "{0 4 1 roll}");
  // Three vertices of a free-form mesh, Decode [0 1] for each colourant but Copper's [0.5 1].
  const std::string mesh = StreamObject(
      "/ShadingType 4/ColorSpace[/DeviceN[/Gold/Silver/Copper]/DeviceCMYK 5 0 R]"
      "/BitsPerCoordinate 8/BitsPerComponent 8/BitsPerFlag 8/Background[0.5 0.25 0.5]"
      "/Decode[0 255 0 255 0 1 0 1 0.5 1]",
      Bytes8({0, 10, 20, 0x80, 0x40, 0x00, 0, 0, 30, 0x20, 0xF0, 0xFF, 0, 30, 0, 0, 0, 0}));
  inks = {Ink("Gold", "Silver"), Ink("Silver"), Ink("Copper")};
  action.action = kCCActionPreserve;
  PDDoc doc = Open(OnePage("/Sh sh", "/Shading<</Sh 6 0 R>>", {tint, mesh}));
  Convert(doc);
  const CosStream shading = OnlyResource(doc, atoms::Shading).AsStream();
  ASSERT_TRUE(shading);
  const CosArray space = shading.FindArray(atoms::ColorSpace);
  ASSERT_TRUE(space && space[0].IsName(Intern("DeviceN")));
  ASSERT_EQ(space[1].AsArray().size(), 2);
  EXPECT_TRUE(space[1].AsArray()[0].IsName(Intern("Silver")));
  EXPECT_FALSE(shading.Has(atoms::Function));
  const CosArray decode = shading.FindArray(atoms::Decode);
  ASSERT_EQ(decode.size(), 8);
  // Behind the two coordinate pairs each plate has the plain pair 0 1, because the old Decode has
  // been worked into the samples.
  for (int i = 4; i < 8; ++i) EXPECT_EQ(decode[i].AsNumber(), i % 2) << i;
  // Gold and Silver on the Silver plate with the larger tint; Copper read through its Decode.
  const Bytes data = shading.ReadAll();
  // In the first vertex the larger of 0x80 and 0x40 is 0x80, and Copper's 0 reads as 0.5 through
  // its Decode, which is also stored as 0x80. In the second, 0x20 and 0xF0 give 0xF0, and Copper's
  // 0xFF reads as 1.
  EXPECT_EQ(std::string(data.begin(), data.end()),
            Bytes8({0, 10, 20, 0x80, 0x80, 0, 0, 30, 0xF0, 0xFF, 0, 30, 0, 0, 0x80}));
  // The Background 0.5 0.25 0.5 is a colour and not a sample: Copper's 0.5 is taken as it is,
  // without the Decode.
  const CosArray background = shading.FindArray(atoms::Background);
  ASSERT_EQ(background.size(), 2);
  EXPECT_EQ(background[0].AsNumber(), 0.5);
  EXPECT_EQ(background[1].AsNumber(), 0.5);
}

// The ink action decides over the colour action. The latter says to keep, yet Gold's own record
// says to convert, so the spot has to leave the page and the page has to be marked as changed.
TEST_F(PageConversion, ASpotThatItsInkConvertsGoesIntoTheDestinationUnderAnyAction) {
  CCActionRec gold = Ink("Gold");
  gold.action = kCCActionConvert;
  inks = {gold};
  action.action = kCCActionPreserve;
  PDDoc doc =
      Open(OnePage("/Au cs 1 sc 0 0 1 1 re f", std::string("/ColorSpace<</Au") + kGold + ">>"));
  const std::string content = Convert(doc);
  EXPECT_NE(content.find(" k"), std::string::npos) << content;
  EXPECT_EQ(content.find("/Au cs"), std::string::npos) << content;
  EXPECT_EQ(changed, 1);
}

// Where Ghostscript's plate of an ink is inked, at the middle of the left and the right half of a
// 40 x 40 page: "10" for the left alone; "no plate" when it makes none.
std::string PlateOf(const TempFolder& plates, const std::string& ink) {
  constexpr size_t kSide = 40;
  const std::string tiff = ReadFile(plates / ("plate(" + ink + ").tif"));
  // A file too short for 1600 pixels of one byte counts as no plate. This also keeps the substring
  // below from starting before the beginning.
  if (tiff.size() < kSide * kSide) return "no plate";
  // The last 40 bytes of the file are read as one row of pixels. This needs uncompressed output,
  // which the command in the test below asks for.
  const std::string_view last_row = std::string_view(tiff).substr(tiff.size() - kSide);
  std::string inked;
  // Pixels 10 and 30 are the middles of the two halves. The value 0 is full ink in these files.
  for (const size_t x : {10, 30}) inked += last_row[x] == 0 ? '1' : '0';
  return inked;
}

// Checks the result with an outside renderer: Ghostscript must be installed, and it writes one
// file for each ink. The black gray on the left and the gold on the right must both be on the
// Silver plate.
TEST_F(PageConversion, AliasedSpotsAndBlackPrintOnTheirAliasPlatesInGhostscript) {
  const std::string silver =
      "[/Separation/Silver/DeviceCMYK<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 0 0 0.4]/N "
      "1>>]";
  inks = {Ink("Black", "Silver", true), Ink("Gold", "Silver"), Ink("Silver")};
  action.action = kCCActionPreserve;
  // Gray on the left, the gold spot on the right; silver is used, but paints nothing.
  PDDoc doc = Open(OnePage("/S cs 0 sc 0 0 1 1 re f 0 g 0 0 20 40 re f /Au cs 1 sc 20 0 20 40 re f",
                           std::string("/ColorSpace<</Au") + kGold + "/S" + silver + ">>"));
  Convert(doc);
  // Ghostscript reads a file, so the converted document is saved first. The temporary folder that
  // takes the plates lives until the end of the test.
  const std::string path = SaveCopy(doc);
  const TempFolder plates;
  // At 72 dots to the inch, one pixel is one unit of the page, so 40 x 40 pixels show the lower
  // left part that the two fills cover. The fixed media option keeps the page box from changing
  // that size.
  ASSERT_EQ(RunCommand("gs -q -dSAFER -sDEVICE=tiffsep -sCompression=none -g40x40 -r72 "
                       "-dFIXEDMEDIA -o " +
                       plates / "plate.tif " + path)
                .status,
            0);
  EXPECT_EQ(PlateOf(plates, "Silver"), "11");
  EXPECT_EQ(PlateOf(plates, "Black"), "00");
  const std::string gold = PlateOf(plates, "Gold");
  // Gold no longer occurs on the page, so there may be an empty plate or none at all.
  EXPECT_TRUE(gold == "00" || gold == "no plate") << gold;
}

// A DeviceN shading whose inks have no records is converted. Its function gives tints, so the new
// one has to join three steps: the old function, the tint transform and the way into the
// destination.
TEST_F(PageConversion, ADeviceNShadingGoesIntoTheDestinationThroughItsTintTransform) {
  const std::string tint =
      StreamObject("/FunctionType 4/Domain[0 1 0 1]/Range[0 1 0 1 0 1 0 1]", "{0 0 4 2 roll}");
  const std::string axial =
      "<</ShadingType 2/Coords[0 0 10 0]/ColorSpace[/DeviceN[/Gold/Silver]/DeviceCMYK 5 0 R]"
      "/Function<</FunctionType 2/Domain[0 1]/C0[0 0]/C1[1 0.5]/N 1>>>>";
  PDDoc doc = Open(OnePage("/Sh sh", "/Shading<</Sh 6 0 R>>", {tint, axial}));
  Convert(doc);
  const CosDict shading = OnlyResource(doc, atoms::Shading).AsDict();
  EXPECT_TRUE(shading.Get(atoms::ColorSpace).IsName(atoms::DeviceCMYK));
  const CosStream function = shading.FindStream(atoms::Function);
  ASSERT_TRUE(function);
  const Bytes samples = function.ReadAll();
  // 255 sample points with four inks each. The last point starts at byte 254 * 4.
  ASSERT_EQ(samples.size(), 255u * 4);
  // At the end: the tints 1 and 0.5 are yellow and cyan-free black of the alternate.
  EXPECT_EQ(samples[254 * 4 + 0], 0);
  EXPECT_EQ(samples[254 * 4 + 2], 255);
  // The second tint at the end is 0.5, which becomes black and is stored as about 128.
  EXPECT_NEAR(samples[254 * 4 + 3], 128, 1);
}

// Both uses must lead to one converted image. A second copy would show as a second entry in the
// resources.
TEST_F(PageConversion, AnImageDrawnTwiceIsConvertedOnce) {
  const std::string rgb = StreamObject(
      "/Type/XObject/Subtype/Image/Width 2/Height 1/ColorSpace/DeviceRGB/BitsPerComponent 8",
      std::string("\xFF\x00\x00\x00\x00\xFF", 6));
  PDDoc doc = Open(OnePage("q 10 0 0 10 0 0 cm /A Do Q q 10 0 0 10 20 0 cm /A Do Q",
                           "/XObject<</A 5 0 R>>", {rgb}));
  Convert(doc);
  const CosDict xobjects =
      CosDict(PDDocGetPageObjByNum(doc, 0)).FindDict(atoms::Resources).FindDict(atoms::XObject);
  int images = 0;
  for (const CosEntry entry : xobjects) {
    ++images;
    EXPECT_TRUE(entry.value.AsStream().Get(atoms::ColorSpace).IsName(atoms::DeviceCMYK));
  }
  EXPECT_EQ(images, 1) << Content(doc);
}

// Inline images with more than four colourants or with 16-bit samples take the same way onto the
// plates as simpler ones do.
TEST_F(PageConversion, InlineDeviceNImagesOfManyColourantsOrSixteenBitsGoOnTheirAliasPlates) {
  // Five colourants: four print on Silver's plate, the first read through an inverting Decode.
  const std::string five =
      StreamObject("/FunctionType 4/Domain[0 1 0 1 0 1 0 1 0 1]/Range[0 1 0 1 0 1 0 1]",
                   "{pop pop pop 0 0 4 2 roll}");
  inks = {Ink("Gold", "Silver"), Ink("Copper", "Silver"), Ink("Tin", "Silver"),
          Ink("Lead", "Silver"), Ink("Silver")};
  action.action = kCCActionPreserve;
  // The Decode array has five pairs, and just the first is turned round.
  PDDoc doc = Open(OnePage("BI /W 2/H 1/BPC 8/CS/Five/D[1 0 0 1 0 1 0 1 0 1] ID " +
                               Bytes8({0x10, 0, 0, 0, 0x30, 0x70, 0xA0, 0, 0, 0x30}) + " EI",
                           "/ColorSpace<</Five[/DeviceN[/Gold/Copper/Tin/Lead/Silver]/DeviceCMYK 5 "
                           "0 R]>>",
                           {five}));
  Convert(doc);
  ImageData image = OnlyImage(doc);
  ASSERT_TRUE(image.space.IsArray());
  EXPECT_TRUE(image.space.AsArray()[1].IsName(Intern("Silver")));
  // Gold reads as 1 - t, and the plate takes the largest tint.
  EXPECT_EQ(image.samples, Bytes8({0xEF, 0xA0}));

  // Sixteen bits a sample come onto the plate at eight.
  const std::string two =
      StreamObject("/FunctionType 4/Domain[0 1 0 1]/Range[0 1 0 1 0 1 0 1]", "{0 0 4 2 roll}");
  inks = {Ink("Gold", "Silver"), Ink("Silver")};
  doc = Open(OnePage(
      "BI /W 2/H 1/BPC 16/CS/Two ID " + Bytes8({0x10, 0, 0x30, 0, 0x70, 0, 0x30, 0}) + " EI",
      "/ColorSpace<</Two[/DeviceN[/Gold/Silver]/DeviceCMYK 5 0 R]>>", {two}));
  Convert(doc);
  image = OnlyImage(doc);
  ASSERT_TRUE(image.space.IsArray());
  EXPECT_TRUE(image.space.AsArray()[1].IsName(Intern("Silver")));
  // The pairs 0x1000, 0x3000 and 0x7000, 0x3000 give 0x3000 and 0x7000, which are 0x30 and 0x70 at
  // eight bits.
  EXPECT_EQ(image.samples, Bytes8({0x30, 0x70}));
}

// Two pixels, red and white, at two depths. The converted image has four samples a pixel instead
// of three and keeps the bits of each sample, so it has 8 or 16 bytes.
TEST_F(PageConversion, AConvertedInlineImageKeepsItsDepth) {
  const struct {
    const char* bits;
    std::string samples;
    size_t bytes;  // two pixels of CMYK
  } cases[] = {
      {"8", Bytes8({0xFF, 0, 0, 0xFF, 0xFF, 0xFF}), 8},
      {"16", Bytes8({0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    PDDoc doc = Open(OnePage(std::string("q 10 0 0 10 0 0 cm BI /W 2/H 1/BPC ") + c.bits +
                             "/CS/RGB ID " + c.samples + " EI Q"));
    Convert(doc);
    const ImageData image = OnlyImage(doc);
    EXPECT_TRUE(image.space.IsName(atoms::DeviceCMYK));
    ASSERT_EQ(image.samples.size(), c.bytes);
    const auto at = [&](size_t i) { return static_cast<uint8_t>(image.samples[i]); };
    if (c.bytes == 16) {
      // Red takes magenta; white takes no ink. Each sample is a whole byte of the 16 bits.
      EXPECT_GT(at(2), 200);
      // The two bytes of each of red's samples must be equal: an 8-bit value v is stored as v *
      // 257, which fills the 16-bit range up to 0xFFFF.
      for (size_t i = 0; i < 8; ++i) EXPECT_EQ(at(2 * i), at(2 * i + 1)) << i;
      for (size_t i = 8; i < 16; ++i) EXPECT_EQ(at(i), 0) << i;
    } else {
      EXPECT_GT(at(1), 200);
    }
  }
}

// A stencil mask has no colours of its own and paints in the current fill. So the colour before it
// is what gets converted or kept, by the colour action or by the spot's ink action.
TEST_F(PageConversion, AStencilMaskTakesItsColourOnlyUnderAConvertingActionOrInk) {
  const std::string spaces =
      std::string("/ColorSpace<</Au") + kGold + "/C[/CalRGB<</WhitePoint[0.95 1 1.09]>>]>>";
  const std::string mask = " q 10 0 0 10 0 0 cm BI /W 8/H 1/IM true ID \xFF EI Q";
  const struct {
    const char* fill;
    uint32_t action;
    int ink_action;  // of the ink Gold; -1: no such ink
    const char* has;
    const char* has_not;
  } cases[] = {
      {"/Au cs 1 sc", kCCActionPreserve, kCCActionPreserve, " cs", " k"},
      // The spot's own ink keeps it whatever the colour action says.
      {"/Au cs 1 sc", kCCActionConvert, kCCActionPreserve, " cs", " k"},
      {"/Au cs 1 sc", kCCActionPreserve, kCCActionConvert, " k", " cs"},
      {"1 0 0 rg", kCCActionConvert, -1, " k", " rg"},
      // Only a converting action takes the colour of a mask: a decalibrating one leaves it.
      {"/C cs 1 0 0 sc", kCCActionDecalibrate, -1, " cs", " rg"},
      {"/C cs 1 0 0 sc", kCCActionConvert, -1, " k", " cs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fill) + " " + std::to_string(c.action));
    inks.clear();
    // A negative number stands for no record at all, which is different from a record whose action
    // is to keep the ink.
    if (c.ink_action >= 0) {
      inks.push_back(Ink("Gold"));
      inks.back().action = static_cast<uint32_t>(c.ink_action);
    }
    action.action = c.action;
    PDDoc doc = Open(OnePage(c.fill + mask, spaces));
    const std::string converted = Convert(doc);
    EXPECT_NE(converted.find(c.has), std::string::npos) << converted;
    EXPECT_EQ(converted.find(c.has_not), std::string::npos) << converted;
  }
}

// The Decode array has ten numbers, and the whole of it must be used. The first colourant is the
// one turned round: with samples of 0, it alone reads as a full tint.
TEST_F(PageConversion, AnInlineImageOfManyComponentsIsConvertedThroughItsWholeDecodeArray) {
  // Black is the first colourant, read through an inverting Decode: sample 0 is full black.
  const std::string five =
      StreamObject("/FunctionType 4/Domain[0 1 0 1 0 1 0 1 0 1]/Range[0 1 0 1 0 1 0 1]",
                   "{pop pop pop pop 0 0 0 4 -1 roll}");
  PDDoc doc = Open(OnePage(
      "BI /W 1/H 1/BPC 8/CS/Five/D[1 0 0 1 0 1 0 1 0 1] ID " + Bytes8({0, 0, 0, 0, 0}) + " EI",
      "/ColorSpace<</Five[/DeviceN[/K/B/C/D/E]/DeviceCMYK 5 0 R]>>", {five}));
  Convert(doc);
  const ImageData image = OnlyImage(doc);
  EXPECT_TRUE(image.space.IsName(atoms::DeviceCMYK));
  ASSERT_EQ(image.samples.size(), 4u);
  // Full black is expected. Without the Decode array, sample 0 would be no ink and this byte would
  // be low.
  EXPECT_GT(static_cast<uint8_t>(image.samples[3]), 200);
}

// Each element of page 1 converted by `convert`, as the content it writes.
template <typename Convert>
Strings ConvertedElements(PDDoc doc, Convert convert) {
  // Gives one text for each element, so that a test can look at single conversions. The converter
  // must return a new element that this function may release.
  Strings written;
  PDPage page = PDDocAcquirePage(doc, 0);
  const PDEContent content = PDPageAcquirePDEContent(page, nullptr);
  for (int32_t i = 0; i < PDEContentGetNumElems(content); ++i) {
    const PDEElement made = convert(PDEContentGetElem(content, i));
    const PDEContent one = PDEContentCreate();
    PDEContentAddElem(one, -1, made);
    CosObj stream, resources;
    // The element is put into a content of its own and written out, which gives a stream and the
    // resources it needs. Nothing is put back into the page.
    PDEContentToCosObj(one, 0, nullptr, 0, PDDocGetCosDoc(doc), nullptr, &stream, &resources);
    // The content, then what each resource draws.
    const Bytes data = CosStream(stream).ReadAll();
    std::string text(data.begin(), data.end());
    for (const CosEntry category : CosDict(resources)) {
      for (const CosEntry entry : category.value.AsDict()) {
        const CosStream object = entry.value.AsStream();
        if (!object) continue;
        const CosValue space = object.Get(atoms::ColorSpace);
        // The colour space of an image is added to the text, and so is the content of a form, in
        // braces. The content stream itself would just show a name and Do for both.
        text += space.IsName() ? " " + std::string(AtomName(*space.AsName())) : "";
        if (object.Get(atoms::Subtype).IsName(atoms::Form)) {
          const Bytes drawn = object.ReadAll();
          text += " {" + std::string(drawn.begin(), drawn.end()) + "}";
        }
      }
    }
    written.push_back(text);
    // Both the content and the converted element are released here, as the content's reference is
    // separate from the one that the converter returned.
    PDERelease(reinterpret_cast<PDEObject>(one));
    PDERelease(reinterpret_cast<PDEObject>(made));
  }
  PDPageReleasePDEContent(page, nullptr);
  PDPageRelease(page);
  return written;
}

// The entries that convert a single element return a copy. Both the image, object 5, and the form,
// object 6, must still be in the document as they were written.
TEST_F(PageConversion, AConvertedElementIsACopyThatLeavesTheDocumentAsItWas) {
  const std::string image = StreamObject(
      "/Type/XObject/Subtype/Image/Width 1/Height 1/BitsPerComponent 8"
      "/ColorSpace[/CalRGB<</WhitePoint[0.95 1 1.09]>>]",
      Bytes8({255, 0, 0}));
  const std::string form = StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 10 10]/Resources<<>>",
                                        "0 1 0 rg 0 0 10 10 re f");
  PDDoc doc = Open(
      OnePage("q 10 0 0 10 0 0 cm /A Do Q /F Do", "/XObject<</A 5 0 R/F 6 0 R>>", {image, form}));
  // The image still has its calibrated space, an array, and the form still has its green fill in
  // the same words.
  const auto unchanged = [&] {
    const CosDoc cos = PDDocGetCosDoc(doc);
    EXPECT_TRUE(CosStream(CosDocGetObjByID(cos, 5)).Get(atoms::ColorSpace).IsArray());
    const Bytes drawn = CosStream(CosDocGetObjByID(cos, 6)).ReadAll();
    EXPECT_EQ(std::string(drawn.begin(), drawn.end()), "0 1 0 rg 0 0 10 10 re f");
  };
  Strings converted = ConvertedElements(doc, [&](PDEElement element) {
    return color_conversion::ConvertWithProfile(doc, element, press, -1, 0);
  });
  ASSERT_EQ(converted.size(), 2u);
  EXPECT_NE(converted[0].find("DeviceCMYK"), std::string::npos) << converted[0];
  EXPECT_NE(converted[1].find(" k"), std::string::npos) << converted[1];
  EXPECT_EQ(converted[1].find(" rg"), std::string::npos) << converted[1];
  unchanged();

  // Decalibration relabels a copy of the image.
  action.action = kCCActionDecalibrate;
  const CCParamsRec params = {sizeof(CCParamsRec), 1, &action, 0, nullptr};
  converted = ConvertedElements(doc, [&](PDEElement element) {
    return color_conversion::ConvertWithParams(doc, element, &params);
  });
  EXPECT_NE(converted[0].find("DeviceRGB"), std::string::npos) << converted[0];
  unchanged();
}

// Fills the list up to the limit with records for Cyan and adds one for Gold after them. If the
// extra record were used, Gold would be converted and a k operator would appear.
TEST_F(PageConversion, InkActionsPastTheThirtySecondAreIgnored) {
  inks.assign(limits::kInkActions, Ink("Cyan", nullptr, true));
  CCActionRec gold = Ink("Gold");
  gold.action = kCCActionConvert;
  inks.push_back(gold);
  action.action = kCCActionPreserve;
  PDDoc doc =
      Open(OnePage("/Au cs 1 sc 0 0 10 10 re f", std::string("/ColorSpace<</Au") + kGold + ">>"));
  const std::string converted = Convert(doc);
  EXPECT_EQ(converted.find(" k"), std::string::npos) << converted;
  EXPECT_NE(converted.find(" scn"), std::string::npos) << converted;
}

// The pattern names itself in its own resources and paints with itself, so rebuilding it by simply
// following references would not end. The page paints with it twice, and one rebuilt pattern must
// serve both.
TEST_F(PageConversion, ATilingPatternIsRebuiltOnceAndMayDrawItself) {
  const std::string pattern = StreamObject(
      "/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 4 4]/XStep 4/YStep 4"
      "/Resources<</Pattern<</P 5 0 R>>>>",
      "0 1 0 rg 0 0 2 2 re f /Pattern cs /P scn 0 0 1 1 re f");
  PDDoc doc = Open(OnePage("/Pattern cs /P scn 0 0 10 10 re f 20 20 10 10 re f",
                           "/Pattern<</P 5 0 R>>", {pattern}));
  ASSERT_EQ(Try([&] { Convert(doc); }), kNoError);
  const CosStream rebuilt = OnlyResource(doc, atoms::Pattern).AsStream();
  ASSERT_TRUE(rebuilt);
  // The rebuilt pattern is a new object, and OnlyResource has already checked that it is the only
  // one on the page.
  EXPECT_NE(CosObjGetID(rebuilt), 5u);
  const Bytes data = rebuilt.ReadAll();
  const std::string text(data.begin(), data.end());
  EXPECT_EQ(text.find(" rg"), std::string::npos) << text;
}

// A pattern handed over alone is rebuilt as where a colour names it; the document's stays.
TEST_F(PageConversion, APatternOnItsOwnIsRebuilt) {
  const std::string pattern = StreamObject(
      "/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 4 4]/XStep 4/YStep 4/Resources<<>>",
      "0 1 0 rg 0 0 2 2 re f");
  PDDoc doc = Open(OnePage("0 0 10 10 re f", "/Pattern<</P 5 0 R>>", {pattern}));
  const CosDoc cos = PDDocGetCosDoc(doc);
  CosObj original = CosDocGetObjByID(cos, 5);
  const PDEPattern element = PDEPatternCreate(&original);
  PDEElement made = nullptr;
  EXPECT_EQ(Try([&] {
              made = color_conversion::ConvertWithProfile(
                  doc, reinterpret_cast<PDEElement>(element), press, -1, 0);
            }),
            kNoError);
  // The source pattern can be released before the result is looked at, since the result does not
  // depend on it.
  PDERelease(reinterpret_cast<PDEObject>(element));
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(PDEObjectGetType(reinterpret_cast<PDEObject>(made)), kPDEPattern);
  CosObj rebuilt;
  PDEPatternGetCosObj(reinterpret_cast<PDEPattern>(made), &rebuilt);
  EXPECT_NE(CosObjGetID(rebuilt), 5u);
  const Bytes data = CosStream(rebuilt).ReadAll();
  const std::string text(data.begin(), data.end());
  EXPECT_NE(text.find(" k"), std::string::npos) << text;
  EXPECT_EQ(text.find(" rg"), std::string::npos) << text;
  PDERelease(reinterpret_cast<PDEObject>(made));
  // Read by its object number from the document: the source must still have its green fill.
  const Bytes kept = CosStream(CosDocGetObjByID(cos, 5)).ReadAll();
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "0 1 0 rg 0 0 2 2 re f");
}

// No other page uses this form, so it may be changed in place and keeps the number 5. The clip
// around both uses and the second drawing must not lead to a second pass over its content.
TEST_F(PageConversion, AFormDrawnTwiceWithAClipIsConvertedInPlaceOnce) {
  const std::string form = StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 10 10]/Resources<<>>",
                                        "1 0 0 rg 0 0 10 10 re f");
  PDDoc doc = Open(OnePage("q 0 0 50 50 re W n /F Do Q q 0 0 50 50 re W n 1 0 0 1 20 0 cm /F Do Q",
                           "/XObject<</F 5 0 R>>", {form}));
  Convert(doc);
  const CosStream drawn = OnlyResource(doc, atoms::XObject).AsStream();
  EXPECT_EQ(CosObjGetID(drawn), 5u);
  const Bytes data = drawn.ReadAll();
  const std::string text(data.begin(), data.end());
  // Once: converting the converted content again would have reported a second colour.
  EXPECT_EQ(text.find(" rg"), std::string::npos) << text;
  // The form's fill (its stroke is that of where it is drawn) and the two placements, each with
  // a fill and a stroke colour.
  EXPECT_EQ(reported.count, 5) << Content(doc);
}

TEST_F(PageConversion, AFormThatDrawsItselfIsConvertedWithoutHoldingItself) {
  // Its converted copy drawn inside itself would be a loop of references that is never freed.
  const std::string form =
      StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 10 10]/Resources<</XObject<</F 5 0 R>>>>",
                   "0 1 0 rg 0 0 10 10 re f /F Do");
  // The second content puts a clip around the form, so that both ways of drawing it are covered.
  for (const char* content : {"/F Do", "q 0 0 5 5 re W n /F Do Q"}) {
    SCOPED_TRACE(content);
    PDDoc doc = Open(OnePage(content, "/XObject<</F 5 0 R>>", {form}));
    ASSERT_EQ(Try([&] { Convert(doc); }), kNoError);
    const std::string text = OnlyFormText(doc);
    EXPECT_EQ(text.find(" rg"), std::string::npos) << text;
  }
  // The same form through the entry for single elements, which has to cope with the loop while it
  // makes a copy. Here it is enough that an element comes back.
  PDDoc doc = Open(OnePage("/F Do", "/XObject<</F 5 0 R>>", {form}));
  PDPage page = PDDocAcquirePage(doc, 0);
  const PDEContent content = PDPageAcquirePDEContent(page, nullptr);
  PDEElement made = nullptr;
  EXPECT_EQ(Try([&] {
              made = color_conversion::ConvertWithProfile(doc, PDEContentGetElem(content, 0), press,
                                                          -1, 0);
            }),
            kNoError);
  EXPECT_NE(made, nullptr);
  if (made) PDERelease(reinterpret_cast<PDEObject>(made));
  // The content goes back to the page first, then the page to the document. The converted element
  // has already been released.
  PDPageReleasePDEContent(page, nullptr);
  PDPageRelease(page);
}

// The filter is asked about images and shadings by their Cos object, and what it refuses stays.
// Paths are no business of this entry, so fills keep their colours both on the page and inside a
// form.
TEST_F(PageConversion, TheFilteredConversionTakesOnlyTheImagesAndShadingsThatTheFilterTakes) {
  const std::string rgb = StreamObject(
      "/Type/XObject/Subtype/Image/Width 1/Height 1/ColorSpace/DeviceRGB/BitsPerComponent 8",
      Bytes8({255, 0, 0}));
  const std::string form =
      StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 10 10]/Resources<</XObject<</B 6 0 R>>>>",
                   "0 1 0 rg 0 0 1 1 re f /B Do");
  const std::string axial =
      "<</ShadingType 2/Coords[0 0 10 0]/ColorSpace/DeviceRGB"
      "/Function<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 0 1]/N 1>>>>";
  // The list makes image A object 5, image B 6, the form 7 and the shading 8. The two images are
  // the same in content, so just their numbers can tell them apart.
  PDDoc doc =
      Open(OnePage("1 0 0 rg 0 0 10 10 re f /A Do /F Do /Sh sh",
                   "/XObject<</A 5 0 R/F 7 0 R>>/Shading<</Sh 8 0 R>>", {rgb, rgb, form, axial}));
  // This entry takes the older record types, which are filled in by hand because the fixture's
  // action is of the newer type. The values match those that the fixture uses.
  CCActionRecV1 v1{};
  v1.objAttrsAny = 0xFFFFFFFF;
  v1.csAttrsAny = ~uint32_t{kCCCsAlternate};
  v1.matchIntent = -1;
  v1.action = kCCActionConvert;
  v1.convertIntent = -1;
  v1.destProfile = press;
  v1.inkAlias = KSAtomNull;
  CCParamsRecV1 params = {1, &v1, 0, nullptr};
  // Image B, inside the form, and the shading; not image A.
  const auto filter = [](CosObj object, void*) -> uint16_t {
    return CosObjGetID(object) == 6 || CosObjGetID(object) == 8;
  };
  color_conversion::ConvertPageImages(doc, &params, 0, filter, nullptr, nullptr, nullptr, Count,
                                      &reported, &changed);
  EXPECT_NE(Content(doc).find("1 0 0 rg"), std::string::npos) << Content(doc);
  const CosDict resources = CosDict(PDDocGetPageObjByNum(doc, 0)).FindDict(atoms::Resources);
  int kept = 0, converted = 0, inner_converted = 0;
  for (const CosEntry entry : resources.FindDict(atoms::XObject)) {
    const CosStream object = entry.value.AsStream();
    // The form has to be told from the image, as both are XObjects of the page. Its content must
    // still hold the RGB fill, while the image in its own resources must be in CMYK.
    if (object.Get(atoms::Subtype).IsName(atoms::Form)) {
      const Bytes data = object.ReadAll();
      const std::string text(data.begin(), data.end());
      EXPECT_NE(text.find("0 1 0 rg"), std::string::npos) << text;  // its path stays
      for (const CosEntry inner : object.FindDict(atoms::Resources).FindDict(atoms::XObject))
        inner_converted += inner.value.AsStream().Get(atoms::ColorSpace).IsName(atoms::DeviceCMYK);
    } else {
      kept += object.Get(atoms::ColorSpace).IsName(atoms::DeviceRGB);
      converted += object.Get(atoms::ColorSpace).IsName(atoms::DeviceCMYK);
    }
  }
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(converted, 0);
  EXPECT_EQ(inner_converted, 1);
  EXPECT_TRUE(
      OnlyResource(doc, atoms::Shading).AsDict().Get(atoms::ColorSpace).IsName(atoms::DeviceCMYK));
}

// Decalibration puts the device space in place of the calibrated one and leaves the numbers, so
// the function is not replaced. A shading that is in DeviceRGB already stays there, and a
// function-based one keeps its calibrated space.
TEST_F(PageConversion, ShadingsOfACalibratedSpaceAreDecalibrated) {
  const std::string cal = "/ColorSpace[/CalRGB<</WhitePoint[0.95 1 1.09]>>]";
  const std::string function = "/Function<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 0 1]/N 1>>";
  // For x and y this gives x, 0, y: a 0 is pushed and exchanged with y.
  const std::string mix =
      StreamObject("/FunctionType 4/Domain[0 1 0 1]/Range[0 1 0 1 0 1]", "{ 0 exch }");
  const struct {
    std::string shading;
    bool device;  // drawn in DeviceRGB afterwards
  } cases[] = {
      {"<</ShadingType 2" + cal + "/Coords[0 0 100 0]" + function + ">>", true},
      {"<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 100 0]" + function + ">>", true},
      // A function-based shading keeps its colours.
      {"<</ShadingType 1" + cal + "/Function 6 0 R>>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shading);
    PDDoc doc = Open(OnePage("/S sh", "/Shading<</S 5 0 R>>", {c.shading, mix}));
    action.action = kCCActionDecalibrate;
    reported = {};
    Convert(doc);
    const CosDict made = OnlyResource(doc, atoms::Shading).AsDict();
    ASSERT_TRUE(made);
    EXPECT_EQ(made.Get(atoms::ColorSpace).IsName(atoms::DeviceRGB), c.device);
    EXPECT_EQ(made.Get(atoms::ColorSpace).IsArray(), !c.device);
    // The values stay: the function is the one the shading had.
    EXPECT_EQ(made.FindDict(atoms::Function).FindInt(atoms::FunctionType), c.device ? 2 : 4);
    // The action is reported for the function-based shading as well, although its colours stay.
    EXPECT_EQ(reported.last_action, uint32_t{kCCActionDecalibrate});
  }
}

// A function-based shading keeps its colours, so it is reported as skipped and not as converted.
TEST_F(PageConversion, AFunctionBasedShadingThatKeepsItsColoursIsReportedSkipped) {
  const std::string rgb =
      StreamObject("/FunctionType 4/Domain[0 1 0 1]/Range[0 1 0 1 0 1]", "{ 0 exch }");
  const std::string tint = StreamObject("/FunctionType 4/Domain[0 1 0 1]/Range[0 1]", "{ pop }");
  const std::string cal = "/ColorSpace[/CalRGB<</WhitePoint[0.95 1 1.09]>>]";
  const std::string axial =
      "/Coords[0 0 100 0]/Function<</FunctionType 2/Domain[0 1]/C0[1 0 0]"
      "/C1[0 0 1]/N 1>>>>";
  // A function-based shading counts as skipped when the action would have changed it: under
  // conversion, or under decalibration in a calibrated space. The last row is the counterpart, an
  // axial shading that is converted and so raises no flag.
  const struct {
    std::string shading, function;
    uint32_t action;
    int skipped;  // both flags
  } cases[] = {
      {"<</ShadingType 1/ColorSpace/DeviceRGB/Function 6 0 R>>", rgb, kCCActionConvert, 2},
      {"<</ShadingType 1" + cal + "/Function 6 0 R>>", rgb, kCCActionDecalibrate, 2},
      {"<</ShadingType 1/ColorSpace" + std::string(kGold) + "/Function 6 0 R>>", tint,
       kCCActionConvert, 2},
      // Nothing to change: a device space under decalibration, or colours that are kept.
      {"<</ShadingType 1/ColorSpace/DeviceRGB/Function 6 0 R>>", rgb, kCCActionDecalibrate, 0},
      {"<</ShadingType 1/ColorSpace/DeviceRGB/Function 6 0 R>>", rgb, kCCActionPreserve, 0},
      {"<</ShadingType 2/ColorSpace/DeviceRGB" + axial, rgb, kCCActionConvert, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shading + " under " + std::to_string(c.action));
    PDDoc doc = Open(OnePage("/S sh", "/Shading<</S 5 0 R>>", {c.shading, c.function}));
    action.action = c.action;
    // The skip count adds up over runs, so it has to start from 0 for each row.
    reported = {};
    Convert(doc);
    EXPECT_EQ(reported.skipped, c.skipped);
  }
}

// Gold has no ink record here, so the colour action alone decides. Keeping is not enough to hold
// the spot on a plate of its own, and the report must say what really happened to it.
TEST_F(PageConversion, ASpotShadingIsReportedWithItsAction) {
  const std::string axial = std::string("<</ShadingType 2/Coords[0 0 10 0]/ColorSpace") + kGold +
                            "/Function<</FunctionType 2/Domain[0 1]/C0[0]/C1[1]/N 1>>>>";
  for (const uint32_t act : {kCCActionPreserve, kCCActionConvert, kCCActionDecalibrate}) {
    SCOPED_TRACE(act);
    PDDoc doc = Open(OnePage("/S sh", "/Shading<</S 5 0 R>>", {axial}));
    action.action = act;
    reported = {};
    Convert(doc);
    // A spot that is not kept goes to process colour: reported as converted under action 0.
    EXPECT_EQ(reported.last_action, act == kCCActionPreserve ? uint32_t{kCCActionConvert} : act);
  }
}

}  // namespace
}  // namespace zolf::test
