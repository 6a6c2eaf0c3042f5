/*
 * Encodes 8-bit grey or RGB pixels, with or without alpha, as PNG, JPEG or GIF. The setters fill
 * an `Encoder`, and pixel writes gather samples in it until the whole picture is held. That last
 * write runs `Finish`, which builds the complete file in memory and hands it to `Deliver` for the
 * client's write procedure. The size must be set before the first pixels, and settings cannot
 * change after them. Failures come back as result codes, with exhausted memory turned into one by
 * `Guarded`.
 */
#include "dynamic_view/html/pixnor_library.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <new>
#include <unordered_map>
#include <vector>

#include "codecs/flate/flate.h"
#include "codecs/jpeg/encode_filter.h"
#include "io/streams/memory_streams.h"

namespace zolf {

namespace Pixnor::Impl {

struct LibInstance {};

// Copies of the client's pointer and procedure; the client data stays the client's own.
struct OutputStream {
  void* client_data;
  PixnorWriteProc write;
};

struct GifEncodeOptions {};
struct PngEncodeOptions {};
struct JpegEncodeOptions {
  uint32_t level = kPixnorDefaultQuality;
};

enum class Format { kGif, kJpeg, kPng };

// `started` freezes the settings and `finished` refuses further pixels. A `width` of 0 means that
// no size has been set.
struct Encoder {
  Format format;
  // Borrowed: destroying the encoder leaves the stream alone.
  OutputStream* stream;
  uint32_t quality = kPixnorDefaultQuality;
  uint32_t color_space = kPixnorRGB;
  uint32_t transparency = kPixnorOpaque;
  uint32_t width = 0;
  uint32_t height = 0;
  bool started = false;
  bool finished = false;
  // Interleaved samples, row after row without padding, alpha last in each pixel.
  Bytes pixels;

  // Gives 1 for grey, 2 for grey with alpha, 3 for RGB and 4 for RGB with alpha.
  size_t Samples() const {
    return (color_space == kPixnorGray ? 1 : 3) + (transparency == kPixnorAlphaChannel);
  }
  // Widening `width` first keeps the product out of 32-bit arithmetic, where a large picture would
  // wrap.
  size_t ImageBytes() const { return size_t{width} * height * Samples(); }
};

}  // namespace Pixnor::Impl

namespace {

using Pixnor::Impl::Encoder;
using Pixnor::Impl::Format;

constexpr PixnorResult kSuccess = 0;

// Sends blocks of at most 65536 bytes: 150000 bytes go as 65536, 65536 and 18928. The client's own
// failure code is returned unchanged, and blocks already sent are not taken back.
PixnorResult Deliver(Pixnor::Impl::OutputStream& stream, ByteSpan bytes) {
  constexpr size_t kBlock = size_t{1} << 16;
  for (size_t at = 0; at < bytes.size();) {
    const size_t count = std::min(kBlock, bytes.size() - at);
    uint64_t written = 0;
    if (const uint32_t failure =
            stream.write(stream.client_data, bytes.data() + at, count, &written))
      return failure;
    // A partial write is not resumed; it ends the delivery.
    if (written != count) return kPixnorShortWrite;
    at += count;
  }
  return kSuccess;
}

// PNG stores its numbers with the high byte first, GIF with the low byte first.
void PutBigEndian(Bytes& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutLittleEndian16(Bytes& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

// ---- PNG

void PutChunk(Bytes& out, const char (&type)[5], ByteSpan data) {
  // The length counts the data alone, while the checksum covers the type and the data but not the
  // length; `start` therefore lies after the length.
  PutBigEndian(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  // Copying four characters leaves out the literal's terminating zero.
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBigEndian(out,
               static_cast<uint32_t>(libdeflate_crc32(0, out.data() + start, out.size() - start)));
}

// The order of the comparisons is part of the PNG format: ties go to left, then up, and a decoder
// must choose alike. With left 100, up 120 and up-left 110 the estimate is 110, so up-left is
// returned.
uint8_t Paeth(int left, int up, int up_left) {
  const int estimate = left + up - up_left;
  const int to_left = std::abs(estimate - left);
  const int to_up = std::abs(estimate - up);
  const int to_up_left = std::abs(estimate - up_left);
  if (to_left <= to_up && to_left <= to_up_left) return static_cast<uint8_t>(left);
  return static_cast<uint8_t>(to_up <= to_up_left ? up : up_left);
}

// Each row takes the filter whose output has the least sum of magnitudes.
Bytes FilterRows(const Encoder& image) {
  const size_t pixel = image.Samples();
  const size_t row = size_t{image.width} * pixel;
  Bytes filtered;
  filtered.reserve((row + 1) * image.height);
  Bytes candidate(row);
  // Stands in for the row above the first one, which PNG defines as zeros.
  const Bytes zeros(row);
  for (uint32_t y = 0; y < image.height; ++y) {
    const uint8_t* current = image.pixels.data() + y * row;
    const uint8_t* above = y == 0 ? zeros.data() : current - row;
    uint64_t best_cost = UINT64_MAX;
    uint8_t best = 0;
    Bytes best_row;
    for (uint8_t kind = 0; kind <= 4; ++kind) {
      uint64_t cost = 0;
      for (size_t i = 0; i < row; ++i) {
        // Looks back a whole pixel, not a byte, so that red is predicted from red; the first pixel
        // has nothing to its left and uses 0.
        const int left = i >= pixel ? current[i - pixel] : 0;
        const int up = above[i];
        const int up_left = i >= pixel ? above[i - pixel] : 0;
        int predicted = 0;
        switch (kind) {
          case 1:
            predicted = left;
            break;
          case 2:
            predicted = up;
            break;
          case 3:
            predicted = (left + up) / 2;
            break;
          case 4:
            predicted = Paeth(left, up, up_left);
            break;
          default:
            break;
        }
        // The difference wraps modulo 256 and is weighed as a signed byte: 3 predicted as 5 gives
        // 254, which costs 2. The decoder undoes the wrap by adding modulo 256.
        candidate[i] = static_cast<uint8_t>(current[i] - predicted);
        cost += static_cast<uint64_t>(std::abs(static_cast<int8_t>(candidate[i])));
      }
      // Being strict, this keeps the lowest filter number on a tie.
      if (cost < best_cost) {
        best_cost = cost;
        best = kind;
        best_row = candidate;
      }
    }
    // The filter number leads its row, which is the extra byte in the reserved size.
    filtered.push_back(best);
    filtered.insert(filtered.end(), best_row.begin(), best_row.end());
  }
  return filtered;
}

Bytes EncodePng(const Encoder& image) {
  static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes out(std::begin(kSignature), std::end(kSignature));
  Bytes header;
  PutBigEndian(header, image.width);
  PutBigEndian(header, image.height);
  const bool alpha = image.transparency == kPixnorAlphaChannel;
  // PNG's colour types: 0 grey, 2 RGB, 4 grey with alpha, 6 RGB with alpha.
  const uint8_t color_type = (image.color_space == kPixnorGray ? 0 : 2) | (alpha ? 4 : 0);
  // Eight bits a sample, the colour type, then the standard compression and filter methods and no
  // interlacing.
  for (const uint8_t byte : {uint8_t{8}, color_type, uint8_t{0}, uint8_t{0}, uint8_t{0}})
    header.push_back(byte);
  PutChunk(out, "IHDR", header);
  Bytes compressed;
  Deflate(FilterRows(image), compressed);
  constexpr size_t kChunk = size_t{1} << 20;
  // A reader joins the IDAT data before inflating it, so the cuts may fall anywhere in the stream.
  for (size_t at = 0; at < compressed.size(); at += kChunk)
    PutChunk(out, "IDAT",
             ByteSpan(compressed).subspan(at, std::min(kChunk, compressed.size() - at)));
  PutChunk(out, "IEND", {});
  return out;
}

// ---- JPEG

Bytes EncodeJpeg(const Encoder& image, KSErrorCode& failure) {
  const size_t colors = image.color_space == kPixnorGray ? 1 : 3;
  const size_t samples = image.Samples();
  // The format has no opacity: its channel is dropped.
  Bytes opaque;
  // Only a view, so `opaque` is declared outside the branch to outlive it.
  ByteSpan rows = image.pixels;
  if (samples != colors) {
    opaque.reserve(size_t{image.width} * image.height * colors);
    for (size_t at = 0; at < image.pixels.size(); at += samples)
      opaque.insert(opaque.end(), image.pixels.begin() + at, image.pixels.begin() + at + colors);
    rows = opaque;
  }
  // Level 12 is the finest factor the filter knows well, level 0 a coarse one; between them
  // each step scales the factor alike.
  constexpr float kFinest = 0.15f;
  constexpr float kCoarsest = 2.4f;
  DCTEncodeParams params;
  // The narrowing loses nothing, because a JPEG encoder accepts no side above 65535.
  params.columns = static_cast<uint16_t>(image.width);
  params.rows = static_cast<uint16_t>(image.height);
  params.colors = static_cast<uint8_t>(colors);
  // Geometric steps: level 6 of 12 gives 2.4 × 0.0625^0.5 = 0.6, and each level multiplies the
  // factor by about 0.79.
  params.quality_factor =
      kCoarsest *
      std::pow(kFinest / kCoarsest, static_cast<float>(image.quality) / kPixnorFinestQuality);
  params.process = jpeg::Process::kBaseline;
  // Grey samples are coded as they are, and the encoder's own APP14 segment says so.
  params.color_transform = colors >= 3 ? 1 : 0;
  params.write_app14 = false;
  params.jfif = DCTEncodeParams::Density{};
  Bytes out;
  // The filter writes into `out`, so it has to be closed before `out` is returned.
  StmPtr filter = DCTEncodeStmOpen(OpenMemoryWriter(out), params);
  if (!filter) {
    failure = kErrBadParameter;
    return out;
  }
  filter->Write(rows);
  failure = filter.Close();
  return out;
}

// ---- GIF

struct Palette {
  // At most 256 entries, since an index is one byte.
  std::vector<std::array<uint8_t, 3>> colors;
  Bytes indices;  // one for each pixel
  // Index of the entry for clear pixels, or -1 when there are none.
  int transparent = -1;
};

// Packs the colour as 0xRRGGBB and leaves alpha out; grey 0x80 becomes 0x808080.
uint32_t Rgb(const Encoder& image, size_t pixel) {
  const uint8_t* at = image.pixels.data() + pixel * image.Samples();
  if (image.color_space == kPixnorGray) return at[0] * 0x010101u;
  return uint32_t{at[0]} << 16 | uint32_t{at[1]} << 8 | at[2];
}

// GIF pixels are either clear or opaque, so alpha 127 counts as clear and 128 as opaque.
bool IsClear(const Encoder& image, size_t pixel) {
  return image.transparency == kPixnorAlphaChannel &&
         image.pixels[pixel * image.Samples() + image.Samples() - 1] < 128;
}

// The picture's own colours, when there are few enough of them.
bool TakeExactColors(const Encoder& image, size_t room, Palette& palette) {
  std::unordered_map<uint32_t, uint8_t> index;
  const size_t count = size_t{image.width} * image.height;
  // Clear pixels keep index 0 here until `MakePalette` gives them the transparent entry.
  palette.indices.resize(count);
  for (size_t pixel = 0; pixel < count; ++pixel) {
    if (IsClear(image, pixel)) continue;
    const uint32_t rgb = Rgb(image, pixel);
    // The size is read before the insertion, so colours are numbered from 0 in order of
    // appearance.
    auto [entry, added] = index.try_emplace(rgb, static_cast<uint8_t>(index.size()));
    if (added) {
      // With room for 256, the 257th colour stops the attempt and leaves a partly filled palette,
      // which the caller discards.
      if (index.size() > room) return false;
      palette.colors.push_back({static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                static_cast<uint8_t>(rgb)});
    }
    palette.indices[pixel] = entry->second;
  }
  return true;
}

// Median cut over colours of 5 bits a component.
void CutColors(const Encoder& image, size_t room, Palette& palette) {
  constexpr size_t kCells = 1 << 15;
  // Keeps sums of the full 8-bit samples, so that the final colours are averages of real pixels
  // and not of the coarse cells.
  struct Cell {
    uint64_t count = 0;
    std::array<uint64_t, 3> sums = {};
  };
  std::vector<Cell> cells(kCells);
  // Drops the low three bits of each component: 0xFF8040 gives 31, 16 and 8, which is cell 31 ×
  // 1024 + 16 × 32 + 8 = 32264.
  const auto cell_of = [](uint32_t rgb) {
    return (rgb >> 9 & 0x7c00) | (rgb >> 6 & 0x3e0) | (rgb >> 3 & 0x1f);
  };
  const size_t count = size_t{image.width} * image.height;
  for (size_t pixel = 0; pixel < count; ++pixel) {
    if (IsClear(image, pixel)) continue;
    const uint32_t rgb = Rgb(image, pixel);
    Cell& cell = cells[cell_of(rgb)];
    ++cell.count;
    cell.sums[0] += rgb >> 16;
    cell.sums[1] += rgb >> 8 & 0xff;
    cell.sums[2] += rgb & 0xff;
  }
  std::vector<uint16_t> occupied;
  for (size_t cell = 0; cell < kCells; ++cell)
    if (cells[cell].count) occupied.push_back(static_cast<uint16_t>(cell));
  // Axis 0 is red, 1 green and 2 blue.
  const auto component = [](uint16_t cell, int axis) { return cell >> (10 - 5 * axis) & 0x1f; };
  struct Box {
    size_t begin, end;
  };
  // Boxes are half-open ranges that divide `occupied` between them without gaps or overlap.
  std::vector<Box> boxes = {{0, occupied.size()}};
  // Finds the component with the largest range in the box; on a tie the earlier axis stays.
  const auto widest = [&](const Box& box, int& axis) {
    int spread = -1;
    for (int a = 0; a < 3; ++a) {
      int low = 31, high = 0;
      for (size_t i = box.begin; i < box.end; ++i) {
        low = std::min(low, component(occupied[i], a));
        high = std::max(high, component(occupied[i], a));
      }
      if (high - low > spread) {
        spread = high - low;
        axis = a;
      }
    }
    return spread;
  };
  while (boxes.size() < room) {
    size_t chosen = boxes.size();
    uint64_t weight = 0;
    int axis = 0;
    for (size_t b = 0; b < boxes.size(); ++b) {
      int box_axis = 0;
      // A box of one cell cannot be divided.
      if (boxes[b].end - boxes[b].begin < 2 || widest(boxes[b], box_axis) == 0) continue;
      uint64_t pixels = 0;
      for (size_t i = boxes[b].begin; i < boxes[b].end; ++i) pixels += cells[occupied[i]].count;
      // The box with the most pixels is cut next, so colours are spent where most of the picture
      // is.
      if (pixels > weight) {
        weight = pixels;
        chosen = b;
        axis = box_axis;
      }
    }
    // Nothing is left to divide, which happens when the picture has fewer occupied cells than
    // there is room for.
    if (chosen == boxes.size()) break;
    Box& box = boxes[chosen];
    // Sorting only inside the box leaves the ranges of the other boxes valid.
    std::sort(occupied.begin() + box.begin, occupied.begin() + box.end,
              [&](uint16_t a, uint16_t b) { return component(a, axis) < component(b, axis); });
    uint64_t half = 0;
    size_t split = box.begin;
    while (split < box.end - 1 && (half += cells[occupied[split]].count) * 2 < weight) ++split;
    // Puts the cell that reaches half the pixels in the lower box, yet leaves both boxes at least
    // one cell. Counts 1, 1, 1, 5 stop at the last cell, and the clamp then cuts before it, giving
    // 1, 1, 1 and 5.
    split = std::clamp(split + 1, box.begin + 1, box.end - 1);
    boxes.push_back({split, box.end});
    // Indexed afresh because `push_back` may have moved the boxes and left `box` dangling.
    boxes[chosen].end = split;
  }
  std::vector<uint8_t> index_of(kCells);
  for (size_t b = 0; b < boxes.size(); ++b) {
    uint64_t pixels = 0;
    std::array<uint64_t, 3> sums = {};
    for (size_t i = boxes[b].begin; i < boxes[b].end; ++i) {
      const Cell& cell = cells[occupied[i]];
      pixels += cell.count;
      for (int a = 0; a < 3; ++a) sums[a] += cell.sums[a];
      index_of[occupied[i]] = static_cast<uint8_t>(b);
    }
    std::array<uint8_t, 3> mean = {};
    // Rounds to nearest: a sum of 301 over 2 pixels gives 151. No box is empty, so `pixels` is not
    // zero.
    for (int a = 0; a < 3; ++a) mean[a] = static_cast<uint8_t>((sums[a] + pixels / 2) / pixels);
    palette.colors.push_back(mean);
  }
  palette.indices.resize(count);
  for (size_t pixel = 0; pixel < count; ++pixel)
    if (!IsClear(image, pixel)) palette.indices[pixel] = index_of[cell_of(Rgb(image, pixel))];
}

Palette MakePalette(const Encoder& image) {
  const size_t count = size_t{image.width} * image.height;
  bool any_clear = false;
  for (size_t pixel = 0; pixel < count && !any_clear; ++pixel) any_clear = IsClear(image, pixel);
  // One of the 256 entries is held back for the clear pixels.
  const size_t room = any_clear ? 255 : 256;
  Palette palette;
  if (!TakeExactColors(image, room, palette)) {
    // Throws away what the failed exact attempt left behind before new colours are added.
    palette = {};
    CutColors(image, room, palette);
  }
  if (any_clear) {
    // The transparent entry follows the real colours, so no opaque pixel shares its index.
    palette.transparent = static_cast<int>(palette.colors.size());
    palette.colors.push_back({0, 0, 0});
    for (size_t pixel = 0; pixel < count; ++pixel)
      if (IsClear(image, pixel)) palette.indices[pixel] = static_cast<uint8_t>(palette.transparent);
  }
  if (palette.colors.empty()) palette.colors.push_back({0, 0, 0});
  return palette;
}

// Codes packed from the least significant bit, in sub-blocks of at most 255 bytes.
class GifCodeWriter {
 public:
  explicit GifCodeWriter(Bytes& out) : out_(out) {}
  // `code` must fit in `width` bits. Codes 4, 1 and 5 at width 3 add up to 332 in 9 bits: byte 76
  // goes out and one bit stays. Fewer than 8 bits remain between calls.
  void Put(uint32_t code, int width) {
    bits_ |= uint64_t{code} << count_;
    count_ += width;
    while (count_ >= 8) {
      Byte(static_cast<uint8_t>(bits_));
      bits_ >>= 8;
      count_ -= 8;
    }
  }
  // Pads the last byte with zero bits; the empty sub-block then marks the end of the data. Must be
  // the last call.
  void Finish() {
    if (count_ > 0) Byte(static_cast<uint8_t>(bits_));
    if (!block_.empty()) Flush();
    out_.push_back(0);
  }

 private:
  void Byte(uint8_t byte) {
    block_.push_back(byte);
    // A sub-block's length is a single byte, so 255 is the most it can hold.
    if (block_.size() == 255) Flush();
  }
  void Flush() {
    out_.push_back(static_cast<uint8_t>(block_.size()));
    out_.insert(out_.end(), block_.begin(), block_.end());
    block_.clear();
  }
  Bytes& out_;
  Bytes block_;
  uint64_t bits_ = 0;
  int count_ = 0;
};

// Every index must be below `1 << minimum`. Codes from there on are clear, end, then the strings:
// with `minimum` 2 they are 4, 5 and from 6 upwards.
void CompressLzw(ByteSpan indices, int minimum, Bytes& out) {
  constexpr uint32_t kMaxCode = 4095;
  // The table is emptied before 4096 entries are in, so it stays at most about half full and a
  // probe always meets a free slot.
  constexpr size_t kSlots = 1 << 13;
  const uint32_t clear = 1u << minimum;
  const uint32_t end = clear + 1;
  // Open addressing on (prefix, byte); a slot holds its key plus one, and its code.
  std::vector<uint32_t> keys(kSlots);
  std::vector<uint16_t> codes(kSlots);
  GifCodeWriter writer(out);
  int width = minimum + 1;
  uint32_t last = end;  // the last code given out
  writer.Put(clear, width);
  if (indices.empty()) {
    writer.Put(end, width);
    writer.Finish();
    return;
  }
  // The code of the longest known string ending here; a single index is its own code.
  uint32_t prefix = indices[0];
  for (size_t i = 1; i < indices.size(); ++i) {
    const uint8_t byte = indices[i];
    // The added one keeps key 0 free to mean an empty slot.
    const uint32_t key = (prefix << 8 | byte) + 1;
    // Takes the top 13 bits of the 32-bit product, one value for each of the 8192 slots.
    size_t slot = (key * 2654435761u) >> 19 & (kSlots - 1);
    while (keys[slot] != 0 && keys[slot] != key) slot = (slot + 1) & (kSlots - 1);
    if (keys[slot] == key) {
      prefix = codes[slot];
      continue;
    }
    // The longer string is new: the known part is written, the whole gets the next code, and
    // matching starts again from `byte`.
    writer.Put(prefix, width);
    keys[slot] = key;
    codes[slot] = static_cast<uint16_t>(++last);
    // The reader's table runs one entry behind, so the width grows only when `last` itself needs
    // another bit: from 3 to 4 when code 8 is given out.
    if (last >= (1u << width) && width < 12) ++width;
    if (last == kMaxCode) {
      // Written at the old width, since the reader narrows only after seeing it. Stale `codes` do
      // no harm, because `keys` decides whether a slot is used.
      writer.Put(clear, width);
      std::fill(keys.begin(), keys.end(), 0);
      width = minimum + 1;
      last = end;
    }
    prefix = byte;
  }
  writer.Put(prefix, width);
  // A reader adds an entry for the code just written before it reads the next one.
  if (last != end && last + 1 >= (1u << width) && width < 12) ++width;
  // With `last` at 7 and width 3, the reader is full after the final string, so this code takes 4
  // bits.
  writer.Put(end, width);
  writer.Finish();
}

Bytes EncodeGif(const Encoder& image) {
  const Palette palette = MakePalette(image);
  // The table size must be a power of two: 5 colours need 3 bits and 8 entries.
  int bits = 1;
  while ((size_t{1} << bits) < palette.colors.size()) ++bits;
  Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
  PutLittleEndian16(out, image.width);
  PutLittleEndian16(out, image.height);
  // Announces a global colour table of 2^bits entries; 5 colours give 0xf2.
  out.push_back(static_cast<uint8_t>(0xf0 | (bits - 1)));
  out.push_back(0);
  out.push_back(0);
  // Entries beyond the palette are filled with black to reach the announced size.
  for (size_t i = 0; i < (size_t{1} << bits); ++i) {
    const auto color = i < palette.colors.size() ? palette.colors[i] : std::array<uint8_t, 3>{};
    out.insert(out.end(), color.begin(), color.end());
  }
  if (palette.transparent >= 0)
    out.Append(ByteSpan(std::array<uint8_t, 8>{0x21, 0xf9, 4, 1, 0, 0,
                                               static_cast<uint8_t>(palette.transparent), 0}));
  // One image at the origin, covering the whole screen; the zero after its size means no local
  // table and no interlacing.
  out.push_back(0x2c);
  PutLittleEndian16(out, 0);
  PutLittleEndian16(out, 0);
  PutLittleEndian16(out, image.width);
  PutLittleEndian16(out, image.height);
  out.push_back(0);
  // GIF asks for a code size of at least 2, even for a two-colour picture.
  const int minimum = std::max(2, bits);
  out.push_back(static_cast<uint8_t>(minimum));
  CompressLzw(palette.indices, minimum, out);
  out.push_back(0x3b);
  return out;
}

PixnorResult Finish(Encoder& image) {
  // Set before encoding, so a failed attempt cannot be repeated on this encoder.
  image.finished = true;
  Bytes file;
  switch (image.format) {
    case Format::kPng:
      file = EncodePng(image);
      break;
    case Format::kGif:
      file = EncodeGif(image);
      break;
    case Format::kJpeg: {
      KSErrorCode failure = kNoError;
      file = EncodeJpeg(image, failure);
      if (failure != kNoError) return kPixnorUnsupported;
      break;
    }
  }
  // The file is complete by now, so the samples are released before the client's procedure runs.
  image.pixels = {};
  return Deliver(*image.stream, file);
}

// Out of memory is the library's own failure; a raise from a client's procedure passes through.
template <class Body>
PixnorResult Guarded(Body body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return kPixnorNoMemory;
  }
}

template <class Handle>
PixnorResult Create(Handle* out, auto make) {
  // Past this check the handle is cleared first, so it stays null if the allocation fails.
  if (!out) return kPixnorBadArgument;
  *out = nullptr;
  return Guarded([&] {
    *out = make();
    return kSuccess;
  });
}

PixnorResult CreateEncoder(PixnorLibInstance instance, PixnorOutputStream stream, bool options,
                           Format format, uint32_t quality, PixnorEncoder* encoder) {
  if (!instance || !stream || !options) {
    if (encoder) *encoder = nullptr;
    return kPixnorBadArgument;
  }
  return Create(
      encoder, [&] { return new Encoder{.format = format, .stream = stream, .quality = quality}; });
}

// Settings are fixed once pixels arrive.
PixnorResult Set(PixnorEncoder encoder, auto change) {
  if (!encoder) return kPixnorBadArgument;
  // Even a write without parts sets `started`, after which changes are refused.
  if (encoder->started) return kPixnorBadState;
  return change(*encoder);
}

}  // namespace

PixnorResult PixnorCreateLibInstance(uint32_t reserved1, uint32_t reserved2, uint32_t reserved3,
                                     PixnorLibInstance* instance, uint32_t reserved4) {
  if (reserved1 || reserved2 || reserved3 || reserved4) {
    if (instance) *instance = nullptr;
    return kPixnorBadArgument;
  }
  return Create(instance, [] { return new Pixnor::Impl::LibInstance; });
}

// Frees the instance alone; streams, options and encoders made with it need their own destroy
// calls.
PixnorResult PixnorDestroyLibInstance(PixnorLibInstance instance) {
  delete instance;
  return kSuccess;
}

PixnorResult PixnorLibCreateOutputStream(PixnorLibInstance instance, void* client_data,
                                         const PixnorOutputStreamCallBacks* callbacks,
                                         PixnorOutputStream* stream) {
  if (!instance || !callbacks || !callbacks->write) {
    if (stream) *stream = nullptr;
    return kPixnorBadArgument;
  }
  return Create(stream, [&] {
    return new Pixnor::Impl::OutputStream{client_data, callbacks->write};
  });
}

PixnorResult PixnorLibDestroyOutputStream(PixnorOutputStream stream) {
  delete stream;
  return kSuccess;
}

PixnorResult PixnorLibCreateGifEncodeOptions(PixnorLibInstance instance,
                                             PixnorGifEncodeOptions* options) {
  if (!instance) return kPixnorBadArgument;
  return Create(options, [] { return new Pixnor::Impl::GifEncodeOptions; });
}

PixnorResult PixnorLibCreateJpegEncodeOptions(PixnorLibInstance instance,
                                              PixnorJpegEncodeOptions* options) {
  if (!instance) return kPixnorBadArgument;
  return Create(options, [] { return new Pixnor::Impl::JpegEncodeOptions; });
}

PixnorResult PixnorLibCreatePngEncodeOptions(PixnorLibInstance instance,
                                             PixnorPngEncodeOptions* options) {
  if (!instance) return kPixnorBadArgument;
  return Create(options, [] { return new Pixnor::Impl::PngEncodeOptions; });
}

PixnorResult PixnorLibDestroyGifEncodeOptions(PixnorGifEncodeOptions options) {
  delete options;
  return kSuccess;
}

PixnorResult PixnorLibDestroyJpegEncodeOptions(PixnorJpegEncodeOptions options) {
  delete options;
  return kSuccess;
}

PixnorResult PixnorLibDestroyPngEncodeOptions(PixnorPngEncodeOptions options) {
  delete options;
  return kSuccess;
}

PixnorResult PixnorJpegEncodeOptionsSetQualityLevel(PixnorJpegEncodeOptions options,
                                                    uint32_t level) {
  // A refused level leaves the earlier one in place.
  if (!options || level > kPixnorFinestQuality) return kPixnorBadArgument;
  options->level = level;
  return kSuccess;
}

PixnorResult PixnorLibCreateEncoderForGIF(PixnorLibInstance instance, PixnorOutputStream stream,
                                          PixnorGifEncodeOptions options, PixnorEncoder* encoder) {
  return CreateEncoder(instance, stream, options != nullptr, Format::kGif, 0, encoder);
}

PixnorResult PixnorLibCreateEncoderForJPEG(PixnorLibInstance instance, PixnorOutputStream stream,
                                           PixnorJpegEncodeOptions options,
                                           PixnorEncoder* encoder) {
  // The level is copied now, so later changes to the options do not reach this encoder.
  return CreateEncoder(instance, stream, options != nullptr, Format::kJpeg,
                       options ? options->level : 0, encoder);
}

PixnorResult PixnorLibCreateEncoderForPNG(PixnorLibInstance instance, PixnorOutputStream stream,
                                          PixnorPngEncodeOptions options, PixnorEncoder* encoder) {
  return CreateEncoder(instance, stream, options != nullptr, Format::kPng, 0, encoder);
}

// Pixels of an unfinished picture are dropped and nothing is written for them.
PixnorResult PixnorLibDestroyEncoder(PixnorEncoder encoder) {
  delete encoder;
  return kSuccess;
}

PixnorResult PixnorEncoderSetColorSpace(PixnorEncoder encoder, uint32_t color_space) {
  return Set(encoder, [&](Encoder& image) {
    if (color_space != kPixnorGray && color_space != kPixnorRGB)
      return PixnorResult{kPixnorUnsupported};
    image.color_space = color_space;
    return kSuccess;
  });
}

// Stores nothing: samples are one byte throughout, so 8 is the one depth accepted.
PixnorResult PixnorEncoderSetCommonColorBitDepth(PixnorEncoder encoder, uint32_t bits) {
  return Set(encoder,
             [&](Encoder&) { return bits == 8 ? kSuccess : PixnorResult{kPixnorUnsupported}; });
}

PixnorResult PixnorEncoderSetImageSize(PixnorEncoder encoder, PixnorDimension size) {
  return Set(encoder, [&](Encoder& image) {
    if (size.width == 0 || size.height == 0) return PixnorResult{kPixnorBadArgument};
    // GIF and JPEG keep each side in 16 bits; PNG rows stay within 31 bits.
    const uint32_t limit = image.format == Format::kPng ? (1u << 24) : 65535;
    // Both sides are checked before either is stored, so a refusal keeps the old size.
    if (size.width > limit || size.height > limit) return PixnorResult{kPixnorUnsupported};
    image.width = size.width;
    image.height = size.height;
    return kSuccess;
  });
}

PixnorResult PixnorEncoderSetTransparencyType(PixnorEncoder encoder, uint32_t transparency) {
  return Set(encoder, [&](Encoder& image) {
    if (transparency != kPixnorOpaque && transparency != kPixnorAlphaChannel)
      return PixnorResult{kPixnorUnsupported};
    image.transparency = transparency;
    return kSuccess;
  });
}

// Parts are joined in order and may break anywhere, even inside a row. A 100 by 50 RGB picture
// needs 15000 bytes, so parts of 9000 and 6000 complete it.
PixnorResult PixnorEncoderWritePixelPartBuffers(PixnorEncoder encoder,
                                                const PixnorPixelPartBuffer* parts,
                                                uint32_t count) {
  if (!encoder || (count && !parts)) return kPixnorBadArgument;
  if (encoder->finished || encoder->width == 0) return kPixnorBadState;
  return Guarded([&] {
    Encoder& image = *encoder;
    // Comes before the parts are checked, so even a refused write fixes the settings.
    image.started = true;
    const size_t total = image.ImageBytes();
    for (uint32_t i = 0; i < count; ++i) {
      if (parts[i].size && !parts[i].bytes) return PixnorResult{kPixnorBadArgument};
      // `pixels` never grows past `total`, so the subtraction cannot wrap.
      if (parts[i].size > total - image.pixels.size()) return PixnorResult{kPixnorBadArgument};
    }
    if (image.pixels.empty()) image.pixels.reserve(total);
    for (uint32_t i = 0; i < count; ++i) {
      // Checks the running sum, where the first pass measured each part alone: two parts of 9000
      // pass there for a total of 15000, and the second stops here.
      if (parts[i].size > total - image.pixels.size()) return PixnorResult{kPixnorBadArgument};
      image.pixels.insert(image.pixels.end(), parts[i].bytes, parts[i].bytes + parts[i].size);
    }
    // Reaching the exact total encodes and delivers within this call, so its result also carries
    // encoding and stream failures.
    return image.pixels.size() == total ? Finish(image) : kSuccess;
  });
}

}  // namespace zolf
