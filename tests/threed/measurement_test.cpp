/*
 * Checks how 3D measurements pass between COS dictionaries and _t_PD3DMeasurement records, singly
 * and as a view's list. The fixture makes a new document for each test and builds a dictionary
 * with the keys its kinds need, so a test can change one key and see what that key alone does. A
 * read can end in three ways, which the tests keep apart: a record, a plain refusal, or a raise.
 * The write tests look at the resulting dictionary and often read it back, since the two
 * directions do not treat numbers and empty texts alike. Assertion reports are counted on the side
 * through a hook in the thread's globals.
 */
#include "threed/measurement.h"

#include <gtest/gtest.h>

#include "cos/objects/version.h"
#include "runtime/atoms.h"
#include "runtime/thread.h"
#include "support/library.h"
#include "zolf/document.h"

namespace zolf::threed {
namespace {

// At namespace scope because the hook's lambda captures nothing and so cannot reach a member of
// the fixture.
int reports = 0;

class Measurements : public testing::Test {
 protected:
  Measurements() : pd_doc(PDDocCreate()), doc(PDDocGetCosDoc(pd_doc)) {
    reports = 0;
    current_thread->globals->assert_hook = [](const char*, int32_t, const char*) { ++reports; };
  }
  // The hook lives in the thread's globals, which outlast the fixture, so it is cleared here or
  // later tests on this thread would go on counting.
  ~Measurements() override {
    current_thread->globals->assert_hook = nullptr;
    PDDocClose(pd_doc);
  }

  CosArray Point(double x, double y, double z) const {
    const double numbers[3] = {x, y, z};
    return CosArray::NewNumbers(doc, numbers);
  }
  // Gives every kind the same full set of keys, whether that kind needs them or not. Optional keys
  // such as TS, TB, P, C, N1, TRL and DR are left out, and tests add them when they matter.
  CosDict Measure(std::string_view kind) const {
    const CosDict dict = CosDict::New(doc);
    dict.PutName(atoms::Type, CosName::FromText(doc, "3DMeasure"));
    dict.PutName(atoms::Subtype, CosName::FromText(doc, kind));
    for (const char* key : {"AP", "A1", "A2", "D1", "D2", "TX", "TY", "TP"}) {
      dict.Put(key, Point(1, 2, 3));
    }
    dict.PutNumber("V", 12.5);
    dict.PutString("U", "mm");
    dict.PutString("UT", "note");
    return dict;
  }
  // Turns a refusal into nullopt; a raise passes through to the caller, which lets EXPECT_RAISES
  // wrap this call.
  std::optional<_t_PD3DMeasurement> Read(CosDict dict) const {
    _t_PD3DMeasurement record;
    if (!PD3DMeasurementFromCosObj(dict, record)) return std::nullopt;
    return record;
  }
  // Returns the dictionary as written. With a null `back` nothing is read again; if the reading is
  // refused, the test fails and `back` keeps its old content.
  CosDict WriteAndRead(const _t_PD3DMeasurement& record, _t_PD3DMeasurement* back) const {
    const CosDict dict = PD3DMeasureToCosObj(doc, record);
    if (back) {
      const auto again = Read(dict);
      EXPECT_TRUE(again.has_value());
      if (again) *back = *again;
    }
    return dict;
  }

  // Must stay ahead of doc: members are initialised in the order of declaration, and doc is
  // obtained from pd_doc.
  PDDoc pd_doc;
  CosDoc doc;
};

TEST_F(Measurements, RequiredKeysByKind) {
  for (const std::string_view kind : {"LD3", "PD3", "RD3", "AD3", "3DC"}) {
    EXPECT_TRUE(Read(Measure(kind))) << kind;
  }
  CosDict linear = Measure("LD3");
  linear.PutInt("U", 3);  // not a string
  EXPECT_FALSE(Read(linear));
  linear.Remove("U");
  EXPECT_FALSE(Read(linear));
  CosDict angular = Measure("AD3");
  // An angle is read without U, while the linear kind above is refused without it.
  angular.Remove("U");
  EXPECT_TRUE(Read(angular));
  CosDict note = Measure("3DC");
  note.Remove("UT");
  EXPECT_FALSE(Read(note));
  note = Measure("3DC");
  const double four[4] = {1, 2, 3, 4};
  // A point has to have three numbers; an array of four refuses the whole measurement.
  note.Put("A1", CosArray::NewNumbers(doc, four));
  EXPECT_FALSE(Read(note));
  EXPECT_FALSE(Read(CosDict::New(doc)));  // no Subtype
  // Checked before the unknown kind below, to show that all the refusals so far were silent.
  EXPECT_EQ(reports, 0);

  // An unknown Subtype is no refusal: it is read as a linear measurement and reported once.
  const auto unknown = Read(Measure("XYZ"));
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->mData.kind, kMeasureLinear);
  EXPECT_EQ(reports, 1);

  CosDict mistyped = Measure("LD3");
  // TS may be missing, but with a wrong type it raises, unlike the required U, whose wrong type
  // only refuses the record.
  mistyped.PutString("TS", "big");
  EXPECT_RAISES(kErrExpectedNumber, Read(mistyped));

  // A point is read in single precision: a coordinate past a float's range raises.
  CosDict huge = Measure("3DC");
  // A double holds 1e40, but the largest float is about 3.4e38.
  const double far[3] = {1e40, 0, 0};
  huge.Put("A1", CosArray::NewNumbers(doc, far));
  EXPECT_RAISES(kErrNumberOutOfRange, Read(huge));
}

TEST_F(Measurements, TextsAreCutAtTheirCapacity) {
  CosDict dict = Measure("LD3");
  dict.PutString("N1", std::string(300, 'n'));
  dict.PutString("U", std::string(80, 'u'));
  dict.PutString("UT", std::string(600, 't'));
  const auto record = Read(dict);
  ASSERT_TRUE(record);
  // The views end at the text's terminator, so the sizes are the characters kept: 300 become 255,
  // 80 become 63 and 600 become 511. Too long a text neither refuses the record nor raises.
  EXPECT_EQ(std::string_view(record->mData.first_node).size(), 255u);
  EXPECT_EQ(std::u16string_view(record->mData.units).size(), 63u);
  EXPECT_EQ(std::u16string_view(record->mData.user_text).size(), 511u);
}

TEST_F(Measurements, ColoursPackIntoBytes) {
  const struct {
    std::string_view space;
    double red, green, blue;
    uint32_t packed;
  } cases[] = {{"DeviceRGB", 1, 0.5, 0, 255 + 256 * 127},
               {"DeviceCMYK", 0, 0, 0, 0xFFFFFF},
               {"DeviceRGB", 2, -1, 0, 255}};  // kept within a byte
  for (const auto& [space, red, green, blue, packed] : cases) {
    CosDict dict = Measure("LD3");
    const CosArray color = CosArray::New(doc);
    color.Append(CosValue::Name(CosName::FromText(doc, space)));
    for (const double component : {red, green, blue}) color.Append(CosValue::Real(component));
    if (space == "DeviceCMYK") color.Append(CosValue::Real(1));
    dict.Put("C", color);
    const auto record = Read(dict);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->mData.color, packed) << space << " " << red;
  }
  _t_PD3DMeasurement record;
  record.mData.color = 255 + 256 * 127;
  _t_PD3DMeasurement back;
  const CosDict written = WriteAndRead(record, &back);
  EXPECT_EQ(back.mData.color, record.mData.color);
  // Element 0 is the colour space's name, so index 2 is green.
  EXPECT_NEAR(*written.FindArray("C")[2].AsNumber(), 127.0 / 255, 1.0 / 65536);
}

TEST_F(Measurements, BoxesAndPrecisionsReadAsIntegers) {
  CosDict note = Measure("3DC");
  // Reading rounds to the nearest integer, with halves going away from zero: 2.6 gives 3, -2.5
  // gives -3, and the precision 4.5 below gives 5.
  const double box[2] = {2.6, -2.5};
  note.Put("TB", CosArray::NewNumbers(doc, box));
  const auto record = Read(note);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->mData.slot_e[0], 3);
  EXPECT_EQ(record->mData.slot_e[1], -3);
  CosDict linear = Measure("LD3");
  linear.PutNumber("P", 4.5);
  EXPECT_EQ(Read(linear)->mData.precision, 5u);

  // Ten thousand million does not fit in 32 bits. The read raises for it instead of clamping, in a
  // box and in a precision alike.
  const double far[2] = {10000000000.0, 2.6};
  note.Put("TB", CosArray::NewNumbers(doc, far));
  EXPECT_RAISES(kErrNumberOutOfRange, Read(note));
  linear.PutNumber("P", 1e10);
  EXPECT_RAISES(kErrNumberOutOfRange, Read(linear));

  _t_PD3DMeasurement written;
  written.mData.kind = kMeasureComment;
  // The record's box holds more than an integer can, so the write has its own range check.
  written.mData.slot_e[0] = 1e10;
  EXPECT_RAISES(kErrNumberOutOfRange, PD3DMeasureToCosObj(doc, written));
}

TEST_F(Measurements, EmptyUnitsAndNotesSurviveAWriteAndARead) {
  _t_PD3DMeasurement linear;  // U empty
  _t_PD3DMeasurement back;
  const CosDict written = WriteAndRead(linear, &back);
  // U is written even when empty because a linear measurement without it could not be read back.
  // UT is not needed for this kind and is dropped when empty; for a comment, below, it is the
  // other way round.
  EXPECT_EQ(written.FindString("U"), "");
  EXPECT_FALSE(written.Has("UT"));
  _t_PD3DMeasurement note;
  note.mData.kind = kMeasureComment;
  // Writing cuts toward zero where reading rounds: 3.7 is written as 3 and -2.2 as -2.
  note.mData.slot_e[0] = 3.7;
  note.mData.slot_e[1] = -2.2;
  const CosDict written_note = WriteAndRead(note, &back);
  EXPECT_EQ(written_note.FindString("UT"), "");
  EXPECT_EQ(back.mData.kind, kMeasureComment);
  const CosArray box = written_note.FindArray("TB");
  ASSERT_EQ(box.size(), 2);
  EXPECT_EQ(box[0].AsInt(), 3);
  EXPECT_EQ(box[1].AsInt(), -2);
  EXPECT_EQ(back.mData.slot_e[1], -2);
  _t_PD3DMeasurement angular;
  angular.mData.kind = kMeasureAngular;
  EXPECT_FALSE(WriteAndRead(angular, nullptr).Has("U"));
}

TEST_F(Measurements, AnglesAreInDegreesUnlessTheySayOtherwise) {
  CosDict angular = Measure("AD3");
  const auto record = Read(angular);
  ASSERT_TRUE(record);
  // For an angle, show_diameter carries DR. The dictionary has no DR, which reads as 1, and the
  // write then states it outright as true.
  EXPECT_EQ(record->mData.show_diameter, 1);
  EXPECT_EQ(PD3DMeasureToCosObj(doc, *record).FindBool("DR"), true);
  angular.PutBool("DR", false);
  EXPECT_EQ(PD3DMeasureToCosObj(doc, *Read(angular)).FindBool("DR"), false);
  _t_PD3DMeasurement fresh;
  fresh.mData.kind = kMeasureAngular;
  EXPECT_EQ(PD3DMeasureToCosObj(doc, fresh).FindBool("DR"), true);
}

TEST_F(Measurements, WritingRaisesTheVersionAndKeepsTheKeys) {
  CosDict dict = Measure("RD3");
  dict.PutString("TRL", "Radius 1");
  dict.PutBool("SC", true);
  dict.PutNumber("EL", 12);
  // Near 3, neighbouring floats are about 2.4e-7 apart, so 3.00000001 becomes exactly 3 and A4
  // equals A2. A point that repeats another in this way is not written.
  dict.Put("A4", Point(1, 2, 3.00000001));  // the same as A2
  const auto record = Read(dict);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->mLabel, u"Radius 1");
  const CosDict written = PD3DMeasureToCosObj(doc, *record);
  EXPECT_TRUE(written.IsIndirect());
  EXPECT_EQ(written.Get(atoms::Subtype).AsCosName()->Text(), "RD3");
  EXPECT_EQ(written.FindString("TRL"), "Radius 1");
  EXPECT_FALSE(written.Has("A3"));
  EXPECT_FALSE(written.Has("A4"));
  EXPECT_EQ(written.FindBool("SC"), true);
  // The dictionary that was read had no R; the write adds it.
  EXPECT_EQ(written.FindBool("R"), true);
  EXPECT_EQ(written.FindNumber("EL"), 12);
  EXPECT_EQ(written.FindNumber("V"), 12.5);
  EXPECT_GE(PdfVersion::Unpack(CosDocGetVersionPacked(doc)), PdfVersion::Make(1, 7, 3));

  _t_PD3DMeasurement huge = *record;
  huge.mData.value = 1e300;
  EXPECT_RAISES(kErrNumberOutOfRange, PD3DMeasureToCosObj(doc, huge));
}

TEST_F(Measurements, ListsSkipRepeatedLabels) {
  const CosArray ma = CosArray::New(doc);
  // Of the two "A" entries only the first is kept, while both entries without a label stay, as a
  // missing label repeats nothing. The integer appended below is passed over, which leaves three.
  for (const char* label : std::initializer_list<const char*>{"A", "A", nullptr, nullptr}) {
    CosDict dict = Measure("LD3");
    if (label) dict.PutString("TRL", label);
    ma.Append(dict);
  }
  ma.Append(CosValue::Int(1));
  Vector<_t_PD3DMeasurement> list;
  bool present = false;
  ASSERT_TRUE(PD3DViewReadMeasurements(ma, u"view-1", list, present));
  EXPECT_TRUE(present);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].mOwningView, u"view-1");
  EXPECT_EQ(list[0].mCosObj, ma[0]);

  const CosArray written = PD3DViewMeasurementsToCosObj(list, doc);
  EXPECT_EQ(written.size(), 3);
  // Writing also changes the list: each record's mCosObj now refers to the dictionary just made
  // for it.
  EXPECT_EQ(list[2].mCosObj, written[2]);

  // Something other than an array is refused, and the list keeps its three records.
  EXPECT_FALSE(PD3DViewReadMeasurements(CosValue::Int(2), u"", list, present));
  EXPECT_EQ(list.size(), 3u);
  // An empty array empties the list and still marks the measurements present; it is not
  // written back.
  present = false;
  ASSERT_TRUE(PD3DViewReadMeasurements(CosArray::New(doc), u"", list, present));
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(present);
  EXPECT_FALSE(PD3DViewMeasurementsToCosObj(list, doc));
  // An array of nothing usable marks none.
  const CosArray unusable = CosArray::New(doc);
  unusable.Append(CosValue::Int(1));
  ASSERT_TRUE(PD3DViewReadMeasurements(unusable, u"", list, present));
  // `present` is still true from the read before, so the call has to clear it itself.
  EXPECT_FALSE(present);
}

}  // namespace
}  // namespace zolf::threed
