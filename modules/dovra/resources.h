// Light and view resources: what light nodes shine and how view nodes draw their scene.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "blocks.h"

namespace dovra {

inline constexpr uint32_t kLightResourceBlock = 0xffffff51;
inline constexpr uint32_t kViewResourceBlock = 0xffffff52;

struct LightResource {
  enum Attribute : uint32_t { kEnabled = 1, kSpecular = 2, kSpotDecay = 4 };
  enum Type : uint8_t { kAmbient = 0, kDirectional = 1, kPoint = 2, kSpot = 3 };
  std::string name;
  uint32_t attributes = kEnabled;
  uint8_t type = kAmbient;
  float colour[4] = {};       // red, green, blue, reserved
  float attenuation[3] = {};  // constant, linear, quadratic
  float spot_angle = 0;       // degrees
  float intensity = 1;
};

struct RenderPass {
  enum Fog : uint32_t { kLinear = 0, kExponential = 1, kExponentialSquared = 2 };
  std::string root;             // the node whose subtree the pass draws
  uint32_t attributes = 0;      // bit 1: fog on
  uint32_t fog_mode = kLinear;  // other values draw no fog
  float fog_colour[4] = {};
  float fog_near = 0;
  float fog_far = 0;
};

struct ViewResource {
  std::string name;
  std::vector<RenderPass> passes;
};

// Each false when the block is of another type, is cut short or counts more passes than its
// bytes hold.
bool ReadLightResource(const Block& block, LightResource& out);
bool ReadViewResource(const Block& block, ViewResource& out);

}  // namespace dovra
