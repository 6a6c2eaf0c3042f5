/*
 * Checks how the parts of a 3D view pass between PDF objects, in-memory structures and the run
 * time's codes: render modes, matrices, node parameters, the projection scale and snapshot pixels.
 * The fixture opens an empty document for each test and counts library reports through an assert
 * hook, so a test can tell input that is refused with a report from input that is passed over
 * silently. The count runs on through a test body, so the steps before each comparison matter, and
 * some tests set it back to zero midway. The projection scale is worked out from a plain view and
 * needs no document.
 */
#include <gtest/gtest.h>

#include "runtime/atoms.h"
#include "runtime/memory.h"
#include "runtime/thread.h"
#include "support/library.h"
#include "threed/node_params.h"
#include "threed/render_modes.h"
#include "threed/view.h"
#include "zolf/document.h"

namespace zolf::threed {
namespace {

// The assert hook is a lambda without captures and cannot reach the fixture, so its count lives at
// namespace scope and the constructor resets it for each test.
int reports = 0;

class ViewParts : public testing::Test {
 protected:
  ViewParts() : pd_doc(PDDocCreate()), doc(PDDocGetCosDoc(pd_doc)) {
    reports = 0;
    // The hook sits in the current thread's globals, which outlive the fixture. The destructor has
    // to clear it, or later tests on this thread would go on counting here.
    current_thread->globals->assert_hook = [](const char*, int32_t, const char*) { ++reports; };
  }
  ~ViewParts() override {
    current_thread->globals->assert_hook = nullptr;
    PDDocClose(pd_doc);
  }
  CosName Name(std::string_view text) const { return CosName::FromText(doc, text); }
  // A missing key and a value that is not a name both come back as empty text. The result does not
  // own its characters, so use it while the name is still alive.
  std::string_view NameOf(CosDict dict, CosKey key) const {
    const auto name = dict.Get(key).AsCosName();
    return name ? name->Text() : "";
  }

  PDDoc pd_doc;
  CosDoc doc;
};

TEST_F(ViewParts, RenderModesByCodeAndName) {
  EXPECT_EQ(PD3DRenderModeName(8), "Solid");
  EXPECT_EQ(PD3DRenderModeName(15), "HiddenWireframe");
  EXPECT_EQ(PD3DRenderModeFromName("TransparentBoundingBoxOutline"), 3);
  EXPECT_EQ(reports, 0);
  // A code without a name gives nullopt, while an unknown name falls back to solid. Each of these
  // two calls adds one report, which makes the 2 below.
  EXPECT_EQ(PD3DRenderModeName(0), std::nullopt);
  EXPECT_EQ(PD3DRenderModeFromName("Sketchy"), kRenderModeSolid);
  EXPECT_EQ(reports, 2);
  EXPECT_EQ(PD3DRenderModeToRuntime(16), 0u);
  EXPECT_EQ(PD3DRenderModeToRuntime(12), 12u);

  // Code 0 has no name, so it makes no object at all rather than a dictionary without a Subtype.
  EXPECT_FALSE(PD3DRenderModeToCosObj(doc, 0));
  const CosDict solid = PD3DRenderModeToCosObj(doc, 8);
  EXPECT_TRUE(solid.IsIndirect());
  EXPECT_EQ(NameOf(solid, atoms::Subtype), "Solid");
  EXPECT_EQ(NameOf(solid, atoms::Type), "3DRenderMode");
  EXPECT_EQ(PD3DRenderModeFromCosObj(solid), 8);

  reports = 0;
  // The Subtype is a valid one, so only the wrong Type can make the reader refuse this dictionary.
  // That is the first report; the missing Subtype is the second, and the integer adds none.
  const CosDict wrong = CosDict::New(doc, {{atoms::Type, CosValue::Name(Name("3DView"))},
                                           {atoms::Subtype, CosValue::Name(Name("Solid"))}});
  EXPECT_EQ(PD3DRenderModeFromCosObj(wrong), std::nullopt);
  EXPECT_EQ(PD3DRenderModeFromCosObj(CosDict::New(doc)), std::nullopt);  // no Subtype
  EXPECT_EQ(PD3DRenderModeFromCosObj(CosValue::Int(8)), std::nullopt);   // ignored silently
  EXPECT_EQ(reports, 2);
}

TEST_F(ViewParts, MatricesNeedTwelveNumbers) {
  const double twelve[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0.1};
  const PD3DMatrixRec read = PD3DMatrixFromCosObj(CosArray::NewNumbers(doc, twelve));
  EXPECT_EQ(read.m[1], 2);
  // 0.1 as a float widens to about 0.10000000149, so a comparison with the double 0.1 would fail
  // here. The whole numbers before it are exact in either precision.
  EXPECT_EQ(read.m[11], static_cast<double>(0.1f));  // through single precision
  // One number short and the whole matrix is the default one; the eleven good numbers are not
  // kept.
  EXPECT_EQ(PD3DMatrixFromCosObj(CosArray::NewNumbers(doc, std::span(twelve, 11))),
            PD3DMatrixRec());

  PD3DMatrixRec precise;
  // Writing keeps more than single precision: rounding this value to a float could move it by some
  // 1e-9, far outside the tolerance of 1e-12 below.
  precise.m[9] = 0.123456789012;
  const CosArray written = PD3DMatrixToCosObj(doc, precise);
  ASSERT_EQ(written.size(), 12);
  EXPECT_NEAR(*written[9].AsNumber(), 0.123456789012, 1e-12);
}

TEST_F(ViewParts, NodeDictionariesReadAndWriteBack) {
  const double twelve[12] = {0, 1, 0, -1, 0, 0, 0, 0, 1, 5, 6, 7};
  const CosDict node = CosDict::New(doc);
  node.PutName(atoms::Type, Name("3DNode"));
  node.PutNumber("O", 0.25);
  node.PutBool("V", false);
  node.Put("M", CosArray::NewNumbers(doc, twelve));
  node.Put("RM", PD3DRenderModeToCosObj(doc, 6));
  node.PutString("N", "Wheel");
  // The old text shows that the reader replaces the name and does not leave it alone or add to it.
  U16String name = u"stale";
  const PD3DNodeParams params = PD3DNodeParamsFromCosObj(node, &name);
  EXPECT_EQ(name, u"Wheel");
  EXPECT_TRUE(params.mHasOpacity && params.mHasVisibility && params.mHasMatrix);
  // 0.25 is exact in single and double precision, so an exact comparison holds whichever way the
  // number is read.
  EXPECT_EQ(params.mOpacity, 0.25);
  EXPECT_FALSE(params.mVisible);
  EXPECT_EQ(params.mMatrix.m[9], 5);
  EXPECT_TRUE(params.mHasRenderMode);
  EXPECT_EQ(params.mRenderMode, 6u);

  const CosDict back = PD3DNodeParamsToCosObj(params, doc, name);
  EXPECT_TRUE(back.IsIndirect());
  EXPECT_EQ(NameOf(back, atoms::Type), "3DNode");
  EXPECT_EQ(NameOf(back.FindDict("RM"), atoms::Subtype), "Wireframe");
  EXPECT_EQ(back.FindString("N"), "Wheel");
  U16String again;
  // Comparing the whole structure covers the flags as well as the values, so a field lost on the
  // way out or back in shows up here.
  EXPECT_EQ(PD3DNodeParamsFromCosObj(back, &again), params);

  // Eleven matrix numbers and a 3DView type.
  node.Put("M", CosArray::NewNumbers(doc, std::span(twelve, 11)));
  // A short matrix clears only its own flag and is not reported, and the caller may pass null when
  // it does not want the name.
  EXPECT_FALSE(PD3DNodeParamsFromCosObj(node, nullptr).mHasMatrix);
  // An empty name leaves the key N out instead of writing an empty string.
  EXPECT_FALSE(PD3DNodeParamsToCosObj(PD3DNodeParams(), doc, u"").Has("N"));
  EXPECT_EQ(reports, 0);
  node.PutName(atoms::Type, Name("3DView"));
  // A wrong Type gives default parameters and one report. The name is emptied too: it still held
  // "Wheel" from the round trip above.
  EXPECT_EQ(PD3DNodeParamsFromCosObj(node, &again), PD3DNodeParams());
  EXPECT_TRUE(again.empty());
  EXPECT_EQ(reports, 1);

  // An opacity that is no number abandons the node, as any number of a view does.
  node.PutName(atoms::Type, Name("3DNode"));
  node.PutString("O", "half");
  EXPECT_RAISES(kErrExpectedNumber, PD3DNodeParamsFromCosObj(node, &again));
}

TEST_F(ViewParts, NodeMapsKeepTheLastOfAName) {
  const CosArray array = CosArray::New(doc);
  // Two nodes share the name "Body", the visible one first. With the nameless node that makes
  // three in the array but two in the map, and the hidden "Body" is the one that stays.
  for (const bool visible : {true, false}) {
    const CosDict node = CosDict::New(doc);
    node.PutBool("V", visible);
    node.PutString("N", "Body");
    array.Append(node);
  }
  const CosDict nameless = CosDict::New(doc);
  nameless.PutNumber("O", 0.5);
  array.Append(nameless);
  const PD3DNodeParamsMap map = PD3DNodeParamsMapFromCosObj(array);
  ASSERT_EQ(map.size(), 2u);
  EXPECT_FALSE(map.at(u"Body").mVisible);
  // A node without N is kept under the empty name, and it survives being written and read again.
  EXPECT_EQ(map.at(u"").mOpacity, 0.5);
  const CosArray written = PD3DNodeParamsMapToCosObj(map, doc);
  EXPECT_EQ(written.size(), 2);
  EXPECT_EQ(PD3DNodeParamsMapFromCosObj(written), map);

  PD3DNodeParams huge;
  huge.mHasOpacity = true;
  // This is a finite double, yet the writer raises an error instead of storing it.
  huge.mOpacity = 1e300;
  EXPECT_RAISES(kErrNumberOutOfRange, PD3DNodeParamsToCosObj(huge, doc, u"x"));
}

// A view's NA array lists its nodes in the order in which the library compares texts, as the
// map that holds them keeps them: "a", "b", "B", "c" rather than by code units ("B" first).
TEST_F(ViewParts, NodeMapsAreWrittenInTextOrder) {
  const CosArray array = CosArray::New(doc);
  // The order is chosen to tell the candidates apart: keeping the array's order would give "cBba"
  // and sorting by code units "Babc".
  for (const char* name : {"c", "B", "b", "a"}) {
    const CosDict node = CosDict::New(doc);
    node.PutString("N", name);
    array.Append(node);
  }
  const CosArray written = PD3DNodeParamsMapToCosObj(PD3DNodeParamsMapFromCosObj(array), doc);
  std::string order;
  // A node that lost its name would show as "?" in the joined text instead of vanishing from it.
  for (const CosValue node : written) order += node.AsDict().FindString("N").value_or("?");
  EXPECT_EQ(order, "abBc");
}

TEST(ProjectionScale, FollowsProjectionAndScaling) {
  _t_PD3DView view;
  EXPECT_EQ(PD3DViewGetProjectionScale(view, 200, 100), 1.0);  // no projection
  view.mProjection = PD3DProjection::kPerspective;
  // The perspective scale is half of the length chosen by the mode. For an area of -200 x 100 the
  // width counts by its magnitude, so kW gives 100 and kH gives 50, and the view's own scale of 3
  // gives 1.5 in the last two modes.
  const struct {
    PD3DScaleMode mode;
    double scale;
  } cases[] = {{PD3DScaleMode::kW, 100},      {PD3DScaleMode::kH, 50},
               {PD3DScaleMode::kMin, 50},     {PD3DScaleMode::kMax, 100},
               {PD3DScaleMode::kNumber, 1.5}, {PD3DScaleMode::kAbsolute, 1.5}};
  view.mProjectionScale = 3;
  for (const auto& [mode, scale] : cases) {
    view.mScaleMode = mode;
    EXPECT_EQ(PD3DViewGetProjectionScale(view, -200, 100), scale);
  }
  // An orthographic view uses its own scale as it is, without halving: 0.25 stays 0.25. The
  // negative scale after it is replaced by 1.
  view.mProjection = PD3DProjection::kOrthographic;
  view.mProjectionScale = 0.25;
  EXPECT_EQ(PD3DViewGetProjectionScale(view, 200, 100), 0.25);
  view.mProjectionScale = -2;
  EXPECT_EQ(PD3DViewGetProjectionScale(view, 200, 100), 1.0);
  view.mProjection = PD3DProjection::kPerspective;
  view.mScaleMode = PD3DScaleMode::kW;
  // Half of a zero width would be a scale of 0, and the default of 1 is returned in its place.
  EXPECT_EQ(PD3DViewGetProjectionScale(view, 0, 100), 1.0);
}

// OS is the run time's business: an orthographic view read from its dictionary keeps the
// default scale until the run time reports one.
TEST_F(ViewParts, AnOrthographicViewReadFromItsDictionaryScalesByOne) {
  const CosDict projection = CosDict::New(doc);
  projection.PutName(atoms::Subtype, Name("O"));
  // If the reader stored this 4, the scale below would be 4, since an orthographic scale is handed
  // back unhalved.
  projection.PutNumber("OS", 4);
  const CosDict dict = CosDict::New(doc);
  dict.PutName(atoms::Type, Name("3DView"));
  dict.PutString("XN", "Side");
  dict.Put("P", projection);
  _t_PD3DView view;
  PD3DViewReadFromCosObj(view, dict, true);
  EXPECT_EQ(view.mProjection, PD3DProjection::kOrthographic);
  EXPECT_EQ(PD3DViewGetProjectionScale(view, 200, 100), 1.0);
}

TEST_F(ViewParts, SnapshotPixelsReadFourBytesAPixel) {
  // The sizes are written apart from the bytes, so a test can claim more pixels than the stream
  // holds, or impossible sizes.
  const auto snapshot = [&](std::string_view bytes, int64_t width, int64_t height) {
    const CosDict attributes = CosDict::New(doc);
    attributes.PutInt("Width", width);
    attributes.PutInt("Height", height);
    return CosValue(CosStream::New(doc, bytes, attributes));
  };
  _t_PD3DView view;
  // The address of marker stands for "not touched", which a null pointer could not, because null
  // is itself one of the answers checked here.
  uint8_t marker = 0;
  uint8_t* pixels = &marker;
  int32_t width = 7;
  int32_t height = 7;
  // Without a snapshot the sizes are set to 0 but the pixel pointer stays as the caller left it.
  PD3DViewGetSnapshotPixels(view, &pixels, &width, &height);  // no snapshot
  EXPECT_EQ(pixels, &marker);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);

  view.mSnapshot = snapshot("abcdefgh", 2, 1);
  PD3DViewGetSnapshotPixels(view, &pixels, &width, &height);
  ASSERT_NE(pixels, &marker);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(std::string_view(reinterpret_cast<char*>(pixels), 8), "abcdefgh");
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 1);
  // The buffer belongs to the caller, who gives it back with KSfree.
  KSfree(pixels);

  // A given object goes before the view's own; a short stream leaves zeros, never stale bytes.
  PD3DViewGetSnapshotPixels(view, &pixels, &width, &height, snapshot("wxyz", 1, 2));
  ASSERT_NE(pixels, nullptr);
  // The 1 x 2 image needs 8 bytes and the stream has 4. The explicit length of 8 keeps the
  // trailing zeros in the comparison, where a plain literal would end at the first.
  EXPECT_EQ(std::string_view(reinterpret_cast<char*>(pixels), 8),
            std::string_view("wxyz\0\0\0\0", 8));
  EXPECT_EQ(height, 2);
  KSfree(pixels);

  // Sizes that cannot be held or make no sense give no buffer, and keep their numbers.
  for (const auto& [w, h] : {std::pair{100000, 100000}, std::pair{-2, -3}, std::pair{-1, 4}}) {
    // 100000 x 100000 pixels need 40 billion bytes, past any 32-bit size. -2 x -3 has the positive
    // product 6, so each side has to be checked and not just the product.
    pixels = &marker;
    PD3DViewGetSnapshotPixels(view, &pixels, &width, &height, snapshot("", w, h));
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(width, w);
    EXPECT_EQ(height, h);
  }

  reports = 0;
  pixels = &marker;
  // A dictionary that is not a stream is reported, and then treated like a missing snapshot: the
  // pointer stays and the width, -1 after the loop, becomes 0.
  PD3DViewGetSnapshotPixels(view, &pixels, &width, &height, CosDict::New(doc));
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(pixels, &marker);
  EXPECT_EQ(width, 0);
}

}  // namespace
}  // namespace zolf::threed
