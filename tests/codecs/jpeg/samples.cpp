/*
 * Builds JPEG test images and decodes them. The Flat functions each write one segment, and
 * FlatImage joins them in stream order into blocks of one colour; their table numbers, component
 * ids and Huffman codes have to agree with one another. Photograph instead draws pixels and has
 * cjpeg compress them. SourceOf feeds either kind to a decoder in pieces, and Decode wraps that
 * for a single call.
 */
#include "codecs/jpeg/samples.h"

#include <bitset>

namespace zolf::jpeg {

// The length field counts its own two bytes but not the marker, so a body of 65 bytes states 67.
Data Segment(uint8_t marker, const Data& body) {
  return Join({{kMarkerPrefix, marker}, BigEndian(body.size() + 2, 2), body});
}

Data App14Segment(uint8_t transform, uint16_t flags) {
  const std::string_view id = format_names::kApp14Id;
  return Segment(
      kApp14, Join({Data(id.begin(), id.end()), {0, 100}, BigEndian(flags, 2), {0, 0, transform}}));
}

// With the default step of 8, a coded DC value moves the block's samples by just that value, since
// the transform divides DC by 8.
Data FlatQuantTable(uint8_t step) { return Segment(kDqt, Join({{0}, Data(64, step)})); }

// A DC code is its symbol in four bits; the only AC code, 0, ends the block.
Data FlatHuffmanTables() {
  // Twelve codes of four bits are numbered from 0000 upwards, so symbol 5 gets 0101. The AC table
  // has a single one-bit code.
  return Segment(kDht, Join({{0x00, 0, 0, 0, 12},
                             Data(12),
                             {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                             {0x10, 1},
                             Data(15),
                             {0}}));
}

Data FlatFrame(uint8_t components, size_t blocks_across, uint8_t marker) {
  Data body = Join({{8, 0, 8}, BigEndian(8 * blocks_across, 2), {components}});
  for (uint8_t id = 1; id <= components; ++id) body = Join({body, {id, 0x11, 0}});
  return Segment(marker, body);
}

Data FlatScanHeader(const Data& component_ids) {
  Data body = {static_cast<uint8_t>(component_ids.size())};
  for (const uint8_t id : component_ids) body = Join({body, {id, 0}});
  return Segment(kSos, Join({body, {0, 63, 0}}));
}

Data FlatBlocks(const Data& levels) {
  std::string bits;
  for (const uint8_t level : levels) {
    const int value = level - 128;
    const unsigned size = std::bit_width(static_cast<unsigned>(std::abs(value)));
    // A negative value is coded as the low bits of value - 1. Level 125 is -3, of size 2: 0010,
    // then 00, then the end of block 0. Level 128 has size 0 and adds no value bits.
    bits += std::bitset<4>(size).to_string() +
            std::bitset<8>(static_cast<unsigned>(value < 0 ? value - 1 : value))
                .to_string()
                .substr(8 - size) +
            "0";
  }
  Data stuffed;
  for (const uint8_t byte : PackBits(bits)) {
    stuffed.push_back(byte);
    // Without the zero after it, a data byte of 0xFF would be read as the start of a marker.
    if (byte == kMarkerPrefix) stuffed.push_back(kStuffedZero);
  }
  return stuffed;
}

Data FlatImage(const Data& levels, const Data& extra) {
  Data ids = {1, 2, 3, 4};
  // Takes one to four levels; as the ids count up from 1, the last is also the number of
  // components.
  ids.resize(levels.size());
  return Join({{kMarkerPrefix, kSoi},
               extra,
               FlatQuantTable(),
               FlatHuffmanTables(),
               FlatFrame(ids.back()),
               FlatScanHeader(ids),
               FlatBlocks(levels),
               {kMarkerPrefix, kEoi}});
}

// Gradients, hard edges and grain.
Data Photograph(size_t width, size_t height, const std::string& cjpeg_options) {
  const std::string header =
      "P6 " + std::to_string(width) + " " + std::to_string(height) + " 255\n";
  Data pixels(header.begin(), header.end());
  pixels.resize(header.size() + 3 * width * height);
  uint8_t* sample = &pixels[header.size()];
  uint32_t noise = 1;
  for (size_t y = 0; y < height; ++y) {
    for (size_t x = 0; x < width; ++x) {
      for (size_t c = 0; c < 3; ++c) {
        // The fixed seed gives the same grain on each run. A sample is at most 179 + 50 + 15 =
        // 244, so it fits its byte.
        noise = noise * 1103515245 + 12345;
        *sample++ = static_cast<uint8_t>((x * (c + 1) + y) / 2 % 180 +
                                         50 * ((x / 19 + y / 13 + c) % 2) + (noise >> 28));
      }
    }
  }
  return Filtered("cjpeg " + cjpeg_options, pixels);
}

JPEGSource SourceOf(const Data& data, size_t piece) {
  return [rest = ByteSpan(data), piece](uint8_t* bytes, size_t size) mutable {
    // Once the data is used up this is 0, which tells the reader that the source has ended.
    size = std::min({size, piece, rest.size()});
    std::copy_n(rest.begin(), size, bytes);
    rest = rest.subspan(size);
    return size;
  };
}

Data DecodeAll(JPEGDecoder& decoder) {
  const JPEGImageInfo info = decoder.GetInfo();
  const size_t row_size = info.width * info.channel_count;
  Data pixels(row_size * info.height);
  decoder.DecodeToPlanes(OutputDescriptor::Interleaved(pixels.data(), info.channel_count, row_size),
                         info.height);
  return pixels;
}

Data Decode(const Data& image, const DecoderOptions& options) {
  JPEGDecoder decoder(SourceOf(image), options);
  return DecodeAll(decoder);
}

}  // namespace zolf::jpeg
