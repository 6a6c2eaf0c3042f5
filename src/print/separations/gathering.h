// The plates of a job that a printer separates: one for each ink of the pages to print, with the
// screens and densities that a press takes by default.
#pragma once

#include "runtime/containers.h"
#include "zolf/print.h"

namespace zolf::print {

// The neutral density of an ink whose full tint is (c, m, y, k), each 0 to 1: how dark it
// prints, at least 0.001.
float NeutralDensity(float c, float m, float y, float k);

// The plates of the inks of pages `first` to `last` (from 0), in the order they first appear, and
// a separation record that points at them (its plate array stays valid while this lives).
struct GatheredPlates {
  Vector<PDSeparationPlate> plates;
  Vector<PDSeparationPlate*> pointers;
  PDSeparationSpec spec{};

  GatheredPlates() = default;
  GatheredPlates(const GatheredPlates&) = delete;
  GatheredPlates& operator=(const GatheredPlates&) = delete;
};
void GatherPlates(PDDoc doc, int32_t first, int32_t last, const PDPrintSettings& settings,
                  GatheredPlates& out);

}  // namespace zolf::print
