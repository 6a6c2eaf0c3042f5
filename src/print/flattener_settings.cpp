/*
 * Turns flattener parameters and a raster/vector balance in percent into the settings a flattening
 * port is made with: switches become flag bits, and the balance becomes a complexity level.
 */
#include "print/flattener.h"

namespace zolf::print {

ComplexityLevel ComplexityForBalance(float balance) {
  const float b = balance / 100.0f;
  // The ramps meet at 250 and 500 and steepen, at 5, 10 and 20 levels per percent: a balance of 60
  // gives 0.1 * 1000 + 250 = 350.
  if (b < 0.5f) return {true, static_cast<uint16_t>(b * 500.0f)};
  if (b < 0.75f) return {true, static_cast<uint16_t>((double{b} - 0.5) * 1000.0 + 250.0)};
  if (b < 0.999f) return {true, static_cast<uint16_t>((double{b} - 0.75) * 2000.0 + 500.0)};
  return {false, 0xFFFF};
}

Ref<vexel::FlatSettings> FlattenerMakeSettings(const FlattenerParams& params, float balance) {
  using namespace vexel;
  uint32_t flags = 0;
  if (params.textToOutlines) flags |= kFlatTextToOutlines;
  if (params.flattenerSwitch1) flags |= kFlatSwitch1;
  if (params.flattenerSwitch2) flags |= kFlatSwitch2;
  if (params.strokesToOutlines) flags |= kFlatStrokesToOutlines;
  if (params.preserveOverprint) flags |= kFlatPreserveOverprint;
  // Only an exact 0 sets this flag; the level is then 0 as well.
  if (balance == 0) flags |= kFlatRasterizeAll;
  // The settings take 150, 300 and 800 for resolutions below 1.
  Ref<FlatSettings> settings = FlatSettings::New(flags, params.inResolution, params.exResolution,
                                                 2.0f, params.thirdResolution, 36.0f, 0);
  const ComplexityLevel level = ComplexityForBalance(balance);
  settings->SetUseComplexRegions(level.use, level.level, params.clipComplexRegions == 1);
  return settings;
}

}  // namespace zolf::print
