// Typing structure elements for the reflowed view, and the hints that elements keep.

#include <string>
#include <thread>

#include "document/fixtures.h"
#include "runtime/format_names.h"
#include "support/library.h"
#include "zolf/dynamic_view.h"
#include "zolf/structure.h"

namespace zolf::test {
namespace {

KSAtom Atom(const char* name) { return KSAtomFromString(name); }

CosObj Get(CosObj dict, const char* key) {
  return CosObjGetType(dict) == kCosDict ? CosDictGetKeyString(dict, key) : CosNewNull();
}

std::string NameOf(CosObj value) {
  return CosObjGetType(value) == kCosName ? KSAtomGetString(CosNameValue(value)) : "";
}

std::string NsOf(CosObj space) {
  const CosObj ns = Get(space, "NS");
  int32_t length = 0;
  const char* bytes = CosObjGetType(ns) == kCosString ? CosStringValue(ns, &length) : "";
  return std::string(bytes, static_cast<size_t>(length));
}

class TypesTest : public DocumentTest {
 protected:
  void SetUp() override { doc_ = Open(FlatPdf(1)); }

  CosObj Root() {
    CosObj root = CosNewNull();
    EXPECT_TRUE(PDDocGetStructTreeRoot(doc_, &root));
    return root;
  }
  CosObj RoleMap() { return Get(Root(), "RoleMap"); }
  int SpaceCount() { return CosArrayLength(CosDictGetKeyString(Root(), "Namespaces")); }

  PDDoc doc_ = nullptr;
};

struct TypeCase {
  const char* type;
  bool result;
  const char* ns;        // the namespace the element gets, or null
  const char* role_map;  // what RoleMap maps the type to, or empty
  const char* role_ns;   // what the element's namespace's RoleMapNS maps it to, or empty
};

TEST_F(TypesTest, EachKindOfTypeGetsItsNamespaceAndRoleMaps) {
  const TypeCase cases[] = {
      {"P", true, format_names::kStructure20Namespace, "", ""},
      {"Sect", true, format_names::kStructure17Namespace, "", "Part"},
      {"Footnote", true, format_names::kReflowStructureNamespace, "Note", "FENote"},
      {"Title", true, format_names::kReflowStructureNamespace, "H1", "H1"},
      {"Chart", true, nullptr, "Figure", ""},
      {"Foo", false, nullptr, "", ""},
  };
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.type);
    PDSElement element = CosNewNull();
    EXPECT_EQ(static_cast<bool>(DVCreateStructElement(doc_, &element, Atom(c.type))), c.result);
    EXPECT_EQ(NameOf(CosDictGetKeyString(element, "S")), c.type);
    const CosObj space = CosDictGetKeyString(element, "NS");
    EXPECT_EQ(c.ns ? NsOf(space) : "", c.ns ? c.ns : "");
    EXPECT_EQ(NameOf(Get(RoleMap(), c.type)), c.role_map);
    if (*c.role_ns) {
      const CosObj pair = Get(Get(space, "RoleMapNS"), c.type);
      ASSERT_EQ(CosArrayLength(pair), 2);
      EXPECT_EQ(NameOf(CosArrayGet(pair, 0)), c.role_ns);
      EXPECT_EQ(NsOf(CosArrayGet(pair, 1)), format_names::kStructure20Namespace);
    }
  }
  // Each namespace is added once however many elements take it.
  PDSElement another = CosNewNull();
  EXPECT_TRUE(DVCreateStructElement(doc_, &another, Atom("H1")));
  EXPECT_EQ(SpaceCount(), 3);

  // A type that the role map knows already is accepted.
  PDSRoleMapMap(RoleMap(), Atom("Foo"), Atom("P"));
  EXPECT_TRUE(DVSetStructElementType(doc_, another, Atom("Foo")));
  EXPECT_TRUE(DVSetStructElementType(doc_, another, KSAtomNull));
  EXPECT_EQ(NameOf(CosDictGetKeyString(another, "S")), "Foo");
}

TEST_F(TypesTest, RefusesAMissingDocumentOrElement) {
  PDSElement element = CosNewNull();
  EXPECT_RAISES(kErrBadParameter, DVCreateStructElement(nullptr, &element, Atom("P")));
  EXPECT_RAISES(kErrBadParameter, DVCreateStructElement(doc_, nullptr, Atom("P")));
  EXPECT_RAISES(kErrBadParameter, DVSetStructElementType(doc_, CosNewNull(), Atom("P")));
  EXPECT_RAISES(kErrBadParameter, DVResolveStructType(nullptr, Atom("P"), nullptr));
}

TEST_F(TypesTest, ResolvesATypeThroughTheRoleMap) {
  PDSElement element = CosNewNull();
  DVCreateStructElement(doc_, &element, Atom("Foo"));
  PDSRoleMap map = CosNewNull();
  ASSERT_TRUE(PDSTreeRootGetRoleMap(Root(), &map));
  PDSRoleMapMap(map, Atom("Foo"), Atom("Bar"));
  PDSRoleMapMap(map, Atom("Bar"), Atom("P"));
  PDSRoleMapMap(map, Atom("Ping"), Atom("Pong"));
  PDSRoleMapMap(map, Atom("Pong"), Atom("Ping"));

  KSAtom resolved = Atom("unset");
  EXPECT_FALSE(DVResolveStructType(doc_, Atom("Foo"), &resolved));
  EXPECT_EQ(resolved, Atom("P"));
  EXPECT_TRUE(DVResolveStructType(doc_, Atom("H3"), &resolved));
  EXPECT_EQ(resolved, Atom("H3"));
  EXPECT_TRUE(DVResolveStructType(doc_, Atom("Footnote"), &resolved));
  EXPECT_EQ(resolved, Atom("Footnote"));
  resolved = Atom("unset");
  EXPECT_FALSE(DVResolveStructType(doc_, Atom("Baz"), &resolved));
  EXPECT_FALSE(DVResolveStructType(doc_, Atom("Ping"), &resolved));
  EXPECT_EQ(resolved, Atom("unset"));
}

TEST_F(TypesTest, HintsAreSetReadAndRemoved) {
  PDSElement element = CosNewNull();
  DVCreateStructElement(doc_, &element, Atom("Figure"));
  DVSetElementHintBool(element, Atom("Rasterize"), true);
  DVSetElementHintFloat(element, Atom("BaseFontSize"), 12.5f);
  DVSetElementHintString(element, Atom("Fallback"), "photo", 5);
  const CosObj hints = CosDictGetKeyString(element, "VRNL_FT");
  ASSERT_EQ(CosObjGetType(hints), kCosDict);
  EXPECT_TRUE(CosObjIsIndirect(hints));
  EXPECT_TRUE(CosBooleanValue(DVGetElementHint(element, Atom("Rasterize"))));
  EXPECT_FLOAT_EQ(CosFloatValue(DVGetElementHint(element, Atom("BaseFontSize"))), 12.5f);
  EXPECT_EQ(CosObjGetType(DVGetElementHint(element, Atom("Fallback"))), kCosString);
  EXPECT_EQ(CosObjGetType(DVGetElementHint(element, Atom("Other"))), kCosNull);
  EXPECT_EQ(CosObjGetType(DVGetElementHint(CosNewNull(), Atom("Rasterize"))), kCosNull);
  DVSetElementHintBool(CosNewNull(), Atom("Rasterize"), true);

  DVSetElementHintBool(element, Atom("Rasterize"), false);
  EXPECT_FALSE(CosBooleanValue(DVGetElementHint(element, Atom("Rasterize"))));
  DVRemoveElementHint(element, Atom("Rasterize"));
  DVRemoveElementHint(element, Atom("Fallback"));
  EXPECT_TRUE(CosDictKnownKeyString(element, "VRNL_FT"));
  DVRemoveElementHint(element, Atom("BaseFontSize"));
  EXPECT_FALSE(CosDictKnownKeyString(element, "VRNL_FT"));
}

TEST_F(TypesTest, TwoThreadsTypeTheElementsOfTwoDocuments) {
  const std::string path = Write(FlatPdf(1));
  const auto work = [&path] {
    const StartedLibrary library;
    const KSErrorCode code = Try([&] {
      const PDDoc doc = OpenPath(path);
      for (int i = 0; i < 200; ++i) {
        PDSElement element = CosNewNull();
        for (const char* type : {"P", "Sect", "Footnote", "Chart"}) {
          DVCreateStructElement(doc, &element, KSAtomFromString(type));
        }
        KSAtom resolved = KSAtomNull;
        DVResolveStructType(doc, KSAtomFromString("Chart"), &resolved);
        EXPECT_EQ(resolved, KSAtomFromString("Figure"));
      }
      PDDocClose(doc);
    });
    EXPECT_EQ(code, kNoError);
  };
  std::thread first(work);
  std::thread second(work);
  first.join();
  second.join();
}

}  // namespace
}  // namespace zolf::test
