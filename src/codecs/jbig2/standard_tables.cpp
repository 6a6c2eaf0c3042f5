// Tables B.1 to B.15 of ITU-T T.88. A line is {prefix bits, range bits, lowest value}.
#include "codecs/jbig2/huffman_table.h"

namespace zolf::jbig2 {
namespace {

// The 32-bit offset that follows the prefix is subtracted: UpTo(8, -257) with an offset of 3 means
// -260.
constexpr HuffmanLine UpTo(uint8_t prefix_bits, int32_t highest) {
  return {prefix_bits, 32, highest, HuffmanLine::kDownwards};
}

// The offset is added to `lowest`, so this line takes all values above the bounded ones.
constexpr HuffmanLine From(uint8_t prefix_bits, int32_t lowest) {
  return {prefix_bits, 32, lowest};
}

// No offset follows this prefix, and the lowest value of 0 is only a filler: the line stands for
// no number.
constexpr HuffmanLine OutOfBand(uint8_t prefix_bits) {
  return {prefix_bits, 0, 0, HuffmanLine::kOutOfBand};
}

// Lines give only the length of a prefix. The codes follow from the lengths and, among equal
// lengths, from the order of the lines, so lines must not be reordered: here they are 0, 10, 110
// and 111. Ranges adjoin: 272 with 16 bits ends at 65807, and the last line starts at 65808.
constexpr HuffmanLine kB1[] = {{1, 4, 0}, {2, 8, 16}, {3, 16, 272}, From(3, 65808)};
constexpr HuffmanLine kB2[] = {{1, 0, 0},  {2, 0, 1},   {3, 0, 2},   {4, 3, 3},
                               {5, 6, 11}, From(6, 75), OutOfBand(6)};
// The first line covers -256 to -1, and UpTo takes over at -257. Both have 8-bit prefixes, and the
// first line gets the lower code.
constexpr HuffmanLine kB3[] = {{8, 8, -256}, {1, 0, 0},     {2, 0, 1},   {3, 0, 2},   {4, 3, 3},
                               {5, 6, 11},   UpTo(8, -257), From(7, 75), OutOfBand(6)};
// These are the values of kB2 moved up by one. Without an out-of-band line, the last prefix needs
// 5 bits and not 6.
constexpr HuffmanLine kB4[] = {{1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 3, 4}, {5, 6, 12}, From(5, 76)};
// This is kB3 moved up by one in the same way, again with no out-of-band line.
constexpr HuffmanLine kB5[] = {{7, 8, -255}, {1, 0, 1},  {2, 0, 2},     {3, 0, 3},
                               {4, 3, 4},    {5, 6, 12}, UpTo(7, -256), From(6, 76)};
// The bounded lines run without a gap from -2048 to 2047, and the shortest prefix goes to 0 to
// 127.
constexpr HuffmanLine kB6[] = {{5, 10, -2048}, {4, 9, -1024}, {4, 8, -512}, {4, 7, -256},
                               {5, 6, -128},   {5, 5, -64},   {4, 5, -32},  {2, 7, 0},
                               {3, 7, 128},    {3, 8, 256},   {4, 9, 512},  {4, 10, 1024},
                               UpTo(6, -2049), From(6, 2048)};
constexpr HuffmanLine kB7[] = {{4, 9, -1024}, {3, 8, -512},   {4, 7, -256}, {5, 6, -128},
                               {5, 5, -64},   {4, 5, -32},    {4, 5, 0},    {5, 5, 32},
                               {5, 6, 64},    {4, 7, 128},    {3, 8, 256},  {3, 9, 512},
                               {3, 10, 1024}, UpTo(5, -1025), From(5, 2048)};
// The out-of-band line has one of the two shortest prefixes here, so ending a list costs just two
// bits.
constexpr HuffmanLine kB8[] = {
    {8, 3, -15}, {9, 1, -7},  {8, 1, -5},  {9, 0, -3},   {7, 0, -2},   {4, 0, -1},    {2, 1, 0},
    {5, 0, 2},   {6, 0, 3},   {3, 4, 4},   {6, 1, 20},   {4, 4, 22},   {4, 5, 38},    {5, 6, 70},
    {5, 7, 134}, {6, 7, 262}, {7, 8, 390}, {6, 10, 646}, UpTo(9, -16), From(9, 1670), OutOfBand(2)};
constexpr HuffmanLine kB9[] = {{8, 4, -31},   {9, 2, -15}, {8, 2, -11}, {9, 1, -7},    {7, 1, -5},
                               {4, 1, -3},    {3, 1, -1},  {3, 1, 1},   {5, 1, 3},     {6, 1, 5},
                               {3, 5, 7},     {6, 2, 39},  {4, 5, 43},  {4, 6, 75},    {5, 7, 139},
                               {5, 8, 267},   {6, 8, 523}, {7, 9, 779}, {6, 11, 1291}, UpTo(9, -32),
                               From(9, 3339), OutOfBand(2)};
constexpr HuffmanLine kB10[] = {
    {7, 4, -21},  {8, 0, -5},    {7, 0, -4},  {5, 0, -3},  {2, 2, -2},    {5, 0, 2},
    {6, 0, 3},    {7, 0, 4},     {8, 0, 5},   {2, 6, 6},   {5, 5, 70},    {6, 5, 102},
    {6, 6, 134},  {6, 7, 198},   {6, 8, 326}, {6, 9, 582}, {6, 10, 1094}, {7, 11, 2118},
    UpTo(8, -22), From(8, 4166), OutOfBand(2)};
// This table and the next two start at 1 and have no downward line, so they cannot express 0 or a
// negative value.
constexpr HuffmanLine kB11[] = {{1, 0, 1},  {2, 1, 2},  {4, 0, 4},   {4, 1, 5},  {5, 1, 7},
                                {5, 2, 9},  {6, 2, 13}, {7, 2, 17},  {7, 3, 21}, {7, 4, 29},
                                {7, 5, 45}, {7, 6, 77}, From(7, 141)};
constexpr HuffmanLine kB12[] = {{1, 0, 1},  {2, 0, 2},  {3, 1, 3},  {5, 0, 5},  {5, 1, 6},
                                {6, 1, 8},  {7, 0, 10}, {7, 1, 11}, {7, 2, 13}, {7, 3, 17},
                                {7, 4, 25}, {8, 5, 41}, From(8, 73)};
constexpr HuffmanLine kB13[] = {{1, 0, 1},  {3, 0, 2},  {4, 0, 3},   {5, 0, 4},  {4, 1, 5},
                                {3, 3, 7},  {6, 1, 15}, {6, 2, 17},  {6, 3, 21}, {6, 4, 29},
                                {6, 5, 45}, {7, 6, 77}, From(7, 141)};
// There is no open-ended line: only -2 to 2 can be coded.
constexpr HuffmanLine kB14[] = {{3, 0, -2}, {3, 0, -1}, {1, 0, 0}, {3, 0, 1}, {3, 0, 2}};
// The lines mirror each other around 0, with bounded ranges from -24 to 24 and an open line on
// either side.
constexpr HuffmanLine kB15[] = {{7, 4, -24}, {6, 2, -8},   {5, 1, -4}, {4, 0, -2}, {3, 0, -1},
                                {1, 0, 0},   {3, 0, 1},    {4, 0, 2},  {5, 1, 3},  {6, 2, 5},
                                {7, 4, 9},   UpTo(7, -25), From(7, 25)};

// The position decides the number: table B.n must stand at index n - 1.
constexpr std::span<const HuffmanLine> kTables[] = {kB1, kB2,  kB3,  kB4,  kB5,  kB6,  kB7, kB8,
                                                    kB9, kB10, kB11, kB12, kB13, kB14, kB15};

}  // namespace

// `number` must be from 1 to 15, and it is not checked here. The span refers to constants, so it
// stays valid for the whole run.
std::span<const HuffmanLine> StandardHuffmanLines(int number) { return kTables[number - 1]; }

}  // namespace zolf::jbig2
