/*
 * Checks the object-copying functions on one small cyclic graph. The fixture builds page, parent
 * and stream in doc and leaves target empty, so a test can copy within a document or between two.
 * Describe turns a graph into text whose numbering depends only on its shape, so most tests
 * compare texts. Where sharing matters they compare the objects themselves, since a shared object
 * and an equal copy read alike.
 */
#include "cos/graph/copy.h"

#include "cos/new_document.h"
#include "runtime/limits.h"

namespace zolf::test {
namespace {

class CosCopy : public NewDocument {
 protected:
  void SetUp() override {
    NewDocument::SetUp();
    // Created without flags, so its root holds nothing but Type, which the log in the guide test
    // relies on.
    target = CosDocCreate(0);
    const CosObj filter = CosNewName(doc, true, atoms::FlateDecode);
    stream = CosStream::New(doc, "data", Dict({{atoms::Filter, filter}}));
    const CosArray scalars = Array({CosNewNameFromString(doc, true, "OddName"), Str({"\0", 1}),
                                    CosNewDouble(doc, true, 0.5), CosValue()});
    // The same stream stands twice in Contents, so a copy that duplicated it would show two
    // numbers instead of one number repeated.
    page = IndirectDict({{atoms::Contents, Array({stream, stream})}, {atoms::K, scalars}});
    parent = IndirectDict({{atoms::Kids, Array({page})}});
    // These two entries close the cycles and can only be added once the objects they join exist.
    page.Put(atoms::Parent, parent);
    stream.Put(atoms::P, page);
  }

  CosDoc target = nullptr;
  CosStream stream;
  CosDict page;
  CosDict parent;
};

TEST_F(CosCopy, ACyclicGraphWithStreamsOutlivesItsSource) {
  const std::string original = Describe(page);
  const CosValue plain = CosObjCopy(page, target, true);
  const CosValue guided = CosObjCopyGuided(page, target, nullptr, nullptr);
  // Closing the source before the copies are read proves that they took over the stream data and
  // scalars too. The text of the original has to be taken before this.
  CosDocClose(doc);
  EXPECT_EQ(Describe(plain), original);
  EXPECT_EQ(Describe(guided), original);
}

TEST_F(CosCopy, ReferencesAreSharedWithinADocumentAndDroppedBetweenTwo) {
  EXPECT_EQ(CosDict(CosObjCopy(page, doc, false)).Get(atoms::Parent), parent);
  EXPECT_EQ(Describe(CosObjCopy(parent, target, false)), "#1=<</Kids [null]>>");
  // The direct part loses its references even when the copy stays in the same document.
  EXPECT_EQ(Describe(CosObjCopyDirectPart(parent, doc)), "#1=<</Kids [null]>>");
  // The indirect filter name comes along as #2 although references are otherwise dropped, as P is
  // here. The data still decodes through it.
  EXPECT_EQ(Describe(CosObjCopy(stream, target, false)), "#1=<</Filter #2=/FlateDecode>>{data}");
}

TEST_F(CosCopy, TheGuideReplacesDropsAndHearsOfPlaces) {
  std::string log;
  CosCopyProcs procs = {};
  // Captureless lambdas convert to plain function pointers, so the log can reach them only through
  // the data argument.
  procs.decide = [](void*, CosObj, CosObj, CosObj key, int32_t, CosDoc to, CosObj* replacement) {
    *replacement = CosDocGetRoot(to);
    return uint32_t{CosValue(key).IsName(atoms::Parent) ? kCosCopyReplaceAndReport : kCosCopyDrop};
  };
  procs.report_place = [](void* data, CosObj copy, CosObj, CosObj key, int32_t position) {
    *static_cast<std::string*>(data) +=
        Describe(CosDictGetKey(copy, key)) + Describe(key) + std::to_string(position);
  };
  const CosDict copy = CosObjCopyGuided(page, target, &procs, &log);
  // Dropped elements leave null behind, so the array keeps its length and the positions of its
  // elements.
  EXPECT_EQ(Describe(copy.Get(atoms::Contents)), "[null null]");
  // One report: the root of target as the value now in place, then the key, then position 2, as
  // Parent follows Contents (0) and K (1).
  EXPECT_EQ(log, "#1=<</Type /Catalog>>/Parent2");
}

TEST_F(CosCopy, MissingEntriesAreCopiedAndWhatTheFormRefersToIsShared) {
  const CosDict plain = IndirectDict({{atoms::N, Int(1)}});
  const CosDict widget = IndirectDict({{atoms::Subtype, Name(atoms::Widget)}});
  const CosDict source = Dict({{atoms::A, plain},
                               {atoms::B, Array({plain, widget})},
                               {atoms::P, parent},
                               {atoms::K, Int(3)}});
  const CosDict foreign = CosDict::New(target, {{atoms::N, Int(2)}}, CosKind::kIndirect);
  // Belongs to target, so F has to be copied into doc even when keep_same_document is true.
  const CosDict elsewhere = CosDict::New(target, {{atoms::F, foreign}});
  for (const bool keep_same_document : {true, false}) {
    const CosDict made = IndirectDict({{atoms::K, Int(4)}});
    CosDictCopyMissingEntries(source, made, keep_same_document);
    CosDictCopyMissingEntries(elsewhere, made, keep_same_document);
    EXPECT_EQ(made.Get(atoms::A) == plain, keep_same_document);
    EXPECT_EQ(Describe(made.Get(atoms::A)), "#1=<</N 1>>");
    EXPECT_EQ(made.FindArray(atoms::B)[0] == plain, keep_same_document);
    // The widget and, below, parent stay shared under both settings, unlike plain, which is copied
    // when the flag is false.
    EXPECT_EQ(made.FindArray(atoms::B)[1], widget);
    EXPECT_EQ(made.Get(atoms::P), parent);
    EXPECT_EQ(Describe(made.Get(atoms::F)), "#1=<</N 2>>");
    EXPECT_EQ(made.Get(atoms::F).Doc(), doc);
    EXPECT_EQ(made.FindInt(atoms::K), 4);
  }
  // A direct dictionary, or one that has every key already, is left as it is.
  const CosDict direct = Dict();
  CosDictCopyMissingEntries(source, direct, true);
  EXPECT_EQ(direct.Count(), 0);
  const CosDict copy = IndirectDict();
  CosDictCopyMissingEntries(source, copy, true);
  const std::string whole = Describe(copy);
  CosDictCopyMissingEntries(source, copy, false);
  EXPECT_EQ(Describe(copy), whole);
}

TEST_F(CosCopy, ADirectTreeIsCopiedApartWithItsReferencesKept) {
  const CosValue hex = Str("h");
  CosStringSetHexFlag(hex, true);
  const CosDict source =
      Dict({{atoms::Type, Str("gone")}, {atoms::N, CosNewDouble(doc, false, 0.5)}});
  source.Put("odd key", Array({Dict({{atoms::K, hex}}), CosValue(), page}));
  // Leaves a removed entry in the source, which must not come back in the copy.
  source.Remove(atoms::Type);
  const std::string original = Describe(source);
  const CosDict copy(CosCopyDirectTree(source));
  EXPECT_EQ(Describe(copy), original);
  const CosArray members = copy.FindArray("odd key");
  EXPECT_EQ(members.Get(2), page);
  EXPECT_TRUE(CosStringGetHexFlag(CosDict(members.Get(0)).Get(atoms::K)));
  // Neither shares a member with the other.
  CosDict(members.Get(0)).Put(atoms::K, CosValue());
  EXPECT_EQ(Describe(source), original);
  CosObjDestroy(source);
  // The first 27 characters end just after the member emptied above, whose K was set to null and
  // is no longer listed. They are read after the source is destroyed, so the copy must own its
  // direct parts.
  EXPECT_EQ(Describe(copy).substr(0, 27), "<</N 0.500000/odd key [<<>>");
}

TEST_F(CosCopy, ADirectTreeDeeperThanAFileMayHoldIsRefused) {
  CosArray deep = Array();
  // With a limit of 3 the loop would run 4 times and give 5 nested arrays. Taking off two leaves
  // 3, exactly the limit, which is accepted below.
  for (int depth = 0; depth <= limits::kObjectNesting; ++depth) deep = Array({deep});
  EXPECT_RAISES(kErrCosTooComplex, CosCopyDirectTree(deep));
  EXPECT_NO_THROW(CosCopyDirectTree(CosArray(deep.Get(0)).Get(0)));
}

TEST_F(CosCopy, ALongChainNeedsNoRecursion) {
  CosDict head;
  for (int i = 0; i < 100'000; ++i) head = IndirectDict({{atoms::Next, head}});
  // Both copies are made before the first is measured. The chain is counted in a loop because
  // Describe calls itself for each level and could exhaust the stack here.
  for (CosDict copy : {CosObjCopy(head, target, true), CosObjCopyGuided(head, target, {}, {})}) {
    int length = 0;
    for (; copy; copy = copy.Get(atoms::Next)) ++length;
    EXPECT_EQ(length, 100'000);
  }
}

}  // namespace
}  // namespace zolf::test
