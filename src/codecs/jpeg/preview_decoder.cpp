/*
 * Feeds coefficient blocks held in memory through the Reconstructor, one chunk at a time.
 * ConfigurePreview and SetPreviewColorTransform store settings in the PreviewDecoder, in either
 * order, and RunChunkPipeline then treats each chunk as a small image of its own. Configuration
 * must come before the first chunk that is to be drawn. Running a chunk does not change the
 * decoder.
 */
#include "codecs/jpeg/preview_decoder.h"

#include <algorithm>

#include "codecs/jpeg/error.h"

namespace zolf::jpeg {
namespace {

constexpr uint8_t kMaxSampling = 4;
constexpr uint8_t kTransformed = 0;
constexpr uint8_t kNotTransformed = 1;
constexpr uint8_t kNoTransformSegment = 2;

void Check(bool condition) { Expect(condition, eGXJPEGErrorInvalidArgument); }

}  // namespace

class PreviewDecoder {
 public:
  Frame frame;
  std::array<QuantSpec, kMaxComponents> quantisers = {};
  ReconstructionOptions options;
  bool identifier = false;
  // Set once ConfigurePreview has passed all its checks; RunChunkPipeline refuses to draw before
  // that.
  bool configured = false;
};

PreviewDecoder* CreatePreviewDecoder() noexcept {
  try {
    return new PreviewDecoder;
  } catch (...) {
    return nullptr;
  }
}

void ConfigurePreview(PreviewDecoder& decoder, size_t width, size_t height, size_t max_h,
                      size_t max_v, size_t component_count, ColorKind kind,
                      std::span<const PreviewSampling> sampling,
                      std::span<const PreviewQuantTable> tables, bool wide_quantisers,
                      uint8_t fourth_channel) {
  Check(width >= 1 && width <= UINT16_MAX && height >= 1 && height <= UINT16_MAX);
  Check(component_count >= 1 && component_count <= kMaxComponents &&
        sampling.size() >= component_count && tables.size() >= component_count);
  Check(max_h >= 1 && max_h <= kMaxSampling && max_v >= 1 && max_v <= kMaxSampling);
  // Built in locals and stored after the last check, so a refused call leaves the former settings
  // as they were.
  Frame frame;
  frame.process = Process::kBaseline;
  frame.width = width;
  frame.height = height;
  frame.component_count = component_count;
  frame.max_h = max_h;
  frame.max_v = max_v;
  std::array<QuantSpec, kMaxComponents> quantisers = {};
  const uint32_t mask = wide_quantisers ? 0xffff : 0xff;
  for (size_t c = 0; c < component_count; ++c) {
    const PreviewSampling& factors = sampling[c];
    Check(factors.h >= 1 && factors.h <= max_h && max_h % factors.h == 0);
    Check(factors.v >= 1 && factors.v <= max_v && max_v % factors.v == 0);
    frame.components[c] = {static_cast<uint8_t>(c), factors.h, factors.v, static_cast<uint8_t>(c)};
    // Kept in the order of a DQT segment, from which the reconstruction derives its forms.
    for (size_t k = 0; k < quantisers[c].size(); ++k)
      quantisers[c][k] = static_cast<uint16_t>(tables[c][kNaturalOrder[k]] & mask);
  }
  decoder.frame = frame;
  decoder.quantisers = quantisers;
  decoder.options.color_kind = kind;
  decoder.options.fourth_channel = fourth_channel;
  decoder.configured = true;
}

void SetPreviewColorTransform(PreviewDecoder& decoder, bool identifier, uint8_t state) {
  switch (state) {
    case kTransformed:
      decoder.options.transform = ColorTransform::kLuminanceChroma;
      break;
    case kNotTransformed:
      decoder.options.transform = ColorTransform::kNone;
      break;
    case kNoTransformSegment:
      decoder.options.transform = ColorTransform::kUnknown;
      break;
    default:
      // Leaves both settings unchanged, since the identifier is stored after the switch.
      Check(false);
  }
  decoder.identifier = identifier;
}

void RunChunkPipeline(PreviewDecoder& decoder, const ChunkJob& job) {
  // kChunkCoefficients wins over the drawing flags, and this return comes before the decoder has
  // to be configured.
  if ((job.flags & kChunkCoefficients) != 0 || (job.flags & (kChunkFullDecode | kChunkDcOnly)) == 0)
    return;
  Check(decoder.configured);
  const Frame& frame = decoder.frame;
  const size_t mcu_width = kBlockSide * frame.max_h;
  const size_t mcu_height = kBlockSide * frame.max_v;
  // Positions must fall on MCU boundaries: with max_h = 2, left must be a multiple of 16.
  Check(job.left < frame.width && job.left % mcu_width == 0 && job.row < frame.height &&
        job.row % mcu_height == 0 && job.mcu_count > 0);

  // The chunk as an image of its own, one MCU row high.
  Frame chunk = frame;
  // Cuts a chunk that runs past the right edge: in an image 100 wide with 16-pixel MCUs, left = 96
  // gives one MCU and a chunk width of 4.
  const size_t mcus = std::min(job.mcu_count, DivideRoundingUp(frame.width - job.left, mcu_width));
  chunk.width = std::min(mcus * mcu_width, frame.width - job.left);
  chunk.height = std::min(mcu_height, frame.height - job.row);
  Vector<Block> blocks(chunk.BlocksPerMcuRow());
  for (size_t c = 0; c < frame.component_count; ++c) {
    Check(job.coefficients[c] != nullptr);
    const size_t h = frame.components[c].h;
    for (size_t line = 0; line < frame.components[c].v; ++line) {
      // The source lines are spaced by job.mcu_count even where fewer MCUs are copied; stepping by
      // mcus would read the second line from the wrong place.
      std::copy_n(job.coefficients[c] + line * job.mcu_count * h, mcus * h,
                  &blocks[chunk.FirstBlock(c) + line * chunk.BlocksPerLine(c)]);
    }
  }

  ReconstructionOptions options = decoder.options;
  const bool dc_only = (job.flags & kChunkFullDecode) == 0;
  options.block_side = dc_only ? 1 : kBlockSide;
  // As the chunk image is exactly this many MCUs wide, it is reconstructed as a single strip and
  // converted as a single chunk.
  options.chunk_mcus = mcus;
  // An eighth has a sample for each block of whole MCUs, as the decoder gives it.
  const size_t width = dc_only ? mcus * frame.max_h : chunk.width;
  const size_t rows = dc_only ? frame.max_v : chunk.height;
  const size_t left = dc_only ? job.left / kBlockSide : job.left;
  OutputDescriptor out = job.out.FromRow(dc_only ? job.row / kBlockSide : job.row);
  // Run writes from column 0 of the planes it is given, so they are moved to the chunk's column
  // first. At an eighth, left = 32 becomes column 4.
  for (size_t k = 0; k < out.plane_count; ++k) out.planes[k] += left * out.sample_stride;
  Reconstructor(chunk, decoder.quantisers, options).Run(blocks, width, rows, out);
}

void DestroyDecoder(PreviewDecoder* decoder) noexcept { delete decoder; }

}  // namespace zolf::jpeg
