#include "nodes.h"

#include "bit_reader.h"

namespace dovra {
namespace {

// A parent takes at least its name's length and a transform.
constexpr uint64_t kMinParentBytes = 2 + 16 * 4;

}  // namespace

bool ReadNode(const Block& block, Node& out) {
  out = {};
  if (block.type < kGroupNodeBlock || block.type > kViewNodeBlock) return false;
  out.kind = block.type;
  BitReader reader(block.data);
  out.name = reader.ReadString();
  const uint32_t count = reader.ReadU32();
  if (reader.Overrun() || count > reader.BytesLeft() / kMinParentBytes) return false;
  out.parents.resize(count);
  for (NodeParent& parent : out.parents) {
    parent.name = reader.ReadString();
    for (float& v : parent.transform) v = reader.ReadF32();
  }
  if (block.type != kGroupNodeBlock) out.resource = reader.ReadString();
  if (block.type == kModelNodeBlock) out.visibility = reader.ReadU32();
  return !reader.Overrun();
}

}  // namespace dovra
