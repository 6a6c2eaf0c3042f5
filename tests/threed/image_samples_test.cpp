/*
 * Checks the two steps that turn packed image rows into bytes. PD3DUnpackSampleRow cuts a row into
 * 16-bit samples and calls a procedure once per pixel; PD3DImagePixelToRGBA is such a procedure
 * and writes the pixel to the buffer named in its data. The first tests put Record in its place to
 * see what is handed over, and the last one runs both steps together.
 */
#include "threed/image_samples.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/thread.h"
#include "support/library.h"

namespace zolf::threed {
namespace {

// Every sample of every pixel in order, and the pixel indexes seen.
struct Recorded {
  std::vector<uint16_t> samples;
  std::vector<int32_t> pixels;
  // Pixel indexes start at 0, so -1 never matches and the row runs to its end.
  int32_t stop_at = -1;
};

bool Record(const uint16_t* samples, int32_t count, int32_t, int32_t index, void* data) {
  auto& recorded = *static_cast<Recorded*>(data);
  // The test comes before the recording, so the pixel that stops the row is not in the lists.
  if (index == recorded.stop_at) return false;
  recorded.samples.insert(recorded.samples.end(), samples, samples + count);
  recorded.pixels.push_back(index);
  return true;
}

TEST(ImageSamples, RowsSplitIntoSamplesOfAnyDepth) {
  // In pairs of bits 0xE4 0x1B is 3 2 1 0 0 1 2 3. Two pixels of three samples use the first six,
  // and the last four bits are left over.
  const struct {
    std::vector<uint8_t> row;
    int32_t pixels, bits, components;
    std::vector<uint16_t> samples;
  } cases[] = {
      {{0xA5}, 8, 1, 1, {1, 0, 1, 0, 0, 1, 0, 1}},
      {{0xE4, 0x1B}, 2, 2, 3, {3, 2, 1, 0, 0, 1}},     // pixels run on within a byte
      {{0x12, 0x34, 0x56}, 2, 12, 1, {0x123, 0x456}},  // and across bytes
      {{0xAB, 0xCD, 0x01, 0x02}, 1, 16, 2, {0xABCD, 0x0102}},
  };
  for (const auto& each : cases) {
    Recorded recorded;
    EXPECT_TRUE(PD3DUnpackSampleRow(each.row.data(), each.pixels, each.bits, each.components,
                                    Record, &recorded));
    EXPECT_EQ(recorded.samples, each.samples);
    // The procedure is called per pixel, not per sample: the second case has six samples but two
    // indexes.
    EXPECT_EQ(recorded.pixels.size(), static_cast<size_t>(each.pixels));
  }
}

TEST(ImageSamples, TheProcedureStopsTheRowAndBadArgumentsReport) {
  const uint8_t row[] = {0xFF};
  Recorded recorded;
  recorded.stop_at = 2;
  EXPECT_FALSE(PD3DUnpackSampleRow(row, 8, 1, 1, Record, &recorded));
  EXPECT_EQ(recorded.pixels, (std::vector<int32_t>{0, 1}));

  static int reports;
  reports = 0;
  current_thread->globals->assert_hook = [](const char*, int32_t, const char*) { ++reports; };
  EXPECT_FALSE(PD3DUnpackSampleRow(nullptr, 1, 8, 1, Record, &recorded));
  EXPECT_FALSE(PD3DUnpackSampleRow(row, 1, 8, 1, nullptr, &recorded));
  EXPECT_FALSE(PD3DUnpackSampleRow(row, 0, 8, 1, Record, &recorded));
  EXPECT_FALSE(PD3DUnpackSampleRow(row, 1, 8, 0, Record, &recorded));
  EXPECT_FALSE(PD3DImagePixelToRGBA(nullptr, 1, 8, 0, nullptr));
  current_thread->globals->assert_hook = nullptr;
  // Each of the five bad calls answers false and reports once: no row, no procedure, no pixels, no
  // components, and a pixel without samples or data.
  EXPECT_EQ(reports, 5);
}

TEST(ImageSamples, PixelsWidenToBytes) {
  uint8_t out[6] = {};
  // The table is empty, so samples are written directly. The 3 is the number of output bytes per
  // pixel: pixel 1 starts at out[3].
  PD3DEnumImageData data{out, {}, 3};
  const uint16_t one_bit[] = {1, 0, 1};
  EXPECT_TRUE(PD3DImagePixelToRGBA(one_bit, 3, 1, 0, &data));
  // Samples shift up to fill the byte from the top: 15 becomes 240 and 8 becomes 128, so the
  // largest 4-bit value does not reach 255.
  const uint16_t four_bits[] = {15, 8, 0};
  EXPECT_TRUE(PD3DImagePixelToRGBA(four_bits, 3, 4, 1, &data));
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{128, 0, 128, 240, 128, 0}));
  // Samples of 8 bits pass unchanged. Index 0 writes over the first three bytes again.
  const uint16_t eight_bits[] = {0x12, 0xFE, 0x7F};
  EXPECT_TRUE(PD3DImagePixelToRGBA(eight_bits, 3, 8, 0, &data));
  EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{0x12, 0xFE, 0x7F}));
}

TEST(ImageSamples, IndexedPixelsReadTheirTableEntry) {
  const uint8_t table[] = {0, 0, 0, 10, 20, 30, 40, 50, 60};  // hival 2
  const uint8_t row[] = {0x12, 0xF0};                         // 4 bits: 1 2 15 0
  std::vector<uint8_t> out(12);
  // Four pixels of one index each take 12 bytes of output, since every index becomes the three
  // bytes of its table entry.
  PD3DEnumImageData data{out.data(), table, 3};
  EXPECT_TRUE(PD3DUnpackSampleRow(row, 4, 4, 1, PD3DImagePixelToRGBA, &data));
  // 15 is past hival: the last entry.
  EXPECT_EQ(out, (std::vector<uint8_t>{10, 20, 30, 40, 50, 60, 40, 50, 60, 0, 0, 0}));
}

}  // namespace
}  // namespace zolf::threed
