/*
 * Checks scalar values and the handles that carry them: bit layout, numeric limits and
 * conversions, names with and without atoms, strings with arbitrary bytes, and what happens to a
 * handle once its object is gone. Small values sit in the handle itself, while longer ones are
 * stored and found by index, so several tests destroy something, let its index be used again and
 * check that the old handle does not reach the newcomer. The last test covers the rectangle, typed
 * lookup and comparison helpers.
 */
#include <cstring>

#include "cos/new_document.h"
#include "cos/objects/object_services.h"
#include "cos/objects/utilities.h"

namespace zolf::test {
namespace {

using CosScalars = NewDocument;

TEST_F(CosScalars, HandlesHaveTheirFixedLayout) {
  // The value is in the upper 32 bits and the kind in the lower: 7 gives 0x7 above 0x08000000. A
  // boolean made from 5 is stored as 1, yet reading accepts any nonzero upper half tried here,
  // such as 2. These inline values need no document.
  EXPECT_EQ(CosNewInteger(nullptr, false, 7), 0x708000000u);
  EXPECT_EQ(CosNewBoolean(nullptr, false, 5), 0x118000000u);
  EXPECT_EQ(CosNewName(nullptr, false, 3), 0x320000000u);
  EXPECT_TRUE(CosBooleanValue(0x218000000));
  EXPECT_EQ(CosDocGetRoot(doc), 0x1C0000000u);
  EXPECT_EQ(CosObjHash(CosDocGetRoot(doc)), 0x100001u);
  // The order of `CosObjCmp` is not numeric: -1 comes after 3.
  EXPECT_EQ(CosObjCmp(Int(-1), Int(3)), 1);
}

TEST_F(CosScalars, IntegersKeepAllTheirBits) {
  // Integers from -2^57 to 2^57 - 1 fit in the handle. One step outside, at 2^57 or -2^57 - 1, the
  // low half becomes 0x0C000000 for a stored value, and reading must still give back all 64 bits.
  constexpr int64_t kEdge = int64_t{1} << 57;
  for (const int64_t value : {int64_t{-1}, kEdge - 1, -kEdge, kEdge, -kEdge - 1, INT64_MIN}) {
    const CosObj direct = CosNewInteger64(doc, false, value);
    EXPECT_EQ(CosInteger64Value(direct), value);
    EXPECT_EQ(static_cast<uint32_t>(direct) == 0x0C000000, value >= kEdge || value < -kEdge);
    EXPECT_EQ(CosInteger64Value(CosNewInteger64(doc, true, value)), value);
  }
  // Unlike the 32-bit call, this one requires a document even for a value that would fit in the
  // handle.
  EXPECT_RAISES(kErrInvalidObject, CosNewInteger64(nullptr, false, 1));
}

TEST_F(CosScalars, NumbersConvertOrRaise) {
  // Halves round away from zero, in both directions.
  EXPECT_EQ(CosIntegerValue(CosValue::Real(2.5)), 3);
  EXPECT_EQ(CosIntegerValue(CosValue::Real(-2.5)), -3);
  EXPECT_EQ(CosFixedValue(Int(32767)), 0x7FFF0000);
  // A real beyond the 16.16 range is clamped to the largest fixed value, while the integer 32768
  // raises. The limit lies just above 32767, whose fixed form is 0x7FFF0000.
  EXPECT_EQ(CosFixedValue(CosValue::Real(32768)), 0x7FFFFFFF);
  EXPECT_RAISES(kErrNumberOutOfRange, CosFixedValue(Int(32768)));
  EXPECT_RAISES(kErrNumberOutOfRange, CosIntegerValue(CosNewInteger64(doc, false, 1LL << 40)));
  EXPECT_RAISES(kErrExpectedNumber, CosNumberIsWithinKSFixedRange(Str("1")));
  EXPECT_EQ(CosValue::Real(1e300).AsInt64(), std::nullopt);

  // A direct real loses some precision, so 1/3 does not come back exactly. Asking for more digits
  // brings it within 1e-13, and an indirect real keeps the full double.
  EXPECT_NE(CosDoubleValue(CosNewDouble(doc, false, 1.0 / 3)), 1.0 / 3);
  EXPECT_NEAR(CosDoubleValue(CosNewDoubleDigits(doc, false, -1.0 / 3, 99)), -1.0 / 3, 1e-13);
  EXPECT_EQ(CosDoubleValue(CosNewDouble(doc, true, 1.0 / 3)), 1.0 / 3);
}

TEST_F(CosScalars, ANameIsTheSameBeforeAndAfterItHasAnAtom) {
  const CosObj name = CosNewNameFromString(doc, false, "NoAtomYet");
  const CosDict dict = Dict();
  CosDictPutKey(dict, name, Int(1));
  // Using the name as a key and copying its text must not create an atom. The copy belongs to the
  // caller, who frees it.
  KSfree(CosCopyNameStringValue(name, nullptr));
  EXPECT_FALSE(FindAtom("NoAtomYet"));

  // Asking for the atom creates it. The older handle and the key already stored must then match
  // it, so the put by atom changes the one entry instead of adding a second.
  const KSAtom atom = CosNameValue(name);
  EXPECT_TRUE(CosObjEqual(name, Name(atom)));
  EXPECT_EQ(dict.FindInt(atom), 1);
  dict.PutInt(atom, 2);
  EXPECT_EQ(Describe(dict), "<</NoAtomYet 2>>");
}

TEST_F(CosScalars, LongValuesLiveWhileADocumentUsesThem) {
  CosDoc other = CosDocCreate(0);
  const CosObj unused = CosNewNameFromString(other, false, "OnlyThere");
  // The array belongs to `doc`, so closing `other` must leave the name and the large integer it
  // uses alive. `unused` is in no container and goes with its document, which frees its index for
  // "Newcomer".
  const CosArray array = Array(
      {CosNewNameFromString(other, false, "Borrowed"), CosNewInteger64(other, false, INT64_MAX)});
  CosDocClose(other);
  EXPECT_RAISES(kErrInvalidObject, CosNameValue(unused));
  EXPECT_EQ(cos_handle::Index(CosNewNameFromString(doc, false, "Newcomer")),
            cos_handle::Index(unused));
  EXPECT_EQ(Describe(array), "[/Borrowed 9223372036854775807]");
}

TEST_F(CosScalars, StringsKeepAnyBytes) {
  const CosObj string = CosNewString(doc, false, "a\0bc", 4);
  int32_t length = 0;
  const Block<char> copy(CosCopyStringValue(string, &length));
  // Looks three bytes past the length: the copy is followed by zeros, and the zero inside the text
  // does not end it.
  EXPECT_EQ(std::string(copy.get(), length + 3), std::string("a\0bc\0\0\0", 7));

  char buffer[6];
  // The rest of a larger buffer is filled with 0x88. When the buffer is too small, the length
  // still reports all 4 bytes of the string, not the 2 that fit.
  CosStringValueSafe(string, buffer, sizeof buffer, &length);
  EXPECT_EQ(std::string(buffer, sizeof buffer), std::string("a\0bc\x88\x88", 6));
  CosStringValueSafe(string, buffer, 2, &length);
  EXPECT_EQ(length, 4);
  EXPECT_NE(CosStringValue(Str(""), &length), nullptr);
  // The length is one more than a signed 32-bit value can hold and has to be refused before that
  // many bytes are read from the literal.
  EXPECT_RAISES(kErrNumberOutOfRange, CosNewString(doc, false, "", 0x80000000));
}

TEST_F(CosScalars, AStaleHandleIsNullAndRaisesWhenUsed) {
  const CosObj stale = IndirectDict();
  CosObjDestroy(stale);
  // Takes over the freed index, so the index alone cannot tell the two handles apart. The old one
  // must compare equal to null and not lead to this dictionary.
  const CosObj successor = IndirectDict();
  EXPECT_EQ(cos_handle::Index(successor), cos_handle::Index(stale));
  EXPECT_TRUE(CosObjEqual(stale, CosNewNull()));
  EXPECT_RAISES(kErrInvalidObject, CosIntegerValue(stale));
  // Whatever type a call expects, a destroyed object is reported as such.
  int32_t length = 0;
  EXPECT_RAISES(kErrInvalidObjectClass2, CosDictGet(stale, atoms::Type));
  EXPECT_RAISES(kErrInvalidObjectClass2, CosDictPut(stale, atoms::Type, Int(1)));
  EXPECT_RAISES(kErrInvalidObjectClass2, CosArrayGet(stale, 0));
  EXPECT_RAISES(kErrInvalidObjectClass2, CosArrayLength(stale));
  EXPECT_RAISES(kErrInvalidObjectClass2, CosStringValue(stale, &length));
  EXPECT_RAISES(kErrInvalidObjectClass2, CosStreamDict(stale));
  // An object of another type, or an inline one, still names the type that was expected.
  EXPECT_RAISES(kErrExpectedDict, CosDictGet(Str("s"), atoms::Type));
  EXPECT_RAISES(kErrExpectedString, CosStringValue(Int(1), &length));
  EXPECT_RAISES(kErrExpectedArray, CosArrayLength(Int(1)));
}

TEST_F(CosScalars, EveryTypedCallReportsAStaleHandleAsDestroyed) {
  const CosObj stale = IndirectDict();
  CosObjDestroy(stale);
  // Puts a live dictionary at the freed index, as the test above shows, so a call that skipped the
  // check of the handle would find a real object instead of raising.
  IndirectDict();
  int32_t length = 0;
  char buffer[4];
  EXPECT_RAISES(kErrInvalidObjectClass2, CosDictGetKey(stale, Name(atoms::Type)));
  EXPECT_RAISES(kErrInvalidObjectClass2, CosDictGetKeyString(stale, "Type"));
  EXPECT_RAISES(kErrInvalidObjectClass2, CosDictKnown(stale, atoms::Type));
  EXPECT_RAISES(kErrInvalidObjectClass2, CosDictKnownKey(stale, Name(atoms::Type)));
  EXPECT_RAISES(kErrInvalidObjectClass2, CosDictKnownKeyString(stale, "Type"));
  EXPECT_RAISES(kErrInvalidObjectClass2, CosDictPutKey(stale, Name(atoms::Type), Int(1)));
  EXPECT_RAISES(kErrInvalidObjectClass2, CosDictPutKeyString(stale, "Type", Int(1)));
  EXPECT_RAISES(kErrInvalidObjectClass2, CosDictRemove(stale, atoms::Type));
  EXPECT_RAISES(kErrInvalidObjectClass2, CosDictRemoveKey(stale, Name(atoms::Type)));
  EXPECT_RAISES(kErrInvalidObjectClass2, CosDictRemoveKeyString(stale, "Type"));
  EXPECT_RAISES(kErrInvalidObjectClass2, CosDictSetWeakReference(stale, "Type", true));
  EXPECT_RAISES(kErrInvalidObjectClass2, CosDictIsWeakReference(stale, "Type"));
  EXPECT_RAISES(kErrInvalidObjectClass2, CosArrayPut(stale, 0, Int(1)));
  EXPECT_RAISES(kErrInvalidObjectClass2, CosArrayInsert(stale, 0, Int(1)));
  EXPECT_RAISES(kErrInvalidObjectClass2, CosArrayRemove(stale, Int(1)));
  EXPECT_RAISES(kErrInvalidObjectClass2, CosArrayRemoveNth(stale, 0));
  EXPECT_RAISES(kErrInvalidObjectClass2, CosArraySetWeakReference(stale, 0, true));
  EXPECT_RAISES(kErrInvalidObjectClass2, CosArrayIsWeakReference(stale, 0));
  EXPECT_RAISES(kErrInvalidObjectClass2, KSfree(CosCopyStringValue(stale, &length)));
  EXPECT_RAISES(kErrInvalidObjectClass2, CosStringValueSafe(stale, buffer, 4, &length));
  EXPECT_RAISES(kErrInvalidObjectClass2, CosStringGetHexFlag(stale));
  EXPECT_RAISES(kErrInvalidObjectClass2, CosStringSetHexFlag(stale, true));
  EXPECT_RAISES(kErrInvalidObjectClass2, CosStreamLength(stale));
  EXPECT_RAISES(kErrInvalidObjectClass2, CosStreamLength64(stale));
  EXPECT_RAISES(kErrInvalidObjectClass2, CosStreamPos(stale));
  EXPECT_RAISES(kErrInvalidObjectClass2, CosStreamPos64(stale));
  EXPECT_RAISES(kErrInvalidObjectClass2, CosStreamOpenStm(stale, kCosOpenFiltered));
  EXPECT_RAISES(kErrInvalidObjectClass2,
                CosStreamSetData(stale, nullptr, 0, false, kCosNullObj, kCosNullObj, 0));
}

TEST_F(CosScalars, AnIndexIsRetiredBeforeItsTagRepeats) {
  const CosObj first = Str("");
  CosObjDestroy(first);
  // With `first`, this makes 0xFFFF strings created and destroyed. One more use of the same index
  // could repeat the first tag and bring the old handle back to life, so the next string must get
  // another index.
  for (int i = 1; i < 0xFFFF; ++i) CosObjDestroy(Str(""));
  EXPECT_NE(cos_handle::Index(Str("")), cos_handle::Index(first));
}

TEST_F(CosScalars, Utilities) {
  const CosDict dict =
      Dict({{atoms::BBox, Array({Int(0), Int(1), Int(40000), Int(3)})}, {atoms::N, Int(-40000)}});
  KSFixedRect rect;
  // 40000 does not fit a fixed number and is clamped to the largest one, which prints as
  // 32767.999985 after the round trip through the rectangle.
  ASSERT_TRUE(CosDictGetRect(dict, atoms::BBox, &rect));
  CosDictPutFixedRect(doc, dict, atoms::Rect, rect);
  EXPECT_EQ(Describe(dict.Get(atoms::Rect)), "[0.000000 1.000000 32767.999985 3.000000]");

  KSFixed fixed = 0;
  // Returns 1 when the type does not match and 0 on success. An integer is accepted where a real
  // is asked for, and -40000 is clamped to the smallest fixed value.
  EXPECT_EQ(CosDictGetTyped(dict, atoms::N, kCosName, &fixed), 1);
  EXPECT_EQ(CosDictGetTyped(dict, atoms::N, kCosReal, &fixed), 0);
  EXPECT_EQ(fixed, kKSFixedMin);

  const CosArray a = CosArray::New(doc, {Str("x")}, CosKind::kIndirect);
  const CosArray b = CosArray::New(doc, {Str("x")}, CosKind::kIndirect);
  // Each array now contains itself, which is possible because it is indirect. The comparison has
  // to notice the cycle to come to an end, and still see the later difference in the first
  // element.
  a.Append(a);
  b.Append(b);
  EXPECT_TRUE(CosObjEqualValue(a, b));
  b.Put(0, Str("y"));
  EXPECT_FALSE(CosObjEqualValue(a, b));
  EXPECT_FALSE(CosObjEqualValue(Dict(), Dict()));
}

}  // namespace
}  // namespace zolf::test
