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

// A texture laid behind (backdrop) or over (overlay) a view's port.
struct ViewLayer {
  std::string texture;
  float blend = 1;
  float rotation = 0;  // degrees
  float location[2] = {};
  int32_t registration[2] = {};
  float scale[2] = {1, 1};
};

// What a view node adds to its resource name.
struct ViewSettings {
  enum : uint32_t {
    kScreenPercent = 1,   // port position and size as fractions of the screen, not pixels
    kProjectionMask = 6,  // three-point perspective when zero
    kOrthographic = 2,
    kTwoPoint = 4,
    kOnePoint = 6,
  };
  uint32_t attributes = 0;
  float near_clip = 0;
  float far_clip = 0;
  // The field of view in degrees, the orthographic height, or the one- and two-point projection
  // vector, by the projection attributes.
  float projection[3] = {};
  float port[4] = {};  // width, height, horizontal and vertical position
  std::vector<ViewLayer> backdrops;
  std::vector<ViewLayer> overlays;
};

struct Node {
  uint32_t kind = 0;  // the block type
  std::string name;
  std::vector<NodeParent> parents;
  std::string resource;     // model, light or view resource, empty for a group
  uint32_t visibility = 3;  // model nodes: bit 1 front faces, bit 2 back faces
  ViewSettings view;        // view nodes
};

// False when the block is no node, is cut short or counts more layers than its bytes hold.
bool ReadNode(const Block& block, Node& out);

}  // namespace dovra
