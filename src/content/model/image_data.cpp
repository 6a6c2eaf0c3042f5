// An image element's samples: read as stored or converted to 8 bits, replaced, and written as an
// image XObject into a document.
#include <algorithm>
#include <cstring>

#include "color/catalog.h"
#include "color/transform.h"
#include "content/graphics/color_space_bridge.h"
#include "content/model/deep_copy.h"
#include "content/model/document_record.h"
#include "content/model/image.h"
#include "content/model/image_view.h"
#include "cos/streams/stream_access.h"
#include "graphics/model/color_space.h"
#include "io/streams/memory_streams.h"
#include "runtime/atoms.h"
#include "values/geometry/fixed.h"
#include "zolf/stream.h"

using namespace zolf;

namespace zolf {

// The profile that the device space itself carries comes first; the fixed ones below stand in when
// it has none. A count such as 2 gives null rather than an error, so callers have to test the
// result, as PDEDeviceProfileSpace and ConvertTo8Bits do.
Ref<const kce::Profile> PDEDeviceProfile(int32_t components) {
  const std::optional<vexel::ColorFamily> family =
      components == 1   ? std::optional(vexel::ColorFamily::kGray)
      : components == 3 ? std::optional(vexel::ColorFamily::kRgb)
      : components == 4 ? std::optional(vexel::ColorFamily::kCmyk)
                        : std::nullopt;
  if (!family) return nullptr;
  if (Ref<const kce::Profile> profile = vexel::ColorSpace::Device(*family)->profile()) {
    return profile;
  }
  // The profiles that the device spaces are drawn in.
  return components == 1   ? kce::Profile::SrgbGray()
         : components == 3 ? kce::Profile::Srgb()
                           : kce::DefaultCmykProfile();
}

Ref<_t_PDEColorSpace> PDEDeviceProfileSpace(int32_t components, CosObj near) {
  const Ref<const kce::Profile> profile = PDEDeviceProfile(components);
  Require(profile != nullptr, kErrBadColorSpace);
  // The lookup must not raise, because `near` may be an object without a document; the scratch
  // document then holds the new space.
  CosDoc doc = PDECosObjGetDocNoRaise(near);
  if (!doc) doc = PDDocGetCosDoc(PDEGetGlobals().ScratchDoc());
  const Ref<const vexel::ColorSpace> space = vexel::ColorSpace::Calibrated(profile);
  return PDEColorSpaceFromCosObj(gro::CosColorSpaceFromVexel(doc, space.get()));
}

}  // namespace zolf

namespace {

// A read of `size` bytes that must all come.
void ReadExactly(Stream& stream, uint8_t* buffer, uint64_t size) {
  // A single Read has to deliver everything. A shorter count raises, so a truncated stream never
  // passes as a full image with stale bytes at its end.
  const size_t got = stream.Read({buffer, static_cast<size_t>(size)});
  Require(got == size, kErrPDEShortImageData);
}

// Filter and DecodeParms, and the encode parameters, of a filter array.
struct FilterEntries {
  CosValue filter;
  CosValue decode_parms;
  CosValue encode_parms;
};

// Gives one filter as a plain name and parameter object, and several as parallel arrays.
// Parameters are copied into `doc`, since a dictionary there cannot hold direct objects of another
// document. Both callers check for at least one filter first; a count of 0 would yield an empty
// Filter array.
FilterEntries EntriesOf(const PDEFilterArrayCopy& filters, CosDoc doc) {
  FilterEntries entries;
  if (filters.count() == 1) {
    entries.filter = CosValue::Name(filters[0].name);
    if (!CosValue(filters[0].decode_parms).IsNull()) {
      entries.decode_parms = PDECosCopyRecursive(doc, filters[0].decode_parms, false);
    }
    if (!CosValue(filters[0].encode_parms).IsNull()) {
      entries.encode_parms = PDECosCopyRecursive(doc, filters[0].encode_parms, false);
    }
    return entries;
  }
  const CosArray names = CosArray::New(doc);
  const CosArray decode = CosArray::New(doc);
  const CosArray encode = CosArray::New(doc);
  bool any_decode = false;
  bool any_encode = false;
  for (int32_t i = 0; i < filters.count(); ++i) {
    names.Append(CosValue::Name(filters[i].name));
    const CosValue d(filters[i].decode_parms);
    const CosValue e(filters[i].encode_parms);
    any_decode |= !d.IsNull();
    any_encode |= !e.IsNull();
    // A filter without parameters still takes a null slot, so that index i means the same filter
    // in all three arrays. With two filters of which the second has parameters, DecodeParms
    // becomes [null, parameters].
    decode.Append(d.IsNull() ? d : CosValue(PDECosCopyRecursive(doc, d, false)));
    encode.Append(e.IsNull() ? e : CosValue(PDECosCopyRecursive(doc, e, false)));
  }
  entries.filter = names;
  // Arrays of nothing but nulls are dropped. The member then stays null, which callers read as
  // "write no entry".
  if (any_decode) entries.decode_parms = decode;
  if (any_encode) entries.encode_parms = encode;
  return entries;
}

}  // namespace

// --- Reading ---

void _t_PDEImage::ConvertTo8Bits() {
  // The result is kept for later reads; SetDataStm clears it when the samples change.
  if (converted_) return;
  const PDEImageAttrs& record = attrs();
  const int32_t n = Components();
  const KSAtom family = space_ ? PDEColorSpaceFullFamily(space_->family) : atoms::DeviceGray;
  Ref<const kce::Profile> source;
  Ref<const kce::Profile> destination = PDEDeviceProfile(n);
  // Lab samples keep their space: with source and destination equal, the loop below only reduces
  // the depth. The other spaces that are not device spaces are converted to the device profile
  // with the same number of components.
  if (family == atoms::Lab) {
    source = destination = PDEColorSpaceGetEngineProfile(*space_);
  } else if (family != atoms::DeviceGray && family != atoms::DeviceRGB &&
             family != atoms::DeviceCMYK) {
    source = PDEColorSpaceGetEngineProfile(*space_);
  }
  // The device families leave `source` null and end up here, so they too are reduced without a
  // colour transform.
  if (!source) source = destination;
  Require(source && destination, kErrBadColorSpace);
  const bool same = source == destination;
  const Ref<const kce::Transform> transform =
      same ? nullptr : kce::Transform::Get(source, destination);
  Require(same || transform, kErrBadColorSpace);

  // DataSize bounds the 16-bit samples; the 8-bit ones are half as many bytes.
  const uint64_t size = DataSize() / 2;
  // PEStmCreate takes a signed 32-bit size, so the limit has to be checked before the cast below.
  Require(size <= INT32_MAX, kErrNumberOutOfRange);
  const size_t width = static_cast<size_t>(record.width);
  const size_t row_samples = width * static_cast<size_t>(n);
  PEStm converted = PEStmCreate(static_cast<int32_t>(size), 8000);
  StmPtr decoded = CosStreamOpenInternal(OwnCosObj(), kCosOpenFiltered);
  // One row at a time keeps memory small. Rows of 16-bit samples end on a byte boundary, so width
  // x n x 2 bytes is a whole row without padding.
  Bytes row(row_samples * 2);
  Bytes out(row_samples);
  // Room for any profile's channels, whatever the space claims.
  float in_color[16] = {};
  float out_color[16] = {};
  for (int32_t y = 0; y < record.height; ++y) {
    ReadExactly(*decoded, row.data(), row.size());
    for (size_t x = 0; x < width; ++x) {
      const uint8_t* sample = &row[x * n * 2];
      if (same) {
        // The high byte, rounded: 16-bit samples are big-endian (ISO 32000-1, 8.9.3).
        for (int32_t c = 0; c < n; ++c) {
          const uint32_t value = uint32_t{sample[2 * c]} << 8 | sample[2 * c + 1];
          // Scales 0..65535 to 0..255 with rounding: 0xFFFF gives 255, 0x8000 gives 128, and
          // 0x00FF gives 1 where dropping the low byte would give 0. The largest intermediate
          // value, 16744192, fits in 32 bits.
          out[x * n + c] = static_cast<uint8_t>((value * 255 + 32767) / 65535);
        }
        continue;
      }
      for (int32_t c = 0; c < n; ++c) {
        const uint32_t value = uint32_t{sample[2 * c]} << 8 | sample[2 * c + 1];
        in_color[c] = static_cast<float>(value) / 65535.0f;
      }
      transform->Apply(in_color, out_color);
      for (int32_t c = 0; c < n; ++c) {
        // A transform may overshoot the range, and casting a float that does not fit a byte is
        // undefined, so the clamp comes before the cast. The added 0.5 rounds: 0.5 becomes 128.
        const float v = std::clamp(out_color[c], 0.0f, 1.0f);
        out[x * n + c] = static_cast<uint8_t>(v * 255.0f + 0.5f);
      }
    }
    PEStmWrite(*converted, out.data(), out.size());
  }
  // Set after the last row, so an error in the loop leaves the member null and the next call
  // starts afresh instead of serving half an image.
  converted_ = std::move(converted);
}

void _t_PDEImage::GetData(uint32_t flags, uint8_t* buffer) {
  Require(buffer != nullptr);
  // Data that are not in an XObject come back just as stored: encoded data stay encoded, deep
  // samples keep their depth, and `flags` plays no part.
  if (!is_xobject()) {
    Require(store_ != nullptr);
    StmPtr stream = store_->OpenStream();
    ReadExactly(*stream, buffer, store_->GetSize());
    return;
  }
  // This test precedes the depth test, so the decoder object delivers the samples of a JPEG 2000
  // image whatever its attributes say of the depth, and kPDEImageAsStored has no effect on them.
  if (PDEImageJPXImpl* jpx = JPX()) {
    jpx->ReadData(buffer, GivesPaletteIndices());
    return;
  }
  if (attrs().bits_per_component > 8 && !(flags & kPDEImageAsStored)) {
    ConvertTo8Bits();
    // The converted stream is shared between calls and its position is wherever the last write or
    // read left it, hence the rewind.
    PEStmSeek(*converted_, 0);
    // This is half of DataSize: an RGB image of 100 x 50 with 16-bit samples has a DataSize of
    // 30000 and fills 15000 bytes of the buffer.
    const uint64_t length = PEStmGetLength(*converted_);
    Require(PEStmRead(*converted_, buffer, static_cast<size_t>(length)) == length,
            kErrPDEShortImageData);
    return;
  }
  StmPtr decoded = CosStreamOpenInternal(OwnCosObj(), kCosOpenFiltered);
  ReadExactly(*decoded, buffer, DataSize());
}

StmPtr _t_PDEImage::GetDataStm(uint32_t flags) {
  Require(is_xobject());
  const bool encoded = (flags & kPDEImageEncodedStm) != 0;
  // A store that is still held serves the request if its bytes are in the state asked for, encoded
  // or decoded. Otherwise the Cos stream has to supply them.
  if (store_ && is_encoded() == encoded) return store_->OpenStream();
  // A request for encoded bytes skips decoder and conversion, as both yield decoded samples.
  if (!encoded) {
    if (PDEImageJPXImpl* jpx = JPX()) return jpx->OpenDataStm(GivesPaletteIndices());
    if (attrs().bits_per_component > 8 && !(flags & kPDEImageAsStored)) {
      ConvertTo8Bits();
      return StmPtr(PEStmOpenReadStm(*converted_));
    }
  }
  return CosStreamOpenInternal(OwnCosObj(), encoded ? kCosOpenUnfiltered : kCosOpenFiltered);
}

// --- Writing ---

void _t_PDEImage::SetData(uint32_t flags, const uint8_t* data, uint64_t encoded_length) {
  Require(data != nullptr);
  // Encoded data can have any length, so the caller states it. For plain samples the attributes
  // determine the length and `encoded_length` is ignored.
  const uint64_t length = (flags & kPDEImageEncodedData) ? encoded_length : DataBytes();
  if (store_) {
    store_ = MakeRef<gro::PDEDataStoreRec>(data, length, false);
  } else if (is_xobject()) {
    // Without a store the Cos stream holds the samples, so they are replaced there. The early
    // return leaves the element's own flag and length alone, since the stream's dictionary now
    // describes the encoding.
    StmPtr stream = OpenMemoryReader({data, static_cast<size_t>(length)});
    SetDataStm(flags, nullptr, *stream);
    return;
  }
  image_flags_ = (image_flags_ & ~kPDEImageIsEncoded) |
                 ((flags & kPDEImageEncodedData) ? uint32_t{kPDEImageIsEncoded} : 0u);
  // A length is recorded for encoded data alone. After plain samples the old value remains, but
  // PDEImageDataIsEncoded tests the flag before it reports the length.
  if (flags & kPDEImageEncodedData) data_length_ = length;
}

void _t_PDEImage::SetDataStm(uint32_t flags, const PDEFilterArray* filters, Stream& stream) {
  Require(is_xobject());
  const CosStream target(OwnCosObj());
  Require(static_cast<bool>(target));
  const CosDict dict = target.Attributes();
  CosValue encode_parms;
  // Three cases: given filters replace the old entries; plain samples without filters remove them;
  // encoded data without filters keep them, as the new bytes are taken to be encoded in the same
  // way.
  if (filters && filters->count > 0) {
    // Both entries go before the new ones are put, or the old DecodeParms would survive beside a
    // new filter that has none.
    dict.Remove(atoms::Filter);
    dict.Remove(atoms::DecodeParms);
    const FilterEntries entries = EntriesOf(PDEFilterArrayCopy(*filters), target.Doc());
    dict.Put(atoms::Filter, entries.filter);
    if (!entries.decode_parms.IsNull()) dict.Put(atoms::DecodeParms, entries.decode_parms);
    encode_parms = entries.encode_parms;
  } else if (!(flags & kPDEImageEncodedData)) {
    dict.Remove(atoms::Filter);
    dict.Remove(atoms::DecodeParms);
  }
  CosStreamSetData(target, &stream, 0, !(flags & kPDEImageEncodedData), dict, encode_parms, -1);
  // The 8-bit copy was made from the old samples, so the next read has to convert again.
  converted_ = nullptr;
}

CosObj _t_PDEImage::WriteXObject(CosDoc doc) {
  const PDEImageAttrs& record = attrs();
  const CosDict dict = CosDict::New(doc);
  dict.PutName(atoms::Type, atoms::XObject);
  dict.PutName(atoms::Subtype, atoms::Image);
  dict.PutName(atoms::Name, atoms::X);
  dict.PutInt(atoms::Width, record.width);
  dict.PutInt(atoms::Height, record.height);
  dict.PutInt(atoms::BitsPerComponent, record.bits_per_component);
  // The value 0xFFFFFFFF stands for no intent, and no entry is written for it.
  if (record.intent != 0xFFFFFFFF) dict.PutName(atoms::Intent, record.intent);
  const bool is_mask = (record.flags & kPDEImageAttrIsMask) != 0;
  if (record.flags & kPDEImageAttrHasDecode) {
    const int32_t n = is_mask ? 1 : Components();
    // A pair of values goes out for each component: 2 for a mask, 6 for RGB. Beyond 4 components
    // the entry is left out, so no more than 8 values of the record are read.
    if (n <= 4) {
      const CosArray decode = CosArray::New(doc);
      for (int32_t i = 0; i < 2 * n; ++i)
        decode.Append(CosValue::Real(KSFixedToDouble(record.decode[i])));
      dict.Put(atoms::Decode, decode);
    }
  }
  if (record.flags & kPDEImageAttrInterpolate) dict.PutBool(atoms::Interpolate, true);
  // A stencil mask has no ColorSpace entry under the PDF standard; any other image cannot be drawn
  // without one, so a missing space raises before a stream is made.
  if (is_mask) {
    dict.PutBool(atoms::ImageMask, true);
  } else {
    Require(space_ != nullptr, kErrPDENoImageColorSpace);
    dict.Put(atoms::ColorSpace, space_->GetCosObjForDoc(doc));
  }
  CosValue encode_parms;
  if (filters_.count() > 0) {
    const FilterEntries entries = EntriesOf(filters_, doc);
    dict.Put(atoms::Filter, entries.filter);
    if (!entries.decode_parms.IsNull()) dict.Put(atoms::DecodeParms, entries.decode_parms);
    encode_parms = entries.encode_parms;
  }
  // The bytes go with every image: a stream without them would lose the caller's samples.
  StmPtr source = store_ ? store_->OpenStream() : OpenMemoryReader({});
  const bool decoded = !(create_flags_ & kPDEImageEncodedData);
  const CosObj stream = CosNewStream64(doc, true, source.get(), 0, decoded, dict, encode_parms,
                                       decoded ? -1 : static_cast<int64_t>(data_length_), false);
  // From now on the element has a Cos object, so GetCosObjValue does not write a second one and
  // GetCosObjForDoc copies this one to other documents.
  _t_PDECosElement::SetCosObj(stream, true);
  return stream;
}

CosObj _t_PDEImage::GetCosObjValue() {
  // An image of data gets its stream here, on the first request, and later calls find the object
  // already set.
  if (CosValue(OwnCosObj()).IsNull() && store_) {
    WriteXObject(PDDocGetCosDoc(PDEGetGlobals().ScratchDoc()));
  }
  // The stream of an XObject holds the samples, so the store is let go. GetDataStm and SetData
  // then work on the stream.
  if (is_xobject()) store_ = nullptr;
  return OwnCosObj();
}

CosObj _t_PDEImage::GetCosObjForDoc(CosDoc doc) {
  const CosValue own = OwnCosObj();
  // An image without an object yet is written straight into `doc`, with no detour through the
  // scratch document. With no data either, there is nothing to write and the call raises.
  if (own.IsNull()) {
    if (!store_) RaiseUnsupported();
    return WriteXObject(doc);
  }
  const Ref<_t_PDECosObj> wrapper = PDECosObjFindOrCreate(own);
  CosObj found = kCosNullObj;
  // A copy already known for `doc` is used again, so drawing one image many times does not
  // duplicate its stream.
  if (PDEDocFindCopy(doc, wrapper.get(), &found)) return found;
  const CosValue copy = wrapper->GetCosObjForDoc(doc);
  // Equal handles mean that no copy was made, and the OC entry already refers to the right
  // document. A real copy needs its optional content reference moved over; if that gives null, the
  // entry of the copy is left as it is.
  if (copy.handle() != own.handle()) {
    const CosValue oc = CosDict(own).Get("OC");
    if (!oc.IsNull()) {
      const CosValue moved = PDECosCopyOCReference(doc, oc, true);
      if (!moved.IsNull()) CosDict(copy).Put("OC", moved);
    }
  }
  return copy;
}
