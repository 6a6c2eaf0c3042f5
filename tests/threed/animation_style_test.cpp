/*
 * Checks how a 3D scene's animation style (kind, play count and speed) is set and read back. The
 * last argument of the setter and getter chooses the route: true goes to the document, false stays
 * with the values cached in the scene graph and its run-time instance. In the document the style
 * sits under AN of a 3D stream, or under the Activation dictionary of a rich media annotation when
 * the scene object is a plain dictionary. The tests look at the raw dictionaries as well as the
 * values read, so both the stored form and its interpretation are pinned down.
 */
#include "threed/animation_style.h"

#include <gtest/gtest.h>

#include "runtime/atoms.h"
#include "runtime/thread.h"
#include "support/library.h"
#include "threed_runtime/scripted_instance.h"
#include "zolf/document.h"

namespace zolf::threed {
namespace {

class AnimationStyle : public testing::Test {
 protected:
  AnimationStyle() : pd_doc(PDDocCreate()), doc(PDDocGetCosDoc(pd_doc)) {
    scene.mSceneObj = CosStream::New(doc, std::string_view("U3D"));
  }
  ~AnimationStyle() override { PDDocClose(pd_doc); }

  // Passes no annotation and asks for the document's style, so the answer comes from the scene
  // object.
  uint32_t Read(int32_t* plays, double* speed) {
    return PD3DSceneGraphGetAnimationStyle(scene, {}, plays, speed, true);
  }
  // Looked up afresh on every call, because a set may add, replace or remove the dictionary.
  CosDict Stored() const { return scene.mSceneObj.AsDict().FindDict(atoms::AN); }
  // Gives an empty text for a missing entry or one that is no name, so a wrong form fails the
  // comparison.
  std::string_view NameOf(CosDict dict, CosKey key) const {
    const auto name = dict.Get(key).AsCosName();
    return name ? name->Text() : "";
  }

  PDDoc pd_doc;
  CosDoc doc;
  _t_PD3DSceneGraph scene;
};

TEST_F(AnimationStyle, WritesAndReadsThe3DForm) {
  PD3DSceneGraphSetAnimationStyle(scene, kAnimationOscillating, 3, 0.5, true);
  const CosDict style = Stored();
  ASSERT_TRUE(style);
  EXPECT_TRUE(style.IsIndirect());
  EXPECT_EQ(NameOf(style, atoms::Type), "3DAnimationStyle");
  EXPECT_EQ(NameOf(style, atoms::Subtype), "Oscillating");
  // The number types matter: the reader accepts a play count only as an integer.
  EXPECT_TRUE(style.Get("PC").IsInteger());
  EXPECT_EQ(style.FindInt("PC"), 3);
  EXPECT_EQ(style.Get("TM").Type(), kCosReal);
  EXPECT_EQ(style.FindNumber("TM"), 0.5);

  int32_t plays = 0;
  double speed = 0;
  EXPECT_EQ(Read(&plays, &speed), kAnimationOscillating);
  EXPECT_EQ(plays, 3);
  EXPECT_EQ(speed, 0.5);
  EXPECT_EQ(Read(nullptr, nullptr), kAnimationOscillating);

  // An unknown kind is stored as None, which reads as none.
  PD3DSceneGraphSetAnimationStyle(scene, 5, 1, 1.0, true);
  EXPECT_EQ(NameOf(Stored(), atoms::Subtype), "None");
  EXPECT_EQ(Read(&plays, &speed), kAnimationNone);
  EXPECT_EQ(plays, 3);  // untouched

  // Setting none removes the entry altogether, whereas the unknown kind above left a dictionary
  // behind.
  PD3DSceneGraphSetAnimationStyle(scene, kAnimationNone, 1, 1.0, true);
  EXPECT_FALSE(scene.mSceneObj.AsDict().Has(atoms::AN));
}

TEST_F(AnimationStyle, ReadsLooseFormsAndRejectsOthers) {
  const CosDict style = CosDict::New(doc);
  scene.mSceneObj.AsDict().Put(atoms::AN, style);
  style.PutName(atoms::Subtype, CosName::FromText(doc, "Linear"));
  style.PutNumber("PC", 2.0);  // only an integer counts
  style.PutInt("TM", 2);       // an integer speed is taken
  int32_t plays = 0;
  double speed = 0;
  EXPECT_EQ(Read(&plays, &speed), kAnimationLinear);  // no Type is fine
  // The real 2.0 is passed over and the play count takes its default, -1.
  EXPECT_EQ(plays, -1);
  EXPECT_EQ(speed, 2.0);

  // The speed is read as a float; one past a float's range is no speed and takes the default.
  style.PutNumber("TM", 0.1);
  EXPECT_EQ(Read(&plays, &speed), kAnimationLinear);
  // 0.1 has no exact float, and widening the float back gives about 0.1000000015, so a comparison
  // with the double 0.1 would fail.
  EXPECT_EQ(speed, static_cast<double>(0.1f));
  for (const double huge : {1e40, -1e40}) {
    style.PutNumber("TM", huge);
    // Cleared on each pass so that the 1.0 expected below must come from this read and not from
    // the one before.
    speed = 0;
    EXPECT_EQ(Read(&plays, &speed), kAnimationLinear);
    EXPECT_EQ(speed, 1.0);
  }
  // A Type of another kind rejects the whole dictionary, although its Subtype still says Linear.
  style.PutName(atoms::Type, CosName::FromText(doc, "3DView"));
  EXPECT_EQ(Read(&plays, &speed), kAnimationNone);
}

TEST_F(AnimationStyle, CacheAndRunTimeWithoutWriting) {
  scripted::ScriptedInstance instance;
  scene.mRuntimeInstance = &instance;
  PD3DSceneGraphSetAnimationStyle(scene, kAnimationLinear, 4, 2.0, false);
  // The run-time instance is told once, and nothing reaches the document.
  EXPECT_EQ(instance.calls, std::vector<std::string>{"SetProperty 15"});
  EXPECT_FALSE(Stored());
  int32_t plays = 0;
  double speed = 0;
  EXPECT_EQ(PD3DSceneGraphGetAnimationStyle(scene, {}, &plays, &speed, false), kAnimationLinear);
  EXPECT_EQ(plays, 4);
  EXPECT_EQ(speed, 2.0);
  EXPECT_EQ(Read(&plays, &speed), kAnimationNone);  // the document has none
  // The instance is a local that ends before the fixture's scene does, so the pointer is dropped
  // here.
  scene.mRuntimeInstance = nullptr;
}

TEST_F(AnimationStyle, RichMediaKeepsItUnderActivation) {
  const CosDict annot = CosDict::New(doc, CosKind::kIndirect);
  const CosDict activation = annot.EnsureDict("RichMediaSettings").EnsureDict("Activation");
  scene.mSceneObj = CosDict::New(doc);  // the RichMediaContent dictionary
  _t_PD3DViewPort viewport;
  // The setter is given no annotation and reaches it through the scene's viewport; the getter
  // below takes it as an argument.
  viewport.mAnnot = annot;
  scene.mViewPort = &viewport;

  PD3DSceneGraphSetAnimationStyle(scene, kAnimationLinear, 2, 1.5, true);
  const CosDict style = activation.FindDict("Animation");
  ASSERT_TRUE(style);
  EXPECT_FALSE(style.Has(atoms::Type));
  EXPECT_EQ(NameOf(style, atoms::Subtype), "Linear");
  EXPECT_EQ(style.FindInt("PlayCount"), 2);
  EXPECT_EQ(style.FindNumber("Speed"), 1.5);

  int32_t plays = 0;
  double speed = 0;
  EXPECT_EQ(PD3DSceneGraphGetAnimationStyle(scene, annot, &plays, &speed, true), kAnimationLinear);
  EXPECT_EQ(plays, 2);
  // Through an annotation that is no dictionary, the cache answers.
  scene.mAnimationStyle = kAnimationOscillating;
  EXPECT_EQ(PD3DSceneGraphGetAnimationStyle(scene, {}, &plays, &speed, true),
            kAnimationOscillating);

  PD3DSceneGraphSetAnimationStyle(scene, kAnimationNone, 0, 1.0, true);
  EXPECT_FALSE(activation.Has("Animation"));
  scene.mViewPort = nullptr;
}

TEST_F(AnimationStyle, RefusesASpeedBeyondSinglePrecision) {
  EXPECT_RAISES(kErrNumberOutOfRange,
                PD3DSceneGraphSetAnimationStyle(scene, kAnimationLinear, 1, 1e300, true));
  // The cache is filled before the document is written, so it already holds the new speed when the
  // error is raised.
  EXPECT_EQ(scene.mSpeed, 1e300);  // the cache took it
}

TEST_F(AnimationStyle, OtherSceneObjectsAreReported) {
  int reports = 0;
  // The hook captures nothing, so it reaches the local count through this static pointer, which is
  // set anew on each run.
  static int* counter;
  counter = &reports;
  current_thread->globals->assert_hook = [](const char*, int32_t, const char*) { ++*counter; };
  // An integer is neither a stream nor a dictionary. The read and the set each report it once,
  // making two, and the set still fills the cache.
  scene.mSceneObj = CosValue::Int(1);
  EXPECT_EQ(Read(nullptr, nullptr), kAnimationNone);
  PD3DSceneGraphSetAnimationStyle(scene, kAnimationLinear, 1, 1.0, true);
  EXPECT_EQ(scene.mAnimationStyle, kAnimationLinear);
  EXPECT_EQ(reports, 2);
  // The hook lives in the thread's globals and would outlast the local count it adds to, so it is
  // taken out here.
  current_thread->globals->assert_hook = nullptr;
}

}  // namespace
}  // namespace zolf::threed
