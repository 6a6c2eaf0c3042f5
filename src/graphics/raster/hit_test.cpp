/*
 * Tells whether a filled or stroked path touches a box of device pixels, by scanning the shape
 * within the box and watching for any coverage above 0. No pixels are painted.
 */
#include "graphics/raster/hit_test.h"

#include "graphics/model/shape.h"
#include "graphics/raster/scanner.h"
#include "graphics/raster/shape_scanner.h"

namespace zolf::vexel {
namespace {

// Stops caring once any pixel is covered at all.
class AnyCoverage final : public SpanSink {
 public:
  void Run(int, int, int count, uint8_t coverage) override { hit_ |= count > 0 && coverage > 0; }
  void Span(int, int, int count, const uint8_t* coverage) override {
    for (int i = 0; i < count && !hit_; ++i) hit_ = coverage[i] > 0;
  }
  bool hit() const { return hit_; }

 private:
  bool hit_ = false;
};

bool Reaches(const Shape& shape, const Matrix& to_device, const IntRect& box) {
  // An empty box or path counts as a miss without a scan.
  if (box.IsEmpty() || shape.path().empty()) return false;
  Scanner scanner;
  // Smooth scanning reports partial coverage, so a shape that only grazes a pixel counts too.
  ScanShape(shape, to_device, box, /*smooth=*/true, scanner);
  AnyCoverage sink;
  scanner.Sweep(sink);
  return sink.hit();
}

}  // namespace

bool InFill(const Path& path, const Matrix& to_device, FillRule rule, const IntRect& box) {
  // The temporary shape lives until Reaches returns.
  return Reaches(*Shape::Fill(path, rule), to_device, box);
}

bool InStroke(const Path& path, const StrokeStyle& style, const Matrix& to_device,
              const IntRect& box) {
  return Reaches(*Shape::Stroke(path, style), to_device, box);
}

}  // namespace zolf::vexel
