/*
 * Checks chunked reconstruction of JPEG coefficients against the full decoder, which serves as the
 * reference. CoefficientsOf decodes an image to coefficients and lays them out by block lines,
 * Configure hands the frame and quantisers to a preview decoder, and Preview feeds it chunk by
 * chunk into one shared pixel buffer. That order matters: a preview which has not been configured
 * must throw when a chunk is run. Further tests cover the colour transform, the width of the
 * quantisers and refused frames.
 */
#include "codecs/jpeg/preview_decoder.h"

#include <gtest/gtest.h>

#include "codecs/jpeg/samples.h"
#include "support/library.h"

namespace zolf::jpeg {
namespace {

using PreviewPtr = std::unique_ptr<PreviewDecoder, decltype(&DestroyDecoder)>;

PreviewPtr MakePreview() { return {CreatePreviewDecoder(), DestroyDecoder}; }

// An image's frame, tables and coefficients, each component's as the lines of one MCU row after
// another, as an encoder holds them.
struct Coefficients {
  Frame frame;
  std::array<PreviewQuantTable, kMaxComponents> tables = {};
  std::array<Vector<Block>, kMaxComponents> blocks;

  // Relies on each block line of component c holding BlocksPerLine(c) blocks, which must equal the
  // McuColumns() * h blocks that CoefficientsOf appends, or later rows are read from the wrong
  // place.
  const Block* Row(size_t c, size_t mcu_row) const {
    return &blocks[c][mcu_row * frame.BlocksPerLine(c) * frame.components[c].v];
  }
};

Coefficients CoefficientsOf(const Data& image) {
  JPEGDecoder decoder(SourceOf(image), {.mode = OutputMode::kCoefficients});
  Coefficients result;
  const Frame& frame = result.frame = decoder.header().frame();
  // The decoder's planes give each MCU as many slots as the largest sampling factors need. A
  // smaller component fills the first h * v of them: with 2x2 sampling an MCU has four slots, and
  // a chroma component uses slot 0 alone.
  const size_t per_mcu = frame.max_h * frame.max_v;
  std::array<Vector<Block>, kMaxComponents> planes;
  for (size_t c = 0; c < frame.component_count; ++c)
    planes[c].resize(frame.McuRows() * frame.McuColumns() * per_mcu);
  decoder.DecodeImage({.get_buffer = [&](BandRect band, OutputDescriptor& out) {
    // Turns the band's top pixel line into an MCU row and then into that row's first slot, so
    // bands land in their own place in the planes.
    const size_t first = band.top / (kBlockSide * frame.max_v) * frame.McuColumns() * per_mcu;
    out.plane_count = frame.component_count;
    for (size_t c = 0; c < frame.component_count; ++c)
      out.planes[c] = reinterpret_cast<uint8_t*>(&planes[c][first]);
    return true;
  }});
  for (size_t c = 0; c < frame.component_count; ++c) {
    const Component& component = frame.components[c];
    // The decoder's quantisers are indexed in coded order, while the preview's tables are by
    // position in the block.
    for (size_t k = 0; k < 64; ++k)
      result.tables[c][kNaturalOrder[k]] = decoder.header().component_quantisers()[c][k];
    for (size_t row = 0; row < frame.McuRows(); ++row) {
      // Walking y outside the columns turns blocks grouped by MCU into lines that run across the
      // whole image.
      for (size_t y = 0; y < component.v; ++y) {
        for (size_t column = 0; column < frame.McuColumns(); ++column) {
          for (size_t x = 0; x < component.h; ++x) {
            result.blocks[c].push_back(
                planes[c][(row * frame.McuColumns() + column) * per_mcu + component.h * y + x]);
          }
        }
      }
    }
  }
  return result;
}

void Configure(PreviewDecoder& preview, const Coefficients& image, ColorKind kind) {
  const Frame& frame = image.frame;
  std::array<PreviewSampling, kMaxComponents> sampling;
  for (size_t c = 0; c < frame.component_count; ++c)
    sampling[c] = {frame.components[c].h, frame.components[c].v};
  // The tables hold whole 16-bit quantisers, so the flag before the last argument is true.
  ConfigurePreview(preview, frame.width, frame.height, frame.max_h, frame.max_v,
                   frame.component_count, kind, sampling, image.tables, true, 255);
}

// Runs chunks of `chunk_mcus` MCUs over the whole image.
Data Preview(PreviewDecoder& preview, const Coefficients& image, size_t channels, uint32_t flags,
             size_t chunk_mcus = SIZE_MAX) {
  const Frame& frame = image.frame;
  // DC-only output has one pixel for each block and is not cropped to the frame: 77 pixels at 2x2
  // sampling are 5 MCUs, which give 10 pixels across.
  const size_t width = flags == kChunkDcOnly ? frame.McuColumns() * frame.max_h : frame.width;
  const size_t height = flags == kChunkDcOnly ? frame.McuRows() * frame.max_v : frame.height;
  // The filler 7 shows which pixels a run left alone; the check of coefficient output depends on
  // it.
  Data pixels(width * height * channels, 7);
  const OutputDescriptor out =
      OutputDescriptor::Interleaved(pixels.data(), channels, width * channels);
  for (size_t row = 0; row < frame.McuRows(); ++row) {
    // The default step of SIZE_MAX ends the loop after one chunk without wrapping, as it is added
    // to 0. A step of 0 would never end.
    for (size_t first = 0; first < frame.McuColumns(); first += chunk_mcus) {
      // The chunk's position is in pixels of the full-size image, for DC-only output too.
      ChunkJob job = {.flags = flags,
                      .left = first * kBlockSide * frame.max_h,
                      .row = row * kBlockSide * frame.max_v,
                      .mcu_count = std::min(chunk_mcus, frame.McuColumns() - first),
                      .out = out};
      // Each line of the chunk's blocks follows the last.
      std::array<Vector<Block>, kMaxComponents> chunk;
      for (size_t c = 0; c < frame.component_count; ++c) {
        const size_t h = frame.components[c].h;
        for (size_t y = 0; y < frame.components[c].v; ++y) {
          const Block* line = image.Row(c, row) + y * frame.BlocksPerLine(c) + first * h;
          chunk[c].insert(chunk[c].end(), line, line + job.mcu_count * h);
        }
        // Taken once the component's lines are all in, as a growing vector moves its blocks.
        job.coefficients[c] = chunk[c].data();
      }
      RunChunkPipeline(preview, job);
    }
  }
  return pixels;
}

int Distance(const Data& a, const Data& b) {
  // Two bytes differ by 255 at most, so 256 fails any tolerance a test could set.
  if (a.size() != b.size()) return 256;
  int distance = 0;
  for (size_t i = 0; i < a.size(); ++i) distance = std::max(distance, std::abs(a[i] - b[i]));
  return distance;
}

TEST(JpegPreviewTest, ReconstructsCoefficientsAsTheDecoderDoes) {
  for (const char* form :
       {"-grayscale", "-sample 1x1", "-sample 2x2", "-sample 2x1 -progressive"}) {
    // Neither 77 nor 35 is a multiple of 8, so the last column and row of blocks are partly
    // outside the image.
    const Data image = Photograph(77, 35, form);
    const Coefficients coefficients = CoefficientsOf(image);
    const size_t channels = coefficients.frame.component_count;
    const PreviewPtr preview = MakePreview();
    ASSERT_TRUE(preview);
    Configure(*preview, coefficients, ColorKind::kAutomatic);
    EXPECT_TRUE(Preview(*preview, coefficients, channels, kChunkFullDecode) == Decode(image))
        << form;
    EXPECT_TRUE(Preview(*preview, coefficients, channels, kChunkDcOnly) ==
                Decode(image, {.mode = OutputMode::kEighth}))
        << form;
    // Chunks of one MCU change only where the colour rule's groups end.
    EXPECT_LE(
        Distance(Preview(*preview, coefficients, channels, kChunkFullDecode, 1), Decode(image)), 1)
        << form;
    // Coefficient output leaves the samples to the caller.
    EXPECT_EQ(Preview(*preview, coefficients, channels, kChunkCoefficients),
              Data(77 * 35 * channels, 7));
  }
}

TEST(JpegPreviewTest, TakesTheColourTransformThatAnApp14SegmentWouldGive) {
  const Data image = Photograph(40, 24, "-sample 1x1");
  const Coefficients coefficients = CoefficientsOf(image);
  const PreviewPtr preview = MakePreview();
  Configure(*preview, coefficients, ColorKind::kRgb);
  SetPreviewColorTransform(*preview, true, 1);
  JPEGDecoder native(SourceOf(image));
  native.SetOutputColorSpace(ColorKind::kNative);
  EXPECT_TRUE(Preview(*preview, coefficients, 3, kChunkFullDecode) == DecodeAll(native));
  // No new ConfigurePreview comes between the two runs, so a changed transform has to take effect
  // on chunks that follow it.
  SetPreviewColorTransform(*preview, true, 0);
  EXPECT_TRUE(Preview(*preview, coefficients, 3, kChunkFullDecode) == Decode(image));
  // Padded RGB converts whatever the segment said, and puts the fourth channel first.
  Configure(*preview, coefficients, ColorKind::kPaddedRgb);
  // The same value left kRgb output equal to the native samples above; here the result must be
  // converted all the same.
  SetPreviewColorTransform(*preview, true, 1);
  const Data padded = Preview(*preview, coefficients, 4, kChunkFullDecode);
  const Data rgb = Decode(image);
  Data unpadded;
  for (size_t i = 0; i < padded.size(); i += 4) {
    EXPECT_EQ(padded[i], 255);
    unpadded.insert(unpadded.end(), &padded[i + 1], &padded[i + 4]);
  }
  EXPECT_TRUE(unpadded == rgb);
  EXPECT_THROW(SetPreviewColorTransform(*preview, true, 3), Exception);
}

// One grey block whose DC coefficient is 10, under a quantiser of 0x108.
TEST(JpegPreviewTest, ReadsEightOrSixteenBitsOfEachQuantiser) {
  const PreviewPtr preview = MakePreview();
  PreviewQuantTable table;
  // The low byte of 0x108 is 8 and the whole is 264. A DC coefficient adds an eighth of its
  // dequantised value to 128, so the narrow reading gives 138 and the wide one 458, clamped to
  // 255.
  table.fill(0x108);
  const PreviewSampling sampling;
  Block block = {};
  block[0] = 10;
  const auto level = [&](bool wide) {
    ConfigurePreview(*preview, 8, 8, 1, 1, 1, ColorKind::kGray, {&sampling, 1}, {&table, 1}, wide,
                     255);
    uint8_t pixel = 0;
    RunChunkPipeline(*preview, {.coefficients = {&block},
                                .flags = kChunkDcOnly,
                                .mcu_count = 1,
                                .out = OutputDescriptor::Interleaved(&pixel, 1, 1)});
    return pixel;
  };
  EXPECT_EQ(level(false), 128 + 10 * 8 / 8);
  EXPECT_EQ(level(true), 255);  // 10 * 264 is past the highest sample
}

TEST(JpegPreviewTest, RefusesAFrameThatNoStreamCouldState) {
  const PreviewPtr preview = MakePreview();
  PreviewQuantTable table = {};
  const PreviewSampling sampling[] = {{2, 2}, {3, 1}};
  const PreviewQuantTable tables[] = {table, table};
  // The maxima 3 and 2 do agree with the two entries, h from the second and v from the first, but
  // 3 is not a multiple of the first entry's 2.
  EXPECT_THROW(
      ConfigurePreview(*preview, 16, 16, 3, 2, 2, ColorKind::kRgb, sampling, tables, false, 255),
      Exception);
  // One component of 2x2 matches its maxima, which leaves the width of 0 as the ground for
  // refusal.
  EXPECT_THROW(
      ConfigurePreview(*preview, 0, 16, 2, 2, 1, ColorKind::kGray, sampling, tables, false, 255),
      Exception);
  // Unconfigured, it reconstructs nothing.
  EXPECT_THROW(RunChunkPipeline(*preview, {.mcu_count = 1}), Exception);
  // Destroying null must do nothing.
  DestroyDecoder(nullptr);
}

}  // namespace
}  // namespace zolf::jpeg
