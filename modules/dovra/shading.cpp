/*
 * Decodes shading modifiers, lit texture shaders and materials, each from its own block type and
 * in the byte order of its fields. The links between them stay as names, which the scene resolves
 * later. Counts are checked before anything is sized by them, and a false return may leave the
 * output partly filled.
 */
#include "shading.h"

#include <bit>

#include "bit_reader.h"

namespace dovra {
namespace {

// A shader list takes at least its count; a shader name at least its length.
constexpr uint64_t kMinListBytes = 4;
constexpr uint64_t kMinNameBytes = 2;

}  // namespace

bool ReadShadingModifier(const Block& block, ShadingModifier& out) {
  out = {};
  if (block.type != kShadingModifierBlock) return false;
  BitReader reader(block.data);
  out.name = reader.ReadString();
  out.chain_index = reader.ReadU32();
  out.attributes = reader.ReadU32();
  const uint32_t count = reader.ReadU32();
  // With 10 bytes left, 10 / 4 allows 2 lists, so a count of 3 fails before the resize.
  if (reader.Overrun() || count > reader.BytesLeft() / kMinListBytes) return false;
  out.lists.resize(count);
  for (std::vector<std::string>& list : out.lists) {
    const uint32_t shaders = reader.ReadU32();
    // Measured afresh for each list, since the lists before it have used up some of the bytes.
    if (reader.Overrun() || shaders > reader.BytesLeft() / kMinNameBytes) return false;
    list.resize(shaders);
    for (std::string& shader : list) shader = reader.ReadString();
  }
  return !reader.Overrun();
}

bool ReadLitTextureShader(const Block& block, LitTextureShader& out) {
  out = {};
  if (block.type != kLitTextureShaderBlock) return false;
  BitReader reader(block.data);
  out.name = reader.ReadString();
  out.attributes = reader.ReadU32();
  out.alpha_reference = reader.ReadF32();
  out.alpha_function = reader.ReadU32();
  out.colour_blend = reader.ReadU32();
  out.render_passes = reader.ReadU32();
  out.channels = reader.ReadU32();
  out.alpha_channels = reader.ReadU32();
  out.material = reader.ReadString();
  // Bits 0 to 7 pass; 0x100 >> 8 is 1 and fails. This caps the layers at 8, so they need no check
  // against the bytes left.
  if (reader.Overrun() || out.channels >> kMaxTextureLayers != 0) return false;
  // Layers are packed, so an index is not a channel number: channels 0b101 gives two layers, the
  // second for channel 2.
  out.layers.resize(std::popcount(out.channels));
  for (TextureLayer& layer : out.layers) {
    layer.texture = reader.ReadString();
    layer.intensity = reader.ReadF32();
    layer.blend_function = reader.ReadU8();
    layer.blend_source = reader.ReadU8();
    layer.blend_constant = reader.ReadF32();
    layer.mode = reader.ReadU8();
    for (float& v : layer.transform) v = reader.ReadF32();
    for (float& v : layer.wrap_transform) v = reader.ReadF32();
    layer.repeat = reader.ReadU8();
  }
  return !reader.Overrun();
}

bool ReadMaterial(const Block& block, Material& out) {
  out = {};
  if (block.type != kMaterialBlock) return false;
  BitReader reader(block.data);
  out.name = reader.ReadString();
  out.attributes = reader.ReadU32();
  // The list's order is the order of the colours in the block; rearranging it would swap them.
  for (float* colour : {out.ambient, out.diffuse, out.specular, out.emissive}) {
    for (int i = 0; i < 3; ++i) colour[i] = reader.ReadF32();
  }
  out.reflectivity = reader.ReadF32();
  out.opacity = reader.ReadF32();
  return !reader.Overrun();
}

}  // namespace dovra
