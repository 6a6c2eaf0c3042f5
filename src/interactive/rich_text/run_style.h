// The attributes of a run as the writer needs them, and their CSS form.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/containers.h"
#include "zolf/cabinet.h"

namespace zolf {

// An empty keyword or a size of 0 is absent.
struct RunStyle {
  RunStyle() = default;
  // The cabinet may be null.
  explicit RunStyle(KSCab run);

  // Drops what `base` says already. If that says anything, CSS's initial values go too.
  void RemoveDefaults(const RunStyle& base);
  // In UTF-8.
  String Declarations() const;

  bool has_entries = false;
  bool bold = false, italic = false, strikethrough = false, superscript = false, subscript = false;
  std::optional<int32_t> weight;
  std::optional<int32_t> color;  // 0xRRGGBB
  double size = 0, line_spacing = 0;
  std::string_view font_style, stretch, alignment, underline, direction, paragraph_direction;
  std::optional<Vector<std::string_view>> families;
};

}  // namespace zolf
