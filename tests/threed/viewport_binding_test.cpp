/*
 * Checks what a viewport takes from its annotation: the rectangle it draws in and the codes for
 * when it is switched on and off. The fixture makes an annotation with a model and a 200 x 200
 * rectangle, and the tests add further keys before or after a viewport is bound to it. That order
 * matters for the rectangle, which is worked out once and then kept, but not for the activation
 * settings, which are read again on each call.
 */
#include "threed/viewport_binding.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/atoms.h"
#include "support/library.h"
#include "threed/document_maps.h"
#include "values/geometry/fixed.h"

namespace zolf::threed {
namespace {

class ViewportBinding : public testing::Test {
 protected:
  ViewportBinding() : pd_doc(PDDocCreate()), doc(PDDocGetCosDoc(pd_doc)) {
    static constexpr uint8_t kModel[] = {'U', '3', 'D', 0};
    annot = CosDict::New(doc, CosKind::kIndirect);
    annot.PutName(atoms::Subtype, CosName::FromText(doc, "3D"));
    annot.Put("3DD", PD3DCreate3DStream(doc, kModel, "U3D"));
    const double rect[] = {100, 100, 300, 300};
    annot.Put(atoms::Rect, CosArray::NewNumbers(doc, rect));
  }
  ~ViewportBinding() override { PDDocClose(pd_doc); }

  // The last argument asks for a viewport to be made if the annotation has none yet; with false
  // the answer is then empty.
  SmartPointer<_t_PD3DViewPort> Viewport() { return PD3DAnnotGetViewPort(pd_doc, annot, true); }
  void PutNames(CosDict dict, std::initializer_list<std::pair<const char*, const char*>> names) {
    for (const auto& [key, name] : names) dict.PutName(key, CosName::FromText(doc, name));
  }

  PDDoc pd_doc;
  CosDoc doc;
  CosDict annot;
};

// The corners come in the order of a PDF rectangle array, so the result can be compared directly
// with the numbers put into the annotation.
std::vector<double> Corners(const KSFixedRect& rect) {
  return {KSFixedToDouble(rect.left), KSFixedToDouble(rect.bottom), KSFixedToDouble(rect.right),
          KSFixedToDouble(rect.top)};
}

TEST_F(ViewportBinding, TheViewBoxNarrowsTheDrawingRectangle) {
  // The box is measured from the lower left corner of Rect, which is at 100, 100. So 10, 20, 110,
  // 70 becomes 110, 120, 210, 170 on the page.
  const std::vector<double> box = {10, 20, 110, 70};
  annot.Put("3DB", CosArray::NewNumbers(doc, box));
  KSFixedRect rect{};
  const SmartPointer<_t_PD3DViewPort> viewport = Viewport();
  PD3DViewPortGetViewRect(*viewport, &rect);
  EXPECT_EQ(Corners(rect), (std::vector<double>{110, 120, 210, 170}));
  EXPECT_EQ(Corners(viewport->mViewBox), box);
  // Worked out once: a later change of the box does not count.
  annot.Remove("3DB");
  PD3DViewPortGetViewRect(*viewport, &rect);
  EXPECT_EQ(Corners(rect), (std::vector<double>{110, 120, 210, 170}));
  // A null result pointer is accepted.
  PD3DViewPortGetViewRect(*viewport, nullptr);
}

TEST_F(ViewportBinding, AnythingButFourNumbersKeepsTheRect) {
  // Three ways to miss: too few numbers, four entries of which one is no number, and no array at
  // all.
  const CosValue boxes[] = {
      CosArray::NewNumbers(doc, std::vector<double>{10, 20, 110}),
      CosArray::New(doc, {CosValue::Int(1), CosValue::Int(2), CosValue::Int(3),
                          CosValue::Name(CosName::FromText(doc, "X"))}),
      CosValue::Name(CosName::FromText(doc, "None"))};
  for (const CosValue& box : boxes) {
    annot.Put("3DB", box);
    // A bound viewport keeps the rectangle it has worked out, so it is dropped to make the next
    // one read the new box. In the first round there is none to drop, which is allowed.
    PD3DDocRemoveViewPort(annot);
    const SmartPointer<_t_PD3DViewPort> viewport = Viewport();
    // The flag is set for all three unusable boxes, so it does not promise that the box could be
    // read.
    EXPECT_TRUE(viewport->mHasViewBox);
    KSFixedRect rect{};
    PD3DViewPortGetViewRect(*viewport, &rect);
    EXPECT_EQ(Corners(rect), (std::vector<double>{100, 100, 300, 300}));
    // The fallback box is the whole of Rect in its own coordinates, starting at 0, 0 and not at
    // 100, 100.
    EXPECT_EQ(Corners(viewport->mViewBox), (std::vector<double>{0, 0, 200, 200}));
  }
}

TEST_F(ViewportBinding, ActivationOfA3DAnnotation) {
  // 9 is none of the codes expected below, so it shows which outputs were left alone. Without a
  // 3DA dictionary the call still returns true but writes nothing.
  uint32_t codes[4] = {9, 9, 9, 9};
  const SmartPointer<_t_PD3DViewPort> viewport = Viewport();
  EXPECT_TRUE(PD3DAnnotGetActivation(*viewport, &codes[0], &codes[1], &codes[2], &codes[3]));
  EXPECT_EQ(std::vector<uint32_t>(codes, codes + 4), (std::vector<uint32_t>{9, 9, 9, 9}));

  const CosDict settings = CosDict::New(doc);
  // The settings are added after the viewport was made, and the same viewport has to see them.
  annot.Put("3DA", settings);
  const struct {
    std::initializer_list<std::pair<const char*, const char*>> names;
    // The codes stand in the order A, AIS, D, DIS. Missing keys give 0, 2, 0, 0, and so does an
    // unknown name: "XA" leaves A at 0. For D both "PV" and "PI" give 2.
    std::vector<uint32_t> codes;
  } cases[] = {
      {{}, {0, 2, 0, 0}},
      {{{"A", "XA"}, {"D", "PV"}}, {0, 2, 2, 0}},
      {{{"A", "PO"}, {"AIS", "I"}, {"D", "PO"}, {"DIS", "L"}}, {1, 1, 1, 2}},
      {{{"A", "PV"}, {"AIS", "L"}, {"D", "PI"}, {"DIS", "I"}}, {2, 2, 2, 1}},
  };
  for (const auto& each : cases) {
    // One dictionary serves all the cases, so keys left from the case before are removed;
    // otherwise they would hide the defaults.
    for (const char* key : {"A", "AIS", "D", "DIS"}) settings.Remove(key);
    PutNames(settings, each.names);
    PD3DAnnotGetActivation(*viewport, &codes[0], &codes[1], &codes[2], &codes[3]);
    EXPECT_EQ(std::vector<uint32_t>(codes, codes + 4), each.codes);
  }
  // As a name "PO" would give 1; as a string it counts as missing and gives 0. Outputs that are
  // not wanted may be null.
  settings.PutString("A", "PO");  // not a name
  PD3DAnnotGetActivation(*viewport, &codes[0], nullptr, nullptr, nullptr);
  EXPECT_EQ(codes[0], 0u);
}

TEST_F(ViewportBinding, ActivationOfARichMediaAnnotation) {
  annot.PutName(atoms::Subtype, CosName::FromText(doc, "RichMedia"));
  const SmartPointer<_t_PD3DViewPort> viewport = Viewport();
  uint32_t codes[4] = {9, 9, 9, 9};
  PD3DAnnotGetActivation(*viewport, &codes[0], &codes[1], &codes[2], &codes[3]);
  // Unlike a 3D annotation without 3DA, a rich media annotation without settings does fill in the
  // codes.
  EXPECT_EQ(std::vector<uint32_t>(codes, codes + 4), (std::vector<uint32_t>{2, 2, 0, 0}));

  const CosDict settings = CosDict::New(doc);
  const CosDict on = CosDict::New(doc);
  const CosDict off = CosDict::New(doc);
  settings.Put("Activation", on);
  settings.Put("Deactivation", off);
  annot.Put("RichMediaSettings", settings);
  const struct {
    const char* on;
    const char* off;
    // Only the first and third codes follow the two conditions; the second and fourth stay 2 and
    // 0. Short and long names share codes: "PO" and "WhenPageOpened" both give 1 for activation.
    uint32_t activation, deactivation;
  } cases[] = {{"PO", "PC", 1, 1},
               {"WhenPageVisible", "WhenPageNotVisible", 2, 2},
               {"WhenPageOpened", "PI", 1, 2},
               {"XA", "XD", 0, 0}};
  for (const auto& each : cases) {
    // Both dictionaries are reused, and writing Condition again replaces the name from the case
    // before.
    PutNames(on, {{"Condition", each.on}});
    PutNames(off, {{"Condition", each.off}});
    PD3DAnnotGetActivation(*viewport, &codes[0], &codes[1], &codes[2], &codes[3]);
    EXPECT_EQ(std::vector<uint32_t>(codes, codes + 4),
              (std::vector<uint32_t>{each.activation, 2, each.deactivation, 0}));
  }
}

TEST_F(ViewportBinding, AnAnnotationWithoutViewportIsInactiveAndGetsNone) {
  EXPECT_EQ(PD3DAnnotIsActive(annot), 0);
  EXPECT_FALSE(PD3DAnnotGetViewPort(pd_doc, annot, false));
  const SmartPointer<_t_PD3DViewPort> viewport = Viewport();
  // The flag is set on the viewport but asked for through the annotation, which shows that the
  // annotation leads to this same viewport.
  viewport->mActivated = true;
  EXPECT_EQ(PD3DAnnotIsActive(annot), 1);
}

}  // namespace
}  // namespace zolf::threed
