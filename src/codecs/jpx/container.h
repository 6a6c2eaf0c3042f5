// The boxes around a JPEG 2000 codestream (ISO/IEC 15444-1, annex I, and 15444-2, annex M).
#pragma once

#include <array>
#include <optional>

#include "runtime/containers.h"

namespace zolf::jpx {

constexpr uint32_t FourCharacters(std::string_view text) {
  uint32_t value = 0;
  for (const char c : text) value = value << 8 | static_cast<uint8_t>(c);
  return value;
}

using Uuid = std::array<uint8_t, 16>;

enum class ColorMethod : uint8_t {
  kEnumerated = 1,
  kRestrictedProfile = 2,
  kAnyProfile = 3,
  kVendor = 4,
};

enum EnumeratedSpace : uint32_t {
  kBilevel = 0,
  kCmyk = 12,
  kCieLab = 14,
  kInvertedBilevel = 15,
  kSRgb = 16,
  kGreyscale = 17,
  kSYcc = 18,
  kCieJab = 19,
  kESRgb = 20,
  kRommRgb = 21,
  kESYcc = 24,
};

inline constexpr std::array<std::string_view, 8> kIlluminantNames = {"D50", "D65", "D75", "SA",
                                                                     "SC",  "F2",  "F7",  "F11"};
// An illuminant is the characters of its name, or this plus a colour temperature.
inline constexpr uint32_t kColorTemperature = FourCharacters("CT") << 16;

struct LabParameters {
  std::array<uint32_t, 6> ranges_and_offsets = {};  // range, then offset, of each component
  uint32_t illuminant = FourCharacters("D50");
};

struct ColorSpec {
  ColorMethod method = ColorMethod::kEnumerated;
  int8_t precedence = 0;
  uint32_t space = 0;
  std::optional<LabParameters> lab;
  Uuid vendor = {};
  Bytes data;  // the profile, or the vendor's data
};

struct Palette {
  size_t entries = 0;
  Vector<uint8_t> depths;   // of each column
  Vector<uint32_t> values;  // column after column

  // From big-endian values in whole bytes. A column that is too short is filled with zeros.
  void AddColumn(int depth, ByteSpan packed);

  size_t columns() const { return depths.size(); }
  uint32_t At(size_t entry, size_t column) const { return values[column * entries + entry]; }
};

struct ChannelDefinition {
  enum Type : uint16_t { kColor, kOpacity, kPremultipliedOpacity, kUnspecified = 0xFFFF };

  uint16_t channel;
  uint16_t type;
  uint16_t association;  // 0 for the whole image, else the number of a colour
};

// Spans point into the bytes that were parsed.
struct Container {
  Vector<ColorSpec> color_specs;
  std::optional<Palette> palette;
  Vector<ChannelDefinition> channels;
  ByteSpan gml;
  ByteSpan geo_data;  // of the GeoJP2 box
  bool has_geo_box = false;
  ByteSpan codestream;
};

// A bare codestream is taken too. Raises kErrFileIO when there is no codestream.
Container ParseContainer(ByteSpan file);

struct FileHeader {
  uint32_t width;
  uint32_t height;
  uint16_t components;
  uint8_t depth;
  std::array<double, 2> pixels_per_inch;  // across and down; 0 when not known
};

// All that precedes a codestream of that length. Of `container`, the colour and palette are used.
Bytes WriteContainer(const FileHeader& header, const Container& container,
                     size_t codestream_length);

}  // namespace zolf::jpx
