// Image elements: an image XObject drawn with Do, an inline image, or an image that a client makes
// from attributes and samples. The element keeps the attributes, the colour, the filters and,
// until the image has a stream of its own, the bytes in a data store.
#pragma once

#include <cstdint>
#include <optional>

#include "content/graphics/xobjects.h"
#include "content/model/color_space.h"
#include "content/model/graphic_element.h"
#include "content/stream/pe_stm.h"
#include "io/streams/stream.h"
#include "zolf/content_images.h"
#include "zolf/content_objects.h"

namespace zolf {
class PDEGlobals;
}

namespace zolf {

class PDEImageJPXImpl;

// What an image element is backed by.
enum : uint32_t {
  kPDEImageIsEncoded = 1,  // the stored data are encoded by the image's filters
  kPDEImageIsXObject = 2,
  kPDEImageIsInlineImageFromCosObj = 4,
};

// An owned copy of a packed filter array.
class PDEFilterArrayCopy {
 public:
  PDEFilterArrayCopy() = default;
  explicit PDEFilterArrayCopy(const PDEFilterArray& filters);

  int32_t count() const { return static_cast<int32_t>(specs_.size()); }
  const PDEFilterSpec& operator[](int32_t i) const { return specs_[static_cast<size_t>(i)]; }
  // Writes the packed record, of 4 + 24 x count bytes.
  void CopyTo(PDEFilterArray* out) const;

 private:
  Vector<PDEFilterSpec> specs_;
};

}  // namespace zolf

struct _t_PDEImage : _t_PDEGraphicElement {
  static constexpr PDEType kType = kPDEImage;

  // An image of data (PDEImageCreate). `attrs` is a record of `attrs_size` bytes; `filters` may be
  // null; `data` or else `stream` gives the bytes, `encoded_length` of them when the creation
  // flags say they are encoded. Raises kErrBadParameter without either, and kErrNumberRange for a
  // data size beyond 32 bits.
  static zolf::Ref<_t_PDEImage> CreateFromData(const void* attrs, size_t attrs_size,
                                               const double matrix[6], uint32_t create_flags,
                                               _t_PDEColorSpace* space,
                                               const PDEColorValueRec* value,
                                               const PDEFilterArray* filters, KSStm stream,
                                               const uint8_t* data, uint64_t encoded_length);
  // An image XObject (kind kPDEImageIsXObject) or an inline image that the reader found (kind
  // kPDEImageIsInlineImageFromCosObj, its decoded bytes in `inline_data`). Null `space` takes the
  // dictionary's ColorSpace; an inline abbreviation is written out in place.
  static zolf::Ref<_t_PDEImage> CreateFromCosObj(CosObj obj, const double matrix[6], uint32_t kind,
                                                 _t_PDEColorSpace* space,
                                                 const PDEColorValueRec* value,
                                                 zolf::ByteSpan inline_data = {});
  ~_t_PDEImage() override;

  PDEType GetType() const override { return kPDEImage; }
  const char* GetTypeName() const override { return "PDEImage"; }
  // An image of data writes its XObject into the scratch document first.
  CosObj GetCosObjValue() override;
  CosObj GetCosObjForDoc(CosDoc doc) override;
  bool EnumResources(ResourceProc proc, void* client_data) override;
  void SetMatrix(const double matrix[6]) override;
  zolf::Ref<_t_PDEElement> Copy(uint32_t flags) override;
  bool IsAtPoint(KSFixedPoint point) override;
  bool IsAtRect(KSFixedRect rect) override;

  // Made from the dictionary on first use.
  const PDEImageAttrs& attrs();
  uint32_t image_flags() const { return image_flags_; }
  bool is_xobject() const { return (image_flags_ & zolf::kPDEImageIsXObject) != 0; }
  bool is_inline() const { return (image_flags_ & zolf::kPDEImageIsInlineImageFromCosObj) != 0; }
  bool is_encoded() const { return (image_flags_ & zolf::kPDEImageIsEncoded) != 0; }
  uint64_t data_length() const { return data_length_; }
  // The element's colour space (null for a stencil mask of data) and colour value, lent.
  _t_PDEColorSpace* color_space() const;
  // Whether that space is the inline image's own array rather than a named resource.
  bool space_is_inline_array();
  const PDEColorValueRec& color_value() const { return color_value_; }
  // With option bit 0 the substitute of an image of more than 8 bits; lent.
  _t_PDEColorSpace* GetColorSpaceEx(uint32_t options);
  bool IsDataMask() const;
  void SetColorSpace(_t_PDEColorSpace& space);
  // The element's own filters; empty for most XObjects.
  const zolf::PDEFilterArrayCopy& filters() const { return filters_; }
  // The data store, or null.
  zolf::gro::PDEDataStoreRec* data_store() const { return store_.get(); }

  // The decoded size: rows padded to bytes. Raises kErrNumberRange beyond 64 bits.
  uint64_t DataSize();
  // DataSize, for data that a caller hands over: kErrNumberOutOfRange beyond 31 bits.
  uint64_t DataBytes();
  // Fills `buffer`, which holds DataSize() bytes.
  void GetData(uint32_t flags, uint8_t* buffer);
  zolf::StmPtr GetDataStm(uint32_t flags);
  void SetData(uint32_t flags, const uint8_t* data, uint64_t encoded_length);
  void SetDataStm(uint32_t flags, const PDEFilterArray* filters, zolf::Stream& stream);
  // The number of decode values, and with `values` up to `count` of them read from Decode.
  int32_t GetDecodeArray(KSFixed* values, int32_t count);
  // KSAtom of FlateDecode or JPXDecode when an XObject's filters hold one, else "Unknown".
  KSAtom GetFilterType();
  // The JPEG 2000 decoder object of an image whose first filter is JPXDecode, or null.
  zolf::PDEImageJPXImpl* JPX();
  // Whether the space comes from the JPEG 2000 code stream, for want of one of its own or over
  // Lab, as viewers draw it.
  bool UsesCodeStreamSpace();
  // Whether the samples are palette indices: those of the code stream's own Indexed space.
  bool GivesPaletteIndices();
  // Writes the image XObject into `doc` and makes it the element's Cos object.
  CosObj WriteXObject(CosDoc doc);

 private:
  _t_PDEImage() = default;
  void ComputeBBox();
  void MakeAttrsFromDict();
  void ConvertTo8Bits();
  CosObj OwnCosObj() { return _t_PDECosElement::GetCosObjValue(); }
  zolf::CosDict Dict() { return zolf::CosDict(OwnCosObj()); }
  void SetColorValue(const PDEColorValueRec* value);
  // Keeps the record and holds the thread's interned copy of it, which PDEAttrEnumTable reports.
  void SetAttrs(const PDEImageAttrs& record);
  void ReleaseInternedAttrs();
  int32_t Components();

  zolf::Ref<zolf::gro::PDEDataStoreRec> store_;
  uint32_t image_flags_ = 0;
  uint32_t create_flags_ = 0;
  uint64_t data_length_ = 0;
  bool jpx_checked_ = false;
  zolf::Ref<zolf::PDEImageJPXImpl> jpx_;
  std::optional<PDEImageAttrs> attrs_;
  const uint8_t* interned_attrs_ = nullptr;
  zolf::PDEGlobals* attrs_owner_ = nullptr;  // whose set holds interned_attrs_
  zolf::PDEFilterArrayCopy filters_;
  zolf::Ref<_t_PDEColorSpace> space_;
  PDEColorValueRec color_value_{};
  zolf::Ref<_t_PDEObject> color_objects_[2];
  zolf::Ref<_t_PDEColorSpace> substitute_space_;
  zolf::Ref<_t_PDEColorSpace> jpx_space_;
  zolf::Ref<zolf::PEStmRec> converted_;
};

namespace zolf {

// Whether a rectangle, normalised, meets the box; touching counts, and a rectangle without width
// or height meets nothing.
bool PDEBoxMeetsRect(const KSFixedRect& box, KSFixedRect rect);

// An ICC-based space of the device profile of `components` (1, 3 or 4), in the document of
// `near` or else the scratch document.
Ref<_t_PDEColorSpace> PDEDeviceProfileSpace(int32_t components, CosObj near);
// The device profile of 1, 3 or 4 components; null for another count.
Ref<const kce::Profile> PDEDeviceProfile(int32_t components);

// As the exports with a matrix of doubles; the caller owns one reference.
PDEImage PDEImageCreateDouble(const PDEImageAttrs* attrs, uint32_t attrs_size,
                              const double matrix[6], uint32_t flags, PDEColorSpace space,
                              const PDEColorValueRec* value, const PDEFilterArray* filters,
                              KSStm stream, const uint8_t* data, uint32_t encoded_length);
PDEImage PDEImageCreateInCosDocDouble(const PDEImageAttrs* attrs, uint32_t attrs_size,
                                      const double matrix[6], uint32_t flags, PDEColorSpace space,
                                      const PDEColorValueRec* value, const PDEFilterArray* filters,
                                      KSStm stream, const uint8_t* data, uint32_t encoded_length,
                                      CosDoc doc);
PDEImage PDEImageCreateFromCosObjDouble(const CosObj* obj, const double matrix[6],
                                        PDEColorSpace space, const PDEColorValueRec* value);
PDEColorSpace PDEImageGetColorSpaceEx(PDEImage image, uint32_t options);
int64_t PDEImageGetDataLen64(PDEImage image);

}  // namespace zolf
