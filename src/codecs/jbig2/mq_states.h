// The probability estimation of the MQ arithmetic coder (ITU-T T.88, table E.1).
#pragma once

#include <array>
#include <cstdint>

#include "runtime/containers.h"

namespace zolf::jbig2 {

// Twice the row of the table, plus the more probable symbol (MPS). Every context starts at 0.
using MqContext = uint8_t;
using MqContexts = Vector<MqContext>;

// The interval register is kept at or above this.
inline constexpr uint32_t kMqHalf = 0x8000;

struct MqState {
  uint16_t qe;  // the probability of the less probable symbol (LPS)
  MqContext after_mps;
  MqContext after_lps;
};

// Indexed by MqContext.
inline constexpr auto kMqStates = [] {
  struct Row {
    uint16_t qe;
    int next_mps;
    int next_lps;
    int switches = 0;
  };
  constexpr Row kRows[] = {
      {0x5601, 1, 1, 1}, {0x3401, 2, 6},    {0x1801, 3, 9},   {0x0ac1, 4, 12},  {0x0521, 5, 29},
      {0x0221, 38, 33},  {0x5601, 7, 6, 1}, {0x5401, 8, 14},  {0x4801, 9, 14},  {0x3801, 10, 14},
      {0x3001, 11, 17},  {0x2401, 12, 18},  {0x1c01, 13, 20}, {0x1601, 29, 21}, {0x5601, 15, 14, 1},
      {0x5401, 16, 14},  {0x5101, 17, 15},  {0x4801, 18, 16}, {0x3801, 19, 17}, {0x3401, 20, 18},
      {0x3001, 21, 19},  {0x2801, 22, 19},  {0x2401, 23, 20}, {0x2201, 24, 21}, {0x1c01, 25, 22},
      {0x1801, 26, 23},  {0x1601, 27, 24},  {0x1401, 28, 25}, {0x1201, 29, 26}, {0x1101, 30, 27},
      {0x0ac1, 31, 28},  {0x09c1, 32, 29},  {0x08a1, 33, 30}, {0x0521, 34, 31}, {0x0441, 35, 32},
      {0x02a1, 36, 33},  {0x0221, 37, 34},  {0x0141, 38, 35}, {0x0111, 39, 36}, {0x0085, 40, 37},
      {0x0049, 41, 38},  {0x0025, 42, 39},  {0x0015, 43, 40}, {0x0009, 44, 41}, {0x0005, 45, 42},
      {0x0001, 45, 43},  {0x5601, 46, 46}};
  std::array<MqState, 2 * std::size(kRows)> states = {};
  for (size_t context = 0; context < states.size(); ++context) {
    const Row& row = kRows[context / 2];
    const int mps = static_cast<int>(context % 2);
    states[context] = {row.qe, static_cast<MqContext>(2 * row.next_mps + mps),
                       static_cast<MqContext>(2 * row.next_lps + (mps ^ row.switches))};
  }
  return states;
}();

}  // namespace zolf::jbig2
