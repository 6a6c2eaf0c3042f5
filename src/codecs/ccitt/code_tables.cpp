/*
 * Holds the code words for run lengths and expands them, at compile time, into tables that a
 * decoder can index with the next bits of its input. CodeOfRun is the one place that maps a run to
 * its code word: RunCode offers it for encoding, and MakeRunTable inverts it for decoding, so the
 * two directions cannot disagree. MakeModeTable does the same for the codes of the two-dimensional
 * modes. Both builders rely on Enter to spread a code over the indexes that begin with it.
 */
#include "codecs/ccitt/code_tables.h"

#include <cstddef>

namespace zolf::fax {
namespace {

// The runs 0 to 63, then 64, 128 and so on to 1728.
constexpr int kOwnCodes = 91;
// The position in the array is the meaning, so entries must not be moved: index 63 is a run of 63,
// index 64 a run of 64, index 65 a run of 128 and index 90 a run of 1728. Each entry pairs the
// bits with their count, because leading zeros are lost in the number itself. The first entry, a
// run of no pixels, is needed for rows that start with black, as a row is taken to begin white.
constexpr Code kWhiteCodes[kOwnCodes] = {
    {0b00110101, 8},  {0b000111, 6},    {0b0111, 4},      {0b1000, 4},      {0b1011, 4},
    {0b1100, 4},      {0b1110, 4},      {0b1111, 4},      {0b10011, 5},     {0b10100, 5},
    {0b00111, 5},     {0b01000, 5},     {0b001000, 6},    {0b000011, 6},    {0b110100, 6},
    {0b110101, 6},    {0b101010, 6},    {0b101011, 6},    {0b0100111, 7},   {0b0001100, 7},
    {0b0001000, 7},   {0b0010111, 7},   {0b0000011, 7},   {0b0000100, 7},   {0b0101000, 7},
    {0b0101011, 7},   {0b0010011, 7},   {0b0100100, 7},   {0b0011000, 7},   {0b00000010, 8},
    {0b00000011, 8},  {0b00011010, 8},  {0b00011011, 8},  {0b00010010, 8},  {0b00010011, 8},
    {0b00010100, 8},  {0b00010101, 8},  {0b00010110, 8},  {0b00010111, 8},  {0b00101000, 8},
    {0b00101001, 8},  {0b00101010, 8},  {0b00101011, 8},  {0b00101100, 8},  {0b00101101, 8},
    {0b00000100, 8},  {0b00000101, 8},  {0b00001010, 8},  {0b00001011, 8},  {0b01010010, 8},
    {0b01010011, 8},  {0b01010100, 8},  {0b01010101, 8},  {0b00100100, 8},  {0b00100101, 8},
    {0b01011000, 8},  {0b01011001, 8},  {0b01011010, 8},  {0b01011011, 8},  {0b01001010, 8},
    {0b01001011, 8},  {0b00110010, 8},  {0b00110011, 8},  {0b00110100, 8},  {0b11011, 5},
    {0b10010, 5},     {0b010111, 6},    {0b0110111, 7},   {0b00110110, 8},  {0b00110111, 8},
    {0b01100100, 8},  {0b01100101, 8},  {0b01101000, 8},  {0b01100111, 8},  {0b011001100, 9},
    {0b011001101, 9}, {0b011010010, 9}, {0b011010011, 9}, {0b011010100, 9}, {0b011010101, 9},
    {0b011010110, 9}, {0b011010111, 9}, {0b011011000, 9}, {0b011011001, 9}, {0b011011010, 9},
    {0b011011011, 9}, {0b010011000, 9}, {0b010011001, 9}, {0b010011010, 9}, {0b011000, 6},
    {0b010011011, 9}};
// Same order as the white codes, but a different set, so a reader must know the colour before it
// looks up a code: the bits 0111 are a white run of 2, while in black they start with 011, a run
// of 4. The lengths matter here too, since 11, 011 and 0011 all have the value 3 and mean runs of
// 2, 4 and 5.
constexpr Code kBlackCodes[kOwnCodes] = {{0b0000110111, 10},
                                         {0b010, 3},
                                         {0b11, 2},
                                         {0b10, 2},
                                         {0b011, 3},
                                         {0b0011, 4},
                                         {0b0010, 4},
                                         {0b00011, 5},
                                         {0b000101, 6},
                                         {0b000100, 6},
                                         {0b0000100, 7},
                                         {0b0000101, 7},
                                         {0b0000111, 7},
                                         {0b00000100, 8},
                                         {0b00000111, 8},
                                         {0b000011000, 9},
                                         {0b0000010111, 10},
                                         {0b0000011000, 10},
                                         {0b0000001000, 10},
                                         {0b00001100111, 11},
                                         {0b00001101000, 11},
                                         {0b00001101100, 11},
                                         {0b00000110111, 11},
                                         {0b00000101000, 11},
                                         {0b00000010111, 11},
                                         {0b00000011000, 11},
                                         {0b000011001010, 12},
                                         {0b000011001011, 12},
                                         {0b000011001100, 12},
                                         {0b000011001101, 12},
                                         {0b000001101000, 12},
                                         {0b000001101001, 12},
                                         {0b000001101010, 12},
                                         {0b000001101011, 12},
                                         {0b000011010010, 12},
                                         {0b000011010011, 12},
                                         {0b000011010100, 12},
                                         {0b000011010101, 12},
                                         {0b000011010110, 12},
                                         {0b000011010111, 12},
                                         {0b000001101100, 12},
                                         {0b000001101101, 12},
                                         {0b000011011010, 12},
                                         {0b000011011011, 12},
                                         {0b000001010100, 12},
                                         {0b000001010101, 12},
                                         {0b000001010110, 12},
                                         {0b000001010111, 12},
                                         {0b000001100100, 12},
                                         {0b000001100101, 12},
                                         {0b000001010010, 12},
                                         {0b000001010011, 12},
                                         {0b000000100100, 12},
                                         {0b000000110111, 12},
                                         {0b000000111000, 12},
                                         {0b000000100111, 12},
                                         {0b000000101000, 12},
                                         {0b000001011000, 12},
                                         {0b000001011001, 12},
                                         {0b000000101011, 12},
                                         {0b000000101100, 12},
                                         {0b000001011010, 12},
                                         {0b000001100110, 12},
                                         {0b000001100111, 12},
                                         {0b0000001111, 10},
                                         {0b000011001000, 12},
                                         {0b000011001001, 12},
                                         {0b000001011011, 12},
                                         {0b000000110011, 12},
                                         {0b000000110100, 12},
                                         {0b000000110101, 12},
                                         {0b0000001101100, 13},
                                         {0b0000001101101, 13},
                                         {0b0000001001010, 13},
                                         {0b0000001001011, 13},
                                         {0b0000001001100, 13},
                                         {0b0000001001101, 13},
                                         {0b0000001110010, 13},
                                         {0b0000001110011, 13},
                                         {0b0000001110100, 13},
                                         {0b0000001110101, 13},
                                         {0b0000001110110, 13},
                                         {0b0000001110111, 13},
                                         {0b0000001010010, 13},
                                         {0b0000001010011, 13},
                                         {0b0000001010100, 13},
                                         {0b0000001010101, 13},
                                         {0b0000001011010, 13},
                                         {0b0000001011011, 13},
                                         {0b0000001100100, 13},
                                         {0b0000001100101, 13}};
// The runs 1792, 1856 and so on to 2560, of either colour.
constexpr Code kSharedCodes[] = {{0b00000001000, 11},  {0b00000001100, 11},  {0b00000001101, 11},
                                 {0b000000010010, 12}, {0b000000010011, 12}, {0b000000010100, 12},
                                 {0b000000010101, 12}, {0b000000010110, 12}, {0b000000010111, 12},
                                 {0b000000011100, 12}, {0b000000011101, 12}, {0b000000011110, 12},
                                 {0b000000011111, 12}};

// Takes a run from 0 to 2623; anything larger would index past the shared codes. From 64 on, the
// division rounds down, so 100 gives the code for 64, and the remaining 36 pixels need a code of
// their own.
constexpr Code CodeOfRun(Color color, int run) {
  // The two parts of the table join without a gap: 64 maps to 63 + 1 = 64, and 1728 to 63 + 27 =
  // 90, the last entry that belongs to one colour.
  const int index = run < kMakeUpStep ? run : kMakeUpStep - 1 + run / kMakeUpStep;
  // A run of 1792 has index 91 and so takes the first shared code; 2560 has index 103 and takes
  // the last, number 12.
  if (index >= kOwnCodes) return kSharedCodes[index - kOwnCodes];
  return color == kWhite ? kWhiteCodes[index] : kBlackCodes[index];
}

// Gives `entry` to every index that begins with the code.
template <class Table>
constexpr void Enter(Table& table, int lookup_bits, Code code, typename Table::value_type entry) {
  // The lookup width must be no less than the longest code entered, or this count is negative and
  // the shift below is invalid.
  const int spare_bits = lookup_bits - code.length;
  // The code moves to the top of the index and the spare bits run through all their values. In a
  // table of 4 bits, 011 would fill the indexes 0110 and 0111. No code begins with another, so
  // entries do not overwrite each other.
  const size_t first = size_t{code.bits} << spare_bits;
  for (size_t i = 0; i < size_t{1} << spare_bits; ++i) table[first + i] = entry;
}

constexpr RunTable MakeRunTable(Color color) {
  // Indexes that no code reaches keep a length of 0. Real codes have at least two bits, so that
  // length tells a bad code from a run of 0, whose length is 8 or 10.
  RunTable table = {};
  // Goes up by one as far as 64 and then by 64, which visits just the runs that have codes of
  // their own: 0 to 63, 64, 128 and on to 2560.
  for (int run = 0; run <= kLongestMakeUp; run += run < kMakeUpStep ? 1 : kMakeUpStep) {
    const Code code = CodeOfRun(color, run);
    Enter(table, kRunLookupBits, code, {static_cast<uint16_t>(run), code.length});
  }
  return table;
}

constexpr auto MakeModeTable() {
  // As in the run tables, entries left at zero have no length, and the length has to be checked
  // before the mode is believed.
  std::array<ModeEntry, 1 << kModeLookupBits> table = {};
  const auto enter = [&](Code code, Mode mode, int step) {
    Enter(table, kModeLookupBits, code, {mode, static_cast<int8_t>(step), code.length});
  };
  enter(kPassCode, Mode::kPass, 0);
  enter(kHorizontalCode, Mode::kHorizontal, 0);
  enter(kExtensionCode, Mode::kExtension, 0);
  // The steps are handed out by position, from the most negative upwards, so kVerticalCodes has to
  // list its codes in that order. Reordering them would still compile but would decode to the
  // wrong columns.
  int step = -kLargestVerticalStep;
  for (const Code code : kVerticalCodes) enter(code, Mode::kVertical, step++);
  return table;
}

}  // namespace

// Evaluated by the compiler, so nothing has to run at program start, and a code too long for the
// lookup width stops the build. The order, white and then black, has to match the values of Color
// wherever a colour is used as the index.
constexpr std::array<RunTable, 2> kRunTables = {MakeRunTable(kWhite), MakeRunTable(kBlack)};
constexpr std::array<ModeEntry, 1 << kModeLookupBits> kModeTable = MakeModeTable();

// Reads the code lists directly, since the lookup tables are indexed by code bits and not by run.
// The limits of CodeOfRun apply to its callers, which must split longer runs themselves.
Code RunCode(Color color, int run) { return CodeOfRun(color, run); }

}  // namespace zolf::fax
