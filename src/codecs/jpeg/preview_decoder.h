// Runs the decoder's reconstruction on coefficients that did not come from a stream, such as
// those of an image being encoded, to show what the encoded image will look like.
#pragma once

#include <span>

#include "codecs/jpeg/reconstructor.h"

namespace zolf::jpeg {

class PreviewDecoder;

// What RunChunkPipeline does with a chunk.
enum ChunkFlags : uint32_t {
  kChunkFullDecode = 4,     // inverse transform, upsampling and colour conversion
  kChunkDcOnly = 8,         // one sample for each block, as at an eighth of the size
  kChunkCoefficients = 64,  // nothing: the coefficients are the output
};

// A run of whole MCUs within one MCU row.
struct ChunkJob {
  // For each component, its blocks of the chunk: `v` lines of mcu_count * h blocks, each line
  // left to right, with the quantised coefficients in row-major order.
  std::array<const Block*, kMaxComponents> coefficients = {};
  uint32_t flags = kChunkFullDecode;
  size_t left = 0;  // the chunk's first column, in pixels of the full-size image
  size_t row = 0;   // the MCU row's first row, likewise
  size_t mcu_count = 0;
  // Where the image's top left pixel lies; positions are at an eighth for kChunkDcOnly.
  OutputDescriptor out;
};

struct PreviewSampling {
  uint8_t h = 1;
  uint8_t v = 1;
  uint8_t unused = 0;
};

// Quantisers in row-major order, in the low 8 or 16 bits of each entry.
using PreviewQuantTable = std::array<uint32_t, 64>;

// Null when it cannot be made. The caller frees it with DestroyDecoder.
PreviewDecoder* CreatePreviewDecoder() noexcept;

// Sets the frame, a scan of every component in order (component c with table c), the colour kind
// and the value of a fourth channel that RGB output is padded with. Throws
// eGXJPEGErrorInvalidArgument for a frame that a stream could not state.
void ConfigurePreview(PreviewDecoder& decoder, size_t width, size_t height, size_t max_h,
                      size_t max_v, size_t component_count, ColorKind kind,
                      std::span<const PreviewSampling> sampling,
                      std::span<const PreviewQuantTable> tables, bool wide_quantisers,
                      uint8_t fourth_channel);

// What an APP14 segment would have said: whether one with the identifier came, and the state that
// its transforms left: 0 (components transformed), 1 (not transformed) or 2 (no such segment).
void SetPreviewColorTransform(PreviewDecoder& decoder, bool identifier, uint8_t state);

// Writes the chunk's rectangle of the output, cut at the image's edges.
void RunChunkPipeline(PreviewDecoder& decoder, const ChunkJob& job);

// Null is ignored.
void DestroyDecoder(PreviewDecoder* decoder) noexcept;

}  // namespace zolf::jpeg
