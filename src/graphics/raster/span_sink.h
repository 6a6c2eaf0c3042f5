// The receiver of the pixels that a shape covers.
#pragma once

#include <cstdint>

namespace zolf::vexel {

class SpanSink {
 public:
  // `count` pixels from (x, y) on, all covered alike or each by its own amount.
  virtual void Run(int x, int y, int count, uint8_t coverage) = 0;
  virtual void Span(int x, int y, int count, const uint8_t* coverage) = 0;

 protected:
  ~SpanSink() = default;
};

}  // namespace zolf::vexel
