// The records by which font-subset merging knows fonts, descriptors and encodings.
#include <gtest/gtest.h>

#include "font_document.h"
#include "fonts/merging/records.h"
#include "runtime/atoms.h"

namespace zolf::test {
namespace {

using merging::MergedFontData;
using merging::MFDesc;
using merging::MFEncoding;
using merging::MFFont;

// The strings given to Open become objects 1, 2, 3 and so on, so Object(2) is the second string of
// the latest Open call, and a reference such as 3 0 R inside a string names the third. A document
// must be open before Object is called.
class MergeRecords : public FontDocument {
 protected:
  CosObj Object(uint32_t number) { return CosDocGetObjByIDInTable(doc->cos, number); }
};

// The split is made once, at the first plus sign, and only when exactly six capitals stand before
// it. "ABCDEF+GHIJKL+Arial" therefore keeps "GHIJKL+" in its base, and "ABCDEF+" leaves an empty
// base. Any other name comes back whole with an empty tag.
TEST(MergeSubsetName, SplitsOnlyASixCapitalTag) {
  struct Case {
    const char* name;
    const char* base;
    const char* tag;
  };
  for (const Case& c :
       {Case{"ABCDEF+Helvetica", "Helvetica", "ABCDEF"},
        Case{"ABCDE+Helvetica", "ABCDE+Helvetica", ""},
        Case{"abcdef+Helvetica", "abcdef+Helvetica", ""},
        Case{"ABCDEF-Helvetica", "ABCDEF-Helvetica", ""}, Case{"ABCDEF+", "", "ABCDEF"},
        Case{"ABCDEF+GHIJKL+Arial", "GHIJKL+Arial", "ABCDEF"}}) {
    const auto split = merging::SplitSubsetName(CosValue::Name(KSAtomFromString(c.name)));
    ASSERT_TRUE(split) << c.name;
    EXPECT_EQ(split->base, c.base) << c.name;
    EXPECT_EQ(split->tag, c.tag) << c.name;
  }
  // A value that is not a name gives no split at all, which differs from an untagged name: that
  // gives a split whose tag is empty.
  EXPECT_FALSE(merging::SplitSubsetName(CosValue::Int(3)));
}

TEST_F(MergeRecords, EncodingsMatchByCodesAndNames) {
  struct Case {
    const char* a;
    const char* b;
    bool match;
  };
  // Names without a code of their own count up from the last one: [32/space/exclam] puts exclam at
  // 33, so writing the 33 out changes nothing. In the fifth row /32 is a name, and in the sixth
  // #20 is an escaped space, giving the single name "a 33". 4294967296 is 2^32 and 8589934592 is
  // 2^33; cut to 32 bits both would become 0 and match wrongly.
  const Case cases[] = {
      {"/Differences[32/space/exclam]", "/Differences[32/space 33/exclam]", true},
      {"/BaseEncoding/WinAnsiEncoding/Differences[32/a/b]",
       "/BaseEncoding/WinAnsiEncoding/Differences[32/a 33/b]", true},
      {"/BaseEncoding/WinAnsiEncoding/Differences[32/a/b]",
       "/BaseEncoding/MacRomanEncoding/Differences[32/a/b]", false},
      {"/BaseEncoding/WinAnsiEncoding/Differences[32/a/b]", "/Differences[32/a/b]", false},
      // A name that reads as a number is not a code.
      {"/Differences[5/a/32/b]", "/Differences[5/a 32/b]", false},
      // Nor does a name with a space in it run into the next one.
      {"/Differences[5/a#2033/b]", "/Differences[5/a 33/b]", false},
      {"/Differences[0/a 2/c]", "/Differences[0/a/b/c]", false},
      // A code that moves counts even when no name follows it.
      {"/Differences[32/a/b 40]", "/Differences[32/a/b]", false},
      {"/Differences[32 40/a]", "/Differences[40/a]", false},
      {"/Differences[0/a]", "/Differences[/a]", true},
      // Codes beyond 32 bits are codes of their own.
      {"/Differences[4294967296/a]", "/Differences[0/a]", false},
      {"/Differences[4294967296/a]", "/Differences[4294967296/a]", true},
      {"/Differences[4294967296/a]", "/Differences[8589934592/a]", false},
  };
  for (const Case& c : cases) {
    Open({std::string("<<") + c.a + ">>", std::string("<<") + c.b + ">>"});
    const MFEncoding a(Object(1)), b(Object(2));
    EXPECT_EQ(MFEncoding::Matches(a, b), c.match) << c.a << " / " << c.b;
  }
}

// A usable encoding is an object of its own with a non-empty, well-formed Differences array. The
// first three objects lack the array, leave it empty or put a string in it.
TEST_F(MergeRecords, UnusableEncodingsAreNeverValid) {
  Open({"<</BaseEncoding/WinAnsiEncoding>>", "<</Differences[]>>", "<</Differences[32 (x)]>>",
        "<</Font<</Encoding<</Differences[32/a]>>>>>>"});
  for (const uint32_t number : {1u, 2u, 3u}) {
    const MFEncoding record(Object(number));
    EXPECT_FALSE(record.valid) << number;
    EXPECT_EQ(record.object, kCosNullObj) << number;
  }
  EXPECT_FALSE(MFEncoding(CosValue::Name(atoms::WinAnsiEncoding)).valid);
  // This dictionary has the kind of Differences that is accepted elsewhere, but it is written
  // directly inside the Font entry instead of being an object of its own.
  EXPECT_FALSE(MFEncoding(CosDict(Object(4)).FindDict(atoms::Font).Get(atoms::Encoding)).valid);
  // The string in a Differences array is logged.
  EXPECT_EQ(Logged(), std::vector<KSErrorCode>{kErrInternal});
}

TEST_F(MergeRecords, DescriptorsReadOnlyIntegerNumbers) {
  Open(
      {"<</Type/FontDescriptor/FontName/ABCDEF+Serif/Flags 34/ItalicAngle -12.5/MissingWidth "
       "250/FontFile2 3 0 R/FontFile3 3 0 R>>",
       "<</Type/Font/Subtype/TrueType/BaseFont/ABCDEF+Serif/FontDescriptor 1 0 R>>",
       "<</Length 0>>stream\n\nendstream", "<</Type/FontDescriptor/Flags 32>>",
       "<</Type/Font/BaseFont/Serif/FontDescriptor 1 0 R>>"});
  const MFDesc record(Object(1), Object(2));
  ASSERT_TRUE(record.valid);
  EXPECT_EQ(record.base_name, "Serif");
  EXPECT_EQ(record.tag, "ABCDEF");
  // The descriptor has both FontFile2 and FontFile3, and the record names FontFile3.
  EXPECT_EQ(record.font_file_key, atoms::FontFile3);
  EXPECT_EQ(record.font_subtype, atoms::TrueType);
  EXPECT_EQ(record.flags, 34);
  // -12.5 is a real number, so it counts as absent and reads as 0, not as -12.
  EXPECT_EQ(record.italic_angle, 0);
  EXPECT_EQ(record.missing_width, 250);
  EXPECT_FALSE(MFDesc(Object(4), kCosNullObj).valid);  // no FontName
  EXPECT_FALSE(MFDesc(Object(1), Object(5)).valid);    // a font without Subtype
  EXPECT_TRUE(MFDesc(Object(1), kCosNullObj).valid);
  EXPECT_EQ(MFDesc(Object(1), kCosNullObj).font_subtype, merging::kNoAtom);
}

// Being valid and being listed are separate gates. A Type3 font and a font without BaseFont make
// no valid record, while MMType1 and Type0 fonts do and are still turned away by the index.
TEST_F(MergeRecords, OnlyTheTwoFamiliesAreListed) {
  Open({"<</Type/Font/Subtype/Type3/BaseFont/Serif>>", "<</Type/Font/Subtype/Type1>>",
        "<</Type/Font/Subtype/MMType1/BaseFont/Serif>>",
        "<</Type/Font/Subtype/Type0/BaseFont/Serif>>",
        "<</Type/Font/Subtype/CIDFontType0/BaseFont/ABCDEF+Serif>>"});
  MergedFontData index;
  EXPECT_FALSE(MFFont(Object(1)).valid);
  EXPECT_FALSE(MFFont(Object(2)).valid);
  for (const uint32_t number : {3u, 4u}) {
    const MFFont record(Object(number));
    EXPECT_TRUE(record.valid);
    EXPECT_FALSE(index.FindOrAddFont(record, MergedFontData::kAdd, nullptr)) << number;
  }
  const MFFont listed(Object(5));
  EXPECT_EQ(listed.base_name, "Serif");
  EXPECT_TRUE(index.FindOrAddFont(listed, MergedFontData::kAdd, nullptr));
  // Its own object is never a merge candidate for itself.
  EXPECT_FALSE(index.FindOrAddFont(listed, MergedFontData::kMerge, nullptr));
}

TEST_F(MergeRecords, ListsHoldEachObjectOnce) {
  Open({"<</Differences[32/a]>>", "<</Differences[32/a]>>"});
  merging::SubsetList<MFEncoding> list("Encoding");
  const MFEncoding first(Object(1)), second(Object(2));
  list.Insert(first);
  list.Insert(second);
  list.Insert(first);
  // The bare list does not look for duplicates: the second insertion of the first record makes a
  // third entry. Refusing an object that is already listed is left to the index below.
  EXPECT_EQ(list.records().size(), 3u);
  // FindSameObject gives a position, and one below the size means that the object was found.
  EXPECT_LT(list.FindSameObject(second), list.records().size());
  // Erase takes out a single position, so the other copy of the first record stays.
  list.Erase(list.FindSameObject(first));
  EXPECT_EQ(list.records().size(), 2u);

  MergedFontData index;
  EXPECT_TRUE(index.FindOrAddEncoding(first, MergedFontData::kAdd, nullptr));
  EXPECT_FALSE(index.FindOrAddEncoding(first, MergedFontData::kAdd, nullptr));
  CosObj found = kCosNullObj;
  // With kMerge the index looks for an equal record of another object and hands that object back
  // through the last argument.
  EXPECT_TRUE(index.FindOrAddEncoding(second, MergedFontData::kMerge, &found));
  EXPECT_TRUE(CosObjEqual(found, Object(1)));
}

TEST_F(MergeRecords, AddingAListedDescriptorReplacesItsRecord) {
  Open({"<</Type/FontDescriptor/FontName/ABCDEF+Serif/Flags 34>>",
        "<</Type/Font/Subtype/Type1/BaseFont/ABCDEF+Serif/FontDescriptor 1 0 R>>",
        "<</Type/FontDescriptor/FontName/GHIJKL+Serif/Flags 34>>",
        "<</Type/Font/Subtype/Type1/BaseFont/GHIJKL+Serif/FontDescriptor 3 0 R>>"});
  MergedFontData index;
  EXPECT_TRUE(index.FindOrAddDesc(MFDesc(Object(1), Object(2)), MergedFontData::kAdd, nullptr));
  CosObj found = kCosNullObj;
  // The tags ABCDEF and GHIJKL differ, but both names have the base Serif and the flags are equal,
  // so the second descriptor finds the first.
  EXPECT_TRUE(index.FindOrAddDesc(MFDesc(Object(3), Object(4)), MergedFontData::kMerge, &found));
  EXPECT_TRUE(CosObjEqual(found, Object(1)));
  // Once its flags differ, the newer record stands alone and no longer takes the other.
  CosDict(Object(1)).PutInt(atoms::Flags, 32);
  // A record reads its flags when it is made, so the change from 34 to 32 shows only in a new
  // MFDesc. If the old record with 34 stayed beside the new one, the last lookup would still find
  // a match.
  EXPECT_TRUE(index.FindOrAddDesc(MFDesc(Object(1), Object(2)), MergedFontData::kAdd, nullptr));
  EXPECT_FALSE(index.FindOrAddDesc(MFDesc(Object(3), Object(4)), MergedFontData::kMerge, &found));
}

}  // namespace
}  // namespace zolf::test
