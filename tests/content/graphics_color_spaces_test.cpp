// Colour spaces from PDF objects to the graphics library and back.

#include "color/profile.h"
#include "content/graphics/color_space_bridge.h"
#include "content/graphics_fixture.h"
#include "cos/objects/object_services.h"

namespace zolf::test {
namespace {

using namespace gro;
using GraphicsColorSpaces = GraphicsObjectTest;

// With N 1 the tint runs straight from no ink to full: a tint of .5 gives the CMYK colour .5 .25 0
// 0. Its four outputs match DeviceCMYK, the alternate that object 8 names.
const std::string kTint = "<</FunctionType 2/Domain[0 1]/N 1/C0[0 0 0 0]/C1[1 .5 0 0]>>";

// The data is a profile of three components whatever `entries` says, so a caller can pass /N 1 to
// get a stream whose N and profile disagree. The default agrees with the data.
std::string Icc(const std::string& entries = "/N 3") {
  const Ref<const kce::Profile> profile =
      kce::Profile::FromCalibration(kce::ProfileSpace::kRgb, kce::Calibration());
  return StreamObject(entries, std::string(AsChars(profile->Data())));
}

TEST_F(GraphicsColorSpaces, EachFamilySurvivesTheGraphicsLibrary) {
  const std::string cie = "/WhitePoint[.9505 1 1.089]/BlackPoint[0 0 0]";
  // Load numbers these from 3, so the references inside the strings depend on the order: the
  // profile is 15, the shared index table 16, the tint 17 and the DeviceN program 18. The table's
  // six bytes fit both users, two RGB entries for object 7 and three entries of two inks for
  // object 10. The program leaves its two inputs on the stack and adds two zeros, so inks .3 and
  // .6 become CMYK .3 .6 0 0.
  Load({"[/CalGray<<" + cie + "/Gamma 2.2>>]",
        "[/CalRGB<<" + cie +
            "/Gamma[1.8 1.8 1.8]/Matrix[.4497 .2446 .0252 .3163 .672 .1412"
            " .1845 .0833 .9227]>>]",
        "[/Lab<<" + cie + "/Range[-128 127 -128 127]>>]", "[/ICCBased 15 0 R]",
        "[/Indexed/DeviceRGB 1 16 0 R]", "[/Separation/Spot/DeviceCMYK 17 0 R]",
        "[/DeviceN[/Cyan/Spot]/DeviceCMYK 18 0 R]", "[/Indexed 9 0 R 2 16 0 R]",
        "[/Indexed/DeviceGray 2<00 80 ff>]", "/DeviceCMYK", "[/DeviceRGB]", "/DeviceGray", Icc(),
        StreamObject("", "\x01\x02\x03\x04\x05\x06"), kTint,
        StreamObject("/FunctionType 4/Domain[0 1 0 1]/Range[0 1 0 1 0 1 0 1]", "{0 0 }")});
  // Components are counted for the space itself and not for its base: Indexed over RGB or over
  // DeviceN takes one value, the index. Calibrated and ICC spaces are expected under the plain
  // family of their colours, so CalRGB and the three-component profile both give kRgb.
  const struct {
    uint32_t number;
    vexel::ColorFamily family;
    int components;
  } cases[] = {{3, vexel::ColorFamily::kGray, 1},     {4, vexel::ColorFamily::kRgb, 3},
               {5, vexel::ColorFamily::kLab, 3},      {6, vexel::ColorFamily::kRgb, 3},
               {7, vexel::ColorFamily::kIndexed, 1},  {8, vexel::ColorFamily::kSeparation, 1},
               {9, vexel::ColorFamily::kDeviceN, 2},  {10, vexel::ColorFamily::kIndexed, 1},
               {11, vexel::ColorFamily::kIndexed, 1}, {12, vexel::ColorFamily::kCmyk, 4},
               {13, vexel::ColorFamily::kRgb, 3}};
  for (const auto& each : cases) {
    const CosValue original = Object(each.number);
    const Ref<const vexel::ColorSpace> space = MakeVexelColorSpaceFromCos(original);
    ASSERT_TRUE(space) << each.number;
    EXPECT_EQ(space->family(), each.family) << each.number;
    EXPECT_EQ(space->components(), each.components) << each.number;
    const CosValue written = CosColorSpaceFromVexel(target, space.get());
    // This holds even for number 12, which is a bare name and still comes back as an object of its
    // own.
    EXPECT_TRUE(written.IsIndirect()) << each.number;
    const Ref<const vexel::ColorSpace> again = MakeVexelColorSpaceFromCos(written);
    ASSERT_TRUE(again) << each.number;
    EXPECT_EQ(again->family(), each.family);
    // Two cases cannot go through the full comparison, which requires equal types all the way
    // down. The table of 11 changes from string to stream, so its bytes are compared here, and for
    // 13, a device name inside an array, only the family is checked.
    if (each.number == 11) {
      // A string table becomes a stream.
      EXPECT_EQ(CosStream(CosArray(written)[3]).ReadAll(), Bytes({0, 0x80, 0xff}));
    } else if (each.number != 13) {
      ExpectSameObject(original, written, std::to_string(each.number));
    }
  }
  // ExpectSameObject skips Filter, so the loop would pass whether or not the profile was
  // compressed. That is checked here on element 1 of the array, the profile's stream.
  const CosStream profile =
      CosArray(CosColorSpaceFromVexel(target, MakeVexelColorSpaceFromCos(Object(6)).get()))[1];
  EXPECT_TRUE(profile.Get(atoms::Filter).IsName(atoms::FlateDecode));
  EXPECT_TRUE(CosValue(CosColorSpaceFromVexel(target, vexel::ColorSpace::DeviceGray().get()))
                  .IsName(atoms::DeviceGray));
}

// A Separation space without a tint transform of its own is given one from no ink to the
// alternate colour at full tint, which a space with a tint says.
TEST_F(GraphicsColorSpaces, TheDefaultSeparationTintGoesFromNoInkToFullTint) {
  const Ref<const vexel::ColorSpace> lab = MakeVexelColorSpaceFromCos(
      LoadOne("[/Lab<</WhitePoint[.9505 1 1.089]/Range[-50 60 -70 80]>>]"));
  ASSERT_TRUE(lab);
  // `full` is the alternate's colour at tint 1 and `expected` the entries the default tint must
  // have. No ink is the lightest colour of each alternate: 1 in gray and RGB, 0 in CMYK, L of 100
  // in Lab. Lab also needs a Range, made of 0 to 100 for L followed by the a and b limits of the
  // space.
  const struct {
    Ref<const vexel::ColorSpace> alternate;
    Vector<float> full;
    std::string expected;
  } cases[] = {
      {vexel::ColorSpace::DeviceGray(), {.25f}, "/C0[1]/C1[.25]"},
      {vexel::ColorSpace::DeviceRgb(), {.5f, .25f, 0}, "/C0[1 1 1]/C1[.5 .25 0]"},
      {vexel::ColorSpace::DeviceCmyk(), {0, .5f, 1, 0}, "/C0[0 0 0 0]/C1[0 .5 1 0]"},
      {lab, {40, 10, -20}, "/C0[100 0 0]/C1[40 10 -20]/Range[0 100 -50 60 -70 80]"},
  };
  for (const auto& c : cases) {
    // The space's own tint starts at zeros for every alternate, which in gray or RGB is black. The
    // expected C0 differs from that, so the test shows that only the full-tint end is taken from
    // this function; for gray, C0 0 and C1 .25 here become C0 1 and C1 .25.
    const Ref<const vexel::Function> tint = vexel::Function::Make(
        {{0, 1}}, {},
        vexel::ExponentialDefinition{.c0 = Vector<float>(c.full.size(), 0.f), .c1 = c.full});
    const Ref<const vexel::ColorSpace> space =
        vexel::ColorSpace::Separation("Spot", c.alternate, tint);
    ASSERT_TRUE(space) << c.expected;
    const CosValue written = PDFDefaultSeparationTint(PDFDoc(target), *space).GetCosObj();
    ExpectSameObject(LoadOne("<</FunctionType 2/Domain[0 1]/N 1" + c.expected + ">>"), written,
                     c.expected);
  }
}

// Every family, with tint transforms of each function type, and Indexed over each kind of base.
TEST_F(GraphicsColorSpaces, FamiliesKeepTheirComponents) {
  const std::string white = "/WhitePoint[0.9505 1 1.089]";
  // For a tint t the stack ends as 1-.8t, 1-.3t, 1-.4t, so full tint gives the RGB colour .2 .7 .6
  // and no tint gives white.
  const std::string rgb_program =
      StreamObject("/FunctionType 4/Domain[0 1]/Range[0 1 0 1 0 1]",
                   "{dup 0.8 mul 1 exch sub exch dup 0.3 mul 1 exch sub exch 0.4 mul 1 exch sub}");
  // These twelve spaces become objects 3 to 14, and the functions pushed after them 15 to 17. A
  // space added here moves the functions, so the references to 15, 16 and 17 have to move with it.
  const Strings spaces = {
      "[/Separation/Orange/DeviceCMYK<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 0.6 1 0]"
      "/N 1>>]",
      "[/Separation/Teal/DeviceRGB 15 0 R]",
      "[/Separation/Plum/DeviceRGB 16 0 R]",
      "[/Separation/Grey/DeviceGray<</FunctionType 3/Domain[0 1]/Functions[<</FunctionType 2"
      "/Domain[0 1]/C0[1]/C1[0.6]/N 1>><</FunctionType 2/Domain[0 1]/C0[0.6]/C1[0]/N 2>>]"
      "/Bounds[0.5]/Encode[0 1 0 1]>>]",
      "[/DeviceN[/Cyan/Magenta/Gold]/DeviceCMYK 17 0 R]",
      "[/DeviceN[/Black]/DeviceGray<</FunctionType 2/Domain[0 1]/C0[1]/C1[0]/N 1>>]",
      "[/Indexed/DeviceRGB 2<ff0000 00ff00 2040c0>]",
      "[/Indexed/DeviceGray 1<30c0>]",
      "[/Indexed/DeviceCMYK 1<00000000 c0208000>]",
      "[/Indexed[/Lab<<" + white + ">>] 1<ff8080 9ce040>]",
      "[/Indexed[/Separation/Teal/DeviceRGB 15 0 R] 1<00c0>]",
      "[/CalGray<<" + white + "/Gamma 1.8>>]"};
  Strings objects = spaces;
  objects.push_back(rgb_program);
  // Two samples of three bytes each: white at tint 0, and 80 20 a0 at tint 1, about .5 .13 .63.
  objects.push_back(
      StreamObject("/FunctionType 0/Domain[0 1]/Range[0 1 0 1 0 1]/Size[2]"
                   "/BitsPerSample 8",
                   "\xff\xff\xff\x80\x20\xa0"));
  // The three inks stay on the stack as cyan, magenta and yellow, and the program adds a black of
  // 0.
  objects.push_back(
      StreamObject("/FunctionType 4/Domain[0 1 0 1 0 1]/Range[0 1 0 1 0 1 0 1]", "{0}"));
  Load(objects);
  const PDFDoc doc(PDDocGetCosDoc(source));
  // Stops before the functions at the end of `objects`, which are not colour spaces. `number - 3`
  // turns an object number back into an index of `spaces`.
  for (uint32_t number = 3; number < 3 + spaces.size(); ++number) {
    const CosValue original = Object(number);
    const Ref<const vexel::ColorSpace> space = MakeVexelColorSpaceFromCos(original);
    ASSERT_TRUE(space) << spaces[number - 3];
    const PDFColorSpace written(PDFDoc(target), CosColorSpaceFromVexel(target, space.get()));
    const PDFColorSpace read(doc, original);
    EXPECT_EQ(written.GetFamily(), read.GetFamily()) << spaces[number - 3];
    EXPECT_EQ(written.GetNumComponents(), read.GetNumComponents()) << spaces[number - 3];
    const Ref<const vexel::ColorSpace> again = MakeVexelColorSpaceFromCos(written.GetCosObj());
    ASSERT_TRUE(again) << spaces[number - 3];
    // The same colours: through the base, or the alternate.
    if (space->base()) {
      // The arrays hold four floats, enough for CMYK, the widest base here, and every input gets
      // the same value. For an Indexed space 1 is a real index, as each table here has at least
      // two entries.
      for (float value : {0.f, .3f, 1.f}) {
        float in[4] = {value, value, value, value}, a[4] = {}, b[4] = {};
        space->ToBase(in, a);
        again->ToBase(in, b);
        for (int i = 0; i < space->base()->components(); ++i) {
          EXPECT_NEAR(a[i], b[i], 1e-4) << spaces[number - 3] << " at " << value;
        }
      }
    }
  }
}

TEST_F(GraphicsColorSpaces, EntriesHaveTheirDefaults) {
  // Objects 3 to 9 in order. The ICC stream, 9, has no data, which is enough for the checks below
  // because they use only its N.
  Load({"[/Pattern]", "[/Pattern/DeviceRGB]", "[]", "[/CalRGB<</WhitePoint[1 1 1]>>]",
        "[/ICCBased 9 0 R]", "/DeviceRGB", StreamObject("/N 3", "")});
  const PDFDoc doc(PDDocGetCosDoc(source));
  // A Pattern space counts the components of its underlying space, 3 for DeviceRGB, and 0 when it
  // has none. An empty array is not an error for these readers: it gives a null family and a count
  // of -1.
  EXPECT_EQ(PDFColorSpace(doc, Object(3)).GetNumComponents(), 0);
  EXPECT_EQ(PDFColorSpace(doc, Object(4)).GetNumComponents(), 3);
  EXPECT_EQ(PDFColorSpace(doc, Object(5)).GetFamily(), KSAtomNull);
  EXPECT_EQ(PDFColorSpace(doc, Object(5)).GetNumComponents(), -1);
  EXPECT_FALSE(MakeVexelColorSpace(PDFColorSpace(doc, Object(4))));  // patterns are paints

  const PDFCIECSpace cal_rgb(PDFColorSpace(doc, Object(6)), atoms::CalRGB);
  float matrix[9] = {};
  // Starts as true so that the false expected below can only come from GetMatrix. In the same way
  // `matrix` starts as zeros, and the 1 at index 4, the middle of the diagonal, shows that the
  // default matrix was filled in.
  bool found = true;
  cal_rgb.GetMatrix(matrix, &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(matrix[4], 1.f);

  const PDFICCBasedCSpace icc(PDFColorSpace(doc, Object(7)));
  // Four pairs of limits. N is 3, so the range takes three pairs: 8 floats are refused and the
  // first 6 accepted.
  const float range[8] = {0, 1, 0, 1, 0, 1, 0, 1};
  EXPECT_FALSE(icc.SetRange(range, 8));
  EXPECT_TRUE(icc.SetRange(range, 6));
  // A view of a family checks the space it is given: DeviceRGB cannot be viewed as DeviceGray.
  EXPECT_EQ(ModelError([&] { PDFDeviceCSpace(PDFColorSpace(doc, Object(8)), atoms::DeviceGray); }),
            kErrInternal);
  // A refused Separation space leaves no object in the document.
  const CosObj before = CosNewDict(target, true, 0);
  EXPECT_EQ(ModelError([&] {
              PDFSeparationCSpace(PDFDoc(target), atoms::All, PDFColorSpace(), PDFFunction());
            }),
            kErrInternal);
  // New indirect objects take consecutive numbers, so a gap would show that the refused space had
  // left something behind: if `before` is 8, this one must be 9.
  EXPECT_EQ(CosObjGetObjNum(CosNewDict(target, true, 0)), CosObjGetObjNum(before) + 1);
}

// An RGB profile in a space of one component once made a space of three, which no image of the
// space could be drawn in.
TEST_F(GraphicsColorSpaces, AProfileThatDoesNotFitNGivesWay) {
  // Objects 5 and 6 hold three-component profiles under N 1. N decides the size of the space, and
  // the colours come from the Alternate.
  Load({"[/ICCBased 5 0 R]", "[/ICCBased 6 0 R]", Icc("/N 1/Alternate/DeviceGray"),
        Icc("/N 1/Alternate[/CalGray<</WhitePoint[1 1 1]/Gamma 2>>]")});
  const Ref<const vexel::ColorSpace> gray = MakeVexelColorSpaceFromCos(Object(3));
  ASSERT_TRUE(gray);
  EXPECT_EQ(gray->components(), 1);
  // The written space is still ICCBased and its stream says N 1, so reading it again does not meet
  // the same mismatch.
  const CosArray written = CosColorSpaceFromVexel(target, gray.get());
  EXPECT_TRUE(written[0].IsName(atoms::ICCBased));
  EXPECT_EQ(CosDict(written[1]).FindInt(atoms::N), 1);

  const Ref<const vexel::ColorSpace> calibrated = MakeVexelColorSpaceFromCos(Object(4));
  ASSERT_TRUE(calibrated);
  // A component count of 1 would not tell the CalGray alternate from plain gray, so the test looks
  // for the calibration that only the former calls for.
  ASSERT_TRUE(calibrated->profile());
  EXPECT_TRUE(calibrated->profile()->calibration());
}

TEST_F(GraphicsColorSpaces, BadIndexedSpacesRaise) {
  // The highest index may be 0 to 255, and 256 and -1 are the first values past each end.
  Load({"[/Indexed/DeviceRGB 256<00>]", "[/Indexed/DeviceRGB -1<00>]", "[/Indexed 5 0 R 0<00>]"});
  EXPECT_EQ(Try([&] { MakeVexelColorSpaceFromCos(Object(3)); }), kErrImageParse);
  EXPECT_EQ(Try([&] { MakeVexelColorSpaceFromCos(Object(4)); }), kErrImageParse);
  // A base that is the space itself.
  EXPECT_EQ(Try([&] { MakeVexelColorSpaceFromCos(Object(5)); }), kErrBadColorSpace);
}

}  // namespace
}  // namespace zolf::test
