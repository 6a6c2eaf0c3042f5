// JPEG 2000 files made by the library's own encoder, for tests that need an image to read.
#pragma once

#include <string>
#include <string_view>

#include "codecs/jpx/filters.h"
#include "io/streams/memory_streams.h"

namespace zolf::test {

// The file the encoder writes of the samples; empty when it refuses the parameters or the data.
inline std::string EncodedJpx(JpxEncodeParams params, std::string_view samples) {
  Bytes file;
  StmPtr encoder = JPEG2000EncodeStmOpen(OpenMemoryWriter(file), std::move(params));
  if (!encoder) return {};
  encoder->Write(samples);
  if (encoder.Close() != kNoError) return {};
  return std::string(AsChars(file));
}

// A lossless file of width x height samples whose colour box names one enumerated space.
inline std::string LosslessJpx(uint32_t width, uint32_t height, uint32_t colors, uint32_t bits,
                               uint32_t space, std::string_view samples) {
  return EncodedJpx({.width = width,
                     .height = height,
                     .colors = colors,
                     .bits_per_component = bits,
                     .lossless = true,
                     .color_specs = {{.space = space}}},
                    samples);
}

}  // namespace zolf::test
