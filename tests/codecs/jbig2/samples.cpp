/*
 * Makes the input and the expected results of the JBIG2 tests: pictures, packed rows, segments and
 * arithmetic-coded data. The writer names a context by the bits or pixels that precede a decision,
 * and Bit finds the adaptive state under that name, so the statistics carry over from call to
 * call. Values must therefore be written in the order in which a decoder reads them, with Finish
 * last.
 */
#include "codecs/jbig2/samples.h"

#include <random>

namespace zolf::jbig2 {
namespace {

std::string PixelsAround(const Picture& picture, size_t x, size_t y, const Neighbours& neighbours) {
  std::string pixels;
  for (const auto& [dx, dy] : neighbours) {
    // A negative offset wraps round as an unsigned number: column 0 with dx = -1 gives a huge
    // index, which fails the bounds check and counts as white.
    const size_t row = y + static_cast<size_t>(dy);
    const size_t column = x + static_cast<size_t>(dx);
    pixels += row < picture.size() && column < picture[row].size() ? picture[row][column] : '.';
  }
  return pixels;
}

}  // namespace

// White stretches and busy ones.
Picture Noise(size_t width, size_t height, unsigned seed) {
  std::mt19937 random(seed);
  Picture picture(height, std::string(width, '.'));
  for (size_t y = 0; y < height; ++y) {
    for (size_t x = 0; x < width; ++x) {
      // Patches of 90 by 7 pixels alternate like a chessboard. The random number is drawn for busy
      // patches alone, about a third of whose pixels turn black.
      if ((x / 90 + y / 7) % 2 == 0 && random() % 3 == 0) picture[y][x] = '#';
    }
  }
  return picture;
}

Data PackedRows(const Picture& picture) {
  Data rows;
  for (std::string row : picture) {
    std::replace(row.begin(), row.end(), '#', '1');
    rows = Join({rows, PackBits(row)});
  }
  return rows;
}

Picture PictureOf(ByteSpan rows, size_t width, bool black_is_1) {
  Picture picture;
  for (; !rows.empty(); rows = rows.subspan((width + 7) / 8)) {
    std::string& row = picture.emplace_back();
    for (size_t x = 0; x < width; ++x)
      row += ((rows[x / 8] << x % 8 & 0x80) != 0) == black_is_1 ? '#' : '.';
  }
  return picture;
}

Data MakeSegment(uint8_t number, uint8_t type, const Data& referred, const Data& data,
                 uint8_t page) {
  // The count of referred segments sits in the top three bits of its byte, so two of them give
  // 0x40.
  return Join({{0, 0, 0, number, type, static_cast<uint8_t>(referred.size() << 5)},
               referred,
               {page},
               BigEndian(data.size(), 4),
               data});
}

Data PageSegment(uint32_t width, uint32_t height, uint8_t flags, uint16_t striping) {
  // The eight zero bytes are the two resolutions, left unknown.
  return MakeSegment(
      0, 48, {},
      Join({BigEndian(width, 4), BigEndian(height, 4), Data(8), {flags}, BigEndian(striping, 2)}));
}

Data RegionInformation(uint32_t width, uint32_t height, uint32_t x, uint32_t y,
                       uint8_t combination) {
  return Join(
      {BigEndian(width, 4), BigEndian(height, 4), BigEndian(x, 4), BigEndian(y, 4), {combination}});
}

Neighbours TemplatePixels(int number, const Neighbours& adaptive) {
  // The first and last x in the rows y - 2, y - 1 and y.
  constexpr int kSpans[4][3][2] = {{{-1, 1}, {-2, 2}, {-4, -1}},
                                   {{-1, 2}, {-2, 2}, {-3, -1}},
                                   {{-1, 1}, {-2, 1}, {-2, -1}},
                                   {{0, -1}, {-3, 1}, {-4, -1}}};
  // The adaptive pixels come first here. The order merely spells the context names, so it has to
  // stay the same throughout one coding.
  Neighbours pixels = adaptive;
  for (int row = 0; row < 3; ++row) {
    for (int x = kSpans[number][row][0]; x <= kSpans[number][row][1]; ++x)
      pixels.emplace_back(x, row - 2);
  }
  return pixels;
}

Data OffsetBytes(const Neighbours& adaptive) {
  Data bytes;
  for (const auto& [x, y] : adaptive)
    bytes = Join({bytes, {static_cast<uint8_t>(x), static_cast<uint8_t>(y)}});
  return bytes;
}

ArithmeticWriter& ArithmeticWriter::Integer(const std::string& process, std::optional<int> value) {
  const struct {
    std::string prefix;
    int bits, lowest;
  } kRanges[] = {{"11111", 32, 4436}, {"11110", 12, 340}, {"1110", 8, 84},
                 {"110", 6, 20},      {"10", 4, 4},       {"0", 2, 0}};
  const int magnitude = std::abs(value.value_or(0));
  const auto* range = kRanges;
  while (magnitude < range->lowest) ++range;
  // An empty value compares as less than 0 and has magnitude 0, which gives the otherwise unused
  // "minus zero". The value 5 becomes sign 0, prefix 10 and 5 - 4 in four bits: 0100001.
  std::string bits = (value >= 0 ? "0" : "1") + range->prefix;
  for (int i = range->bits - 1; i >= 0; --i)
    bits += (magnitude - range->lowest) >> i & 1 ? '1' : '0';
  // The context is the process name with the bits written so far, or the last eight of them.
  for (size_t i = 0; i < bits.size(); ++i)
    Bit(process + bits.substr(i - std::min<size_t>(i, 8), std::min<size_t>(i, 8)), bits[i] == '1');
  return *this;
}

ArithmeticWriter& ArithmeticWriter::SymbolId(unsigned id, int bits) {
  // The context number is a leading 1 followed by the bits already coded: for id 5 in three bits,
  // 1, 3 and 6.
  for (int i = bits - 1; i >= 0; --i)
    Bit("ID" + std::to_string((id | 1u << bits) >> (i + 1)), id >> i & 1);
  return *this;
}

ArithmeticWriter& ArithmeticWriter::Generic(const Picture& picture, const Neighbours& neighbours) {
  for (size_t y = 0; y < picture.size(); ++y) {
    for (size_t x = 0; x < picture[y].size(); ++x)
      Bit("GB" + PixelsAround(picture, x, y, neighbours), picture[y][x] == '#');
  }
  return *this;
}

ArithmeticWriter& ArithmeticWriter::Refinement(const Picture& picture, const Picture& reference,
                                               int template_number) {
  const Neighbours own = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}};
  Neighbours referred = {{0, -1}, {-1, 0}, {0, 0}, {1, 0}, {0, 1}, {1, 1}};
  if (template_number == 0) referred.insert(referred.end(), {{-1, -1}, {1, -1}, {-1, 1}});
  for (size_t y = 0; y < picture.size(); ++y) {
    for (size_t x = 0; x < picture[y].size(); ++x) {
      Bit("GR" + PixelsAround(picture, x, y, own) + PixelsAround(reference, x, y, referred),
          picture[y][x] == '#');
    }
  }
  return *this;
}

Data ArithmeticWriter::Finish() {
  // The flush completes the bytes. The first one is what bytes_ starts out with, not coded data.
  encoder_.Flush();
  return Data(bytes_.begin() + 1, bytes_.end());
}

}  // namespace zolf::jbig2
