// Scene nodes as their blocks declare them: a name, the parents it hangs from (each with the
// node's transform relative to that parent) and, by kind, the resource it shows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "blocks.h"

namespace dovra {

inline constexpr uint32_t kGroupNodeBlock = 0xffffff21;
inline constexpr uint32_t kModelNodeBlock = 0xffffff22;
inline constexpr uint32_t kLightNodeBlock = 0xffffff23;
inline constexpr uint32_t kViewNodeBlock = 0xffffff24;

struct NodeParent {
  std::string name;
  std::array<float, 16> transform{};  // column major, translation in elements 12 to 14
};

struct Node {
  uint32_t kind = 0;  // the block type
  std::string name;
  std::vector<NodeParent> parents;
  std::string resource;     // model, light or view resource, empty for a group
  uint32_t visibility = 3;  // model nodes: bit 1 front faces, bit 2 back faces
};

// False when the block is no node or is cut short before its resource name.
bool ReadNode(const Block& block, Node& out);

}  // namespace dovra
