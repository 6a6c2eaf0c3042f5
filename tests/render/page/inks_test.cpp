/*
 * Checks how a page's inks are found and separated, how its transparency, blending space and
 * output profile are worked out, and how references to objects are counted. Each test builds a
 * small PDF with MakePage and then queries it or draws it. Pixels are read back as one digit per
 * colour component, so a Draw has to come before ColorsAt or Channel. One test compares them with
 * plates that Ghostscript makes of the same document, so `gs` must be runnable. The ReferenceMap
 * tests use the plain page fixture and build the map before they count.
 */
#include "render/page/inks.h"

#include "crypto/md5.h"
#include "document/output_intent.h"
#include "document/pages/resource_enumerator.h"
#include "document/reference_map.h"
#include "render/page/blending_space.h"
#include "render/page/page_content.h"
#include "render/page/page_fixture.h"
#include "values/text/text_ptr.h"

namespace zolf::test {
namespace {

// Gold at full tint is pure yellow, and nothing else in the press content paints yellow, so the
// yellow channel can stand for Gold's plate. The Separation named Cyan shares its name with a
// process ink and must not be listed as a spot of its own.
const char kPressResources[] =
    "/Resources<</ExtGState<</O<</OP true/op true/OPM 1>>>>/ColorSpace<<"
    "/S[/Separation/Gold/DeviceCMYK<</FunctionType 2/Domain[0 1]/N 1/C0[0 0 0 0]/C1[0 0 1 0]>>]"
    "/C[/Separation/Cyan/DeviceCMYK<</FunctionType 2/Domain[0 1]/N 1/C0[0 0 0 0]/C1[1 0 0 0]>>]"
    ">>>>";

// On a band of cyan: magenta and the spot knocking out, and then both overprinting.
const char kPressContent[] =
    "1 0 0 0 k 0 0 40 20 re f 0 1 0 0 k 0 0 10 40 re f /S cs 1 scn 10 0 10 40 re f "
    "/O gs 0 1 0 0 k 20 0 10 40 re f /S cs 1 scn 30 0 10 40 re f";

class Inks : public PageTest {
 protected:
  // Replaces the base fixture's set-up, since each test makes a page of its own.
  void SetUp() override {}

  // Whether Ghostscript's plate of that ink is inked at the four places on the band.
  std::string Plate(const std::string& ink) {
    // Ghostscript's tiffsep device puts the ink's name in parentheses after the base name, so
    // plate.tif gives plate(Cyan).tif.
    const std::string tiff = ReadFile(plates_ / ("plate(" + ink + ").tif"));
    const size_t size = kSide * kSide;
    // A missing or short file gives a text that no Channel result can equal. The check also keeps
    // the subtraction below from wrapping.
    if (tiff.size() < size) return "no plate";
    // The plate is uncompressed with a byte for each pixel, and its last row is taken from the end
    // of the file. TIFF rows run from the top, so this is the foot of the page, inside the cyan
    // band.
    const std::string_view last_row = std::string_view(tiff).substr(tiff.size() - kSide);
    std::string inked;
    // A plate byte of 0 is full ink. It is written as '4', the digit ColorsAt gives for full ink,
    // so that the two strings compare directly.
    for (const int x : {5, 15, 25, 35}) inked += last_row[x] == 0 ? '4' : '0';
    return inked;
  }

  // Reads one component of the last drawing at the same four x positions as Plate. For "0400",
  // channel 1 gives '4'.
  std::string Channel(int channel) {
    std::string inked;
    for (const int x : {5, 15, 25, 35}) inked += ColorsAt({{x, 5}})[channel];
    return inked;
  }

  TempFolder plates_;
};

TEST_F(Inks, OverprintAndSpotsSeparateAsInGhostscript) {
  MakePage(kPressContent, kPressResources);
  Draw(kPDDrawErase, atoms::DeviceCMYK);
  // Without the overprint preview all four rectangles knock the cyan band out, the last two
  // included.
  EXPECT_EQ(Channel(0), "0000");
  Draw(kPDDrawErase | kPDDrawOverprintPreview, atoms::DeviceCMYK);
  // The first two places lose the band's cyan. The last two keep it: OPM 1 lets the zero cyan of 0
  // 1 0 0 leave what is below, and a spot overprinting leaves the process inks alone.
  EXPECT_EQ(ColorsAt({{5, 5}, {15, 5}, {25, 5}, {35, 5}}), "0400 0040 4400 4040");

  const TextPtr path(KSTextNew());
  PDDocGetFilePathText(doc, path.get());
  // At 72 dpi a pixel is one point, so the x positions in the content are also the byte positions
  // in a plate's row.
  ASSERT_EQ(RunCommand("gs -q -sDEVICE=tiffsep -sCompression=none -g40x40 -r72 -dFIXEDMEDIA -o " +
                       plates_ / "plate.tif " + std::string(Utf8Of(path.get())))
                .status,
            0);
  EXPECT_EQ(Channel(0), Plate("Cyan"));
  EXPECT_EQ(Channel(1), Plate("Magenta"));
  EXPECT_EQ(Channel(2), Plate("Gold"));
}

TEST_F(Inks, APageSeparatesItsFirst27SpotsAndPaintsTheRestInProcessInks) {
  std::string spaces;
  for (int i = 0; i < 28; ++i) {
    spaces += "/S" + std::to_string(i) + "[/Separation/Spot" + std::to_string(i) +
              "/DeviceCMYK<</FunctionType 2/Domain[0 1]/N 1/C0[0 0 0 0]/C1[0 0 1 0]>>]";
  }
  MakePage(
      "1 0 0 0 k 0 0 40 20 re f /O gs /S0 cs 1 scn 0 0 10 40 re f /S26 cs 1 scn 10 0 10 40 re f "
      "/S27 cs 1 scn 20 0 10 40 re f",
      "/Resources<</ExtGState<</O<</OP true/op true/OPM 1>>>>/ColorSpace<<" + spaces + ">>>>");
  // S0 and S26 are the first and the last spot to be separated, so they overprint and the cyan
  // stays. S27 is the 28th: it is painted as its alternate colour 0 0 1 0, whose zero cyan
  // replaces the band.
  Draw(kPDDrawErase | kPDDrawOverprintPreview, atoms::DeviceCMYK);
  EXPECT_EQ(ColorsAt({{5, 5}, {15, 5}, {25, 5}}), "4040 4040 0040");
}

TEST_F(Inks, ProcessInksComeBeforeSpotsAndProxies) {
  // Spots are found inside forms; proxies among the page's own forms.
  MakePage("", "/Resources<</XObject<</X 1 0 R/Z 3 0 R>>>>",
           {Form("", "/Resources<</XObject<</Y 2 0 R>>>>"), Form("", kPressResources),
            Form("", "/OPI<</1.3<</Color[0 1 0 0 (Rose)]>>>>")});
  std::string names;
  PDPageEnumInks(
      page,
      [](PDPageInkRec* ink, void* list) -> KSBool {
        *static_cast<std::string*>(list) += KSAtomGetString(ink->colorantName);
        *static_cast<std::string*>(list) += ink->isProcess ? " " : ink->alternate[2] ? "+ " : "- ";
        return true;
      },
      &names, true);
  // The sign tells whether the alternate colour has yellow: Gold is 0 0 1 0 and gets "+", Rose is
  // 0 1 0 0 and gets "-". Cyan appears once although the inner form also has a Separation of that
  // name.
  EXPECT_EQ(names, "Cyan Magenta Yellow Black Gold+ Rose- ");
  // After clearing, asking with false finds nothing held, while asking with true gathers the spots
  // again.
  PDDocClearInks(doc);
  EXPECT_TRUE(PDDocGetSpotColorInfo(doc, false).empty());
  EXPECT_TRUE(PDDocGetSpotColorInfo(doc, true).Find("Gold"));
}

// Each colourant of a DeviceN space becomes a spot of its own: the space's tint transform with the
// other colourants at 0, in 256 samples truncated to bytes over the transform's range.
TEST_F(Inks, ADeviceNColourantIsSampledOverTheTransformsRange) {
  // For Gold g and Silver s the program leaves 0.3g, 0.7s, 0.25g and 0. The range of the second
  // output ends at 0.5, so full Silver is clipped from 0.7 to 0.5.
  MakePage("", "/Resources<</ColorSpace<</N[/DeviceN[/Gold/Silver]/DeviceCMYK 1 0 R]>>>>",
           {Stream("/FunctionType 4/Domain[0 1 0 1]/Range[0 1 0 0.5 0 1 0 1]",
                   "{ exch dup 0.3 mul exch 0.25 mul 3 -1 roll 0.7 mul exch 0 }")});
  std::vector<PDPageInkRec> spots;
  PDPageEnumInks(
      page,
      [](PDPageInkRec* ink, void* list) -> KSBool {
        if (!ink->isProcess) static_cast<std::vector<PDPageInkRec>*>(list)->push_back(*ink);
        return true;
      },
      &spots, false);
  ASSERT_EQ(spots.size(), 2u);
  // Gold alone gives 0.3 cyan and 0.25 yellow: 76.5 and 63.75 of 255.
  EXPECT_STREQ(KSAtomGetString(spots[0].colorantName), "Gold");
  // Truncation makes 76.5 into 76 and 63.75 into 63; rounding would give 77 and 64.
  EXPECT_FLOAT_EQ(spots[0].alternate[0], 76 / 255.f);
  EXPECT_FLOAT_EQ(spots[0].alternate[1], 0);
  EXPECT_FLOAT_EQ(spots[0].alternate[2], 63 / 255.f);
  // Silver gives magenta at the top of its range, 0.5.
  EXPECT_STREQ(KSAtomGetString(spots[1].colorantName), "Silver");
  EXPECT_FLOAT_EQ(spots[1].alternate[0], 0);
  // The byte is 255 over a range of 0 to 0.5, which gives exactly 0.5. Sampled over 0 to 1 it
  // would come back as 127 of 255.
  EXPECT_FLOAT_EQ(spots[1].alternate[1], 0.5f);
}

// A walk that meets a resource it cannot read (a number out of range) raises and is remembered
// by nobody, so the question is asked again once the page is mended. Drawing asks the same
// question, logs the fault and takes the answer as no.
TEST_F(Inks, AWalkThatFailsRaisesAndLeavesNothingRemembered) {
  MakePage("", "/Resources<</Font<</F1 1 0 R>>>>",
           {"<</Type/Font/Subtype/Type3/FontBBox[0 0 100000000000000000000000000000 1]>>"});
  const Ref<PageContent> content = PageContent::Of(page);
  const CosDict resources = page->dict.FindDict(atoms::Resources);
  for (const bool to_draw : {false, true}) {
    SCOPED_TRACE(to_draw ? "drawing" : "asking");
    // The round before left the page mended and its answer remembered, so the faulty font is put
    // back, the graphics state removed and the content reset before asking again.
    resources.Put(atoms::Font, CosDict::New(doc->cos, {{KSAtomFromString("F1"), Object(1)}}));
    resources.Remove(atoms::ExtGState);
    content->Reset();
    // Starts as true so that the outcomes differ: a raise leaves it untouched, while drawing
    // overwrites it with false.
    bool transparent = true;
    const KSErrorCode error = Try([&] {
      transparent = to_draw ? content->HasTransparencyToDraw(kVisitWidgets)
                            : content->HasTransparency(kVisitWidgets);
    });
    EXPECT_EQ(error, to_draw ? kNoError : kErrNumberOutOfRange);
    EXPECT_EQ(transparent, !to_draw);
    EXPECT_EQ(Logged(), to_draw ? Codes{kErrNumberOutOfRange} : Codes{});

    // There is no Reset after this mending. Had the failed walk left a "no" behind, the questions
    // below would still answer no.
    resources.Remove(atoms::Font);
    const CosDict translucent = CosDict::New(doc->cos, {{atoms::ca, CosValue::Real(0.5)}});
    resources.Put(atoms::ExtGState, CosDict::New(doc->cos, {{KSAtomFromString("H"), translucent}}));
    EXPECT_TRUE(content->HasTransparency(kVisitWidgets));
    EXPECT_TRUE(content->HasTransparencyToDraw(kVisitWidgets));
  }
}

// A spot colourant needs an alternate space to be shown in: one that is neither gray, RGB nor
// CMYK is a fault of the space and raises. A space damaged otherwise is passed over.
TEST_F(Inks, ASpotWithoutAnAlternateToShowItInRaises) {
  // Four outputs fit DeviceCMYK but not DeviceGray, which makes the second case a damaged space
  // that is skipped without an error. The function with one output matches the single component of
  // the Indexed and Separation alternates, so there only the kind of alternate is at fault.
  const std::string gold_to_cmyk = "<</FunctionType 2/Domain[0 1]/N 1/C0[0 0 0 0]/C1[0 0 1 0]>>";
  const std::string gold_to_one = "<</FunctionType 2/Domain[0 1]/N 1/C0[0]/C1[1]>>";
  const struct {
    std::string alternate, tint;
    KSErrorCode error;
    std::string inks;
  } cases[] = {
      {"/DeviceCMYK", gold_to_cmyk, kNoError, "Cyan Magenta Yellow Black Gold "},
      {"/DeviceGray", gold_to_cmyk, kNoError, "Cyan Magenta Yellow Black "},
      {"/Pattern", gold_to_one, kErrBadColorSpace, ""},
      {"[/Indexed/DeviceRGB 0<FF0000>]", gold_to_one, kErrBadColorSpace, ""},
      {"[/Separation/Silver/DeviceGray " + gold_to_one + "]", gold_to_one, kErrBadColorSpace, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alternate);
    MakePage("", "/Resources<</ColorSpace<</S[/Separation/Gold" + c.alternate + c.tint + "]>>>>");
    std::string names;
    const KSErrorCode error = Try([&] {
      PDPageEnumInks(
          page,
          [](PDPageInkRec* ink, void* list) -> KSBool {
            *static_cast<std::string*>(list) +=
                KSAtomGetString(ink->colorantName) + std::string(" ");
            return true;
          },
          &names, false);
    });
    EXPECT_EQ(error, c.error);
    // In the raising cases the list is empty: the error comes before even the process inks are
    // handed out.
    EXPECT_EQ(names, c.inks);
    // Drawing the same page with the overprint preview succeeds in every case, also where listing
    // the inks raises.
    EXPECT_EQ(Draw(kPDDrawErase | kPDDrawOverprintPreview, atoms::DeviceCMYK), kNoError);
  }
}

TEST_F(Inks, TheBlendingSpaceIsWrittenAndReadBack) {
  MakePage("");
  EXPECT_FALSE(PDPageGetBlendingColorSpace(page));
  const auto space = vexel::ColorSpace::Calibrated(
      kce::Profile::FromCalibration(kce::ProfileSpace::kRgb, {.gamma = {1, 2, 2}}));
  PDPageSetBlendingColorSpace(page, reinterpret_cast<VexelColorSpace>(space.get()));
  const auto* read = reinterpret_cast<const vexel::ColorSpace*>(PDPageGetBlendingColorSpace(page));
  // Each link is checked before the gamma is read through it, since a space need not have a
  // profile or a calibration.
  ASSERT_TRUE(read && read->profile() && read->profile()->calibration());
  EXPECT_EQ(read->profile()->calibration()->gamma[1], 2);
  // Setting null takes the space away again.
  PDPageSetBlendingColorSpace(page, nullptr);
  EXPECT_FALSE(PDPageGetBlendingColorSpace(page));
}

// A space that pixels cannot be blended in is refused after the Group is made.
TEST_F(Inks, ARefusedBlendingSpaceLeavesTheGroup) {
  MakePage("");
  // Two RGB entries, black and white. The space itself is valid and is refused only for blending.
  const uint8_t table[6] = {0, 0, 0, 255, 255, 255};
  const auto space = vexel::ColorSpace::Indexed(vexel::ColorSpace::DeviceRgb(), table);
  ASSERT_TRUE(space);
  EXPECT_RAISES(kErrBadColorSpace,
                PDPageSetBlendingColorSpace(page, reinterpret_cast<VexelColorSpace>(space.get())));
  const CosDict group = CosDict(PDPageGetCosObj(page)).FindDict(Intern("Group"));
  ASSERT_TRUE(group);
  EXPECT_TRUE(group.HasName(Intern("S"), Intern("Transparency")));
  // The Group stays behind with its subtype but without a colour space, so a caller who catches
  // the error still has a changed page.
  EXPECT_FALSE(group.Has(Intern("CS")));
}

TEST_F(Inks, AnOutputProfileIsFoundByConditionOrByCheckedReference) {
  // The entries are spliced in right after the key, so they begin with the identifier string and
  // may go on with further keys.
  const auto profile_of = [&](const std::string& entries) {
    MakePage("", "", {}, "/OutputIntents[<</OutputConditionIdentifier" + entries + ">>]");
    return DocumentOutputProfile(doc);
  };
  EXPECT_TRUE(profile_of("(CGATS TR 001)"));
  EXPECT_FALSE(profile_of("(Other)"));

  const auto srgb = kce::Profile::Srgb();
  const ByteSpan icc = srgb->Data();
  WriteFile(plates_ / "good", AsChars(icc));
  WriteFile(plates_ / "bad", "bad");
  // The text stops inside the hexadecimal checksum. The loop adds two digits for each byte, high
  // half first, and each use below closes the string and adds its own URLs.
  std::string reference = "(Other)/DestOutputProfileRef<</ProfileName(s)/ProfileCS(RGB )/CheckSum<";
  for (const uint8_t byte : Md5::Of(icc)) {
    reference += {"0123456789abcdef"[byte / 16], "0123456789abcdef"[byte % 16]};
  }
  // The first file does not match the checksum and is passed over for the second. The closing
  // parentheses of the PDF strings are part of the names joined to the folder.
  EXPECT_TRUE(profile_of(reference + ">/URLs[(" + plates_ / "bad)(" + plates_ / "good)]>>"));
  // This device yields zeros without end, so a reader that took in the whole file before checking
  // it would not return.
  EXPECT_FALSE(profile_of(reference + ">/URLs[(/dev/zero)]>>"));
}

using ReferenceMap = PageTest;

TEST_F(ReferenceMap, CountsThroughDirectResourcesAndFollowsChanges) {
  MakePage("", "/Resources<</XObject<</A 1 0 R/B 2 0 R>>>>",
           {Form(""), Form("", "/Resources<</XObject<</A 1 0 R>>>>")});
  PDDocBuildReferenceMap(doc, nullptr, nullptr);
  // Form 1 is named once by the page's resources and once by those of form 2.
  EXPECT_EQ(PDDocCountReferences(doc, 1), 2u);
  // Taking B away cuts off form 2, and with it the second reference to form 1, so both counts fall
  // by one.
  PDPageRemoveCosResource(page, "XObject", "B");
  PDPageNotifyContentsDidChange(page);
  EXPECT_EQ(PDDocCountReferences(doc, 1), 1u);
  EXPECT_EQ(PDDocCountReferences(doc, 2), 0u);
}

TEST_F(ReferenceMap, TheFormsResourcesOutlastAChangeOfTheFirstPage) {
  const std::string form_resources =
      std::string("/") + format_names::kFormKey + "<</DR<</XObject<</A 1 0 R>>>>>>";
  MakePage("", "/Resources<</XObject<</A 1 0 R>>>>", {Form("")}, form_resources);
  PDDocBuildReferenceMap(doc, nullptr, nullptr);
  EXPECT_EQ(PDDocCountReferences(doc, 1), 2u);
  // Nothing on the page has changed. The notice must renew only the page's own reference; if the
  // form resources were counted as part of the first page, the count could drop to 1.
  PDPageNotifyContentsDidChange(page);
  EXPECT_EQ(PDDocCountReferences(doc, 1), 2u);
}

TEST_F(ReferenceMap, ThePagesAndTheFormsResourcesAreReferredToByNothingWalked) {
  MakePage("", "/Resources 3 0 R",
           {Form(""), "<</XObject<</A 1 0 R>>>>", "<</XObject<</A 1 0 R>>>>"},
           std::string("/") + format_names::kFormKey + "<</DR 2 0 R>>");
  PDDocBuildReferenceMap(doc, nullptr, nullptr);
  // Object 1 is named by both resource dictionaries. Object 3 is named by the page, but object 2
  // only by the form dictionary and the page only by the page tree, and neither of those is
  // counted.
  EXPECT_EQ(PDDocCountReferences(doc, 1), 2u);
  EXPECT_EQ(PDDocCountReferences(doc, 2), 0u);
  EXPECT_EQ(PDDocCountReferences(doc, 3), 1u);
  EXPECT_EQ(PDDocCountReferences(doc, CosObjGetID(page->dict)), 0u);
}

}  // namespace
}  // namespace zolf::test
