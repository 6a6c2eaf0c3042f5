/*
 * Checks that an extended graphics state is a shared view of a Cos dictionary, not a copy of its
 * values. The tests open a small document, take states by object number and read or write through
 * the C API, so a change made through one state shows in another and in the dictionary itself. The
 * later tests cover two ways of combining states: folding a dictionary into a state, and making
 * the dictionary that leads from one state to the next or back to the defaults. Both are expected
 * to reuse a document's dictionary when it already says everything.
 */
#include "content/model/ext_gstate.h"
#include "content/fixtures.h"
#include "runtime/atoms.h"
#include "zolf/content_ext_gstate.h"

namespace zolf::test {
namespace {

// Gives back one reference and does not destroy outright. Two OwnedStates may hold the same
// pointer, so each create call has to hand out a reference of its own.
struct Released {
  void operator()(PDEExtGState state) const { PDERelease(reinterpret_cast<PDEObject>(state)); }
};
using OwnedState = std::unique_ptr<_t_PDEExtGState, Released>;

class ExtGStateTest : public ContentTest {
 protected:
  OwnedState StateOf(PDDoc doc, uint32_t number) {
    const CosObj dict = Object(doc, number);
    return OwnedState(PDEExtGStateCreate(&dict));
  }
};

TEST_F(ExtGStateTest, OneStateForEachDictionary) {
  const PDDoc doc = OpenObjects({"<</Type/ExtGState/CA 0.5>>"});
  const OwnedState first = StateOf(doc, 4), second = StateOf(doc, 4);
  EXPECT_EQ(first.get(), second.get());
  CosObj dict;
  PDEExtGStateGetCosObj(first.get(), &dict);
  EXPECT_TRUE(CosObjEqual(dict, Object(doc, 4)));
  // The two nulls fail differently: a missing dictionary is a bad parameter, a missing state fails
  // the type check.
  EXPECT_RAISES(kErrBadParameter, PDEExtGStateCreate(nullptr));
  EXPECT_RAISES(kErrPDEWrongType, PDEExtGStateGetOPM(nullptr));

  // A new state is its own, over a new dictionary.
  const OwnedState fresh(PDEExtGStateCreateNew(doc->cos));
  PDEExtGStateGetCosObj(fresh.get(), &dict);
  EXPECT_TRUE(CosObjIsIndirect(dict));
  EXPECT_EQ(CosNameValue(CosDictGet(dict, atoms::Type)), atoms::ExtGState);
}

TEST_F(ExtGStateTest, GettersReadTheDictionaryOrTheDefault) {
  const PDDoc doc = OpenObjects({
      "<<>>",
      "<</OP true/CA 0.25/ca 0.5/BM[/Multiply/Normal]/TK false/SA true/AIS true/OPM 1/SMask/None>>",
      "<</OP true/op false/BM[null]>>",
  });
  const OwnedState empty = StateOf(doc, 4), full = StateOf(doc, 5), both = StateOf(doc, 6);
  // Opacities are 16.16 fixed point, so the default of 1.0 reads as 0x10000.
  EXPECT_EQ(PDEExtGStateGetOpacityFill(empty.get()), 0x10000);
  EXPECT_EQ(PDEExtGStateGetOpacityStroke(empty.get()), 0x10000);
  EXPECT_TRUE(PDEExtGStateGetTK(empty.get()));
  EXPECT_FALSE(PDEExtGStateGetOPFill(empty.get()));
  EXPECT_EQ(PDEExtGStateGetBlendMode(empty.get()), atoms::Normal);
  EXPECT_FALSE(PDEExtGStateHasSoftMask(empty.get()));

  // CA is the stroke and ca the fill: 0.25 * 65536 = 0x4000 and 0.5 * 65536 = 0x8000.
  EXPECT_EQ(PDEExtGStateGetOpacityStroke(full.get()), 0x4000);
  EXPECT_EQ(PDEExtGStateGetOpacityFill(full.get()), 0x8000);
  // Of an array of blend modes the first name is taken, here Multiply before Normal.
  EXPECT_EQ(PDEExtGStateGetBlendMode(full.get()), atoms::Multiply);
  EXPECT_FALSE(PDEExtGStateGetTK(full.get()));
  EXPECT_TRUE(PDEExtGStateGetSA(full.get()));
  EXPECT_TRUE(PDEExtGStateGetAIS(full.get()));
  EXPECT_EQ(PDEExtGStateGetOPM(full.get()), 1);
  // The entry's presence decides, not its value: /SMask/None still counts as having a soft mask.
  EXPECT_TRUE(PDEExtGStateHasSoftMask(full.get()));
  // Without op, the fill overprint is OP's; with it, its own.
  EXPECT_TRUE(PDEExtGStateGetOPFill(full.get()));
  EXPECT_FALSE(PDEExtGStateGetOPFill(both.get()));
  EXPECT_TRUE(PDEExtGStateGetOPStroke(both.get()));
  // An array without a usable name gives the all-ones atom, not the default Normal that a missing
  // BM gives.
  EXPECT_EQ(PDEExtGStateGetBlendMode(both.get()), KSAtom{0xFFFFFFFF});
}

TEST_F(ExtGStateTest, SettersWriteTheSharedDictionary) {
  const PDDoc doc = OpenObjects({"<<>>"});
  const OwnedState state = StateOf(doc, 4);
  // Both ends of the range, 1.0 and 0, are accepted.
  PDEExtGStateSetOpacityStroke(state.get(), 0x10000);
  PDEExtGStateSetOpacityFill(state.get(), 0);
  // Just above 1.0 and a negative -0.5. The reads through `other` below also show that a refused
  // value leaves the earlier one in place.
  for (const KSFixed wrong : {0x10001, -0x8000}) {
    EXPECT_RAISES(kErrBadParameter, PDEExtGStateSetOpacityStroke(state.get(), wrong));
  }
  PDEExtGStateSetBlendMode(state.get(), atoms::Compatible);
  EXPECT_RAISES(kErrBadParameter, PDEExtGStateSetBlendMode(state.get(), Intern("Brighten")));
  PDEExtGStateSetOPFill(state.get(), true);
  PDEExtGStateSetTK(state.get(), false);
  PDEExtGStateSetOPM(state.get(), 1);

  // Every user of the dictionary sees the change.
  const OwnedState other = StateOf(doc, 4);
  EXPECT_EQ(PDEExtGStateGetOpacityStroke(other.get()), 0x10000);
  EXPECT_EQ(PDEExtGStateGetOpacityFill(other.get()), 0);
  EXPECT_EQ(PDEExtGStateGetBlendMode(other.get()), atoms::Compatible);
  EXPECT_TRUE(PDEExtGStateGetOPFill(other.get()));
  // Setting the fill overprint writes op alone, so the stroke overprint keeps its default.
  EXPECT_FALSE(PDEExtGStateGetOPStroke(other.get()));
  EXPECT_FALSE(PDEExtGStateGetTK(other.get()));
  // Read from the dictionary without a state, which shows that the setter wrote there.
  const CosDict dict = CosValue(Object(doc, 4)).AsDict();
  EXPECT_EQ(dict.Get(atoms::OPM).AsInt(), 1);
}

TEST_F(ExtGStateTest, FoldingStatesAndTheWayBack) {
  // These become objects 4 to 13 in this order. The soft mask's /G 12 0 R counts on the form being
  // the ninth, so an entry put in before it breaks the reference.
  const PDDoc doc = OpenObjects({
      "<</CA 0.5>>",
      "<</ca 0.3>>",
      "<</TR/Identity>>",
      "<</TR2/Identity>>",
      "<</ca 0.5/SMask<</S/Luminosity/G 12 0 R>>>>",
      "<</BG/Identity>>",
      "<</BG2/Identity>>",
      "<</OP true>>",
      "<</Type/XObject/Subtype/Form/BBox[0 0 1 1]/Length 0>>stream\nendstream",
      "<</BG/Identity/BG2/Identity>>",
  });
  const OwnedState stroke = StateOf(doc, 4);
  // Neither dictionary holds both CA and ca, so the fold needs a new one.
  const Ref<_t_PDEExtGState> both = PDEExtGStateMergeDict(*stroke, Object(doc, 5), nullptr);
  const CosDict merged = both->dict();
  EXPECT_FALSE(CosObjEqual(merged, Object(doc, 5)));
  EXPECT_TRUE(merged.Has(atoms::CA));
  EXPECT_TRUE(merged.Has(atoms::ca));

  // TR2 takes the place of TR, so nothing of the first state survives and the fold ends with
  // object 7.
  const OwnedState transfer = StateOf(doc, 6);
  const Ref<_t_PDEExtGState> second = PDEExtGStateMergeDict(*transfer, Object(doc, 7), nullptr);
  EXPECT_TRUE(CosObjEqual(second->GetCosObjValue(), Object(doc, 7)));

  // OP stands for op too in a fold.
  const Ref<_t_PDEExtGState> overprint = PDEExtGStateMergeDict(*stroke, Object(doc, 11), nullptr);
  EXPECT_EQ(overprint->dict().Get(atoms::op).AsBool(), true);

  // With no next state, only what the previous one set goes back to its default: ca to 1.0 and
  // SMask to None. CA was never set, so it stays out.
  const OwnedState masked = StateOf(doc, 8);
  const CosDict back =
      CosValue(PDEExtGStateMakeResetDict(masked.get(), nullptr, doc->cos)).AsDict();
  EXPECT_EQ(back.Get(atoms::ca).AsNumber(), 1.0);
  EXPECT_TRUE(back.Get(atoms::SMask).IsName(atoms::None));
  EXPECT_FALSE(back.Has(atoms::CA));

  // BG2 overrides the BG of the previous state, so there is nothing to undo and the next state's
  // own dictionary serves.
  const OwnedState black = StateOf(doc, 9), black2 = StateOf(doc, 10);
  EXPECT_TRUE(
      CosObjEqual(PDEExtGStateMakeResetDict(black.get(), black2.get(), doc->cos), Object(doc, 10)));
  EXPECT_TRUE(
      CosObjEqual(PDEExtGStateMakeResetDict(nullptr, black2.get(), doc->cos), Object(doc, 10)));
  // A state that gives both generations already sets what the previous one set: it stands as it is.
  const OwnedState both_black = StateOf(doc, 13);
  EXPECT_TRUE(CosObjEqual(PDEExtGStateMakeResetDict(black.get(), both_black.get(), doc->cos),
                          Object(doc, 13)));
  EXPECT_RAISES(kErrBadParameter, PDEExtGStateMakeResetDict(nullptr, nullptr, doc->cos));

  // A soft mask bound to a matrix makes a state of its own.
  const double matrix[6] = {2, 0, 0, 2, 0, 0};
  const Ref<_t_PDEExtGState> bound = PDEExtGStateAcquireForDict(Object(doc, 8), matrix);
  EXPECT_NE(bound.get(), masked.get());
  double read[6];
  EXPECT_TRUE(PDEExtGStateGetMatrix(*bound, read));
  EXPECT_EQ(read[0], 2);
  // Without a matrix the call reports false. The plain state of object 8 is unaffected by the
  // bound one made from the same dictionary.
  EXPECT_FALSE(PDEExtGStateGetMatrix(*masked, read));
  EXPECT_TRUE(
      PDEExtGStateMatricesEqual(*bound, *PDEExtGStateAcquireForDict(Object(doc, 8), matrix)));
  EXPECT_TRUE(PDEExtGStateEqualsDict(*masked, Object(doc, 8)));
}

// A fold or a transition that ends with a dictionary the document already has makes no object.
TEST_F(ExtGStateTest, FoldsAndTransitionsThatChangeNothingLeaveNoObjectBehind) {
  const PDDoc doc =
      OpenObjects({"<</TR/Identity>>", "<</TR2/Identity>>", "<</CA 0.5>>", "<</CA 0.7>>"});
  const auto count_objects = [&] { return IndirectObjectCount(doc->cos); };
  // Counted before any state exists, so an object added by making the states would show up too.
  const int32_t before = count_objects();
  const OwnedState transfer = StateOf(doc, 4), stroke = StateOf(doc, 6), lighter = StateOf(doc, 7);
  const Ref<_t_PDEExtGState> folded = PDEExtGStateMergeDict(*transfer, Object(doc, 5), nullptr);
  EXPECT_TRUE(CosObjEqual(folded->GetCosObjValue(), Object(doc, 5)));
  // Both states set only CA, so moving from 0.5 to 0.7 needs no reset entry.
  EXPECT_TRUE(CosObjEqual(PDEExtGStateMakeResetDict(stroke.get(), lighter.get(), doc->cos),
                          Object(doc, 7)));
  EXPECT_EQ(count_objects(), before);
}

}  // namespace
}  // namespace zolf::test
