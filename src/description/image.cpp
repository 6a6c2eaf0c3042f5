// Image XObjects as the description layer sees them.
#include "description/image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>

#include "description/cos_wrappers.h"
#include "description/error_records.h"
#include "description/formatting.h"
#include "runtime/error.h"
#include "zolf/content_elements.h"
#include "zolf/stream.h"

namespace zolf::description {

namespace {

// Leans on the numeric order of the CosType enumerators: reordering them changes which entries
// count as present, and with that the mask flags and the choice of key in Entry.
bool IsValid(CosObj obj) {
  const CosType type = CosObjGetType(obj);
  return type >= kCosInteger && type <= kCosStream;
}

// The entry under `key`, or under `short_key` when that one is not a valid object.
CosObj Entry(CosObj dict, const char* key, const char* short_key) {
  const CosObj found = CosDictGetKeyString(dict, key);
  return IsValid(found) ? found : CosDictGetKeyString(dict, short_key);
}

// A null text becomes an empty string, because a std::string must not be built from a null
// pointer.
std::string NameText(CosObj name) {
  const char* text = KSAtomGetString(CosNameValue(name));
  return text ? text : "";
}

// Logs a failure that the image survives, with the line that caught it, and records it for a
// collector of the document, in the layer's form: what was being read in the message, no detail.
void Note(CosObj stream, KSErrorCode code, const char* what, int line) {
  LogHandledError(code, __FILE_NAME__, line);
  const std::string message = std::string("Error ('%s') reading an image's ") + what;
  ReportErrorForObject(stream, CPDFError(code, message, "", 0, 0, 1));
}

// A side of at least |value| whole units, with the sign of value.
double OutwardSide(double value) { return std::copysign(std::ceil(std::fabs(value)), value); }

}  // namespace

// ---- sample data

int64_t CPDFImageData::RowBytes() const {
  // Widened to 64 bits before multiplying. Ten samples of 1 bit and 1 component take (10 + 7) / 8
  // = 2 bytes; ten of 8 bits and 3 components take 30. A negative width counts as 0.
  return (static_cast<int64_t>(bits_per_component) * components * std::max(width, 0) + 7) / 8;
}

// A buffer that is not owned is only forgotten, not freed. An owned one must come from the malloc
// family, since std::free releases it.
void CPDFImageData::FreeBuffer() {
  if (owns_buffer && buffer) std::free(buffer);
  buffer = nullptr;
  size = 0;
}

// The old buffer goes first, so after a false return the earlier samples are lost, `buffer` is
// null and `size` is 0, while `rows` already holds the new count.
bool CPDFImageData::Allocate(int32_t new_rows, int64_t explicit_size) {
  FreeBuffer();
  rows = new_rows;
  int64_t wanted = explicit_size;
  if (!wanted &&
      __builtin_mul_overflow(static_cast<int64_t>(std::max(rows, 0)), RowBytes(), &wanted))
    return false;
  if (wanted < 0 || static_cast<uint64_t>(wanted) > SIZE_MAX) return false;
  // Zeroed, so that what the data does not cover never shows what the memory held before; a
  // large buffer's pages are only committed as they are written.
  buffer = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(std::max<int64_t>(wanted, 1)), 1));
  // From here on the destructor frees the buffer, even if a borrowed one was set before.
  owns_buffer = true;
  size = buffer ? wanted : 0;
  return buffer != nullptr;
}

// Bits and components are kept. With a width of 0 RowBytes gives 0, so set the width again before
// allocating by rows.
void CPDFImageData::Clear() {
  FreeBuffer();
  rows = 0;
  width = 0;
}

// ---- the image

CPDFImage::CPDFImage(PDEImage image, std::string image_name) : name(std::move(image_name)) {
  // The order matters: the dictionary comes from the stream, the resolution needs both the user
  // sizes from ComputeBounds and the sample counts from ReadImageDict, and ComputePlainRGB reads
  // the matrix, colour space and mask flags.
  PDEImageGetCosObj(image, &stream);
  PDEElementGetMatrix(reinterpret_cast<PDEElement>(image), &matrix);
  dictionary = CosStreamDict(stream);
  ReadStreamLength();
  ComputeBounds();
  ReadImageDict();
  ComputeResolution();
  ComputePlainRGB();
}

CPDFImage::CPDFImage(CosObj image_stream) : stream(image_stream) {
  dictionary = CosStreamDict(stream);
  ReadStreamLength();
  ReadImageDict();
  ComputePlainRGB();
}

void CPDFImage::ReadStreamLength() {
  // A length that cannot be read is noted and becomes 0; the rest of the image is still described.
  const KSErrorCode code = Try([&] { stream_length = CosStreamLength(stream); });
  if (code) {
    stream_length = 0;
    Note(stream, code, "length", __LINE__);
  }
}

// Maps the unit square, in which an image is painted, through the matrix. Upright and turned
// images are rounded differently.
void CPDFImage::ComputeBounds() {
  const double a = KSFixedToFloat(matrix.a), b = KSFixedToFloat(matrix.b);
  const double c = KSFixedToFloat(matrix.c), d = KSFixedToFloat(matrix.d);
  const double h = KSFixedToFloat(matrix.h), v = KSFixedToFloat(matrix.v);
  double left = 0, right = 0, bottom = 0, top = 0;
  if (b == 0 && c == 0) {
    // Only the sides are rounded here; the corner keeps its fraction. With a = 100.2 and h = 10.5
    // the box runs from 10.5 to 111.5. A negative side extends the other way, which min and max
    // put in order.
    if (a == 0 || d == 0) return;  // no area: bounds, sizes and resolutions stay 0
    // From the top-left corner, sides of whole units.
    const double x = c + h, y = d + v, across = OutwardSide(a), down = OutwardSide(d);
    left = std::min(x, x + across), right = std::max(x, x + across);
    bottom = std::min(y, y - down), top = std::max(y, y - down);
  } else {
    // A zero determinant flattens the square to a line or point, so everything stays 0 as above.
    if (a * d - b * c == 0) return;
    // The box of the unit square's four corners, rounded outward.
    const double xs[4] = {h, a + h, c + h, a + c + h}, ys[4] = {v, b + v, d + v, b + d + v};
    left = std::floor(*std::min_element(xs, xs + 4));
    right = std::ceil(*std::max_element(xs, xs + 4));
    bottom = std::floor(*std::min_element(ys, ys + 4));
    top = std::ceil(*std::max_element(ys, ys + 4));
  }
  bounds.left = FloatToKSFixed(left);
  bounds.right = FloatToKSFixed(right);
  bounds.bottom = FloatToKSFixed(bottom);
  bounds.top = FloatToKSFixed(top);
  // Subtracted in 64 bits because two 16.16 values can lie further apart than 32 bits hold; a
  // larger side is capped at INT32_MAX.
  user_width = static_cast<KSFixed>(
      std::clamp<int64_t>(static_cast<int64_t>(bounds.right) - bounds.left, 0, INT32_MAX));
  user_height = static_cast<KSFixed>(
      std::clamp<int64_t>(static_cast<int64_t>(bounds.top) - bounds.bottom, 0, INT32_MAX));
}

void CPDFImage::ReadImageDict() {
  width = CosIntegerValue(Entry(dictionary, "Width", "W"));
  height = CosIntegerValue(Entry(dictionary, "Height", "H"));
  const CosObj mask_flag = CosDictGetKeyString(dictionary, "ImageMask");
  image_mask = CosObjGetType(mask_flag) == kCosBoolean && CosBooleanValue(mask_flag);
  // For JPXDecode the bits entry is not read, so the field keeps its default of 0 and
  // ComputePlainRGB turns the image down.
  jpeg2000 = CCosStream(stream).HasFilter(CKSAtom("JPXDecode"));
  if (!jpeg2000) {
    bits_per_component =
        image_mask
            ? 1
            : static_cast<uint8_t>(CosIntegerValue(Entry(dictionary, "BitsPerComponent", "BPC")));
  }
  const CosObj mask = CosDictGetKeyString(dictionary, "Mask");
  const CosObj soft_mask = CosDictGetKeyString(dictionary, "SMask");
  has_mask = IsValid(mask);
  has_soft_mask = IsValid(soft_mask);
  // An object number of 0 means that the mask is absent or is a direct object.
  mask_object = has_mask && CosObjIsIndirect(mask) ? CosObjGetID(mask) : 0;
  soft_mask_object = has_soft_mask && CosObjIsIndirect(soft_mask) ? CosObjGetID(soft_mask) : 0;
  // An array under Mask lists ranges of colours to leave out instead of naming a mask image;
  // has_mask is true for both forms.
  color_key_mask = has_mask && CosObjGetType(mask) == kCosArray;
  ReadColorSpace(Entry(dictionary, "ColorSpace", "CS"));
}

void CPDFImage::ReadColorSpace(CosObj space) {
  // Stays 0 when the read fails or the family is unknown. A space that is neither name nor array,
  // such as the missing one of an image mask, counts as one component.
  components = 0;
  const KSErrorCode code = Try([&] {
    CosObj family_name = kCosNullObj;
    if (CosObjGetType(space) == kCosName) {
      family_name = space;
    } else if (CosObjGetType(space) == kCosArray) {
      family_name = CosArrayGet(space, 0);
    } else {
      components = 1;
      return;
    }
    if (CosObjGetType(family_name) != kCosName) return;
    family = NameText(family_name);
    components = GetComponentCount(space, family);
  });
  if (code) Note(stream, code, "colour space", __LINE__);
  if (components != 1 || family != "Indexed") return;
  // Read under its own Try, so that a broken base leaves the Indexed family and its single
  // component in place.
  const KSErrorCode base_code = Try([&] {
    const CosObj base = CosArrayGet(space, 1);
    if (CosObjGetType(base) == kCosArray) {
      base_family = NameText(CosArrayGet(base, 0));
      base_components = GetComponentCount(base, base_family);
    } else if (CosObjGetType(base) == kCosName) {
      // A named base is recorded too.
      base_family = NameText(base);
      base_components = GetComponentCount(base, base_family);
    }
  });
  if (base_code) Note(stream, base_code, "base colour space", __LINE__);
}

// For ICCBased the count is the N entry of the profile stream's dictionary, which is why the whole
// array is passed in. Families not listed, Pattern among them, give 0.
uint8_t CPDFImage::GetComponentCount(CosObj space, const std::string& family) {
  if (family == "ICCBased") {
    if (CosObjGetType(space) != kCosArray) return 0;
    CosObj profile = CosArrayGet(space, 1);
    if (CosObjGetType(profile) == kCosStream) profile = CosStreamDict(profile);
    if (CosObjGetType(profile) != kCosDict) return 0;
    const CosObj n = CosDictGetKeyString(profile, "N");
    const CosType type = CosObjGetType(n);
    return type == kCosInteger || type == kCosReal ? static_cast<uint8_t>(CosIntegerValue(n)) : 0;
  }
  if (family == "Indexed" || family == "CalGray" || family == "DeviceGray" ||
      family == "Separation")
    return 1;
  if (family == "Lab" || family == "CalRGB" || family == "DeviceRGB") return 3;
  if (family == "DeviceCMYK") return 4;
  return 0;
}

// Samples per inch at 72 points to the inch: 600 samples across 144 points give 300. A user size
// of 0 gives 0 instead of a division by zero.
void CPDFImage::ComputeResolution() {
  const auto per_inch = [](int32_t samples, KSFixed user) {
    return user > 0 ? FloatToKSFixed(samples / static_cast<double>(KSFixedToFloat(user)) * 72) : 0;
  };
  resolution_horizontal = per_inch(width, user_width);
  resolution_vertical = per_inch(height, user_height);
}

void CPDFImage::ComputePlainRGB() {
  KSFixed scale_x = 0, scale_y = 0, rotation = 0, skew = 0;
  DecomposeMatrix(matrix, scale_x, scale_y, rotation, skew, kXAxisFirst);
  // The flag starts true and can only be cleared here. Lab is excluded by name because it has
  // three components as well; a negative scale means a mirrored image.
  plain_rgb = plain_rgb && bits_per_component != 0 && components == 3 && !IsIndexed() &&
              family != "Lab" && !has_soft_mask && !has_mask && rotation == 0 && skew == 0 &&
              scale_x >= 0 && scale_y >= 0;
}

void CPDFImage::LoadImageData() {
  // If the object itself cannot be allocated, ReadSamples receives null and returns. If only its
  // buffer fails, `data` is set but its `buffer` is null, so test both.
  data.reset(new (std::nothrow) CPDFImageData(bits_per_component, components, width, height));
  ReadSamples(data.get());
}

void CPDFImage::ReadSamples(CPDFImageData* into) const {
  if (!into) return;
  if (!into->Allocate(into->rows)) return;
  KSStm stm = nullptr;
  const KSErrorCode code = Try([&] {
    // The handle is declared outside the Try so that the code below can close it after a failed
    // read.
    stm = CosStreamOpenStm(stream, kCosOpenFiltered);
    if (!stm) return;
    int64_t left = into->size;
    uint8_t* at = into->buffer;
    while (left > 0) {
      // One read takes a 32-bit count, so larger buffers are filled in several parts.
      const int32_t part = static_cast<int32_t>(std::min<int64_t>(left, INT32_MAX));
      const int32_t got = KSStmRead(at, 1, part, stm);
      // Data that ends early is no failure; the remaining bytes keep the zeros from Allocate.
      if (got <= 0) break;
      at += got;
      left -= got;
    }
    KSStmClose(stm);
    stm = nullptr;
  });
  if (code) {
    // Closed under a Try of its own, so that a second failure does not escape before the first is
    // noted. Samples already read stay in the buffer.
    if (stm) Try([&] { KSStmClose(stm); });
    Note(stream, code, "samples", __LINE__);
  }
}

}  // namespace zolf::description
