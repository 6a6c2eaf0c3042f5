// The silhouette a camera should see of a flat model, and the check that a drawn frame shows it
// within 2 pixels of its edges.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "render.h"

namespace dovra::testing {

constexpr int kWidth = 96, kHeight = 72;

// Whether a world point in the plane z = `plane_z` is inside the model's outline there.
using Outline = std::function<bool(double x, double y)>;

inline bool InLPlate(double x, double y) {
  return (x >= 0 && x <= 2 && y >= 0 && y <= 1) || (x >= 0 && x <= 1 && y >= 1 && y <= 2);
}

// The silhouette as the camera sees it: each pixel centre's ray, met with the plane.
inline std::vector<bool> Silhouette(const Camera& camera, double plane_z, const Outline& inside) {
  std::vector<bool> out(kWidth * kHeight);
  const double dimension = std::max(kWidth, kHeight);
  const double scale = camera.orthographic ? camera.ortho_scale * dimension
                                           : dimension / 2 / std::tan(camera.field_of_view / 2);
  const auto& m = camera.c2w;
  for (int py = 0; py < kHeight; ++py) {
    for (int px = 0; px < kWidth; ++px) {
      const double u = (px + 0.5 - kWidth / 2.0) / scale, v = (py + 0.5 - kHeight / 2.0) / scale;
      dovra::Vec3 origin = m[3], direction;
      for (int k = 0; k < 3; ++k) {
        if (camera.orthographic) {
          origin[k] += u * m[0][k] + v * m[1][k];
          direction[k] = m[2][k];
        } else {
          direction[k] = u * m[0][k] + v * m[1][k] + m[2][k];
        }
      }
      if (direction[2] == 0) continue;
      const double t = (plane_z - origin[2]) / direction[2];
      if (t <= 0) continue;
      out[py * kWidth + px] = inside(origin[0] + t * direction[0], origin[1] + t * direction[1]);
    }
  }
  return out;
}

// Every pixel that differs from the silhouette must lie within 2 pixels of its edge; the
// silhouette must be there at all.
inline void ExpectSilhouette(const std::vector<uint8_t>& pixels, const std::vector<bool>& expected,
                             const std::function<bool(const uint8_t*)>& is_model) {
  ASSERT_EQ(pixels.size(), size_t{kWidth} * kHeight * 4);
  int inside = 0, wrong = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool want = expected[y * kWidth + x];
      inside += want;
      if (is_model(&pixels[(y * kWidth + x) * 4]) == want) continue;
      bool near_edge = false;
      for (int dy = -2; dy <= 2 && !near_edge; ++dy) {
        for (int dx = -2; dx <= 2 && !near_edge; ++dx) {
          const int nx = x + dx, ny = y + dy;
          near_edge = nx >= 0 && ny >= 0 && nx < kWidth && ny < kHeight &&
                      expected[ny * kWidth + nx] != want;
        }
      }
      wrong += !near_edge;
    }
  }
  EXPECT_GT(inside, 50);
  EXPECT_EQ(wrong, 0);
}

// Lit red: faces turned from the eye are darker.
inline bool IsRed(const uint8_t* bgra) { return bgra[2] > 100 && bgra[1] < 50 && bgra[0] < 50; }
inline bool IsBlue(const uint8_t* bgra) {
  return bgra[0] == 255 && bgra[1] == 0 && bgra[2] == 0 && bgra[3] == 255;
}

}  // namespace dovra::testing
