/*
 * Fills the settings of the JPEG 2000 encoder from a parameter dictionary. Plain numbers and flags
 * are read first, then one color specification for each dictionary in /ColorSpace, and the palette
 * last. An absent number or flag reads as zero or false, and a number too large for its field
 * raises instead of being cut. Strings and profiles are copied out, so the result holds their
 * bytes itself.
 */
#include "cos/streams/jpx_params.h"

#include <algorithm>

#include "cos/streams/stream_access.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/numbers/checked.h"

namespace zolf {
namespace {

template <class Integer>
Integer IntegerOr0(CosValue value) {
  return value ? CheckedCast<Integer>(CosIntegerValue(value)) : 0;
}

// A flag may be written as a boolean or as an integer: true, 1 and 7 set it, while false, 0 and an
// absent entry do not.
bool IsSet(CosValue value) {
  return value && (value.IsInteger() ? CosIntegerValue(value) : CosBooleanValue(value)) != 0;
}

Bytes BytesOf(CosValue string) {
  int32_t length = 0;
  // The length comes with the string, so binary data with zero bytes in them arrive whole.
  const char* text = CosStringValue(string, &length);
  return Bytes(AsBytes({text, static_cast<size_t>(length)}));
}

// An integer is a color temperature, so 5000 gives kColorTemperature + 5000. A name from the list
// becomes its four characters, and a name outside it gives the default of LabParameters.
uint32_t ReadIlluminant(CosValue value) {
  if (value.IsInteger()) return jpx::kColorTemperature + IntegerOr0<uint16_t>(value);
  const std::string_view name = value ? KSAtomGetString(CosNameValue(value)) : "";
  const auto known = std::find(jpx::kIlluminantNames.begin(), jpx::kIlluminantNames.end(), name);
  return known != jpx::kIlluminantNames.end() ? jpx::FourCharacters(name)
                                              : jpx::LabParameters().illuminant;
}

// The kind of specification follows from what is there: /VendorUID goes before /Method, a stream
// as /Method is a profile, and otherwise /Method must be an integer from 0 to 255, the number of a
// color space.
jpx::ColorSpec ReadColorSpec(CosDict dict) {
  jpx::ColorSpec spec;
  const CosValue method = dict.Get(atoms::Method);
  if (const CosValue vendor = dict.Get(atoms::VendorUID)) {
    spec.method = jpx::ColorMethod::kVendor;
    const Bytes id = BytesOf(vendor);
    // A shorter identifier fills only the front of the field, and a longer one is cut at the
    // field's size.
    std::copy_n(id.begin(), std::min(id.size(), spec.vendor.size()), spec.vendor.begin());
    if (const CosValue data = dict.Get(atoms::VendorData)) spec.data = BytesOf(data);
  } else if (const CosStream profile = method) {
    spec.method = jpx::ColorMethod::kAnyProfile;
    const StmPtr data = CosStreamOpenInternal(profile);
    data->ReadAll(spec.data);
    // Without this, a profile whose reading broke off would be embedded cut short.
    data->RaiseIfFailed();
  } else {
    spec.space = CheckedCast<uint8_t>(CosIntegerValue(method));
  }
  // Without /Range there are no Lab parameters, and /Illuminant is not looked at.
  if (const CosArray range = dict.Get(atoms::Range)) {
    spec.lab = {.illuminant = ReadIlluminant(dict.Get(atoms::Illuminant))};
    int32_t index = 0;
    for (uint32_t& value : spec.lab->ranges_and_offsets)
      value = IntegerOr0<uint32_t>(range[index++]);
  }
  return spec;
}

// The number of entries, the depth, and then a string of values for each column.
jpx::Palette ReadPalette(CosArray array) {
  jpx::Palette palette = {.entries = IntegerOr0<uint16_t>(array[0])};
  const int depth = IntegerOr0<uint8_t>(array[1]);
  // Columns start at the third element: [256 8 r g b] gives 256 entries, a depth of 8 and three
  // columns.
  for (int32_t i = 2; i < array.size(); ++i) palette.AddColumn(depth, BytesOf(array[i]));
  return palette;
}

}  // namespace

JpxEncodeParams ReadJpxEncodeParams(CosDict params) {
  // An absent key and an explicit 0 look the same to the encoder.
  const auto number = [&](KSAtom key) { return IntegerOr0<uint32_t>(params.Get(key)); };
  JpxEncodeParams jpx = {.width = number(atoms::Width),
                         .height = number(atoms::Height),
                         .colors = number(atoms::Colors),
                         .bits_per_component = number(atoms::BitsPerComponent),
                         .tile_width = number(atoms::TileWidth),
                         .tile_height = number(atoms::TileHeight),
                         .color_transform = IsSet(params.Get(atoms::ColorTransform)),
                         .lossless = IsSet(params.Get(atoms::EncodeLosslessly)),
                         .total_compressed_size = number(atoms::TotalCompressedSize),
                         .fast_quality = number(atoms::FastQuality),
                         .quality = number(atoms::Quality),
                         .resolution_progression_size = number(atoms::ResProgressionSize),
                         .only_one_profile = IsSet(params.Get(atoms::EncodeOnlyOneProfile))};
  for (const CosDict spec : CosArray(params.Get(atoms::ColorSpace))) {
    jpx.color_specs.push_back(ReadColorSpec(spec));
  }
  if (const CosArray palette = params.Get(atoms::Palette)) jpx.palette = ReadPalette(palette);
  return jpx;
}

}  // namespace zolf
