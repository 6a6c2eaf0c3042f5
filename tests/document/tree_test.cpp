#include <map>
#include <random>

#include "document/fixtures.h"
#include "document/trees/tree.h"
#include "document/trees/walker.h"
#include "zolf/trees.h"

namespace zolf::test {
namespace {

using TreeTest = DocumentTest;
using Entries = std::vector<std::pair<std::string, int32_t>>;

// Expects the /Limits to be exact, and returns the entries.
Entries CheckNode(CosDict node, bool is_root) {
  Entries entries;
  const CosArray pairs = node.FindArray(atoms::Names);
  for (int32_t i = 0; i < pairs.size(); i += 2)
    entries.emplace_back(*pairs[i].AsString(), *pairs[i + 1].AsInt());
  for (const CosValue kid : node.FindArray(atoms::Kids)) {
    for (const auto& entry : CheckNode(kid, false)) entries.push_back(entry);
  }
  const CosArray limits = node.FindArray(atoms::Limits);
  EXPECT_EQ(limits.size(), is_root ? 0 : 2);
  if (!is_root) {
    EXPECT_EQ(limits[0].AsString(), entries.at(0).first);
    EXPECT_EQ(limits[1].AsString(), entries.back().first);
  }
  EXPECT_LE(pairs.size() / 2 + node.FindArray(atoms::Kids).size(), 64);
  return entries;
}

void ExpectEntries(CosDict tree, const std::map<std::string, int32_t>& expected) {
  EXPECT_TRUE(CheckNode(tree, true) == Entries(expected.begin(), expected.end()));
  PDNameTreeWalker walker(tree);
  for (const auto& [key, value] : expected) {
    ASSERT_EQ(walker.key().AsString(), key);
    ASSERT_EQ(
        CosValue(PDNameTreeLookup(tree, key.data(), static_cast<int32_t>(key.size()))).AsInt(),
        value);
    walker.Advance();
  }
  EXPECT_FALSE(walker.HasCurrent());
}

TEST_F(TreeTest, RandomEditsAgreeWithAMap) {
  const PDDoc doc = Open(FlatPdf(1));
  const CosDict tree = PDDocCreateNameTree(doc, atoms::Dests);
  std::map<std::string, int32_t> expected;
  std::mt19937 random(2);
  for (int32_t step = 1; step <= 20000; ++step) {
    std::string key(random() % 4, '\0');
    for (char& byte : key) byte = static_cast<char>(random() % 24 * 11);
    const auto length = static_cast<int32_t>(key.size());
    ASSERT_EQ(PDNameTreeGet(tree, key.data(), length, nullptr), expected.contains(key));
    if (random() % 5 == 0) {
      PDNameTreeRemove(tree, key.data(), length);
      expected.erase(key);
    } else {
      PDNameTreePut(tree, CosValue::NewString(doc->cos, key), CosValue::Int(step));
      expected[key] = step;
    }
    if (step % 5000 == 0) ExpectEntries(tree, expected);
  }
  EXPECT_TRUE(CosDict(tree.FindArray(atoms::Kids)[0]).Has(atoms::Kids))
      << "three levels were reached";

  for (; !expected.empty(); expected.erase(expected.begin())) {
    if (expected.size() % 1000 == 0) ExpectEntries(tree, expected);
    PDNTreeRemoveEntry(tree, std::string_view(expected.begin()->first), IfMissing::kRaise);
  }
  EXPECT_EQ(tree.Count(), 0);
}

// A full leaf below the root gives its pairs to two new leaves, 32 and 33, and leaves the tree.
TEST_F(TreeTest, AFullLeafMakesWayForTwoNewOnes) {
  const PDDoc doc = Open(FlatPdf(1));
  const CosDict tree = PDNumTreeNew(doc);
  for (int32_t key = 0; key < 65; ++key) PDNumTreePut(tree, key, CosValue::Int(key));
  const CosDict full = tree.FindArray(atoms::Kids)[1];
  for (int32_t key = 65; key < 96; ++key) PDNumTreePut(tree, key, CosValue::Int(key));
  ASSERT_EQ(full.FindArray(atoms::Nums).size(), 2 * 64);

  PDNumTreePut(tree, 96, CosValue::Int(96));
  const CosArray kids = tree.FindArray(atoms::Kids);
  ASSERT_EQ(kids.size(), 3);
  EXPECT_TRUE(full.FindArray(atoms::Nums).empty());
  for (int32_t i = 0; i < kids.size(); ++i) EXPECT_NE(kids[i], full) << i;
  EXPECT_EQ(CosDict(kids[1]).FindArray(atoms::Nums).size(), 2 * 32);
  EXPECT_EQ(CosDict(kids[2]).FindArray(atoms::Nums).size(), 2 * 33);
  EXPECT_EQ(CosDict(kids[2]).FindArray(atoms::Limits)[0].AsInt(), 64);
  CosObj value;
  ASSERT_TRUE(PDNumTreeGet(tree, 96, &value));
  EXPECT_EQ(CosValue(value).AsInt(), 96);
}

TEST_F(TreeTest, NumbersHaveNeighbours) {
  const CosDict tree = PDNumTreeNew(Open(FlatPdf(1)));
  for (int32_t key = 500; key >= -500; key -= 5) PDNumTreePut(tree, key, CosValue::Int(key));
  for (int32_t number = -499; number < 500; ++number) {
    const int32_t floor = (number + 500) / 5 * 5 - 500;
    ASSERT_EQ(PDNumTreeFloor(tree, number)->key.AsInt(), floor);
    ASSERT_EQ(PDNumTreeCeiling(tree, number)->key.AsInt(), floor == number ? floor : floor + 5);
  }
  EXPECT_FALSE(PDNumTreeFloor(tree, -501));
  EXPECT_EQ(PDNumTreeGetLastKey(tree).AsInt(), 500);
  EXPECT_RAISES(kErrInternal,
                PDNTreePutEntry(tree, CosValue::Int(0), CosValue::Int(1), IfPresent::kRaise));
}

TEST_F(TreeTest, LoopsEnd) {
  const PDDoc doc =
      Open(FlatPdf(1, "p", "/Tree<</Kids[4 0 R]>>", {"<</Limits[(a)(z)]/Kids[4 0 R]>>"}));
  const CosDict tree = doc->catalog.Get("Tree");
  EXPECT_RAISES(kErrInternal, PDNameTreeGet(tree, "m", 1, nullptr));
  EXPECT_RAISES(kErrInternal, PDNameTreeLookup(tree, "m", 1));
  EXPECT_RAISES(kErrInternal, PDNameTreeRemove(tree, "m", 1));
  EXPECT_RAISES(kErrInternal,
                PDNameTreePut(tree, CosValue::NewString(doc->cos, "m"), CosValue::Int(1)));
  EXPECT_RAISES(1, PDNTreeEnum(tree, [](CosValue, CosValue) { return true; }));
  EXPECT_FALSE(PDNameTreeWalker(tree).HasCurrent());
  EXPECT_FALSE(PDNumTreeFloor(tree, 0));
}

TEST_F(TreeTest, LookupCopesWithUnsortedAndUnicodeKeys) {
  const CosDict tree =
      Open(FlatPdf(1, "p", "/Tree<</Names[(z) 1 (b) 2 <FEFF0061> 3]>>"))->catalog.Get("Tree");
  EXPECT_EQ(CosValue(PDNameTreeLookup(tree, "z", 1)).AsInt(), 1);
  EXPECT_EQ(CosValue(PDNameTreeLookup(tree, "a", 1)).AsInt(), 3);
}

// Of the entries that match a key, the lookup answers the first, in sorted and unsorted leaves.
TEST_F(TreeTest, LookupAnswersTheFirstMatchingEntry) {
  const struct {
    const char* names;
    std::string_view key;
    int32_t value;
  } cases[] = {
      {"(a) 1 (dup) 2 (dup) 3 (dup) 4 (str) 5", "dup", 2},
      // The PDFDocEncoding key "\xFF" comes after its UTF-16 form.
      {"<FEFF00FF> 1 <FF> 2", "\xFF", 1},
      // In a leaf that is not sorted, a repeat apart from its first entry, and a UTF-16 form that
      // comes before the plain key.
      {"(dup) 1 (b) 2 (a) 3 (dup) 4", "dup", 1},
      {"<FEFF0078> 1 (x) 2 (y) 3", "x", 1},
  };
  for (const auto& c : cases) {
    const std::string root = std::string("/Tree<</Names[") + c.names + "]>>";
    const CosDict tree = Open(FlatPdf(1, "p", root))->catalog.Get("Tree");
    const auto length = static_cast<int32_t>(c.key.size());
    EXPECT_EQ(CosValue(PDNameTreeLookup(tree, c.key.data(), length)).AsInt(), c.value) << c.names;
  }
}

// A key held more than once: the first entry is the one that a put replaces and a get answers.
TEST_F(TreeTest, GetAnswersTheFirstMatchingEntry) {
  const PDDoc doc = Open(FlatPdf(1, "p",
                                 "/Names<</Dests<</Names[(a) 1 (dup) 2 (dup) 3 (dup) 4 (str) 5]>>>>"
                                 "/Numbers<</Nums[1 1 2 2 2 3 2 4 3 5]>>"));
  const CosDict tree = PDDocGetNameTree(doc, atoms::Dests);
  CosObj value = kCosNullObj;
  ASSERT_TRUE(PDNameTreeGet(tree, "dup", 3, &value));
  EXPECT_EQ(CosValue(value).AsInt(), 2);
  PDNameTreePut(tree, CosValue::NewString(doc->cos, "dup"), CosValue::Int(9));
  ASSERT_TRUE(PDNameTreeGet(tree, "dup", 3, &value));
  EXPECT_EQ(CosValue(value).AsInt(), 9);
  ASSERT_TRUE(PDNumTreeGet(doc->catalog.Get("Numbers"), 2, &value));
  EXPECT_EQ(CosValue(value).AsInt(), 2);
}

// The strings of an array, every `step`th.
std::string KeysOf(CosArray array, int32_t step = 2) {
  std::string keys;
  for (int32_t i = 0; i < array.size(); i += step) keys += *array[i].AsString();
  return keys;
}

// Limits that a file made wider than the keys below them stay until an edge of their leaf moves.
TEST_F(TreeTest, LimitsChangeOnlyWithTheEdgesOfTheirLeaf) {
  const PDDoc doc =
      Open(FlatPdf(1, "p", "/Tree<</Kids[4 0 R]>>", {"<</Limits[(a)(z)]/Names[(b) 1 (f) 2]>>"}));
  const CosDict tree = doc->catalog.Get("Tree");
  const CosDict kid = tree.FindArray(atoms::Kids)[0];
  const auto put = [&](std::string_view key) {
    PDNameTreePut(tree, CosValue::NewString(doc->cos, key), CosValue::Int(9));
  };
  const auto limits = [&] {
    return KeysOf(kid.FindArray(atoms::Limits), 1) + "/" + KeysOf(kid.FindArray(atoms::Names));
  };

  put("d");
  EXPECT_EQ(limits(), "az/bdf");
  PDNameTreeRemove(tree, "d", 1);
  EXPECT_EQ(limits(), "az/bf");
  put("b");  // a new value for a key that is there
  EXPECT_EQ(limits(), "az/bf");
  put("g");
  EXPECT_EQ(limits(), "bg/bfg");
  put("c");
  PDNameTreeRemove(tree, "g", 1);
  EXPECT_EQ(limits(), "bf/bcf");
}

// A leaf that a file got out of order takes a new key in front of the first greater key.
TEST_F(TreeTest, ANewKeyGoesBeforeTheFirstGreaterKey) {
  const PDDoc doc = Open(FlatPdf(1, "p", "/Tree<</Names[(d) 1 (a) 2 (b) 3]>>"));
  const CosDict tree = doc->catalog.Get("Tree");
  const CosArray names = tree.FindArray(atoms::Names);
  for (const auto& [key, keys] : {std::pair{"c", "cdab"}, {"e", "cdabe"}, {"a", "acdabe"}}) {
    PDNameTreePut(tree, CosValue::NewString(doc->cos, key), CosValue::Int(9));
    EXPECT_EQ(KeysOf(names), keys) << key;
  }
}

// Listeners hear of a name that is about to go as a Cos string and its length.
TEST_F(TreeTest, ANameThatWillGoIsHeardAsACosString) {
  const PDDoc doc = Open(FlatPdf(1));
  const PDNameTree tree = PDNameTreeNew(doc);
  PDNameTreePut(tree, CosValue::NewString(doc->cos, "abc").handle(), CosValue::Int(5).handle());
  std::pair<std::string, int32_t> heard;
  const Listener listener(
      kPDNameTreeNameWillRemove,
      [](PDNameTree, CosObj key, int32_t length, void* data) {
        const std::optional<std::string_view> bytes = CosValue(key).AsString();
        *static_cast<std::pair<std::string, int32_t>*>(data) = {bytes ? std::string(*bytes) : "?",
                                                                length};
      },
      &heard);
  PDNameTreeRemove(tree, "abc", 3);
  EXPECT_EQ(heard, (std::pair<std::string, int32_t>{"abc", 3}));
  EXPECT_EQ(PDNameTreeLookup(tree, "abc", 3), kCosNullObj);
}

// Of the tree notifications, only a failed addition of a number fails the call that sent it.
TEST_F(TreeTest, OnlyAFailedNumberAdditionFailsItsCall) {
  const PDDoc doc = Open(FlatPdf(1));
  const PDNumTree numbers = PDNumTreeNew(doc);
  const PDNameTree names = PDNameTreeNew(doc);
  const CosObj key = CosValue::NewString(doc->cos, "abc").handle();
  const CosObj value = CosValue::Int(5).handle();
  {
    const Listener number_added(
        kPDNumTreeNumAdded, [](PDNumTree, int32_t, CosObj, void*) { Raise(kErrBadParameter); },
        nullptr);
    const Listener name_added(
        kPDNameTreeNameAdded, [](PDNameTree, CosObj, CosObj, void*) { Raise(kErrBadParameter); },
        nullptr);
    const Listener will_remove(
        kPDNameTreeNameWillRemove,
        [](PDNameTree, CosObj, int32_t, void*) { Raise(kErrBadParameter); }, nullptr);
    EXPECT_RAISES(kErrBadParameter, PDNumTreePut(numbers, 7, value));
    // The number was put before its clients heard of it.
    EXPECT_TRUE(PDNumTreeGet(numbers, 7, nullptr));
    PDNameTreePut(names, key, value);
    PDNameTreeRemove(names, "abc", 3);
    EXPECT_EQ(PDNameTreeLookup(names, "abc", 3), kCosNullObj);
    // A root that is no dictionary is a damaged tree, whoever hears of the removal.
    EXPECT_RAISES(kErrInternal, PDNameTreeRemove(kCosNullObj, "abc", 3));
  }
  EXPECT_RAISES(kErrInternal, PDNameTreeRemove(kCosNullObj, "abc", 3));
}

}  // namespace
}  // namespace zolf::test
