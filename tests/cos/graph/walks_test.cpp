/*
 * Checks the classes that walk a graph or build one. The walker and the resource enumerator call
 * virtual methods as they go, so small subclasses here write each call into a log, and the
 * expected string fixes both the order and the number of calls. The builder is driven through
 * nested Begin and End calls, and its result is compared as text. Graphs that loop back on
 * themselves or nest too deeply show that the walks come to an end.
 */
#include <array>

#include "cos/graph/builder.h"
#include "cos/graph/graph_walker.h"
#include "cos/graph/resource_enumerator.h"
#include "cos/new_document.h"
#include "runtime/limits.h"

namespace zolf::test {
namespace {

using CosWalks = NewDocument;

// Logs the key under which an object was met and how many times it has been met so far. Visit
// returns true for all objects, so differences between logs come from the flags alone.
struct KeyLog : CosGraphWalker {
  static std::string Of(CosObj root, uint32_t flags) {
    KeyLog walker;
    walker.Walk(root, flags | kVisitIndirect);
    return walker.log;
  }
  bool Visit(CosObj, CosObj, CosObj key, CosObj, bool, uint32_t count) override {
    log += Describe(key) + "x" + std::to_string(count) + " ";
    return true;
  }
  std::string log;
};

TEST_F(CosWalks, TheWalkerOpensEachObjectOnce) {
  const CosDict root = IndirectDict();
  const CosDict child = IndirectDict({{atoms::P, root}});
  root.Put(atoms::A, child);
  root.Put(atoms::B, Array({child}));
  // Only the entry A in root is weak; the same child is also held strongly through B.
  root.SetWeak(atoms::A, true);
  EXPECT_EQ(KeyLog::Of(root, 0), "/Ax1 /Px1 ");
  // P is a key of the child, so the child is opened even though no visit to it is logged.
  EXPECT_EQ(KeyLog::Of(root, KeyLog::kSkipWeak), "/Px1 ");
  // The child is met under A, then as element 0 of B, and a third time under A after P has led
  // back to root. The start at root is not counted, so P shows 1.
  EXPECT_EQ(KeyLog::Of(root, KeyLog::kEveryTime), "/Ax1 0x2 /Px1 /Ax3 ");
}

TEST_F(CosWalks, TheBuilderNests) {
  const float white[] = {1, 1, 1};
  const float black[] = {0.5, 0.5, 0.5};
  CosObjBuilder builder(doc);
  builder.BeginArray();
  builder.AddName(atoms::CalRGB);
  builder.BeginDict();
  // A bare integer has no key to go under in an open dictionary, and the result below shows no
  // trace of it.
  builder.AddInteger(1);
  builder.PutWhiteBlackPoint(white, black);
  builder.End();
  builder.End();
  EXPECT_EQ(Describe(builder.GetResult()),
            "#1=[/CalRGB <</WhitePoint [1.000000 1.000000 1.000000]"
            "/BlackPoint [0.500000 0.500000 0.500000]>>]");
  // Both containers are closed by now, so one more End has nothing to close.
  EXPECT_RAISES(kErrParseStackUnderflow, builder.End());
}

TEST_F(CosWalks, TheStackAndTheBuilderAtTheirEnds) {
  CosStack stack;
  stack.Push(Int(1));
  stack.Push(Int(2));
  EXPECT_EQ(Describe(stack.NthFromTop(0)), "2");
  EXPECT_EQ(Describe(stack.NthFromTop(1)), "1");
  // Looking past the bottom gives null, whereas Pop and Top on an empty stack raise.
  EXPECT_TRUE(stack.NthFromTop(2).IsNull());
  EXPECT_EQ(Describe(stack.Pop()), "2");
  EXPECT_EQ(Describe(stack.Pop()), "1");
  EXPECT_RAISES(kErrParseStackUnderflow, stack.Pop());
  EXPECT_RAISES(kErrParseStackUnderflow, stack.Top());

  // A black point goes in unless all of its values are 0.
  const float white[] = {0.9505f, 1, 1.089f};
  // A single value other than 0 is enough: {0, 0.5, 0} is written whole, zeros included, and only
  // {0, 0, 0} is left out.
  const struct {
    std::array<float, 3> black;
    const char* dict;
  } points[] = {
      {{0, 0, 0}, "#1=<</WhitePoint [0.950500 1.000000 1.089000]>>"},
      {{0, 0.5f, 0},
       "#1=<</WhitePoint [0.950500 1.000000 1.089000]/BlackPoint [0.000000 0.500000 0.000000]>>"},
      {{0.1f, 0.1f, 0},
       "#1=<</WhitePoint [0.950500 1.000000 1.089000]/BlackPoint [0.100000 0.100000 0.000000]>>"},
      {{0.1f, 0.1f, 0.1f},
       "#1=<</WhitePoint [0.950500 1.000000 1.089000]/BlackPoint [0.100000 0.100000 0.100000]>>"},
  };
  // One builder serves all rows: closing the outermost container makes it the result, and the next
  // Begin starts afresh.
  CosObjBuilder builder(doc);
  for (const auto& point : points) {
    builder.BeginDict();
    builder.PutWhiteBlackPoint(white, point.black);
    builder.End();
    EXPECT_EQ(Describe(builder.GetResult()), point.dict);
  }
  builder.BeginArray();
  builder.AddInteger(1);
  builder.AddInteger(2);
  // The refused call must leave the array open and unchanged, so that End still works and gives [1
  // 2].
  EXPECT_RAISES(kErrExpectedDict, builder.PutInteger(atoms::N, 3));
  builder.End();
  EXPECT_EQ(Describe(builder.GetResult()), "#1=[1 2]");
  // With nothing open the error is the same, although a finished result is still held.
  EXPECT_RAISES(kErrExpectedDict, builder.PutInteger(atoms::N, 3));
}

struct ResourceLog : CosResourceEnumerator {
  void EnumFont(CosValue name, CosDict font) override {
    log += Describe(name) + " ";
    if (stop_at_font) Stop();
    // The base method is called even after Stop, so the expected log also shows that nothing more
    // is reported once the walk was told to stop.
    CosResourceEnumerator::EnumFont(name, font);
  }
  void EnumFunction(CosValue function, CosResourceKind role) override {
    log += std::to_string(static_cast<int>(role)) + " ";
    CosResourceEnumerator::EnumFunction(function, role);
  }
  std::string log;
  bool stop_at_font = false;
};

TEST_F(CosWalks, ResourcesAreFoundThroughLoopsAndInheritance) {
  const CosDict stitched =
      Dict({{atoms::FunctionType, Int(3)}, {atoms::Functions, Array({Dict()})}});
  // The log shows 19 twice, for the stitched function and for the dictionary in its Functions,
  // which gets the same role.
  const CosArray spot = Array({Name(atoms::Separation), Name(atoms::All), Int(0), stitched});
  const CosDict form = IndirectDict({{atoms::Subtype, Name(atoms::Form)}});
  const CosDict resources = IndirectDict({{atoms::Font, Dict({{atoms::F, Dict()}})},
                                          {atoms::XObject, Dict({{atoms::X, form}})},
                                          {atoms::ColorSpace, Dict({{atoms::C, spot}})}});
  // The form uses the resources that contain it, which makes the first loop.
  form.Put(atoms::Resources, resources);
  const CosDict tree = IndirectDict({{atoms::Resources, resources}});
  // The tree is also its own kid, a second loop. The other two kids have no Resources and find
  // them only through Parent.
  tree.Put(atoms::Kids, Array({IndirectDict({{atoms::Parent, tree}}), tree,
                               IndirectDict({{atoms::Parent, tree}})}));
  CosDict(CosDocGetRoot(doc)).Put(atoms::Pages, tree);

  for (const bool stop : {false, true}) {
    ResourceLog walk;
    walk.stop_at_font = stop;
    walk.EnumDocument(doc);
    EXPECT_EQ(walk.log, stop ? "19 19 /F " : "19 19 /F /F /F ");
  }
}

// The rows without an atom stand for no atom at all, not for an atom spelt "null".
TEST_F(CosWalks, ResourceKindsAreFoundByAtomAndByXObjectSubtype) {
  using Kind = CosResourceKind;
  const CosDict image = Dict({{atoms::Subtype, Name(atoms::Image)}});
  // Subtype2 decides over Subtype, so this counts as a form although Subtype says Image.
  const CosDict form =
      Dict({{atoms::Subtype, Name(atoms::Image)}, {atoms::Subtype2, Name(atoms::Form)}});
  EXPECT_EQ(CosResourceKindOf(atoms::XObject, image), Kind::kImage);
  EXPECT_EQ(CosResourceKindOf(atoms::XObject, form), Kind::kForm);
  EXPECT_EQ(CosResourceKindOf(atoms::XObject, kCosNullObj), Kind::kUnknown);
  EXPECT_EQ(CosResourceKindOf(atoms::TR2, kCosNullObj), Kind::kTransferFunction);
  EXPECT_EQ(CosResourceKindOf(KSAtomNull, kCosNullObj), Kind::kMadePattern);
  EXPECT_EQ(CosResourceKindOf(atoms::null, kCosNullObj), Kind::kUnknown);
  EXPECT_EQ(CosResourceKindAtom(Kind::kMadePattern), KSAtomNull);
  // Two kinds share KSAtomNull, so going from kind to atom and back turns kUnknown into
  // kMadePattern.
  EXPECT_EQ(CosResourceKindAtom(Kind::kUnknown), KSAtomNull);
  EXPECT_STREQ(CosResourceKindName(Kind::kShadingFunction), "FunctionDictionary");
}

TEST_F(CosWalks, ResourcesNestedTooDeeplyRaise) {
  CosDict image;
  // Makes one image more than the limit, so a limit of 3 would give 4. They are all different
  // objects, so a check for loops cannot end this walk; only the depth limit can.
  for (int i = 0; i <= limits::kResourceDepth; ++i) image = IndirectDict({{atoms::SMask, image}});
  EXPECT_RAISES(kErrTooComplex, ResourceLog().EnumImage(image));
}

}  // namespace
}  // namespace zolf::test
