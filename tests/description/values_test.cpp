/*
 * Checks the helpers that turn Cos values into plain numbers, texts, names and dates and back,
 * along with shared text, fixed-point matrices and held streams. Values are made in doc_, which
 * lives for one test, and read back through free functions or the CCos wrappers. Many cases pin
 * what comes out for a wrong type, a missing key or a number out of range, since callers get a
 * default there instead of an error. Where a failure is logged or reported, the test captures
 * stderr or installs a hook before the call and compares what arrived.
 */
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "cos/objects/views.h"
#include "description/cos_values.h"
#include "description/cos_wrappers.h"
#include "description/formatting.h"
#include "description/shared_text.h"
#include "description/stream_holder.h"
#include "runtime/atoms.h"
#include "runtime/thread.h"
#include "support/library.h"
#include "zolf/cos_doc.h"

namespace zolf::test {
namespace {

using namespace description;

class ValuesTest : public testing::Test {
 protected:
  // Runs after the test body's locals are gone, so wrappers and texts declared in a test are
  // destroyed while the document is still open.
  ~ValuesTest() override { CosDocClose(doc_); }
  CosObj Numbers(std::initializer_list<double> values) {
    return CosArray::NewNumbers(doc_, std::vector<double>(values));
  }
  CosObj String(std::string_view bytes) { return CosValue::NewString(doc_, bytes); }

  CosDoc doc_ = CosDocCreate(0);
};

TEST_F(ValuesTest, ColourArraysAsHex) {
  // The number of components picks the colour model: one is grey, three RGB, four CMYK, and two
  // give black. Components are limited to 0..1 and then truncated, so 0.5 * 255 = 127.5 becomes
  // 7F. Full cyan gives 009DC7, not the 00FFFF of plain subtraction. An empty array or another
  // type gives an empty text.
  const std::pair<CosObj, std::string> cases[] = {
      {Numbers({0.5}), "#7F7F7F"},
      {Numbers({1, 0, 0}), "#FF0000"},
      {Numbers({0, 0, 0, 1}), "#000000"},
      {Numbers({1, 0, 0, 0}), "#009DC7"},
      {Numbers({0.5, 0.5}), "#000000"},
      {Numbers({2}), "#FFFFFF"},
      {Numbers({-1, 0.5, 7}), "#007FFF"},
      {Numbers({}), ""},
      {String("x"), ""},
  };
  for (const auto& [array, hex] : cases) EXPECT_EQ(CosColorArrayToHex(array), hex);
}

TEST_F(ValuesTest, TextValuesNarrowUtf16AndReadLongStrings) {
  // Explicit lengths keep the zero bytes in the input. Narrowing keeps the low byte of each UTF-16
  // unit, so U+0141 becomes 0x41, A. Without the FE FF mark the text ends at the first zero byte,
  // so ab\0cd gives ab.
  EXPECT_EQ(CosObjTextValue(String(std::string("\xFE\xFF\0A\0B", 6))), "AB");
  EXPECT_EQ(CosObjTextValue(String("\xFE\xFF\x01\x41")), "A");
  EXPECT_EQ(CosObjTextValue(String(std::string("ab\0cd", 5))), "ab");
  EXPECT_EQ(CosObjTextValue(String(std::string(5000, 'x'))).size(), 5000u);
  EXPECT_EQ(CosObjTextValue(CosValue::Name(CosName::FromText(doc_, "A B"))), "A B");
  EXPECT_EQ(CosObjTextValue(CosValue::Int(3)), "");
}

TEST_F(ValuesTest, NumbersAnswerZeroForOtherTypesAndSaturate) {
  const CosArray array = CosArray::New(doc_, {CosValue::Int(7), CosValue::Name(atoms::A),
                                              CosValue::Real(100000.5), CosValue::Real(-2.5)});
  EXPECT_EQ(CosArrayGetInteger(array, 0), 7);
  EXPECT_EQ(CosArrayGetInteger(array, 1), 0);
  // A 16.16 number stays below 32768, so 100000.5 saturates at INT32_MAX.
  EXPECT_EQ(CosArrayGetFixedNumber(array, 2), INT32_MAX);
  // Halves round upwards: -2.5 gives -2 and 2.5 gives 3. GetInt64 does not convert a real and
  // answers 0. The 32768 for 1e9 agrees with the fixed-point limit, since INT32_MAX / 65536 is
  // just under 32768 and rounds up to it.
  EXPECT_EQ(CCosObj(array.Get(3)).GetInt(), -2);
  EXPECT_EQ(CCosObj(CosValue::Real(2.5)).GetInt(), 3);
  EXPECT_EQ(CCosObj(CosValue::Real(2.5)).GetInt64(), 0);
  EXPECT_EQ(CCosObj(CosValue::Real(1e9)).GetInt(), 32768);
  EXPECT_TRUE(CosObjIsNumber(array.Get(0)));
  EXPECT_FALSE(CosObjIsNumber(kCosNullObj));
  EXPECT_EQ(CosObjCountEntries(CosDict::New(doc_)), 0);
  EXPECT_TRUE(CosObjIsEmpty(CosDict::New(doc_)));
}

TEST_F(ValuesTest, CountsNamesRectanglesAndSetters) {
  const CosStream stream = CosStream::New(doc_, std::string_view("abc"));
  EXPECT_EQ(CosObjCountEntries(stream), 1);
  EXPECT_EQ(CosObjCountEntries(CosValue::Int(1)), 0);
  std::vector<std::string> names;
  CosObjCollectNames(
      CosArray::New(doc_, {CosValue::Name(atoms::A), CosValue::Int(1), CosValue::Name(atoms::B)}),
      names);
  // The stream adds no names and leaves the collected ones in place.
  CosObjCollectNames(stream, names);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
  // ReadAll appends to what the string already holds, so the old x stays in front.
  std::string data = "x";
  EXPECT_EQ(CosStreamReadAll(stream, data), "xabc");

  // The members run left, top, right, bottom, while the array runs left, bottom, right, top. The
  // values 1, 4, 3, 2 therefore come out as 1, 2, 3, 4, and a swapped pair would break the loop
  // below.
  const KSFixedRect rect{kKSFixedOne, 4 * kKSFixedOne, 3 * kKSFixedOne, 2 * kKSFixedOne};
  const CosObj array = CosNewRectArray(doc_, true, rect);
  EXPECT_TRUE(CosValue(array).IsIndirect());
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(CosArrayGetFixedNumber(array, i), (i + 1) * kKSFixedOne);  // left bottom right top
  }
  const KSFixedRect back = CosArrayToFixedRect(array);
  EXPECT_EQ(std::tuple(back.left, back.bottom, back.right, back.top),
            std::tuple(rect.left, rect.bottom, rect.right, rect.top));
  // The matrix holds raw 16.16 values, so its last entry is 6/65536. Getting 6 back shows that
  // even such small steps survive being stored as numbers.
  const CosObj matrix = CosNewMatrixArray(doc_, false, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(CosArrayGetFixedNumber(matrix, 5), 6);

  const CosObj dict = CosDict::New(doc_);
  CosDictPutBoolean(dict, "B", true);
  CosDictPutInteger(dict, "I", -3, true);
  CosDictPutNameFromString(dict, "N", "x y");
  CosDictPutString(dict, "S", std::string_view("a\0b", 3));
  EXPECT_TRUE(CosObjIsTrue(CosDict(dict).Get("B")));
  // A nonzero integer does not count as true.
  EXPECT_FALSE(CosObjIsTrue(CosDict(dict).Get("I")));
  EXPECT_TRUE(CosValue(CosDict(dict).Get("I")).IsIndirect());
  EXPECT_EQ(CosDictGetInteger(dict, Intern("I")), -3);
  EXPECT_EQ(CosDictGetKeyText(dict, "N"), "x y");
  // The old content must go when the key is absent, or a caller would take a previous value for
  // this one.
  std::string text = "old";
  EXPECT_EQ(CosDictGetTextByAtom(dict, Intern("Absent"), text), "");
  EXPECT_EQ(text, "");
  EXPECT_EQ(CosDict(dict).Get("S").AsString().value_or(""), std::string_view("a\0b", 3));
  EXPECT_EQ(CosStringToUTF8(String(std::string("\xFE\xFF\x00\xDF", 4))), "\xC3\x9F");
  EXPECT_EQ(CosStringToUTF8(CosValue::Int(1)), "");
}

TEST_F(ValuesTest, SplitTextDropsEmptyParts) {
  std::vector<std::string> parts;
  // Leading, doubled and trailing separators yield no parts, and the result is the number of parts
  // kept.
  EXPECT_EQ(SplitText(",,a,,b,", parts, ","), 2);
  EXPECT_EQ(parts, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(SplitText("", parts, ","), 0);
}

TEST_F(ValuesTest, WrappersOfInlineObjectsHaveNoDocument) {
  // An integer is held inline, with no document behind it: StoredDoc answers null, while GetCosDoc
  // raises.
  const CCosObj number(CosValue::Int(7));
  EXPECT_EQ(number.StoredDoc(), nullptr);
  EXPECT_RAISES(kErrInvalidObject, number.GetCosDoc());
  EXPECT_EQ(number.GetID(), 0u);
  std::string text;
  EXPECT_EQ(number.GetValueText(text), "7");
  const CCosDict dict(CosDict::New(doc_));
  // The two lookups differ for a missing key: Get returns a null object that still carries the
  // dictionary's document, GetByAtom one without any.
  EXPECT_EQ(dict.Get("Absent").StoredDoc(), doc_);
  EXPECT_EQ(dict.GetByAtom(atoms::A).StoredDoc(), nullptr);
  EXPECT_TRUE(CCosObj().IsNull());
  EXPECT_FALSE(CCosObj().IsValid());
}

TEST_F(ValuesTest, StreamTextIsEmptyTextOrADump) {
  const std::string binary(5000, '\x01');
  const CosStream data = CosStream::New(doc_, std::string_view(binary));
  std::string text;
  // A dump takes three characters a byte, so all 5000 bytes would need 15000. The text stops at
  // 10239, which is 3413 whole groups.
  EXPECT_EQ(CCosStream(data).ReadText(text), 10239);
  EXPECT_EQ(text.substr(0, 6), "01 01 ");
  const CosStream empty = CosStream::New(doc_, std::string_view());
  // The comma makes the read finish before text is compared, and drops the returned count.
  EXPECT_EQ((CCosStream(empty).ReadText(text, 0, false, true), text), "-empty-");
  // Only the first 16 bytes decide, and only on the first read.
  const CosStream mostly = CosStream::New(doc_, std::string_view("0123456789abcdef\x01\x02"));
  // One wrapper is kept for both checks, because DataClass answers from what the read found out.
  // The first 16 bytes are printable, so the two control bytes behind them do not turn the text
  // into a dump.
  CCosStream wrapper(mostly);
  wrapper.ReadText(text);
  EXPECT_EQ(text, "0123456789abcdef\x01\x02");
  EXPECT_EQ(wrapper.DataClass(), 1u);
}

TEST_F(ValuesTest, StreamFiltersAndTextForms) {
  const CosStream plain = CosStream::New(doc_, std::string_view("a\nb\rc"));
  std::string text;
  // The last flag turns each line break into a space, leaving the length at 5. The flag before it
  // forces a dump even of printable data, 5 * 3 = 15 characters, and the third argument returns
  // binary bytes as they are.
  EXPECT_EQ(CCosStream(plain).ReadText(text, 0, false, false, true), 5);
  EXPECT_EQ(text, "a b c");
  EXPECT_EQ(CCosStream(plain).ReadText(text, 0, false, true), 15);
  EXPECT_EQ(text.substr(0, 6), "61 0A ");
  const CosStream binary = CosStream::New(doc_, std::string_view("\x01\x02"));
  EXPECT_EQ(CCosStream(binary).ReadText(text, 0, true), 2);
  EXPECT_EQ(text, "\x01\x02");
  // At most maxBytes, and never fewer than 16.
  const CosStream long_one = CosStream::New(doc_, std::string_view(std::string(100, 'x')));
  EXPECT_EQ(CCosStream(long_one).ReadText(text, 4), 16);

  const CosStream filtered = CosStream::New(doc_, std::string_view("x"));
  EXPECT_EQ(CCosStream(filtered).GetFilter(), kCosNullObj);
  EXPECT_FALSE(CCosStream(filtered).HasFilter(CKSAtom("FlateDecode")));
  // This is a view of the stream's own dictionary, so entries put through it are seen by the
  // wrappers made afterwards. HasFilter must accept both forms of Filter, a single name and an
  // array, and in the array the match is the second element.
  const CosDict attributes = filtered.Attributes();
  attributes.PutName("Filter", CosName(atoms::FlateDecode));
  EXPECT_TRUE(CCosStream(filtered).HasFilter(CKSAtom("FlateDecode")));
  EXPECT_FALSE(CCosStream(filtered).HasFilter(CKSAtom("DCTDecode")));
  attributes.Put("Filter",
                 CosArray::New(doc_, {CosValue::Name(atoms::A), CosValue::Name(atoms::DCTDecode)}));
  EXPECT_TRUE(CCosStream(filtered).HasFilter(CKSAtom("DCTDecode")));
}

TEST_F(ValuesTest, SharedTextCopiesOnWrite) {
  CKSText one;
  one.SetPDText("first");
  CKSText two(one);
  // Copying shares one record. Asking for writable text gives two a record of its own first, so
  // the change does not reach one, whose count falls back to 1.
  EXPECT_EQ(one.RefCount(), 2);
  KSTextSetPDText(two.GetWritableKSText(), "second");
  std::string text;
  EXPECT_EQ(one.GetUTF8(text), "first");
  EXPECT_EQ(two.GetUTF8(text), "second");
  EXPECT_EQ(one.RefCount(), 1);
  CKSText head;
  head.SetPDText("a ");
  one.Prepend(head);
  EXPECT_EQ(one.GetUTF8(text), "a first");
  const CCosDict dict(CosDict::New(doc_));
  dict.PutText("T", one);
  EXPECT_EQ(CosObjTextValue(CosDict(dict.GetCosObj()).Get("T")), "a first");
  // The text as a string object of its PDF text bytes, direct or indirect.
  CosObj string = kCosNullObj;
  one.GetCosString(string, doc_, true);
  EXPECT_TRUE(CosValue(string).IsIndirect());
  EXPECT_EQ(CosValue(string).AsString().value_or(""), "a first");
  EXPECT_EQ(CosValue(CKSTextToCosString(one, doc_, false)).AsString().value_or(""), "a first");
  CKSText wide;
  // U+4E2D is E4 B8 AD in UTF-8. On the way back to a string object it is written as UTF-16 behind
  // FE FF, whereas plain a first stays single bytes.
  wide.SetFromCosString(String(std::string("\xFE\xFF\x4E\x2D", 4)));
  EXPECT_EQ(wide.GetUTF8(text), "\xE4\xB8\xAD");
  EXPECT_EQ(CosValue(CKSTextToCosString(wide, doc_, false)).AsString().value_or(""),
            std::string_view("\xFE\xFF\x4E\x2D", 4));
  CKSText utf8;  // a text string of UTF-8 behind its mark
  // The literal is split because a hex escape takes every hex digit that follows, so \xBF and ab
  // in one piece would be read as a single escape.
  utf8.SetFromCosString(
      String(std::string("\xEF\xBB\xBF"
                         "ab\xE4\xB8\xAD")));
  EXPECT_EQ(utf8.GetUTF8(text), "ab\xE4\xB8\xAD");
  CKSText empty;
  // A text that was never set adds nothing and is accepted as a prefix.
  one.Prepend(empty);
  EXPECT_EQ(one.GetUTF8(text), "a first");
  // A name is not a string object, so the previous text is replaced by an empty one. Release goes
  // further and drops the record, after which GetKSText raises.
  one.SetFromCosString(CosValue::Name(atoms::A));
  EXPECT_EQ(one.GetUTF8(text), "");
  one.Release();
  EXPECT_FALSE(one.HasRecord());
  EXPECT_RAISES(kErrInternal, one.GetKSText());
  // A string that cannot be made is the null object, and its failure goes to the log.
  testing::internal::CaptureStderr();
  // With no document the string cannot be made. The variable still holds the string from the
  // earlier call, so the null below shows that it was overwritten.
  head.GetCosString(string, nullptr, false);
  const std::string logged = testing::internal::GetCapturedStderr();
  EXPECT_EQ(CosObjGetType(string), kCosNull);
  EXPECT_NE(logged.find("HANDLER shared_text.cpp line "), std::string::npos) << logged;
}

// A release without a record, also the destructor's after the last reference went, is reported
// to the assert hook and changes nothing.
TEST_F(ValuesTest, ReleasesWithoutARecordAreReported) {
  // Static because a lambda that becomes a plain function pointer cannot capture a local. It is
  // cleared first, as it outlives a single run of the test.
  static std::vector<std::string> heard;
  heard.clear();
  current_thread->globals->assert_hook =
      +[](const char*, int32_t, const char* expression) { heard.emplace_back(expression); };
  {
    // The first Release drops the record quietly. The second and then the destructor each find
    // none, which makes the two reports expected below; the text named kept still has its record
    // and adds no report.
    CKSText text;
    text.Release();
    EXPECT_FALSE(text.HasRecord());
    text.Release();
  }
  { CKSText kept; }
  // The hook belongs to the thread's globals, so it is removed before other tests can run into it.
  current_thread->globals->assert_hook = nullptr;
  EXPECT_EQ(heard, (std::vector<std::string>{"mSharedText != NULL", "mSharedText != NULL"}));
}

TEST_F(ValuesTest, DatesAndPatterns) {
  std::string text;
  EXPECT_EQ(CKSDate(KSTimeRec{2024, 1, 1, 0, 0, 0, 0, 1, 0}).ToText(text),
            "1 January 2024 00:00:00 GMT");
  const struct {
    KSTimeRec time;
    const char* pattern;
    const char* text;
  } cases[] = {
      {{2009, 8, 7, 0, 5, 0, 0, 0, 0}, "h:MM t", "0:05 a"},
      {{2009, 8, 7, 13, 5, 0, 0, 0, 0}, "h:MM t", "1:05 p"},
      {{2009, 8, 7, 13, 5, 0, 0, 0, 0}, "d/m/yy", "7/8/09"},
      {{2009, 8, 7, 13, 5, 9, 0, 0, 11}, "ZZ:", "+05'30':"},
      {{2009, 8, 7, 13, 5, 9, 0, 0, 11}, "z", "+0530"},
      {{2009, 8, 7, 13, 5, 9, 0, 0, 0}, "z", "Z"},
      {{2009, 8, 7, 13, 5, 9, 0, 0, 0}, "\\d jHH tt", "d 13 pm"},
  };
  // The last field of a time record is the UTC offset in half hours, so 11 is +05:30. With h, hour
  // 0 is written as 0, not 12, and 13 as 1. A backslash makes the next letter literal, and the
  // unknown letter j writes nothing.
  for (const auto& c : cases) EXPECT_EQ(FormatTimeRec(text, c.time, c.pattern), c.text);
  // Every run length of each field; runs without a form write nothing.
  const KSTimeRec time{2009, 8, 7, 13, 5, 9, 0, 0, 0};
  // Single H, M and s pad with a space and doubled ones with a zero. The runs y and yyy have no
  // form, so just the bar between them is left.
  const std::pair<const char*, const char*> runs[] = {
      {"yyyy", "2009"}, {"y|yyy", "|"},     {"H:M:s", "13: 5: 9"}, {"HH:MM:ss", "13:05:09"},
      {"hh", "01"},     {"dd/mm", "07/08"}, {"tt t", "pm p"},
  };
  for (const auto& [pattern, written] : runs) {
    EXPECT_EQ(FormatTimeRec(text, time, pattern), written) << pattern;
  }
  EXPECT_EQ(FormatTimeRec(text, {2009, 8, 7, 0, 5, 0, 0, 0, 0}, "hh"), "00");
  // The offset shows when it is not the machine's, when asked for with "z", or for "ZZ".
  if (GetLocalUTCOffsetMinutes() / 30 == 0) {
    // These results hold when the machine's own offset is under half an hour from UTC, as the
    // condition's division truncates to 0. A record with offset 0 then matches it and Z stays
    // silent, while -7 half hours is written as -03'30'.
    EXPECT_EQ(FormatTimeRec(text, time, "[Z]"), "[]");
    EXPECT_EQ(FormatTimeRec(text, time, "[ZZ]"), "[Z]");
    EXPECT_EQ(FormatTimeRec(text, {2009, 8, 7, 13, 5, 9, 0, 0, -7}, "Z"), "-03'30'");
  }
  // A record that is no date leaves the date as it was, and the refusal goes to the log.
  CKSDate date(KSTimeRec{2024, 3, 5, 14, 3, 9, 0, 2, 0});
  testing::internal::CaptureStderr();
  // Month 13 is refused, and the date keeps the value it was constructed with.
  date.SetFromTimeRec(KSTimeRec{2024, 13, 1, 0, 0, 0, 0, 1, 0});
  const std::string logged = testing::internal::GetCapturedStderr();
  EXPECT_EQ(date.ToText(text), "5 March 2024 14:03:09 GMT");
  EXPECT_NE(logged.find("HANDLER formatting.cpp line "), std::string::npos) << logged;
}

TEST_F(ValuesTest, MatricesSplitAndComposeAgain) {
  KSFixed sx, sy, rotation, skew;
  // The matrix is a quarter turn with no scaling, so the parts come out exact. The composed case
  // below goes through rounded 16.16 values and is compared within tolerances.
  DecomposeMatrix({0, kKSFixedOne, -kKSFixedOne, 0, 0, 0}, sx, sy, rotation, skew, kXAxisFirst);
  EXPECT_EQ(sx, kKSFixedOne);
  EXPECT_EQ(sy, kKSFixedOne);
  EXPECT_EQ(rotation, 90 * kKSFixedOne);
  EXPECT_EQ(skew, 0);
  KSFixedMatrix m;
  ComposeMatrix(m, 2 * kKSFixedOne, 3 * kKSFixedOne, 30 * kKSFixedOne, 10 * kKSFixedOne, 0, 0,
                kYAxisFirst);
  // The axis order must be the one used for composing, since it decides how rotation and skew are
  // told apart.
  DecomposeMatrix(m, sx, sy, rotation, skew, kYAxisFirst);
  EXPECT_NEAR(sx / 65536.0, 2, 1e-3);
  EXPECT_NEAR(sy / 65536.0, 3, 1e-3);
  EXPECT_NEAR(rotation / 65536.0, 30, 1e-2);
  EXPECT_NEAR(skew / 65536.0, 10, 1e-2);
  // Equal directions get one representative: -180 becomes 180, and 360 becomes 0.
  EXPECT_EQ(NormalizeAngle(-180 * kKSFixedOne, kYAxisFirst), 180 * kKSFixedOne);
  EXPECT_EQ(NormalizeAngle(360 * kKSFixedOne, kXAxisFirst), 0);
  std::string text;
  EXPECT_EQ(MatrixToText({kKSFixedOne, 0, 0, kKSFixedOne, 0, 0}, text), "[1, 0, 0, 1, 0, 0]");
  EXPECT_EQ(GetMatrixRotation({0, -kKSFixedOne, kKSFixedOne, 0, 0, 0}, kXAxisFirst),
            270 * kKSFixedOne);
  const double half = std::sqrt(0.5);
  // The arguments are cosine, then sine, and the result is signed. One of them alone could not
  // tell the quadrants apart: both cases with cosine -half differ just in the sign of the sine.
  EXPECT_NEAR(AngleFromCosSin(half, -half), -M_PI / 4, 1e-12);
  EXPECT_NEAR(AngleFromCosSin(-half, half), 3 * M_PI / 4, 1e-12);
  EXPECT_NEAR(AngleFromCosSin(-half, -half), -3 * M_PI / 4, 1e-12);
}

TEST_F(ValuesTest, FormattedTextsAndHeldStreams) {
  std::string text;
  const std::string wide(6000, 'w');
  // 6000 characters and the two brackets arrive complete, so long output is not cut.
  EXPECT_EQ(FormatString(text, "<%s>", wide.c_str()).size(), 6002u);
  EXPECT_EQ(FormatString(text, "%d-%s", 7, "x"), "7-x");
  EXPECT_EQ(GetErrorText(text, kErrExpectedString), "Expected a string object.");

  // Declared before the holder and therefore destroyed after it, so the bytes outlast the stream
  // that was opened on them.
  const std::string data(50000, 'd');
  KSStmHolder holder;
  holder.Attach(KSMemStmRdOpen(data.data(), static_cast<uint32_t>(data.size())), true);
  EXPECT_TRUE(holder.Active());
  std::string read;
  EXPECT_EQ(holder.ReadAll(read).size(), data.size());
  holder.Close();
  EXPECT_EQ(holder.GetStm(), nullptr);
  EXPECT_FALSE(holder.Active());
  // Closing again must stay harmless, as the first Close has already cleared the stream.
  holder.Close();  // nothing held: nothing to do
}

}  // namespace
}  // namespace zolf::test
