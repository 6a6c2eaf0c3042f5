/*
 * Checks replacing, appending, finding and renaming the views of a scene, and that the list in the
 * document follows the list in memory. The fixture skips loading and places a U3D stream straight
 * into the scene as its object. Most checks compare the names in the written array with the
 * scene's own list. A callback counts broadcasts of kind 6, which shows when listeners are told of
 * a change.
 */
#include "threed/view_list.h"

#include <gtest/gtest.h>

#include "runtime/atoms.h"
#include "support/library.h"
#include "threed/globals.h"
#include "threed/scene_views.h"
#include "zolf/document.h"

namespace zolf::threed {
namespace {

int changes = 0;

class ViewList : public testing::Test {
 protected:
  ViewList() : pd_doc(PDDocCreate()), doc(PDDocGetCosDoc(pd_doc)) {
    stream = CosStream::New(doc, std::string_view("U3D"));
    stream.PutName(atoms::Subtype, CosName::FromText(doc, "U3D"));
    scene.mSceneObj = stream;
    changes = 0;
    PD3DRegisterChangeCallback([](uint32_t kind, void*, void*) { changes += kind == 6; }, nullptr);
  }
  ~ViewList() override { PDDocClose(pd_doc); }

  // The new record has no dictionary yet; it gets one when a list containing it is written.
  static SmartPointer<_t_PD3DView> NewView(std::u16string_view name) {
    SmartPointer<_t_PD3DView> view(new _t_PD3DView);
    view->mExternalName = name;
    return view;
  }
  // Goes through the scene's object, not the stream, so it also serves a rich media dictionary
  // with the key Views. The results refer to text held by the document and are meant to be
  // compared at once. An entry that is not null must have an XN.
  std::vector<std::string_view> Written(CosKey key = CosKey("VA")) const {
    std::vector<std::string_view> names;
    for (const CosValue entry : scene.mSceneObj.AsDict().FindArray(key)) {
      names.push_back(entry.IsNull() ? "null" : *entry.AsDict().FindString("XN"));
    }
    return names;
  }

  PDDoc pd_doc;
  CosDoc doc;
  CosStream stream;
  _t_PD3DSceneGraph scene;
};

// A name is found as texts compare: a decomposed spelling finds the view of the composed one.
TEST_F(ViewList, FindsAViewByACanonicallyEqualName) {
  const PD3DViewList list = {NewView(u"Fa\u00E7ade"), NewView(u"Side")};
  ASSERT_TRUE(PD3DSceneGraphSetViews(scene, list, false, false));
  EXPECT_EQ(PD3DSceneGraphFindViewByName(scene, u"Fac\u0327ade"), list[0]);
  EXPECT_EQ(PD3DSceneGraphFindViewByName(scene, u"Fa\u00E7ade"), list[0]);
  // Canonical equality goes no further: a letter without its cedilla or in another case is a
  // different name.
  EXPECT_FALSE(PD3DSceneGraphFindViewByName(scene, u"Facade"));
  EXPECT_FALSE(PD3DSceneGraphFindViewByName(scene, u"side"));
}

TEST_F(ViewList, ReplacesWritesAndRemoves) {
  const PD3DViewList list = {NewView(u"A"), {}, NewView(u"C")};
  ASSERT_TRUE(PD3DSceneGraphSetViews(scene, list, true, false));
  // The empty pointer is kept as a null entry, so positions in VA and in the scene's list agree.
  EXPECT_EQ(Written(), (std::vector<std::string_view>{"A", "null", "C"}));
  EXPECT_TRUE(stream.FindArray("VA").IsIndirect());
  EXPECT_EQ(scene.mViews, list);
  EXPECT_EQ(changes, 1);

  ASSERT_TRUE(PD3DSceneGraphSetViews(scene, list, true, false));  // the same: nothing
  EXPECT_EQ(changes, 1);

  // The empty slot counts, which puts C at 2; a dictionary that belongs to no view gives -1.
  EXPECT_EQ(PD3DSceneGraphIndexOfViewDict(scene, list[2]->mCosObj), 2);
  EXPECT_EQ(PD3DSceneGraphIndexOfViewDict(scene, CosDict::New(doc)), -1);
  EXPECT_EQ(PD3DSceneGraphFindViewByName(scene, u"C"), list[2]);
  // An empty name finds nothing, and the search passes over the empty slot on its way to C.
  EXPECT_FALSE(PD3DSceneGraphFindViewByName(scene, u""));
  EXPECT_FALSE(PD3DSceneGraphFindViewByName(scene, u"c"));

  // An empty list takes the VA key away altogether, and this sends no broadcast although one was
  // asked for: the count stays at 1.
  ASSERT_TRUE(PD3DSceneGraphSetViews(scene, {}, true, false));
  EXPECT_FALSE(stream.Has("VA"));
  EXPECT_TRUE(scene.mViews.empty());
  EXPECT_EQ(changes, 1);

  // A number cannot hold a view list, so the call fails.
  scene.mSceneObj = CosValue::Int(3);
  EXPECT_FALSE(PD3DSceneGraphSetViews(scene, list, true, false));
}

TEST_F(ViewList, AppendingRewritesEveryView) {
  ASSERT_TRUE(PD3DSceneGraphSetViews(scene, {NewView(u"A")}, false, false));
  // When appending, the empty pointer is dropped: A followed by B and an empty slot gives two
  // views, where a replacement would have kept a null.
  ASSERT_TRUE(PD3DSceneGraphSetViews(scene, {NewView(u"B"), {}}, true, true));
  EXPECT_EQ(Written(), (std::vector<std::string_view>{"A", "B"}));
  EXPECT_EQ(scene.mViews.size(), 2u);
  // The scene's own list, appended to itself, is equal to it and changes nothing.
  ASSERT_TRUE(PD3DSceneGraphSetViews(scene, scene.mViews, false, true));
  EXPECT_EQ(scene.mViews.size(), 2u);
}

// A file may hold its views as direct dictionaries of VA; the new array cannot take those in.
TEST_F(ViewList, DirectViewsOfTheFileAreWrittenIntoTheNewArray) {
  for (const bool append : {true, false}) {
    SCOPED_TRACE(append ? "append" : "replace");
    // Both passes use the same scene, so the views of the first must go before the second builds
    // its own.
    scene.mViews.clear();
    const CosArray old = CosArray::New(doc);
    for (const std::string_view name : {"One", "Two"}) {
      const CosDict dict = CosDict::New(doc);
      dict.PutName(atoms::Type, CosName::FromText(doc, "3DView"));
      dict.PutString("XN", name);
      dict.PutName("MS", CosName::FromText(doc, "M"));
      const CosArray matrix = CosArray::New(doc);
      // Ones at 0, 4 and 8 and zeros elsewhere make unrotated axes and a position at the origin,
      // twelve numbers in all.
      for (int at = 0; at < 12; ++at) matrix.Append(CosValue::Int(at % 4 == 0 ? 1 : 0));
      dict.Put("C2W", matrix);
      old.Append(dict);
    }
    stream.Put("VA", old);
    for (const CosValue entry : old) {
      SmartPointer<_t_PD3DView> view(new _t_PD3DView);
      // Reading ties each record to its direct dictionary inside the old array, which is the
      // starting point this test needs.
      PD3DViewReadFromCosObj(*view, entry.AsDict(), true);
      scene.mViews.push_back(std::move(view));
    }
    // Appending starts from One, Two and adds New; replacing also swaps the two old views, so
    // their order must come from the given list and not from the old array.
    const PD3DViewList list = append
                                  ? PD3DViewList{NewView(u"New")}
                                  : PD3DViewList{scene.mViews[1], scene.mViews[0], NewView(u"New")};
    ASSERT_TRUE(PD3DSceneGraphSetViews(scene, list, true, append));
    EXPECT_EQ(Written(), append ? (std::vector<std::string_view>{"One", "Two", "New"})
                                : (std::vector<std::string_view>{"Two", "One", "New"}));
    for (const CosValue entry : stream.FindArray("VA")) {
      EXPECT_TRUE(entry.IsIndirect());
    }
    // The first view is an old one in both passes, so its matrix shows that the contents moved
    // along with the name.
    const CosDict first = stream.FindArray("VA")[0].AsDict();
    EXPECT_TRUE(first.Get("MS").IsName());
    EXPECT_EQ(first.FindArray("C2W").size(), 12);
    EXPECT_EQ(scene.mViews.size(), 3u);
  }
  // One broadcast for each of the two passes.
  EXPECT_EQ(changes, 2);
}

TEST_F(ViewList, RichMediaViewsKeepSnapshotAndStateWhenAppended) {
  const CosDict content = CosDict::New(doc);
  // Placing a dictionary instead of a stream here is enough to move the list from VA to Views;
  // mIsRichMedia is not set.
  scene.mSceneObj = content;
  SmartPointer<_t_PD3DView> view = NewView(u"Lit");
  view->mSnapshot = CosStream::New(doc, std::string_view("pixels"));
  view->mHasStateInfo = true;
  view->mStateInfo.SetString(2, XyvoString(u"lights on"));
  ASSERT_TRUE(PD3DSceneGraphSetViews(scene, {view}, false, false));
  // Appending Next writes Lit a second time, and its snapshot and state have to survive that.
  ASSERT_TRUE(PD3DSceneGraphSetViews(scene, {NewView(u"Next")}, false, true));
  const CosDict first = content.FindArray("Views")[0].AsDict();
  EXPECT_TRUE(first.Get("Snapshot").IsStream());
  EXPECT_EQ(first.FindArray("Params").size(), 1);
  EXPECT_EQ(Written("Views"), (std::vector<std::string_view>{"Lit", "Next"}));
}

TEST_F(ViewList, NamesGoIntoTheDictionary) {
  SmartPointer<_t_PD3DView> loose = NewView(u"");
  // With no dictionary behind the view and no scene given, the name changes in the record alone.
  PD3DViewSetExternalName(*loose, u"Only the record", nullptr);
  EXPECT_EQ(loose->mExternalName, u"Only the record");

  ASSERT_TRUE(PD3DSceneGraphSetViews(scene, {loose}, false, false));
  PD3DViewSetExternalName(*loose, u"Renamed", &scene);
  PD3DViewSetInternalName(*loose, u"id-7", nullptr);
  const CosDict dict = loose->mCosObj.AsDict();
  EXPECT_EQ(dict.FindString("XN"), "Renamed");
  EXPECT_EQ(dict.FindString("IN"), "id-7");
  // Of the calls above, the rename that was given the scene is the one that broadcasts; the list
  // was set with false and the internal name without a scene.
  EXPECT_EQ(changes, 1);

  ExternalReferenceHandler<_t_PD3DView> table;
  _t_PD3DView* handle = table.Add(loose);
  EXPECT_EQ(PD3DViewFromHandle(table, handle), loose);
  EXPECT_FALSE(PD3DViewFromHandle(table, nullptr));
  table.Release(handle);
  // The view itself is still held by loose, but one Add was matched by one Release, so the table
  // no longer knows the handle.
  EXPECT_FALSE(PD3DViewFromHandle(table, handle));
}

}  // namespace
}  // namespace zolf::threed
