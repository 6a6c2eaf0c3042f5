#include <memory>
#include <string>
#include <vector>

#include "cos/objects/views.h"
#include "description/cos_text.h"
#include "description/document_wrapper.h"
#include "description/error_records.h"
#include "description/structure/structure_nodes.h"
#include "document/fixtures.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/thread.h"
#include "support/heard_asserts.h"
#include "zolf/cos_doc.h"
#include "zolf/document.h"
#include "zolf/errors.h"
#include "zolf/structure.h"

namespace zolf::test {
namespace {

using description::CPDFStructure;
using description::CPDFStructureElement;
using description::CPDFStructureRoot;

class StructureNodesTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    doc_ = Open(MakePdf(
        {"<</Type/Catalog/Pages 2 0 R/StructTreeRoot 4 0 R>>",
         "<</Type/Pages/Count 1/Kids[3 0 R]>>",
         "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 10 0 R>>",
         "<</Type/StructTreeRoot/K 5 0 R/RoleMap<</Chap/Sect>>/IDTree<<>>>>",
         "<</S/Chap/P 4 0 R/Pg 3 0 R/K[6 0 R 0 <</Type/MCR/MCID 3>> <</Type/OBJR/Obj 8 0 R>>]"
         "/C/Red/A<</O/Layout/W 3/WritingMode/RlTb>>/ActualText(hi)/Lang(en)"
         "/VRNL_FT<</Rasterize true/BaseFontSize 12.5/Fallback(Arial)>>/Ref[6 0 R 7 0 "
         "R]/AF[9 0 R]>>",
         "<</S/P/P 5 0 R/K[7 0 R <</Type/MCR/MCID 5/Pg 3 0 R>>]/T(Title)>>", "<</S/Span/P 7 0 R>>",
         "<</Type/Foo>>", "<</Type/Filespec/F(a.txt)/Desc(note)>>",
         StreamObject("",
                      "/P <</MCID 0>> BDC 0 0 1 1 re f EMC /P <</MCID 3>> BDC 0 0 2 2 re f "
                      "EMC /P <</MCID 5>> BDC 0 0 3 3 re f EMC")}));
  }
  CosObj Obj(uint32_t number) const { return CosDocGetObjByID(PDDocGetCosDoc(doc_), number); }
  std::string Described(const CPDFStructure& node, CosDoc into) const {
    const CosObj dict = CosNewDict(into, false, 10);
    node.Describe(description::CCosDict(dict));
    std::string text;
    description::CosObjToText(dict, text, 6, false, false, false, false);
    CosObjDestroy(dict);
    return text;
  }

  PDDoc doc_ = nullptr;
};

TEST_F(StructureNodesTest, WalksKidsOfEveryKindAndBack) {
  const auto root = std::make_shared<CPDFStructureRoot>(doc_, Obj(4));
  ASSERT_EQ(root->GetNumKids(), 1);
  const auto chapter = root->GetKid(0);
  ASSERT_EQ(chapter->GetNumKids(), 4);
  const int32_t kinds[] = {2, 4, 4, 16};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(chapter->GetKid(i)->GetNodeKind(), kinds[i]) << i;
  // Made anew at each request, the same element by IsSameNode; only elements compare.
  EXPECT_NE(chapter->GetKid(0), chapter->GetKid(0));
  EXPECT_TRUE(chapter->GetKid(0)->IsSameNode(chapter->GetKid(0)));
  EXPECT_TRUE(chapter->GetKid(2)->GetParent()->IsSameNode(chapter));
  EXPECT_FALSE(chapter->IsSameNode(chapter->GetKid(0)));
  for (const int32_t i : {1, 2, 3}) {
    EXPECT_FALSE(chapter->GetKid(i)->IsSameNode(chapter->GetKid(i))) << i;
  }
  EXPECT_FALSE(chapter->GetKid(1)->IsSameNode(chapter->GetKid(2)));
  const auto again = chapter->GetKid(0)->GetRoot();
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(CosObjEqual(again->GetCosObj(), root->GetCosObj()));
  EXPECT_FALSE(again->IsSameNode(root));
  EXPECT_FALSE(root->IsSameNode(root->GetRoot()));
  std::string display;
  chapter->GetKid(0)->GetDisplayText().GetUTF8(display);
  EXPECT_EQ(display, "Title");
  // An object reference is of its object's Cos type.
  chapter->GetKid(3)->GetTypeText().GetUTF8(display);
  EXPECT_EQ(display, "Dict");
  EXPECT_EQ(chapter->GetKid(3)->GetType(), KSAtomFromString("Dict"));
  EXPECT_EQ(root->GetType(), KSAtomFromString("Root"));
}

TEST_F(StructureNodesTest, ReadsHintsRefsAndWritingDirection) {
  const CPDFStructureElement chapter(doc_, Obj(5));
  EXPECT_TRUE(chapter.GetRasterizeHint());
  EXPECT_FLOAT_EQ(chapter.GetBaseFontSizeHint(), 12.5f);
  EXPECT_EQ(chapter.GetFallbackHint(), "Arial");
  EXPECT_EQ(chapter.GetRefObjIDs(), "VRNL_Obj_6 VRNL_Obj_7");
  EXPECT_EQ(chapter.GetRefID(), "VRNL_Ref_Chap");
  EXPECT_EQ(chapter.GetRefIDs(), "VRNL_Ref_P VRNL_Ref_Span");
  const CPDFStructureElement paragraph(doc_, Obj(6));
  EXPECT_FALSE(paragraph.HasHints() || paragraph.HasRef());
  EXPECT_EQ(paragraph.GetFallbackHint(), "");
  // The paragraph's marked content climbs to the chapter's layout attribute.
  const auto content = paragraph.GetKid(1);
  ASSERT_EQ(content->GetNodeKind(), CPDFStructure::kContent);
  EXPECT_TRUE(static_cast<const description::CPDFStructureContent&>(*content).IsRightToLeft());
  EXPECT_FALSE(description::CPDFStructureContent(doc_, Obj(7), 0, kCosNullObj).IsRightToLeft());
}

// A "Ref" entry that is no object of the file (a number, a name, a missing object) has no object
// number: it is left out of the identifiers instead of failing the reader, and its element name is
// empty.
TEST_F(StructureNodesTest, RefEntriesWithoutANumberAreLeftOut) {
  const PDDoc doc =
      Open(FlatPdf(1, "p", "", {"<</S/P/Ref[5 5 0 R 99 0 R/N true]>>", "<</S/Span>>"}));
  const CPDFStructureElement element(doc, CosDocGetObjByID(PDDocGetCosDoc(doc), 4));
  std::string ids = "unset";
  EXPECT_EQ(Try([&] { ids = element.GetRefObjIDs(); }), kNoError);
  EXPECT_EQ(ids, "VRNL_Obj_5");
  EXPECT_EQ(element.GetRefIDs(), "VRNL_Ref_Span   ");
  PDDocClose(doc);
}

// Each hint and link reader but HasHints and GetHints reports a null element, once, and answers
// its default; an element that is there is reported by none.
TEST_F(StructureNodesTest, HintReadersReportANullElement) {
  static std::vector<std::string> heard;
  heard.clear();
  current_thread->globals->assert_hook =
      +[](const char*, int32_t, const char* expression) { heard.emplace_back(expression); };
  const CPDFStructureElement none(doc_, kCosNullObj);
  EXPECT_FALSE(none.HasHints());
  EXPECT_EQ(none.GetHints(), kCosNullObj);
  EXPECT_TRUE(heard.empty());
  EXPECT_FALSE(none.GetRasterizeHint());
  EXPECT_EQ(none.GetBaseFontSizeHint(), 0.0f);
  EXPECT_EQ(none.GetFallbackHint(), "");
  EXPECT_FALSE(none.HasRef());
  EXPECT_EQ(none.GetRefObjIDs(), "");
  EXPECT_EQ(none.GetRefID(), "");
  EXPECT_EQ(none.GetRefIDs(), "");
  const size_t reports = heard.size();
  const CPDFStructureElement chapter(doc_, Obj(5));
  chapter.GetRasterizeHint(), chapter.GetBaseFontSizeHint(), chapter.GetFallbackHint();
  chapter.HasRef(), chapter.GetRefObjIDs(), chapter.GetRefID(), chapter.GetRefIDs();
  current_thread->globals->assert_hook = nullptr;
  EXPECT_EQ(reports, 7u);
  EXPECT_EQ(heard, std::vector<std::string>(7, "CosObjGetType( mElement ) != CosNull"));
}

TEST_F(StructureNodesTest, FindsIndexAndPage) {
  const CPDFStructureElement paragraph(doc_, Obj(6));
  EXPECT_EQ(paragraph.GetIndexInParent(), 0);
  EXPECT_EQ(CPDFStructureElement(doc_, Obj(5)).GetIndexInParent(), 0);
  // The paragraph names no page: its chapter does.
  EXPECT_EQ(paragraph.GetPageNumber(), CPDFStructure::kUnknownPage);
  EXPECT_EQ(paragraph.GetPageCosObj(), Obj(3));
  EXPECT_EQ(paragraph.GetKid(1)->GetPageNumber(), 0u);
}

TEST_F(StructureNodesTest, AClimbAlongACycleEndsAsNotFound) {
  EXPECT_EQ(CPDFStructureElement(doc_, Obj(7)).FindPageCosObj(), kCosNullObj);
  // The span's P names itself.
  EXPECT_EQ(CPDFStructureElement(doc_, Obj(7)).GetRoot(), nullptr);
}

TEST_F(StructureNodesTest, DescribesIntoAnotherDocument) {
  const description::CPDFDoc scratch;
  const CosDoc into = PDDocGetCosDoc(scratch.Doc());
  const CPDFStructureRoot root(doc_, Obj(4));
  EXPECT_EQ(Described(root, into), "<</has_IDTree true >>");
  const std::string chapter = Described(*root.GetKid(0), into);
  for (const char* key : {"/attributes [<</O /Layout /W 3", "/classes [/Red]", "/mapped_role /Sect",
                          "/actual_text (hi)", "/replacement_text (hi)", "/language (en)",
                          "/VRNL_FT <<", "/associated_files [<<"}) {
    EXPECT_NE(chapter.find(key), std::string::npos) << key << " in " << chapter;
  }
  EXPECT_NE(Described(*root.GetKid(0)->GetKid(2), into).find("/MCID 3 /tags <</MCID 3"),
            std::string::npos);
  const std::string reference = Described(*root.GetKid(0)->GetKid(3), into);
  EXPECT_NE(reference.find("/Type "), std::string::npos) << reference;
  EXPECT_EQ(Described(*root.GetKid(0)->GetKid(0)->GetKid(0), into), "<<>>");
}

TEST_F(StructureNodesTest, DescribesExpandedTextAndNamespaceByTheirKeys) {
  const PDDoc doc = Open(
      FlatPdf(1, "p", "",
              {"<</Type/StructTreeRoot/K[5 0 R 6 0 R 7 0 R 8 0 R 10 0 R]>>",
               "<</S/P/P 4 0 R/E 5/ID()>>", "<</S/P/P 4 0 R/NS 5>>", "<</S/P/P 4 0 R/NS 9 0 R>>",
               "<</S/P/P 4 0 R/E(exp)/ID(x1)>>", "<</Type/Namespace/NS(http://ns.example/a)>>",
               "<</S/P/P 4 0 R/ActualText/AT/Alt 1/Lang()>>"}));
  const CPDFStructureRoot root(doc, CosDocGetObjByID(PDDocGetCosDoc(doc), 4));
  const struct {
    int32_t kid;
    const char* described;
  } cases[] = {
      {0, "<</expanded_text () /ID () >>"},  // an E that is not a string, an empty ID
      {1, "<</namespace () >>"},             // an NS that is not a namespace dictionary
      {2, "<</namespace (http://ns.example/a) >>"},
      {3, "<</expanded_text (exp) /ID (x1) >>"},
      // Texts that are there but are no strings.
      {4, "<</actual_text () /alternate_text () /replacement_text () /language () >>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Described(*root.GetKid(c.kid), PDDocGetCosDoc(doc)), c.described) << c.kid;
  }
}

TEST_F(StructureNodesTest, TheRootTellsItsMapsAndBothTakeNewKids) {
  const CPDFStructureRoot root(doc_, Obj(4));
  EXPECT_TRUE(root.HasRoleMap());
  EXPECT_TRUE(CosDict(root.GetRoleMap()).Get(Intern("Chap")).IsName(CosName(Intern("Sect"))));
  EXPECT_FALSE(root.HasClassMap());
  EXPECT_EQ(root.GetClassMap(), kCosNullObj);
  EXPECT_TRUE(root.HasIDTree());
  EXPECT_TRUE(CosValue(root.GetIDTree()).IsDict());

  PDSElement first = kCosNullObj, inner = kCosNullObj;
  PDSElementCreate(doc_, &first);
  PDSElementCreate(doc_, &inner);
  root.InsertKid(first, -1);
  ASSERT_EQ(root.GetNumKids(), 2);
  EXPECT_TRUE(CosObjEqual(root.GetKid(0)->GetCosObj(), first));
  const auto chapter = root.GetKid(1);
  chapter->InsertKid(inner, 0);
  ASSERT_EQ(chapter->GetNumKids(), 5);
  EXPECT_TRUE(CosObjEqual(chapter->GetKid(1)->GetCosObj(), inner));
  // Other kinds have no kids to take one.
  chapter->GetKid(2)->InsertKid(first, -1);
  EXPECT_EQ(chapter->GetNumKids(), 5);
}

TEST_F(StructureNodesTest, OnlyARootHasAPathPrefixAndSeparator) {
  const CPDFStructureRoot root(doc_, Obj(4));
  EXPECT_EQ(root.GetPathPrefix() + "x" + root.GetPathSeparator(), "//x/");
  const auto chapter = root.GetKid(0);
  EXPECT_EQ(chapter->GetPathPrefix() + chapter->GetPathSeparator(), "");
  EXPECT_EQ(chapter->GetKid(1)->GetPathPrefix(), "");
  EXPECT_EQ(chapter->GetCosDocValue(), PDDocGetCosDoc(doc_));
  EXPECT_EQ(chapter->GetContentElement(), nullptr);
}

TEST_F(DocumentTest, TheDocumentsRootIsItsStructTreeRootDictionary) {
  const CPDFStructureRoot untagged(Open(FlatPdf(1)));
  EXPECT_FALSE(untagged.IsValid());
  std::string text;
  EXPECT_EQ(untagged.GetDisplayText().GetUTF8(text), "No Tags");
  // An entry of another kind is a broken tree, not an empty one.
  const PDDoc broken = Open(MakePdf({"<</Type/Catalog/Pages 2 0 R/StructTreeRoot 5>>",
                                     "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                                     "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]>>"}));
  EXPECT_EQ(Try([&] { CPDFStructureRoot{broken}; }), kErrBadStructure);
}

// A root without its Type, as many writers make it, is still the top of every climb.
TEST_F(DocumentTest, ARootWithoutItsTypeIsReachedFromItsKids) {
  const PDDoc doc = Open(FlatPdf(
      1, "p", "/StructTreeRoot 4 0 R",
      {"<</K 5 0 R/RoleMap<</Chap/Sect>>>>", "<</S/Chap/P 4 0 R/K 6 0 R>>", "<</S/P/P 5 0 R>>"}));
  const CPDFStructureRoot root(doc);
  ASSERT_TRUE(root.IsValid());
  const auto chapter = root.GetKid(0);
  ASSERT_TRUE(chapter->HasParent());
  EXPECT_EQ(chapter->GetParent()->GetNodeKind(), CPDFStructure::kRoot);
  EXPECT_EQ(static_cast<const CPDFStructureElement&>(*chapter).GetIndexInParent(), 0);
  const auto paragraph = chapter->GetKid(0);
  ASSERT_NE(paragraph->GetRoot(), nullptr);
  EXPECT_EQ(paragraph->GetRoot()->GetCosObj(), root.GetCosObj());
  const CosObj described = CosNewDict(PDDocGetCosDoc(doc), false, 10);
  chapter->Describe(description::CCosDict(described));
  std::string text;
  description::CosObjToText(described, text, 6, false, false, false, false);
  EXPECT_EQ(text, "<</mapped_role /Sect >>");
}

// A P that is a root stands for the document's own tree root, even when it is another dictionary
// of that Type; a P that is no dictionary is a broken tree, which the climb and the description
// pass on.
TEST_F(DocumentTest, AnElementsParentIsTheDocumentsRootOrRefused) {
  const PDDoc doc = Open(
      FlatPdf(1, "p", "/StructTreeRoot 4 0 R",
              {"<</Type/StructTreeRoot/K[5 0 R 7 0 R]/RoleMap<</Foo/P>>>>", "<</S/Foo/P 6 0 R>>",
               "<</Type/StructTreeRoot/RoleMap<</Foo/H1>>>>", "<</S/Foo/P 5>>"}));
  const CosDoc cos = PDDocGetCosDoc(doc);
  description::CPDFErrorCollector errors;
  description::CosDocAttachErrorCollector(cos, &errors);
  const auto describe = [cos](const CPDFStructure& node, std::string& text) {
    const CosObj dict = CosNewDict(cos, false, 10);
    const KSErrorCode failed = Try([&] { node.Describe(description::CCosDict(dict)); });
    description::CosObjToText(dict, text, 6, false, false, false, false);
    CosObjDestroy(dict);
    return failed;
  };

  const CPDFStructureElement stray(doc, CosDocGetObjByID(cos, 5));
  ASSERT_TRUE(stray.HasParent());
  const auto parent = stray.GetParent();
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(parent->GetNodeKind(), CPDFStructure::kRoot);
  EXPECT_EQ(parent->GetCosObj(), CosDocGetObjByID(cos, 4));
  std::string text;
  EXPECT_EQ(describe(stray, text), kNoError);
  EXPECT_EQ(text, "<</mapped_role /P >>");

  const CPDFStructureElement broken(doc, CosDocGetObjByID(cos, 7));
  EXPECT_EQ(Try([&] { broken.HasParent(); }), kErrBadStructure);
  EXPECT_EQ(Try([&] { broken.GetParent(); }), kErrBadStructure);
  EXPECT_EQ(Try([&] { broken.GetRoot(); }), kErrBadStructure);
  text.clear();
  EXPECT_EQ(describe(broken, text), kErrBadStructure);
  ASSERT_EQ(errors.errors.size(), 1u);
  EXPECT_EQ(errors.errors[0].Code(), kErrBadStructure);
  EXPECT_EQ(errors.errors[0].Message().rfind("Error Adding mapped_role ('':'Foo'): ", 0), 0u)
      << errors.errors[0].Message();
  description::CosDocAttachErrorCollector(cos, nullptr);

  // With no tree root in the catalog, a root-typed P leads nowhere.
  const PDDoc untagged = Open(FlatPdf(
      1, "p", "", {"<</Type/StructTreeRoot/K 5 0 R/RoleMap<</Foo/H1>>>>", "<</S/Foo/P 4 0 R>>"}));
  const CPDFStructureElement orphan(untagged, CosDocGetObjByID(PDDocGetCosDoc(untagged), 5));
  EXPECT_TRUE(orphan.HasParent());
  EXPECT_EQ(orphan.GetParent(), nullptr);
  EXPECT_EQ(orphan.GetRoot(), nullptr);
}

// An entry of K that is neither an element, an MCID nor a reference is refused, and so is an MCID
// that names no page: the refusal is left in the document's log and raised, and the element's
// other kids are still reached. Where an element stands past a refused sibling is not known.
TEST_F(DocumentTest, AKidThatIsNoneOfTheKindsIsRefusedAndLogged) {
  const PDDoc doc = Open(FlatPdf(
      1, "p", "/StructTreeRoot 4 0 R",
      {"<</Type/StructTreeRoot/K 5 0 R>>",
       "<</S/Sect/P 4 0 R/K[(junk) /N 3.6 <</Type/MCR/MCID 3.9>> 0 6 0 R]>>", "<</S/P/P 5 0 R>>"}));
  const CosDoc cos = PDDocGetCosDoc(doc);
  const CPDFStructureElement section(doc, CosDocGetObjByID(cos, 5));
  ASSERT_EQ(section.GetNumKids(), 6);
  for (int32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const int32_t before = PDDocErrLogCount(doc);
    EXPECT_EQ(Try([&] { section.GetKid(i); }), kErrBadStructure);
    ASSERT_EQ(PDDocErrLogCount(doc), before + 1);
    const LoggedError logged = LoggedAt(doc, before);
    EXPECT_EQ(logged.code, kErrBadStructure);
    EXPECT_EQ(logged.text.rfind("HANDLER structure_nodes.cpp line ", 0), 0u) << logged.text;
    EXPECT_EQ(description::KidOrNone(section, i), nullptr);
  }
  const auto paragraph = section.GetKid(5);
  ASSERT_NE(paragraph, nullptr);
  EXPECT_EQ(paragraph->GetNodeKind(), CPDFStructure::kElement);
  // The first sibling's refusal is logged where the kid is made and where the index is sought.
  const int32_t before = PDDocErrLogCount(doc);
  EXPECT_EQ(Try([&] { static_cast<const CPDFStructureElement&>(*paragraph).GetIndexInParent(); }),
            kErrBadStructure);
  ASSERT_EQ(PDDocErrLogCount(doc), before + 2);
  for (int32_t i = before; i < before + 2; ++i) {
    const LoggedError logged = LoggedAt(doc, i);
    EXPECT_EQ(logged.code, kErrBadStructure);
    EXPECT_EQ(logged.text.rfind("HANDLER structure_nodes.cpp line ", 0), 0u) << logged.text;
  }
  PDDocClose(doc);
}

// An element counts its kids as the structure interface does: a K that is no array, dictionary
// or MCID names none.
TEST_F(DocumentTest, AnElementCountsOnlyTheKidsItsKCanName) {
  const struct {
    const char* k;
    int32_t kids;
  } cases[] = {{"(str)", 0}, {"/N", 0},        {"true", 0},  {"2.5", 0},
               {"[]", 0},    {"[(a) 0 1]", 3}, {"0", 1},     {"<</S/Span>>", 1},
               {"6 0 R", 1}, {"7 0 R", 2},     {"8 0 R", 0}, {"null", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.k);
    const PDDoc doc = Open(
        FlatPdf(1, "p", "/StructTreeRoot 4 0 R",
                {"<</Type/StructTreeRoot/K 5 0 R>>", std::string("<</S/P/P 4 0 R/K ") + c.k + ">>",
                 "<</S/Span/P 5 0 R>>", "[0 1]", "(indirect)"}));
    const CosObj element = CosDocGetObjByID(PDDocGetCosDoc(doc), 5);
    const CPDFStructureElement node(doc, element);
    EXPECT_EQ(node.GetNumKids(), c.kids);
    EXPECT_EQ(node.GetNumKids(), PDSElementGetNumKids(element));
    EXPECT_EQ(node.HasKids(), c.kids > 0);
    PDDocClose(doc);
  }
}

// An element that the structure interface refuses (it has no S) hands out no kids: counting
// them or asking for one raises the interface's error, as a walker over the interface would meet.
TEST_F(DocumentTest, AnElementWithoutItsTypeIsRefusedWithItsKids) {
  const PDDoc doc = Open(FlatPdf(
      1, "p", "/StructTreeRoot 4 0 R",
      {"<</Type/StructTreeRoot/K 5 0 R>>", "<</P 4 0 R/K[0 6 0 R]>>", "<</S/P/P 5 0 R/K 1>>"}));
  const CosObj element = CosDocGetObjByID(PDDocGetCosDoc(doc), 5);
  const CPDFStructureElement node(doc, element);
  EXPECT_EQ(Try([&] { PDSElementGetNumKids(element); }), kErrStructWrongParameter);
  EXPECT_EQ(Try([&] { node.GetNumKids(); }), kErrStructWrongParameter);
  EXPECT_EQ(Try([&] { node.GetKid(1); }), kErrStructWrongParameter);
  PDDocClose(doc);
}

TEST_F(DocumentTest, AnObjectReferenceLiesOnItsOwnPageElseOnItsElements) {
  const PDDoc doc = Open(MakePdf(
      {"<</Type/Catalog/Pages 2 0 R/StructTreeRoot 5 0 R>>",
       "<</Type/Pages/Count 2/Kids[3 0 R 4 0 R]>>",
       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>",
       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Annots[8 0 R 9 0 R]>>",
       "<</Type/StructTreeRoot/K[6 0 R 7 0 R]>>",
       "<</S/Link/P 5 0 R/K<</Type/OBJR/Obj 8 0 R/Pg 4 0 R>>>>",
       "<</S/Link/P 5 0 R/Pg 3 0 R/K[<</Type/OBJR/Obj 9 0 R>> <</Type/OBJR/Obj 9 0 R/Pg 4 0 R>>]>>",
       "<</Type/Annot/Subtype/Link/Rect[0 0 1 1]>>",
       "<</Type/Annot/Subtype/Link/Rect[0 0 2 2]>>"}));
  const CosDoc cos = PDDocGetCosDoc(doc);
  const struct {
    uint32_t element;
    int32_t kid;
    uint32_t page;
  } cases[] = {{6, 0, 1}, {7, 0, 0}, {7, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.element << " " << c.kid);
    const auto kid = CPDFStructureElement(doc, CosDocGetObjByID(cos, c.element)).GetKid(c.kid);
    ASSERT_EQ(kid->GetNodeKind(), CPDFStructure::kObjReference);
    EXPECT_EQ(kid->GetPageNumber(), c.page);
    EXPECT_EQ(kid->GetPageCosObj(), CosDocGetObjByID(cos, 3 + c.page));
  }
}

// Marked content found in the page's content, and marked content that the content lacks.
class MarkedContentNodesTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    doc_ = Open(MakePdf(
        {"<</Type/Catalog/Pages 2 0 R/StructTreeRoot 6 0 R>>",
         "<</Type/Pages/Count 1/Kids[3 0 R]>>",
         "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R/Resources<</Font<</F1 "
         "5 0 R>>>>>>",
         StreamObject("",
                      "/P <</MCID 0/Lang(de)>> BDC BT /F1 12 Tf 10 10 Td (Hi) Tj ET EMC "
                      "/Figure <</MCID 1>> BDC 0 0 5 5 re f EMC "
                      "/P <</MCID 2>> BDC 0 0 1 1 re f 0 0 2 2 re f EMC"),
         "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>",
         "<</Type/StructTreeRoot/K 7 0 R>>", "<</S/P/P 6 0 R/Pg 3 0 R/K[0 1 2 9]>>"}));
  }
  std::string Described(const CPDFStructure& node) const {
    const CosObj dict = CosNewDict(PDDocGetCosDoc(doc_), false, 10);
    node.Describe(description::CCosDict(dict));
    std::string text;
    description::CosObjToText(dict, text, 6, false, false, false, false);
    CosObjDestroy(dict);
    return text;
  }

  PDDoc doc_ = nullptr;
};

TEST_F(MarkedContentNodesTest, HoldTheirContainersAndDescribeThem) {
  const CPDFStructureRoot root(doc_);
  const auto paragraph = root.GetKid(0);
  ASSERT_EQ(paragraph->GetNumKids(), 4);
  const auto text = paragraph->GetKid(0);
  ASSERT_NE(text->GetContentElement(), nullptr);
  EXPECT_EQ(text->GetPageNumber(), 0u);
  EXPECT_TRUE(CosValue(text->GetDictionary()).IsDict());
  EXPECT_TRUE(static_cast<const description::CPDFStructureContent&>(*text).HasLanguage());
  std::string type;
  text->GetTypeText().GetUTF8(type);
  EXPECT_EQ(type, "PDEContainer");
  const struct {
    int32_t kid;
    const char* wanted;
  } cases[] = {
      {0, "/tag /P /MCID 0 /tags <</MCID 0 /Lang (de) >> /Text (Hi) >>"},
      {1, "/tag /Figure /MCID 1 /tags <</MCID 1 >> /Content_Type (PDEPath) >>"},
      // Two elements in the sequence: neither "Text" nor "Content_Type".
      {2, "/tag /P /MCID 2 /tags <</MCID 2 >> >>"},
  };
  for (const auto& c : cases) {
    std::string got = Described(*paragraph->GetKid(c.kid));
    std::erase_if(got, [](char ch) { return ch == '\t' || ch == '\n'; });
    EXPECT_NE(got.find(c.wanted), std::string::npos) << c.kid << ": " << got;
  }
  // The node keeps the page's content after the walk that made it has gone.
  std::shared_ptr<CPDFStructure> kept = CPDFStructureRoot(doc_).GetKid(0)->GetKid(0);
  EXPECT_NE(Described(*kept).find("/Text (Hi)"), std::string::npos);
}

// A property list named from the page's resources is described by its entries, in whichever
// document the description lies, and the file gains no object for it.
TEST_F(DocumentTest, MarkedContentDescribesANamedPropertyList) {
  const PDDoc doc = Open(MakePdf(
      {"<</Type/Catalog/Pages 2 0 R/StructTreeRoot 6 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R/Resources<</Font<</F1 5 "
       "0 R>>/Properties<</MC0 8 0 R>>>>>>",
       StreamObject("", "/P /MC0 BDC BT /F1 12 Tf 10 10 Td (Hi) Tj ET EMC"),
       "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>",
       "<</Type/StructTreeRoot/K 7 0 R>>", "<</S/P/P 6 0 R/Pg 3 0 R/K 0>>",
       "<</MCID 0/Lang(de)/Extra[1 2]/Layer 9 0 R>>", "<</Type/OCG/Name(L)>>"}));
  const CosDoc own = PDDocGetCosDoc(doc);
  const auto kid = CPDFStructureRoot(doc).GetKid(0)->GetKid(0);
  const description::CPDFDoc scratch;
  for (const CosDoc into : {PDDocGetCosDoc(scratch.Doc()), own}) {
    const int objects = IndirectObjectCount(into);
    const CosObj dict = CosNewDict(into, false, 10);
    kid->Describe(description::CCosDict(dict));
    const CosValue tags = CosDict(dict).Get(KSAtomFromString("tags"));
    ASSERT_TRUE(tags.IsDict());
    EXPECT_FALSE(tags.IsIndirect());
    std::string text;
    description::CosObjToText(tags.handle(), text, 6, false, false, false, false);
    std::erase_if(text, [](char c) { return c == '\t' || c == '\n'; });
    EXPECT_NE(text.find("/MCID 0 /Lang (de) /Extra [1 2]"), std::string::npos) << text;
    // A reference stays within one document and goes between two.
    EXPECT_EQ(text.find("/Layer  9 0 R") != std::string::npos, into == own) << text;
    CosObjDestroy(dict);
    EXPECT_EQ(IndirectObjectCount(into), objects);
  }
  PDDocClose(doc);
}

// Marked content that the content lacks is no kid: it is reported to the assert hook and left in
// the document's log, and the element's index passes over it. A question about associated files
// that fails is logged and raised.
TEST_F(MarkedContentNodesTest, WhatCannotBeFoundIsLogged) {
  const auto paragraph = CPDFStructureRoot(doc_).GetKid(0);
  ASSERT_NE(paragraph->GetKid(0), nullptr);
  EXPECT_EQ(PDDocErrLogCount(doc_), 0);
  {
    const HeardAsserts asserts;
    EXPECT_EQ(paragraph->GetKid(3), nullptr);
    EXPECT_EQ(asserts.heard(), std::vector<std::string>{"false"});
  }
  ASSERT_EQ(PDDocErrLogCount(doc_), 1);
  const LoggedError unfound = LoggedAt(doc_, 0);
  EXPECT_EQ(unfound.code, kErrBadStructure);
  EXPECT_EQ(unfound.text.rfind("HANDLER structure_nodes.cpp line ", 0), 0u) << unfound.text;
  // An element after it.
  PDSElement last = kCosNullObj;
  PDSElementCreate(doc_, &last);
  PDSElementInsertKid(paragraph->GetCosObj(), last, 3);
  EXPECT_EQ(CPDFStructureElement(doc_, last).GetIndexInParent(), 4);

  // An element node over what is no element.
  const CPDFStructureElement broken(doc_, CosNewInteger(PDDocGetCosDoc(doc_), false, 5));
  const KSErrorCode raised = Try([&] { broken.GetNumAssociatedFiles(); });
  ASSERT_NE(raised, kNoError);
  ASSERT_EQ(PDDocErrLogCount(doc_), 3);
  const LoggedError failed = LoggedAt(doc_, 2);
  EXPECT_EQ(failed.code, raised);
  EXPECT_EQ(failed.text.rfind("HANDLER structure_nodes.cpp line ", 0), 0u) << failed.text;
}

TEST_F(MarkedContentNodesTest, AFailedStepIsRecordedAndRaisedAgain) {
  description::CPDFErrorCollector errors;
  description::CosDocAttachErrorCollector(PDDocGetCosDoc(doc_), &errors);
  const CosDict element = CosDocGetObjByID(PDDocGetCosDoc(doc_), 7);
  // A class entry that is no name.
  const struct {
    KSAtom key;
    const char* message;
  } cases[] = {{atoms::C, "Error Adding Classes ('':'P'): "}};
  for (const auto& c : cases) {
    element.Put(c.key, CosValue(CosNewInteger(PDDocGetCosDoc(doc_), false, 5)));
    const CPDFStructureElement paragraph(doc_, element);
    const CosObj dict = CosNewDict(PDDocGetCosDoc(doc_), false, 10);
    const KSErrorCode failed = Try([&] { paragraph.Describe(description::CCosDict(dict)); });
    CosObjDestroy(dict);
    element.Remove(c.key);
    ASSERT_NE(failed, kNoError) << c.message;
    ASSERT_EQ(errors.errors.size(), 1u) << c.message;
    EXPECT_EQ(errors.errors[0].Code(), failed);
    EXPECT_EQ(errors.errors[0].Message().rfind(c.message, 0), 0u) << errors.errors[0].Message();
    errors.errors.clear();
  }
  description::CosDocAttachErrorCollector(PDDocGetCosDoc(doc_), nullptr);
}

}  // namespace
}  // namespace zolf::test
