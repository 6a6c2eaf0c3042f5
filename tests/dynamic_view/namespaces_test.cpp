/*
 * Checks how namespace dictionaries are found or added under a structure tree root, and how role
 * maps inside them are filled. A namespace is looked up by a number that stands for its URI, and
 * it is added to the root's Namespaces array when no entry fits. Later calls must return the same
 * object, so the tests compare identity and array length as well as content.
 */
#include <string>

#include "document/fixtures.h"
#include "dynamic_view/reflow/namespaces.h"
#include "zolf/cos_doc.h"
#include "zolf/document.h"

namespace zolf::test {
namespace {

using namespace dynamic_view::reflow;

class NamespacesTest : public DocumentTest {
 protected:
  // The structure tree root (object 3) with these entries; `more` are objects 5 and on.
  CosObj Root(const std::string& root_entries, const Strings& more = {}) {
    // Four fixed objects come first, which is why the additional ones start at number 5 and can be
    // referred to as "5 0 R" in the root entries.
    Strings objects = {"<</Type/Catalog/Pages 2 0 R/StructTreeRoot 3 0 R>>",
                       "<</Type/Pages/Count 1/Kids[4 0 R]>>",
                       "<</Type/StructTreeRoot" + root_entries + ">>",
                       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>"};
    objects.insert(objects.end(), more.begin(), more.end());
    const PDDoc doc = Open(MakePdf(objects));
    // The object belongs to the opened document and is usable only while that stays open.
    return CosDictGetKeyString(CosDocGetRoot(PDDocGetCosDoc(doc)), "StructTreeRoot");
  }

  static std::string Ns(CosObj space) {
    int32_t length = 0;
    const char* bytes = CosStringValue(CosDictGetKeyString(space, "NS"), &length);
    // The length is taken from the call, not from a terminating zero, since a PDF string may
    // contain zero bytes.
    return std::string(bytes, static_cast<size_t>(length));
  }
};

TEST_F(NamespacesTest, TheFirstCallAddsTheArrayAndTheNamespaceAndTheSecondFindsIt) {
  const CosObj root = Root("");
  const CosObj pdf2 = DVGetNamespace(root, kPdf20Namespace);
  EXPECT_EQ(Ns(pdf2), "http://iso.org/pdf2/ssn");
  // Being indirect lets other objects refer to this one dictionary instead of holding copies.
  EXPECT_TRUE(CosObjIsIndirect(pdf2));
  EXPECT_STREQ(KSAtomGetString(CosNameValue(CosDictGetKeyString(pdf2, "Type"))), "Namespace");
  EXPECT_TRUE(CosObjEqual(DVGetNamespace(root, kPdf20Namespace), pdf2));
  const CosObj pdf1 = DVGetNamespace(root, kPdf17Namespace);
  EXPECT_EQ(Ns(pdf1), "http://iso.org/pdf/ssn");
  const CosObj spaces = CosDictGetKeyString(root, "Namespaces");
  ASSERT_EQ(CosArrayLength(spaces), 2);
  // New namespaces go to the end, so the second one added is at index 1.
  EXPECT_TRUE(CosObjEqual(CosArrayGet(spaces, 1), pdf1));
  // The number 4 stands for no namespace: the result is null and the array keeps its two entries.
  EXPECT_EQ(CosObjGetType(DVGetNamespace(root, 4)), kCosNull);
  EXPECT_EQ(CosArrayLength(spaces), 2);
}

TEST_F(NamespacesTest, ASingleDictionaryBecomesTheArraysFirstAndOtherTypesAreSkipped) {
  // Here the entry is a lone dictionary without a Type. It still counts as a namespace, and it is
  // wrapped in an array of one instead of being added a second time.
  const CosObj root = Root("/Namespaces 5 0 R", {"<</NS(http://iso.org/pdf/ssn)>>"});
  const CosObj found = DVGetNamespace(root, kPdf17Namespace);
  const CosObj spaces = CosDictGetKeyString(root, "Namespaces");
  ASSERT_EQ(CosObjGetType(spaces), kCosArray);
  EXPECT_EQ(CosArrayLength(spaces), 1);
  EXPECT_TRUE(CosObjEqual(CosArrayGet(spaces, 0), found));

  // Neither entry may be taken: the first has the right URI but another Type, and the second only
  // begins with the URI, which must match as a whole. A third entry is therefore added at index 2.
  const CosObj other = Root(
      "/Namespaces[<</Type/Foo/NS(http://iso.org/pdf2/ssn)>>"
      "<</NS(http://iso.org/pdf2/ssn/longer)>>]");
  const CosObj added = DVGetNamespace(other, kPdf20Namespace);
  EXPECT_EQ(CosArrayLength(CosDictGetKeyString(other, "Namespaces")), 3);
  EXPECT_TRUE(CosObjEqual(CosArrayGet(CosDictGetKeyString(other, "Namespaces"), 2), added));
}

TEST_F(NamespacesTest, RoleMapsHoldNamesOrPairs) {
  const CosObj root = Root("");
  const CosObj own = DVGetNamespace(root, kReflowNamespace);
  const CosObj pdf1 = DVGetNamespace(root, kPdf17Namespace);
  const CosObj map = DVGetOrCreateRoleMapNS(own);
  // A second call returns the existing map, so earlier roles are not lost.
  EXPECT_TRUE(CosObjEqual(DVGetOrCreateRoleMapNS(own), map));
  // A null namespace stores the target as a plain name; a given one stores an array of the name
  // and the namespace.
  DVRoleMapNSPut(map, KSAtomFromString("Chart"), KSAtomFromString("Figure"), CosNewNull());
  DVRoleMapNSPut(map, KSAtomFromString("Sect"), KSAtomFromString("Part"), pdf1);
  EXPECT_STREQ(KSAtomGetString(CosNameValue(CosDictGetKeyString(map, "Chart"))), "Figure");
  const CosObj pair = CosDictGetKeyString(map, "Sect");
  ASSERT_EQ(CosObjGetType(pair), kCosArray);
  EXPECT_STREQ(KSAtomGetString(CosNameValue(CosArrayGet(pair, 0))), "Part");
  EXPECT_TRUE(CosObjEqual(CosArrayGet(pair, 1), pdf1));
  // Putting the same role again replaces its value, here a pair by a plain name.
  DVRoleMapNSPut(map, KSAtomFromString("Sect"), KSAtomFromString("Div"), CosNewNull());
  EXPECT_EQ(CosObjGetType(CosDictGetKeyString(map, "Sect")), kCosName);
}

}  // namespace
}  // namespace zolf::test
