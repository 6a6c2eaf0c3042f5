/*
 * Keeps one process-wide switch in an atomic and formats the Little CMS version as text.
 */
#include "color/engine_options.h"

#include <atomic>
#include <string>

#include "color/little_cms.h"

namespace zolf::kce {
namespace {

std::atomic<uint32_t> black_point_compensation{1};

}  // namespace

uint32_t BlackPointCompensationOption() {
  return black_point_compensation.load(std::memory_order_relaxed);
}

void SetBlackPointCompensationOption(uint32_t value) {
  black_point_compensation.store(value, std::memory_order_relaxed);
}

String EngineVersion() {
  // The encoded version holds three decimals, of which the last is dropped: 2160 gives 2, then 216
  // % 100, so "2.16".
  const int version = LittleCms().GetEncodedCMMversion();
  String text(std::to_string(version / 1000));
  text += '.';
  text += std::to_string(version / 10 % 100);
  return text;
}

}  // namespace zolf::kce
