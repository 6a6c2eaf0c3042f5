#include "document/catalog.h"
#include "document/trees/tree.h"
#include "structure/fixtures.h"
#include "structure/multi_value.h"
#include "zolf/content_elements.h"
#include "zolf/content_forms.h"
#include "zolf/page_content.h"
#include "zolf/page_edit.h"
#include "zolf/trees.h"

namespace zolf::test {
namespace {

std::string ParentTreeKeys(PDDoc doc) {
  std::string keys;
  PDNTreeEnum(FindRoot(doc->cos).Get(atoms::ParentTree), [&](CosValue key, CosValue) {
    keys += std::to_string(*key.AsInt());
    return true;
  });
  return keys;
}

TEST_F(StructureTest, DeletedPagesLeaveTheTree) {
  PDDocDeletePages(OpenTagged(), 0, 0, nullptr, nullptr);
  EXPECT_EQ(Show(doc_), "Doc(P(m1 s1) Link(o1))");
  EXPECT_EQ(ParentTreeKeys(doc_), "137");

  PDDocDeletePages(OpenTagged(), 1, 1, nullptr, nullptr);
  EXPECT_EQ(Show(OpenPath(SaveCopy(doc_))), "Doc(Sect(Head(m1)) P(m1) Link(o1))");
  EXPECT_EQ(ParentTreeKeys(doc_), "02");
}

// A page that a caller holds stays in the document, and so does what the tree says of it.
TEST_F(StructureTest, APageHeldThroughADeletionKeepsItsElements) {
  OpenTagged();
  {
    const SmartPDPage held(doc_, 1);
    EXPECT_RAISES(kErrPagesInUse, PDDocDeletePages(doc_, 0, 1, nullptr, nullptr));
  }
  EXPECT_EQ(PDDocGetNumPages(doc_), 1);
  EXPECT_EQ(Show(doc_), "Doc(P(m1 s1) Link(o1))");
  EXPECT_EQ(ParentTreeKeys(doc_), "137");
}

TEST_F(StructureTest, ReplacedPagesLeaveTheTree) {
  const PDDoc source = OpenTagged();
  PDDocReplacePages(OpenTagged(), 0, source, 1, 1, false, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(Show(doc_), "Doc(P(m2 s2) Link(o2))");
  EXPECT_FALSE(Object(kPage1).Has(atoms::StructParents));
}

TEST_F(StructureTest, InsertedPagesBringTheirOwnElements) {
  const PDDoc doc = PDDocCreate();
  InsertPages(doc, -1, OpenTagged(), 1, 1);
  EXPECT_TRUE(PDDocIsTagged(doc));
  EXPECT_EQ(Show(OpenPath(SaveCopy(doc))), "Doc(P(m1 s1) Link(o1))");

  InsertPages(doc_, -1, doc_, 0, 1);
  EXPECT_EQ(Show(doc_),
            "Doc(Sect(Head(m2)) P(m2 m3 s3) Link(o2 o3)) Doc(Sect(Head(m1)) P(m1) Link(o1))");
}

// An annotation's element counts though the annotation is on a page left behind.
TEST_F(StructureTest, InsertedPagesBringTheElementsOfEveryObject) {
  const PDDoc source = OpenTagged("", "",
                                  {"<</S/Figure/P 6 0 R/K<</Type/OBJR/Obj 15 0 R/Pg 3 0 R>>>>",
                                   "<</Subtype/Square/Rect[0 0 1 1]/StructParent 4>>"});
  CosDict(Object(kDoc)).FindArray(atoms::K).Append(Object(14));
  PDNumTreePut(Object(kRoot).Get(atoms::ParentTree), 4, Object(14));
  Object(kPage1).FindArray(atoms::Annots).Append(Object(15));
  const PDDoc doc = PDDocCreate();
  InsertPages(doc, -1, source, 1, 1);
  EXPECT_EQ(Show(OpenPath(SaveCopy(doc))), "Doc(P(m1 s1) Link(o1) Figure())");
}

// Content that names no page, itself or through its element, and a parent tree entry that is
// neither an element nor null are malformed: the rest is copied, and the insertion then fails.
TEST_F(StructureTest, PagelessContentAndStrayParentEntriesFailAnInsertion) {
  const struct {
    bool stray_entry;  // else an object reference with no page
    std::string shown;
  } cases[] = {{false, "Doc(P(m1 s1) Link(o1) Figure())"}, {true, "Doc(P(m1 s1) Link(o1))"}};
  for (const auto& [stray_entry, shown] : cases) {
    SCOPED_TRACE(shown);
    const PDDoc source = OpenTagged("", "",
                                    {"<</S/Figure/P 6 0 R/K<</Type/OBJR/Obj 15 0 R>>>>",
                                     "<</Subtype/Square/Rect[0 0 1 1]/StructParent 4>>"});
    if (stray_entry) {
      // The entry of the second page's key, 1.
      CosArray(Object(kRoot).FindDict(atoms::ParentTree).FindArray(atoms::Nums)[3])
          .Append(CosValue::Int(5));
    } else {
      CosDict(Object(kDoc)).FindArray(atoms::K).Append(Object(14));
      PDNumTreePut(Object(kRoot).Get(atoms::ParentTree), 4, Object(14));
      Object(kPage2).FindArray(atoms::Annots).Append(Object(15));
    }
    const PDDoc doc = PDDocCreate();
    EXPECT_RAISES(kErrBadStructure, InsertPages(doc, -1, source, 1, 1));
    EXPECT_EQ(PDDocGetNumPages(doc), 1);
    EXPECT_EQ(Show(doc), shown);
    if (!stray_entry) {
      // Nor does a whole document bring it along.
      EXPECT_RAISES(kErrBadStructure,
                    InsertPages(doc, -1, source, kPDAllPages, kPDAllPages, PDInsertFlagAll));
      EXPECT_EQ(PDDocGetNumPages(doc), 3);
    }
    PDDocClose(doc);
  }
}

// An element with no page of its own keeps none of its marked content, in part of a document or
// the whole, but is copied without error; a marked-content reference that names no page is
// malformed.
TEST_F(StructureTest, AnElementWithNoPageKeepsNoMarkedContent) {
  const struct {
    std::string kids;
    KSErrorCode error;
  } cases[] = {{"1", kNoError}, {"<</Type/MCR/MCID 1>>", kErrBadStructure}};
  for (const auto& [kids, error] : cases) {
    SCOPED_TRACE(kids);
    const PDDoc source = OpenTagged("", "", {"<</S/Span/P 6 0 R/K " + kids + ">>"});
    CosDict(Object(kDoc)).FindArray(atoms::K).Append(Object(14));
    // The second page's entry, of key 1.
    CosArray(Object(kRoot).FindDict(atoms::ParentTree).FindArray(atoms::Nums)[3])
        .Append(Object(14));
    for (const bool whole : {false, true}) {
      SCOPED_TRACE(whole);
      const PDDoc doc = PDDocCreate();
      EXPECT_EQ(Try([&] {
                  if (whole) {
                    InsertPages(doc, -1, source, kPDAllPages, kPDAllPages, PDInsertFlagAll);
                  } else {
                    InsertPages(doc, -1, source, 1, 1);
                  }
                }),
                error);
      const std::string shown = whole ? "Doc(Sect(Head(m1)) P(m1 m2 s2) Link(o1 o2) Span())"
                                      : "Doc(P(m1 s1) Link(o1) Span())";
      EXPECT_EQ(Show(OpenPath(SaveCopy(doc))), shown);
      PDDocClose(doc);
    }
  }
}

TEST_F(StructureTest, ClashingNamesAreRenamedWithTheirUsers) {
  const PDDoc source = OpenTagged("/RoleMap<</Head/H1/Doc/Document>>/ClassMap<</c<</O/Theirs>>>>",
                                  "/C/c/Lang(de)/E(long)/A<</O/Table/Headers[(h)]/X[[1]]>>");
  OpenTagged("/RoleMap<</Head/P/Doc/Document>>/ClassMap<</c<</O/Ours>>>>");
  InsertPages(doc_, 1, source, kPDAllPages, kPDAllPages, PDInsertFlagAll);

  const PDDoc merged = OpenPath(SaveCopy(doc_));
  EXPECT_EQ(Show(merged),
            "Doc(Sect(Head(m1)) P(m1 m2 s2) Link(o1 o2)) "
            "Doc(Sect(Head+1(m3)) P(m3 m4 s4) Link(o3 o4))");
  const CosDict root = FindRoot(merged->cos);
  EXPECT_TRUE(root.FindDict(atoms::RoleMap).HasName("Head+1", KSAtomFromString("H1")));
  const CosDict classes = root.FindDict(atoms::ClassMap);
  EXPECT_TRUE(classes.FindDict("c").HasName(atoms::O, KSAtomFromString("Ours")));
  EXPECT_TRUE(classes.FindDict("c+1").HasName(atoms::O, KSAtomFromString("Theirs")));

  PDSElement found;
  ASSERT_TRUE(PDSTreeRootGetElementFromID(root, "h+1", 3, &found));
  const CosDict head = found;
  EXPECT_TRUE(head.HasName(atoms::C, KSAtomFromString("c+1")));
  EXPECT_EQ(head.FindString(atoms::Lang), "de");
  EXPECT_EQ(head.FindString(atoms::E), "long");
  EXPECT_EQ(head.FindDict(atoms::A).FindArray("Headers")[0].AsString(), "h+1");
  EXPECT_EQ(CosArray(head.FindDict(atoms::A).FindArray("X")[0]).size(), 1);
}

// An attribute object written in place becomes one of its own in the copy, whether an element
// names it or, in a document that had no tree, a class of the class map.
TEST_F(StructureTest, CopiedAttributeObjectsStandAlone) {
  const PDDoc source = OpenTagged("/ClassMap<</c<</O/Layout/W 5>>/d[<</O/List>>14 0 R]>>",
                                  "/C/c/A<</O/Layout/H 1>>", {"<</O/Table/RowSpan 2>>"});
  for (const bool tagged : {false, true}) {
    const PDDoc doc = tagged ? Open(MakePdf({"<</Type/Catalog/Pages 2 0 R/StructTreeRoot 4 0 R>>",
                                             "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                                             "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]>>",
                                             "<</Type/StructTreeRoot>>"}))
                             : PDDocCreate();
    InsertPages(doc, -1, source, 0, 1);
    const CosDict root = FindRoot(OpenPath(SaveCopy(doc))->cos);
    PDSElement found;
    ASSERT_TRUE(PDSTreeRootGetElementFromID(root, "h", 1, &found));
    const CosValue attributes = CosDict(found).Get(atoms::A);
    EXPECT_TRUE(attributes.IsIndirect()) << tagged;
    EXPECT_EQ(CosDict(attributes).FindInt(KSAtomFromString("H")), 1);
    const CosDict classes = root.FindDict(atoms::ClassMap);
    EXPECT_EQ(classes.FindDict("c").FindInt(KSAtomFromString("W")), 5);
    const CosArray list = classes.FindArray("d");
    ASSERT_EQ(list.size(), 2);
    EXPECT_TRUE(list[1].IsIndirect());
    // A tree of its own keeps the class map's values as they are written.
    EXPECT_NE(classes.Get("c").IsIndirect(), tagged);
    EXPECT_NE(list[0].IsIndirect(), tagged);
  }
}

TEST_F(StructureTest, DamageIsReportedAfterTheRestIsCopied) {
  OpenTagged("", "/Alt 5");
  KidsOf(Object(kHead)).Append(Object(kDoc));
  const PDDoc doc = PDDocCreate();
  EXPECT_RAISES(kErrBadStructure,
                InsertPages(doc, -1, doc_, kPDAllPages, kPDAllPages, PDInsertFlagAll));
  EXPECT_EQ(Show(doc), "Doc(Sect(Head(m1)) P(m1 m2 s2) Link(o1 o2))");
}

// A number in /A or /C is a revision only where it follows a value of an array; any other is
// malformed, and the rest of the element is still copied.
TEST_F(StructureTest, ANumberStandingForAnAttributeOrClassFailsAnInsertion) {
  const struct {
    std::string head_entries;
    KSErrorCode error;
    int32_t attributes;  // kept in the copy
    std::string classes;
  } cases[] = {
      {"/C 5", kErrBadStructure, 0, ""},
      {"/A 5/C/c", kErrBadStructure, 0, "c"},
      {"/A[5]/C[/c 0]", kErrBadStructure, 0, "c"},
      {"/A[<</O/Layout>>0 1]/C[3/c]", kErrBadStructure, 1, "c"},
      {"/A[<</O/Layout>>0<</O/List>>2]/C[/c/d 0/e 1]", kNoError, 1, "cd"},
  };
  for (const auto& [head_entries, error, attributes, classes] : cases) {
    SCOPED_TRACE(head_entries);
    const PDDoc source = OpenTagged("", head_entries);
    const PDDoc doc = PDDocCreate();
    EXPECT_EQ(Try([&, source] { InsertPages(doc, -1, source, 0, 1); }), error);
    EXPECT_EQ(PDDocGetNumPages(doc), 1);
    const PDDoc saved = OpenPath(SaveCopy(doc));
    EXPECT_EQ(Show(saved), "Doc(Sect(Head(m1)) P(m1) Link(o1))");
    PDSElement found;
    ASSERT_TRUE(PDSTreeRootGetElementFromID(FindRoot(saved->cos), "h", 1, &found));
    EXPECT_EQ(MultiValue(found, atoms::A).size(), attributes);
    std::string names;
    for (const CosValue name : MultiValue(found, atoms::C).Values()) {
      names += name.AsCosName()->Text();
    }
    EXPECT_EQ(names, classes);
    PDDocClose(doc);
  }
}

// An element whose parent chain breaks before the root, or a page whose parent tree names an
// element that the tree does not hold, is damage: what can be copied is, and the insertion
// succeeds, whole document or not.
TEST_F(StructureTest, BrokenParentChainsCostOnlyWhatTheyCut) {
  const struct {
    bool parent_goes;  // else Doc no longer lists Sect
    std::string shown;
  } cases[] = {{true, "Doc(Sect(Head(m1)) P(m1) Link(o1))"}, {false, "Doc(P(m1) Link(o1))"}};
  for (const auto& [parent_goes, shown] : cases) {
    SCOPED_TRACE(shown);
    OpenTagged();
    if (parent_goes) {
      Object(kSect).Remove(atoms::P);
    } else {
      CosArray(Object(kDoc).Get(atoms::K)).RemoveAt(0);
    }
    const PDDoc doc = PDDocCreate();
    EXPECT_EQ(Try([&] { InsertPages(doc, -1, doc_, 0, 1); }), kNoError);
    EXPECT_EQ(PDDocGetNumPages(doc), 1);
    EXPECT_EQ(Show(doc), shown);
    EXPECT_EQ(Try([&] { InsertPages(doc, -1, doc_, kPDAllPages, kPDAllPages, PDInsertFlagAll); }),
              kNoError);
    EXPECT_EQ(PDDocGetNumPages(doc), 3);
    PDDocClose(doc);
  }
}

// A page placed as a form is copied in and goes again; damaged tags go with the copy, and the
// page is placed all the same.
TEST_F(StructureTest, APagePlacedAsAFormLeavesNoCopyForItsDamagedTags) {
  OpenTagged();
  Object(kSect).Remove(atoms::P);
  const PDDoc sheets = PDDocCreate();
  const KSFixedRect media{0, 100 << 16, 100 << 16, 0};
  const PDPage sheet = PDDocCreatePage(sheets, -1, media);
  const PDEContent content = PDPageAcquirePDEContent(sheet, nullptr);
  const PDPage page = PDDocAcquirePage(doc_, 0);
  EXPECT_EQ(Try([&] {
              PDEContentAddPage(content, -1, PDDocGetCosDoc(sheets), page, nullptr, nullptr, 0,
                                nullptr);
            }),
            kNoError);
  EXPECT_EQ(PDEContentGetNumElems(content), 1);
  EXPECT_EQ(PDDocGetNumPages(sheets), 1);
  PDPageRelease(page);
  PDPageReleasePDEContent(sheet, nullptr);
  PDPageRelease(sheet);
  PDDocClose(sheets);
}

}  // namespace
}  // namespace zolf::test
