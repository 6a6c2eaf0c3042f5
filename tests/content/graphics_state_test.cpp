/*
 * Checks how graphics states pass between callers' records and page elements. A caller states the
 * size of its record, and that size decides how much is filled in or read, so records of other
 * lengths are tried in both directions. Elements with equal states share one stored state, and
 * setting a state can move line settings out of its extended part. Most tests use a bare element,
 * read its state, change the copy and set it again. Numbers in the records are 16.16 fixed point,
 * so 0x10000 is 1.
 */
#include <cstring>

#include "content/fixtures.h"
#include "content/model/ext_gstate.h"
#include "content/model/graphic_element.h"
#include "cos/objects/document_access.h"
#include "runtime/atoms.h"
#include "zolf/content_color_spaces.h"
#include "zolf/content_elements.h"
#include "zolf/content_ext_gstate.h"

namespace zolf::test {
namespace {

// A graphic element of the simplest kind.
struct Stroke : _t_PDEGraphicElement {
  // Reports itself as a path, which the state calls accept, whereas a content object is refused in
  // the tests below.
  PDEType GetType() const override { return kPDEPath; }
  const char* GetTypeName() const override { return "PDEPath"; }
};

// Only the type of the pointer changes; the reference held by the test must outlive the use of the
// handle.
PDEElement AsElement(Stroke* stroke) { return reinterpret_cast<PDEElement>(stroke); }

// Returns a copy, so changing it has no effect until it is set again. The tests do not release the
// handles in it, unlike the spaces that PDEDefaultGState gives out.
PDEGraphicState StateOf(PDEElement element) {
  PDEGraphicState state;
  PDEElementGetGState(element, &state, sizeof state);
  return state;
}

TEST_F(ContentTest, TheDefaultGraphicsState) {
  unsigned char record[300];
  // The fill is not zero, so a byte that reads zero later was written by the call.
  std::memset(record, 0xAB, sizeof record);
  auto* state = reinterpret_cast<PDEGraphicState*>(record);
  PDEDefaultGState(state, sizeof record);
  EXPECT_EQ(state->line_width, 0x10000);
  EXPECT_EQ(state->miter_limit, 10 << 16);
  EXPECT_EQ(state->rendering_intent, atoms::RelativeColorimetric);
  EXPECT_EQ(state->trailing[3], 0x10000);
  EXPECT_EQ(PDEColorSpaceGetName(state->fill.space), atoms::DeviceGray);
  // The buffer is longer than the structure, and the bytes beyond the fields are cleared up to the
  // size passed.
  EXPECT_EQ(record[299], 0);
  // The caller owns both colour spaces of a default state and releases each once.
  PDERelease(reinterpret_cast<PDEObject>(state->fill.space));
  PDERelease(reinterpret_cast<PDEObject>(state->stroke.space));
  // A short record gets only what it holds, and owns no space it cannot hold.
  uint32_t flags = 0xFFFFFFFF;
  PDEDefaultGState(reinterpret_cast<PDEGraphicState*>(&flags), sizeof flags);
  EXPECT_EQ(flags, 0u);
  // A record that ends inside the soft-mask matrix gets zero there, and nothing past its size.
  constexpr uint32_t kShort = offsetof(PDEGraphicState, trailing) + 2 * sizeof(KSFixed);
  // A new fill value tells the bytes of this call from those left by the first.
  std::memset(record, 0xCD, sizeof record);
  PDEDefaultGState(state, kShort);
  EXPECT_EQ(state->line_width, 0x10000);
  // The matrix is not filled in part: the two values that fit are zero, though the fourth is 1 in
  // a full record.
  EXPECT_EQ(state->trailing[0], 0);
  EXPECT_EQ(state->trailing[1], 0);
  EXPECT_EQ(record[kShort], 0xCD);
  EXPECT_EQ(record[sizeof(PDEGraphicState) - 1], 0xCD);
  // The spaces lie before the cut, so even this shorter record owns them.
  PDERelease(reinterpret_cast<PDEObject>(state->fill.space));
  PDERelease(reinterpret_cast<PDEObject>(state->stroke.space));
}

TEST_F(ContentTest, EqualGraphicsStatesAreShared) {
  const Ref<Stroke> a = MakeRef<Stroke>(), b = MakeRef<Stroke>();
  PDEGraphicState state = StateOf(AsElement(a.get()));
  EXPECT_EQ(state.line_width, 0x10000);
  // With no record and a size of 0 the call just answers whether the element has a state.
  EXPECT_TRUE(PDEElementHasGState(AsElement(a.get()), nullptr, 0));
  state.line_width = 3 << 16;
  state.was_set = kPDELineWidthWasSet;
  PDEElementSetGState(AsElement(a.get()), &state, sizeof state);
  PDEElementSetGState(AsElement(b.get()), &state, sizeof state);
  // The addresses are compared, not the values: equal states must be one object.
  EXPECT_EQ(&a->gstate(), &b->gstate());
  EXPECT_EQ(StateOf(AsElement(b.get())).line_width, 3 << 16);
  // A record of an older size reads the rest as zero.
  PDEElementSetGState(AsElement(b.get()), &state, offsetof(PDEGraphicState, dash));
  EXPECT_EQ(StateOf(AsElement(b.get())).line_width, 0);
  // Setting a different state on one element gives it another stored state and leaves the shared
  // one to the other.
  EXPECT_NE(&a->gstate(), &b->gstate());

  unsigned char wide[300];
  std::memset(wide, 0xAB, sizeof wide);
  PDEElementGetGState(AsElement(a.get()), reinterpret_cast<PDEGraphicState*>(wide), sizeof wide);
  EXPECT_EQ(wide[232], 0);
  EXPECT_EQ(wide[299], 0);

  const PDEContent content = PDEContentCreate();
  EXPECT_FALSE(PDEElementHasGState(reinterpret_cast<PDEElement>(content), nullptr, 0));
  EXPECT_RAISES(kErrPDEWrongType,
                PDEElementGetGState(reinterpret_cast<PDEElement>(content), &state, sizeof state));
  PDERelease(reinterpret_cast<PDEObject>(content));
}

TEST_F(ContentTest, LineSettingsMoveOutOfTheExtendedState) {
  const PDDoc doc = OpenObjects({"<</LW 2/LJ 1/CA 0.5>>"});
  const CosObj dict = Object(doc, 4);
  const PDEExtGState ext = PDEExtGStateCreate(&dict);
  const Ref<Stroke> stroke = MakeRef<Stroke>();
  // Starts from the element's own defaults, so the line width and join found later can come only
  // from the dictionary.
  PDEGraphicState state = StateOf(AsElement(stroke.get()));
  state.ext_gstate = ext;
  PDEElementSetGState(AsElement(stroke.get()), &state, sizeof state);
  const PDEGraphicState stored = StateOf(AsElement(stroke.get()));
  EXPECT_EQ(stored.line_width, 2 << 16);
  EXPECT_EQ(stored.line_join, 1);
  // The moved settings are marked as set, as if the caller had set them in the record.
  EXPECT_EQ(stored.was_set, uint32_t{kPDELineWidthWasSet | kPDELineJoinWasSet});
  CosObj moved;
  PDEExtGStateGetCosObj(stored.ext_gstate, &moved);
  // The entries are taken out of a new dictionary. CA has no field to move to and stays: 0.5 is
  // 0x8000 in fixed point.
  EXPECT_FALSE(CosObjEqual(moved, dict));
  EXPECT_EQ(CosObjGetType(CosDictGet(moved, atoms::LW)), kCosNull);
  EXPECT_EQ(PDEExtGStateGetOpacityStroke(stored.ext_gstate), 0x8000);
  // The original keeps its entries, and the document stays clean.
  EXPECT_EQ(CosObjGetType(CosDictGet(dict, atoms::LW)), kCosInteger);
  EXPECT_FALSE(CosDocIsDirty(doc->cos));
  PDERelease(reinterpret_cast<PDEObject>(ext));
}

TEST_F(ContentTest, SettingTheMatrix) {
  const Ref<Stroke> stroke = MakeRef<Stroke>();
  // The fifth value is the horizontal offset, read back as h.
  PDEElementSetMatrix(AsElement(stroke.get()), {2 << 16, 0, 0, 2 << 16, 5 << 16, 0});
  KSFixedMatrix matrix;
  PDEElementGetMatrix(AsElement(stroke.get()), &matrix);
  EXPECT_EQ(matrix.a, 2 << 16);
  EXPECT_EQ(matrix.h, 5 << 16);
  const PDEContent content = PDEContentCreate();
  EXPECT_RAISES(kErrPDEWrongType,
                PDEElementSetMatrix(reinterpret_cast<PDEElement>(content), matrix));
  PDERelease(reinterpret_cast<PDEObject>(content));
}

// A soft mask bound to the element's matrix follows it to the new one.
TEST_F(ContentTest, ASoftMaskFollowsTheMatrix) {
  const PDDoc doc = OpenObjects({"<</SMask<</S/Alpha>>>>"});
  // The mask is bound with an offset of 10 while the element still has its first matrix.
  const double bound[6] = {1, 0, 0, 1, 10, 0};
  const Ref<_t_PDEExtGState> ext = PDEExtGStateAcquireForDict(Object(doc, 4), bound);
  const Ref<Stroke> stroke = MakeRef<Stroke>();
  PDEGraphicState state = StateOf(AsElement(stroke.get()));
  state.ext_gstate = reinterpret_cast<PDEExtGState>(ext.get());
  PDEElementSetGState(AsElement(stroke.get()), &state, sizeof state);
  const double doubled[6] = {2, 0, 0, 2, 0, 0};
  PDEElementSetMatrixDouble(AsElement(stroke.get()), doubled);
  double moved[6];
  const auto* now = reinterpret_cast<_t_PDEExtGState*>(StateOf(AsElement(stroke.get())).ext_gstate);
  ASSERT_TRUE(PDEExtGStateGetMatrix(*now, moved));
  // The change from the old matrix to the new one is applied to the mask's matrix as well.
  // Doubling turns the scale of 1 into 2 and the offset of 10 into 20.
  EXPECT_EQ(moved[0], 2);
  EXPECT_EQ(moved[4], 20);
  EXPECT_EQ(stroke->GetMatrix()[3], 2);
}

}  // namespace
}  // namespace zolf::test
