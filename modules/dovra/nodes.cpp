/*
 * Decodes one scene node block strictly in stream order: a name and its parents, then a resource
 * name for kinds other than a group, then the fields that its own kind adds. The output is reset
 * first but filled as it is read, so it holds a whole node only when the result is true.
 */
#include "nodes.h"

#include "bit_reader.h"

namespace dovra {
namespace {

// A parent takes at least its name's length and a transform.
constexpr uint64_t kMinParentBytes = 2 + 16 * 4;
// A backdrop or overlay: its texture name's length and eight four-byte fields.
constexpr uint64_t kMinLayerBytes = 2 + 8 * 4;

bool ReadLayers(BitReader& reader, std::vector<ViewLayer>& out) {
  const uint32_t count = reader.ReadU32();
  // The count is checked before the resize, so it cannot ask for more layers than the block could
  // hold: with 100 bytes left and at least 34 a layer, two pass and three fail.
  if (reader.Overrun() || count > reader.BytesLeft() / kMinLayerBytes) return false;
  out.resize(count);
  for (ViewLayer& layer : out) {
    layer.texture = reader.ReadString();
    layer.blend = reader.ReadF32();
    layer.rotation = reader.ReadF32();
    for (float& v : layer.location) v = reader.ReadF32();
    for (int32_t& v : layer.registration) v = reader.ReadI32();
    for (float& v : layer.scale) v = reader.ReadF32();
  }
  return !reader.Overrun();
}

bool ReadView(BitReader& reader, ViewSettings& out) {
  out.attributes = reader.ReadU32();
  out.near_clip = reader.ReadF32();
  out.far_clip = reader.ReadF32();
  const uint32_t mode = out.attributes & ViewSettings::kProjectionMask;
  // The masked bits are compared as one value, since 6 contains both 2 and 4; testing single bits
  // would take one-point for the other modes.
  const int values = mode == ViewSettings::kTwoPoint || mode == ViewSettings::kOnePoint ? 3 : 1;
  for (int i = 0; i < values; ++i) out.projection[i] = reader.ReadF32();
  for (float& v : out.port) v = reader.ReadF32();
  return ReadLayers(reader, out.backdrops) && ReadLayers(reader, out.overlays);
}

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
  if (block.type == kViewNodeBlock && !ReadView(reader, out.view)) return false;
  return !reader.Overrun();
}

}  // namespace dovra
