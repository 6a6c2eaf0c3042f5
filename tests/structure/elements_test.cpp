#include "structure/attributes.h"
#include "structure/fixtures.h"
#include "structure/model_tree.h"
#include "structure/user_properties.h"
#include "zolf/trees.h"

namespace zolf::test {
namespace {

KSAtom Atom(const char* text) { return KSAtomFromString(text); }

TEST_F(StructureTest, ReadsEveryKindOfKid) {
  OpenTagged();
  PDSMCInfo info = {.size = sizeof info};
  CosObj kid = kCosNullObj, page;
  EXPECT_EQ(PDSElementGetKidWithMCInfo(Object(kPara), 2, &kid, &info, nullptr, &page), Atom("MC"));
  EXPECT_EQ(kid, kCosNullObj);
  EXPECT_TRUE(!info.inPageContent && info.stm == Object(13) && page == Object(kPage2));
  EXPECT_EQ(PDSElementGetKid(Object(kLink), 0, &kid, nullptr, &page), atoms::OBJR);
  EXPECT_TRUE(kid == Object(kNote1) && page == Object(kPage1));
  EXPECT_RAISES(kErrBadStructure, PDSElementGetKid(Object(kHead), 1, &kid, nullptr, &page));
  EXPECT_RAISES(kErrStructWrongParameter, PDSElementGetNumKids(Object(kPage1)));

  EXPECT_TRUE(PDSMCIDGetParent(1, Object(kPage1), &kid));
  EXPECT_EQ(kid, kCosNullObj);
  EXPECT_FALSE(PDSMCIDGetParent(3, Object(kPage1), &kid));

  KidsOf(Object(kSect)).Insert(0, Object(kDoc));
  EXPECT_EQ(PDSElementGetFirstPage(Object(kDoc), nullptr, nullptr, nullptr),
            Object(kPage1).handle());
}

// An object reference without a /Pg of its own is on the page of the element that its object's
// /StructParent names, not on that of the element holding it; a stream's is on its holder's.
TEST_F(StructureTest, ObjectReferenceTakesThePageOfTheObjectsElement) {
  OpenTagged("", "",
             {"<</S/Figure/P 6 0 R/Pg 3 0 R/K<</Type/OBJR/Obj 15 0 R>>>>",
              "<</Subtype/Square/Rect[0 0 1 1]/StructParent 4>>", "<</S/Note/P 6 0 R/Pg 4 0 R>>",
              "<</S/Figure/P 6 0 R/Pg 3 0 R/K<</Type/OBJR/Obj 13 0 R>>>>"});
  PDNumTreePut(Object(kRoot).Get(atoms::ParentTree), 4, Object(16));
  CosObj kid = kCosNullObj, page = kCosNullObj;
  EXPECT_EQ(PDSElementGetKid(Object(14), 0, &kid, nullptr, &page), atoms::OBJR);
  EXPECT_TRUE(kid == Object(15) && page == Object(kPage2));
  KSAtom kind = 0;
  EXPECT_EQ(PDSElementGetFirstPage(Object(14), &kind, nullptr, nullptr), Object(kPage2).handle());
  EXPECT_EQ(PDSElementGetKid(Object(17), 0, &kid, nullptr, &page), atoms::OBJR);
  EXPECT_TRUE(kid == Object(13) && page == Object(kPage1));
  EXPECT_EQ(PDSElementGetFirstPage(Object(17), nullptr, nullptr, nullptr), Object(kPage1).handle());
}

TEST_F(StructureTest, EditsKeepKidsAndParentsInStep) {
  OpenTagged("", "", {"<</Subtype/Text>>"});
  const std::string before = Show(doc_);
  PDSElement figure;
  PDSElementCreate(doc_, &figure);
  PDSElementSetType(figure, Atom("Figure"));
  PDSElementRemoveKid(Object(kDoc), Object(kHead));
  PDSElementReplaceKid(Object(kDoc), Object(kHead), figure);
  EXPECT_RAISES(kErrStructWrongParameter, PDSElementInsertKid(Object(kDoc), Object(kHead), 0));
  EXPECT_RAISES(kErrStructDuplicateName,
                PDSElementInsertOBJAsKid(Object(kHead), Object(kPage1), Object(kNote1), 0));
  EXPECT_EQ(Show(doc_), before);

  PDSElementInsertKid(Object(kSect), figure, -1);
  const CosValue in_stream = KidsOf(Object(kPara))[2];
  PDSElementRemoveKid(Object(kPara), in_stream);
  PDSElementInsertKid(figure, in_stream, 5);
  PDSElementReplaceKidOBJ(Object(kLink), Object(kNote2), Object(14), Object(kPage2));
  EXPECT_EQ(Object(14).FindInt(atoms::StructParent), 3);
  PDSElementRemoveKidOBJ(Object(kLink), Object(kNote1));
  PDSElementInsertOBJAsKid(Object(kHead), Object(kPage2), Object(kNote2), 0);
  EXPECT_EQ(Object(kNote2).FindInt(atoms::StructParent), 8);
  EXPECT_EQ(Show(OpenPath(SaveCopy(doc_))), "Doc(Sect(Figure(s2) Head(m1 o2)) P(m1 m2) Link(o2))");
}

TEST_F(StructureTest, TextsAndIdentifiers) {
  OpenTagged();
  PDSElementSetTitleKSText(Object(kPara), TextFromUtf8("✓").get());
  EXPECT_EQ(PDSElementGetTitle(Object(kPara), nullptr), 4);
  const TextPtr text = TextFromUtf8("old");
  PDSElementGetTitleKSText(Object(kPara), text.get());
  EXPECT_EQ(Utf8Of(text.get()), "✓");

  EXPECT_RAISES(kErrStructDuplicateName, PDSElementSetID(Object(kPara), "h", 1));
  PDSElementClearID(Object(kHead));
  PDSElementSetID(Object(kPara), "h", 1);
  PDSElement found;
  EXPECT_TRUE(PDSTreeRootGetElementFromID(Object(kRoot), "h", 1, &found));
  EXPECT_EQ(found, Object(kPara).handle());
}

TEST_F(StructureTest, AttributesCarryRevisions) {
  OpenTagged("/ClassMap<<>>", "/A<</O/Old>>/R 2");
  const CosDict head = Object(kHead);
  PDSAttrObj added, found;
  PDSAttrObjCreate(doc_, Atom("New"), true, &added);
  for (int twice = 0; twice < 2; ++twice) PDSElementAddAttrObj(head, added);
  EXPECT_EQ(PDSElementGetNumAttrObjs(head), 2);
  EXPECT_EQ(PDSElementGetAttrObj(head, 0, &found), 0);
  EXPECT_EQ(PDSAttrObjGetOwner(found), Atom("Old"));
  EXPECT_EQ(PDSElementGetAttrObj(head, 1, &found), 2);
  EXPECT_EQ(PDSElementGetAttrObj(head, 2, &found), -1);
  PDSElementRemoveAttrObj(head, added);
  EXPECT_EQ(head.FindArray(atoms::A).size(), 1);

  const CosDict classes = Object(kRoot).Get(atoms::ClassMap);
  PDSAttrObjCreate(doc_, Atom("Direct"), false, &found);
  PDSClassMapAddAttrObj(classes, atoms::A, found);
  for (const KSAtom name : {atoms::A, atoms::B}) PDSClassMapAddAttrObj(classes, name, added);
  PDSClassMapRemoveAttrObj(classes, KSAtomNull, added);
  EXPECT_EQ(classes.Count(), 1);
  EXPECT_EQ(PDSAttrObjGetOwner(classes.Get(atoms::A)), Atom("Direct"));

  for (int twice = 0; twice < 2; ++twice) PDSElementAddAssociatedFile(head, added);
  EXPECT_EQ(head.FindArray(atoms::AF).size(), 1);
}

TEST_F(StructureTest, RoleChainsEndEvenInCircles) {
  OpenTagged("/RoleMap<</A/B/B/C/C/B>>");
  const CosDict roles = Object(kRoot).Get(atoms::RoleMap);
  EXPECT_TRUE(PDSRoleMapDoesMap(roles, atoms::A, atoms::C));
  EXPECT_TRUE(PDSRoleMapDoesMap(roles, atoms::B, atoms::B));
  EXPECT_FALSE(PDSRoleMapDoesMap(roles, atoms::A, atoms::A));
  EXPECT_RAISES(kErrStructDuplicateName, PDSRoleMapMap(roles, atoms::A, atoms::C));
  PDSRoleMapUnMapSrc(roles, atoms::B, true);
  EXPECT_EQ(PDSRoleMapGetDirectMap(roles, atoms::A), atoms::C);
}

TEST_F(StructureTest, ExportsUserProperties) {
  OpenTagged("/ClassMap<</c<</O/UserProperties/P[<</N(k)/V 3>>]>>>>",
             "/T(a<\\001b)/A<</O/UserProperties/P[<</N(W)/V 1.2/F(1.20 m)>><</N(x)/H true>>]>>");
  EXPECT_EQ(PDSElementLookupUserPropsMap(Object(kHead)), kCosNullObj);
  PDSElementAddClass(Object(kDoc), Atom("c"));
  EXPECT_EQ(PDSElementLookupUserPropsMap(Object(kHead)), Object(kDoc).handle());

  using Found = std::vector<std::pair<CosObj, CosObj>>;
  Found all, topmost;
  const auto note = [](PDSElement element, CosObj ancestor, void* found) -> KSBool {
    static_cast<Found*>(found)->emplace_back(element, ancestor);
    return true;
  };
  PDDocEnumElementsWithUserProperties(doc_, note, &all);
  EXPECT_EQ(all, Found({{Object(kDoc), kCosNullObj}, {Object(kHead), Object(kDoc)}}));
  PDSElementEnumElementsWithUserProperties(Object(kRoot), note, &topmost);
  EXPECT_EQ(topmost, Found(1, all.front()));

  std::string xml;
  const KSStm out = KSProcStmWrOpen(
      [](char* bytes, int32_t count, void* text) {
        static_cast<std::string*>(text)->append(bytes, count);
        return count;
      },
      nullptr, &xml);
  PDSUserPropsXMLNamesRec short_names = {.size = 48};
  EXPECT_RAISES(
      kErrBadParameter & 0xFFFF,
      PDSElementExportUserPropertiesXML(Object(kHead), true, false, false, &short_names, out));
  PDSElementExportUserPropertiesXML(Object(kHead), true, false, false, nullptr, out);
  KSStmClose(out);
  EXPECT_EQ(xml,
            "<ModelTree Version = \"1.0\">\n"
            "\t<Element Name=\"Doc\">\n"
            "\t\t<Class Name=\"c\"/>\n"
            "\t\t<Element Name=\"a&lt;b\">\n"
            "\t\t\t<Property Name=\"W\" Value=\"1.2\" Type=\"Float\" Formatted=\"1.20 m\"/>\n"
            "\t\t</Element>\n"
            "\t</Element>\n"
            "\t<ClassDefinition Name=\"c\">\n"
            "\t\t<Property Name=\"k\" Value=\"3\" Type=\"Integer\"/>\n"
            "\t</ClassDefinition>\n"
            "</ModelTree>");
}

}  // namespace
}  // namespace zolf::test
