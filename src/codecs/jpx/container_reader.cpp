/*
 * Collects from a JPEG 2000 file the colour, palette, channel and geographic data and the
 * codestream. BoxWalker splits bytes into boxes in Walk and hands each to Visit, which either
 * reads the box into the shared Container or walks the boxes inside it. Each box is read through a
 * reader of its own, so a reader that stops early does not disturb the boxes after it.
 */
#include <algorithm>

#include "codecs/jpx/big_endian_reader.h"
#include "codecs/jpx/container.h"
#include "runtime/limits.h"

namespace zolf::jpx {
namespace {

constexpr std::string_view kCodestreamStart = "\xFF\x4F\xFF\x51";
constexpr Uuid kGeoJp2 = {0xb1, 0x4b, 0xf8, 0xbd, 0x08, 0x3d, 0x4b, 0x43,
                          0xa5, 0xae, 0x8c, 0xd7, 0xd5, 0xa6, 0xce, 0x03};
constexpr size_t kBoxHeader = 8;
constexpr size_t kLongBoxHeader = 16;
constexpr uint8_t kDeepestPaletteColumn = 32;

Uuid ReadUuid(BigEndianReader& in) {
  Uuid uuid;
  std::copy_n(in.Take(uuid.size()).begin(), uuid.size(), uuid.begin());
  return uuid;
}

ColorSpec ReadColorSpec(BigEndianReader in) {
  ColorSpec spec = {.method = in.Read<ColorMethod>(), .precedence = in.Read<int8_t>()};
  in.Take(1);  // how closely it approximates
  if (spec.method == ColorMethod::kVendor) spec.vendor = ReadUuid(in);
  if (spec.method != ColorMethod::kEnumerated) {
    spec.data = Bytes(in.TakeRest());
    return spec;
  }
  spec.space = in.Read<uint32_t>();
  // Both the ranges and the illuminant can be absent: without the former lab stays empty, without
  // the latter the illuminant keeps its default.
  if ((spec.space == kCieLab || spec.space == kCieJab) && in.left() > 0) {
    LabParameters& lab = spec.lab.emplace();
    for (uint32_t& value : lab.ranges_and_offsets) value = in.Read<uint32_t>();
    if (in.left() > 0) lab.illuminant = in.Read<uint32_t>();
  }
  return spec;
}

Palette ReadPalette(BigEndianReader in) {
  Palette palette = {.entries = in.Read<uint16_t>()};
  for (const uint8_t field : in.Take(in.Read<uint8_t>())) palette.depths.push_back(DepthOf(field));
  Require(palette.entries > 0 && palette.columns() > 0, kErrFileIO);
  // Each value takes at least one byte, so this bounds the allocation below by the bytes that are
  // there.
  Require(palette.entries * palette.columns() <= in.left(), kErrFileIO);
  palette.values.resize(palette.entries * palette.columns());
  for (size_t entry = 0; entry < palette.entries; ++entry) {
    for (size_t column = 0; column < palette.columns(); ++column) {
      const uint8_t depth = palette.depths[column];
      Require(depth <= kDeepestPaletteColumn, kErrFileIO);
      // The box goes entry by entry, but the values are kept column by column: with 256 entries,
      // entry 2 of column 1 lands at 258. A depth of 12 bits takes (12 + 7) / 8 = 2 bytes.
      palette.values[column * palette.entries + entry] = in.Read<uint32_t>((depth + 7u) / 8);
    }
  }
  return palette;
}

Vector<ChannelDefinition> ReadChannels(BigEndianReader in) {
  Vector<ChannelDefinition> channels;
  for (auto count = in.Read<uint16_t>(); count > 0; --count) {
    // Braces evaluate their items from left to right, which keeps the three reads in the order of
    // the fields.
    channels.push_back({in.Read<uint16_t>(), in.Read<uint16_t>(), in.Read<uint16_t>()});
  }
  return channels;
}

class BoxWalker {
 public:
  explicit BoxWalker(Container& container) : container_(container) {}

  // A box that claims more than there is gets what there is.
  void Walk(BigEndianReader in, int depth, bool in_gml) {
    // Fewer bytes than a header are ignored, and so are boxes nested past the limit, which bounds
    // the recursion.
    while (in.left() >= kBoxHeader && depth < limits::kJpxBoxDepth) {
      uint64_t length = in.Read<uint32_t>();
      const auto type = in.Read<uint32_t>();
      size_t header = kBoxHeader;
      // A length of 1 says that the real one follows in eight bytes.
      if (length == 1 && in.left() >= sizeof length) {
        length = in.Read<uint64_t>();
        header = kLongBoxHeader;
      }
      // The first test keeps the subtraction from wrapping, and also sends a length of 0 to the
      // end. A length of 20 with a header of 8 takes 12 bytes, or fewer if fewer are left.
      const bool reaches_end = length < header || length - header > in.left();
      const ByteSpan body = reaches_end ? in.TakeRest() : in.Take(length - header);
      // The flag holds for the boxes after the label and those inside them, but not for the
      // enclosing level, because it is passed by value.
      if (type == FourCharacters("lbl ") && AsChars(body).starts_with("gml.data")) in_gml = true;
      Visit(type, body, depth, in_gml);
    }
  }

 private:
  // Where a file has several images, the first one's boxes count.
  void Visit(uint32_t type, ByteSpan body, int depth, bool in_gml) {
    BigEndianReader in(body);
    switch (type) {
      case FourCharacters("jp2h"):
      case FourCharacters("jpch"):
      case FourCharacters("jplh"):
      case FourCharacters("cgrp"):
      case FourCharacters("asoc"):
        return Walk(in, depth + 1, in_gml);
      case FourCharacters("colr"):
        if (container_.color_specs.size() >= limits::kJpxColorSpecs) return;
        return container_.color_specs.push_back(ReadColorSpec(in));
      case FourCharacters("pclr"):
        if (!container_.palette) container_.palette = ReadPalette(in);
        return;
      case FourCharacters("cdef"):
        if (container_.channels.empty()) container_.channels = ReadChannels(in);
        return;
      case FourCharacters("xml "):
        if (in_gml && container_.gml.empty()) container_.gml = body;
        return;
      case FourCharacters("uuid"):
        // The first GeoJP2 box counts.
        if (!container_.has_geo_box && in.left() >= kGeoJp2.size() && ReadUuid(in) == kGeoJp2) {
          container_.geo_data = in.TakeRest();
          container_.has_geo_box = true;
        }
        return;
      case FourCharacters("jp2c"):
        if (container_.codestream.empty()) container_.codestream = body;
        return;
      default:
        return;
    }
  }

  Container& container_;
};

}  // namespace

void Palette::AddColumn(int depth, ByteSpan packed) {
  // Rounds up to whole bytes, as ReadPalette does.
  const auto size = static_cast<size_t>(depth + 7) / 8;
  BigEndianReader in(packed);
  depths.push_back(static_cast<uint8_t>(depth));
  // Needs `entries` set beforehand. Exactly that many values are appended, which keeps the columns
  // where At looks for them.
  for (size_t i = 0; i < entries; ++i)
    values.push_back(in.left() >= size ? in.Read<uint32_t>(size) : 0);
}

Container ParseContainer(ByteSpan file) {
  Container container;
  if (AsChars(file).starts_with(kCodestreamStart)) {
    container.codestream = file;
  } else {
    BoxWalker(container).Walk(BigEndianReader(file), 0, false);
  }
  // Also catches a file in which no codestream was found, as an empty span does not start with the
  // marker bytes.
  Require(AsChars(container.codestream).starts_with(kCodestreamStart), kErrFileIO);
  return container;
}

}  // namespace zolf::jpx
