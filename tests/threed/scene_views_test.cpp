/*
 * Checks how a 3D annotation's views are loaded into a scene record and how added views are
 * written back. The fixture builds a document with a U3D stream under the annotation's 3DD key.
 * Each fixture test adjusts those objects, loads the scene, and compares the record with the
 * dictionaries. Loading comes before adding, because it gives the scene the object whose list is
 * extended. A last test without the fixture compares two bare view records by name.
 */
#include "threed/scene_views.h"

#include <gtest/gtest.h>

#include "runtime/atoms.h"
#include "support/library.h"
#include "threed/globals.h"
#include "zolf/document.h"

namespace zolf::threed {
namespace {

class SceneViews : public testing::Test {
 protected:
  SceneViews() : pd_doc(PDDocCreate()), doc(PDDocGetCosDoc(pd_doc)) {
    stream = CosStream::New(doc, std::string_view("U3D"));
    stream.PutName(atoms::Type, CosName::FromText(doc, "3D"));
    stream.PutName(atoms::Subtype, CosName::FromText(doc, "U3D"));
    annot = CosDict::New(doc, CosKind::kIndirect);
    annot.PutName(atoms::Subtype, CosName::FromText(doc, "3D"));
    annot.Put("3DD", stream);
  }
  // The body runs before the members are destroyed, so the scene and the Cos handles still exist
  // when the document closes.
  ~SceneViews() override { PDDocClose(pd_doc); }

  CosDict View(std::string_view name) const {
    const CosDict view = CosDict::New(doc, CosKind::kIndirect);
    view.PutString("XN", name);
    return view;
  }
  // The names are copied into strings of their own, so a result stays valid when the scene's list
  // changes afterwards.
  static std::vector<std::u16string> Names(const _t_PD3DSceneGraph& scene) {
    std::vector<std::u16string> names;
    for (const auto& view : scene.mViews) names.emplace_back(view->mExternalName);
    return names;
  }

  // Members are initialised in the order of declaration, so pd_doc has to stay ahead of doc, whose
  // initialiser uses it.
  PDDoc pd_doc;
  CosDoc doc;
  CosStream stream;
  CosDict annot;
  _t_PD3DSceneGraph scene;
};

TEST_F(SceneViews, LoadsTheDictionariesOfVA) {
  // The 5 is no dictionary and is skipped without failing the load, so record index 1 (Side)
  // belongs to VA index 2.
  stream.Put("VA", CosArray::New(doc, {View("Front"), CosValue::Int(5), View("Side")}));
  const CosDict style = CosDict::New(doc);
  style.PutName(atoms::Subtype, CosName::FromText(doc, "Linear"));
  style.PutNumber("TM", 1e300);  // no float speed: the scene loads all the same
  stream.Put(atoms::AN, style);
  ASSERT_TRUE(PD3DSceneGraphLoadViews(scene, annot));
  EXPECT_EQ(scene.mSceneObj, stream);
  EXPECT_EQ(Names(scene), (std::vector<std::u16string>{u"Front", u"Side"}));
  EXPECT_EQ(scene.mViews[1]->mCosObj, stream.FindArray("VA")[2]);
  EXPECT_EQ(scene.mAnimationStyle, 1u);
  // 1e300 is beyond the float limit of about 3.4e38, so the speed stays 1.0, while Linear from the
  // same dictionary still arrives as style 1.
  EXPECT_EQ(scene.mSpeed, 1.0);
}

TEST_F(SceneViews, ContentOfTheWrongKind) {
  // A missing 3DD is a scene without views and loads; a 3DD of the wrong type, here a string,
  // makes the load fail.
  annot.Remove("3DD");
  EXPECT_TRUE(PD3DSceneGraphLoadViews(scene, annot));
  EXPECT_TRUE(scene.mViews.empty());
  annot.PutString("3DD", "model");
  EXPECT_FALSE(PD3DSceneGraphLoadViews(scene, annot));
  stream.PutName(atoms::Subtype, CosName::FromText(doc, "OBJ"));
  annot.Put("3DD", stream);
  EXPECT_FALSE(PD3DSceneGraphLoadViews(scene, annot));  // a dictionary naming no 3D stream

  // A reference dictionary leads to the stream of another annotation.
  stream.PutName(atoms::Subtype, CosName::FromText(doc, "PRC"));
  const CosDict reference = CosDict::New(doc);
  reference.PutName(atoms::Type, CosName::FromText(doc, "3DRef"));
  reference.Put("3DD", stream);
  annot.Put("3DD", reference);
  ASSERT_TRUE(PD3DSceneGraphLoadViews(scene, annot));
  EXPECT_EQ(scene.mSceneObj, stream);
  EXPECT_EQ(scene.mReferenceDict, reference);
}

TEST_F(SceneViews, AddedViewsGoIntoAnIndirectList) {
  const CosArray direct = CosArray::New(doc, {View("A"), View("B")});
  stream.Put("VA", direct);
  ASSERT_TRUE(PD3DSceneGraphLoadViews(scene, annot));
  // Static, because a lambda without captures can still reach it; it is set to zero separately
  // since a static keeps its value between runs of the test.
  static int changes;
  changes = 0;
  PD3DRegisterChangeCallback([](uint32_t kind, void*, void*) { changes += kind == 6; }, nullptr);

  SmartPointer<_t_PD3DView> last(new _t_PD3DView);
  last->mExternalName = u"C";
  // Position -1 appends, giving A, B, C. The last argument asks for the change broadcast, which
  // the callback counts as kind 6.
  ASSERT_TRUE(PD3DSceneGraphAddView(scene, last, -1, true));
  const CosArray va = stream.FindArray("VA");
  EXPECT_TRUE(va.IsIndirect());
  ASSERT_EQ(va.size(), 3);
  EXPECT_EQ(va[2].AsDict().FindString("XN"), "C");
  EXPECT_EQ(last->mCosObj, va[2]);
  EXPECT_EQ(changes, 1);

  SmartPointer<_t_PD3DView> first(new _t_PD3DView);
  first->mExternalName = u"Z";
  // Position 0 inserts ahead of A, and with false as the last argument the count of changes stays
  // at 1.
  ASSERT_TRUE(PD3DSceneGraphAddView(scene, first, 0, false));
  EXPECT_EQ(stream.FindArray("VA")[0].AsDict().FindString("XN"), "Z");
  EXPECT_EQ(Names(scene), (std::vector<std::u16string>{u"Z", u"A", u"B", u"C"}));
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(PD3DSceneGraphAddView(scene, {}, 0, false));
}

TEST_F(SceneViews, RichMediaViewsKeepTheirExtras) {
  const CosDict content = CosDict::New(doc);
  annot.PutName(atoms::Subtype, CosName::FromText(doc, "RichMedia"));
  annot.Put("RichMediaContent", content);
  ASSERT_TRUE(PD3DSceneGraphLoadViews(scene, annot));
  EXPECT_TRUE(scene.mIsRichMedia);
  SmartPointer<_t_PD3DView> view(new _t_PD3DView);
  view->mSnapshot = CosStream::New(doc, std::string_view("pixels"));
  view->mHasStateInfo = true;
  view->mStateInfo.SetString(1, XyvoString(u"state"));
  ASSERT_TRUE(PD3DSceneGraphAddView(scene, view, -1, false));
  // For rich media the list is the Views array of the content dictionary instead of VA on a
  // stream. The single state string set above becomes a single Params entry.
  const CosDict written = content.FindArray("Views")[0].AsDict();
  EXPECT_TRUE(written.Get("Snapshot").IsStream());
  EXPECT_EQ(written.FindArray("Params").size(), 1);
}

TEST(SameView, NeedsBothNames) {
  _t_PD3DView a;
  _t_PD3DView b;
  a.mExternalName = b.mExternalName = u"Front";
  // Each new record has an internal name of its own, so equal external names are not enough until
  // the internal one is copied too.
  EXPECT_FALSE(PD3DViewIsSameView(a, b));
  b.mInternalName = a.mInternalName;
  EXPECT_TRUE(PD3DViewIsSameView(a, b));
}

}  // namespace
}  // namespace zolf::threed
