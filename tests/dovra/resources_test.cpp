/*
 * Builds light and view blocks field by field and checks what the readers make of them. The same
 * bytes are then damaged, and the readers must refuse them. ViewData serves the valid, the lying
 * and the truncated view alike.
 */
#include "resources.h"

#include <gtest/gtest.h>

#include "plain_data.h"

namespace dovra {
namespace {

using testing::PutF32;
using testing::PutString;
using testing::PutU32;

TEST(Resources, Light) {
  std::vector<uint8_t> data;
  PutString(data, "Sun");
  PutU32(data, LightResource::kEnabled | LightResource::kSpotDecay);
  data.push_back(LightResource::kSpot);
  // Floats 1 to 3 are the colour, 5 to 7 the attenuation, and the last two the spot angle and
  // intensity.
  for (float v : {1.0f, 0.5f, 0.25f, 1.0f, 1.0f, 0.1f, 0.01f, 45.0f, 2.0f}) PutF32(data, v);
  LightResource light;
  ASSERT_TRUE(ReadLightResource({kLightResourceBlock, data, {}}, light));
  EXPECT_EQ(light.name, "Sun");
  EXPECT_EQ(light.attributes, 5u);
  EXPECT_EQ(light.type, LightResource::kSpot);
  EXPECT_EQ(light.colour[2], 0.25f);
  EXPECT_EQ(light.attenuation[2], 0.01f);
  EXPECT_EQ(light.spot_angle, 45.0f);
  EXPECT_EQ(light.intensity, 2.0f);
  data.resize(data.size() - 4);
  EXPECT_FALSE(ReadLightResource({kLightResourceBlock, data, {}}, light));
  EXPECT_FALSE(ReadLightResource({kViewResourceBlock, data, {}}, light));
}

std::vector<uint8_t> ViewData(uint32_t passes) {
  std::vector<uint8_t> data;
  PutString(data, "DefaultView");
  PutU32(data, passes);
  for (uint32_t p = 0; p < passes; ++p) {
    PutString(data, p == 0 ? "" : "Overlay");
    PutU32(data, 1);
    PutU32(data, RenderPass::kExponential);
    // The last float is 100 + p, so pass 1 must report 101.
    for (float v : {0.5f, 0.5f, 0.5f, 1.0f, 10.0f, 100.0f + p}) PutF32(data, v);
  }
  return data;
}

TEST(Resources, ViewPassesAndHostileCounts) {
  std::vector<uint8_t> data = ViewData(2);
  ViewResource view;
  ASSERT_TRUE(ReadViewResource({kViewResourceBlock, data, {}}, view));
  EXPECT_EQ(view.name, "DefaultView");
  ASSERT_EQ(view.passes.size(), 2u);
  EXPECT_EQ(view.passes[0].root, "");
  EXPECT_EQ(view.passes[1].root, "Overlay");
  EXPECT_EQ(view.passes[1].fog_mode, RenderPass::kExponential);
  EXPECT_EQ(view.passes[1].fog_far, 101.0f);
  // Without passes the data ends in the little-endian count, so its last byte is the count's
  // highest.
  data = ViewData(0);
  data[data.size() - 1] = 0x20;  // 2^29 passes over no bytes
  EXPECT_FALSE(ReadViewResource({kViewResourceBlock, data, {}}, view));
  // The view held two passes from the first read; a refused read must not leave them.
  EXPECT_TRUE(view.passes.empty());
  data = ViewData(1);
  data.resize(data.size() - 1);
  EXPECT_FALSE(ReadViewResource({kViewResourceBlock, data, {}}, view));
}

}  // namespace
}  // namespace dovra
