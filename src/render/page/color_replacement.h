// Drawing in the user's own colours, for those who cannot read the document's.
#pragma once

#include <array>
#include <optional>

#include "render/interpreter/content_params.h"
#include "runtime/slots.h"

namespace zolf {

using RgbColor = std::array<float, 3>;

struct ColorReplacement {
  static constexpr Layer kLayer = Layer::kRender;

  bool on = false;
  bool replaces_all = false;  // and not just black text
  bool includes_line_art = false;
  RgbColor background{1, 1, 1};
  RgbColor foreground{};
};

inline ColorReplacement& ColorReplacementPreference() { return ThreadSlot<ColorReplacement>(); }

}  // namespace zolf
