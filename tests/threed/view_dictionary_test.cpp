/*
 * Reads view dictionaries into records, writes the records back, and compares the two, covering
 * full, empty, malformed and extended dictionaries. A view remembers the dictionary it was read
 * from, and writing refills that one unless the link is cleared first. The fixture supplies short
 * builders for names, number arrays and dictionaries, and counts assertion reports through a hook
 * on the thread's globals. Tests can therefore check both the values and whether odd input was
 * reported.
 */
#include <gtest/gtest.h>

#include "runtime/atoms.h"
#include "runtime/thread.h"
#include "support/library.h"
#include "threed/view.h"
#include "zolf/document.h"

namespace zolf::threed {
namespace {

// Kept outside the fixture because the hook is a plain function pointer and its lambda can capture
// nothing; the constructor resets it for each test.
int reports = 0;

class ViewDictionary : public testing::Test {
 protected:
  ViewDictionary() : pd_doc(PDDocCreate()), doc(PDDocGetCosDoc(pd_doc)) {
    reports = 0;
    current_thread->globals->assert_hook = [](const char*, int32_t, const char*) { ++reports; };
  }
  ~ViewDictionary() override {
    // The hook belongs to the thread's globals, which outlive the fixture, so it is taken out
    // before the document closes.
    current_thread->globals->assert_hook = nullptr;
    PDDocClose(pd_doc);
  }

  CosName N(std::string_view text) const { return CosName::FromText(doc, text); }
  CosValue Nm(std::string_view text) const { return CosValue::Name(N(text)); }
  CosArray Numbers(std::initializer_list<double> numbers) const {
    const CosArray array = CosArray::New(doc);
    for (const double number : numbers) array.Append(CosValue::Real(number));
    return array;
  }
  CosDict Dict(std::initializer_list<std::pair<CosKey, CosValue>> entries) const {
    const CosDict dict = CosDict::New(doc);
    for (const auto& [key, value] : entries) dict.Put(key, value);
    return dict;
  }
  // Gives an empty text when the key is absent or holds something other than a name, so a failed
  // comparison shows up as a mismatch instead of a crash.
  std::string_view NameOf(CosDict dict, CosKey key) const {
    const auto name = dict.Get(key).AsCosName();
    return name ? name->Text() : "";
  }
  // Passes true as the last argument; the tests that expect an error to be raised call the reader
  // directly with false.
  _t_PD3DView Read(CosDict dict) const {
    _t_PD3DView view;
    PD3DViewReadFromCosObj(view, dict, true);
    return view;
  }

  PDDoc pd_doc;
  CosDoc doc;
};

TEST_F(ViewDictionary, AFullViewComesBackKeyForKey) {
  const CosDict source = Dict({{atoms::Type, Nm("3DView")},
                               {"MS", Nm("M")},
                               {"C2W", Numbers({1, 0, 0, 0, 0, -1, 0, 1, 0, 0.5, -2, 100.25})},
                               {"CO", CosValue::Real(42.5)}});
  source.PutString("XN", "Front");
  source.PutString("IN", "front-1");
  source.Put("RM", Dict({{atoms::Subtype, Nm("Wireframe")},
                         {"AC", CosArray::New(doc, {Nm("DeviceRGB"), CosValue::Real(1),
                                                    CosValue::Real(0), CosValue::Real(0)})},
                         {"O", CosValue::Real(0.25)}}));
  source.Put("LS", Dict({{atoms::Type, Nm("3DLightingScheme")}, {atoms::Subtype, Nm("CAD")}}));
  source.Put(atoms::P, Dict({{atoms::Subtype, Nm("P")},
                             {"PS", Nm("Min")},
                             {"FOV", CosValue::Real(30)},
                             {"CS", Nm("XNF")},
                             {"F", CosValue::Real(900)}}));
  source.Put("BG", Dict({{atoms::Type, Nm("3DBG")},
                         {"C", Numbers({0.5, 0.25, 1})},
                         {"EA", CosValue::Bool(true)}}));
  const CosDict section =
      Dict({{"O", CosArray::New(doc, {{}, CosValue::Real(270), CosValue::Real(0)})}});
  source.Put("SA", CosArray::New(doc, {section}));
  const CosDict node = Dict({{"V", CosValue::Bool(false)}});
  node.PutString("N", "Lid");
  source.Put("NA", CosArray::New(doc, {node}));
  const CosDict measure =
      Dict({{atoms::Subtype, Nm("3DC")}, {"A1", Numbers({1, 2, 3})}, {"TP", Numbers({4, 5, 6})}});
  measure.PutString("UT", "");
  source.Put("MA", CosArray::New(doc, {measure}));

  _t_PD3DView view = Read(source);
  EXPECT_EQ(view.mExternalName, u"Front");
  EXPECT_EQ(view.mC2W.m[11], 100.25);
  EXPECT_EQ(view.mRenderMode, 6);
  EXPECT_EQ(view.mLighting, 10);
  EXPECT_EQ(view.mScaleMode, PD3DScaleMode::kMin);
  EXPECT_EQ(view.mNear, 1);  // not given for a perspective
  EXPECT_TRUE(view.mHasBackground && view.mBackgroundEntire);
  // The section holds nothing but O, so flip can come from nowhere else than its null, 270, 0; the
  // 270 is expected again at index 1 after writing.
  EXPECT_TRUE(view.mCrossSection.flip);
  EXPECT_TRUE(view.mHasNodeParams);
  ASSERT_EQ(view.mMeasurements.size(), 1u);
  // A measurement is tied to its view by the internal name from IN, not by the external name
  // Front.
  EXPECT_EQ(view.mMeasurements[0].mOwningView, u"front-1");

  // A copy into a new dictionary.
  view.mCosObj = CosValue();
  const CosDict out = PD3DViewToCosObj(view, doc, false, false);
  EXPECT_TRUE(out.IsIndirect());
  EXPECT_EQ(view.mCosObj, out);
  EXPECT_EQ(NameOf(out, atoms::Type), "3DView");
  EXPECT_EQ(out.FindString("XN"), "Front");
  EXPECT_EQ(out.FindString("IN"), "front-1");
  EXPECT_NEAR(*out.FindArray("C2W")[9].AsNumber(), 0.5, 1e-12);
  EXPECT_EQ(out.FindNumber("CO"), 42.5);
  const CosDict mode = out.FindDict("RM");
  EXPECT_EQ(NameOf(mode, atoms::Subtype), "Wireframe");
  EXPECT_EQ(mode.FindArray("AC")[1].AsNumber(), 1.0);
  EXPECT_EQ(mode.FindNumber("O"), 0.25);
  // The source gave no crease value, and the writer does not add one.
  EXPECT_FALSE(mode.Has("CV"));
  EXPECT_EQ(NameOf(out.FindDict("LS"), atoms::Subtype), "CAD");
  const CosDict projection = out.FindDict(atoms::P);
  EXPECT_EQ(NameOf(projection, "PS"), "Min");
  EXPECT_EQ(projection.FindNumber("F"), 900);
  // The source had no N. The near distance of 1 that the reader filled in is now written out next
  // to the F of 900.
  EXPECT_EQ(projection.FindNumber("N"), 1);
  EXPECT_EQ(projection.FindNumber("FOV"), 30);
  const CosDict background = out.FindDict("BG");
  // The background had no Subtype in the source; the writer adds SC.
  EXPECT_EQ(NameOf(background, atoms::Subtype), "SC");
  EXPECT_EQ(background.FindArray("C")[1].AsNumber(), 0.25);
  EXPECT_EQ(background.FindBool("EA"), true);
  EXPECT_EQ(out.FindArray("SA")[0].AsDict().FindArray("O")[1].AsNumber(), 270.0);
  EXPECT_EQ(out.FindArray("NA")[0].AsDict().FindBool("V"), false);
  const CosDict note = out.FindArray("MA")[0].AsDict();
  EXPECT_EQ(note.FindString("UT"), "");  // so that it reads again

  // Reading the written dictionary closes the circle: the measurement survives and the node
  // parameters compare equal, with no report along the whole way.
  const _t_PD3DView again = Read(out);
  EXPECT_EQ(again.mMeasurements.size(), 1u);
  EXPECT_EQ(again.mNodeParams, view.mNodeParams);
  EXPECT_EQ(reports, 0);
}

TEST_F(ViewDictionary, DefaultsAndLooseForms) {
  _t_PD3DView empty = Read(CosDict::New(doc));
  // 36 is the length of a UUID as text: 32 hexadecimal digits and 4 hyphens.
  EXPECT_EQ(empty.mInternalName.size(), 36u);  // a fresh UUID
  const CosDict written = PD3DViewToCosObj(empty, doc, false, false);
  // A view without a name is written as Unnamed, and the generated internal name goes into IN, so
  // both names are present even though the source was empty.
  EXPECT_EQ(written.FindString("XN"), "Unnamed");
  EXPECT_EQ(written.FindString("IN")->size(), 36u);
  EXPECT_FALSE(written.Has("CO"));
  EXPECT_FALSE(written.Has("C2W"));

  // The matrix is one number short of twelve, so it is ignored as a whole and the record keeps its
  // default matrix. CO is given as 0, and the writer leaves a zero out.
  const CosDict dict = Dict({{"MS", Nm("M")},
                             {"C2W", Numbers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})},
                             {"CO", CosValue::Int(0)}});
  dict.Put(
      "BG",
      Dict({{atoms::Type, Nm("Foo")}, {"C", Numbers({0, 0, 0})}, {"EA", CosValue::Bool(true)}}));
  // CS is ANF here, so the F of 5 does not turn clipping on, and neither key is written back.
  dict.Put(atoms::P, Dict({{atoms::Subtype, Nm("O")}, {"CS", Nm("ANF")}, {"F", CosValue::Int(5)}}));
  dict.Put("RM", Dict({{atoms::Subtype, Nm("Sketch")},
                       {"O", CosValue::Real(0.5)},
                       {"CV", CosValue::Int(45)},
                       {"AC", CosArray::New(doc, {Nm("DeviceGray"), CosValue::Real(0.5)})}}));
  _t_PD3DView view = Read(dict);
  EXPECT_EQ(view.mC2W, PD3DMatrixRec());
  // The Type of BG is Foo, which makes the reader pass over the entire dictionary, its valid
  // colour and EA included.
  EXPECT_FALSE(view.mHasBackground);
  EXPECT_FALSE(view.mBackgroundEntire);
  EXPECT_FALSE(view.mHasClipping);
  EXPECT_EQ(view.mScaleMode, PD3DScaleMode::kAbsolute);
  EXPECT_EQ(view.mRenderMode, 8);  // an unknown name is Solid
  // The counter runs on through the test: it stands at 1 once this dictionary has been read and at
  // 2 after it has been written.
  EXPECT_EQ(reports, 1);

  const CosDict out = PD3DViewToCosObj(view, doc, false, false);
  EXPECT_EQ(out, dict);  // its own dictionary, emptied and refilled
  EXPECT_FALSE(out.Has("CO"));
  EXPECT_FALSE(out.Has("BG"));
  const CosDict projection = out.FindDict(atoms::P);
  // Absolute scaling is the default, so the writer leaves OB out.
  EXPECT_FALSE(projection.Has("OB"));
  EXPECT_FALSE(projection.Has("CS"));
  EXPECT_FALSE(projection.Has("F"));
  const CosDict mode = out.FindDict("RM");
  EXPECT_EQ(NameOf(mode, atoms::Subtype), "Solid");
  EXPECT_FALSE(mode.Has("AC") || mode.Has("O") || mode.Has("CV"));
  EXPECT_EQ(reports, 2);  // the grey AC is not written
}

TEST_F(ViewDictionary, ProjectionsAndPaths) {
  const CosDict perspective = Dict({{atoms::P, Dict({{atoms::Subtype, Nm("P")}})}});
  _t_PD3DView view = Read(perspective);
  // A perspective without PS is written with W.
  EXPECT_EQ(NameOf(PD3DViewToCosObj(view, doc, false, false).FindDict(atoms::P), "PS"), "W");

  // A numeric PS leaves no scale name; a host that turns such a view orthographic (or gives no
  // name through the view parameters) gets the default mode, not an empty OB.
  _t_PD3DView turned =
      Read(Dict({{atoms::P, Dict({{atoms::Subtype, Nm("P")}, {"PS", CosValue::Real(2)}})}}));
  turned.mProjection = PD3DProjection::kOrthographic;
  EXPECT_FALSE(PD3DViewToCosObj(turned, doc, false, false).FindDict(atoms::P).Has("OB"));
  EXPECT_EQ(turned.mScaleMode, PD3DScaleMode::kAbsolute);

  const CosDict clipped = Dict({{atoms::P, Dict({{atoms::Subtype, Nm("O")}, {"CS", Nm("XNF")}})}});
  // XNF without N gives a near distance of 0 for an orthographic view, where the perspective in
  // the first test got 1.
  EXPECT_EQ(Read(clipped).mNear, 0);

  const CosDict paths = Dict({{"MS", Nm("U3D")}});
  const CosArray list = CosArray::New(doc);
  list.Append(CosValue::NewString(doc, "Root"));
  list.Append(CosValue::NewString(doc, "Root/Camera"));
  paths.Put("U3DPath", list);
  _t_PD3DView path_view = Read(paths);
  // Of a list of paths the last entry is kept, and it is written back as a plain string, not as an
  // array.
  EXPECT_EQ(path_view.mU3DPath, u"Root/Camera");
  EXPECT_EQ(PD3DViewToCosObj(path_view, doc, false, false).FindString("U3DPath"), "Root/Camera");

  const CosDict mistyped = Dict({{"CO", Nm("far")}});
  _t_PD3DView abandoned;
  EXPECT_RAISES(kErrExpectedNumber, PD3DViewReadFromCosObj(abandoned, mistyped, false));

  // The matrix's entries are read as single-precision numbers, as the object layer reads them.
  const struct {
    CosValue last;
    KSErrorCode raised;
  } matrices[] = {
      {CosValue::NewString(doc, "x"), kErrExpectedNumber},
      {CosValue::Real(1e40), kErrNumberOutOfRange},
      {CosValue::Real(-1e40), kErrNumberOutOfRange},
  };
  for (const auto& [last, raised] : matrices) {
    // Eleven numbers plus the appended one make twelve. With fewer the matrix would be ignored, as
    // in the test of loose forms, and the bad entry would raise nothing.
    const CosArray matrix = Numbers({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0});
    matrix.Append(last);
    // A new record for each row, so nothing left by a read that was broken off reaches the next.
    _t_PD3DView view;
    EXPECT_RAISES(raised,
                  PD3DViewReadFromCosObj(view, Dict({{"MS", Nm("M")}, {"C2W", matrix}}), false));
  }
}

TEST_F(ViewDictionary, SnapshotsAndStateOnlyWhenExtended) {
  const CosDict dict = CosDict::New(doc);
  const CosArray params = CosArray::New(doc);
  // Two entries go in, but the one with UID 4 has empty data and is not counted, so one state
  // string remains in the record.
  for (const auto& [uid, data] : {std::pair{3, "camera"}, std::pair{4, ""}}) {
    const CosDict entry = CosDict::New(doc);
    entry.PutInt("UID", uid);
    entry.PutString("Data", data);
    params.Append(entry);
  }
  dict.Put("Params", params);
  dict.Put("Snapshot", CosStream::New(doc, std::string_view("pixels")));
  _t_PD3DView view = Read(dict);
  EXPECT_TRUE(view.mHasStateInfo);
  EXPECT_EQ(view.mStateInfo.GetCount(), 1u);

  // This write empties the view's own dictionary of both extras. They come back further down
  // because the record still holds them.
  CosDict out = PD3DViewToCosObj(view, doc, false, false);
  EXPECT_FALSE(out.Has("Params") || out.Has("Snapshot"));
  // With the first flag alone the snapshot stays out; with both flags set, Params and Snapshot are
  // written.
  out = PD3DViewToCosObj(view, doc, true, false);
  EXPECT_FALSE(out.Has("Snapshot"));
  out = PD3DViewToCosObj(view, doc, true, true);
  EXPECT_TRUE(out.Get("Snapshot").IsStream());
  const CosArray written = out.FindArray("Params");
  ASSERT_EQ(written.size(), 1);
  EXPECT_EQ(written[0].AsDict().FindString("Data"), "camera");
  // The UID travels with its text: 3 is still the key of camera after reading and writing.
  EXPECT_EQ(written[0].AsDict().FindInt("UID"), 3);
}

}  // namespace
}  // namespace zolf::threed
