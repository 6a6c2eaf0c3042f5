/*
 * Exposes image elements as C functions that check their handles, run inside Guard and leave the
 * work to _t_PDEImage. New images of data pass through Create and images of Cos objects through
 * FromCos; both hand the caller one reference. Fixed-point matrices become doubles on the way in.
 * The functions for Decode, Matte and SMask edit the image's dictionary, which they get from
 * GetCosObjValue; for an image of data that call may first write a stream, so even a query can
 * change the element's state.
 */
#include "content/model/cos_routines.h"
#include "content/model/deep_copy.h"
#include "content/model/image.h"
#include "content/model/image_view.h"
#include "runtime/atoms.h"
#include "values/geometry/double_geometry.h"
#include "values/geometry/fixed.h"
#include "zolf/content_images.h"

using namespace zolf;

namespace {

_t_PDEImage& Image(PDEImage image) { return CheckedAs<_t_PDEImage>(image); }

// Null is let through before the type check because it is a valid argument: for a Cos image it
// means the ColorSpace of the dictionary.
_t_PDEColorSpace* SpaceOrNull(PDEColorSpace space) {
  return space ? &CheckedAs<_t_PDEColorSpace>(space) : nullptr;
}

// Writes the six numbers in the order of a PDF matrix, translation last. Null gives 1 0 0 1 0 0,
// so a caller that must refuse null has to test it beforehand.
void ToDoubles(const KSFixedMatrix* matrix, double out[6]) {
  const KSDoubleMatrix m = matrix ? KSFixedMatrixToDouble(*matrix) : kDoubleIdentity;
  const double values[6] = {m.a, m.b, m.c, m.d, m.h, m.v};
  std::copy_n(values, 6, out);
}

PDEImage Create(const PDEImageAttrs* attrs, uint32_t attrs_size, const double matrix[6],
                uint32_t flags, PDEColorSpace space, const PDEColorValueRec* value,
                const PDEFilterArray* filters, KSStm stream, const uint8_t* data,
                uint32_t encoded_length, CosDoc doc) {
  Ref<_t_PDEImage> image =
      _t_PDEImage::CreateFromData(attrs, attrs_size, matrix, flags, SpaceOrNull(space), value,
                                  filters, stream, data, encoded_length);
  // With a document the stream is written at once, into its final place. Without one it waits
  // until GetCosObjValue or GetCosObjForDoc asks for it. If the writing raises, `image` still owns
  // the element and releases it.
  if (doc) image->WriteXObject(doc);
  // Leak gives up the reference without releasing it, and the caller now owns it.
  return reinterpret_cast<PDEImage>(image.Leak());
}

PDEImage CreateFixed(const PDEImageAttrs* attrs, uint32_t attrs_size, const KSFixedMatrix* matrix,
                     uint32_t flags, PDEColorSpace space, const PDEColorValueRec* value,
                     const PDEFilterArray* filters, KSStm stream, const uint8_t* data,
                     uint32_t encoded_length, CosDoc doc, bool null_ok) {
  Require(null_ok || matrix != nullptr);
  double values[6];
  ToDoubles(matrix, values);
  return Create(attrs, attrs_size, values, flags, space, value, filters, stream, data,
                encoded_length, doc);
}

// The kind is fixed to an XObject, so an inline image cannot be made through here.
// PDEImageGetSMask uses this as well as the two creating exports.
PDEImage FromCos(const CosObj* obj, const double matrix[6], PDEColorSpace space,
                 const PDEColorValueRec* value) {
  Require(obj != nullptr && matrix != nullptr);
  return reinterpret_cast<PDEImage>(
      _t_PDEImage::CreateFromCosObj(*obj, matrix, kPDEImageIsXObject, SpaceOrNull(space), value)
          .Leak());
}

}  // namespace

namespace zolf {

PDEImage PDEImageCreateDouble(const PDEImageAttrs* attrs, uint32_t attrs_size,
                              const double matrix[6], uint32_t flags, PDEColorSpace space,
                              const PDEColorValueRec* value, const PDEFilterArray* filters,
                              KSStm stream, const uint8_t* data, uint32_t encoded_length) {
  return Guard([&] {
    // The null document means that no stream is written yet.
    return Create(attrs, attrs_size, matrix, flags, space, value, filters, stream, data,
                  encoded_length, nullptr);
  });
}

PDEImage PDEImageCreateInCosDocDouble(const PDEImageAttrs* attrs, uint32_t attrs_size,
                                      const double matrix[6], uint32_t flags, PDEColorSpace space,
                                      const PDEColorValueRec* value, const PDEFilterArray* filters,
                                      KSStm stream, const uint8_t* data, uint32_t encoded_length,
                                      CosDoc doc) {
  return Guard([&] {
    // Create reads a null document as "write nothing yet", so without this check the caller would
    // get an image that is not in any document of theirs.
    Require(doc != nullptr);
    // As the extended form: a null matrix is the identity.
    static constexpr double kIdentity[6] = {1, 0, 0, 1, 0, 0};
    return Create(attrs, attrs_size, matrix ? matrix : kIdentity, flags, space, value, filters,
                  stream, data, encoded_length, doc);
  });
}

PDEImage PDEImageCreateFromCosObjDouble(const CosObj* obj, const double matrix[6],
                                        PDEColorSpace space, const PDEColorValueRec* value) {
  return Guard([&] { return FromCos(obj, matrix, space, value); });
}

PDEColorSpace PDEImageGetColorSpaceEx(PDEImage image, uint32_t options) {
  // The space is lent: it belongs to the image, and the caller gets no reference to release.
  return Guard(
      [&] { return reinterpret_cast<PDEColorSpace>(Image(image).GetColorSpaceEx(options)); });
}

// Serves images too large for PDEImageGetDataLen. An 8-bit RGB image of 30000 x 30000 takes
// 2700000000 bytes, which raises there and is returned here.
int64_t PDEImageGetDataLen64(PDEImage image) {
  return Guard([&] { return static_cast<int64_t>(Image(image).DataSize()); });
}

}  // namespace zolf

PDEImage PDEImageCreate(const PDEImageAttrs* attrs, uint32_t attrs_size,
                        const KSFixedMatrix* matrix, uint32_t flags, PDEColorSpace space,
                        const PDEColorValueRec* value, const PDEFilterArray* filters, KSStm stream,
                        const uint8_t* data, uint32_t encoded_length) {
  return Guard([&] {
    // The last argument makes a null matrix an error.
    return CreateFixed(attrs, attrs_size, matrix, flags, space, value, filters, stream, data,
                       encoded_length, nullptr, false);
  });
}

PDEImage PDEImageCreateInCosDoc(const PDEImageAttrs* attrs, uint32_t attrs_size,
                                const KSFixedMatrix* matrix, uint32_t flags, PDEColorSpace space,
                                const PDEColorValueRec* value, const PDEFilterArray* filters,
                                KSStm stream, const uint8_t* data, uint32_t encoded_length,
                                CosDoc doc) {
  return Guard([&] {
    // Null must be refused here, since further down it would mean an image without a stream.
    Require(doc != nullptr);
    return CreateFixed(attrs, attrs_size, matrix, flags, space, value, filters, stream, data,
                       encoded_length, doc, false);
  });
}

PDEImage PDEImageCreateInCosDocEx(const PDEImageAttrs* attrs, uint32_t attrs_size,
                                  const KSFixedMatrix* matrix, uint32_t flags, PDEColorSpace space,
                                  const PDEColorValueRec* value, const PDEFilterArray* filters,
                                  KSStm stream, const uint8_t* data, uint32_t encoded_length,
                                  CosDoc doc) {
  return Guard([&] {
    Require(doc != nullptr);
    // Differs from PDEImageCreateInCosDoc in the last argument alone: a null matrix places the
    // image with the identity.
    return CreateFixed(attrs, attrs_size, matrix, flags, space, value, filters, stream, data,
                       encoded_length, doc, true);
  });
}

PDEImage PDEImageCreateFromCosObj(const CosObj* obj, const KSFixedMatrix* matrix,
                                  PDEColorSpace space, const PDEColorValueRec* value) {
  return Guard([&] {
    // Checked here because FromCos sees the converted array, which is never null.
    Require(matrix != nullptr);
    double values[6];
    ToDoubles(matrix, values);
    return FromCos(obj, values, space, value);
  });
}

void PDEImageGetAttrs(PDEImage image, PDEImageAttrs* attrs, uint32_t size) {
  Guard([&] {
    Require(attrs != nullptr);
    // Both sizes are passed on, as the caller's record need not be as long as the one kept here.
    PDESizedCopy(attrs, size, &Image(image).attrs(), sizeof(PDEImageAttrs));
  });
}

PDEColorSpace PDEImageGetColorSpace(PDEImage image) {
  // Option bit 0 asks for the substitute space of an image of more than 8 bits, to go with the
  // 8-bit samples that PDEImageGetData returns by default.
  return zolf::PDEImageGetColorSpaceEx(image, 1);
}

void PDEImageSetColorSpace(PDEImage image, PDEColorSpace space) {
  Guard([&] {
    _t_PDEImage& checked = Image(image);
    // Unlike at creation, null does not mean "take the dictionary's space" here; it is an error.
    Require(space != nullptr);
    checked.SetColorSpace(CheckedAs<_t_PDEColorSpace>(space));
  });
}

void PDEImageGetCosObj(PDEImage image, CosObj* obj) {
  Guard([&] {
    _t_PDEImage& checked = Image(image);
    // With a null `obj` the handle is checked and nothing else happens. Otherwise the call can
    // write the stream of an image of data into the scratch document.
    if (obj) *obj = checked.GetCosObjValue();
  });
}

KSBool PDEImageIsCosObj(PDEImage image) {
  // An inline image answers false, although it was made from a Cos object too.
  return Guard([&]() -> KSBool { return Image(image).is_xobject(); });
}

KSAtom PDEImageGetType(PDEImage image) {
  return Guard([&] { return Image(image).GetFilterType(); });
}

KSBool PDEImageDataIsEncoded(PDEImage image, uint32_t* length) {
  return Guard([&]() -> KSBool {
    _t_PDEImage& checked = Image(image);
    // For an XObject the answer is false even if its stream has filters, because this concerns
    // data held by the element. `length` is left untouched whenever the result is false.
    if (checked.is_xobject() || !checked.is_encoded()) return false;
    if (length) *length = static_cast<uint32_t>(checked.data_length());
    return true;
  });
}

void PDEImageGetData(PDEImage image, uint32_t flags, uint8_t* buffer) {
  // A buffer of PDEImageGetDataLen bytes suits an XObject. A 16-bit gray image of 10 x 10 reports
  // 200 bytes, of which 100 are filled unless kPDEImageAsStored is set.
  Guard([&] { Image(image).GetData(flags, buffer); });
}

int32_t PDEImageGetDataLen(PDEImage image) {
  return Guard([&] {
    const uint64_t size = Image(image).DataSize();
    // A size that does not fit the signed result raises instead of coming back negative.
    Require(size <= INT32_MAX, kErrNumberOutOfRange);
    return static_cast<int32_t>(size);
  });
}

KSStm PDEImageGetDataStm(PDEImage image, uint32_t flags) {
  // Ownership of the stream passes to the caller, who has to close it. An image that is not an
  // XObject raises.
  return Guard([&] { return Image(image).GetDataStm(flags).release(); });
}

void PDEImageSetData(PDEImage image, uint32_t flags, const uint8_t* data, uint32_t encoded_length) {
  // The length counts for encoded data; for plain samples it is worked out from the attributes.
  Guard([&] { Image(image).SetData(flags, data, encoded_length); });
}

void PDEImageSetDataStm(PDEImage image, uint32_t flags, const PDEFilterArray* filters,
                        KSStm stream) {
  Guard([&] {
    _t_PDEImage& checked = Image(image);
    // Needed before the pointer is turned into a reference below.
    Require(stream != nullptr);
    checked.SetDataStm(flags, filters, *stream);
  });
}

int32_t PDEImageGetFilterArray(PDEImage image, PDEFilterArray* filters) {
  return Guard([&]() -> int32_t {
    _t_PDEImage& checked = Image(image);
    // The element's own filters win over the dictionary's. A null `filters` gives the count, from
    // which a caller can size the record, 4 + 24 x count bytes, for a second call.
    if (checked.filters().count() > 0) {
      if (filters) checked.filters().CopyTo(filters);
      return checked.filters().count();
    }
    // The base class version is named on purpose: the override would write a stream for an image
    // of data, and a mere query should not. Such an image without filters has a null object here
    // and gets 0.
    const CosValue obj = checked._t_PDECosElement::GetCosObjValue();
    if (obj.IsStream()) return PDECosDictGetFilterArray(CosDict(obj), filters);
    // An inline image keeps the filters its data were read through in its dictionary.
    if (checked.is_inline()) return PDECosInlineDictGetFilterArray(CosDict(obj), filters);
    return 0;
  });
}

int32_t PDEImageGetDecodeArray(PDEImage image, KSFixed* values, int32_t count) {
  return Guard([&] { return Image(image).GetDecodeArray(values, count); });
}

void PDEImageSetDecodeArray(PDEImage image, const KSFixed* values, int32_t count) {
  Guard([&] {
    _t_PDEImage& checked = Image(image);
    Require(values != nullptr && count > 0);
    // The override is wanted here, as an image of data needs a dictionary before an entry can be
    // put into it.
    const CosDict dict(checked.GetCosObjValue());
    Require(static_cast<bool>(dict));
    _t_PDEColorSpace* space = checked.color_space();
    // A stencil mask of data has no space and counts as one component, hence one pair.
    const int32_t n = space ? PDECosColorSpaceNumComps(space->cos_obj(), true) : 1;
    // Values beyond two for each component are dropped: an RGB image given 8 values stores 6.
    const int32_t used = std::min(2 * n, count);
    dict.Put(atoms::Decode, PDECosNewFixedArray(dict.Doc(), false, {values, size_t(used)}));
  });
}

int32_t PDEImageGetMatteArray(PDEImage image, KSFixed* values, int32_t count) {
  return Guard([&]() -> int32_t {
    const CosDict dict(Image(image).GetCosObjValue());
    const CosArray matte = dict.FindArray(atoms::Matte);
    // Without an array or a place to put values the result is 0, so a null `values` cannot be used
    // to ask for the length.
    if (!matte || !values || count <= 0) return 0;
    return PDECosArrayGetFixedValues(matte, {values, size_t(count)});
  });
}

void PDEImageSetMatteArray(PDEImage image, const KSFixed* values, int32_t count) {
  Guard([&] {
    _t_PDEImage& checked = Image(image);
    Require(values != nullptr && count > 0);
    const CosDict dict(checked.GetCosObjValue());
    Require(static_cast<bool>(dict));
    // All `count` values are stored; unlike the decode array, they are not cut to the number of
    // components.
    dict.Put(atoms::Matte, PDECosNewFixedArray(dict.Doc(), false, {values, size_t(count)}));
  });
}

KSBool PDEImageHasSMask(PDEImage image) {
  return Guard([&]() -> KSBool {
    _t_PDEImage& checked = Image(image);
    // The kind is tested first, so an image of data answers false without having a stream written
    // for it.
    return checked.is_xobject() && CosDict(checked.GetCosObjValue()).Has(atoms::SMask);
  });
}

PDEImage PDEImageGetSMask(PDEImage image) {
  return Guard([&]() -> PDEImage {
    _t_PDEImage& checked = Image(image);
    if (!checked.is_xobject()) return nullptr;
    const CosStream mask = CosDict(checked.GetCosObjValue()).FindStream(atoms::SMask);
    if (!mask) return nullptr;
    // A mask covers the same unit square as its image and has no placement of its own, so the new
    // element gets the identity. It wraps the mask's own stream rather than a copy, and the caller
    // owns the element's reference.
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    const CosObj stream = mask.handle();
    return FromCos(&stream, identity, nullptr, nullptr);
  });
}

void PDEImageSetSMask(PDEImage image, PDEImage mask) {
  Guard([&] {
    _t_PDEImage& checked = Image(image);
    _t_PDEImage& checked_mask = Image(mask);
    // Anything but two XObjects is passed over without an error, so a caller who needs to know can
    // ask PDEImageHasSMask afterwards.
    if (!checked.is_xobject() || !checked_mask.is_xobject()) return;
    const CosDict dict(checked.GetCosObjValue());
    const CosValue stream = checked_mask.GetCosObjValue();
    // An entry can refer only to objects of its own document. A mask from the same one is shared,
    // and later changes to it show; a mask from another is copied, and later changes to the
    // original do not reach the copy.
    dict.Put(atoms::SMask, stream.Doc() == dict.Doc()
                               ? stream
                               : CosValue(PDECosCopyRecursive(dict.Doc(), stream, true)));
  });
}
