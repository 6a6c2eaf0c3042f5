/*
 * Writes shading modifiers, lit texture shaders and materials as raw bytes, reads them back and
 * compares the fields. Counts and channel masks are then falsified or the data cut short, and the
 * readers must answer false. A falsified count must fail against the bytes really present.
 */
#include "shading.h"

#include <gtest/gtest.h>

#include "plain_data.h"

namespace dovra {
namespace {

using testing::PutF32;
using testing::PutString;
using testing::PutU32;

TEST(Shading, ModifierListsAndHostileCounts) {
  std::vector<uint8_t> data;
  PutString(data, "Box");
  PutU32(data, 1);
  PutU32(data, ShadingModifier::kMesh);
  PutU32(data, 2);
  PutU32(data, 1);
  PutString(data, "Red");
  PutU32(data, 2);
  PutString(data, "Blue");
  PutString(data, "Decal");
  ShadingModifier modifier;
  ASSERT_TRUE(ReadShadingModifier({kShadingModifierBlock, data, {}}, modifier));
  EXPECT_EQ(modifier.chain_index, 1u);
  ASSERT_EQ(modifier.lists.size(), 2u);
  EXPECT_EQ(modifier.lists[0], std::vector<std::string>{"Red"});
  EXPECT_EQ(modifier.lists[1], (std::vector<std::string>{"Blue", "Decal"}));

  // "Box" takes five bytes, a two-byte length and three letters, then come the chain index at 5,
  // the attributes at 9 and the list count at 13. Byte 16 is thus the count's highest.
  std::vector<uint8_t> lying = data;
  lying[16] = 0x10;  // a list count of 2^28
  EXPECT_FALSE(ReadShadingModifier({kShadingModifierBlock, lying, {}}, modifier));
  lying = data;
  lying[29] = 0x10;  // the second list's shader count, 2^28
  EXPECT_FALSE(ReadShadingModifier({kShadingModifierBlock, lying, {}}, modifier));
  data.resize(data.size() - 1);
  EXPECT_FALSE(ReadShadingModifier({kShadingModifierBlock, data, {}}, modifier));
}

std::vector<uint8_t> ShaderData(uint32_t channels) {
  std::vector<uint8_t> data;
  PutString(data, "Red");
  PutU32(data, LitTextureShader::kLighting);
  PutF32(data, 0.5f);
  PutU32(data, 0x617);
  PutU32(data, 0x606);
  PutU32(data, 1);
  PutU32(data, channels);
  PutU32(data, 0);
  PutString(data, "RedMaterial");
  // The mask has one bit per channel, but a layer record follows only for a set bit: 0x05 gives
  // two records, not three.
  for (int layer = 0; layer < std::popcount(channels); ++layer) {
    PutString(data, layer == 0 ? "Wood" : "Grain");
    PutF32(data, 0.75f);
    data.push_back(2);
    data.push_back(1);
    PutF32(data, 0.25f);
    data.push_back(0);
    // Two 4x4 identity matrices in a row: i % 16 is the place within one, and 0, 5, 10 and 15 are
    // its diagonal.
    for (int i = 0; i < 32; ++i) PutF32(data, i % 16 % 5 == 0 ? 1.0f : 0.0f);
    data.push_back(3);
  }
  return data;
}

TEST(Shading, LitTextureShaderLayers) {
  LitTextureShader shader;
  ASSERT_TRUE(ReadLitTextureShader({kLitTextureShaderBlock, ShaderData(0), {}}, shader));
  EXPECT_EQ(shader.material, "RedMaterial");
  EXPECT_EQ(shader.alpha_function, 0x617u);
  EXPECT_TRUE(shader.layers.empty());
  const std::vector<uint8_t> data = ShaderData(0x05);  // layers 0 and 2
  ASSERT_TRUE(ReadLitTextureShader({kLitTextureShaderBlock, data, {}}, shader));
  ASSERT_EQ(shader.layers.size(), 2u);
  EXPECT_EQ(shader.layers[1].texture, "Grain");
  EXPECT_EQ(shader.layers[1].blend_constant, 0.25f);
  EXPECT_EQ(shader.layers[1].wrap_transform[15], 1.0f);
  EXPECT_EQ(shader.layers[1].repeat, 3);
  // A channel past the eighth, and a layer cut short.
  EXPECT_FALSE(ReadLitTextureShader({kLitTextureShaderBlock, ShaderData(0x100), {}}, shader));
  // The byte dropped is the last layer's repeat mode.
  const std::vector<uint8_t> cut(data.begin(), data.end() - 1);
  EXPECT_FALSE(ReadLitTextureShader({kLitTextureShaderBlock, cut, {}}, shader));
}

TEST(Shading, Material) {
  std::vector<uint8_t> data;
  PutString(data, "RedMaterial");
  PutU32(data, 0x3f);
  // Sixteenths are exact in a float, so equality holds, and each value tells its position: 3/16 is
  // the fourth float, where diffuse starts, and 13/16 the last, the opacity.
  for (int i = 0; i < 14; ++i) PutF32(data, static_cast<float>(i) / 16);
  Material material;
  ASSERT_TRUE(ReadMaterial({kMaterialBlock, data, {}}, material));
  EXPECT_EQ(material.attributes, 0x3fu);
  EXPECT_EQ(material.diffuse[0], 3.0f / 16);
  EXPECT_EQ(material.emissive[2], 11.0f / 16);
  EXPECT_EQ(material.opacity, 13.0f / 16);
  data.resize(data.size() - 4);
  EXPECT_FALSE(ReadMaterial({kMaterialBlock, data, {}}, material));
  EXPECT_FALSE(ReadMaterial({kLitTextureShaderBlock, data, {}}, material));
}

}  // namespace
}  // namespace dovra
