// The APP14 segment that says how an image's colours were transformed (ITU-T T.872, 6.5.3).
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/containers.h"
#include "runtime/format_names.h"

namespace zolf::jpeg {

struct App14 {
  static constexpr size_t kSize = 12;

  // Bits of `flags`.
  static constexpr uint16_t kReplicateChroma = 0x8000;
  static constexpr uint16_t kNoUpsamplingChoice = 0x2000;
  static constexpr uint16_t kNoTransformChoice = 0x0400;

  uint16_t flags;
  uint8_t transform;  // 0 none, 1 YCbCr, 2 YCCK

  static std::optional<App14> Parse(ByteSpan body) {
    constexpr std::string_view kId = format_names::kApp14Id;
    if (body.size() < kSize || !std::equal(kId.begin(), kId.end(), body.begin()))
      return std::nullopt;
    return App14{static_cast<uint16_t>(body[7] << 8 | body[8]), body[11]};
  }
};

}  // namespace zolf::jpeg
