#include "nodes.h"

#include <gtest/gtest.h>

#include <bit>

namespace dovra {
namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutString(std::vector<uint8_t>& out, const std::string& text) {
  out.push_back(static_cast<uint8_t>(text.size()));
  out.push_back(static_cast<uint8_t>(text.size() >> 8));
  out.insert(out.end(), text.begin(), text.end());
}

std::vector<uint8_t> NodeData(uint32_t kind, uint32_t parents) {
  std::vector<uint8_t> data;
  PutString(data, "Plate");
  PutU32(data, parents);
  for (uint32_t p = 0; p < parents; ++p) {
    PutString(data, p == 0 ? "" : "Group1");
    for (int i = 0; i < 16; ++i) {
      const float v = i % 5 == 0 ? 1.0f : (i == 12 ? 2.0f + static_cast<float>(p) : 0.0f);
      PutU32(data, std::bit_cast<uint32_t>(v));
    }
  }
  if (kind != kGroupNodeBlock) PutString(data, "PlateMesh");
  if (kind == kModelNodeBlock) PutU32(data, 1);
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
    EXPECT_EQ(node.visibility, kind == kModelNodeBlock ? 1u : 3u);
  }
}

TEST(Nodes, HostileCountsAndCuts) {
  std::vector<uint8_t> lying = NodeData(kGroupNodeBlock, 0);
  lying[10] = 0x10;  // a parent count of 2^28 over no bytes
  std::vector<uint8_t> cut = NodeData(kModelNodeBlock, 1);
  cut.resize(cut.size() - 2);
  Node node;
  EXPECT_FALSE(ReadNode({kGroupNodeBlock, lying, {}}, node));
  EXPECT_TRUE(node.parents.empty());
  EXPECT_FALSE(ReadNode({kModelNodeBlock, cut, {}}, node));
  const std::vector<uint8_t> fine = NodeData(kGroupNodeBlock, 1);
  EXPECT_FALSE(ReadNode({kModifierChainBlock, fine, {}}, node));
}

}  // namespace
}  // namespace dovra
