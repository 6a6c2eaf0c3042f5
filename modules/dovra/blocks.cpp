#include "blocks.h"

#include "bit_reader.h"

namespace dovra {
namespace {

uint32_t PlainU32(std::span<const uint8_t> bytes, uint64_t at) {
  return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
         uint32_t{bytes[at + 3]} << 24;
}

uint64_t Padded(uint64_t size) { return (size + 3) & ~uint64_t{3}; }

constexpr uint64_t kBlockPrefix = 12;
constexpr uint64_t kMinFileHeaderData = 24;

}  // namespace

FileKind Identify(std::span<const uint8_t> file) {
  if (file.size() >= 4 && PlainU32(file, 0) == kFileHeaderBlock) return FileKind::kU3d;
  if (file.size() >= 3 && file[0] == 'P' && file[1] == 'R' && file[2] == 'C') return FileKind::kPrc;
  return FileKind::kNone;
}

bool ReadBlocks(std::span<const uint8_t> file, BlockList& out) {
  out = {};
  uint64_t at = 0;
  const uint64_t size = file.size();
  while (at < size && out.blocks.size() < kMaxBlocks) {
    if (size - at < kBlockPrefix) {
      out.damaged = true;
      break;
    }
    Block block;
    block.type = PlainU32(file, at);
    const uint64_t data_size = PlainU32(file, at + 4);
    const uint64_t meta_size = PlainU32(file, at + 8);
    const uint64_t left = size - at - kBlockPrefix;
    if (out.blocks.empty() && block.type != kFileHeaderBlock) return false;
    if (data_size > left || meta_size > left - std::min(left, Padded(data_size))) {
      out.damaged = true;
      break;
    }
    const uint64_t data_at = at + kBlockPrefix;
    block.data = file.subspan(data_at, data_size);
    const uint64_t meta_at = data_at + Padded(data_size);
    block.meta_data = file.subspan(meta_at, meta_size);
    out.blocks.push_back(block);
    at = std::min(size, meta_at + Padded(meta_size));
  }
  if (out.blocks.empty()) return false;
  if (at < size) out.damaged = true;
  return true;
}

bool ReadFileHeader(const Block& block, FileHeader& out) {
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
