// Edge cases of the structure interface: kids, texts, attribute objects, the parent tree, user
// properties, associated files, the page cache and the point set.
#include "document/document.h"
#include "document/flags.h"
#include "document/linearized_reader.h"
#include "document/trees/tree.h"
#include "runtime/host_memory.h"
#include "structure/attributes.h"
#include "structure/fixtures.h"
#include "structure/model_tree.h"
#include "structure/page_structure.h"
#include "structure/per_page_cache.h"
#include "structure/point_set.h"
#include "structure/user_properties.h"
#include "support/failing_allocator.h"
#include "support/ready_reader.h"
#include "values/text/text_ptr.h"
#include "zolf/content_elements.h"
#include "zolf/page.h"
#include "zolf/page_content.h"
#include "zolf/structure.h"

namespace zolf::test {
namespace {

// Opens small generated PDFs, calls the structure interface on them, and checks both what the
// calls return and what they leave in the document's dictionaries. OpenTagged builds a ready
// tagged document and numbers the extra objects it is given from 14, so Object(14) is the first of
// them; MakePdf numbers its objects from 1. Object reads from the fixture's doc_, which therefore
// has to be opened first. Many outputs are preset to a value that the call should not give, so
// that an untouched output can be told from a written one. Export, NoteWalked and Count turn
// streams and callbacks into values that a test can compare.
KSAtom Atom(const char* text) { return KSAtomFromString(text); }

TEST_F(StructureTest, IntegerKids) {
  // A single integer kid with a page, and without one: the kid output is left alone.
  OpenTagged("", "", {"<</S/P/Pg 3 0 R/K 3>>", "<</S/P/K 3>>"});
  EXPECT_EQ(PDSElementGetNumKids(Object(14)), 1);
  // The kid starts as the root, so the check below can tell an untouched output from one that was
  // set to null.
  CosObj kid = Object(kRoot), page = kCosNullObj;
  int32_t mcid = -1;
  EXPECT_EQ(PDSElementGetKidEx(Object(14), 0, &kid, &mcid, nullptr, &page), atoms::MC);
  EXPECT_EQ(kid, Object(kRoot).handle());
  EXPECT_EQ(mcid, 3);
  EXPECT_EQ(page, Object(3).handle());
  // Index 1 is one past the only kid. Element 15 does have a kid 0, but no Pg that would say which
  // page the identifier belongs to.
  EXPECT_RAISES(kErrBadStructure, PDSElementGetKid(Object(14), 1, &kid, nullptr, &page));
  EXPECT_RAISES(kErrBadStructure, PDSElementGetKid(Object(15), 0, &kid, nullptr, &page));
}

// Marked-content identifiers and parent tree keys are integers: a real names nothing, rather than
// the content or element of the integer nearest to it.
TEST_F(StructureTest, RealIdentifiersAndKeysNameNothing) {
  // The reals are chosen to lie beside integers in use: 1.9 would round to the 2 of the next kid,
  // and 0.4 would round to key 0.
  OpenTagged("", "",
             {"<</S/Span/Pg 3 0 R/K[<</Type/MCR/MCID 1.9>> <</Type/MCR/MCID 2>>]>>",
              "<</Subtype/Link/Rect[0 0 1 1]/StructParent 2.4>>",
              StreamObject("/Subtype/Form/BBox[0 0 1 1]/StructParents 0.6", ""),
              "<</Subtype/Link/Rect[0 0 1 1]/StructParent 0.4>>"});
  CosObj kid = kCosNullObj, page = kCosNullObj;
  int32_t mcid = -1;
  EXPECT_RAISES(kErrBadStructure, PDSElementGetKidEx(Object(14), 0, &kid, &mcid, nullptr, &page));
  // The failed call must leave the identifier as it was.
  EXPECT_EQ(mcid, -1);
  EXPECT_EQ(PDSElementGetKidEx(Object(14), 1, &kid, &mcid, nullptr, &page), atoms::MC);
  EXPECT_EQ(mcid, 2);
  PDSElement parent = kCosNullObj;
  EXPECT_RAISES(kErrBadStructure, PDSOBJGetParent(Object(15), &parent));
  EXPECT_RAISES(kErrBadStructure, PDSMCIDGetParent(0, Object(16), &parent));
  EXPECT_EQ(parent, kCosNullObj);
  // The entry of the key that a real would round to stays with its own holder.
  PDSElementReplaceKidOBJ(Object(kLink), Object(kNote2), Object(17), Object(kPage2));
  // The real 0.4 gives way to an integer key, and looking up that key must lead back to the link
  // element. Had 0.4 been taken for 0, the link would have replaced the page's array of parents,
  // which the last check reads.
  EXPECT_TRUE(Object(17).Get(atoms::StructParent).IsInteger());
  EXPECT_EQ(FindParentTreeEntry(Object(17), atoms::StructParent), Object(kLink));
  EXPECT_EQ(CosArray(FindParentTreeEntry(Object(kPage1), atoms::StructParents))[0], Object(kHead));
}

TEST_F(StructureTest, InsertingAndRemovingElementKids) {
  // Element 14 starts with a bare dictionary as its K rather than an array; 16 and 17 hang nowhere
  // yet.
  OpenTagged("", "", {"<</S/Div/K 15 0 R>>", "<</S/Span/P 14 0 R>>", "<</S/Span>>", "<</S/Span>>"});
  // A position past the end appends: with one kid present, 5 gives 15, 16, and K becomes an array.
  PDSElementInsertKid(Object(14), Object(16), 5);
  EXPECT_EQ(KidsOf(Object(14))[1], Object(16));
  EXPECT_EQ(KidsOf(Object(14)).size(), 2);
  // The position names the kid to insert after. So -1 means before the first, which gives 17, 15,
  // 16 below, while -2 is refused and changes nothing.
  EXPECT_RAISES(kErrStructWrongParameter, PDSElementInsertKid(Object(14), Object(17), -2));
  EXPECT_EQ(KidsOf(Object(14)).size(), 2);
  PDSElementInsertKid(Object(14), Object(17), -1);
  EXPECT_EQ(KidsOf(Object(14))[0], Object(17));
  // An element that this parent already lists is refused, and so is the tree root.
  EXPECT_RAISES(kErrStructWrongParameter, PDSElementInsertKid(Object(14), Object(15), 0));
  EXPECT_RAISES(kErrStructWrongParameter, PDSElementInsertKid(Object(14), Object(kRoot), 0));
  PDSElementRemoveKid(Object(14), Object(17));
  PDSElementRemoveKid(Object(14), Object(16));
  // With only 15 left, K goes back from an array to the bare dictionary.
  EXPECT_TRUE(Object(14).Get(atoms::K).IsDict());
  // The head's only kid is marked content 0. Removing the last kid takes K away, and Pg with it.
  PDSElementRemoveKid(Object(kHead), CosValue::Int(0));
  EXPECT_FALSE(Object(kHead).Has(atoms::K));
  EXPECT_FALSE(Object(kHead).Has(atoms::Pg));
}

TEST_F(StructureTest, TextsFlagsAndIdentifiers) {
  OpenTagged("", "", {"<</S/Span/Alt(x)>>"});
  PDSElement fresh;
  PDSElementCreate(doc_, &fresh);
  // A new element has no type, and asking for one raises until it is set.
  EXPECT_NE(Try([&] { PDSElementGetType(fresh); }), kNoError);
  PDSElementSetType(fresh, Atom("P"));
  EXPECT_EQ(PDSElementGetType(fresh), Atom("P"));
  PDSElementSetAltKSText(fresh, TextFromUtf8("").get());
  // An empty text still counts as present; only its length is 0.
  EXPECT_TRUE(PDSElementHasAlt(fresh));
  EXPECT_EQ(PDSElementGetAlt(fresh, nullptr), 0);
  PDSElementSetTitleKSText(fresh, TextFromUtf8("é✓").get());
  // The title comes out as UTF-16 with its byte order mark: 2 bytes for FE FF, then 2 for each of
  // the two characters, 6 in all. A null buffer asks for the length alone.
  EXPECT_EQ(PDSElementGetTitle(fresh, nullptr), 2 + 4);
  char buf[16] = {};
  PDSElementGetTitle(fresh, buf);
  EXPECT_EQ(std::string(buf, 2), "\xFE\xFF");
  const uint32_t before = PDDocGetAllFlags(doc_);
  PDSElementSetAlt(fresh, "a", 1);  // was empty
  // Compared with the earlier flags rather than with zero, since only a change made by this call
  // matters. Replacing an empty text leaves the bit alone; replacing the x of element 14 below
  // sets it.
  EXPECT_EQ(PDDocGetAllFlags(doc_) & 0x400000, before & 0x400000);
  PDSElementSetAlt(Object(14), "b", 1);
  EXPECT_NE(PDDocGetAllFlags(doc_) & 0x400000, 0u);
  // IDs
  PDSElementSetID(fresh, "q", 1);
  // An ID in use is refused even when the element that holds it is the one asking.
  EXPECT_RAISES(kErrStructDuplicateName, PDSElementSetID(fresh, "q", 1));
  PDSElementSetID(fresh, "r", 1);
  PDSElement found;
  // Giving the element a new ID does not take the old one out of the lookup: both q and r are
  // found, although the element itself reports just r.
  EXPECT_TRUE(PDSTreeRootGetElementFromID(Object(kRoot), "q", 1, &found));
  EXPECT_TRUE(PDSTreeRootGetElementFromID(Object(kRoot), "r", 1, &found));
  char id[4] = {};
  EXPECT_EQ(PDSElementGetID(fresh, id), 1);
  EXPECT_EQ(id[0], 'r');
  // parent of top-level
  PDSElement parent = Object(kRoot);
  KSBool is_root = false;
  PDSElementGetParent(Object(kDoc), &parent, &is_root);
  EXPECT_EQ(parent, kCosNullObj);
  EXPECT_TRUE(is_root);
}

TEST_F(StructureTest, TreesWithoutIDsAndFirstPages) {
  doc_ = Open(MakePdf({"<</Type/Catalog/Pages 2 0 R/StructTreeRoot 4 0 R>>",
                       "<</Type/Pages/Count 1/Kids[3 0 R]>>", "<</Type/Page/Parent 2 0 R>>",
                       "<</Type/StructTreeRoot/K 5 0 R>>", "<</S/Div/P 4 0 R/K[6 0 R 0]/Pg 3 0 R>>",
                       "<</S/Span/P 5 0 R>>"}));
  PDSElement found;
  // A root with no ID tree answers that nothing was found and does not raise.
  EXPECT_FALSE(PDSTreeRootGetElementFromID(Object(4), "q", 1, &found));
  KSAtom kind = 0;
  // The first kid, element 6, has neither page nor content, so the search moves on to the integer
  // kid 0. That one lies on the page in element 5's own Pg, object 3.
  EXPECT_EQ(PDSElementGetFirstPage(Object(5), &kind, nullptr, nullptr), Object(3).handle());
  EXPECT_EQ(kind, atoms::MC);
}

TEST_F(StructureTest, AttributeObjectsClassesAndRoles) {
  // Objects 15 and 16 are plain attribute dictionaries and 17 is a stream. In an A array an
  // integer after an attribute object is its revision: element 18 holds 15 at revision 3, 16 with
  // none, and 15 again at revision 1.
  OpenTagged(
      "/ClassMap<</s 17 0 R/d 15 0 R/two[15 0 R 16 0 R]/d2 15 0 R/d3 15 0 R/d4 15 0 R/three[16 0 R "
      "15 0 R]>>/RoleMap<</A/B/B/C>>",
      "",
      {"<</S/P/R 2>>", "<</O/X>>", "<</O/Y>>", StreamObject("/O/Z", ""),
       "<</S/P/A[15 0 R 3 16 0 R 15 0 R 1]>>", "<</S/P/A 17 0 R/C/c>>",
       "<</S/P/A[17 0 R 15 0 R]>>"});
  const CosDict e = Object(14);
  PDSElementAddAttrObj(e, Object(15));
  // The element's own revision, R 2, is stored after each added object, so the array grows by two:
  // 15, 2 and then 15, 2, 16, 2.
  EXPECT_EQ(e.Get(atoms::A).AsArray().size(), 2);
  PDSElementAddAttrObj(e, Object(16));
  EXPECT_EQ(e.Get(atoms::A).AsArray().size(), 4);
  PDSAttrObj got;
  // The index counts attribute objects, not array slots: index 1 is object 16 in slot 2. The
  // return value is its revision, and -1 says that the array has no such object.
  EXPECT_EQ(PDSElementGetAttrObj(e, 1, &got), 2);
  EXPECT_EQ(got, Object(16).handle());
  EXPECT_EQ(PDSElementGetAttrObj(e, 2, &got), -1);
  // single A
  EXPECT_RAISES(kErrStructMissingField, PDSElementGetAttrObj(Object(19), 1, &got));
  KSAtom cls = 0;
  // Classes differ again: past a single class the answer is -1, and only an element with no C at
  // all raises.
  EXPECT_EQ(PDSElementGetClass(Object(19), 1, &cls), -1);
  EXPECT_RAISES(kErrStructMissingField, PDSElementGetClass(Object(14), 0, &cls));
  EXPECT_EQ(PDSElementGetNumAttrObjs(Object(19)), 1);  // a single stream counts
  EXPECT_EQ(PDSElementGetNumAttrObjs(Object(20)), 1);  // in an array it does not
  // The stream in slot 0 is skipped, so index 0 is the dictionary 15, whose revision is 0 as no
  // integer follows it.
  EXPECT_EQ(PDSElementGetAttrObj(Object(20), 0, &got), 0);
  EXPECT_EQ(got, Object(15).handle());
  // A stream in an array is never one of the attribute objects, so each addition appends it.
  for (int twice = 0; twice < 2; ++twice) PDSElementAddAttrObj(Object(20), Object(17));
  // Object 15 is already in the array and is not added again. From 17, 15 the two streams make
  // four entries, with no revisions between them since element 20 has no R.
  PDSElementAddAttrObj(Object(20), Object(15));
  const CosArray grown = Object(20).Get(atoms::A).AsArray();
  ASSERT_EQ(grown.size(), 4);
  EXPECT_EQ(grown[2], Object(17));
  EXPECT_EQ(grown[3], Object(17));
  // removal
  PDSElementRemoveAttrObj(Object(18), Object(15));
  EXPECT_EQ(Object(18).Get(atoms::A).AsArray().size(), 1);
  EXPECT_EQ(Object(18).Get(atoms::A).AsArray()[0], Object(16));
  // class map
  const CosDict classes = Object(kRoot).Get(atoms::ClassMap);
  // Class s holds a stream, to which no further attribute object can be added.
  EXPECT_RAISES(kErrBadStructure,
                PDSClassMapAddAttrObj(classes, KSAtomFromString("s"), Object(16)));
  // Adding the object that the class already holds leaves a bare dictionary, not an array of two.
  PDSClassMapAddAttrObj(classes, KSAtomFromString("d"), Object(15));
  EXPECT_TRUE(classes.Get(KSAtomFromString("d")).IsDict());
  // For a class with a single dictionary the index is not held against its size: 5 still gives
  // that dictionary.
  PDSClassMapGetAttrObj(classes, KSAtomFromString("d"), 5, &got);
  EXPECT_EQ(got, Object(15).handle());
  // The atom -1 stands for all classes. The walk raises as long as s holds a stream, so s has to
  // go before the same call can succeed.
  EXPECT_RAISES(kErrBadStructure,
                PDSClassMapRemoveAttrObj(classes, static_cast<KSAtom>(-1), Object(15)));
  PDSClassMapRemoveClass(classes, KSAtomFromString("s"));
  PDSClassMapRemoveAttrObj(classes, static_cast<KSAtom>(-1), Object(15));
  // Of the six classes left, d, d2, d3 and d4 held nothing but 15 and vanish within one call. The
  // classes two and three each shrink to object 16, no longer in an array.
  EXPECT_EQ(classes.Count(), 2);
  EXPECT_FALSE(classes.Has(KSAtomFromString("d")));
  EXPECT_EQ(classes.Get(KSAtomFromString("two")), Object(16));
  // role map
  const CosDict roles = Object(kRoot).Get(atoms::RoleMap);
  // The map leads from A to B and from B to C. It is followed in that direction only.
  EXPECT_TRUE(PDSRoleMapDoesMap(roles, atoms::A, atoms::B));
  EXPECT_FALSE(PDSRoleMapDoesMap(roles, atoms::C, atoms::A));
  // Repeating an existing mapping is accepted; giving A another target is not.
  PDSRoleMapMap(roles, atoms::A, atoms::B);
  EXPECT_RAISES(kErrStructDuplicateName, PDSRoleMapMap(roles, atoms::A, atoms::C));
  EXPECT_EQ(PDSRoleMapGetDirectMap(roles, atoms::C), static_cast<KSAtom>(-1));
  // Drops B's own mapping to C, while A still maps to B. Removing by target B then empties the
  // map.
  PDSRoleMapUnMapSrc(roles, atoms::B, false);
  EXPECT_EQ(PDSRoleMapGetDirectMap(roles, atoms::A), atoms::B);
  PDSRoleMapUnMapDst(roles, atoms::B);
  EXPECT_EQ(roles.Count(), 0);
  // A value that is no name is refused before anything is removed.
  roles.PutName(atoms::A, atoms::C);
  roles.Put(atoms::B, CosValue::Int(1));
  // A does map to C and could be removed, but B's integer value makes the whole call fail, so A's
  // mapping must still be there.
  EXPECT_RAISES(kErrExpectedName, PDSRoleMapUnMapDst(roles, atoms::C));
  EXPECT_EQ(PDSRoleMapGetDirectMap(roles, atoms::A), atoms::C);
}

TEST_F(StructureTest, ObjectReferencesAndParentTreeKeys) {
  OpenTagged("", "", {"<</Subtype/Text>>", "<</Subtype/Text>>", "<</S/P/Pg 3 0 R>>"});
  // greatest key 7, no next key
  EXPECT_EQ(PDSParentTreeAppend(Object(kRoot), Object(kDoc)), 8);
  EXPECT_EQ(Object(kRoot).FindInt(atoms::ParentTreeNextKey), 9);
  // Without a counter, a tree whose greatest key cannot be read gives out no key.
  const CosArray pairs = Object(kRoot).FindDict(atoms::ParentTree).FindArray(atoms::Nums);
  // Nums alternates keys and values, so these two entries form one pair, whose key is a string.
  pairs.Append(CosValue::NewString(pairs.Doc(), "k"));
  pairs.Append(Object(kDoc));
  Object(kRoot).Remove(atoms::ParentTreeNextKey);
  EXPECT_RAISES(kErrBadStructure, PDSParentTreeAppend(Object(kRoot), Object(kDoc)));
  // Reading an integer key still works with the bad pair at the end.
  EXPECT_TRUE(PDNTreeGetEntry(Object(kRoot).FindDict(atoms::ParentTree), 0)->IsArray());
  // Takes the bad pair off again and restores the counter, which the insertions below rely on for
  // fresh keys.
  pairs.Resize(pairs.size() - 2);
  Object(kRoot).PutInt(atoms::ParentTreeNextKey, 9);
  // An object on the element's own page gets a reference without Pg; the next one, on another
  // page, has to name its page.
  PDSElementInsertOBJAsKid(Object(16), Object(kPage1), Object(14), -1);
  EXPECT_FALSE(CosDict(KidsOf(Object(16))[0]).Has(atoms::Pg));
  PDSElementInsertOBJAsKid(Object(16), Object(kPage2), Object(15), 0);
  EXPECT_TRUE(CosDict(KidsOf(Object(16))[1]).Has(atoms::Pg));
  // Removing an object that the element does not refer to changes nothing and does not raise.
  PDSElementRemoveKidOBJ(Object(16), Object(kNote1));
  EXPECT_EQ(KidsOf(Object(16)).size(), 2);
  PDSElement parent;
  EXPECT_RAISES(kErrBadStructure, PDSOBJGetParent(Object(kDoc), &parent));
  // Object 14 had no key of its own when the file was opened; the insertion above gave it the one
  // that this lookup goes by.
  PDSOBJGetParent(Object(14), &parent);
  EXPECT_EQ(parent, Object(16).handle());
  PDPage page = PDDocAcquirePage(doc_, 0);
  EXPECT_TRUE(PDSPageHasStructure(page));
  PDPageRelease(page);
}

TEST_F(StructureTest, FirstMarkedContentMakesTheParentTree) {
  // The page has marked content, but without an identifier, and the catalog names no structure
  // tree.
  doc_ = Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                       "<</Type/Page/Parent 2 0 R/Contents 4 0 R>>",
                       StreamObject("", "/P <<>> BDC 0 0 1 1 re f EMC")}));
  PDPage page = PDDocAcquirePage(doc_, 0);
  EXPECT_FALSE(PDSPageHasStructure(page));
  PDSTreeRoot root;
  PDDocCreateStructTreeRoot(doc_, &root);
  PDSElement element;
  PDSElementCreate(doc_, &element);
  PDSElementSetType(element, KSAtomFromString("P"));
  PDSTreeRootInsertKid(root, element, -1);
  PDEContent content = PDPageAcquirePDEContent(page, nullptr);
  // The container belongs to the acquired content, so the content is released only after the last
  // use of it, and the page after that.
  void* container = PDEContentGetElem(content, 0);
  PDSElementInsertMCAsKid(element, Object(3), container, -1);
  // The first use of an empty tree starts each count at zero: the page takes key 0, the next key
  // becomes 1, and the content gets identifier 0.
  EXPECT_EQ(Object(3).FindInt(atoms::StructParents), 0);
  EXPECT_EQ(CosDict(root).FindInt(atoms::ParentTreeNextKey), 1);
  EXPECT_EQ(PDSMCGetMCID(container), 0);
  PDPageReleasePDEContent(page, nullptr);
  PDPageRelease(page);
}

// Returns the exported XML as a string. The write callback appends each block to the string passed
// as its client data and returns the full count, which reports the block as taken. The stream is
// closed before the string is returned, so that nothing it might still hold is left out.
std::string Export(CosObj element, bool whole, bool hidden, bool expand) {
  std::string xml;
  const KSStm out = KSProcStmWrOpen(
      [](char* bytes, int32_t count, void* text) {
        static_cast<std::string*>(text)->append(bytes, count);
        return count;
      },
      nullptr, &xml);
  PDSElementExportUserPropertiesXML(element, whole, hidden, expand, nullptr, out);
  KSStmClose(out);
  return xml;
}

TEST_F(StructureTest, UserPropertiesExport) {
  // The head names three classes, of which the class map defines only c3; the two unknown ones
  // must not stop the export. Its own property x is hidden, and its title has characters that XML
  // needs escaped.
  OpenTagged("/ClassMap<</c3<</O/UserProperties/P[<</N(k)/V 3>>]>>>>",
             "/C[/c1/c2/c3]/T(a\"&b)/A<</O/UserProperties/P[<</N(x)/V(1)/H true>>]>>");
  // The document as a whole answers no even though one of its elements has user properties.
  EXPECT_FALSE(PDDocHasUserProperties(doc_));
  EXPECT_TRUE(PDSElementHasUserProperties(Object(kHead)));
  const std::string plain = Export(Object(kHead), false, false, true);
  EXPECT_NE(plain.find("a&quot;&amp;b"), std::string::npos) << plain;
  // With expand set, property k of class c3 is written out and no class is mentioned. Without it,
  // the export below has a class definition instead.
  EXPECT_NE(plain.find("\"k\""), std::string::npos) << plain;
  EXPECT_EQ(plain.find("Class"), std::string::npos) << plain;
  const std::string hidden = Export(Object(kHead), false, true, false);
  EXPECT_NE(hidden.find("Hidden=\"true\""), std::string::npos) << hidden;
  EXPECT_NE(hidden.find("ClassDefinition"), std::string::npos) << hidden;
}

// An element is named by its title when it has one, also without a type: one that has neither
// gets no tag of its own, but takes its level, below which its kids are still written.
TEST_F(StructureTest, UserPropertiesExportNamesAnElementByItsTitle) {
  const std::string properties = "/A<</O/UserProperties/P[<</N(w)/V 2>>]>>";
  // A chain below the head: 14 has a title and no type, 15 has neither, 16 has a type. Each has
  // the property w, so each would be written if it had a name.
  OpenTagged(
      "", properties,
      {"<</T(Titled)/P 8 0 R" + properties + "/K 15 0 R>>",
       "<</P 14 0 R" + properties + "/K 16 0 R>>", "<</S/Part/P 15 0 R" + properties + ">>"});
  Object(kHead).Put(atoms::K, CosArray::New(doc_->cos, {CosValue::Int(0), Object(14)}));
  for (const bool whole : {true, false}) {
    const std::string xml = Export(Object(kHead), whole, false, true);
    // Element 15 shows only as a gap: Titled's tag is indented by two tabs and Part's by four, and
    // the property of 15 itself is not written.
    EXPECT_EQ(xml,
              "<ModelTree Version = \"1.0\">\n"
              "\t<Element Name=\"Head\">\n"
              "\t\t<Property Name=\"w\" Value=\"2\" Type=\"Integer\"/>\n"
              "\t\t<Element Name=\"Titled\">\n"
              "\t\t\t<Property Name=\"w\" Value=\"2\" Type=\"Integer\"/>\n"
              "\t\t\t\t<Element Name=\"Part\">\n"
              "\t\t\t\t\t<Property Name=\"w\" Value=\"2\" Type=\"Integer\"/>\n"
              "\t\t\t\t</Element>\n"
              "\t\t</Element>\n"
              "\t</Element>\n"
              "</ModelTree>")
        << whole;
  }
}

// Class definitions follow the order of the class names' atoms, not of their texts.
TEST_F(StructureTest, UserPropertiesExportDefinesClassesInAtomOrder) {
  // The atom for Zulu is made first and so gets the lower number. Should either name be used
  // anywhere earlier in the process, that order could turn round, which the assertion catches.
  const KSAtom later_letter = Atom("ModelTreeClassZulu");
  const KSAtom earlier_letter = Atom("ModelTreeClassAlpha");
  ASSERT_LT(later_letter, earlier_letter);
  // Both the class map and the head's C list Alpha first, so neither order of listing could
  // explain Zulu coming first.
  OpenTagged(
      "/ClassMap<</ModelTreeClassAlpha<</O/UserProperties/P[<</N(a)/V 1>>]>>"
      "/ModelTreeClassZulu<</O/UserProperties/P[<</N(z)/V 2>>]>>>>",
      "/C[/ModelTreeClassAlpha/ModelTreeClassZulu]");
  const std::string xml = Export(Object(kHead), false, false, false);
  const size_t zulu = xml.find("<ClassDefinition Name=\"ModelTreeClassZulu\">");
  const size_t alpha = xml.find("<ClassDefinition Name=\"ModelTreeClassAlpha\">");
  // Both have to be found before they are compared, since npos is the greatest value and would
  // pass for a late position.
  ASSERT_NE(zulu, std::string::npos) << xml;
  ASSERT_NE(alpha, std::string::npos) << xml;
  EXPECT_LT(zulu, alpha) << xml;
}

// A kid that its parent lists twice is written twice. Elements that are each other's parent are
// each written, but the one met again is not entered again.
TEST_F(StructureTest, UserPropertiesExportWritesEachListing) {
  const std::string properties = "/A<</O/UserProperties/P[<</N(w)/V 2>>]>>";
  // Two separate shapes: 14 with its kid 15, and the ring of 16 and 17, each of which is both
  // parent and kid of the other.
  OpenTagged(
      "", "",
      {"<</S/Part/P 8 0 R" + properties + "/K 15 0 R>>", "<</S/Sub/P 14 0 R" + properties + ">>",
       "<</S/Ring/P 17 0 R" + properties + "/K 17 0 R>>",
       "<</S/Back/P 16 0 R" + properties + "/K 16 0 R>>"});
  Object(kHead).Put(atoms::K, CosArray::New(doc_->cos, {Object(14), Object(14)}));
  const std::string part =
      "\t<Element Name=\"Part\">\n"
      "\t\t<Property Name=\"w\" Value=\"2\" Type=\"Integer\"/>\n"
      "\t\t<Element Name=\"Sub\">\n"
      "\t\t\t<Property Name=\"w\" Value=\"2\" Type=\"Integer\"/>\n"
      "\t\t</Element>\n"
      "\t</Element>\n";
  // The head has no user properties and gets neither a tag nor a level, so its two listings of
  // Part start at one tab.
  EXPECT_EQ(Export(Object(kHead), false, false, true),
            "<ModelTree Version = \"1.0\">\n" + part + part + "</ModelTree>");
  // Starting from Ring, Back is written inside it. Back's kid is Ring again, which is not
  // repeated.
  EXPECT_EQ(Export(Object(16), false, false, true),
            "<ModelTree Version = \"1.0\">\n"
            "\t<Element Name=\"Ring\">\n"
            "\t\t<Property Name=\"w\" Value=\"2\" Type=\"Integer\"/>\n"
            "\t\t<Element Name=\"Back\">\n"
            "\t\t\t<Property Name=\"w\" Value=\"2\" Type=\"Integer\"/>\n"
            "\t\t</Element>\n"
            "\t</Element>\n"
            "</ModelTree>");
}

// Notes each element by its type, with the type of its nearest ancestor that has user properties.
KSBool NoteWalked(PDSElement element, CosObj ancestor, void* walked) {
  const auto type = [](CosDict dict) {
    return std::string(dict.Get(atoms::S).AsCosName()->Text());
  };
  *static_cast<std::string*>(walked) +=
      type(element) + "<" + (ancestor ? type(ancestor) : "") + "> ";
  // True lets the walk go on to the elements that follow.
  return true;
}

// Both walks meet a kid each time that its parent lists it: Sub, which has user properties, and
// Mid, which has none but leads to Leaf, are each listed twice.
TEST_F(StructureTest, UserPropertiesWalksMeetEachListing) {
  const std::string properties = "/A<</O/UserProperties/P[<</N(w)/V 2>>]>>";
  OpenTagged("", properties,
             {"<</S/Sub/P 8 0 R" + properties + "/K 16 0 R>>", "<</S/Mid/P 8 0 R/K 16 0 R>>",
              "<</S/Leaf/P 14 0 R" + properties + ">>"});
  // Sub and Mid both list Leaf, so there are four ways from the head down to it.
  Object(kHead).Put(atoms::K,
                    CosArray::New(doc_->cos, {Object(14), Object(14), Object(15), Object(15)}));
  std::string walked;
  EXPECT_TRUE(PDDocEnumElementsWithUserProperties(doc_, NoteWalked, &walked));
  // Each Sub is followed by its Leaf. Mid itself is not noted, so the Leaf below it has Head as
  // its nearest ancestor with properties. That makes seven notes.
  EXPECT_EQ(walked, "Head<> Sub<Head> Leaf<Sub> Sub<Head> Leaf<Sub> Leaf<Head> Leaf<Head> ");
  walked.clear();
  EXPECT_TRUE(PDSElementEnumElementsWithUserProperties(Object(kHead), NoteWalked, &walked));
  // The walk from an element leaves out the element itself and goes no deeper than the first one
  // with properties on each path: Leaf is met through Mid, but not below Sub.
  EXPECT_EQ(walked, "Sub<Head> Sub<Head> Leaf<Head> Leaf<Head> ");
}

// A tree that lists each kid twice, level upon level, fails at once in the export and in both
// walks rather than meeting its deepest element 2^40 times, and leaves nothing behind.
TEST_F(StructureTest, UserPropertiesRefuseEndlessRepeats) {
  FailingAllocator allocator;
  const ZolfMemProcs procs = allocator.procs();
  // The library is started anew on the counting allocator before the document is opened, so that
  // each block the test causes is counted.
  RestartLibrary(InitDataWithMemory(procs));
  constexpr uint32_t kLevels = 40;
  Strings levels;
  // Objects 14 to 53 each list the next one twice. Object 54, at the bottom, is the only one with
  // properties, so nothing can be reported before the full depth is reached.
  for (uint32_t number = 14; number < 14 + kLevels; ++number) {
    const std::string kid = std::to_string(number + 1) + " 0 R ";
    const std::string parent = std::to_string(number == 14 ? kHead : number - 1) + " 0 R";
    levels.push_back("<</S/L/P " + parent + "/K[" + kid + kid + "]>>");
  }
  levels.push_back("<</S/L/P " + std::to_string(13 + kLevels) +
                   " 0 R/A<</O/UserProperties/P[<</N(w)/V 2>>]>>>>");
  OpenTagged("", "", levels);
  Object(kHead).Put(atoms::K, Object(14));
  // The output is thrown away; the stream only has to accept it.
  const KSStm out =
      KSProcStmWrOpen([](char*, int32_t count, void*) { return count; }, nullptr, nullptr);
  EXPECT_RAISES(kErrTooComplex,
                PDSElementExportUserPropertiesXML(Object(kHead), true, false, false, nullptr, out));
  KSStmClose(out);
  std::string walked;
  EXPECT_RAISES(kErrTooComplex, PDDocEnumElementsWithUserProperties(doc_, NoteWalked, &walked));
  EXPECT_RAISES(kErrTooComplex,
                PDSElementEnumElementsWithUserProperties(Object(kHead), NoteWalked, &walked));
  // The document has to be closed before the library stops. The exchange leaves doc_ null, so the
  // closed document cannot be used or closed again through it.
  PDDocClose(std::exchange(doc_, nullptr));
  StopLibrary();
  // Counted only after the shutdown, when blocks that the library holds while it runs must be back
  // as well.
  EXPECT_EQ(allocator.live_blocks(), 0);
  EXPECT_EQ(BlocksGivenBackAtLastShutdown(), 0u);
  // Puts the usual library back for whatever runs next.
  RestartLibrary(InitData());
}

TEST_F(StructureTest, AssociatedFiles) {
  OpenTagged("", "",
             {"<</Type/Filespec/F(a)>>", "<</Type/Filespec/F(b)>>", "<</S/P/AF 14 0 R>>",
              "<</S/P/AF 3>>", "<</S/P/AF[14 0 R 2 15 0 R 14 0 R]>>"});
  // A single dictionary counts as one file, and an integer in its place as none.
  EXPECT_EQ(PDSElementGetNumAssociatedFiles(Object(16)), 1);
  EXPECT_EQ(PDSElementGetNumAssociatedFiles(Object(17)), 0);
  EXPECT_EQ(PDSElementGetAssociatedFile(Object(16), 0), Object(14).handle());
  // An index past the end gives null and does not raise, for a single file as for an array.
  EXPECT_EQ(PDSElementGetAssociatedFile(Object(16), 1), kCosNullObj);
  EXPECT_EQ(PDSElementGetAssociatedFile(Object(18), 4), kCosNullObj);
  EXPECT_TRUE(PDSElementHasAssociatedFile(Object(18), Object(15)));
  PDSElementAddAssociatedFile(Object(16), Object(15));
  // The second file turns the single value into an array of two.
  EXPECT_EQ(Object(16).Get(atoms::AF).AsArray().size(), 2);
  PDSElementRemoveAssociatedFile(Object(18), Object(14));
  // One entry of four is left: both listings of 14 are gone, and the integer 2 does not stay
  // beside file 15.
  EXPECT_EQ(Object(18).Get(atoms::AF).AsArray().size(), 1);
  PDSElementRemoveAllAssociatedFiles(Object(18));
  // Removing all files drops the key itself and leaves no empty array.
  EXPECT_FALSE(Object(18).Has(atoms::AF));
  // A value that is no file counts as none: it is not found, and a file equal to it goes beside it.
  const CosValue three = CosValue::Int(3);
  EXPECT_FALSE(PDSElementHasAssociatedFile(Object(17), three));
  PDSElementAddAssociatedFile(Object(17), three);
  EXPECT_EQ(Object(17).Get(atoms::AF).AsArray().size(), 2);
}

void Count(void* count) { ++*static_cast<int*>(count); }

TEST_F(StructureTest, PageCacheEvictsInOrderOfAdding) {
  const PDDoc doc = Open(FlatPdf(4));
  CPerPageCache* cache = PDPerPageCacheNew(2);
  // Each record points to its own counter, so the numbers tell which entry was destroyed and how
  // often.
  int destroyed[4] = {};
  const PDPerPageCacheEntryRec e1 = {Count, &destroyed[1]}, e2 = {Count, &destroyed[2]},
                               e3 = {Count, &destroyed[3]}, e0 = {Count, &destroyed[0]};
  PDPerPageCacheAdd(cache, doc, 1, &e1);
  PDPerPageCacheAdd(cache, doc, 2, &e2);
  // Looking up page 1 does not renew it. The cache holds two entries, so adding page 3 still
  // pushes out page 1, the first added. A null output asks only whether the page is stored.
  EXPECT_TRUE(PDPerPageCacheLookup(cache, doc, 1, nullptr));
  PDPerPageCacheAdd(cache, doc, 3, &e3);
  EXPECT_FALSE(PDPerPageCacheLookup(cache, doc, 1, nullptr));
  EXPECT_EQ(destroyed[1], 1);
  // same data again under its own key: kept
  PDPerPageCacheAdd(cache, doc, 2, &e2);
  EXPECT_EQ(destroyed[2], 0);
  // other data under a stored key: old destroyed
  PDPerPageCacheAdd(cache, doc, 2, &e0);
  // The new data takes over the key of page 2, so its old entry is destroyed, with no need to
  // evict page 3.
  EXPECT_EQ(destroyed[2], 1);
  PDPerPageCacheEntryRec got = {nullptr, &destroyed};
  // Nothing was ever stored for page 0: record e0 went in under page 2, where the next lookup
  // finds it.
  EXPECT_FALSE(PDPerPageCacheLookup(cache, doc, 0, &got));
  EXPECT_EQ(got.destroyProc, nullptr);
  EXPECT_TRUE(PDPerPageCacheLookup(cache, doc, 2, &got));
  EXPECT_EQ(got.clientData, &destroyed[0]);
  PDPerPageCacheDestroy(cache);
  // Destroying the cache destroys the two entries it still holds, e0 and e3, once each.
  EXPECT_EQ(destroyed[0] + destroyed[3], 2);
}

TEST(PointSetEdgesTest, EmptySets) {
  PDPointDataRec one[1] = {};
  // A count of zero is refused when there are records, but no records at all make an empty set,
  // whatever the count says. Such a set raises only once it is searched.
  EXPECT_RAISES(0x40000003u, PDPointDataSetNew(one, 0));
  CPointDataSet* empty = PDPointDataSetNew(nullptr, 3);
  ASSERT_NE(empty, nullptr);
  EXPECT_RAISES(0x40000001u, PDPointDataSetFindNearest(empty, {0, 0}));
  PDPointDataSetDestroy(empty);
}

// Two points mirrored about the query's axis are exactly as near; the distance must not be
// squared back from its root, which can round above the other's and hand the tie to the later.
TEST(PointSetEdgesTest, TieKeepsTheEarlierPoint) {
  int first = 1, second = 2;
  for (KSFixed a = 1; a <= 40; ++a) {
    // The query lies on the axis between the points. For a = 1 and b = 2 both squared distances
    // are 1 + 4 = 5, so the order of the records alone decides.
    const PDPointDataRec records[2] = {{{a * 0x10000, 0}, nullptr, &first},
                                       {{-a * 0x10000, 0}, nullptr, &second}};
    CPointDataSet* set = PDPointDataSetNew(records, 2);
    for (KSFixed b = 0; b <= 40; ++b) {
      EXPECT_EQ(PDPointDataSetFindNearest(set, {0, b * 0x10000}).clientData, &first)
          << "a=" << a << " b=" << b;
    }
    PDPointDataSetDestroy(set);
  }
}

TEST_F(StructureTest, RootKidsAndStreamReferences) {
  OpenTagged("", "",
             {"<</S/P/P 5 0 R/K[<</Type/MCR/MCID 0/Stm 13 0 R>> 1]/Pg 3 0 R>>",
              StreamObject("/Subtype/Form/BBox[0 0 1 1]", "")});
  PDSTreeRootReplaceStreamRef(Object(kRoot), Object(13), Object(15));
  // The paragraph's third kid is its reference to content in a stream.
  EXPECT_EQ(CosDict(KidsOf(Object(kPara))[2]).Get(atoms::Stm), Object(15));
  PDSTreeRootReplaceStreamRef(Object(kRoot), Object(15), Object(13));
  // Now that 14 is the root's second kid, the same replacement has to change both references, not
  // stop after the first top-level element.
  KidsOf(Object(kRoot)).Insert(1, Object(14));
  PDSTreeRootReplaceStreamRef(Object(kRoot), Object(13), Object(15));
  EXPECT_EQ(CosDict(KidsOf(Object(14))[0]).Get(atoms::Stm), Object(15));
  EXPECT_EQ(CosDict(KidsOf(Object(kPara))[2]).Get(atoms::Stm), Object(15));
  PDSElement kid;
  EXPECT_EQ(PDSTreeRootGetNumKids(Object(kRoot)), 2);
  PDSTreeRootGetKid(Object(kRoot), 1, &kid);
  EXPECT_EQ(kid, Object(14).handle());
  // An integer can be counted among the root's kids, but it is no element, so fetching it raises.
  KidsOf(Object(kRoot)).Insert(2, CosValue::Int(3));
  EXPECT_RAISES(kErrBadStructure, PDSTreeRootGetKid(Object(kRoot), 2, &kid));
  // Creating a root where there is one hands back the existing root; a null output is accepted
  // too.
  PDDocCreateStructTreeRoot(doc_, nullptr);
  PDSTreeRoot root;
  PDDocCreateStructTreeRoot(doc_, &root);
  EXPECT_EQ(root, Object(kRoot).handle());
  PDDocRemoveStructTreeRoot(doc_);
  EXPECT_FALSE(PDDocGetStructTreeRoot(doc_, &root));
  // The output held the old root, so null shows that a failed search clears it.
  EXPECT_EQ(root, kCosNullObj);
}

TEST_F(StructureTest, ARootOfTheWrongType) {
  doc_ = Open(MakePdf({"<</Type/Catalog/Pages 2 0 R/StructTreeRoot 7>>",
                       "<</Type/Pages/Count 1/Kids[3 0 R]>>", "<</Type/Page/Parent 2 0 R>>"}));
  PDSTreeRoot root;
  // A wrong value is an error and not a missing root, and creating a root does not quietly replace
  // it.
  EXPECT_RAISES(kErrBadStructure, PDDocGetStructTreeRoot(doc_, &root));
  EXPECT_RAISES(kErrBadStructure, PDDocCreateStructTreeRoot(doc_, &root));
}

// Many writers leave out the root's Type: the dictionary that the catalog names is the root all
// the same, and any other dictionary without it is still none.
TEST_F(StructureTest, ARootWithoutItsType) {
  OpenTagged("/RoleMap<</Doc/Div>>");
  // Taken out after opening, so the rest of the tree is the usual one.
  Object(kRoot).Remove(atoms::Type);
  PDSTreeRoot root = kCosNullObj;
  ASSERT_TRUE(PDDocGetStructTreeRoot(doc_, &root));
  EXPECT_EQ(PDSTreeRootGetNumKids(root), 1);
  PDSElement kid = kCosNullObj;
  PDSTreeRootGetKid(root, 0, &kid);
  EXPECT_EQ(kid, Object(kDoc).handle());
  PDSElement parent = Object(kSect);
  KSBool parent_is_root = false;
  PDSElementGetParent(Object(kDoc), &parent, &parent_is_root);
  EXPECT_TRUE(parent_is_root);
  EXPECT_EQ(parent, kCosNullObj);
  PDSRoleMap roles = kCosNullObj;
  EXPECT_TRUE(PDSTreeRootGetRoleMap(root, &roles));
  EXPECT_TRUE(PDSRoleMapDoesMap(roles, Atom("Doc"), Atom("Div")));
  PDSElement found = kCosNullObj;
  EXPECT_TRUE(PDSTreeRootGetElementFromID(root, "h", 1, &found));
  EXPECT_EQ(found, Object(kHead).handle());
  EXPECT_EQ(Show(doc_), "Doc(Sect(Head(m1)) P(m1 m2 s2) Link(o1 o2))");

  // An ordinary element also lacks the root's type, and must not be taken for a root because of
  // that.
  EXPECT_RAISES(kErrStructWrongParameter, PDSTreeRootGetNumKids(Object(kSect)));
  // The root must still be refused as a kid, though only the catalog now tells that it is the
  // root.
  EXPECT_RAISES(kErrStructWrongParameter, PDSElementInsertKid(Object(kSect), root, -1));
  PDSElementGetParent(Object(kSect), &parent, &parent_is_root);
  EXPECT_FALSE(parent_is_root);
  EXPECT_EQ(parent, Object(kDoc).handle());
}

// A file that is still arriving: it records which parts it was asked to fetch first.
class ArrivingFile final : public ReadyReader {
 public:
  std::vector<Part> asked;

  // Reports success without reading anything, so the caller goes on at once.
  bool ReadAhead(Part part) override {
    asked.push_back(part);
    return true;
  }
};

TEST_F(StructureTest, FindingTheRootFetchesTheTreeAhead) {
  OpenTagged("", "", {});
  const Ref<ArrivingFile> file = MakeRef<ArrivingFile>();
  doc_->reader = file;
  PDSTreeRoot root;
  EXPECT_TRUE(PDDocGetStructTreeRoot(doc_, &root));
  // Exactly one request, for the structure part, is made while the root is looked up.
  EXPECT_EQ(file->asked, std::vector{LinearizedReader::Part::kStructure});
  PDDocRemoveStructTreeRoot(doc_);
  EXPECT_FALSE(PDDocGetStructTreeRoot(doc_, &root));
  // Once the catalog names no root there is nothing to fetch, so the second search adds no
  // request.
  EXPECT_EQ(file->asked.size(), 1u);
  doc_->reader = nullptr;
}

TEST_F(StructureTest, WalksEndInCycles) {
  // Two loops: the roles B and C map to each other, with A leading into them, and elements 14 and
  // 15 list each other, with 15 also listing itself.
  OpenTagged("/RoleMap<</A/B/B/C/C/B>>", "",
             {"<</S/Div/P 5 0 R/K[15 0 R]>>", "<</S/Div/P 14 0 R/K[14 0 R 15 0 R]>>"});
  // Puts the loop below the root, so that the walks over the whole document run into it as well.
  KidsOf(Object(kRoot)).Insert(1, Object(14));
  EXPECT_EQ(PDSElementGetFirstPage(Object(14), nullptr, nullptr, nullptr), kCosNullObj);
  // Old and new stream are the same here; what counts is that the walk comes to an end.
  PDSTreeRootReplaceStreamRef(Object(kRoot), Object(13), Object(13));
  const CosDict roles = Object(kRoot).Get(atoms::RoleMap);
  // From A the roles run B, C, B and so on without meeting D, so the answer must be no.
  EXPECT_FALSE(PDSRoleMapDoesMap(roles, atoms::A, KSAtomFromString("D")));
  EXPECT_EQ(PDSElementLookupUserPropsMap(Object(15)), kCosNullObj);
  int calls = 0;
  PDDocEnumElementsWithUserProperties(
      doc_, [](PDSElement, CosObj, void* n) -> KSBool { return ++*static_cast<int*>(n) > 0; },
      &calls);
  // No element in the loop has user properties, so the callback is never called and the export
  // below has no tags between its outer ones.
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(Export(Object(14), true, false, false), "<ModelTree Version = \"1.0\">\n</ModelTree>");
}

TEST_F(StructureTest, APageHasStructureThroughAKeyedResourceDictionary) {
  // Opens a new document for each set of resources. The page has no structure key of its own, so
  // the answer depends on the resources alone.
  const auto has_structure = [&](const std::string& resources) {
    doc_ = Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                         "<</Type/Page/Parent 2 0 R/Resources<<" + resources + ">>>>"}));
    PDPage page = PDDocAcquirePage(doc_, 0);
    const bool answer = PDSPageHasStructure(page);
    PDPageRelease(page);
    return answer;
  };
  // The key sits directly in the Properties or XObject dictionary, not in an entry below it.
  // Properties counts only beside an XObject dictionary, even an empty one, as the third case
  // shows.
  EXPECT_TRUE(has_structure("/XObject<<>>/Properties<</StructParents 3>>"));
  EXPECT_TRUE(has_structure("/XObject<</StructParent 1>>"));
  EXPECT_FALSE(has_structure("/Properties<</StructParents 3>>"));  // no XObject dictionary
  EXPECT_FALSE(has_structure("/XObject<<>>/Font<</F 1>>"));
}

}  // namespace
}  // namespace zolf::test
