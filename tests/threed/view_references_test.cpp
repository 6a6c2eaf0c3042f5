/*
 * Checks how a reference to a view is resolved within a scene, and how the run time's queries
 * about those views are answered. The fixture builds a scene with the views Front, Side and Top,
 * whose internal names differ from the external ones by a prefix, so that a lookup by the wrong
 * kind of name fails. The query test changes Side and later clears the name of Front, so its steps
 * rely on their order. The lighting codes are mapped without a scene.
 */
#include "threed/view_references.h"

#include <gtest/gtest.h>

#include "support/library.h"
#include "zolf/document.h"

namespace zolf::threed {
namespace {

class ViewReferences : public testing::Test {
 protected:
  ViewReferences() : pd_doc(PDDocCreate()), doc(PDDocGetCosDoc(pd_doc)) {
    for (const char16_t* name : {u"Front", u"Side", u"Top"}) {
      SmartPointer<_t_PD3DView> view(new _t_PD3DView);
      view->mExternalName = name;
      view->mInternalName = std::u16string(u"id-") + name;
      scene.mViews.push_back(view);
    }
  }
  ~ViewReferences() override { PDDocClose(pd_doc); }

  // The raw pointer stays valid because resolved holds a reference to the view. The next call
  // replaces that reference, which matters for a view made from a dictionary and not held by the
  // scene.
  const _t_PD3DView* Resolve(CosValue reference, int32_t current = 0) {
    resolved = PD3DSceneGraphResolveView(&scene, reference, current, false);
    return resolved.get();
  }
  CosValue Name(std::string_view text) const {
    return CosValue::Name(CosName::FromText(doc, text));
  }

  PDDoc pd_doc;
  CosDoc doc;
  _t_PD3DSceneGraph scene;
  SmartPointer<_t_PD3DView> resolved;
};

TEST_F(ViewReferences, ByPositionNameAndInternalName) {
  const _t_PD3DView* front = scene.mViews[0].get();
  const _t_PD3DView* side = scene.mViews[1].get();
  const _t_PD3DView* top = scene.mViews[2].get();
  EXPECT_EQ(Resolve(CosValue::Int(1)), side);
  EXPECT_EQ(Resolve(CosValue::Int(3)), nullptr);
  EXPECT_EQ(Resolve(CosValue::Int(-1)), nullptr);
  EXPECT_EQ(Resolve(Name("F")), front);
  EXPECT_EQ(Resolve(Name("L")), top);
  // N and P wrap around: after position 2 comes 0, and before 0 comes 2. A current position past
  // the end, such as 7, is treated like having none.
  EXPECT_EQ(Resolve(Name("N"), 2), front);
  EXPECT_EQ(Resolve(Name("P"), 2), side);
  EXPECT_EQ(Resolve(Name("P"), 0), top);
  EXPECT_EQ(Resolve(Name("P"), 7), top);
  EXPECT_EQ(Resolve(Name("N"), 7), front);
  // Without a current position (-1), N is the first view and P the last.
  EXPECT_EQ(Resolve(Name("N"), -1), front);
  EXPECT_EQ(Resolve(Name("P"), -1), top);
  EXPECT_EQ(Resolve(Name("X")), nullptr);
  // A string is matched against the internal name only, so "id-Top" finds the view and its
  // external name "Top" does not.
  EXPECT_EQ(Resolve(CosValue::NewString(doc, "id-Top")), top);
  EXPECT_EQ(Resolve(CosValue::NewString(doc, "Top")), nullptr);
  EXPECT_EQ(Resolve(CosValue::Real(1.5)), nullptr);

  const CosDict dict = CosDict::New(doc);
  dict.PutString("XN", "In place");
  const _t_PD3DView* made = Resolve(dict);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->mExternalName, u"In place");
  EXPECT_TRUE(made->mCosObj.IsNull());  // not kept
}

TEST_F(ViewReferences, TheRunTimeAsksForViews) {
  uint32_t count = 0;
  // The first argument selects the query: 0 counts the views, 1 fetches one by position and 2 by
  // name. Any other number, like a missing scene, is answered with false.
  EXPECT_TRUE(PD3DRuntimeViewQueryProc(0, &scene, nullptr, &count));
  EXPECT_EQ(count, 3u);

  _t_PD3DView& side = *scene.mViews[1];
  side.mHasBackground = true;
  // Colour parts are fixed-point numbers with 65536 as one, so 32768 reaches the record as 0.5.
  side.mBackgroundColor.value = {32768, 0, 65536, 0};
  side.mProjection = PD3DProjection::kPerspective;
  side.mScaleMode = PD3DScaleMode::kH;
  side.mNear = 0;
  // The twelve numbers are laid out as four rows of three: index 9 is row 3, column 0. The
  // record's matrix has a fourth column, with 1 in its last row.
  side.mC2W.m[9] = 7;
  XyvoViewRecord record;
  int32_t position = 1;
  ASSERT_TRUE(PD3DRuntimeViewQueryProc(1, &scene, &position, &record));
  EXPECT_EQ(std::u16string_view(record.name.Text()), u"Side");
  EXPECT_EQ(record.background[0], 0.5);  // fractions of 1
  EXPECT_EQ(record.camera.projection, 0u);
  EXPECT_EQ(record.camera.scale_mode, 2u);
  EXPECT_TRUE(record.camera.clipping_given);  // F -1 with N 0
  EXPECT_EQ(record.camera.matrix[3][0], 7);
  EXPECT_EQ(record.camera.matrix[3][3], 1);
  position = 3;
  EXPECT_FALSE(PD3DRuntimeViewQueryProc(1, &scene, &position, &record));

  XyvoViewRecord by_name;
  // For a query by name the record is input as well as output: the name to look for is read from
  // it.
  by_name.name = XyvoString(u"Top");
  ASSERT_TRUE(PD3DRuntimeViewQueryProc(2, &scene, nullptr, &by_name));
  by_name.name = XyvoString(u"Back");
  EXPECT_FALSE(PD3DRuntimeViewQueryProc(2, &scene, nullptr, &by_name));
  EXPECT_FALSE(PD3DRuntimeViewQueryProc(3, &scene, nullptr, &by_name));
  // An unnamed view answers to no name, the empty one included.
  scene.mViews[0]->mExternalName.clear();
  by_name.name = XyvoString(u"");
  EXPECT_FALSE(PD3DRuntimeViewQueryProc(2, &scene, nullptr, &by_name));
  EXPECT_FALSE(PD3DRuntimeViewQueryProc(0, nullptr, nullptr, &count));

  // Only the near value changes, from 0 to 5, and that alone stops the clipping from being given.
  side.mNear = 5;
  position = 1;
  ASSERT_TRUE(PD3DRuntimeViewQueryProc(1, &scene, &position, &record));
  EXPECT_FALSE(record.camera.clipping_given);
}

TEST(LightingCodes, MapBothWays) {
  // The shift is uneven: 11 becomes 10, but 1 becomes -1 and not 0, while 0 and the unknown 12
  // both become -2. Run time code 0 therefore does not survive a round trip, as it maps to 0 and
  // that maps to -2.
  EXPECT_EQ(PD3DLightingToRuntime(0), -2);
  EXPECT_EQ(PD3DLightingToRuntime(1), -1);
  EXPECT_EQ(PD3DLightingToRuntime(11), 10);
  EXPECT_EQ(PD3DLightingToRuntime(12), -2);
  EXPECT_EQ(PD3DLightingFromRuntime(0), 0);
  EXPECT_EQ(PD3DLightingFromRuntime(-1), 1);
  EXPECT_EQ(PD3DLightingFromRuntime(10), 11);
  EXPECT_EQ(PD3DLightingFromRuntime(-2), 0);
}

}  // namespace
}  // namespace zolf::threed
