/*
 * Image elements are built either from given data and attributes or from a Cos object, which is an
 * XObject or an inline image. Both ways set the colour space early, because the data length and
 * the attributes read from a dictionary depend on it. Attributes are interned with the thread's
 * globals, and those of a Cos image are derived from its dictionary. For a JPX stream the code
 * stream's size and depth replace the dictionary's, and its colours can replace the image's space.
 * Hit tests use a box computed from the matrix, so a new matrix must bring a new box.
 */
#include "content/model/image.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "content/model/cos_routines.h"
#include "content/model/document_record.h"
#include "content/model/image_view.h"
#include "cos/reading/document_file.h"
#include "io/streams/memory_streams.h"
#include "runtime/atoms.h"
#include "values/geometry/double_geometry.h"

using namespace zolf;

namespace zolf {

// `box` must already be in order, while `rect` may have its sides swapped. A rectangle without
// width or height meets nothing, even inside the box. Touching edges do meet: a box ending at 10
// meets a rectangle from 10 to 20.
bool PDEBoxMeetsRect(const KSFixedRect& box, KSFixedRect rect) {
  if (rect.left == rect.right || rect.top == rect.bottom) return false;
  if (rect.left > rect.right) std::swap(rect.left, rect.right);
  if (rect.bottom > rect.top) std::swap(rect.bottom, rect.top);
  return rect.left <= box.right && box.left <= rect.right && rect.bottom <= box.top &&
         box.bottom <= rect.top;
}

PDEFilterArrayCopy::PDEFilterArrayCopy(const PDEFilterArray& filters) {
  for (int32_t i = 0; i < filters.count; ++i) specs_.push_back(filters.spec[i]);
}

// `out` must have room for count() entries after its header.
void PDEFilterArrayCopy::CopyTo(PDEFilterArray* out) const {
  out->count = count();
  // The record is packed: its entries need not be aligned.
  std::memcpy(reinterpret_cast<uint8_t*>(out) + offsetof(PDEFilterArray, spec), specs_.data(),
              specs_.size() * sizeof(PDEFilterSpec));
}

}  // namespace zolf

namespace {

bool IsDeviceFamily(KSAtom family) {
  return family == atoms::DeviceGray || family == atoms::DeviceRGB || family == atoms::DeviceCMYK;
}

// The abbreviations of an inline image's colour space (ISO 32000-1, 8.9.7, Table 94).
KSAtom FullInlineName(KSAtom name) {
  if (name == atoms::G) return atoms::DeviceGray;
  if (name == atoms::RGB) return atoms::DeviceRGB;
  if (name == atoms::CMYK) return atoms::DeviceCMYK;
  if (name == atoms::I) return atoms::Indexed;
  return name;
}

CosValue Either(CosDict dict, KSAtom key, KSAtom abbreviation) {
  const CosValue value = dict.Get(key);
  return value.IsNull() ? dict.Get(abbreviation) : value;
}

}  // namespace

_t_PDEImage::~_t_PDEImage() { ReleaseInternedAttrs(); }

// Interning comes first, so if it raises, the image still has its old attributes and its hold on
// them. Readers use the copy in attrs_; the interned pointer is kept for the release.
void _t_PDEImage::SetAttrs(const PDEImageAttrs& record) {
  PDEGlobals& globals = PDEGetGlobals();
  const uint8_t* interned = globals.InternAttrs(&record, sizeof record);
  ReleaseInternedAttrs();
  interned_attrs_ = interned;
  attrs_owner_ = &globals;
  attrs_ = record;
}

// attrs_owner_ may point to globals that are gone, so it is compared with the thread's present
// ones before use. Clearing both members makes a second call harmless.
void _t_PDEImage::ReleaseInternedAttrs() {
  // The thread's set goes with its globals, and with it every record still in it.
  if (interned_attrs_ && FindThreadSlot<PDEGlobals>() == attrs_owner_) {
    attrs_owner_->ReleaseAttrs(interned_attrs_);
  }
  interned_attrs_ = nullptr;
  attrs_owner_ = nullptr;
}

// The record's object pointers are bare; color_objects_ holds the references that keep them alive,
// color_obj at 0 and color_obj2 at 1.
void _t_PDEImage::SetColorValue(const PDEColorValueRec* value) {
  color_value_ = value ? *value : PDEColorValueRec{};
  for (int i = 0; i < 2; ++i) {
    _t_PDEObject* object = i == 0 ? color_value_.color_obj : color_value_.color_obj2;
    color_objects_[i] = object ? Ref(&CheckedAny(object)) : nullptr;
  }
}

Ref<_t_PDEImage> _t_PDEImage::CreateFromData(const void* attrs, size_t attrs_size,
                                             const double matrix[6], uint32_t create_flags,
                                             _t_PDEColorSpace* space, const PDEColorValueRec* value,
                                             const PDEFilterArray* filters, KSStm stream,
                                             const uint8_t* data, uint64_t encoded_length) {
  Require(attrs != nullptr && matrix != nullptr);
  Ref<_t_PDEImage> image(new _t_PDEImage());
  image->_t_PDEGraphicElement::SetMatrix(matrix);
  image->space_ = Ref(space);
  image->SetColorValue(value);
  image->create_flags_ = create_flags;
  PDEImageAttrs record;
  PDESizedCopy(&record, sizeof record, attrs, attrs_size);
  image->SetAttrs(record);
  if (record.flags & kPDEImageAttrXObject) image->image_flags_ |= kPDEImageIsXObject;
  if (filters && filters->count >= 1) image->filters_ = PDEFilterArrayCopy(*filters);
  // Encoded data has the length the caller states. Otherwise `encoded_length` is ignored and the
  // length follows from attributes and space, which must be set by now: 10 by 10 pixels of 8-bit
  // RGB take 300 bytes.
  if (create_flags & kPDEImageEncodedData) {
    image->image_flags_ |= kPDEImageIsEncoded;
    image->data_length_ = encoded_length;
  } else {
    image->data_length_ = image->DataBytes();
  }
  if (data) {
    image->store_ = MakeRef<gro::PDEDataStoreRec>(data, image->data_length_, false);
  } else {
    Require(stream != nullptr);
    image->store_ = MakeRef<gro::PDEDataStoreRec>(StmPtr::Share(stream), image->data_length_, false,
                                                  (create_flags & 2) != 0);
  }
  image->ComputeBBox();
  return image;
}

Ref<_t_PDEImage> _t_PDEImage::CreateFromCosObj(CosObj obj, const double matrix[6], uint32_t kind,
                                               _t_PDEColorSpace* space,
                                               const PDEColorValueRec* value,
                                               ByteSpan inline_data) {
  if (kind != kPDEImageIsXObject && kind != kPDEImageIsInlineImageFromCosObj) {
    KSAssertFailed(__FILE__, __LINE__, "an XObject or an inline image");
  }
  Require(matrix != nullptr);
  Ref<_t_PDEImage> image(new _t_PDEImage());
  image->_t_PDECosElement::SetCosObj(obj, true);
  image->_t_PDEGraphicElement::SetMatrix(matrix);
  image->image_flags_ = kind;
  image->space_ = Ref(space);
  image->SetColorValue(value);
  const CosDict dict = image->Dict();
  Require(static_cast<bool>(dict));
  if (!space) {
    const CosValue entry = Either(dict, atoms::ColorSpace, atoms::CS);
    // An inline array such as [/I /G 1 ...] is rewritten in place to [/Indexed /DeviceGray 1 ...],
    // so that the space is made from full names. A base that is itself an array is left alone.
    if (kind == kPDEImageIsInlineImageFromCosObj && entry.IsArray() &&
        CosArray(entry).Get(0).IsName(atoms::I)) {
      const CosArray array(entry);
      array.Put(0, CosValue::Name(atoms::Indexed));
      if (const auto base = array.Get(1).AsName()) {
        array.Put(1, CosValue::Name(FullInlineName(*base)));
      }
    }
    if (!entry.IsNull()) image->space_ = PDEColorSpaceFromCosObj(entry);
  }
  // The order matters: the length needs the attributes, and the store needs the length. An XObject
  // gets no store here.
  if (kind == kPDEImageIsInlineImageFromCosObj) {
    image->MakeAttrsFromDict();
    image->data_length_ = image->DataSize();
    image->store_ = MakeRef<gro::PDEDataStoreRec>(OpenMemoryReader(inline_data),
                                                  image->data_length_, true, false);
  }
  image->ComputeBBox();
  // Makes an XObject's attributes now, so that a dictionary without a width or height fails at
  // creation and not at a later read.
  image->attrs();
  return image;
}

// An image fills the unit square, so its box is that square transformed. The matrix 200 0 0 100 50
// 50 gives 50 to 250 across and 50 to 150 up.
void _t_PDEImage::ComputeBBox() {
  const double* m = GetMatrix();
  const KSDoubleMatrix matrix = {m[0], m[1], m[2], m[3], m[4], m[5]};
  const KSDoubleRect unit = {0, 1, 1, 0};
  KSDoubleRect box;
  KSDoubleMatrixTransformRect(&box, &matrix, &unit);
  SetCachedBBox(KSDoubleRectToFixed(box));
}

void _t_PDEImage::SetMatrix(const double matrix[6]) {
  Require(matrix != nullptr);
  _t_PDEGraphicElement::SetMatrix(matrix);
  ComputeBBox();
}

// The test is against the upright box, edges included, so a rotated image is also hit in the box's
// corners outside the picture.
bool _t_PDEImage::IsAtPoint(KSFixedPoint point) {
  KSFixedRect box;
  GetBBox(&box);
  return box.left <= point.h && point.h <= box.right && box.bottom <= point.v && point.v <= box.top;
}

bool _t_PDEImage::IsAtRect(KSFixedRect rect) {
  KSFixedRect box;
  GetBBox(&box);
  return PDEBoxMeetsRect(box, rect);
}

const PDEImageAttrs& _t_PDEImage::attrs() {
  if (!attrs_) MakeAttrsFromDict();
  return *attrs_;
}

// Nothing called from here may ask for attrs(): attrs_ is still empty, so that would start this
// method again.
void _t_PDEImage::MakeAttrsFromDict() {
  const CosDict dict = Dict();
  PDEImageAttrs record{};
  if (is_xobject()) {
    record.flags |= kPDEImageAttrXObject;
    const CosValue mask = dict.Get(atoms::Mask);
    if (mask.IsArray()) record.flags |= kPDEImageAttrMaskArray;
    if (mask.IsStream()) record.flags |= kPDEImageAttrMaskStream;
  }
  const bool is_mask = Either(dict, atoms::ImageMask, atoms::IM).AsBool().value_or(false);
  if (is_mask) {
    record.flags |= kPDEImageAttrIsMask;
  } else if (space_ && PDEColorSpaceFullFamily(space_->family) == atoms::Indexed) {
    record.flags |= kPDEImageAttrIsIndexed;
  }
  if (Either(dict, atoms::Interpolate, atoms::I).AsBool().value_or(false)) {
    record.flags |= kPDEImageAttrInterpolate;
  }
  // For JPX the dictionary's Width, Height and BitsPerComponent are not read, so they may be
  // missing.
  if (PDEImageJPXImpl* jpx = JPX()) {
    record.width = jpx->width();
    record.height = jpx->height();
    record.bits_per_component = jpx->BitsPerComponent(GivesPaletteIndices());
  } else {
    const std::optional<int32_t> width = Either(dict, atoms::Width, atoms::W).AsInt();
    const std::optional<int32_t> height = Either(dict, atoms::Height, atoms::H).AsInt();
    Require(width && height, kErrBadImage);
    record.width = *width;
    record.height = *height;
    record.bits_per_component =
        Either(dict, atoms::BitsPerComponent, atoms::BPC).AsInt().value_or(0);
  }
  if (record.bits_per_component == 0 && is_mask) record.bits_per_component = 1;
  record.intent = dict.FindName(atoms::Intent).value_or(KSAtom{0xFFFFFFFF});
  if (Either(dict, atoms::Decode, atoms::D).IsArray()) {
    if (!is_mask && !space_) {
      const CosDoc doc = PDECosObjGetDocNoRaise(dict);
      // A repaired file's image without a space is drawn as RGB, as viewers do.
      Require(doc && CosDocWasRebuilt(doc), kErrPDENoImageColorSpace);
      space_ = PDEColorSpaceFromName(atoms::DeviceRGB);
      Require(space_ != nullptr, kErrColorSpaceNotFound);
    }
    record.flags |= kPDEImageAttrHasDecode;
    // The record has room for eight values, enough for four components; a Decode array for more is
    // cut off.
    GetDecodeArray(record.decode, 8);
  } else if (JPX() && space_ && PDEColorSpaceFullFamily(space_->family) == atoms::ICCBased) {
    // Without a Decode array, a JPX image in an ICCBased space takes the profile's Range instead:
    // six values for three components.
    const CosArray range = space_->cos_obj().AsArray().Get(1).AsStream().FindArray(atoms::Range);
    if (range) {
      record.flags |= kPDEImageAttrHasDecode;
      const int32_t count = std::min(8, 2 * Components());
      PDECosArrayGetFixedValues(range, std::span<KSFixed>(record.decode, count));
    }
  }
  // Stored last, so a failure above leaves attrs_ empty and the next request tries again.
  SetAttrs(record);
}

int32_t _t_PDEImage::Components() {
  if (!space_) return 1;
  return PDECosColorSpaceNumComps(space_->cos_obj(), true);
}

uint64_t _t_PDEImage::DataSize() {
  if (PDEImageJPXImpl* jpx = JPX()) return jpx->DataSize(GivesPaletteIndices());
  const PDEImageAttrs& record = attrs();
  const bool is_mask = (record.flags & kPDEImageAttrIsMask) != 0;
  const int64_t n = is_mask ? 1 : Components();
  // Negative values must be refused before the casts below, which would turn a width of -1 into
  // 4294967295.
  Require(record.bits_per_component >= 0 && record.width >= 0 && record.height >= 0 && n >= 0,
          kErrNumberOutOfRange);
  // Each factor fits 32 bits, so the product of all four fits 128.
  using Wide = unsigned __int128;
  // Rows are padded to whole bytes before the height is applied: ten 1-bit pixels take (10 + 7) /
  // 8 = 2 bytes, so five rows take 10 and not 7.
  const Wide bits = Wide{static_cast<uint32_t>(record.bits_per_component)} *
                    static_cast<uint32_t>(record.width) * static_cast<uint64_t>(n);
  const Wide size = (bits + 7) / 8 * static_cast<uint32_t>(record.height);
  Require(size <= INT64_MAX, kErrNumberOutOfRange);
  return static_cast<uint64_t>(size);
}

uint64_t _t_PDEImage::DataBytes() {
  const uint64_t size = DataSize();
  Require(size <= INT32_MAX, kErrNumberOutOfRange);
  return size;
}

_t_PDEColorSpace* _t_PDEImage::color_space() const { return space_.get(); }

bool _t_PDEImage::space_is_inline_array() {
  if (!is_inline() || !space_) return false;
  const CosValue entry = Either(Dict(), atoms::ColorSpace, atoms::CS);
  // False once SetColorSpace has put in a space made from another object.
  return entry.IsArray() && space_->cos_obj() == entry;
}

// A stencil mask made from data paints in its colour and has no space of its own.
bool _t_PDEImage::IsDataMask() const {
  return !is_xobject() && !is_inline() && attrs_ && (attrs_->flags & kPDEImageAttrIsMask) != 0;
}

void _t_PDEImage::SetColorSpace(_t_PDEColorSpace& space) {
  if (!IsDataMask()) space_ = Ref(&space);
}

KSAtom _t_PDEImage::GetFilterType() {
  if (!is_xobject()) return atoms::Unknown;
  const CosValue filter = Dict().Get(atoms::Filter);
  // The first known filter in the chain decides: [/ASCII85Decode /FlateDecode] gives FlateDecode,
  // and a lone DCTDecode gives Unknown.
  auto judge = [](CosValue name) -> std::optional<KSAtom> {
    if (name.IsName(atoms::FlateDecode)) return atoms::FlateDecode;
    if (name.IsName(atoms::JPXDecode)) return atoms::JPXDecode;
    return std::nullopt;
  };
  if (filter.IsArray()) {
    for (const CosValue name : CosArray(filter)) {
      if (const auto found = judge(name)) return *found;
    }
  } else if (const auto found = judge(filter)) {
    return *found;
  }
  return atoms::Unknown;
}

PDEImageJPXImpl* _t_PDEImage::JPX() {
  if (!jpx_checked_) {
    jpx_checked_ = true;
    const CosValue obj = OwnCosObj();
    if (obj.IsStream()) {
      // Only the first filter counts here, since the code stream is readable as it stands only
      // when JPXDecode has nothing before it.
      const CosValue filter = CosDict(obj).Get(atoms::Filter);
      const CosValue first = filter.IsArray() ? CosArray(filter).Get(0) : filter;
      if (first.IsName(atoms::JPXDecode)) jpx_ = MakeRef<PDEImageJPXImpl>(obj);
    }
  }
  return jpx_.get();
}

bool _t_PDEImage::UsesCodeStreamSpace() {
  const bool lab = space_ && PDEColorSpaceFullFamily(space_->family) == atoms::Lab;
  return (!space_ || lab) && JPX();
}

// When true, depth and data size are asked for in terms of palette indices, not of the colours
// they lead to.
bool _t_PDEImage::GivesPaletteIndices() { return UsesCodeStreamSpace() && JPX()->has_palette(); }

_t_PDEColorSpace* _t_PDEImage::GetColorSpaceEx(uint32_t options) {
  // The code stream's own colours stand in for a missing space, and for Lab, as viewers draw it.
  if (UsesCodeStreamSpace()) {
    if (!jpx_space_) jpx_space_ = jpx_->MakeColorSpace();
    return jpx_space_.get();
  }
  // Reads the depth straight from the dictionary when attributes are not made yet, so that asking
  // for a space does not derive them.
  const int32_t bits =
      attrs_ ? attrs_->bits_per_component : Dict().FindInt(atoms::BitsPerComponent).value_or(0);
  // With option bit 1, a 16-bit image in an ICCBased space gets a substitute, made once and kept,
  // while one in DeviceRGB or Lab keeps its own space.
  if (bits > 8 && (options & 1) && space_) {
    const KSAtom family = PDEColorSpaceFullFamily(space_->family);
    if (IsDeviceFamily(family) || family == atoms::Lab) return space_.get();
    if (!substitute_space_) substitute_space_ = PDEDeviceProfileSpace(Components(), OwnCosObj());
    return substitute_space_.get();
  }
  return IsDataMask() ? nullptr : space_.get();
}

// Null `values` asks for the number of entries: 2 for a mask, 6 for an RGB image. Otherwise the
// result is 0 when there is no Decode array. It works from the dictionary alone, as
// MakeAttrsFromDict calls it before attributes exist.
int32_t _t_PDEImage::GetDecodeArray(KSFixed* values, int32_t count) {
  const CosDict dict = Dict();
  const bool is_mask = Either(dict, atoms::ImageMask, atoms::IM).AsBool().value_or(false);
  Require(is_mask || space_, kErrPDENoImageColorSpace);
  const int32_t entries = is_mask ? 2 : 2 * Components();
  if (!values) return entries;
  const CosArray decode = Either(dict, atoms::Decode, atoms::D).AsArray();
  if (!decode || count <= 0) return 0;
  return PDECosArrayGetFixedValues(decode, std::span<KSFixed>(values, std::min(entries, count)));
}

bool _t_PDEImage::EnumResources(ResourceProc proc, void* client_data) {
  if (!_t_PDEGraphicElement::EnumResources(proc, client_data)) return false;
  if (is_xobject() && !proc(this, this, client_data)) return false;
  if (space_ && !IsDeviceFamily(PDEColorSpaceFullFamily(space_->family)) &&
      !proc(space_.get(), this, client_data)) {
    return false;
  }
  for (const Ref<_t_PDEObject>& object : color_objects_) {
    if (object && !proc(object.get(), this, client_data)) return false;
  }
  return true;
}

Ref<_t_PDEElement> _t_PDEImage::Copy(uint32_t flags) {
  Ref<_t_PDEImage> copy(new _t_PDEImage());
  copy->CopyGraphicPart(*this, flags);
  copy->store_ = store_;
  copy->image_flags_ = image_flags_;
  copy->create_flags_ = create_flags_;
  copy->data_length_ = data_length_;
  copy->jpx_checked_ = jpx_checked_;
  copy->jpx_ = jpx_;
  // The copy interns the attributes for itself because its destructor releases them; sharing the
  // pointer would release one hold twice.
  if (attrs_) copy->SetAttrs(*attrs_);
  copy->filters_ = filters_;
  copy->space_ = space_;
  copy->SetColorValue(&color_value_);
  copy->substitute_space_ = substitute_space_;
  copy->jpx_space_ = jpx_space_;
  return copy;
}
