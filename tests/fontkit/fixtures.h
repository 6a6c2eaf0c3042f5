// Font programs that Debian installs, and the callback records the fontkit tests hand the kit.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "fontkit/memory_streams.h"
#include "support/files.h"

namespace zolf::test {

inline constexpr const char* kTrueTypeFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kOpenTypeFont =
    "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf";

// The bytes of an installed font; a test skips when its package is missing.
#define LOAD_FONT(name, path)                            \
  const std::string name = ::zolf::test::ReadFile(path); \
  if (name.empty()) GTEST_SKIP() << (path) << " is not installed"

inline uint32_t BigEndian(std::string_view bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int i = 0; i < size; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

}  // namespace zolf::test
