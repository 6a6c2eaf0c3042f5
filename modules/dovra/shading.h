// Shading: the modifier that names each renderable group's shaders, lit texture shaders with
// their texture layers, and materials.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "blocks.h"

namespace dovra {

inline constexpr uint32_t kShadingModifierBlock = 0xffffff45;
inline constexpr uint32_t kLitTextureShaderBlock = 0xffffff53;
inline constexpr uint32_t kMaterialBlock = 0xffffff54;
inline constexpr int kMaxTextureLayers = 8;

struct ShadingModifier {
  enum Attribute : uint32_t { kMesh = 1, kLine = 2, kPoint = 4, kGlyph = 8 };
  std::string name;
  uint32_t chain_index = 0;
  uint32_t attributes = 0;
  std::vector<std::vector<std::string>> lists;  // shader names, one list per group
};

struct TextureLayer {
  std::string texture;
  float intensity = 1;
  uint8_t blend_function = 0;
  uint8_t blend_source = 0;
  float blend_constant = 0;
  uint8_t mode = 0;
  std::array<float, 16> transform{};
  std::array<float, 16> wrap_transform{};
  uint8_t repeat = 0;  // bit 1: in the first direction, bit 2: in the second
};

struct LitTextureShader {
  enum Attribute : uint32_t { kLighting = 1, kAlphaTest = 2, kVertexColour = 4 };
  std::string name;
  uint32_t attributes = 0;
  float alpha_reference = 0;
  uint32_t alpha_function = 0;
  uint32_t colour_blend = 0;
  uint32_t render_passes = 1;
  uint32_t channels = 0;        // bit n: layer n is present
  uint32_t alpha_channels = 0;  // bit n: layer n's alpha is used
  std::string material;
  // Only the layers the channel bits name, lowest bit first.
  std::vector<TextureLayer> layers;
};

struct Material {
  enum Attribute : uint32_t {
    kAmbient = 1,
    kDiffuse = 2,
    kSpecular = 4,
    kEmissive = 8,
    kReflectivity = 16,
    kOpacity = 32,
  };
  std::string name;
  uint32_t attributes = 0;
  float ambient[3] = {};
  float diffuse[3] = {};
  float specular[3] = {};
  float emissive[3] = {};
  float reflectivity = 0;
  float opacity = 1;
};

// Each false when the block is of another type, is cut short, counts more entries than its
// bytes hold or, for a shader, names a channel past the eighth.
bool ReadShadingModifier(const Block& block, ShadingModifier& out);
bool ReadLitTextureShader(const Block& block, LitTextureShader& out);
bool ReadMaterial(const Block& block, Material& out);

}  // namespace dovra
