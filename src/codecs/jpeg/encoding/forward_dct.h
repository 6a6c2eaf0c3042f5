// The forward transform of Arai, Agui and Nakajima, with quantisation.
#pragma once

#include "codecs/jpeg/frame.h"
#include "codecs/jpeg/tables.h"

namespace zolf::jpeg {

class ForwardDct {
 public:
  ForwardDct() = default;
  explicit ForwardDct(const QuantSpec& quantisers);

  // Takes samples less 128, times 16, and leaves quantised coefficients.
  void Apply(Block& block) const;

 private:
  // 65536 over each quantiser and the transform's scale factors, in row-major order.
  std::array<int32_t, 64> reciprocals_ = {};
};

}  // namespace zolf::jpeg
