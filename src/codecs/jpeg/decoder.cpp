#include "codecs/jpeg/decoder.h"

#include <algorithm>

#include "codecs/jpeg/shared_work.h"
#include "runtime/error.h"
#include "runtime/workers.h"

namespace zolf::jpeg {
namespace {

// Below this many blocks, waking the workers costs more than it saves.
constexpr size_t kBlocksWorthSharing = 16 * 1024;
// A band of about this many blocks stays in the cache between the threads. Each band is held
// twice, the one being read beside the one being made pixels, so a smaller band holds less.
constexpr size_t kBlocksPerBand = 4 * 1024;
// Two rows keep two workers busy while the next band is read, one row each; more would only hold
// more memory for images so wide that two rows already pass the band's size.
constexpr size_t kMinRowsPerSharedBand = 2;
// Reconstruction takes less time than reading the next band, so more threads would only idle.
constexpr size_t kReconstructingThreads = 3;

size_t BlockSide(OutputMode mode) {
  switch (mode) {
    case OutputMode::kThreeQuarters:
      return 6;
    case OutputMode::kHalf:
      return 4;
    case OutputMode::kQuarter:
      return 2;
    case OutputMode::kEighth:
      return 1;
    default:
      return kBlockSide;
  }
}

bool IsReducedInTransform(OutputMode mode) {
  return mode == OutputMode::kThreeQuarters || mode == OutputMode::kHalf ||
         mode == OutputMode::kQuarter;
}

// The chunks must not depend on the number of threads, since their ends affect the rounding.
size_t McusPerChunk(const Frame& frame, const Scan& first_scan) {
  constexpr size_t kNarrowest = 768;
  constexpr size_t kWidest = 4608;
  if (frame.process != Process::kProgressive && first_scan.component_count < frame.component_count)
    return 1;
  bool chroma_differs = false;
  for (size_t c = 2; c < frame.component_count; ++c) {
    chroma_differs |= frame.components[c].h != frame.components[1].h ||
                      frame.components[c].v != frame.components[1].v;
  }
  const size_t mcu_width = kBlockSide * frame.max_h;
  const size_t unit = chroma_differs ? kNarrowest : mcu_width;
  const size_t width = std::clamp(DivideRoundingUp(frame.width, 4), kNarrowest, kWidest);
  return DivideRoundingUp(width, unit) * unit / mcu_width;
}

void CopyCoefficients(const Frame& frame, std::span<const Block> blocks, size_t row_in_band,
                      const OutputDescriptor& out) {
  const size_t columns = frame.McuColumns();
  for (size_t c = 0; c < std::min(frame.component_count, out.plane_count); ++c) {
    const size_t h = frame.components[c].h;
    for (size_t column = 0; column < columns; ++column) {
      const size_t mcu = (row_in_band * columns + column) * frame.max_h * frame.max_v;
      for (size_t y = 0; y < frame.components[c].v; ++y) {
        const Block* from = &blocks[frame.FirstBlock(c) + y * frame.BlocksPerLine(c) + column * h];
        std::memcpy(out.planes[c] + (mcu + y * h) * sizeof(Block), from, h * sizeof(Block));
      }
    }
  }
}

}  // namespace

JPEGDecoder::JPEGDecoder(JPEGSource source, DecoderOptions options,
                         const AppMarkerHandler& on_app_marker)
    : options_(std::move(options)), stream_(std::move(source)) {
  if (options_.tables) {
    JPEGStreamReader tables(options_.tables);
    markers_.ReadTables(tables);
  }
  markers_.ReadToScan(stream_, on_app_marker);
  Expect(frame().width <= options_.max_width && frame().height <= options_.max_height,
         eGXJPEGErrorImageTooLarge);

  reconstruction_.block_side = BlockSide(options_.mode);
  reconstruction_.simd = options_.performance.simd;
  reconstruction_.coarse_transform = options_.performance.coarse_transform;
  reconstruction_.chunk_mcus = McusPerChunk(frame(), markers_.scan());
  if (const std::optional<App14>& app14 = markers_.app14()) {
    reconstruction_.transform =
        app14->transform == 0 ? ColorTransform::kNone : ColorTransform::kLuminanceChroma;
  }
  // The reduced transforms reconstruct only frames of the simple layout.
  if (IsReducedInTransform(options_.mode))
    Expect(IsSimpleLayout(), eGXJPEGErrorSamplingNotSupported);
}

JPEGImageInfo JPEGDecoder::GetInfo() const {
  const size_t count = frame().component_count;
  const ColorKind kind = ResolveColorKind(reconstruction_.color_kind, count);
  JPEGImageInfo info = {DivideRoundingUp(frame().width * reconstruction_.block_side, kBlockSide),
                        DivideRoundingUp(frame().height * reconstruction_.block_side, kBlockSide),
                        count, kind, ChannelCount(kind, count)};
  if (options_.mode == OutputMode::kEighth) {
    info.width = frame().McuColumns() * frame().max_h;
    info.height = frame().McuRows() * frame().max_v;
  }
  return info;
}

bool IsSimpleLayout(const Frame& frame, ColorKind kind) {
  const auto is_square = [&](size_t c, int side) {
    return frame.components[c].h == side && frame.components[c].v == side;
  };
  // Two components make no colour.
  const size_t count = frame.component_count;
  kind = count == 2 ? ColorKind::kNative : ResolveColorKind(kind, count);
  return (is_square(0, 1) || is_square(0, 2)) && is_square(1, 1) && is_square(2, 1) &&
         (kind == ColorKind::kRgb || kind == ColorKind::kGray || kind == ColorKind::kCmyk) &&
         frame.process != Process::kProgressive;
}

bool JPEGDecoder::IsSimpleLayout() const {
  return jpeg::IsSimpleLayout(frame(), reconstruction_.color_kind);
}

void JPEGDecoder::AssumeColorTransform(ColorTransform transform) {
  if (!markers_.app14()) reconstruction_.transform = transform;
}

void JPEGDecoder::Prepare() {
  Expect(options_.performance.scheduler.IsComplete(), eGXJPEGErrorInvalidTaskScheduler);
  // The tables and transforms are those of 8-bit samples: others would be misread.
  Expect(frame().precision == kSamplePrecision, eGXJPEGErrorBadPrecision);
  if (frame().BlocksPerMcuRow() * frame().McuRows() >= kBlocksWorthSharing) {
    const size_t wanted = options_.performance.thread_count;
    threads_ = wanted > 0 ? wanted : GXThreading::ProcessorCount();
  }
  if (threads_ > 1)
    mcu_rows_per_band_ =
        std::max(kBlocksPerBand / frame().BlocksPerMcuRow(), kMinRowsPerSharedBand);
  // The reading thread and a worker for each row of a band.
  threads_ = std::min(threads_, mcu_rows_per_band_ + 1);
  reader_.emplace(stream_, markers_, options_.on_error, options_.performance.scheduler);
  reader_->ReadBand(mcu_rows_per_band_, options_.performance.parallel_rows ? threads_ : 1,
                    current_);
}

BandRect JPEGDecoder::GetCurrentBand() {
  if (!reader_) Prepare();
  if (current_.row_count == 0 && current_.failure) std::rethrow_exception(current_.failure);
  return {next_top_, std::min(current_.row_count * RowsPerMcu(), GetInfo().height - next_top_)};
}

void JPEGDecoder::DecodeRows(const OutputDescriptor& out) {
  const BandRect band = GetCurrentBand();
  const size_t threads = std::min(threads_, kReconstructingThreads);
  if (reconstructors_.size() < threads) reconstructors_.resize(threads);

  SharedWork work(
      "JpegDecIDCT", current_.row_count, threads,
      [&](size_t index, size_t thread) { WriteRow(index, band, out, thread); },
      options_.performance.scheduler, /*busy=*/true);
  next_.row_count = 0;
  next_.failure = current_.failure;
  if (!next_.failure)
    reader_->ReadBand(mcu_rows_per_band_, options_.performance.parallel_rows ? threads_ : 1, next_);
  work.Finish();
  std::swap(current_, next_);
  next_top_ += band.rows;
  // Damage found at the end of the last band has no later band to be given with.
  if (!HasMoreRows() && current_.failure) std::rethrow_exception(current_.failure);
}

void JPEGDecoder::WriteRow(size_t index, BandRect band, const OutputDescriptor& out,
                           size_t thread) {
  Vector<Block>& row = current_.rows[index];
  if (options_.mode == OutputMode::kCoefficients) {
    CopyCoefficients(frame(), row, index, out);
  } else {
    // Each thread makes its own work space, so that the calling thread, which reads the next
    // band meanwhile, does not. Not before the first band: the quantisers are final only once
    // every scan's header has been read.
    std::optional<Reconstructor>& reconstructor = reconstructors_[thread];
    if (!reconstructor)
      reconstructor.emplace(frame(), markers_.component_quantisers(), reconstruction_);
    const size_t top = index * RowsPerMcu();
    reconstructor->Run(row, GetInfo().width, std::min(RowsPerMcu(), band.rows - top),
                       out.FromRow(top));
  }
  // The reader takes the row back clear. It is cheaper to clear here, in the cache and on a worker.
  std::fill(row.begin(), row.end(), Block{});
}

void JPEGDecoder::DecodeImage(const DecodeCallbacks& callbacks) {
  Expect(callbacks.get_buffer != nullptr, eGXJPEGErrorInvalidArgument);
  const size_t rows_per_band = GetCurrentBand().rows;
  Expect(!callbacks.begin || callbacks.begin(rows_per_band, GetInfo().width),
         eGXJPEGErrorContentHandlerFailed);
  const ScopeExit call_end([&] {
    if (callbacks.end) callbacks.end();
  });
  while (HasMoreRows()) {
    const BandRect band = GetCurrentBand();
    OutputDescriptor out;
    Expect(callbacks.get_buffer(band, out), eGXJPEGErrorContentHandlerFailed);
    DecodeRows(out);
    Expect(!callbacks.band_done || callbacks.band_done(band, out),
           eGXJPEGErrorContentHandlerFailed);
  }
}

size_t JPEGDecoder::DecodeToPlanes(const OutputDescriptor& out, size_t row_capacity) {
  size_t written = 0;
  while (HasMoreRows() && written < row_capacity) {
    const size_t rows = GetCurrentBand().rows;
    Expect(rows <= row_capacity - written, eGXJPEGErrorBadFrameHeader);
    DecodeRows(out.FromRow(written));
    written += rows;
  }
  return written;
}

size_t JPEGDecoder::GetTrailingByteCount() {
  const ByteSpan held = stream_.window();
  if (held.size() >= 2 && held[0] == kMarkerPrefix && held[1] == kEoi) stream_.Consume(2);
  return stream_.window().size();
}

}  // namespace zolf::jpeg
