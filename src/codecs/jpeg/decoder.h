// Decodes sequential and progressive Huffman-coded JPEG (ITU-T T.81), band by band.
#pragma once

#include "codecs/jpeg/coefficient_reader.h"
#include "codecs/jpeg/reconstructor.h"

namespace zolf::jpeg {

enum class OutputMode {
  kSamples,
  // Reduced within the inverse transform. An eighth is one sample for each block of whole MCUs.
  kThreeQuarters,
  kHalf,
  kQuarter,
  kEighth,
  // Each component's plane takes quantised blocks, max_h * max_v places for each MCU of the band.
  kCoefficients,
};

struct PerformanceOptions {
  size_t thread_count = 0;  // 0 for one for each processor
  bool simd = true;
  bool coarse_transform = false;
  bool parallel_rows = true;  // rows that start at restart markers are decoded side by side
  // Runs the tasks "JpegDecHuff" (rows read side by side) and "JpegDecIDCT" (rows made pixels).
  TaskScheduler scheduler = WorkerTaskScheduler();
};

struct DecoderOptions {
  OutputMode mode = OutputMode::kSamples;
  JPEGErrorCallback on_error;
  JPEGSource tables;  // of an image that leaves its tables out
  uint16_t max_width = UINT16_MAX;
  uint16_t max_height = UINT16_MAX;
  PerformanceOptions performance;
};

struct JPEGImageInfo {
  size_t width;  // of the output
  size_t height;
  size_t component_count;
  ColorKind color_kind;
  size_t channel_count;
};

// Bands always have the image's full width.
struct BandRect {
  size_t top;
  size_t rows;
};

// The false answer of any of these ends decoding; all but `get_buffer` may be empty.
struct DecodeCallbacks {
  std::function<bool(size_t rows_per_band, size_t width)> begin;
  std::function<bool(BandRect, OutputDescriptor&)> get_buffer;
  std::function<bool(BandRect, const OutputDescriptor&)> band_done;
  std::function<void()> end;
};

// Whether the transforms can reduce the frame as they reconstruct it into these colours: the
// modes that do are refused for any other frame.
bool IsSimpleLayout(const Frame& frame, ColorKind kind);

// Failures are thrown as Exception; whatever the source throws passes through.
class JPEGDecoder {
 public:
  // Reads up to the first scan's data; the handler hears of the application segments before it.
  explicit JPEGDecoder(JPEGSource source, DecoderOptions options = {},
                       const AppMarkerHandler& on_app_marker = {});

  JPEGImageInfo GetInfo() const;
  // The frame, tables and first scan, from which an image can be encoded again alike.
  const MarkerReader& header() const { return markers_; }
  bool IsSimpleLayout() const;

  // These take effect only before the first band.
  void SetOutputColorSpace(ColorKind kind) { reconstruction_.color_kind = kind; }
  void SetChromaUpsampling(Upsampling method) { reconstruction_.upsampling = method; }
  // For an image that has no APP14 segment to say so itself.
  void AssumeColorTransform(ColorTransform transform);
  // Overrides what an APP14 segment said, for a caller that has made its own choice.
  void SetColorTransform(ColorTransform transform) { reconstruction_.transform = transform; }

  bool HasMoreRows() const { return next_top_ < GetInfo().height; }
  // The band that DecodeRows writes next. Every sound row comes before a failure is thrown.
  BandRect GetCurrentBand();
  void DecodeRows(const OutputDescriptor& out);

  void DecodeImage(const DecodeCallbacks& callbacks);
  // Decodes until the image ends or `row_capacity` is used up, which must be at the end of a band.
  // Gives the number of rows.
  size_t DecodeToPlanes(const OutputDescriptor& out, size_t row_capacity);
  // After the last row: the bytes behind the image that were taken from the source.
  size_t GetTrailingByteCount();

 private:
  void Prepare();
  size_t RowsPerMcu() const { return frame().max_v * reconstruction_.block_side; }
  const Frame& frame() const { return markers_.frame(); }
  void WriteRow(size_t index, BandRect band, const OutputDescriptor& out, size_t thread);

  DecoderOptions options_;
  JPEGStreamReader stream_;
  MarkerReader markers_;
  ReconstructionOptions reconstruction_;

  size_t threads_ = 1;
  size_t mcu_rows_per_band_ = 1;
  size_t next_top_ = 0;
  std::optional<CoefficientReader> reader_;
  // While workers turn the current band into pixels, the calling thread reads the next.
  CoefficientBand current_;
  CoefficientBand next_;
  // One for each thread, made on that thread's first row.
  Vector<std::optional<Reconstructor>> reconstructors_;
};

}  // namespace zolf::jpeg
