/*
 * Checks how viewports and scenes are found or made for a 3D annotation, and how new model streams
 * are set up. A viewport is kept for its annotation until it is removed, and it keeps the scene it
 * made. A scene asked for directly from the document is a new one each time. The last argument of
 * both lookups tells whether a missing object may be made.
 */
#include "threed/document_maps.h"
#include "threed/on_page.h"

#include <gtest/gtest.h>

#include "cos/streams/stream_access.h"
#include "runtime/atoms.h"
#include "support/library.h"

namespace zolf::threed {
namespace {

class DocumentMaps : public testing::Test {
 protected:
  DocumentMaps() : pd_doc(PDDocCreate()), doc(PDDocGetCosDoc(pd_doc)) {
    static constexpr uint8_t kModel[] = {'U', '3', 'D', 0};
    stream = PD3DCreate3DStream(doc, kModel, "U3D");
    annot = CosDict::New(doc, CosKind::kIndirect);
    annot.PutName(atoms::Subtype, CosName::FromText(doc, "3D"));
    annot.Put("3DD", stream);
    // Read into mInteractive when the viewport is made, so it has to be in place before the first
    // request.
    annot.PutBool("3DI", false);
    PutOnPage(pd_doc, annot);
  }
  ~DocumentMaps() override { PDDocClose(pd_doc); }

  PDDoc pd_doc;
  CosDoc doc;
  CosStream stream;
  CosDict annot;
};

TEST_F(DocumentMaps, OneViewportForEachAnnotation) {
  // With false nothing is made, so the first lookup finds no viewport.
  EXPECT_FALSE(PD3DAnnotGetViewPort(pd_doc, annot, false));
  const SmartPointer<_t_PD3DViewPort> viewport = PD3DAnnotGetViewPort(pd_doc, annot, true);
  ASSERT_TRUE(viewport);
  EXPECT_FALSE(viewport->mInteractive);
  EXPECT_FALSE(viewport->mHasViewBox);
  EXPECT_EQ(PD3DAnnotGetViewPort(pd_doc, annot, true), viewport);
  EXPECT_EQ(PD3DAnnotGetViewPort(pd_doc, annot, false), viewport);

  // Forgets the entry only. The local pointer keeps the old viewport alive, so the new one cannot
  // get the same address and the comparison below is reliable.
  PD3DDocRemoveViewPort(annot);
  const SmartPointer<_t_PD3DViewPort> fresh = PD3DAnnotGetViewPort(pd_doc, annot, true);
  EXPECT_TRUE(fresh);
  EXPECT_FALSE(fresh == viewport);

  const CosDict link = CosDict::New(doc, CosKind::kIndirect);
  link.PutName(atoms::Subtype, atoms::Link);
  EXPECT_FALSE(PD3DAnnotGetViewPort(pd_doc, link, true));
  // Nor does a 3D annotation that is no valid annotation: it has no Rect.
  const CosDict loose = CosDict::New(doc, CosKind::kIndirect);
  loose.PutName(atoms::Subtype, CosName::FromText(doc, "3D"));
  loose.Put("3DD", stream);
  EXPECT_FALSE(PD3DAnnotGetViewPort(pd_doc, loose, true));
}

TEST_F(DocumentMaps, ScenesComeFromTheAnnotationsData) {
  const SmartPointer<_t_PD3DViewPort> viewport = PD3DAnnotGetViewPort(pd_doc, annot, true);
  const SmartPointer<_t_PD3DSceneGraph> scene = PD3DViewPortGetSceneGraph(*viewport);
  ASSERT_TRUE(scene);
  EXPECT_EQ(scene->mSceneObj, stream);
  EXPECT_EQ(scene->mViewPort, viewport.get());
  EXPECT_EQ(PD3DViewPortGetSceneGraph(*viewport), scene);  // kept
  // Each request makes its own: scenes are not shared.
  EXPECT_FALSE(PD3DDocGetSceneGraph(pd_doc, annot, true) == scene);
  // Even though the viewport holds a scene by now, a request that may not make one finds none.
  EXPECT_FALSE(PD3DDocGetSceneGraph(pd_doc, annot, false));

  annot.PutString("3DD", "not a stream");
  EXPECT_FALSE(PD3DDocGetSceneGraph(pd_doc, annot, true));
}

TEST_F(DocumentMaps, AnAnnotationOnNoPageHasNoScene) {
  const CosDict loose = CosDict::New(doc, CosKind::kIndirect);
  loose.PutName(atoms::Subtype, CosName::FromText(doc, "3D"));
  loose.Put("3DD", stream);
  // With a Rect the annotation is valid and gets its viewport, so the missing page is the only
  // reason for the missing scene.
  loose.Put(atoms::Rect, CosArray::NewNumbers(doc, std::vector<double>{0, 0, 10, 10}));
  const SmartPointer<_t_PD3DViewPort> viewport = PD3DAnnotGetViewPort(pd_doc, loose, true);
  ASSERT_TRUE(viewport);
  // The failure is not remembered: the same viewport makes its scene once the annotation is on a
  // page.
  EXPECT_FALSE(PD3DViewPortGetSceneGraph(*viewport));
  // Once a page holds it, the scene is made.
  PutOnPage(pd_doc, loose);
  EXPECT_TRUE(PD3DViewPortGetSceneGraph(*viewport));
}

TEST_F(DocumentMaps, NewStreamsByFormat) {
  // U3D data is compressed at once and PRC data is stored as given, so the three bytes below come
  // back without a filter.
  EXPECT_EQ(stream.Get(atoms::Filter).AsCosName()->Text(), "FlateDecode");
  EXPECT_TRUE(stream.FindArray("VA").IsIndirect());
  EXPECT_EQ(stream.Get(atoms::Type).AsCosName()->Text(), "3D");
  const uint8_t model[] = {1, 2, 3};
  const CosStream prc = PD3DCreate3DStream(doc, model, "PRC");
  EXPECT_FALSE(prc.Has(atoms::Filter));
  EXPECT_EQ(prc.ReadAll().size(), 3u);
  // A save that compresses plain streams leaves all but U3D models as they are.
  EXPECT_FALSE(CosStreamMayCompress(prc));
  EXPECT_TRUE(CosStreamMayCompress(stream));
}

}  // namespace
}  // namespace zolf::threed
