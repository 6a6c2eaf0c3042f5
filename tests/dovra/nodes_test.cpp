/*
 * Builds node blocks byte by byte and checks what ReadNode makes of them, whole and damaged.
 * NodeData writes the name, the parents and the fields a kind adds, with PutView supplying a
 * view's settings. A test that wants other view settings takes the group form, which ends after
 * the parents, and appends the resource name and PutView itself. The damage tests change or cut
 * bytes at known places, so they depend on the order in which these helpers write.
 */
#include "nodes.h"

#include <gtest/gtest.h>

#include <bit>

#include "plain_data.h"

namespace dovra {
namespace {

using testing::PutF32;
using testing::PutString;
using testing::PutU32;

// A view's settings: clipping, projection by its attributes, the port, then layers.
void PutView(std::vector<uint8_t>& out, uint32_t attributes, uint32_t backdrops,
             uint32_t overlays) {
  PutU32(out, attributes);
  PutF32(out, 0.5f);
  PutF32(out, 900.0f);
  const uint32_t mode = attributes & 6;
  // Modes 4 and 6 take three projection values, modes 0 and 2 take one: attributes 5 gives mode 4,
  // so 30, 31 and 32 are written.
  for (int i = 0; i < (mode == 4 || mode == 6 ? 3 : 1); ++i) PutF32(out, 30.0f + i);
  for (float v : {640.0f, 480.0f, 10.0f, 20.0f}) PutF32(out, v);
  for (uint32_t count : {backdrops, overlays}) {
    PutU32(out, count);
    for (uint32_t i = 0; i < count; ++i) {
      // The list is told by its count, so a test that checks texture names needs two different
      // counts: 1 and 2 give one Sky and two Logos.
      PutString(out, count == overlays ? "Logo" : "Sky");
      for (float v : {0.5f, 90.0f, 1.0f, 2.0f}) PutF32(out, v);
      PutU32(out, static_cast<uint32_t>(-3));
      PutU32(out, 4);
      for (float v : {2.0f, 3.0f}) PutF32(out, v);
    }
  }
}

std::vector<uint8_t> NodeData(uint32_t kind, uint32_t parents) {
  std::vector<uint8_t> data;
  PutString(data, "Plate");
  PutU32(data, parents);
  for (uint32_t p = 0; p < parents; ++p) {
    PutString(data, p == 0 ? "" : "Group1");
    for (int i = 0; i < 16; ++i) {
      // Ones at 0, 5, 10 and 15 make an identity; element 12 tells the parents apart, 2 for the
      // first and 3 for the second.
      const float v = i % 5 == 0 ? 1.0f : (i == 12 ? 2.0f + static_cast<float>(p) : 0.0f);
      PutU32(data, std::bit_cast<uint32_t>(v));
    }
  }
  if (kind != kGroupNodeBlock) PutString(data, "PlateMesh");
  if (kind == kModelNodeBlock) PutU32(data, 1);
  if (kind == kViewNodeBlock) PutView(data, 0, 0, 0);
  return data;
}

TEST(Nodes, EachKindWithItsParents) {
  for (uint32_t kind : {kGroupNodeBlock, kModelNodeBlock, kLightNodeBlock, kViewNodeBlock}) {
    const std::vector<uint8_t> data = NodeData(kind, 2);
    Node node;
    ASSERT_TRUE(ReadNode({kind, data, {}}, node)) << std::hex << kind;
    EXPECT_EQ(node.name, "Plate");
    ASSERT_EQ(node.parents.size(), 2u);
    EXPECT_EQ(node.parents[0].name, "");
    EXPECT_EQ(node.parents[1].name, "Group1");
    EXPECT_EQ(node.parents[1].transform[12], 3.0f);
    EXPECT_EQ(node.parents[1].transform[15], 1.0f);
    EXPECT_EQ(node.resource, kind == kGroupNodeBlock ? "" : "PlateMesh");
    // Of these kinds the model alone has a visibility word in its data, 1; the others are expected
    // to come out as 3 without one.
    EXPECT_EQ(node.visibility, kind == kModelNodeBlock ? 1u : 3u);
  }
}

TEST(Nodes, ViewProjectionsAndLayers) {
  // Attributes: three-point, orthographic, two-point and one-point projections.
  for (uint32_t attributes : {0u, 2u, 5u, 6u}) {
    std::vector<uint8_t> data = NodeData(kGroupNodeBlock, 0);
    PutString(data, "DefaultView");
    PutView(data, attributes, 1, 2);
    Node node;
    ASSERT_TRUE(ReadNode({kViewNodeBlock, data, {}}, node)) << attributes;
    const ViewSettings& view = node.view;
    EXPECT_EQ(node.resource, "DefaultView");
    EXPECT_EQ(view.attributes, attributes);
    EXPECT_EQ(view.far_clip, 900.0f);
    const bool vector = (attributes & 6) >= 4;
    EXPECT_EQ(view.projection[0], 30.0f);
    EXPECT_EQ(view.projection[2], vector ? 32.0f : 0.0f);
    EXPECT_EQ(view.port[3], 20.0f);
    ASSERT_EQ(view.backdrops.size(), 1u);
    ASSERT_EQ(view.overlays.size(), 2u);
    EXPECT_EQ(view.backdrops[0].texture, "Sky");
    EXPECT_EQ(view.overlays[1].texture, "Logo");
    EXPECT_EQ(view.overlays[1].rotation, 90.0f);
    EXPECT_EQ(view.overlays[1].registration[0], -3);
    EXPECT_EQ(view.overlays[1].scale[1], 3.0f);
  }
}

TEST(Nodes, HostileCountsAndCuts) {
  std::vector<uint8_t> lying = NodeData(kGroupNodeBlock, 0);
  // Two length bytes and the five of the name put the count at bytes 7 to 10, low byte first, so
  // byte 10 is its highest.
  lying[10] = 0x10;  // a parent count of 2^28 over no bytes
  std::vector<uint8_t> cut = NodeData(kModelNodeBlock, 1);
  cut.resize(cut.size() - 2);
  Node node;
  EXPECT_FALSE(ReadNode({kGroupNodeBlock, lying, {}}, node));
  EXPECT_TRUE(node.parents.empty());
  EXPECT_FALSE(ReadNode({kModelNodeBlock, cut, {}}, node));
  // A view whose overlay count runs past its bytes, and one cut inside its last overlay.
  std::vector<uint8_t> view = NodeData(kViewNodeBlock, 0);
  // The data ends with the overlay count, zero until its high byte becomes 0x40: 2^30 overlays
  // with no bytes behind them.
  view[view.size() - 1] = 0x40;
  EXPECT_FALSE(ReadNode({kViewNodeBlock, view, {}}, node));
  EXPECT_TRUE(node.view.overlays.empty());
  view = NodeData(kGroupNodeBlock, 0);
  PutString(view, "V");
  PutView(view, 0, 0, 1);
  // Removes the overlay's last value, the second of its scale.
  view.resize(view.size() - 4);
  EXPECT_FALSE(ReadNode({kViewNodeBlock, view, {}}, node));
  const std::vector<uint8_t> fine = NodeData(kGroupNodeBlock, 1);
  // The bytes are a whole group node; the block type is what makes the read fail.
  EXPECT_FALSE(ReadNode({kModifierChainBlock, fine, {}}, node));
}

}  // namespace
}  // namespace dovra
