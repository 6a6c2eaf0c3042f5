/*
 * Cuts a model's bytes into typed blocks and decodes the file header and modifier chain blocks.
 * ReadBlocks and ReadModifierChain share one walk, ReadBlockSequence, which checks sizes against
 * the bytes left before it slices. A Block holds spans into the caller's bytes, not copies, so
 * those bytes must outlive it. Damage keeps the blocks read so far and sets a flag; false is kept
 * for bytes that are not the wanted kind or lack their fixed part.
 */
#include "blocks.h"

#include <algorithm>

#include "bit_reader.h"

namespace dovra {
namespace {

// Little-endian, with no bounds check: the caller makes sure that at + 4 is within the bytes.
uint32_t PlainU32(std::span<const uint8_t> bytes, uint64_t at) {
  return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
         uint32_t{bytes[at + 3]} << 24;
}

// Rounds up to a multiple of four: 5 gives 8, 8 stays 8. In 64 bits a size near 2^32 does not
// wrap.
uint64_t Padded(uint64_t size) { return (size + 3) & ~uint64_t{3}; }

constexpr uint64_t kBlockPrefix = 12;
constexpr uint64_t kMinFileHeaderData = 24;

}  // namespace

FileKind Identify(std::span<const uint8_t> file) {
  if (file.size() >= 4 && PlainU32(file, 0) == kFileHeaderBlock) return FileKind::kU3d;
  if (file.size() >= 3 && file[0] == 'P' && file[1] == 'R' && file[2] == 'C') return FileKind::kPrc;
  return FileKind::kNone;
}

namespace {

// Blocks one after another from the start of the bytes, at most `limit` of them.
// Returns the bytes used; sets `damaged` when a block is cut short.
uint64_t ReadBlockSequence(std::span<const uint8_t> bytes, uint64_t limit, std::vector<Block>& out,
                           bool& damaged) {
  uint64_t at = 0;
  const uint64_t size = bytes.size();
  while (at < size && out.size() < limit) {
    if (size - at < kBlockPrefix) {
      damaged = true;
      break;
    }
    Block block;
    block.type = PlainU32(bytes, at);
    const uint64_t data_size = PlainU32(bytes, at + 4);
    const uint64_t meta_size = PlainU32(bytes, at + 8);
    const uint64_t left = size - at - kBlockPrefix;
    if (data_size > left || meta_size > left - std::min(left, Padded(data_size))) {
      damaged = true;
      break;
    }
    const uint64_t data_at = at + kBlockPrefix;
    block.data = bytes.subspan(data_at, data_size);
    const uint64_t meta_at = data_at + Padded(data_size);
    block.meta_data = bytes.subspan(meta_at, meta_size);
    out.push_back(block);
    // Padding after the last block may be missing, so the position is held to the size and the
    // count returned stays within the bytes.
    at = std::min(size, meta_at + Padded(meta_size));
  }
  return at;
}

}  // namespace

bool ReadBlocks(std::span<const uint8_t> file, BlockList& out) {
  out = {};
  if (Identify(file) != FileKind::kU3d) return false;
  const uint64_t used = ReadBlockSequence(file, kMaxBlocks, out.blocks, out.damaged);
  if (out.blocks.empty()) return false;
  if (used < file.size()) out.damaged = true;
  return true;
}

bool ReadModifierChain(const Block& block, ModifierChain& out) {
  out = {};
  if (block.type != kModifierChainBlock) return false;
  BitReader reader(block.data);
  out.name = reader.ReadString();
  out.type = reader.ReadU32();
  out.attributes = reader.ReadU32();
  if (out.attributes & 1) {
    for (float& v : out.bounding_sphere) v = reader.ReadF32();
  }
  if (out.attributes & 2) {
    for (float& v : out.bounding_box) v = reader.ReadF32();
  }
  // Plain values end on a byte, and the count stands at the next multiple of four: a three-letter
  // name without bounds ends at byte 13, so the count is at 16.
  const uint64_t count_at = Padded(reader.BytePosition());
  if (reader.Overrun() || count_at + 4 > block.data.size()) return false;
  const uint64_t count = PlainU32(block.data, count_at);
  const std::span<const uint8_t> rest = block.data.subspan(count_at + 4);
  // Each modifier takes at least a block prefix, which bounds what the count may ask for.
  const uint64_t limit = std::min(count, rest.size() / kBlockPrefix);
  const uint64_t used = ReadBlockSequence(rest, limit, out.modifiers, out.damaged);
  if (out.modifiers.size() < count || used < rest.size()) out.damaged = true;
  return true;
}

bool ReadFileHeader(const Block& block, FileHeader& out) {
  // The fixed fields take 2 + 2 + 4 + 4 + 8 + 4 = 24 bytes; a units scale cut short after them
  // shows up as an overrun.
  if (block.type != kFileHeaderBlock || block.data.size() < kMinFileHeaderData) return false;
  BitReader reader(block.data);
  out.major_version = static_cast<int16_t>(reader.ReadU16());
  out.minor_version = static_cast<int16_t>(reader.ReadU16());
  out.profile = reader.ReadU32();
  out.declaration_size = reader.ReadU32();
  out.file_size = reader.ReadU64();
  out.character_encoding = reader.ReadU32();
  if (out.profile & 8) out.units_scale = reader.ReadF64();
  return !reader.Overrun();
}

}  // namespace dovra
