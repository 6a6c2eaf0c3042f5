/*
 * Drives the "PD3D" function table as a host does: the table is fetched by name and version, a
 * numbered entry is cast to a function pointer, and the call's effect is checked in the objects
 * behind it. Views pass through the table as raw handles, which the use counts in mViewRefs keep
 * reachable. Reports are caught by a hook on the current thread's globals, which has to be set
 * back to null before a test ends. The listeners are lambdas without captures, so what they touch
 * is static or at namespace scope.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/atoms.h"
#include "runtime/thread.h"
#include "support/library.h"
#include "threed/document_maps.h"
#include "threed/globals.h"
#include "threed/on_page.h"
#include "threed/view.h"
#include "threed/view_params.h"
#include "zolf/annot.h"
#include "zolf/cos_doc.h"
#include "zolf/document.h"
#include "zolf/hft.h"

namespace zolf::threed {
namespace {

// Stands outside the test because the first listener, which has no captures, must name the second
// one to unregister it.
PD3DChangeCallback listener_of_second = nullptr;

HFT ThreeDTable() { return KSGetHFTByNameAndVersion(Intern("PD3D"), 0x80000); }

TEST(ThreeDTable, ListenersRunTimeAndUnsetFields) {
  const HFT table = ThreeDTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(KSGetHFTByNameAndVersion(Intern("PD3D"), 0x80001), nullptr);  // newer than served
  EXPECT_EQ(KSGetHFTByNameAndVersion(Intern("PD3D"), 0xffffffff), nullptr);
  using Register = void (*)(PD3DChangeCallback, void*);
  // A lambda converts to a plain function pointer only without captures, so the sum is static; it
  // is set to 0 again because a static outlives a repeated run of the test.
  static int heard;
  heard = 0;
  const PD3DChangeCallback listener = [](uint32_t, void*, void* data) {
    heard += *static_cast<int*>(data);
  };
  int weight = 2;
  // Entry 5 registers a function together with a data pointer, which comes back to the listener on
  // each broadcast. One call adds the weight 2.
  reinterpret_cast<Register>(table[5])(listener, &weight);
  PD3DBroadcastChange(6, nullptr);
  EXPECT_EQ(heard, 2);
  // Entry 6 takes the same pair of function and data. Were the listener still registered, the
  // second broadcast would raise the sum to 4.
  reinterpret_cast<Register>(table[6])(listener, &weight);
  PD3DBroadcastChange(6, nullptr);
  EXPECT_EQ(heard, 2);

  // The test program's folder holds no run time.
  using Available = uint16_t (*)();
  // Holds only while no run time is loaded in the process, so this test has to run before the one
  // that loads it; gtest keeps the order of definition within a suite unless told to shuffle.
  EXPECT_RAISES(kErrNeeds3DSupport, reinterpret_cast<Available>(table[16])());
  // Selectors 2, 37 and 38 look the annotation's document up first: one of no open document
  // raises; in an open one they answer 0 and make no viewport.
  using State = uint16_t (*)(PDAnnot);
  const PDDoc pd_doc = PDDocCreate();
  const CosDict annot = CosDict::New(PDDocGetCosDoc(pd_doc), CosKind::kIndirect);
  annot.PutName(atoms::Subtype, CosName::FromText(PDDocGetCosDoc(pd_doc), "3D"));
  // A CosDoc made by itself belongs to no PDDoc, which is the case the lookup has to refuse for
  // stray.
  const CosDoc loose = CosDocCreate(0);
  const CosDict stray = CosDict::New(loose, CosKind::kIndirect);
  for (const int selector : {2, 37, 38}) {
    EXPECT_EQ(reinterpret_cast<State>(table[selector])(annot), 0);
    EXPECT_RAISES(kErrNoPDDoc, reinterpret_cast<State>(table[selector])(stray));
  }
  // The last argument false asks for an existing viewport without making one, so an empty answer
  // proves that the three selectors left none behind.
  EXPECT_FALSE(PD3DAnnotGetViewPort(pd_doc, annot, false));
  CosDocClose(loose);
  PDDocClose(pd_doc);
}

// The list of listeners changes while it is being walked. The expected 1, 3 means that the second
// is skipped although it was registered when the broadcast began, and that the third, which
// follows the removed entry, is still reached.
TEST(ThreeDTable, AListenerThatStopsAnotherSilencesIt) {
  static std::vector<int> heard;
  heard.clear();
  static int first = 1, second = 2, third = 3;
  const PD3DChangeCallback listener = [](uint32_t, void*, void* data) {
    heard.push_back(*static_cast<int*>(data));
    // The address tells the registrations apart, so the removal runs only in the call made for the
    // first one.
    if (data == &first) PD3DUnregisterChangeCallback(listener_of_second, &second);
  };
  listener_of_second = [](uint32_t, void*, void* data) {
    heard.push_back(*static_cast<int*>(data));
  };
  PD3DRegisterChangeCallback(listener, &first);
  // The same function is registered twice with different data; a registration is the pair of both,
  // and removing the one with &second leaves the one with &third.
  PD3DRegisterChangeCallback(listener_of_second, &second);
  PD3DRegisterChangeCallback(listener_of_second, &third);
  PD3DUnregisterChangeCallback(listener, &third);  // never registered: nothing changes
  PD3DBroadcastChange(6, nullptr);
  EXPECT_EQ(heard, (std::vector<int>{1, 3}));
  PD3DUnregisterChangeCallback(listener, &first);
  PD3DUnregisterChangeCallback(listener_of_second, &third);
  PD3DBroadcastChange(6, nullptr);
  // With both remaining pairs removed the broadcast reaches nobody, and the size stays at the 2
  // entries of the first round.
  EXPECT_EQ(heard.size(), 2u);
}

TEST(ThreeDTable, TheRunTimeIsAvailableOnceLoaded) {
  // Nothing here unloads the run time again, so a check that needs it absent must come earlier.
  ASSERT_TRUE(PD3DLoadRuntime(ZOLF_SCRIPTED_RUNTIME));
  using Available = uint16_t (*)();
  EXPECT_EQ(reinterpret_cast<Available>(ThreeDTable()[16])(), 1);
}

}  // namespace
}  // namespace zolf::threed

namespace zolf::threed {
namespace {

TEST(ThreeDTable, ViewHandlesLiveWhileUsed) {
  using Use = void (*)(_t_PD3DView*);
  const HFT table = ThreeDTable();
  const auto acquire = reinterpret_cast<Use>(table[9]);
  const auto release = reinterpret_cast<Use>(table[10]);
  PD3DLazyGlobals& globals = *PD3DGetGlobals(true);
  _t_PD3DView* handle = nullptr;
  {
    const SmartPointer<_t_PD3DView> view(new _t_PD3DView);
    // Add counts as the first use of the handle. The smart pointer ends with the block, so from
    // then on the table's reference is what keeps the view alive.
    handle = globals.mViewRefs.Add(view);
  }
  // The count goes from 1 to 2 here and back to 1 with the next line, so the handle must still be
  // in the table after the first release.
  acquire(handle);
  release(handle);
  EXPECT_TRUE(globals.mViewRefs.Contains(handle));
  release(handle);  // the last use: the view goes
  EXPECT_FALSE(globals.mViewRefs.Contains(handle));
  // A handle that is no longer in the table is never touched.
  acquire(handle);
  EXPECT_FALSE(globals.mViewRefs.Contains(handle));
  // An empty hook swallows any report about releasing a handle that is already gone. It is taken
  // off right after, since it belongs to the thread and would otherwise also silence later tests.
  current_thread->globals->assert_hook = [](const char*, int32_t, const char*) {};
  release(handle);
  current_thread->globals->assert_hook = nullptr;
}

}  // namespace
}  // namespace zolf::threed

namespace zolf::threed {
namespace {

TEST(ThreeDTable, ViewParametersAndNamesThroughHandles) {
  const HFT table = ThreeDTable();
  const auto create = reinterpret_cast<_t_PD3DView* (*)(const PD3DViewParams*)>(table[19]);
  const auto get = reinterpret_cast<void (*)(_t_PD3DView*, PD3DViewParams*)>(table[20]);
  const auto set = reinterpret_cast<void (*)(_t_PD3DView*, const PD3DViewParams*)>(table[21]);
  const auto get_xn = reinterpret_cast<void (*)(_t_PD3DView*, KSText)>(table[22]);
  const auto set_xn = reinterpret_cast<void (*)(_t_PD3DView*, KSText)>(table[23]);
  const auto copy_path = reinterpret_cast<void (*)(_t_PD3DView*, KSText)>(table[25]);
  const auto release = reinterpret_cast<void (*)(_t_PD3DView*)>(table[10]);

  PD3DViewParams in{};
  in.mMatrixSpecifier = Intern("U3D");
  // The values 1 to 12 differ from one another and from zero, so an element that is misplaced or
  // not copied shows up.
  for (int i = 0; i < 12; ++i) in.mMatrix[i] = i + 1;
  in.mProjection = Intern("O");
  in.mHasProjection = 1;
  in.mFieldOfView = 30;
  in.mScale = 2.5;
  in.mScaleMode = Intern("Max");
  in.mHasBackground = 1;
  in.mBackgroundColor = {kColorRgb, {0x4000, 0x8000, 0xC000, 0}};
  in.mCenterOfOrbit = 7;
  in.mRenderMode = 3;
  in.mLighting = 5;
  _t_PD3DView* handle = create(&in);
  ASSERT_NE(handle, nullptr);
  // With projection O the scale 2.5 goes to mOrthoScale, while mProjectionScale keeps its 1.0.
  EXPECT_EQ(handle->mOrthoScale, 2.5);
  EXPECT_EQ(handle->mProjectionScale, 1.0);
  EXPECT_EQ(handle->mC2W.m[11], 12);  // the matrix whatever the specifier

  // Zeroed first, so that a field which the getter leaves alone can be told from one it fills, as
  // with mMatrix[0] below.
  PD3DViewParams out{};
  get(handle, &out);
  EXPECT_EQ(out.mMatrixSpecifier, Intern("U3D"));
  EXPECT_EQ(out.mMatrix[0], 0);  // the matrix only for M
  EXPECT_EQ(out.mProjection, Intern("O"));
  EXPECT_EQ(out.mScale, 2.5);
  EXPECT_EQ(out.mScaleMode, Intern("Max"));
  EXPECT_EQ(out.mBackgroundColor, in.mBackgroundColor);
  EXPECT_EQ(out.mCenterOfOrbit, 7);
  EXPECT_EQ(out.mRenderMode, 3);
  EXPECT_EQ(out.mLighting, 5);

  // A perspective view with a numeric scale; the matrix now goes in, as the specifier is M.
  in.mMatrixSpecifier = Intern("M");
  in.mProjection = Intern("P");
  in.mScale = 100;
  // The value -1 stands for no name: the mode is then kept as kNumber and reads back as -1.
  in.mScaleMode = -1;
  set(handle, &in);
  get(handle, &out);
  EXPECT_EQ(handle->mScaleMode, PD3DScaleMode::kNumber);
  // The orthographic scale set earlier survives the change to a perspective view; the new 100 is
  // stored apart from it.
  EXPECT_EQ(handle->mOrthoScale, 2.5);
  EXPECT_EQ(out.mScale, 100);
  EXPECT_EQ(out.mScaleMode, -1);
  EXPECT_EQ(out.mMatrix[11], 12);

  // A projection of a kind other than O or P keeps its name, and its scale is the number one.
  in.mProjection = Intern("Oblique");
  in.mScale = 3;
  set(handle, &in);
  get(handle, &out);
  EXPECT_EQ(out.mProjection, Intern("Oblique"));
  EXPECT_EQ(out.mScale, 3);
  // The value -1 is also accepted for a projection without a name and comes back unchanged.
  in.mProjection = -1;
  set(handle, &in);
  get(handle, &out);
  EXPECT_EQ(out.mProjection, -1);

  KSText text = KSTextNew();
  // Letters beyond ASCII and an ideograph show that names pass as UTF-16 without loss.
  KSTextSetUnicode(text, u"Grüße 文", kKSUTF16HostEndian);
  set_xn(handle, text);
  EXPECT_EQ(handle->mExternalName, u"Grüße 文");
  KSText read = KSTextNew();
  get_xn(handle, read);
  EXPECT_EQ(std::u16string_view(KSTextGetUnicode(read)), u"Grüße 文");
  handle->mU3DPath = u"Front";
  copy_path(handle, read);
  EXPECT_EQ(std::u16string_view(KSTextGetUnicode(read)), u"Front");
  const auto get_path = reinterpret_cast<KSText (*)(_t_PD3DView*)>(table[24]);
  const KSText owned = get_path(handle);
  ASSERT_NE(owned, nullptr);
  EXPECT_EQ(std::u16string_view(KSTextGetUnicode(owned)), u"Front");
  // The second call returns the same KSText, so the text belongs to the view and not to the
  // caller. That is why it is not destroyed below, and it must not be read after the view is
  // released.
  EXPECT_EQ(get_path(handle), owned);

  // Once its last use is given back the handle reaches nothing.
  release(handle);
  // The external name differs from "Front", so finding "Front" still in the text proves that the
  // dead handle wrote nothing.
  get_xn(handle, read);
  EXPECT_EQ(std::u16string_view(KSTextGetUnicode(read)), u"Front");
  set(handle, &in);
  EXPECT_EQ(get_path(handle), nullptr);
  int reports = 0;
  // A static pointer lets the captureless hook reach the local count.
  static int* counter;
  counter = &reports;
  current_thread->globals->assert_hook = [](const char*, int32_t, const char*) { ++*counter; };
  get(nullptr, &out);
  EXPECT_EQ(create(nullptr), nullptr);
  copy_path(nullptr, read);
  current_thread->globals->assert_hook = nullptr;
  // One report for each of the three null arguments: to get, create and copy_path.
  EXPECT_EQ(reports, 3);
  KSTextDestroy(read);
  KSTextDestroy(text);
}

}  // namespace
}  // namespace zolf::threed

namespace zolf::threed {
namespace {

// A view that the annotation's viewport still holds stays reachable by name after its last use
// is given back; selectors 9, 10 and 28 report a null handle and change nothing.
TEST(ThreeDTable, HeldViewsAndNullHandles) {
  const PDDoc pd_doc = PDDocCreate();
  const CosDoc doc = PDDocGetCosDoc(pd_doc);
  static constexpr uint8_t kModel[] = {'U', '3', 'D', 0};
  const CosDict annot = CosDict::New(doc, CosKind::kIndirect);
  annot.PutName(atoms::Subtype, CosName::FromText(doc, "3D"));
  const CosStream stream = PD3DCreate3DStream(doc, kModel, "U3D");
  annot.Put("3DD", stream);
  const double rect[] = {0, 0, 200, 100};
  annot.Put(atoms::Rect, CosArray::NewNumbers(doc, rect));
  CosDict stored = CosDict::New(doc, CosKind::kIndirect);
  stored.Put("XN", CosValue::NewString(doc, "Front"));
  stream.Put("VA", CosArray::New(doc, {stored}, CosKind::kIndirect));
  // DV picks entry 0 of VA as the default view, so the current view asked for below is the one
  // named "Front".
  stream.PutInt("DV", 0);
  PutOnPage(pd_doc, annot);

  const HFT table = ThreeDTable();
  const auto current = reinterpret_cast<_t_PD3DView* (*)(PDAnnot)>(table[26]);
  const auto use = reinterpret_cast<void (*)(_t_PD3DView*)>(table[9]);
  const auto release = reinterpret_cast<void (*)(_t_PD3DView*)>(table[10]);
  const auto get_xn = reinterpret_cast<void (*)(_t_PD3DView*, KSText)>(table[22]);
  const auto add = reinterpret_cast<void (*)(PDAnnot, _t_PD3DView*)>(table[28]);
  _t_PD3DView* handle = current(annot);
  ASSERT_NE(handle, nullptr);
  // The handle from entry 26 carries one use for the caller. Giving it back takes it out of the
  // table, and from here only the viewport keeps the view alive.
  release(handle);
  ASSERT_FALSE(PD3DGetGlobals(true)->mViewRefs.Contains(handle));
  KSText text = KSTextNew();
  get_xn(handle, text);
  EXPECT_EQ(std::u16string_view(KSTextGetUnicode(text)), u"Front");

  static std::vector<std::string> reports;
  reports.clear();
  current_thread->globals->assert_hook = [](const char*, int32_t, const char* what) {
    reports.emplace_back(what);
  };
  use(nullptr);
  release(nullptr);
  add(annot, nullptr);
  current_thread->globals->assert_hook = nullptr;
  // The reports come in the order of the calls. Entry 28 tests the annotation and the view in one
  // condition, so its text names both although only the view is null.
  EXPECT_EQ(reports, (std::vector<std::string>{"view != NULL", "view != NULL",
                                               "PDAnnotIsValid(pdAnnot) && (view != NULL)"}));
  // VA still holds just the stored view, so the refused call wrote nothing to the stream.
  EXPECT_EQ(stream.FindArray("VA").size(), 1u);
  KSTextDestroy(text);
  PDDocClose(pd_doc);
}

}  // namespace
}  // namespace zolf::threed
