// A model file as blocks: each a type, a data size and a meta-data size, then the data and the
// meta data, each padded to four bytes. The first block is the file header.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dovra {

inline constexpr uint32_t kFileHeaderBlock = 0x00443355;
// Bounds on what a file may ask for, whatever its sizes claim.
inline constexpr uint64_t kMaxBlocks = 1 << 20;
inline constexpr uint32_t kModifierChainBlock = 0xffffff14;

struct Block {
  uint32_t type = 0;
  std::span<const uint8_t> data;
  std::span<const uint8_t> meta_data;
};

struct FileHeader {
  int16_t major_version = 0;
  int16_t minor_version = 0;
  uint32_t profile = 0;
  uint32_t declaration_size = 0;
  uint64_t file_size = 0;
  uint32_t character_encoding = 0;
  double units_scale = 1;  // present when profile bit 8 is set
};

struct BlockList {
  std::vector<Block> blocks;
  // Set when the bytes end inside a block, or a block's sizes run past them: what came
  // before is kept.
  bool damaged = false;
};

// Which reader a model's bytes call for: only its first bytes decide, never a name.
enum class FileKind { kNone, kU3d, kPrc };
FileKind Identify(std::span<const uint8_t> file);

// The blocks in order; fails (returns false) only when the first is not a file header.
bool ReadBlocks(std::span<const uint8_t> file, BlockList& out);

// The file header block's fields; false when its data is too short.
bool ReadFileHeader(const Block& block, FileHeader& out);

// A modifier chain: a named list of modifiers, each a block of its own, for a node, a model
// resource or a texture resource.
struct ModifierChain {
  enum Type : uint32_t { kNode = 0, kModelResource = 1, kTextureResource = 2 };
  std::string name;
  uint32_t type = kNode;
  uint32_t attributes = 0;
  float bounding_sphere[4] = {};  // centre and radius, when attribute bit 1 is set
  float bounding_box[6] = {};     // minimum then maximum corner, when bit 2 is set
  std::vector<Block> modifiers;
  bool damaged = false;  // fewer modifiers than its count, or bytes past them
};

// False when the block is no modifier chain or its fixed fields are cut short.
bool ReadModifierChain(const Block& block, ModifierChain& out);

}  // namespace dovra
