/*
 * Checks that colour spaces, functions and shadings are read properly from Cos objects, and that
 * spaces and functions written back keep their meaning. The cases are PDF source text: the fixture
 * builds a document from the strings, passes its object 3 to a reader, and the test looks at the
 * object made or the error code raised. Round trips write into the document just read from, then
 * read the result with a fresh cache, so nothing cached by the first read can stand in for it. The
 * last test calls an HFT entry and inspects the open document's catalog.
 */
#include <string>
#include <vector>

#include "color/profile.h"
#include "color_conversion/cos_reading.h"
#include "color_conversion/cos_writing.h"
#include "color_conversion/output_intent.h"
#include "color_conversion/shading_spaces.h"
#include "content/graphics/color_space_bridge.h"
#include "content/graphics/function_bridge.h"
#include "cos/objects/document_access.h"
#include "document/document.h"
#include "document/fixtures.h"
#include "graphics/model/calculator.h"
#include "runtime/atoms.h"
#include "zolf/cos_doc.h"
#include "zolf/hft.h"

namespace zolf::color_conversion {
namespace {

using vexel::ColorFamily;

// Holds one open document at a time. A second Load in the same test closes the first document, so
// Cos values taken from it must not be used afterwards. The cache, by contrast, lives as long as
// the test.
class CosReading : public test::DocumentTest {
 protected:
  // A test that loaded nothing has a null document, which must not be closed.
  void TearDown() override {
    if (doc) PDDocClose(doc);
  }
  // Opens a document whose objects are these, numbered from 3, and gives object 3.
  CosValue Load(const test::Strings& objects) {
    // The catalog is object 1 and the page tree object 2, so the given strings begin at 3 and the
    // page comes after them. With two strings these are objects 3 and 4 and the page is 5. That is
    // why "4 0 R" in the cases means the second string.
    const std::string page = std::to_string(objects.size() + 3);
    test::Strings all = {"<</Type/Catalog/Pages 2 0 R>>",
                         "<</Type/Pages/Kids[" + page + " 0 R]/Count 1>>"};
    all.insert(all.end(), objects.begin(), objects.end());
    all.push_back("<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]>>");
    // The earlier document is closed before its handle is overwritten, or nothing would be left to
    // close it with.
    if (doc) PDDocClose(doc);
    doc = Open(test::MakePdf(all));
    return Object(3);
  }
  CosValue Object(uint32_t number) const {
    return CosDocGetObjByIDInTable(PDDocGetCosDoc(doc), number);
  }
  // Passes on both ways in which the reader can refuse an object: a null result comes back to the
  // caller, and a raised error goes through. Tests that expect a raise use SpaceError instead.
  Ref<const vexel::ColorSpace> Space(const test::Strings& objects) {
    const CosValue object = Load(objects);
    return ReadColorSpace(object, cache);
  }
  // Loading stays outside Try, so that a failure to open the test document cannot pass for the
  // error expected of the reader. FunctionError is built the same way.
  KSErrorCode SpaceError(const test::Strings& objects) {
    const CosValue object = Load(objects);
    return Try([&] { ReadColorSpace(object, cache); });
  }
  KSErrorCode FunctionError(const test::Strings& objects) {
    const CosValue object = Load(objects);
    return Try([&] { ReadFunction(object); });
  }

  PDDoc doc = nullptr;
  ColorSpaceCache cache;
};

// Three outputs, to suit DeviceRGB. With N 1 the result is linear: a tint of 0.5 gives 0.5 0.25 0.
const std::string kTint = "<</FunctionType 2/Domain[0 1]/C0[0 0 0]/C1[1 0.5 0]/N 1>>";
// C0 and C1 are absent, so their defaults of 0 and 1 make this the identity with one output. It
// suits an alternate of one component, and the malformed cases pair it with DeviceRGB to get a
// mismatch.
const std::string kGrayTint = "<</FunctionType 2/Domain[0 1]/N 1>>";

TEST_F(CosReading, ColorSpacesOfEachFamily) {
  struct Case {
    test::Strings objects;
    ColorFamily family;
    int components;
  };
  // The component count is that of the space itself, not of its alternate or base. DeviceN counts
  // its names, /None included, so [/A/None] has 2 over a gray alternate, while Separation and
  // Indexed have 1 over RGB.
  const Case cases[] = {
      {{"/DeviceCMYK"}, ColorFamily::kCmyk, 4},
      {{"[/DeviceRGB]"}, ColorFamily::kRgb, 3},
      {{"[/CalGray<</WhitePoint[0.9505 1 1.089]/Gamma 2.2>>]"}, ColorFamily::kGray, 1},
      {{"[/CalRGB<</WhitePoint[0.9505 1 1.089]/Matrix[1 0 0 0 1 0 0 0 1]>>]"},
       ColorFamily::kRgb,
       3},
      {{"[/Separation/Orange/DeviceRGB " + kTint + "]"}, ColorFamily::kSeparation, 1},
      {{"[/DeviceN[/A/None]/DeviceGray 4 0 R]",
        "<</FunctionType 4/Domain[0 1 0 1]/Range[0 1]/Length 13>>stream\n{ add 2 div }\nendstream"},
       ColorFamily::kDeviceN,
       2},
      {{"[/Indexed/DeviceRGB 1<000000FFFFFF>]"}, ColorFamily::kIndexed, 1},
      // A profile that the engine cannot use, without an alternate, gives the device space.
      {{"[/ICCBased 4 0 R]", "<</N 3/Length 4>>stream\nnone\nendstream"}, ColorFamily::kRgb, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.objects[0]);
    const auto space = Space(c.objects);
    ASSERT_TRUE(space);
    EXPECT_EQ(space->family(), c.family);
    EXPECT_EQ(space->components(), c.components);
  }
  // These three give null without raising: a pattern space, the CalCMYK family, and a device name
  // with a second entry after it. Callers therefore have to test the result as well as handle
  // errors.
  EXPECT_FALSE(Space({"/Pattern"}));
  EXPECT_FALSE(Space({"[/CalCMYK<<>>]"}));
  EXPECT_FALSE(Space({"[/DeviceGray/DeviceGray]"}));

  // Lab's widest range is read as 8-bit Lab's.
  const auto lab = Space({"[/Lab<</WhitePoint[0.9505 1 1.089]/Range[-500 500 -200 200]>>]"});
  ASSERT_TRUE(lab && lab->profile());
  // Both pairs are cut to -128 to 127: -500 and -200 become -128, 500 and 200 become 127.
  EXPECT_EQ(lab->profile()->calibration()->range, (std::array<float, 4>{-128, 127, -128, 127}));

  // A stream one entry short has one entry fewer.
  const auto short_table =
      Space({"[/Indexed/DeviceRGB 255 4 0 R]",
             "<</Length 765>>stream\n" + std::string(765, 'a') + "\nendstream"});
  ASSERT_TRUE(short_table);
  // A highest index of 255 asks for 256 entries of 3 bytes, 768 in all. The stream holds 765,
  // which is 255 whole entries, and the table shrinks to fit. The malformed cases show that a
  // string one byte short raises instead.
  EXPECT_EQ(short_table->table_entries(), 255);
}

TEST_F(CosReading, MalformedColorSpaces) {
  // Makes /C0 to /C32, 33 names. The tint function used with them takes a single input, so the
  // case also expects the number of names to be refused before that mismatch is.
  const std::string many_names = [] {
    std::string names;
    for (int i = 0; i < 33; ++i) names += "/C" + std::to_string(i);
    return names;
  }();
  // The white point needs three numbers with a middle one of exactly 1, so even 1.0001 is refused.
  // A black point may not be negative, and a range may not end below its start, as 0 -1 does. A
  // tint function must give as many outputs as the alternate has components: one output for
  // DeviceRGB is a wrong operand. An Indexed space ends at index 255 at most, and two RGB entries
  // need 6 bytes where the string has 5.
  const std::pair<test::Strings, KSErrorCode> cases[] = {
      {{"[/CalGray<</WhitePoint[0.9505 1.0001 1.089]>>]"}, kErrValueOutOfRange},
      {{"[/CalGray<</WhitePoint[0.9505 1]>>]"}, kErrArrayBounds},
      {{"[/CalGray<</WhitePoint[0.9505 1 1.089]/BlackPoint[0 -1 0]>>]"}, kErrValueOutOfRange},
      {{"[/Lab<</WhitePoint[0.9505 1 1.089]/Range[0 -1 0 1]>>]"}, kErrValueOutOfRange},
      {{"[/ICCBased 4 0 R]", "<</N 2/Length 1>>stream\nx\nendstream"}, kErrValueOutOfRange},
      {{"[/Separation/A/DeviceRGB]"}, kErrBadArrayLength},
      // An alternate that gives no space is a malformed space, not a lack of memory.
      {{"[/Separation/A/Pattern " + kGrayTint + "]"}, kErrBadColorSpace},
      {{"[/Separation/A[/Indexed/DeviceGray 0<00>]" + kGrayTint + "]"}, kErrBadColorSpace},
      {{"[/Separation/A/DeviceRGB " + kGrayTint + "]"}, kErrWrongOperandType},
      {{"[/Indexed/DeviceRGB 256<00>]"}, kErrWrongOperandType},
      {{"[/Indexed/DeviceRGB 1<000000FFFF>]"}, kErrExpectedColorSpaceEnd},
      {{"[/DeviceN[" + many_names + "]/DeviceGray " + kGrayTint + "]"}, kErrTooManyComponents},
      {{"[/DeviceN[]/DeviceGray " + kGrayTint + "]"}, kErrBadArrayLength},
      {{"[/DeviceN[/A]/Pattern " + kGrayTint + "]"}, kErrBadColorSpace},
      {{"[/ICCBased 4 0 R]", "<</N 1/Alternate/Pattern/Length 1>>stream\nx\nendstream"},
       kErrBadColorSpace},
  };
  // Try gives kNoError when nothing is raised, so a reader that quietly returned null would fail
  // here too.
  for (const auto& [objects, code] : cases) {
    EXPECT_EQ(SpaceError(objects), code) << objects[0];
  }
}

// Spaces that contain themselves end in an error, not in the end of the stack.
TEST_F(CosReading, SpacesAndFunctionsThatContainThemselves) {
  // Load hands over object 3, so a "3 0 R" inside it leads back to the object being read: here
  // through the profile's alternate, then as the alternate of a Separation and as the base of an
  // Indexed space.
  EXPECT_EQ(
      SpaceError({"[/ICCBased 4 0 R]", "<</N 1/Alternate 3 0 R/Length 1>>stream\nx\nendstream"}),
      kErrBadColorSpace);
  EXPECT_EQ(SpaceError({"[/Separation/A 3 0 R " + kGrayTint + "]"}), kErrBadColorSpace);
  EXPECT_EQ(SpaceError({"[/Indexed 3 0 R 0<00>]"}), kErrBadColorSpace);
  // Apart from the loop this stitching function is well formed: one function needs no bounds and a
  // single Encode pair. The error can thus be put down to the function holding itself.
  EXPECT_EQ(
      FunctionError({"<</FunctionType 3/Domain[0 1]/Functions[3 0 R]/Bounds[]/Encode[0 1]>>"}),
      kErrBadFunction);
}

// Types 2, 0 and 3 are read and evaluated or counted; type 4 appears here in its malformed forms,
// and the writing test below reads a good one.
TEST_F(CosReading, FunctionsOfEachType) {
  const auto exponential = ReadFunction(Load({kGrayTint}));
  EXPECT_EQ(exponential->type(), 2);
  // The single output comes from the default C0 and C1, which have one number each.
  EXPECT_EQ(exponential->outputs(), 1);

  const auto sampled = ReadFunction(
      Load({"<</FunctionType 0/Domain[0 1]/Range[0 1]/Size[2]/BitsPerSample 8/Length 2>>stream\n"
            "\x01\xfe\nendstream"}));
  EXPECT_EQ(sampled->type(), 0);
  // The two samples are 1 and 254 of 255. Halfway between them lies 127.5, which is 0.5 after
  // scaling to the range.
  EXPECT_NEAR(sampled->Evaluate(0.5f), 0.5f, 0.01f);

  const auto stitched = ReadFunction(Load({"<</FunctionType 3/Domain[0 1]/Functions[" + kGrayTint +
                                           " " + kGrayTint + "]/Bounds[0.5]/Encode[0 1 1 0]>>"}));
  EXPECT_EQ(stitched->type(), 3);
  // 0.75 falls in the second part, halfway from the bound 0.5 to 1. The Encode pair 1 0 runs that
  // part backwards, halfway is still 0.5, and the identity function passes it on.
  EXPECT_NEAR(stitched->Evaluate(0.75f), 0.5f, 0.01f);

  // Each dictionary breaks a rule of its type. A domain needs pairs; a domain below zero does not
  // go with the exponent 0.5, since a negative number has no real square root; C0 and C1 must be
  // equally long. A 2 by 2 table of 8-bit samples needs 4 bytes, not 3, and 7 is not a permitted
  // sample width. Bounds must not descend, as 0.5 0.4 does, and a calculator function cannot do
  // without Range.
  const std::pair<test::Strings, KSErrorCode> bad[] = {
      {{"<</FunctionType 1/Domain[0 1]/Range[0 1]>>"}, kErrBadFunction},
      {{"<</FunctionType 2/Domain[0]/N 1>>"}, kErrBadFunction},
      {{"<</FunctionType 2/Domain[-1 1]/N 0.5>>"}, kErrBadFunction},
      {{"<</FunctionType 2/Domain[0 1]/C0[0 0]/C1[1]/N 1>>"}, kErrBadFunction},
      {{"<</FunctionType 0/Domain[0 1 0 1]/Range[0 1]/Size[2 2]/BitsPerSample 8/Length 3>>"
        "stream\nabc\nendstream"},
       kErrBadFunction},
      {{"<</FunctionType 0/Domain[0 1]/Range[0 1]/Size[2]/BitsPerSample 7/Length 2>>stream\n"
        "ab\nendstream"},
       kErrBadFunction},
      // Counts are out of range when negative, before their values are checked.
      {{"<</FunctionType 0/Domain[0 1]/Range[0 1]/Size[2]/BitsPerSample -8/Length 2>>stream\n"
        "ab\nendstream"},
       kErrCosNumberOutOfRange},
      {{"<</FunctionType 0/Domain[0 1]/Range[0 1]/Size[2]/BitsPerSample 8/Order -1/Length 2>>"
        "stream\nab\nendstream"},
       kErrCosNumberOutOfRange},
      {{"<</FunctionType 3/Domain[0 1]/Functions[" + kGrayTint + " " + kGrayTint + " " + kGrayTint +
        "]/Bounds[0.5 0.4]/Encode[0 1 0 1 0 1]>>"},
       kErrBadFunction},
      // A program without its brace is a malformed function, not a lack of memory.
      {{"<</FunctionType 4/Domain[0 1]/Range[0 1]/Length 3>>stream\nadd\nendstream"},
       kErrBadFunction},
      {{"<</FunctionType 4/Domain[0 1]/Range[0 1]/Length 8>>stream\n{ dup } x\nendstream"},
       kErrBadFunction},
      {{"<</FunctionType 4/Domain[0 1]/Length 7>>stream\n{ dup }\nendstream"}, kErrBadFunction},
  };
  for (const auto& [objects, code] : bad) {
    EXPECT_EQ(FunctionError(objects), code) << objects[0];
  }
}

// What the reader makes, written back by the graphics objects' writer, reads as the same.
TEST_F(CosReading, SpacesRoundTrip) {
  // The NChannel space is read with its colourant spaces.
  const auto n_channel =
      Space({"[/DeviceN[/A/Cyan]/DeviceGray 4 0 R<</Subtype/NChannel/Colorants"
             "<</A[/Separation/A/DeviceGray " +
                 kGrayTint +
                 "]/Cyan"
                 "[/Separation/Cyan/DeviceGray " +
                 kGrayTint + "]>>>>]",
             "<</FunctionType 4/Domain[0 1 0 1]/Range[0 1]/Length 11>>stream\n"
             "{ add 2 div }\nendstream"});
  ASSERT_TRUE(n_channel);
  // The Subtype in the attributes dictionary makes the space NChannel; its Colorants entry lists A
  // and Cyan.
  EXPECT_TRUE(n_channel->attributes().is_n_channel);
  EXPECT_EQ(n_channel->attributes().colorants.size(), 1u);  // the process ink is left out

  const test::Strings spaces[] = {
      {"[/CalRGB<</WhitePoint[0.9505 1 1.089]/Gamma[2.2 2.2 2.2]>>]"},
      {"[/Separation/Orange/DeviceRGB " + kTint + "]"},
      {"[/Indexed/DeviceCMYK 1<00000000FFFFFFFF>]"},
      {"[/DeviceN[/A/B]/DeviceGray 4 0 R<</Subtype/NChannel/Colorants<</A[/Separation/A"
       "/DeviceGray " +
           kGrayTint + "]>>>>]",
       "<</FunctionType 4/Domain[0 1 0 1]/Range[0 1]/Length 11>>stream\n{ add 2 div }\nendstream"},
  };
  for (const auto& objects : spaces) {
    SCOPED_TRACE(objects[0]);
    const auto read = Space(objects);
    ASSERT_TRUE(read);
    // The space is written into the document that Space has just opened. This has to happen before
    // the next round of the loop, which closes that document.
    const CosObj written = gro::CosColorSpaceFromVexel(PDDocGetCosDoc(doc), read.get());
    ColorSpaceCache fresh;
    const auto again = ReadColorSpace(written, fresh);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->family(), read->family());
    EXPECT_EQ(again->components(), read->components());
    EXPECT_EQ(again->colorants(), read->colorants());
    // Two values are enough for the widest space here, the DeviceN of A and B. Spaces of one
    // component take the first: Orange at 0.25 gives 0.25 0.125 0 in RGB, both before and after
    // the trip.
    const vexel::Components tint{0.25f, 0.5f};
    vexel::Components a{}, b{};
    // CalRGB has no base to convert to, so it is compared by family, components and colourants
    // alone.
    if (read->base()) {
      read->ToBase(tint.data(), a.data());
      again->ToBase(tint.data(), b.data());
      for (int i = 0; i < read->base()->components(); ++i) EXPECT_NEAR(a[i], b[i], 0.01f) << i;
    }
  }
}

// What the writer makes reads back as the same space, with the default entries left out.
TEST_F(CosReading, WrittenSpacesReadBack) {
  // Besides the kinds tried above, this list has calibrated spaces with and without default
  // entries, a sampled tint function with Order 3, and a stitched one, so the function writer is
  // exercised through the spaces that hold the functions.
  const test::Strings spaces[] = {
      {"[/CalRGB<</WhitePoint[0.9505 1 1.089]/Gamma[1.8 1 1.8]>>]"},
      {"[/CalRGB<</WhitePoint[0.9505 1 1.089]/Gamma[1 1 1]>>]"},
      {"[/Lab<</WhitePoint[0.9505 1 1.089]/Range[-100 100 -128 127]>>]"},
      {"[/Lab<</WhitePoint[0.9505 1 1.089]>>]"},
      {"[/CalGray<</WhitePoint[0.9505 1 1.089]/BlackPoint[0 0.1 0]>>]"},
      {"[/Separation/Orange/DeviceRGB " + kTint + "]"},
      {"[/Indexed/DeviceCMYK 1<00000000FFFFFFFF>]"},
      {"[/DeviceN[/A/B]/DeviceGray 4 0 R<</Subtype/NChannel/Colorants<</A[/Separation/A"
       "/DeviceGray " +
           kGrayTint + "]>>>>]",
       "<</FunctionType 4/Domain[0 1 0 1]/Range[0 1]/Length 11>>stream\n{ add 2 div }\nendstream"},
      {"[/Separation/S/DeviceGray 4 0 R]",
       "<</FunctionType 0/Domain[0 1]/Range[0 1]/Size[2]/BitsPerSample 8/Order 3/Length 2>>"
       "stream\n\x01\xfe\nendstream"},
      {"[/Separation/T/DeviceGray<</FunctionType 3/Domain[0 1]/Functions[" + kGrayTint + " " +
       kGrayTint + "]/Bounds[0.5]/Encode[0 1 1 0]>>]"},
  };
  for (const auto& objects : spaces) {
    SCOPED_TRACE(objects[0]);
    Ref<const vexel::ColorSpace> read;
    // Reading under Try turns a raised error into a code that is reported with this case's trace.
    // Writing and reading again are wrapped for the same reason.
    ASSERT_EQ(Try([&] { read = Space(objects); }), kNoError);
    ASSERT_TRUE(read);
    CosValue written;
    ASSERT_EQ(Try([&] { written = WriteColorSpace(PDDocGetCosDoc(doc), *read); }), kNoError);
    ASSERT_TRUE(written.IsArray());
    // The writer gives an indirect array, which can be referred to from elsewhere in the document.
    EXPECT_TRUE(written.IsIndirect());
    ColorSpaceCache fresh;
    Ref<const vexel::ColorSpace> again;
    ASSERT_EQ(Try([&] { again = ReadColorSpace(written, fresh); }), kNoError);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->family(), read->family());
    EXPECT_EQ(again->colorants(), read->colorants());
    EXPECT_EQ(again->attributes().colorants.size(), read->attributes().colorants.size());
    // Spaces without a profile have no calibration to compare. For the others it must come back
    // equal even where the writer left an entry out, so the reader has to fill in the same
    // default.
    if (read->profile()) {
      EXPECT_EQ(again->profile()->calibration(), read->profile()->calibration());
    }
    const vexel::Components tint{0.25f, 0.5f};
    vexel::Components a{}, b{};
    if (read->base()) {
      read->ToBase(tint.data(), a.data());
      again->ToBase(tint.data(), b.data());
      for (int i = 0; i < read->base()->components(); ++i) EXPECT_NEAR(a[i], b[i], 0.01f) << i;
    }
    // In the calibrated spaces the second entry is their dictionary. The Separation, Indexed and
    // DeviceN arrays have something else there, and the check for Gamma expects to find none in
    // them.
    const CosDict entries = CosArray(written)[1].AsDict();
    const bool default_gamma = objects[0].find("Gamma[1 1 1]") != std::string::npos;
    const bool default_range = objects[0] == "[/Lab<</WhitePoint[0.9505 1 1.089]>>]";
    // Gamma is expected for [1.8 1 1.8] alone. [1 1 1] is the default for CalRGB, so it is dropped
    // although the source spelled it out.
    EXPECT_EQ(entries.Has(atoms::Gamma), objects[0].find("Gamma[1.8") != std::string::npos)
        << default_gamma;
    // A Lab source without Range is read with the default range, which the writer must recognise
    // and not spell out.
    if (default_range) {
      EXPECT_FALSE(entries.Has(atoms::Range));
    }
  }
}

// The numbers of a Cos array, for comparing with what it should hold.
std::vector<double> Numbers(CosArray array) {
  std::vector<double> numbers;
  // An entry that is not a number becomes -1000, a value that none of the expected lists contains,
  // so the comparison fails instead of passing over it.
  for (const CosValue each : array) numbers.push_back(each.AsNumber().value_or(-1000));
  return numbers;
}

// An ICC Lab space goes on holding values beyond [0 1], and a reader without the profile sees
// Lab under the profile's white.
TEST_F(CosReading, AnIccLabSpaceIsWrittenWithItsRangeAndALabAlternate) {
  const Ref<const kce::Profile> profile =
      kce::Profile::FromCalibration(kce::ProfileSpace::kLab, {});
  const ByteSpan icc = profile->Data();
  // The size is passed explicitly because profile data contains zero bytes, at which a plain C
  // string would end.
  const std::string data(reinterpret_cast<const char*>(icc.data()), icc.size());
  const auto read =
      Space({"[/ICCBased 4 0 R]", test::StreamObject("/N 3/Range[0 100 -128 127 -128 127]", data)});
  ASSERT_TRUE(read);
  // N 3 would fit an RGB profile as well, so the family has to come from the profile's own data.
  ASSERT_EQ(read->family(), ColorFamily::kLab);
  const CosValue written = WriteColorSpace(PDDocGetCosDoc(doc), *read);
  ASSERT_TRUE(written.IsArray());
  EXPECT_TRUE(CosArray(written)[0].IsName(atoms::ICCBased));
  const CosDict stream = CosArray(written)[1].AsDict();
  // Without Range an ICCBased space takes 0 to 1 for each component, which would clip a lightness
  // of 50 to 1. The pairs are therefore written in full: 0 to 100 for lightness, -128 to 127 for
  // the other two.
  EXPECT_EQ(Numbers(stream.FindArray(atoms::Range)),
            (std::vector<double>{0, 100, -128, 127, -128, 127}));
  const CosArray alternate = stream.FindArray(atoms::Alternate);
  ASSERT_EQ(alternate.size(), 2);
  EXPECT_TRUE(alternate[0].IsName(atoms::Lab));
  const CosDict lab = alternate[1].AsDict();
  const std::vector<double> white = Numbers(lab.FindArray(atoms::WhitePoint));
  ASSERT_EQ(white.size(), 3u);
  // This is the D50 white that ICC profiles are based on. The tolerance leaves room for the
  // fixed-point numbers in which a profile stores it.
  EXPECT_NEAR(white[0], 0.9642, 1e-4);
  EXPECT_NEAR(white[2], 0.8249, 1e-4);
  // The Lab alternate has two pairs where the ICC stream has three, because the lightness of a Lab
  // space is fixed at 0 to 100 and has no place in its Range.
  EXPECT_EQ(Numbers(lab.FindArray(atoms::Range)), (std::vector<double>{-128, 127, -128, 127}));
  ColorSpaceCache fresh;
  const auto again = ReadColorSpace(written, fresh);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->family(), ColorFamily::kLab);
}

TEST_F(CosReading, WrittenFunctionsLeaveOutDefaults) {
  const auto exponential = ReadFunction(Load({kGrayTint}));
  const CosDoc cos = PDDocGetCosDoc(doc);
  // The source had no C0, C1 or Range, and the reader's defaults for them must not turn into
  // entries. N is written even at 1, since an exponential function requires it.
  const CosDict written = WriteFunction(cos, *exponential).AsDict();
  EXPECT_FALSE(written.Has(atoms::C0));
  EXPECT_FALSE(written.Has(atoms::C1));
  EXPECT_FALSE(written.Has(atoms::Range));
  EXPECT_EQ(written.FindNumber(atoms::N), 1.0);

  // A calculator function is written with its program as text.
  const auto program =
      vexel::Function::Make({{0, 1}}, {{0, 1}}, *vexel::CalculatorProgram::Parse("{ 0.5 mul }"));
  ASSERT_TRUE(program);
  const CosStream calculator = WriteFunction(cos, *program).AsStream();
  ASSERT_TRUE(calculator.IsStream());
  // One output makes one pair. A calculator function needs its Range, so it is written although
  // the exponential one above had none.
  EXPECT_EQ(calculator.FindArray(atoms::Range).size(), 2);
  const Bytes text = calculator.ReadAll();
  // The blank after the closing brace belongs to the text, as each item and brace is followed by
  // one.
  EXPECT_EQ(std::string(AsChars(ByteSpan(text))), "{ 0.5 mul } ");
  EXPECT_NEAR(ReadFunction(calculator)->Evaluate(0.5f), 0.25f, 1e-6);
}

TEST_F(CosReading, Shadings) {
  // Reads an axial shading and gives its two extend flags, start first. The text in "more" goes
  // into the dictionary after the function, which is where the cases add a box and an Extend
  // entry.
  const auto axial = [&](const std::string& coords, const std::string& more) {
    const CosValue object = Load({"<</ShadingType 2/ColorSpace/DeviceGray/Coords[" + coords +
                                  "]/Function " + kGrayTint + more + ">>"});
    const auto shading = ReadShading(object, cache);
    const auto& geometry = std::get<vexel::AxialGeometry>(shading->geometry());
    return std::pair{geometry.extend_start, geometry.extend_end};
  };
  // Without Extend, an axis that reaches the box's edges is extended there.
  EXPECT_EQ(axial("0 0 100 0", "/BBox[0 0 100 100]"), std::pair(true, true));
  // The box's corners may come in either order: this one spans 10 to 90 across, and the axis from
  // 0 to 100 passes both sides.
  EXPECT_EQ(axial("0 0 100 0", "/BBox[90 100 10 0]"), std::pair(true, true));
  // Both ends lie on the box's edges, but the axis is slanted, so neither end is extended.
  EXPECT_EQ(axial("0 0 100 50", "/BBox[0 0 100 100]"), std::pair(false, false));
  EXPECT_EQ(axial("100 0 0 0", "/BBox[0 0 100 100]"), std::pair(true, true));
  // An Extend entry wins over what the box suggests: the same axis without it gave true for both
  // ends.
  EXPECT_EQ(axial("0 0 100 0", "/BBox[0 0 100 100]/Extend[false true]"), std::pair(false, true));

  const auto radial =
      ReadShading(Load({"<</ShadingType 3/ColorSpace/DeviceRGB/Coords[0 0 1 0 0 10]/Function[" +
                        kGrayTint + kGrayTint + kGrayTint + "]/Background[1 0 0]>>"}),
                  cache);
  EXPECT_EQ(radial->type(), 3);
  // Three functions of one output each supply red, green and blue. The alternative is one function
  // with as many outputs as the space has components.
  EXPECT_EQ(radial->info().functions.size(), 3u);
  EXPECT_EQ(radial->info().background, (Vector<float>{1, 0, 0}));

  const auto lattice =
      ReadShading(Load({"<</ShadingType 5/ColorSpace/DeviceGray/BitsPerCoordinate 8"
                        "/BitsPerComponent 8/VerticesPerRow 2/Decode[0 1 0 1 0 1]/Length 6>>"
                        "stream\nabcdef\nendstream"}),
                  cache);
  // Six bytes make two vertices of x, y and gray, which is one row of VerticesPerRow 2. Lattice
  // meshes have no edge flags, hence no BitsPerFlag.
  EXPECT_EQ(lattice->type(), 5);

  // Types 8 and 9 are the Coons and tensor-product patch meshes again.
  const std::pair<int, vexel::MeshType> patches[] = {{6, vexel::MeshType::kCoonsPatches},
                                                     {7, vexel::MeshType::kTensorPatches},
                                                     {8, vexel::MeshType::kCoonsPatches},
                                                     {9, vexel::MeshType::kTensorPatches}};
  for (const auto& [type, kind] : patches) {
    // One byte is far too little for a patch, so the read has to succeed on the dictionary alone,
    // without decoding the mesh data.
    const auto mesh = ReadShading(
        Load({"<</ShadingType " + std::to_string(type) +
              "/ColorSpace/DeviceGray/BitsPerCoordinate 8/BitsPerComponent 8/BitsPerFlag 8"
              "/Decode[0 1 0 1 0 1]/Length 1>>stream\nx\nendstream"}),
        cache);
    EXPECT_EQ(std::get<vexel::MeshGeometry>(mesh->geometry()).type, kind) << type;
  }

  const std::string gray = "/ColorSpace/DeviceGray";
  // Among these, the Matrix [1 0 2 0 0 0] has the determinant 1*0 - 0*2 = 0 and cannot be
  // inverted, and a radius may not be negative. DeviceRGB needs three outputs, which neither an
  // array of one function nor a single one-output function gives. For meshes, 7 is no permitted
  // coordinate width, a gray mesh needs a Decode of six numbers for x, y and gray, and a lattice
  // row needs at least two vertices.
  const std::pair<std::string, KSErrorCode> bad[] = {
      {"<</ShadingType 10" + gray + ">>", kErrWrongOperandType},
      {"<</ShadingType -2" + gray + ">>", kErrCosNumberOutOfRange},
      {"<</ShadingType 3" + gray + "/Coords[0 0 -1 0 0 10]/Function " + kGrayTint + ">>",
       kErrBadShading},
      {"<</ShadingType 2" + gray + "/Coords[0 0 1 0]>>", kErrBadShading},
      {"<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 1 0]/Function[" + kGrayTint + "]>>",
       kErrBadShading},
      {"<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 1 0]/Function " + kGrayTint + ">>",
       kErrBadShading},
      {"<</ShadingType 1" + gray + "/Matrix[1 0 2 0 0 0]/Function " + kGrayTint + ">>",
       kErrBadShading},
      {"<</ShadingType 2" + gray + "/Coords[0 0 1 0]/Function 5>>", kErrBadShading},
      // A function that cannot be read keeps its own code, alone or in an array.
      {"<</ShadingType 2" + gray + "/Coords[0 0 1 0]/Function<</FunctionType 3/Domain[0 1]" +
           "/Functions[" + kGrayTint + kGrayTint + kGrayTint +
           "]/Bounds[0.5 0.4]/Encode[0 1 0 1 0 1]>>>>",
       kErrBadFunction},
      {"<</ShadingType 3/ColorSpace/DeviceRGB/Coords[0 0 1 0 0 10]/Function[" + kGrayTint +
           "<</FunctionType 1/Domain[0 1]/Range[0 1]>>" + kGrayTint + "]>>",
       kErrBadFunction},
      {"<</ShadingType 4" + gray +
           "/BitsPerCoordinate 7/BitsPerComponent 8/BitsPerFlag 8/Decode[0 1 0 1 0 1]/Length 1>>"
           "stream\nx\nendstream",
       kErrValueOutOfRange},
      {"<</ShadingType 4" + gray +
           "/BitsPerCoordinate 8/BitsPerComponent 8/BitsPerFlag 8/Decode[0 1 0 1]/Length 1>>"
           "stream\nx\nendstream",
       kErrWrongOperandType},
      {"<</ShadingType 5" + gray +
           "/BitsPerCoordinate 8/BitsPerComponent 8/VerticesPerRow 1/Decode[0 1 0 1 0 1]"
           "/Length 1>>stream\nx\nendstream",
       kErrValueOutOfRange},
  };
  for (const auto& [object, code] : bad) {
    const CosValue shading = Load({object});
    EXPECT_EQ(Try([&] { ReadShading(shading, cache); }), code) << object;
  }
  // The function is a stream in its own object here: four samples are declared and three bytes
  // present. Its error must come through the shading reader unchanged.
  const CosValue short_samples =
      Load({"<</ShadingType 1" + gray + "/Function 4 0 R>>",
            "<</FunctionType 0/Domain[0 1 0 1]/Range[0 1]/Size[2 2]/BitsPerSample 8/Length 3>>"
            "stream\nabc\nendstream"});
  EXPECT_EQ(Try([&] { ReadShading(short_samples, cache); }), kErrBadFunction);
}

TEST_F(CosReading, ShadingsMoveWithinTheirFamily) {
  const auto shading =
      ReadShading(Load({"<</ShadingType 2/ColorSpace/DeviceGray/Coords[1 2 3 4]/Extend[true false]"
                        "/Function " +
                        kGrayTint + ">>"}),
                  cache);
  const auto gray = vexel::ColorSpace::Calibrated(kce::Profile::SrgbGray());
  // A replacement within the gray family gives a new shading, because the functions' single output
  // still means a gray level. The original is left as it was.
  const auto moved = ReplaceColorSpace(shading, gray);
  ASSERT_NE(moved, shading);
  EXPECT_EQ(moved->info().color_space, gray);
  const auto& geometry = std::get<vexel::AxialGeometry>(moved->geometry());
  EXPECT_EQ(geometry.end.y, 4);
  EXPECT_TRUE(geometry.extend_start);
  EXPECT_FALSE(geometry.extend_end);
  // The functions are carried over, not resampled for the new space.
  EXPECT_EQ(moved->info().functions, shading->info().functions);
  // RGB would need three values where the functions give one, so the same shading comes back, and
  // callers can tell by comparing the two.
  EXPECT_EQ(ReplaceColorSpace(shading, vexel::ColorSpace::DeviceRgb()), shading);
}

TEST_F(CosReading, OutputIntents) {
  Load({"<</Type/OutputIntent/S/GTS_PDFA1>>"});
  const CosDict catalog = doc->catalog;
  // The new document's catalog has no output intents, so the test plants one of another subtype,
  // which embedding must leave alone.
  catalog.Put(atoms::OutputIntents, CosArray::New(PDDocGetCosDoc(doc), {Object(3)}));
  // The entry is fetched by its index in the table and cast, so the proc type has to match the
  // function in that slot exactly.
  const auto embed = reinterpret_cast<CCEmbedOutputIntentProc>(
      KSGetHFTByNameAndVersion(KSAtomFromString("KestColorHFT"), 0xC0000)[44]);

  KCEProfile srgb = nullptr, press = nullptr, lab = nullptr;
  ASSERT_EQ(KCProfileFromCode(&srgb, kKCProfileSRGB), kKCNoError);
  ASSERT_EQ(KCProfileFromCode(&press, kKCProfilePress), kKCNoError);
  ASSERT_EQ(KCProfileFromCode(&lab, kKCProfileLab), kKCNoError);
  embed(doc, srgb);
  // The second call must replace the intent made by the first. Otherwise the array would have
  // three entries and not two.
  embed(doc, press);

  const CosArray intents = catalog.FindArray(atoms::OutputIntents);
  ASSERT_EQ(intents.size(), 2);  // the other subtype stays first
  EXPECT_EQ(intents[0].handle(), Object(3).handle());
  const CosDict intent = intents[1].AsDict();
  // Four components show that the press profile took the place of the sRGB one, which has three.
  EXPECT_EQ(intent.FindStream(atoms::DestOutputProfile).FindInt(atoms::N), 4);
  EXPECT_EQ(intent.FindString("OutputConditionIdentifier"), intent.FindString("Info"));
  EXPECT_FALSE(intent.FindString("Info")->empty());

  // A profile of no family that an output intent can name changes nothing.
  EXPECT_RAISES(kErrBadColorSpace, embed(doc, lab));
  EXPECT_RAISES(kErrBadParameter, embed(doc, nullptr));
  EXPECT_EQ(catalog.FindArray(atoms::OutputIntents).size(), 2);
  // The same handle shows that the failed calls did not swap the intent for an equal new one.
  EXPECT_EQ(catalog.FindArray(atoms::OutputIntents)[1].handle(), intent.handle());

  // A document without output intents gets an array of one.
  Load({"<<>>"});
  embed(doc, srgb);
  const CosArray only = doc->catalog.FindArray(atoms::OutputIntents);
  ASSERT_EQ(only.size(), 1);
  EXPECT_EQ(only[0].AsDict().FindStream(atoms::DestOutputProfile).FindInt(atoms::N), 3);
  // The profiles do not belong to a document and outlive the change of documents above, so the
  // test releases its own references.
  for (KCEProfile profile : {srgb, press, lab}) KCUnReferenceProfile(profile);
}

}  // namespace
}  // namespace zolf::color_conversion
