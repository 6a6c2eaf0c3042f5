// The current colour of one side, filling or stroking, of the graphics state.
#pragma once

#include <span>

#include "graphics/model/paint.h"
#include "render/resources/resources.h"

namespace zolf {

struct ContentColor {
  // With a pattern, the underlying space, which may be null.
  Ref<const vexel::ColorSpace> space;
  vexel::Components components{};

  std::span<const float> values() const;
  bool operator==(const ContentColor& other) const;
};

// The colour that a space starts with (ISO 32000-1, 8.6.8).
ContentColor InitialColor(const ColorSpaceResource& resource);

// Within a thousandth. Lab and DeviceN colours are neither.
bool IsBlack(const ContentColor& color);
bool IsWhite(const ContentColor& color);

}  // namespace zolf
