/*
 * Builds the JPEG 2000 boxes that stand in front of a codestream. WriteContainer nests
 * BoxWriter::Box calls whose lambdas write the bodies into one shared buffer, and Take hands that
 * buffer over at the end. The codestream is not copied here: only its length is used, so the
 * caller must append exactly that many bytes straight after the result.
 */
#include <algorithm>
#include <cmath>

#include "codecs/jpx/container.h"

namespace zolf::jpx {
namespace {

constexpr uint32_t kSignature = 0x0D0A870A;
constexpr uint8_t kWaveletCompression = 7;
constexpr uint8_t kAccurate = 1;
constexpr uint8_t kThroughPalette = 1;
constexpr double kInchesPerMetre = 1 / 0.0254;

class BoxWriter {
 public:
  // Big-endian, keeping the low `size` bytes: Put(0x1234, 2) appends 0x12, then 0x34.
  void Put(uint64_t value, size_t size) {
    while (size-- > 0) bytes_.push_back(static_cast<uint8_t>(value >> 8 * size));
  }
  void Put(ByteSpan bytes) { bytes_.Append(bytes); }
  void Put(std::string_view text) { bytes_.Append(text); }

  template <class WriteBody>
  void Box(std::string_view type, WriteBody write_body) {
    // An index, not a pointer, because the body can grow the buffer and move it. The length is
    // filled in afterwards and counts its own field and the type: a body of 4 bytes gives 12.
    const size_t start = bytes_.size();
    Put(0, 4);
    Put(type);
    write_body();
    const size_t length = bytes_.size() - start;
    for (size_t i = 0; i < 4; ++i) bytes_[start + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
  }

  Bytes Take() { return std::move(bytes_); }

 private:
  Bytes bytes_;
};

// Whether a reader of the first part of the standard alone understands it.
bool IsBasic(const ColorSpec& spec) {
  return spec.method == ColorMethod::kRestrictedProfile ||
         (spec.method == ColorMethod::kEnumerated && spec.space >= kSRgb && spec.space <= kSYcc);
}

void WriteFileType(BoxWriter& out, const Vector<ColorSpec>& specs) {
  // One specification outside the basic set changes the brand, but "jp2 " is still listed while a
  // basic one is there to fall back on.
  const bool extended = !std::all_of(specs.begin(), specs.end(), IsBasic);
  out.Put(extended ? "jpx " : "jp2 ");
  out.Put(0, 4);
  if (extended) out.Put("jpx ");
  if (std::any_of(specs.begin(), specs.end(), IsBasic)) out.Put("jp2 ");
}

void WriteImageHeader(BoxWriter& out, const FileHeader& header) {
  out.Put(header.height, 4);
  out.Put(header.width, 4);
  out.Put(header.components, 2);
  out.Put(header.depth - 1u, 1);
  out.Put(kWaveletCompression, 1);
  out.Put(0, 2);  // the colour space is known, and there is no rights box
}

void WriteColorSpec(BoxWriter& out, const ColorSpec& spec) {
  out.Put(static_cast<uint8_t>(spec.method), 1);
  out.Put(static_cast<uint8_t>(spec.precedence), 1);
  out.Put(kAccurate, 1);
  if (spec.method == ColorMethod::kVendor) out.Put(spec.vendor);
  if (spec.method != ColorMethod::kEnumerated) return out.Put(spec.data);
  out.Put(spec.space, 4);
  // The parameters are optional and belong to these two spaces alone; the illuminant follows for
  // kCieLab only.
  if (!spec.lab || (spec.space != kCieLab && spec.space != kCieJab)) return;
  for (const uint32_t value : spec.lab->ranges_and_offsets) out.Put(value, 4);
  if (spec.space == kCieLab) out.Put(spec.lab->illuminant, 4);
}

void WritePalette(BoxWriter& out, const Palette& palette) {
  out.Box("pclr", [&] {
    out.Put(palette.entries, 2);
    out.Put(palette.columns(), 1);
    for (const uint8_t depth : palette.depths) out.Put(depth - 1u, 1);
    for (size_t entry = 0; entry < palette.entries; ++entry) {
      for (size_t column = 0; column < palette.columns(); ++column) {
        // Whole bytes by the column's own depth: 8 bits take one, 12 bits take (12 + 7) / 8 = 2.
        out.Put(palette.At(entry, column), (palette.depths[column] + 7u) / 8);
      }
    }
  });
  out.Box("cmap", [&] {
    for (size_t column = 0; column < palette.columns(); ++column) {
      out.Put(0, 2);
      out.Put(kThroughPalette, 1);
      out.Put(column, 1);
    }
  });
}

// Each is a fraction times a power of ten, in pixels per metre; the vertical one comes first.
void WriteResolution(BoxWriter& out, const std::array<double, 2>& pixels_per_inch) {
  std::array<uint8_t, 2> exponents = {};
  for (size_t i = 0; i < 2; ++i) {
    double value = pixels_per_inch[1 - i] * kInchesPerMetre;
    for (; value > UINT16_MAX; value /= 10) ++exponents[i];
    // The largest denominator that keeps the numerator within 16 bits. 72 pixels per inch are
    // 2834.65 per metre, so it is 23 and the numerator 65197. 2400 per inch are 94488, which first
    // becomes 9448.8 with an exponent of 1.
    const double denominator = std::floor(UINT16_MAX / std::max(value, 1.0));
    out.Put(static_cast<uint64_t>(std::lround(value * denominator)), 2);
    out.Put(static_cast<uint64_t>(denominator), 2);
  }
  out.Put(exponents);
}

}  // namespace

Bytes WriteContainer(const FileHeader& header, const Container& container,
                     size_t codestream_length) {
  BoxWriter out;
  out.Box("jP  ", [&] { out.Put(kSignature, 4); });
  out.Box("ftyp", [&] { WriteFileType(out, container.color_specs); });
  out.Box("jp2h", [&] {
    out.Box("ihdr", [&] { WriteImageHeader(out, header); });
    for (const ColorSpec& spec : container.color_specs) {
      out.Box("colr", [&] { WriteColorSpec(out, spec); });
    }
    if (container.palette) WritePalette(out, *container.palette);
    if (header.pixels_per_inch[0] > 0 && header.pixels_per_inch[1] > 0) {
      out.Box("res ",
              [&] { out.Box("resc", [&] { WriteResolution(out, header.pixels_per_inch); }); });
    }
  });
  // A length of 0 means "to the end of the file".
  const uint64_t length = codestream_length + 8;
  // Written by hand instead of through Box, as the body is appended later by the caller.
  out.Put(length <= UINT32_MAX ? length : 0, 4);
  out.Put("jp2c");
  return out.Take();
}

}  // namespace zolf::jpx
