/*
 * Checks the helpers that turn colours, numbers, file names, creator texts and measurements into
 * dictionary entries or back. A fixture supplies an empty document in which the tests build their
 * objects. Failures show in three ways: a false or empty result, a raise, or a report to the
 * thread's assert hook. Tests that watch reports set the hook themselves and must clear it before
 * they end.
 */
#include "threed/dict_helpers.h"
#include "threed/measurement.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/thread.h"
#include "support/library.h"

namespace zolf::threed {
namespace {

class DictHelpers : public testing::Test {
 protected:
  DictHelpers() : pd_doc(PDDocCreate()), doc(PDDocGetCosDoc(pd_doc)) {}
  ~DictHelpers() override { PDDocClose(pd_doc); }

  // Builds the array with the space's name at index 0, so component i stands at index i + 1.
  CosArray Color(std::string_view space, std::initializer_list<double> numbers) const {
    const CosArray array = CosArray::New(doc);
    array.Append(CosValue::Name(CosName::FromText(doc, space)));
    for (const double number : numbers) array.Append(CosValue::Real(number));
    return array;
  }
  // Replaces the Creator left by the call before, so each check stands alone.
  bool IsOld(const char* creator) {
    PDDocSetInfo(pd_doc, "Creator", creator, static_cast<int32_t>(std::strlen(creator)));
    return PD3DDocCreatorIsOldMicroStation(pd_doc);
  }

  PDDoc pd_doc;
  CosDoc doc;
};

TEST_F(DictHelpers, ColorValuesBySpace) {
  PD3DColorValue color;
  // Starts from another space, so that the change to RGB by the failing call can be seen.
  color.space = kColorCmyk;
  EXPECT_FALSE(PD3DColorValueFromCosObj(color, Color("DeviceRGB", {1, 0})));
  EXPECT_EQ(color.space, kColorRgb);  // set though too short
  // Gray needs one component and the extra 9 is ignored; 0.5 is 0x8000 in 16.16.
  ASSERT_TRUE(PD3DColorValueFromCosObj(color, Color("DeviceGray", {0.5, 9})));
  EXPECT_EQ(color.space, kColorGray);
  EXPECT_EQ(color.value[0], 0x8000);
  // An unknown space fails before anything is set, unlike a known space with too few numbers.
  EXPECT_FALSE(PD3DColorValueFromCosObj(color, Color("Lab", {1, 2, 3})));
  EXPECT_EQ(color.space, kColorGray);

  PD3DColorValue other = color;
  other.value[3] = 1;  // unused by gray, yet it counts
  EXPECT_FALSE(other == color);

  ASSERT_TRUE(PD3DColorValueFromCosObj(color, Color("DeviceCMYK", {0, 0.25, 0.5, 1})));
  const CosArray written = PD3DColorValueToCosObj(color, doc, true);
  EXPECT_TRUE(written.IsIndirect());
  // The name and four components. Index 2 is thus the second component, 0.25, which 16.16 holds
  // exactly.
  ASSERT_EQ(written.size(), 5);
  EXPECT_EQ(written[2].AsNumber(), 0.25);
  color.space = 7;
  EXPECT_FALSE(PD3DColorValueToCosObj(color, doc, false));

  // A component that is no number, or lies past the 16.16 range, raises as the object layer does.
  const CosArray mistyped = Color("DeviceRGB", {1, 0, 0});
  mistyped.Put(2, CosValue::NewString(doc, "x"));
  EXPECT_RAISES(kErrExpectedNumber, PD3DColorValueFromCosObj(color, mistyped));
  // Signed 16.16 ends just below 32768, so 40000 does not fit.
  EXPECT_RAISES(kErrNumberOutOfRange,
                PD3DColorValueFromCosObj(color, Color("DeviceGray", {40000})));
}

// Numbers join a text as "%.2f" writes them, rounded to two decimals whatever the text held.
TEST_F(DictHelpers, NumbersAppendedToTexts) {
  // A small negative number rounds to zero but keeps its sign. The last row needs 24 characters
  // for the number alone, so a short fixed buffer would not do.
  const struct {
    double value;
    std::u16string_view text;
  } table[] = {{2.5, u"d = 2.50"},
               {-0.004, u"d = -0.00"},
               {1234567.891, u"d = 1234567.89"},
               {1e20, u"d = 100000000000000000000.00"}};
  for (const auto& row : table) {
    // The append changes the text in place, so each row needs a new one, which the test itself
    // destroys.
    const KSText text = KSTextFromSizedUnicode("d = ", kKSUTF8, 4);
    PD3DTextAppendNumber(text, row.value);
    EXPECT_EQ(std::u16string_view(KSTextGetUnicode(text)), row.text) << row.value;
    KSTextDestroy(text);
  }
  EXPECT_RAISES(kErrInternal, PD3DTextAppendNumber(nullptr, 1));
}

TEST_F(DictHelpers, MovieFileNames) {
  // The part after the question mark is dropped for qvb but stays in the extension for html.
  // Letter case is kept, and a name without a dot has an empty extension.
  const struct {
    std::string_view name, base, extension;
  } cases[] = {{"clip.qvb?loop=1", "clip", "qvb"},
               {"page.html?x=y", "page", "html?x=y"},
               {"MOVIE.QVB", "MOVIE", "QVB"},
               {"plain", "plain", ""}};
  for (const auto& [name, base, extension] : cases) {
    const PD3DFileNameParts parts = PD3DSplitMovieFileName(name);
    EXPECT_EQ(parts.base, base) << name;
    EXPECT_EQ(parts.extension, extension) << name;
  }
}

TEST_F(DictHelpers, OldMicroStationCreators) {
  // Has to come first, since each IsOld call leaves a Creator in the document.
  EXPECT_FALSE(PD3DDocCreatorIsOldMicroStation(pd_doc));  // no Creator
  // The last build that counts as old: 83 passes and 84 does not. Three numbers alone, 8.9.1, are
  // not old, though a plain 7 is.
  EXPECT_TRUE(IsOld("MicroStation 8.9.1.83"));
  EXPECT_TRUE(IsOld("MicroStation 7"));
  EXPECT_FALSE(IsOld("MicroStation 8.9.1"));
  EXPECT_FALSE(IsOld("MicroStation 8.9.2.1"));
  EXPECT_FALSE(IsOld("MicroStation 8.9.1.84"));
  EXPECT_FALSE(IsOld("Microstation 7"));
  EXPECT_FALSE(IsOld("Other 7"));
  // The Creator is read into 2000 bytes: up to 1999 of them are looked at, longer ones are not.
  std::string longest = "MicroStation 7";
  // Trailing spaces do not disturb the version, so only the length decides the two results below.
  longest.resize(1999, ' ');
  EXPECT_TRUE(IsOld(longest.c_str()));
  longest.push_back(' ');
  EXPECT_FALSE(IsOld(longest.c_str()));
}

TEST_F(DictHelpers, MeasurementTextKeys) {
  _t_PD3DMeasurement record;
  PD3DMeasurementWriteTextKeys(record);  // no dictionary: nothing
  record.mCosObj = CosDict::New(doc);
  record.mData.text_position[1] = 2.5;
  PD3DMeasurementWriteTextKeys(record);
  const CosDict dict = record.mCosObj.AsDict();
  EXPECT_EQ(dict.FindArray("TP")[1].AsNumber(), 2.5);
  EXPECT_FALSE(dict.Has("TB"));
  EXPECT_FALSE(dict.Has("UT"));

  record.mData.kind = kMeasureComment;
  // Fractions are cut towards zero: 3.7 gives 3, where rounding would give 4, and -2.2 gives -2,
  // where rounding down would give -3.
  record.mData.slot_e[0] = 3.7;
  record.mData.slot_e[1] = -2.2;
  // Four letters and the terminator.
  std::copy_n(u"note", 5, record.mData.user_text);
  PD3DMeasurementWriteTextKeys(record);
  EXPECT_EQ(dict.FindArray("TB")[0].AsInt(), 3);
  EXPECT_EQ(dict.FindArray("TB")[1].AsInt(), -2);
  EXPECT_EQ(dict.FindString("UT"), "note");

  // A position beyond single precision is reported, raised, and leaves TP as it was.
  static std::vector<std::string> heard;
  // Static, because a hook without captures can reach it only that way, so it must be emptied in
  // case the test runs again.
  heard.clear();
  current_thread->globals->assert_hook =
      +[](const char*, int32_t, const char* expression) { heard.emplace_back(expression); };
  record.mData.text_position[0] = 1e300;
  EXPECT_RAISES(kErrNumberOutOfRange, PD3DMeasurementWriteTextKeys(record));
  // The hook belongs to the thread and would otherwise still be called in later tests.
  current_thread->globals->assert_hook = nullptr;
  EXPECT_EQ(heard, std::vector<std::string>{"rangecheck::in_range<_DstType>(v)"});
  EXPECT_EQ(dict.FindArray("TP")[0].AsNumber(), 0);
}

// A style read as a direct dictionary stays where it was read, and the written measurement holds a
// copy of it; an indirect one is written as the same object.
TEST_F(DictHelpers, AMeasurementsStyleIsWrittenWhereverItWasRead) {
  const CosDict holder = CosDict::New(doc);
  const CosDict direct = CosDict::New(doc);
  direct.PutInt("W", 2);
  holder.Put("S", direct);
  const CosDict indirect = CosDict::New(doc, CosKind::kIndirect);
  // One direct and one indirect style; only the second may turn up in the result as the same
  // object.
  for (const CosValue style : {holder.Get("S"), CosValue(indirect)}) {
    _t_PD3DMeasurement record;
    record.mData.kind = kMeasureComment;
    record.mSObject = style;
    const CosDict written = PD3DMeasureToCosObj(doc, record);
    ASSERT_TRUE(written.FindDict("S"));
    EXPECT_EQ(written.FindDict("S") == indirect, style.IsIndirect());
  }
  EXPECT_EQ(holder.FindDict("S").FindInt("W"), 2);
}

// Whatever refers to the dictionary sees it empty; other objects are reported and kept.
TEST_F(DictHelpers, RemoveAllEmptiesADictionaryInPlace) {
  static int reports;
  reports = 0;
  current_thread->globals->assert_hook = [](const char*, int32_t, const char*) { ++reports; };
  const CosDict dict = CosDict::New(doc, CosKind::kIndirect);
  // Several keys, because a removal that loses its place while walking the dictionary could leave
  // some behind.
  for (const char* key : {"A", "B", "C", "D", "E"}) dict.Put(key, CosValue::Int(1));
  const CosDict holder = CosDict::New(doc);
  holder.Put("Kid", dict);
  PD3DCosDictRemoveAll(dict);
  EXPECT_TRUE(dict.begin() == std::default_sentinel);
  EXPECT_EQ(holder.Get("Kid").handle(), dict.handle());

  const CosStream stream = CosStream::New(doc, "abc");
  stream.Put("X", CosValue::Int(2));
  PD3DCosDictRemoveAll(stream);
  PD3DCosDictRemoveAll(CosValue::Int(3));
  EXPECT_TRUE(stream.Has("X"));
  // One report for the stream and one for the integer; emptying the real dictionary made none.
  EXPECT_EQ(reports, 2);
  current_thread->globals->assert_hook = nullptr;
}

}  // namespace
}  // namespace zolf::threed
