// What building a font record asks of font-subset merging.
#include <gtest/gtest.h>

#include <algorithm>

#include "font_document.h"
#include "fonts/merging/font_match.h"
#include "runtime/atoms.h"

namespace zolf::test {
namespace {

class MergeFontMatch : public FontDocument {
 protected:
  CosDict Dict(uint32_t number) { return CosDict(CosDocGetObjByIDInTable(doc->cos, number)); }

  static std::string Simple(const char* tag, const std::string& entries) {
    return std::string("<</Type/Font/Subtype/TrueType/BaseFont/") + tag +
           "+Serif/Encoding/WinAnsiEncoding" + entries + ">>";
  }
};

TEST_F(MergeFontMatch, CompatibleSubsetsAreJudgedFromTheirDictionaries) {
  const std::string widths = "/FirstChar 32/LastChar 32/Widths[250]";
  struct Case {
    std::string kept;
    std::string font;
    bool compatible;
  };
  const Case cases[] = {
      {widths, widths, true},
      {widths, "/FirstChar 32/LastChar 32/Widths[300]", false},
      {widths + "/FontDescriptor 3 0 R", widths + "/FontDescriptor 4 0 R", true},
      // Flags differ.
      {widths + "/FontDescriptor 3 0 R", widths + "/FontDescriptor 5 0 R", false},
      // Programs under different keys; programs that differ are not read.
      {widths + "/FontDescriptor 3 0 R", widths + "/FontDescriptor 6 0 R", false},
      {widths + "/FontDescriptor 6 0 R", widths + "/FontDescriptor 7 0 R", true},
      {widths, "/LastChar 32/Widths[250]", false},
  };
  for (const Case& c : cases) {
    Open({Simple("ABCDEF", c.kept), Simple("GHIJKL", c.font),
          "<</Type/FontDescriptor/FontName/Serif/Flags 32>>",
          "<</Type/FontDescriptor/FontName/Serif/Flags 32>>",
          "<</Type/FontDescriptor/FontName/Serif/Flags 34>>",
          "<</Type/FontDescriptor/FontName/Serif/Flags 32/FontFile2 8 0 R>>",
          "<</Type/FontDescriptor/FontName/Serif/Flags 32/FontFile2 9 0 R>>",
          "<</Length 1>>stream\na\nendstream", "<</Length 1>>stream\nb\nendstream"});
    EXPECT_EQ(PDMFFontIsCompatible(Dict(1), Dict(2)), c.compatible) << c.kept << " / " << c.font;
  }
}

TEST_F(MergeFontMatch, ARecordOfAMatchingFontPutsItsWidthsAgain) {
  Open({Simple("ABCDEF", "/FirstChar 32/LastChar 32/Widths[250]"),
        Simple("GHIJKL", "/FirstChar 4 0 R/LastChar 4 0 R/Widths 5 0 R"),
        Simple("KLMNOP", "/Widths[250]/FirstChar/none"), "32", "[250]"});
  ASSERT_TRUE(Font(1));
  ASSERT_TRUE(Font(2));
  // The codes become direct numbers of the same values; the widths stay the same object.
  EXPECT_FALSE(Dict(2).Get(atoms::FirstChar).IsIndirect());
  EXPECT_EQ(Dict(2).FindInt(atoms::LastChar), 32);
  EXPECT_FALSE(Dict(2).Get(atoms::LastChar).IsIndirect());
  EXPECT_TRUE(CosObjEqual(Dict(2).Get(atoms::Widths), CosDocGetObjByIDInTable(doc->cos, 5)));
  EXPECT_FALSE(CosDocIsDirty(doc->cos));

  // Widths that cannot be placed leave the font apart, and its record is built all the same.
  EXPECT_TRUE(Font(3));
  // Once for each earlier font of its name.
  const std::vector<KSErrorCode> logged = Logged();
  EXPECT_EQ(std::count(logged.begin(), logged.end(), kErrExpectedNumber), 2);
  EXPECT_TRUE(Dict(3).Has(atoms::Widths));
}

}  // namespace
}  // namespace zolf::test
