#include <string>

#include "cos/objects/views.h"
#include "description/structure/standard_types.h"
#include "document/fixtures.h"
#include "zolf/cos_doc.h"
#include "zolf/document.h"

namespace zolf::test {
namespace {

using description::CPDFStructureElementAttribute;
using description::ProcessStandardTypes;

TEST(StandardTypesTest, TheTableFillsItsMapsOnce) {
  const auto& maps = ProcessStandardTypes();
  EXPECT_EQ(&maps, &ProcessStandardTypes());
  EXPECT_EQ(maps.categories.size(), 59u);
  EXPECT_TRUE(maps.aliases.empty());
  EXPECT_EQ(maps.html_tags.size(), 47u);
  EXPECT_EQ(description::StandardStructureTypes().front().name, std::string("Annot"));
  EXPECT_EQ(description::StandardStructureTypes().back().name, std::string("WT"));
  const struct {
    const char* type;
    const char* tag;
    int32_t category;
  } rows[] = {{"H", "h", 1},      {"Link", "link", 2},   {"Artifact", "span", 0},
              {"TOC", "ul", 0},   {"Formula", "", 2},    {"Annot", "", 2},
              {"Title", "h1", 1}, {"Sect", "section", 0}};
  for (const auto& row : rows) {
    EXPECT_EQ(description::GetHTMLTag(row.type, maps), row.tag) << row.type;
    EXPECT_EQ(maps.categories.at(row.type), row.category) << row.type;
  }
  EXPECT_EQ(description::GetHTMLTag("MyPara", maps), "");
}

class RoleMapTest : public DocumentTest {};

TEST_F(RoleMapTest, FollowsTheRoleMapUntilATypeComesBack) {
  const PDDoc doc = Open(FlatPdf(1, "p", "",
                                 {"<</P/MyPara/MyPara/P/Chapter/Sect/Head/Heading/Heading/H1"
                                  "/A/B/B/C/C/B>>"}));
  const CosObj role_map = CosDocGetObjByID(PDDocGetCosDoc(doc), 4);
  const auto& maps = ProcessStandardTypes();
  const struct {
    const char* type;
    const char* mapped;
  } cases[] = {{"P", "P"},     {"MyPara", "MyPara"}, {"Chapter", "Sect"},
               {"Head", "H1"}, {"Figure", "Figure"}, {"A", "C"}};
  for (const auto& c : cases) {
    EXPECT_STREQ(KSAtomGetString(description::MapRole(role_map, KSAtomFromString(c.type), maps)),
                 c.mapped)
        << c.type;
  }
  EXPECT_STREQ(KSAtomGetString(description::MapRole(kCosNullObj, KSAtomFromString("Head"), maps)),
               "Head");
}

TEST_F(RoleMapTest, TestsAttributeOwnersByName) {
  const PDDoc doc = Open(FlatPdf(
      1, "p", "",
      {"<</O/CSS-1.00>>", "<</O/css-2.00>>", "<</O/VRNL_FT-Style>>", "<</O/VRNL_FT-StyleX>>",
       "<</O/TableX>>", "<</O/Layout>>", "<</O/List>>", "<</O(Table)>>", "<<>>"}));
  auto owner = [&](uint32_t number) {
    return CPDFStructureElementAttribute(CosDocGetObjByID(PDDocGetCosDoc(doc), number));
  };
  EXPECT_TRUE(owner(4).IsCSSOwner());
  EXPECT_TRUE(owner(5).IsCSSOwner());
  EXPECT_TRUE(owner(6).IsStyleOwner());
  EXPECT_FALSE(owner(7).IsStyleOwner());
  EXPECT_TRUE(owner(8).IsTableOwner());
  EXPECT_TRUE(owner(9).IsLayoutOwner());
  EXPECT_TRUE(owner(10).IsListOwner());
  for (const uint32_t none : {11u, 12u}) {
    EXPECT_EQ(owner(none).GetOwner(), KSAtomNull);
    EXPECT_FALSE(owner(none).IsTableOwner() || owner(none).IsCSSOwner() ||
                 owner(none).IsLayoutOwner() || owner(none).IsListOwner() ||
                 owner(none).IsStyleOwner());
  }
}

}  // namespace
}  // namespace zolf::test
