// The rules by which one font or descriptor merges into another, and what they rewrite.
#include <gtest/gtest.h>

#include "font_document.h"
#include "fonts/merging/compare.h"
#include "fonts/merging/records.h"
#include "fonts/merging/widths.h"
#include "runtime/atoms.h"

namespace zolf::test {
namespace {

using merging::MFDesc;
using merging::MFFont;
using merging::PDMFCosObjsEqual;

// In these tests object 1 is the one that is kept and object 2 the one merged into it, so results
// are read back from object 1 after the merge.
class MergeRules : public FontDocument {
 protected:
  CosObj Object(uint32_t number) { return CosDocGetObjByIDInTable(doc->cos, number); }
  CosDict Dict(uint32_t number) { return CosDict(Object(number)); }

  // Objects 1 and 2 are fonts of `font` and `other`'s entries, with subtype `subtype`.
  void OpenFonts(const std::string& subtype, const std::string& font, const std::string& other,
                 std::vector<std::string> more = {}) {
    // The two fonts go in front of the caller's strings, so the first extra string is object 3,
    // and entries such as /Encoding 3 0 R count on that.
    more.insert(more.begin(),
                {"<</Type/Font/Subtype/" + subtype + "/BaseFont/ABCDEF+Serif" + font + ">>",
                 "<</Type/Font/Subtype/" + subtype + "/BaseFont/GHIJKL+Serif" + other + ">>"});
    Open(std::move(more));
  }

  // The records are made afresh from the open document, and a successful merge rewrites object 1
  // itself, not a copy.
  bool MergeFonts() {
    MFFont kept(Object(1));
    return kept.MergeWith(MFFont(Object(2)));
  }

  // Numbers are written so that an integer and a real of the same value differ: 500 gives "500",
  // while 500.25 becomes "500.250000", is cut to six characters and gives "r500.25". In the same
  // way 250.5 gives "r250.50".
  std::string Written(CosValue value) {
    std::string text;
    // AsInt runs for a value of any type, but its result is read only once IsInteger holds.
    if (const auto n = value.AsInt(); value.IsInteger()) return std::to_string(*n);
    if (value.Type() == kCosReal) return "r" + std::to_string(*value.AsNumber()).substr(0, 6);
    if (value.IsArray()) {
      text = "[";
      for (const CosValue element : CosArray(value)) text += Written(element) + " ";
      // Each element leaves a space behind it, and the last one is taken off. An empty array is
      // still just "[" here, and popping that would lose the bracket.
      if (text.size() > 1) text.pop_back();
      return text + "]";
    }
    return value.IsNull() ? "none" : "?";
  }
};

// The comparison is one-sided: each key of the first dictionary must have an equal in the second,
// but extra keys in the second are ignored. Objects 1 and 2 are thus equal in one order only, as b
// is missing from object 1.
TEST_F(MergeRules, DeepComparisonWalksTheFirstDictionary) {
  Open({"<</a 1>>", "<</a 1/b 2>>", "[1 0 R]", "[4 0 R]", "[5 0 R]", "[6 0 R 6 0 R]",
        "<</Length 3>>stream\nabc\nendstream", "<</Length 3>>stream\nabc\nendstream",
        "<</Length 3>>stream\nabd\nendstream", "[0.5 /N true (s)]", "[0.5 /N true (s)]",
        "[12 0 R 12 0 R]"});
  EXPECT_TRUE(PDMFCosObjsEqual(Object(1), Object(2)));
  EXPECT_FALSE(PDMFCosObjsEqual(Object(2), Object(1)));
  EXPECT_TRUE(PDMFCosObjsEqual(Object(7), Object(8)));
  // These streams have the same dictionary and length and differ in their last byte, so the data
  // itself must be compared.
  EXPECT_FALSE(PDMFCosObjsEqual(Object(7), Object(9)));
  EXPECT_TRUE(PDMFCosObjsEqual(Object(10), Object(11)));
  EXPECT_FALSE(PDMFCosObjsEqual(Object(3), Object(10)));
  // Objects that refer to themselves end the walk unequal, and quickly.
  EXPECT_FALSE(PDMFCosObjsEqual(Object(4), Object(5)));
  // Objects 6 and 12 refer to themselves twice, so a walk limited only by its depth would double
  // its work at each level: thirty levels would already be about a billion visits.
  EXPECT_FALSE(PDMFCosObjsEqual(Object(6), Object(12)));
}

TEST_F(MergeRules, DescriptorsMergeByFlagsAndPrograms) {
  // This program is written twice, as objects 9 and 10, so that equal bytes in separate objects
  // are tried as well. Object 11 differs from them in one byte.
  const std::string program = "<</Length 3>>stream\nabc\nendstream";
  struct Case {
    std::string kept;
    std::string other;
    bool merges;
    // Only the FontFile key is looked for. It appears on a kept descriptor that had none when the
    // other brings a complete program, and it stays in place when a merge is refused.
    bool kept_has_program_after;
  };
  const std::string flags = "/Type/FontDescriptor/Flags 32";
  const Case cases[] = {
      {flags + "/FontName/ABCDEF+Serif", "/Type/FontDescriptor/Flags 34/FontName/GHIJKL+Serif",
       false, false},
      // A complete program serves a font that embeds none, but a subset does not.
      {flags + "/FontName/Serif/FontFile 9 0 R", flags + "/FontName/Serif", true, true},
      {flags + "/FontName/ABCDEF+Serif/FontFile 9 0 R", flags + "/FontName/Serif", false, true},
      {flags + "/FontName/Serif", flags + "/FontName/Serif/FontFile 9 0 R", true, true},
      {flags + "/FontName/Serif", flags + "/FontName/ABCDEF+Serif/FontFile 9 0 R", false, false},
      // Equal programs merge as they stand; different ones, or different kinds, do not.
      {flags + "/FontName/Serif/FontFile 9 0 R", flags + "/FontName/Serif/FontFile 9 0 R", true,
       true},
      {flags + "/FontName/Serif/FontFile 9 0 R", flags + "/FontName/Serif/FontFile 10 0 R", true,
       true},
      {flags + "/FontName/Serif/FontFile 9 0 R", flags + "/FontName/Serif/FontFile 11 0 R", false,
       true},
      {flags + "/FontName/Serif/FontFile 9 0 R", flags + "/FontName/Serif/FontFile3 9 0 R", false,
       true},
  };
  for (const Case& c : cases) {
    // The null strings fill objects 5 to 8, so that the programs land on 9, 10 and 11 as the cases
    // refer to them.
    Open({"<<" + c.kept + ">>", "<<" + c.other + ">>",
          "<</Type/Font/Subtype/Type1/BaseFont/Serif/FontDescriptor 1 0 R>>",
          "<</Type/Font/Subtype/Type1/BaseFont/Serif/FontDescriptor 2 0 R>>", "null", "null",
          "null", "null", program, program, "<</Length 3>>stream\nabd\nendstream"});
    MFDesc kept(Object(1), Object(3));
    EXPECT_EQ(kept.MergeWith(MFDesc(Object(2), Object(4))), c.merges) << c.kept << " / " << c.other;
    EXPECT_EQ(Dict(1).Has(atoms::FontFile), c.kept_has_program_after) << c.kept << " / " << c.other;
  }
}

TEST_F(MergeRules, CharSetsJoinAndCIDSetsCombine) {
  const auto cidset = [](std::string_view bytes) { return StreamObject(AsBytes(bytes)); };
  const std::string d = "/Type/FontDescriptor/Flags 4/FontFile2 5 0 R";
  // The byte strings are given with their lengths because they contain zero bytes, at which a
  // string made from a bare literal would end.
  Open({"<<" + d + "/FontName/Serif/CharSet(/a/c)/CIDSet 6 0 R>>",
        "<<" + d + "/FontName/Serif/CharSet(/b/c)/CIDSet 7 0 R>>", "<<" + d + "/FontName/Serif>>",
        "<<" + d + "/FontName/Serif/CharSet(/a)>>", "<</Length 3>>stream\nabc\nendstream",
        cidset(std::string("\x80\x00", 2)), cidset(std::string("\x40\x00\x01", 3))});
  const MFDesc kept(Object(1), kCosNullObj);
  // The record is const and yet the descriptor changes, because the record only refers to the
  // object that the merge rewrites.
  kept.MergeCharSet(MFDesc(Object(2), kCosNullObj));
  // The joined CharSet names each glyph once: c is in both sets and appears a single time.
  EXPECT_EQ(Dict(1).FindString(atoms::CharSet), "/a/b/c");
  kept.MergeCIDSet(MFDesc(Object(2), kCosNullObj));
  const CosStream merged = Dict(1).FindStream(atoms::CIDSet);
  EXPECT_TRUE(merged.HasName(atoms::Filter, atoms::FlateDecode));
  // The merged set is stored compressed, so it is compared after decoding. The bytes are combined
  // by OR, 80 with 40 giving C0, and the shorter set counts as zero beyond its end, which keeps
  // the final 01.
  const Bytes bytes = merged.ReadAll();
  EXPECT_EQ(std::string(AsChars(ByteSpan(bytes))), std::string("\xC0\x00\x01", 3));

  // A descriptor without a CharSet or CIDSet takes them away from the kept one.
  const MFDesc other(Object(4), kCosNullObj);
  other.MergeCharSet(MFDesc(Object(3), kCosNullObj));
  other.MergeCIDSet(MFDesc(Object(3), kCosNullObj));
  EXPECT_FALSE(Dict(4).Has(atoms::CharSet));
  // The set taken away here is the merged one from above, since the descriptor was rewritten by
  // the earlier merge.
  kept.MergeCIDSet(MFDesc(Object(3), kCosNullObj));
  EXPECT_FALSE(Dict(1).Has(atoms::CIDSet));
}

// Fonts must agree on every code that both cover. In the first case code 33 is 333 in both, and
// the ranges 32 to 33 and 33 to 34 join into three widths; in the second 333 meets 334, and the
// kept font stays as it was.
TEST_F(MergeRules, SimpleWidthsJoinWhereTheyAgree) {
  struct Case {
    std::string kept;
    std::string other;
    bool merges;
    std::string widths;  // the kept font's after the merge
    // -1 stands for a FirstChar that is missing or not an integer, as the check below reads it
    // with that fallback.
    int32_t first;
  };
  // The last case would span from -2147483648 to 2147483647, which is 2^32 codes, a count that
  // does not fit in 32 bits either.
  const Case cases[] = {
      {"/FirstChar 32/LastChar 33/Widths[250 333]", "/FirstChar 33/LastChar 34/Widths[333 500]",
       true, "[250 333 500]", 32},
      {"/FirstChar 32/LastChar 33/Widths[250 333]", "/FirstChar 33/LastChar 34/Widths[334 500]",
       false, "[250 333]", 32},
      // A width of 0 is a width like any other when the fonts are compared.
      {"/FirstChar 32/LastChar 34/Widths[250 0 500]", "/FirstChar 33/LastChar 33/Widths[333]",
       false, "[250 0 500]", 32},
      // A real width is kept as it is written, and a gap takes the default width.
      {"/FirstChar 32/LastChar 32/Widths[250.5]", "/FirstChar 34/LastChar 34/Widths[500]", true,
       "[r250.50 0 500]", 32},
      // Without its codes, a Widths array cannot be compared.
      {"/LastChar 33/Widths[250 333]", "/FirstChar 33/LastChar 34/Widths[333 500]", false,
       "[250 333]", -1},
      {"/FirstChar/x/LastChar 33/Widths[250 333]", "/FirstChar 33/LastChar 34/Widths[333 500]",
       false, "[250 333]", -1},
      {"/FirstChar 32/LastChar 33", "/FirstChar 33/LastChar 34/Widths[333 500]", false, "none", 32},
      // Codes too far apart to span in one array.
      {"/FirstChar -2147483648/LastChar -2147483648/Widths[1]",
       "/FirstChar 2147483647/LastChar 2147483647/Widths[1]", false, "[1]", -2147483647 - 1},
  };
  for (const Case& c : cases) {
    OpenFonts("Type1", c.kept, c.other);
    EXPECT_EQ(MergeFonts(), c.merges) << c.kept << " / " << c.other;
    EXPECT_EQ(Written(Dict(1).FindArray(atoms::Widths)), c.widths) << c.kept;
    EXPECT_EQ(Dict(1).FindInt(atoms::FirstChar).value_or(-1), c.first) << c.kept;
  }
  // Fonts that merely do not fit together are no error, so the refusals above log nothing.
  EXPECT_EQ(Logged(), std::vector<KSErrorCode>{});
  // Merged, a width of 0 gives way to the other font's.
  OpenFonts("Type1", "/FirstChar 32/LastChar 34/Widths[250 0 500]",
            "/FirstChar 33/LastChar 33/Widths[333]");
  // This is the pair that the third case refused. Calling MergeWidths directly passes over the
  // comparison, and code 33 takes 333 in place of 0.
  EXPECT_TRUE(MFFont(Object(1)).MergeWidths(MFFont(Object(2)), 0));
  EXPECT_EQ(Written(Dict(1).FindArray(atoms::Widths)), "[250 333 500]");
  // These two fonts have the same LastChar and Widths and differ only in the missing FirstChar.
  // Here, unlike in the cases above, the refusal is logged.
  OpenFonts("Type1", "/LastChar 33/Widths[250]", "/FirstChar 33/LastChar 33/Widths[250]");
  EXPECT_FALSE(MergeFonts());
  EXPECT_EQ(Logged(), std::vector<KSErrorCode>{kErrExpectedNumber});
}

TEST_F(MergeRules, FontsMergeOnlyWithTheSameEncodingAndCollection) {
  const std::string info = "/CIDSystemInfo<</Registry(R)/Ordering(Japan1)/Supplement 0>>";
  struct Case {
    std::string subtype;
    std::string kept;
    std::string other;
    bool merges;
  };
  // Encodings held in separate objects are compared by content, so objects 3 and 4 match and
  // object 5 does not. The TrueType pair without an Encoding is refused, although Type1 pairs
  // without one merge in the widths test above. For CID fonts an entry written on one side only,
  // such as CIDToGIDMap, already prevents the merge, while W arrays clash only over a CID they
  // share.
  const Case cases[] = {
      {"Type1", "/Encoding/WinAnsiEncoding", "/Encoding/WinAnsiEncoding", true},
      {"Type1", "/Encoding/WinAnsiEncoding", "/Encoding/MacRomanEncoding", false},
      {"Type1", "/Encoding/WinAnsiEncoding", "", false},
      {"TrueType", "", "", false},
      {"Type1", "/Encoding 3 0 R", "/Encoding 4 0 R", true},
      {"Type1", "/Encoding 3 0 R", "/Encoding 5 0 R", false},
      {"CIDFontType2", info, info, true},
      {"CIDFontType2", info, "/CIDSystemInfo<</Registry(R)/Ordering(Korea1)/Supplement 0>>", false},
      {"CIDFontType2", info + "/CIDToGIDMap/Identity", info, false},
      {"CIDFontType2", info + "/DW 500", info + "/DW 1000", false},
      {"CIDFontType2", info + "/W[1[500]]", info + "/W[1[600]]", false},
      {"CIDFontType2", info + "/W[1[500]]", info + "/W[2[600]]", true},
      // An unreadable W is logged and not compared.
      {"CIDFontType2", info + "/W 7", info + "/W[2[600]]", true},
      {"Type0", "", "", false},
      {"Type1", "/FontDescriptor 6 0 R/Widths[]/FirstChar 0/LastChar 0",
       "/FontDescriptor<</Type/FontDescriptor/FontName/Serif/Flags 34>>/Widths[]/FirstChar 0/"
       "LastChar 0",
       false},
  };
  const std::string widths = "/Widths[]/FirstChar 0/LastChar 0";
  for (const Case& c : cases) {
    const bool simple = c.subtype == "Type1" || c.subtype == "TrueType";
    // Simple fonts get equal Widths entries on both sides, so that the outcome rests on the
    // entries under test. A case that writes its own Widths gets none, which avoids giving a key
    // twice.
    const std::string extra = simple && c.kept.find("Widths") == std::string::npos ? widths : "";
    OpenFonts(c.subtype, c.kept + extra, c.other + extra,
              {"<</Differences[1/a]>>", "<</Differences[1/a]>>", "<</Differences[1/b]>>",
               "<</Type/FontDescriptor/FontName/Serif/Flags 32>>"});
    EXPECT_EQ(MergeFonts(), c.merges) << c.subtype << c.kept << " / " << c.other;
  }
}

TEST_F(MergeRules, CIDWidthsJoinIntoGroupsAndRuns) {
  const std::string info = "/CIDSystemInfo<</Registry(R)/Ordering(Identity)/Supplement 0>>";
  OpenFonts("CIDFontType0", info + "/W[1[500 500.5]7[250]]/W2[10 11 -900 250 880]/ToUnicode 3 0 R",
            info + "/W[3 3 500.25 0[100]]/W2[13[-900 250 880]]",
            {"<</Length 0>>stream\n\nendstream"});
  // R's ToUnicode stays R's; E takes one only when it has none.
  MFFont kept(Object(1));
  ASSERT_TRUE(kept.MergeWith(MFFont(Object(2))));
  EXPECT_EQ(kept.changed, 1u);
  // The kept font covers CIDs 1, 2 and 7, the other 0 and 3. Together 0 to 3 are consecutive and
  // form one group, while 7 begins a group of its own.
  EXPECT_EQ(Written(Dict(1).FindArray(atoms::W)), "[0 [100 500 r500.50 r500.25] 7 [250]]");
  // CID 12 has no metrics, so 13 cannot extend the run from 10 to 11 although its three numbers
  // are the same.
  EXPECT_EQ(Written(Dict(1).FindArray(atoms::W2)), "[10 11 -900 250 880 13 13 -900 250 880]");

  MFFont other(Object(2));
  // Object 1 has been rewritten by the first merge and now contains the widths of object 2, so the
  // merge in the other direction finds no conflict. The ToUnicode taken over is the same object 3,
  // not a copy.
  ASSERT_TRUE(other.MergeWith(MFFont(Object(1))));
  EXPECT_TRUE(CosObjEqual(Dict(2).Get(atoms::ToUnicode), Object(3)));
}

// The second dictionary gives 700 to CIDs 2 and 3, but 2 already has 600 and keeps it, so only 3
// is new. Widths are held in 16.16 fixed point, hence the shifts by 16.
TEST_F(MergeRules, WidthTablesKeepTheFirstWidthOfACID) {
  Open({"<</W[1[500 600]]/W2[1 1 -900 250 880]>>", "<</W[2 3 700]>>", "<</W 5>>"});
  auto table = merging::PDFontNewMergeWidthTable(atoms::W);
  EXPECT_TRUE(merging::PDFontReadMergeWidths(Dict(1), atoms::W, table));
  EXPECT_TRUE(merging::PDFontReadMergeWidths(Dict(2), atoms::W, table));
  // A dictionary without the key returns false and leaves the table as it was, which the
  // comparison below confirms.
  EXPECT_FALSE(merging::PDFontReadMergeWidths(CosDict(), atoms::W, table));
  const merging::WidthTable expected = {{1, 500 << 16}, {2, 600 << 16}, {3, 700 << 16}};
  EXPECT_EQ(table.widths, expected);
  auto vertical = merging::PDFontNewMergeWidthTable(atoms::W2);
  EXPECT_FALSE(merging::PDFontReadMergeWidths(Dict(2), atoms::W2, vertical));
  EXPECT_TRUE(merging::PDFontReadMergeWidths(Dict(1), atoms::W2, vertical));
  EXPECT_EQ(vertical.vertical.at(1)[0], -900 << 16);
  // A W that is not an array raises when the table is read directly. The merge of whole fonts logs
  // the problem instead, as the case with /W 7 above expects.
  EXPECT_EQ(Try([&] { merging::PDFontReadMergeWidths(Dict(3), atoms::W, table); }),
            kErrBadFontWidths);
}

}  // namespace
}  // namespace zolf::test
