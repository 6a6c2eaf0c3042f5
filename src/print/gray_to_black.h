// The colour segment that prints gray RGB colours on the black ink alone, for jobs that ask for
// it; every other colour goes on to the port's own conversion.
#pragma once

#include "graphics/print/print_port.h"

namespace zolf::print {

class RGBGrayToKSegment final : public vexel::ColorSegment {
 public:
  // A gray RGB paint (one colour whose three components are equal) becomes that much black in
  // DeviceCMYK; null for any other paint, which stays as it is.
  Ref<const vexel::Paint> Map(const vexel::Paint& paint) const override;
};

// Installs a pipeline of one RGBGrayToKSegment in `port` when `gray_to_black` is set.
void InstallGrayToBlack(vexel::PrintPort& port, bool gray_to_black);

}  // namespace zolf::print
