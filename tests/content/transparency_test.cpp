/*
 * Exercises soft masks, transparency groups and XObjects as handles over Cos objects. Each test
 * builds a small document, wraps its objects from number 4 on, and then reads or changes them
 * through the handle, often looking at the dictionary itself for the effect. Handles of the wrong
 * kind are cast and passed in to pin down which calls raise and which answer.
 */
#include "content/model/transparency.h"
#include "content/fixtures.h"
#include "runtime/atoms.h"
#include "zolf/content_color_spaces.h"
#include "zolf/content_elements.h"
#include "zolf/content_ext_gstate.h"
#include "zolf/content_layers.h"
#include "zolf/content_transparency.h"

namespace zolf::test {
namespace {

// Takes over one reference and releases it at the end of the scope. Copying is deleted because two
// owners would release the same reference twice; the conversion lets an owner be passed where the
// raw handle is expected.
template <class Handle>
struct Owned {
  explicit Owned(Handle handle) : handle(handle) {}
  ~Owned() { PDERelease(reinterpret_cast<PDEObject>(handle)); }
  Owned(const Owned&) = delete;
  operator Handle() const { return handle; }
  Handle handle;
};

TEST_F(ContentTest, SoftMasks) {
  const PDDoc doc = OpenObjects({"<</Type/Mask/S/Alpha/BC[0.5 0 0 1]>>", "<</Type/Mask>>"});
  const CosObj dict = Object(doc, 4);
  const Owned<PDESoftMask> mask(PDESoftMaskCreateFromCosObj(&dict));
  // The same dictionary gives the same handle, yet both owners release it, so each creation has to
  // count a reference of its own.
  const Owned<PDESoftMask> again(PDESoftMaskCreateFromCosObj(&dict));
  EXPECT_EQ(mask.handle, again.handle);
  // A mask made from a dictionary reports no name, even though its S entry is Alpha.
  EXPECT_EQ(PDESoftMaskGetName(mask), KSAtom{0xFFFFFFFF});
  KSFixed colour[4] = {};
  // With no buffer the call returns the number of components in BC, here 4; with a buffer it
  // returns how many it filled, at most the size given.
  EXPECT_EQ(PDESoftMaskGetBackdropColor(mask, nullptr, 0), 4);
  EXPECT_EQ(PDESoftMaskGetBackdropColor(mask, colour, 2), 2);
  // KSFixed is 16.16, so 0.5 is 0.5 * 65536 = 32768 = 0x8000.
  EXPECT_EQ(colour[0], 0x8000);
  EXPECT_EQ(colour[2], 0);
  PDESoftMaskSetBackdropColor(mask, colour, 0);  // nothing
  EXPECT_EQ(PDESoftMaskGetBackdropColor(mask, nullptr, 0), 4);
  // Setting replaces the whole array, so the count drops from 4 to 1 rather than one value
  // changing in place.
  PDESoftMaskSetBackdropColor(mask, colour, 1);
  EXPECT_EQ(PDESoftMaskGetBackdropColor(mask, nullptr, 0), 1);

  const Owned<PDESoftMask> none(PDESoftMaskCreateFromName(atoms::Luminosity));
  EXPECT_EQ(PDESoftMaskGetName(none), atoms::None);
  EXPECT_EQ(PDESoftMaskGetBackdropColor(none, nullptr, 0), 0);
  EXPECT_EQ(CosObjGetType(PDESoftMaskGetTransferFunction(none)), kCosNull);
  // On a mask made from a name the setter is silently ignored: it raises nothing, and the function
  // still reads as null.
  PDESoftMaskSetTransferFunction(none, CosNewName(nullptr, false, atoms::Identity));
  EXPECT_EQ(CosObjGetType(PDESoftMaskGetTransferFunction(none)), kCosNull);
  // The getters take whatever creation from a Cos object may give.
  const Owned<PDEColorSpace> space(PDEColorSpaceCreateFromName(atoms::DeviceRGB));
  EXPECT_EQ(PDESoftMaskGetName(reinterpret_cast<PDESoftMask>(space.handle)), atoms::DeviceRGB);
  EXPECT_RAISES(kErrPDEWrongType, PDESoftMaskGetName(nullptr));
}

TEST_F(ContentTest, SoftMasksOfExtendedStates) {
  const PDDoc doc = OpenObjects({"<</Type/Mask/S/Luminosity>>", "<<>>"});
  const PDDoc other = OpenObjects({"<</Type/Mask/S/Alpha>>"});
  const CosObj state_dict = Object(doc, 5);
  const Owned<PDEExtGState> state(PDEExtGStateCreate(&state_dict));
  // A state without an SMask entry gives a null handle, so there is nothing to release.
  EXPECT_FALSE(PDEExtGStateAcquireSoftMask(state));
  const CosObj foreign_dict = Object(other, 4);
  const Owned<PDESoftMask> foreign(PDESoftMaskCreateFromCosObj(&foreign_dict));
  // The mask belongs to another document, so setting it must copy its dictionary: the entry ends
  // up as a direct object of the state's own document.
  PDEExtGStateSetSoftMask(state, foreign);
  const CosValue put = CosValue(state_dict).AsDict().Get(atoms::SMask);
  EXPECT_TRUE(put.IsDict());
  EXPECT_FALSE(put.IsIndirect());
  EXPECT_EQ(put.Doc(), doc->cos);
  EXPECT_TRUE(put.AsDict().HasName(atoms::S, atoms::Alpha));
  const Owned<PDESoftMask> read(PDEExtGStateAcquireSoftMask(state));
  EXPECT_EQ(PDEObjectGetType(reinterpret_cast<PDEObject>(read.handle)), kPDESoftMask);
  const Owned<PDEColorSpace> space(PDEColorSpaceCreateFromName(atoms::DeviceRGB));
  EXPECT_RAISES(kErrPDEWrongType,
                PDEExtGStateSetSoftMask(state, reinterpret_cast<PDESoftMask>(space.handle)));
}

TEST_F(ContentTest, TransparencyGroupsAndXObjects) {
  const PDDoc doc = OpenObjects({"<</Type/Group/S/Transparency/I 1/K true/CS/DeviceCMYK>>",
                                 "[/Indexed/DeviceRGB 0<000000>]"});
  const CosObj dict = Object(doc, 4);
  const Owned<PDEXGroup> group(PDEXGroupCreateFromCosObj(&dict));
  // The temporary owner lives until the comparison is done and then drops only its own reference;
  // group keeps the object alive.
  EXPECT_EQ(group.handle, Owned<PDEXGroup>(PDEXGroupCreateFromCosObj(&dict)).handle);
  EXPECT_FALSE(PDEXGroupGetIsolated(group));  // an integer is no boolean
  EXPECT_TRUE(PDEXGroupGetKnockout(group));
  PDEXGroupSetIsolated(group, true);
  EXPECT_TRUE(PDEXGroupGetIsolated(group));
  const Owned<PDEColorSpace> cmyk(PDEXGroupAcquireColorSpace(group));
  EXPECT_EQ(PDEColorSpaceGetName(cmyk), atoms::DeviceCMYK);
  const CosObj indexed = Object(doc, 5);
  const Owned<PDEColorSpace> palette(PDEColorSpaceCreateFromCosObj(&indexed));
  PDEXGroupSetColorSpace(group, palette);
  // The setter writes through to the dictionary the group was made from, replacing DeviceCMYK with
  // the palette's own object.
  EXPECT_TRUE(CosObjEqual(CosDictGet(dict, atoms::CS), indexed));
  // Kind 2 is refused, while kind 1 makes a new dictionary whose S is Transparency.
  EXPECT_RAISES(kErrBadParameter, PDEXGroupCreate(doc->cos, 2));
  const Owned<PDEXGroup> made(PDEXGroupCreate(doc->cos, 1));
  CosObj made_dict;
  PDEXGroupGetCosObj(made, &made_dict);
  EXPECT_EQ(CosNameValue(CosDictGet(made_dict, atoms::S)), atoms::Transparency);

  // A Cos object that another kind already stands for gives that object.
  const Owned<PDEXObject> same(PDEXObjectCreate(&indexed));
  EXPECT_EQ(reinterpret_cast<void*>(same.handle), reinterpret_cast<void*>(palette.handle));
  EXPECT_RAISES(kErrBadParameter, PDEXObjectCreate(nullptr));
  EXPECT_RAISES(kErrPDEWrongType,
                PDEXGroupGetKnockout(reinterpret_cast<PDEXGroup>(palette.handle)));
}

// An XObject wraps a resource; no operation on elements takes it for one.
TEST_F(ContentTest, AnXObjectIsNoElement) {
  const PDDoc doc =
      OpenObjects({"<</Subtype/Form/BBox[0 0 10 10]/Length 14>>stream\n"
                   "0 0 10 10 re f\nendstream"});
  const CosObj stream = Object(doc, 4);
  const Owned<PDEXObject> xobject(PDEXObjectCreate(&stream));
  // The checks below mean something only if this really is an XObject, so the test stops here
  // otherwise.
  ASSERT_EQ(PDEObjectGetType(reinterpret_cast<PDEObject>(xobject.handle)), kPDEXObject);
  // The cast changes only the static type, which leaves each call to find out at run time what it
  // was given.
  const auto element = reinterpret_cast<PDEElement>(xobject.handle);
  const Owned<PDEContent> content(PDEContentCreate());
  const Owned<PDEClip> clip(PDEClipCreate());
  KSFixedRect box;
  KSFixedMatrix matrix;
  EXPECT_RAISES(kErrPDEWrongType, PDEElementCopy(element, 0));
  EXPECT_RAISES(kErrPDEWrongType, PDEElementGetBBox(element, &box));
  EXPECT_RAISES(kErrPDEWrongType, PDEElementGetMatrix(element, &matrix));
  EXPECT_RAISES(kErrPDEWrongType, PDEElementGetClip(element));
  EXPECT_RAISES(kErrPDEWrongType, PDEElementSetClip(element, clip));
  EXPECT_RAISES(kErrPDEWrongType, PDEElementIsAtPoint(element, {5, 5}));
  EXPECT_RAISES(kErrPDEWrongType, PDEElementGetOCMD(element));
  // Unlike its neighbours, this query answers false for a foreign kind instead of raising.
  EXPECT_FALSE(PDEElementHasGState(element, nullptr, 0));
  EXPECT_RAISES(kErrPDEWrongType, PDEContentAddElem(content, 0, element));
  EXPECT_RAISES(kErrPDEWrongType, PDEClipAddElem(clip, 0, element));
  // The refused additions must leave both containers empty, so the type has to be checked before
  // anything is inserted.
  EXPECT_EQ(PDEContentGetNumElems(content), 0);
  EXPECT_EQ(PDEClipGetNumElems(clip), 0);
}

}  // namespace
}  // namespace zolf::test
