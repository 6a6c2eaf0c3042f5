/*
 * Checks shading elements made from Cos shading dictionaries: their boxes, hit tests, resources,
 * refused input and life after the document is closed, and also that patterns are shared. A test
 * opens a small document whose objects start at number 4, creates the shading with a matrix and
 * questions it mainly through the public calls. Boxes are written left, top, right, bottom in
 * 16.16 fixed point, with the top above the bottom.
 */
#include <string>
#include <vector>

#include "content/fixtures.h"
#include "content/model/clip.h"
#include "content/model/content.h"
#include "content/model/shading_element.h"
#include "runtime/atoms.h"
#include "zolf/content_elements.h"
#include "zolf/content_shadings.h"

namespace zolf::test {
namespace {

// The two ends of the fixed range mark a side of a box that has no bound.
constexpr KSFixed kLow = INT32_MIN;
constexpr KSFixed kHigh = INT32_MAX;
// Converts to 16.16, so F(0.5) is 32768. The value must stay below 32768 in size to fit.
constexpr KSFixed F(double value) { return static_cast<KSFixed>(value * 65536); }

// A clipping element with a box of its own.
struct ClipShape : _t_PDEElement {
  // The box is set outright, so no path has to be built to compute one from.
  explicit ClipShape(const KSFixedRect& box) { SetCachedBBox(box); }
  PDEType GetType() const override { return kPDEPath; }
  const char* GetTypeName() const override { return "PDEPath"; }
  bool IsClipMember() const override { return true; }
};

class ShadingTest : public ContentTest {
 protected:
  // Number 4 is the first object given to OpenObjects and 5 the second. The returned Ref owns the
  // reference from the create call.
  Ref<_t_PDEShading> ShadingOf(PDDoc doc, const KSFixedMatrix& matrix, uint32_t number = 4) {
    const CosObj obj = Object(doc, number);
    return Ref<_t_PDEShading>::Adopt(
        reinterpret_cast<_t_PDEShading*>(PDEShadingCreateFromCosObj(&obj, &matrix)));
  }
  static KSFixedRect BoxOf(_t_PDEElement& element) {
    KSFixedRect box;
    PDEElementGetBBox(reinterpret_cast<PDEElement>(&element), &box);
    return box;
  }
};

constexpr KSFixedMatrix kIdentity = {F(1), 0, 0, F(1), 0, 0};

TEST_F(ShadingTest, BoxesFollowTheGeometryOfEachType) {
  // An axial shading is bounded along its axis only: from (0, 0) to (0, 100) y runs from 0 to 100
  // and x is open. Under the quarter turn of the second case all four sides are open. A radial one
  // takes in its circles: centre 50 and radius 40 give 10 to 90.
  const struct {
    std::string dict;
    KSFixedMatrix matrix;
    // The expected box after the matrix. A BBox goes before Coords: 10 scaled by 2 gives 20. Type
    // 1 sends its Domain through its own Matrix, which gives 100 by 50, and type 4 takes x and y
    // from the first two pairs of Decode. An unknown type, or a radial one without Coords, runs
    // from 0 to kHigh, whatever the matrix.
    KSFixedRect box;
  } cases[] = {
      {"/ShadingType 2/Coords[0 0 0 100]", kIdentity, {kLow, F(100), kHigh, 0}},
      {"/ShadingType 2/Coords[0 0 0 100]", {0, F(1), F(-1), 0, 0, 0}, {kLow, kHigh, kHigh, kLow}},
      {"/ShadingType 2/Coords[0 0 100 0]", kIdentity, {0, kHigh, F(100), kLow}},
      {"/ShadingType 3/Coords[50 50 10 50 50 40]", kIdentity, {F(10), F(90), F(90), F(10)}},
      {"/ShadingType 2/BBox[0 0 10 10]/Coords[0 0 0 100]",
       {F(2), 0, 0, F(2), 0, 0},
       {0, F(20), F(20), 0}},
      {"/ShadingType 7/BBox[0 0 10 10]", {F(2), 0, 0, F(2), 0, 0}, {0, F(20), F(20), 0}},
      {"/ShadingType 1/Domain[0 1 0 1]/Matrix[100 0 0 50 0 0]", kIdentity, {0, F(50), F(100), 0}},
      {"/ShadingType 4/Decode[0 10 0 20 0 1]", kIdentity, {0, F(20), F(10), 0}},
      {"/ShadingType 9", {F(0.5), 0, 0, F(0.5), 0, 0}, {0, kHigh, kHigh, 0}},
      {"/ShadingType 3", kIdentity, {0, kHigh, kHigh, 0}},
  };
  for (const auto& c : cases) {
    const PDDoc doc = OpenObjects({"<</ColorSpace/DeviceRGB" + c.dict + ">>"});
    const Ref<_t_PDEShading> shading = ShadingOf(doc, c.matrix);
    EXPECT_EQ(BoxOf(*shading), c.box) << c.dict;
    PDDocClose(doc);
  }
}

TEST_F(ShadingTest, AClipBoundsAShadingThatExtends) {
  const PDDoc doc =
      OpenObjects({"<</ShadingType 2/ColorSpace/DeviceGray/Coords[0 0 100 0]"
                   "/Extend[true false]>>",
                   "<</ShadingType 3/ColorSpace/DeviceGray/Coords[0 0 1 0 0 2]>>"});
  const Ref<_t_PDEShading> extended = ShadingOf(doc, kIdentity);
  const Ref<_t_PDEShading> plain = ShadingOf(doc, kIdentity, 5);
  // Without a clip, Extend does not widen the box: x still ends at 0 on the left.
  EXPECT_EQ(BoxOf(*extended), (KSFixedRect{0, kHigh, F(100), kLow}));
  const Ref<_t_PDEClip> clip = MakeRef<_t_PDEClip>();
  // The Ref made here is gone after this statement, so the clip has to hold a reference of its
  // own.
  clip->Insert(0, MakeRef<ClipShape>(KSFixedRect{F(-50), F(10), F(50), F(-10)}).get());
  extended->SetClip(clip.get());
  // Extend at the start reaches left of x = 0, so the whole clip box counts. Cutting the natural
  // box would give 0 to 50 instead.
  EXPECT_EQ(BoxOf(*extended), (KSFixedRect{F(-50), F(10), F(50), F(-10)}));
  // Without Extend the clip only cuts the natural box.
  plain->SetClip(clip.get());
  // Circles around (0, 0) with radii 1 and 2 reach from -2 to 2, which lies inside the clip and
  // stays as it is.
  EXPECT_EQ(BoxOf(*plain), (KSFixedRect{F(-2), F(2), F(2), F(-2)}));
}

TEST_F(ShadingTest, HitTestsAndErrors) {
  const PDDoc doc = OpenObjects({"<</ShadingType 3/ColorSpace/DeviceRGB/Coords[5 5 0 5 5 5]>>",
                                 "<</ShadingType 2/Coords[0 0 1 1]>>",
                                 "<</ShadingType 2/ColorSpace 3/Coords[0 0 1 1]>>"});
  const Ref<_t_PDEShading> shading = ShadingOf(doc, kIdentity);
  auto* element = reinterpret_cast<PDEElement>(shading.get());
  // Radii 0 and 5 around (5, 5) give a box from 0 to 10. A point inside it raises, while a point
  // outside is answered with false.
  EXPECT_RAISES(kErrPDEWrongType, PDEElementIsAtPoint(element, {F(5), F(5)}));
  EXPECT_FALSE(PDEElementIsAtPoint(element, {F(20), F(5)}));
  // Touching is enough: this rectangle shares just the corner (10, 10) with the box. One that
  // starts at 11 misses, and one without width misses even though it lies inside.
  EXPECT_TRUE(PDEElementIsAtRect(element, {F(10), F(12), F(12), F(10)}));
  EXPECT_FALSE(PDEElementIsAtRect(element, {F(11), F(12), F(12), F(11)}));
  EXPECT_FALSE(PDEElementIsAtRect(element, {F(1), F(2), F(1), F(1)}));

  // Object 5 has no ColorSpace and object 6 has a number for one. Both are refused with the same
  // error as a null pointer.
  const CosObj missing = Object(doc, 5);
  const CosObj number = Object(doc, 6);
  EXPECT_RAISES(kErrBadParameter, PDEShadingCreateFromCosObj(&missing, &kIdentity));
  EXPECT_RAISES(kErrBadParameter, PDEShadingCreateFromCosObj(&number, &kIdentity));
  EXPECT_RAISES(kErrBadParameter, PDEShadingCreateFromCosObj(nullptr, &kIdentity));
  EXPECT_RAISES(kErrBadParameter, zolf::PDEShadingCreateFromCosObjDouble(nullptr, nullptr));
  EXPECT_RAISES(kErrBadParameter, PDEShadingCreateFromVexelShade(nullptr, doc->cos, &kIdentity));
  EXPECT_RAISES(kErrBadParameter, VexelFunctionGetCosObj(nullptr, doc->cos, nullptr));
  CosObj obj;
  const Ref<_t_PDEContent> content = MakeRef<_t_PDEContent>();
  EXPECT_RAISES(kErrPDEWrongType,
                PDEShadingGetCosObj(reinterpret_cast<PDEShading>(content.get()), &obj));
  PDEShadingGetCosObj(reinterpret_cast<PDEShading>(shading.get()), &obj);
  EXPECT_EQ(obj, Object(doc, 4).handle());
}

// Keeps the order in which the resources are reported, since the tests compare it. The lambda
// captures nothing, so it can serve as a plain callback, and the vector travels through the void
// pointer. Returning true asks for the next resource.
std::vector<PDEType> ResourceTypes(_t_PDEElement& element) {
  std::vector<PDEType> types;
  element.EnumResources(
      [](_t_PDEObject* resource, _t_PDEObject*, void* list) {
        static_cast<std::vector<PDEType>*>(list)->push_back(resource->GetType());
        return true;
      },
      &types);
  return types;
}

TEST_F(ShadingTest, ResourcesAreTheSpaceUnlessItIsADeviceSpaceAndTheShading) {
  const PDDoc doc =
      OpenObjects({"<</ShadingType 2/ColorSpace[/Indexed/DeviceRGB 0<000000>]/Coords[0 0 1 1]>>",
                   "<</ShadingType 2/ColorSpace[/Separation/Spot/DeviceGray 7 0 R]"
                   "/Coords[0 0 1 1]>>",
                   "<</FunctionType 2/Domain[0 1]/N 1>>"});
  const Ref<_t_PDEShading> indexed = ShadingOf(doc, kIdentity);
  const Ref<_t_PDEShading> spot = ShadingOf(doc, kIdentity, 5);
  // An Indexed space over DeviceRGB counts as a device space and is left out. A Separation space
  // is listed, before the shading, even though its alternate is DeviceGray.
  EXPECT_EQ(ResourceTypes(*indexed), std::vector<PDEType>({kPDEShading}));
  EXPECT_EQ(ResourceTypes(*spot), std::vector<PDEType>({kPDEColorSpace, kPDEShading}));
  const Ref<_t_PDEElement> copy = spot->Copy(0);
  // The copy lists the shading alone, while its box equals that of the element it was made from.
  EXPECT_EQ(ResourceTypes(*copy), std::vector<PDEType>({kPDEShading}));
  EXPECT_EQ(BoxOf(*copy), BoxOf(*spot));
}

TEST_F(ShadingTest, PatternsAreOnePerCosObject) {
  const PDDoc doc = OpenObjects({"<</PatternType 2/Shading<<>>>>"});
  EXPECT_RAISES(kErrBadParameter, PDEPatternCreate(nullptr));
  const CosObj obj = Object(doc, 4);
  const PDEPattern first = PDEPatternCreate(&obj);
  const PDEPattern second = PDEPatternCreate(&obj);
  EXPECT_EQ(first, second);
  auto* object = reinterpret_cast<_t_PDEObject*>(first);
  EXPECT_EQ(object->ref_count(), 2);
  EXPECT_EQ(PDEObjectGetType(object), kPDEPattern);
  CosObj got;
  PDEPatternGetCosObj(first, &got);
  EXPECT_EQ(got, obj);
  // Each create call gave a reference to the one shared object, so it takes two releases.
  PDERelease(object);
  PDERelease(object);
}

TEST_F(ShadingTest, AShadingOutlivesItsDocument) {
  const PDDoc doc =
      OpenObjects({"<</ShadingType 3/ColorSpace[/CalGray<</WhitePoint[1 1 1]>>]"
                   "/Coords[50 50 10 50 50 40]>>"});
  const Ref<_t_PDEShading> shading = ShadingOf(doc, kIdentity);
  PDDocClose(doc);
  // No box was asked for before the close, so an earlier call cannot have left one behind.
  EXPECT_EQ(BoxOf(*shading), (KSFixedRect{F(10), F(90), F(90), F(10)}));
  CosObj obj;
  PDEShadingGetCosObj(reinterpret_cast<PDEShading>(shading.get()), &obj);
  EXPECT_TRUE(PDDocFromCosDoc(CosObjGetDoc(obj)));
  EXPECT_EQ(ResourceTypes(*shading), std::vector<PDEType>({kPDEColorSpace, kPDEShading}));
}

}  // namespace
}  // namespace zolf::test
