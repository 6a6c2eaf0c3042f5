/*
 * Rewrites mesh data record by record, copying flags and coordinates bit for bit and replacing
 * each colour with the map's result. MeshRewriter works out the size of the next record, checks
 * that it is there in full, and then moves reader, position and writer on together. Records start
 * on whole bytes in both input and output, though their lengths may differ because component count
 * and depth can change.
 */
#include "color_conversion/mesh_colors.h"

#include <algorithm>
#include <cmath>

#include "graphics/model/bit_reader.h"

namespace zolf::color_conversion {
namespace {

// Numbers of 1 to 32 bits, packed from the high bit.
class BitWriter {
 public:
  explicit BitWriter(Bytes& out) : out_(out) {}

  void Put(uint32_t value, int bits) {
    // At most 7 bits are pending, so 32 more fit easily in 64. Bits already written stay in the
    // upper part of the window and are cut off by the cast to a byte.
    window_ = window_ << bits | (value & Mask(bits));
    for (count_ += bits; count_ >= 8;)
      out_.push_back(static_cast<uint8_t>(window_ >> (count_ -= 8)));
  }
  void AlignToByte() {
    if (count_ > 0) Put(0, 8 - count_);
  }

 private:
  static uint64_t Mask(int bits) { return (uint64_t{1} << bits) - 1; }

  Bytes& out_;
  uint64_t window_ = 0;
  int count_ = 0;
};

class MeshRewriter {
 public:
  MeshRewriter(ByteSpan data, const MeshLayout& layout, const MeshColorMap& map, int components,
               int bits, Bytes& out)
      : layout_(layout),
        map_(map),
        components_(components),
        bits_(bits),
        data_(data),
        reader_(data),
        writer_(out) {}

  void Run() {
    const int source = static_cast<int>(layout_.decode.size());
    const uint64_t point = 2 * uint64_t(layout_.bits_per_coordinate);
    const uint64_t color = uint64_t(source) * layout_.bits_per_component;
    for (;;) {
      uint64_t record_bits = 0;
      int points = 1, colors = 1, flag = -1;
      if (layout_.shading_type == 4 || layout_.shading_type >= 6) {
        // The flag decides the record's length, so it is read from a copy; the real reader stays
        // at the start until the whole record is known to be present.
        BitReader peek = reader_;
        flag = static_cast<int>(peek.Read(layout_.bits_per_flag));
        record_bits = layout_.bits_per_flag;
        if (layout_.shading_type >= 6) {
          const bool continues = (flag & 3) != 0;
          // A patch that continues from an edge omits 4 points and 2 colours. For type 6 with
          // 8-bit flags, 16-bit coordinates and three 8-bit components, a new patch takes 8 + 12 *
          // 32 + 4 * 24 = 488 bits, a continuing one 8 + 8 * 32 + 2 * 24 = 312.
          points = (layout_.shading_type == 6 ? 12 : 16) - (continues ? 4 : 0);
          colors = continues ? 2 : 4;
        }
      }
      record_bits += points * point + colors * color;
      // position_ is a whole number of bytes within the data here, so the subtraction cannot wrap.
      // This test is also the loop's only way out.
      if (uint64_t{data_.size()} * 8 - position_ < record_bits) return;
      if (flag >= 0) writer_.Put(Read(layout_.bits_per_flag), layout_.bits_per_flag);
      for (int i = 0; i < 2 * points; ++i)
        writer_.Put(Read(layout_.bits_per_coordinate), layout_.bits_per_coordinate);
      for (int i = 0; i < colors; ++i) CopyColor();
      reader_.AlignToByte();
      // Repeats the reader's alignment in the count; if the two drifted apart, the test for a
      // complete record would be wrong.
      position_ = (position_ + 7) / 8 * 8;
      writer_.AlignToByte();
    }
  }

 private:
  using BitReader = vexel::BitReader;

  uint32_t Read(int bits) {
    position_ += bits;
    return reader_.Read(bits);
  }

  void CopyColor() {
    // Both arrays hold kMaxValues floats, so neither the decode entries nor components_ may exceed
    // that.
    float in[vexel::Function::kMaxValues] = {}, out[vexel::Function::kMaxValues] = {};
    for (size_t i = 0; i < layout_.decode.size(); ++i)
      in[i] = layout_.decode[i].At(
          static_cast<float>(Read(layout_.bits_per_component) /
                             static_cast<double>((uint64_t{1} << layout_.bits_per_component) - 1)));
    map_(in, out);
    const double top = static_cast<double>((uint64_t{1} << bits_) - 1);
    for (int i = 0; i < components_; ++i) {
      // The clamp keeps a map result outside 0 to 1 from spilling past the field: 1.2 at 8 bits is
      // written as 255, and 0.5 as 128.
      const double value = std::clamp(double{out[i]}, 0.0, 1.0);
      writer_.Put(static_cast<uint32_t>(std::lround(value * top)), bits_);
    }
  }

  // Layout and map are held by reference and must outlive the rewriter; MapMeshColors uses it only
  // within one statement.
  const MeshLayout& layout_;
  const MeshColorMap& map_;
  const int components_;
  const int bits_;
  ByteSpan data_;
  BitReader reader_;
  uint64_t position_ = 0;
  BitWriter writer_;
};

}  // namespace

Bytes MapMeshColors(ByteSpan data, const MeshLayout& layout, const MeshColorMap& map,
                    int components, int bits) {
  Bytes out;
  out.reserve(data.size());
  MeshRewriter(data, layout, map, components, bits, out).Run();
  return out;
}

}  // namespace zolf::color_conversion
