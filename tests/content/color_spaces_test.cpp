#include <cstring>
#include <string>
#include <vector>

#include "content/fixtures.h"
#include "content/model/color_space.h"
#include "graphics/model/color_space.h"
#include "runtime/atoms.h"
#include "zolf/content_color_spaces.h"

namespace zolf::test {
namespace {

struct Released {
  void operator()(PDEColorSpace space) const { PDERelease(reinterpret_cast<PDEObject>(space)); }
};
using OwnedSpace = std::unique_ptr<_t_PDEColorSpace, Released>;

class ColorSpaceTest : public ContentTest {
 protected:
  // Object 4 of a document whose objects begin with `objects`.
  OwnedSpace SpaceOf(PDDoc doc, uint32_t number = 4) {
    const CosObj obj = Object(doc, number);
    return OwnedSpace(PDEColorSpaceCreateFromCosObj(&obj));
  }
};

TEST_F(ColorSpaceTest, DeviceSpacesAreSharedByTheThread) {
  const OwnedSpace rgb(PDEColorSpaceCreateFromName(Intern("RGB")));
  const OwnedSpace again(PDEColorSpaceCreateFromName(atoms::DeviceRGB));
  EXPECT_EQ(rgb.get(), again.get());
  EXPECT_EQ(PDEColorSpaceGetName(rgb.get()), atoms::DeviceRGB);
  EXPECT_EQ(rgb->ref_count(), 3);  // the thread's and the two callers'
  for (const auto& [abbreviation, family, count] :
       {std::tuple{"G", atoms::DeviceGray, 1}, {"CMYK", atoms::DeviceCMYK, 4}}) {
    const OwnedSpace space(PDEColorSpaceCreateFromName(Intern(abbreviation)));
    EXPECT_EQ(PDEColorSpaceGetName(space.get()), family);
    EXPECT_EQ(PDEColorSpaceGetNumComps(space.get()), count);
  }
  // A space not of the three is made anew.
  const OwnedSpace pattern(PDEColorSpaceCreateFromName(atoms::Pattern));
  const OwnedSpace other(PDEColorSpaceCreateFromName(atoms::Pattern));
  EXPECT_NE(pattern.get(), other.get());
  EXPECT_EQ(PDEColorSpaceGetNumComps(pattern.get()), 1);
  EXPECT_EQ(PDEColorSpaceGetBase(pattern.get()), KSAtom{0xFFFFFFFF});
}

TEST_F(ColorSpaceTest, OneObjectForEachArrayOfADocument) {
  const PDDoc doc = OpenObjects({"[/Indexed/DeviceRGB 1<ff0000 00ff00>]"});
  const OwnedSpace first = SpaceOf(doc), second = SpaceOf(doc);
  EXPECT_EQ(first.get(), second.get());
  CosObj obj;
  PDEColorSpaceGetCosObj(first.get(), &obj);
  EXPECT_TRUE(CosObjEqual(obj, Object(doc, 4)));
  EXPECT_RAISES(kErrBadParameter, PDEColorSpaceCreateFromCosObj(nullptr));
  const CosObj number = CosNewInteger(doc->cos, false, 1);
  EXPECT_RAISES(kErrBadParameter, PDEColorSpaceCreateFromCosObj(&number));
  EXPECT_RAISES(kErrPDEWrongType, PDEColorSpaceGetName(nullptr));
}

TEST_F(ColorSpaceTest, ComponentCounts) {
  const PDDoc doc = OpenObjects({
      "[/CalRGB<</WhitePoint[1 1 1]>>]",
      "[/ICCBased 13 0 R]",
      "[/DeviceN[/Cyan/Magenta]/DeviceCMYK 14 0 R]",
      "[/Separation/Spot/DeviceCMYK 14 0 R]",
      "[/Indexed/DeviceCMYK 0<00000000>]",
      "[/I[/CalRGB<</WhitePoint[1 1 1]>>] 0<000000>]",
      "[/Pattern]",
      "[/Pattern/DeviceCMYK]",
      "[/Lab<</WhitePoint[1 1 1]>>]",
      "<</N 4/Length 0>>stream\nendstream",
      "<</FunctionType 2/Domain[0 1]/C1[1 1 1 1]/N 1>>",
  });
  const int32_t expected[] = {3, 4, 2, 1, 1, 1, 1, 4, 3};
  for (uint32_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(PDEColorSpaceGetNumComps(SpaceOf(doc, 4 + i).get()), expected[i]) << i;
  }
  const OwnedSpace indexed = SpaceOf(doc, 8), abbreviated = SpaceOf(doc, 9);
  EXPECT_EQ(PDEColorSpaceGetBase(indexed.get()), atoms::DeviceCMYK);
  EXPECT_EQ(PDEColorSpaceGetBaseNumComps(indexed.get()), 4);
  EXPECT_EQ(PDEColorSpaceGetName(abbreviated.get()), atoms::I);
  EXPECT_EQ(PDEColorSpaceGetBase(abbreviated.get()), atoms::CalRGB);
  EXPECT_EQ(PDEColorSpaceGetBase(SpaceOf(doc, 11).get()), atoms::DeviceCMYK);
  // The Indexed queries accept no other family.
  EXPECT_RAISES(kErrPDEUnknownColorSpace, PDEColorSpaceGetHiVal(SpaceOf(doc, 4).get()));
}

TEST_F(ColorSpaceTest, LookupTables) {
  const PDDoc doc = OpenObjects({
      "[/Indexed/DeviceRGB 1<102030 405060>]",
      "[/Indexed/DeviceRGB 1<102030 4050>]",
      "[/Indexed/DeviceGray 256<00>]",
      "[/Indexed/DeviceGray -1<00>]",
      "[/Indexed/DeviceGray 2 9 0 R]",
      "<</Length 3>>stream\nabc\nendstream",
      "[/Indexed/DeviceGray 3 9 0 R]",
  });
  uint8_t table[8] = {};
  PDEColorSpaceGetCTable(SpaceOf(doc, 4).get(), table);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(table), 6), "\x10\x20\x30\x40\x50\x60");

  std::memset(table, 0, sizeof table);
  EXPECT_RAISES(kErrPDEShortImageColorData, PDEColorSpaceGetCTable(SpaceOf(doc, 5).get(), table));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(table), 6),
            std::string("\x10\x20\x30\x40\x50\0", 6));

  for (const uint32_t number : {6u, 7u}) {
    EXPECT_RAISES(kErrPDEImageParse, PDEColorSpaceGetHiVal(SpaceOf(doc, number).get()));
  }
  PDEColorSpaceGetCTable(SpaceOf(doc, 8).get(), table);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(table), 3), "abc");
  EXPECT_RAISES(kErrPDEShortImageColorData, PDEColorSpaceGetCTable(SpaceOf(doc, 10).get(), table));
}

TEST_F(ColorSpaceTest, AnICCBasedSpaceWithoutAProfileIsNoneOnlyInARepairedFile) {
  const std::string sound =
      MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
               "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]>>", "[/ICCBased null]"});
  const PDDoc whole = Open(sound);
  EXPECT_TRUE(SpaceOf(whole));
  std::string broken = sound;
  broken.replace(broken.find("xref"), 4, "junk");
  const PDDoc repaired = Open(broken);
  EXPECT_FALSE(SpaceOf(repaired));
}

TEST_F(ColorSpaceTest, DeviceNColorValues) {
  const KSFixed values[] = {1 << 16, 1 << 15};
  const PDEDeviceNColors colors = PDEDeviceNColorsCreate(values, 2);
  EXPECT_EQ(PDEDeviceNColorsGetColorValue(colors, 1), 1 << 15);
  EXPECT_RAISES(kErrBadParameter, PDEDeviceNColorsGetColorValue(colors, 2));
  EXPECT_RAISES(kErrBadParameter, PDEDeviceNColorsGetColorValue(colors, -1));
  auto& object = *reinterpret_cast<_t_PDEDeviceNColors*>(colors);
  const float floats[] = {-0.5f, 1e9f};
  PDEDeviceNColorsSetFromFloats(object, 2, floats);
  EXPECT_EQ(object.values[0], -(1 << 15));
  EXPECT_EQ(object.values[1], INT32_MAX);
  EXPECT_RAISES(kErrPDEWrongType, PDEDeviceNColorsGetColorValue(nullptr, 0));
  PDERelease(reinterpret_cast<PDEObject>(colors));
}

// Through the graphics library and back: a new object of the same family and components.
TEST_F(ColorSpaceTest, SpacesCrossToTheGraphicsLibraryAndBack) {
  const PDDoc doc = OpenObjects({
      "[/Indexed/DeviceRGB 1<ff0000 00ff00>]",
      "[/Pattern/DeviceRGB]",
      "[/Pattern]",
      "[/CalGray<</WhitePoint[0.9505 1 1.089]/Gamma 1.8>>]",
  });
  const struct {
    uint32_t number;
    KSAtom family;
    int32_t components;
  } cases[] = {{4, atoms::Indexed, 1},
               {5, atoms::Pattern, 3},
               {6, atoms::Pattern, 1},
               {7, atoms::CalGray, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    const OwnedSpace space = SpaceOf(doc, c.number);
    const VexelColorSpace handed = PDEColorSpaceGetVexelColorSpace(space.get());
    ASSERT_TRUE(handed);
    const OwnedSpace back(PDEColorSpaceCreateFromVexelColorSpaceInCosDoc(handed, doc->cos));
    VexelColorSpaceRelease(handed);
    ASSERT_TRUE(back);
    EXPECT_NE(back.get(), space.get());
    EXPECT_EQ(PDEColorSpaceGetName(back.get()), c.family);
    EXPECT_EQ(PDEColorSpaceGetNumComps(back.get()), c.components);
    CosObj obj;
    PDEColorSpaceGetCosObj(back.get(), &obj);
    EXPECT_TRUE(CosObjIsIndirect(obj));
    EXPECT_EQ(CosObjGetDoc(obj), doc->cos);
  }
  const OwnedSpace rgb(PDEColorSpaceCreateFromName(atoms::DeviceRGB));
  EXPECT_RAISES(kErrInvalidObject, PDEColorSpaceGetVexelColorSpace(rgb.get()));
  VexelColorSpaceRelease(nullptr);
}

}  // namespace
}  // namespace zolf::test
