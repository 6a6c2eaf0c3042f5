// Shadings that render/resources reads for drawing, written back as new PDF objects.

#include "content/graphics/shading_bridge.h"
#include "content/graphics_fixture.h"
#include "render/resources/resources.h"

namespace zolf::test {
namespace {

using namespace gro;
using GraphicsShadings = GraphicsObjectTest;

// Mesh data of `count` bytes, none of them zero.
std::string Data(size_t count) {
  // The remainder lies between 0 and 254, so adding 1 gives bytes from 1 to 255. The pattern
  // starts 1, 38, 75, and byte 7 is 259 % 255 + 1 = 5. Neighbouring bytes differ, so shifted or
  // dropped mesh data would show in a comparison.
  std::string data;
  for (size_t i = 0; i < count; ++i) data.push_back(static_cast<char>(1 + i * 37 % 255));
  return data;
}

// Goes through the reader that drawing uses, with no resources to look names up in. If the working
// spaces took the place of the device spaces, the shading would no longer name DeviceRGB or
// DeviceGray, and what is written back could not match its source.
Ref<const vexel::Shading> Read(PDDoc doc, CosValue object) {
  // Device spaces stay themselves.
  const Ref<ColorSetupObject> colors =
      MakeRef<ColorSetupObject>(CosDict::New(PDDocGetCosDoc(doc)), CosDict(),
                                ColorSetupFlags{.do_not_substitute_working_spaces = true});
  return AcquireShading({doc, CosDict(), *colors}, object);
}

// Takes seven shadings from object to drawing form, back to an object in another document, and
// through the reader again. Comparing the objects catches lost or changed entries, while comparing
// the evaluated colours catches an object that looks right but reads differently.
TEST_F(GraphicsShadings, EachTypeSurvivesTheGraphicsLibrary) {
  const std::string mesh = "/ColorSpace/DeviceRGB/BitsPerCoordinate 8/BitsPerComponent 8";
  // The first object listed gets number 3, so the shadings are 3 to 9 and the functions 10 to 12.
  // The data lengths are exact: type 4 has 3 vertices of 1 flag, 2 coordinate and 3 colour bytes,
  // which is 18; type 5 has 4 vertices of 2 + 1 bytes, which is 12; type 6 has one patch of 1 + 24
  // + 4 = 29; type 7 has one of 1 + 32 + 4 = 37. Changing an entry that sets a width means
  // changing the length too.
  Load(
      {"<</ShadingType 1/ColorSpace/DeviceRGB/Domain[0 1 0 1]/Matrix[2 0 0 2 1 1]"
       "/Function 10 0 R>>",
       "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 10 0]/Domain[0 1]/Extend[true false]"
       "/Function 11 0 R/Background[1 .5 1]/AntiAlias true>>",
       "<</ShadingType 3/ColorSpace/DeviceRGB/Coords[5 5 0 5 5 5]/Domain[0 1]"
       "/Extend[false true]/Function[12 0 R 12 0 R 12 0 R]/BBox[0 0 10 10]>>",
       StreamObject("/ShadingType 4" + mesh + "/BitsPerFlag 8/Decode[0 10 0 10 0 1 0 1 0 1]",
                    Data(18)),
       StreamObject("/ShadingType 5" + mesh +
                        "/VerticesPerRow 2/Decode[0 10 0 10 0 1]"
                        "/Function 11 0 R",
                    Data(12)),
       StreamObject("/ShadingType 6" + mesh +
                        "/BitsPerFlag 8/Decode[0 10 0 10 0 1]"
                        "/Function 11 0 R",
                    Data(29)),
       StreamObject("/ShadingType 7/ColorSpace/DeviceGray/BitsPerCoordinate 8"
                    "/BitsPerComponent 8/BitsPerFlag 8/Decode[0 10 0 10 0 1]",
                    Data(37)),
       StreamObject("/FunctionType 4/Domain[0 1 0 1]/Range[0 1 0 1 0 1]", "{pop dup dup }"),
       "<</FunctionType 2/Domain[0 1]/C0[0 0 0]/C1[1 0 .5]/N 1>>",
       "<</FunctionType 2/Domain[0 1]/C0[0]/C1[1]/N 2>>"});
  for (uint32_t number = 3; number <= 9; ++number) {
    const Ref<const vexel::Shading> shading = Read(source, Object(number));
    ASSERT_TRUE(shading) << number;
    const CosValue written = CosShadingFromVexel(target, shading.get());
    EXPECT_TRUE(written.IsIndirect());
    ExpectSameObject(Object(number), written, std::to_string(number));
    // The second reading starts from the target document, so references left pointing into the
    // source would not do.
    const Ref<const vexel::Shading> again = Read(target_doc, written);
    ASSERT_TRUE(again) << number;
    EXPECT_EQ(again->type(), shading->type());
    for (float t : {0.f, .3f, 1.f}) {
      // The function of type 1 has two inputs, so a pair is passed, such as 0 and 1 for the first
      // round. The functions of the other types take a single input.
      const float inputs[2] = {t, 1 - t};
      // Both arrays start at zero, so a component that Evaluate does not write, such as a fourth
      // one in an RGB space, compares as equal.
      float a[4] = {}, b[4] = {};
      shading->Evaluate(inputs, a);
      again->Evaluate(inputs, b);
      // Equality is exact on purpose: coordinates and function values must come through the object
      // form without rounding.
      for (int i = 0; i < 4; ++i) EXPECT_EQ(a[i], b[i]) << number << " at " << t;
    }
    // Mesh shadings are streams. Their source dictionaries name no filter, so the Flate filter
    // found here was put on when the object was written.
    if (written.IsStream()) {
      EXPECT_TRUE(CosDict(written).Get(atoms::Filter).IsName(atoms::FlateDecode));
    }
  }
}

TEST_F(GraphicsShadings, EmptyEntriesAreLeftOut) {
  // The box is given but has no area, and neither a background nor anti-aliasing is set. A box of
  // 0 0 0 0 must count as absent, since written out it would clip the whole shading away.
  const vexel::ShadingInfo info{.color_space = vexel::ColorSpace::DeviceGray(),
                                .functions = {vexel::Function::Identity()},
                                .bbox = vexel::Rect{0, 0, 0, 0}};
  const Ref<const vexel::Shading> shading =
      vexel::Shading::Make(info, vexel::AxialGeometry{{0, 0}, {1, 0}});
  ASSERT_TRUE(shading);
  const CosDict written = CosShadingFromVexel(target, shading.get());
  EXPECT_FALSE(written.Has(atoms::BBox));
  EXPECT_FALSE(written.Has(atoms::Background));
  EXPECT_FALSE(written.Has(atoms::AntiAlias));
  EXPECT_TRUE(written.Get(atoms::Function).IsDict());  // one function is no array
  EXPECT_EQ(PDFShading(PDFDoc(target), written).GetSubtype(), KSAtomFromString("PDFAxialShading"));
  // A null shading is accepted and gives the null object, not an error.
  EXPECT_TRUE(CosValue(CosShadingFromVexel(target, nullptr)).IsNull());
}

// The keys of a dictionary in the order a host enumerating it meets them.
std::string Keys(CosObj dict) {
  std::string keys;
  // The callback has to be a plain function, so it captures nothing and gets the string through
  // the last argument. A space follows each name, the last one too, which is why the expected
  // strings end in a space.
  CosObjEnum(
      dict,
      [](CosObj key, CosObj, void* text) {
        *static_cast<std::string*>(text) += std::string(AtomName(CosNameValue(key))) + " ";
        return KSBool{true};
      },
      &keys);
  return keys;
}

// The common entries come right after the shading is made, its geometry after them.
TEST_F(GraphicsShadings, EntriesComeInTheirOrder) {
  // Background, box and anti-aliasing are all set here, so that the place of each optional entry
  // shows.
  const vexel::ShadingInfo info{.color_space = vexel::ColorSpace::DeviceGray(),
                                .functions = {vexel::Function::Identity()},
                                .background = {0.5f},
                                .bbox = vexel::Rect{1, 2, 3, 4},
                                .anti_alias = true};
  vexel::AxialGeometry axis{{0, 0}, {1, 0}};
  axis.domain = {0.25, 0.75};
  axis.extend_start = true;
  const Ref<const vexel::Shading> axial = vexel::Shading::Make(info, axis);
  ASSERT_TRUE(axial);
  // Coords stands before Function, among the first entries; of the geometry, Domain and Extend are
  // what follows AntiAlias.
  EXPECT_EQ(Keys(CosShadingFromVexel(target, axial.get())),
            "ShadingType ColorSpace Coords Function Background BBox AntiAlias Domain Extend ");
  // Domain and Extend are not set for the circles, yet they are expected in the output.
  vexel::RadialGeometry circles{{0, 0}, {1, 0}};
  circles.end_radius = 2;
  const Ref<const vexel::Shading> radial = vexel::Shading::Make(info, circles);
  ASSERT_TRUE(radial);
  EXPECT_EQ(Keys(CosShadingFromVexel(target, radial.get())),
            "ShadingType ColorSpace Coords Function Background BBox AntiAlias Domain Extend ");
}

// A lattice takes its function after the common entries, the other meshes before them.
TEST_F(GraphicsShadings, ALatticeTakesItsFunctionLast) {
  const std::string mesh =
      "/ColorSpace/DeviceRGB/BitsPerCoordinate 8/BitsPerComponent 8/Decode[0 10 0 10 0 1]"
      "/Function 5 0 R/Background[1 0 1]/AntiAlias true";
  Load({StreamObject("/ShadingType 5/VerticesPerRow 2" + mesh, Data(12)),
        StreamObject("/ShadingType 6/BitsPerFlag 8" + mesh, Data(29)),
        "<</FunctionType 2/Domain[0 1]/C0[0 0 0]/C1[1 0 .5]/N 1>>"});
  // Gives the text "none" when the shading cannot be read, so that the test fails with a message
  // and does not go on with a null shading.
  const auto keys = [&](uint32_t number) {
    const Ref<const vexel::Shading> shading = Read(source, Object(number));
    return shading ? Keys(CosStreamDict(CosShadingFromVexel(target, shading.get())))
                   : std::string("none");
  };
  EXPECT_TRUE(keys(3).ends_with("Background AntiAlias Function ")) << keys(3);
  EXPECT_TRUE(keys(4).ends_with("Function Background AntiAlias ")) << keys(4);
}

TEST_F(GraphicsShadings, SettersSkipWhatIsEmpty) {
  const PDFDoc doc(target);
  const PDFColorSpace gray(doc, atoms::DeviceGray);
  const PDFShading shading = PDFFunctionShading(doc, gray, {});
  const float background = 1;
  // The pointer is valid but the count is 0: it is the count that decides whether a background is
  // written.
  shading.SetBackground(&background, 0);
  EXPECT_FALSE(shading.SetDomain({}));
  const CosDict dict = shading.GetCosObj();
  EXPECT_FALSE(dict.Has(atoms::Function));
  EXPECT_FALSE(dict.Has(atoms::Background));
  EXPECT_TRUE(dict.Get(atoms::ColorSpace).IsIndirect());  // device spaces are indirect names

  // The last argument, 2, is stored as VerticesPerRow for type 5, and BitsPerFlag stays out
  // because a lattice has no edge flags. The empty list before the bit widths leaves Decode out.
  const PDFShading mesh =
      PDFMeshShading(doc, 5, gray, PDFStream(doc, {}, true, PDFFilterList()), {}, 8, 8, 2);
  EXPECT_FALSE(CosDict(mesh.GetCosObj()).Has(atoms::Decode));
  EXPECT_EQ(CosDict(mesh.GetCosObj()).FindInt(atoms::VerticesPerRow), 2);
  EXPECT_FALSE(CosDict(mesh.GetCosObj()).Has(atoms::BitsPerFlag));
}

// An invalid colour space used to be thrown as a bare code, which no entry point caught.
TEST_F(GraphicsShadings, AnInvalidColorSpaceIsTheModelsError) {
  EXPECT_EQ(ModelError([&] { PDFFunctionShading(PDFDoc(target), PDFColorSpace(), {}); }),
            kErrInternal);
  // Shading types run from 1 to 7, so 8 has no subtype. GetType still answers Shading, although
  // the dictionary has no Type entry to take it from.
  const PDFShading shading(PDFDoc(target),
                           CosDict::New(target, {{atoms::ShadingType, CosValue::Int(8)}}));
  EXPECT_EQ(shading.GetSubtype(), KSAtomNull);
  EXPECT_EQ(shading.GetType(), atoms::Shading);
}

}  // namespace
}  // namespace zolf::test
