/*
 * Decodes light and view blocks field by field, in the order their bytes hold them, into records
 * that are reset first, so a false return can leave a partly filled record that the caller must
 * drop.
 */
#include "resources.h"

#include "bit_reader.h"

namespace dovra {
namespace {

// A pass: its root name's length and eight four-byte fields.
constexpr uint64_t kMinPassBytes = 2 + 8 * 4;

}  // namespace

bool ReadLightResource(const Block& block, LightResource& out) {
  out = {};
  if (block.type != kLightResourceBlock) return false;
  BitReader reader(block.data);
  out.name = reader.ReadString();
  out.attributes = reader.ReadU32();
  out.type = reader.ReadU8();
  for (float& v : out.colour) v = reader.ReadF32();
  for (float& v : out.attenuation) v = reader.ReadF32();
  out.spot_angle = reader.ReadF32();
  out.intensity = reader.ReadF32();
  return !reader.Overrun();
}

bool ReadViewResource(const Block& block, ViewResource& out) {
  out = {};
  if (block.type != kViewResourceBlock) return false;
  BitReader reader(block.data);
  out.name = reader.ReadString();
  const uint32_t count = reader.ReadU32();
  // Dividing the bytes left cannot overflow and bounds the resize before memory is taken: with 100
  // bytes left, 100 / 34 gives 2, so a count of 3 is refused.
  if (reader.Overrun() || count > reader.BytesLeft() / kMinPassBytes) return false;
  out.passes.resize(count);
  for (RenderPass& pass : out.passes) {
    pass.root = reader.ReadString();
    pass.attributes = reader.ReadU32();
    pass.fog_mode = reader.ReadU32();
    for (float& v : pass.fog_colour) v = reader.ReadF32();
    pass.fog_near = reader.ReadF32();
    pass.fog_far = reader.ReadF32();
  }
  return !reader.Overrun();
}

}  // namespace dovra
