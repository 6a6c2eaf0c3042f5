// The code words of ITU-T T.4 (tables 2 to 4) and T.6, shared by the fax filters and JBIG2.
#pragma once

#include <array>
#include <cstdint>

namespace zolf::fax {

struct Code {
  uint16_t bits;
  uint8_t length;
};

enum Color : uint8_t { kWhite, kBlack };
constexpr Color Opposite(Color color) { return color == kWhite ? kBlack : kWhite; }

// A run is any number of make-up codes, for multiples of 64, and then one terminating code.
inline constexpr int kMakeUpStep = 64;
inline constexpr int kLongestMakeUp = 2560;

// The code for a run below 64, or for a multiple of 64 up to 2560.
Code RunCode(Color color, int run);

// Calls `put` with each code of a run of any length.
template <class Put>
void ForEachRunCode(Color color, int64_t run, Put&& put) {
  for (; run >= kLongestMakeUp + kMakeUpStep; run -= kLongestMakeUp) {
    put(RunCode(color, kLongestMakeUp));
  }
  if (run >= kMakeUpStep) put(RunCode(color, static_cast<int>(run - run % kMakeUpStep)));
  put(RunCode(color, static_cast<int>(run % kMakeUpStep)));
}

inline constexpr Code kEndOfLine = {0b000000000001, 12};
// So many end-of-line codes end the data: in T.6, and in T.4.
inline constexpr int kEndCodesOfBlock = 2;
inline constexpr int kEndCodesOfPage = 6;

inline constexpr Code kPassCode = {0b0001, 4};
inline constexpr Code kHorizontalCode = {0b001, 3};
inline constexpr Code kExtensionCode = {0b0000001, 7};

// Indexed by a1 - b1 + kLargestVerticalStep.
inline constexpr int kLargestVerticalStep = 3;
inline constexpr std::array<Code, 7> kVerticalCodes = {
    {{0b0000010, 7}, {0b000010, 6}, {0b010, 3}, {1, 1}, {0b011, 3}, {0b000011, 6}, {0b0000011, 7}}};

// ---- Decoding: index a table with the next bits of the data. A length of 0 means no such code.

inline constexpr int kRunLookupBits = 13;
struct RunEntry {
  uint16_t run : 12;
  uint16_t length : 4;
};
using RunTable = std::array<RunEntry, 1 << kRunLookupBits>;
extern const std::array<RunTable, 2> kRunTables;  // by colour

inline constexpr int kModeLookupBits = 7;
enum class Mode : uint8_t { kNone, kPass, kHorizontal, kVertical, kExtension };
struct ModeEntry {
  Mode mode;
  int8_t step;  // a1 - b1, for the vertical mode
  uint8_t length;
};
extern const std::array<ModeEntry, 1 << kModeLookupBits> kModeTable;

}  // namespace zolf::fax
