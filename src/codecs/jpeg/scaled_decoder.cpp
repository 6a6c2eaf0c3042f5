#include "codecs/jpeg/scaled_decoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "codecs/filter.h"
#include "codecs/jpeg/decoder.h"
#include "codecs/jpeg/frame.h"
#include "codecs/jpeg/resampling_taps.h"
#include "runtime/error.h"

namespace zolf {
namespace {

class JPEGResampler final : public DecodeFilter {
 public:
  JPEGResampler(StmPtr pixels, const DCTDecodeInfo& from, size_t width, size_t height)
      : DecodeFilter(std::move(pixels)),
        channels_(from.component_count),
        source_row_bytes_(from.width * channels_),
        source_height_(from.height),
        height_(height) {
    // A width that is kept is not filtered; the inner decoder runs with the default performance
    // options.
    const double across = FilterRatio(static_cast<double>(from.width) / static_cast<double>(width),
                                      jpeg::PerformanceOptions{}.simd);
    for (size_t x = 0; width < from.width && x < width; ++x) {
      columns_.emplace_back(x, width, from.width, across).TrimZeros();
    }
    row_.resize(width * channels_);
    delivered_ = row_.size();
  }

 private:
  size_t Decode(MutableByteSpan out) override {
    if (delivered_ == row_.size()) MakeRow();
    const size_t count = std::min(out.size(), row_.size() - delivered_);
    std::copy_n(row_.data() + delivered_, count, out.data());
    delivered_ += count;
    if (delivered_ == row_.size() && next_row_ == height_) EndData();
    return count;
  }

  void MakeRow() {
    const Taps rows(next_row_++, height_, source_height_,
                    static_cast<double>(source_height_) / static_cast<double>(height_));
    SlideWindow(rows.first, rows.weights.size());
    std::swap(reduced_, previous_);
    ReduceRows(rows);
    delivered_ = 0;
    // Blank margins, and what a short file leaves out, give the same row again.
    if (reduced_ == previous_) return;
    if (columns_.empty()) {
      row_.assign(reduced_.begin(), reduced_.end());
      return;
    }
    switch (channels_) {
      case 1:
        return ReduceColumns<1>();
      case 2:
        return ReduceColumns<2>();
      case 3:
        return ReduceColumns<3>();
      default:
        return ReduceColumns<4>();
    }
  }

  template <size_t kChannels>
  void ReduceColumns() {
    uint8_t* out = row_.data();
    for (const Taps& column : columns_) {
      column.ApplyToPixel<kChannels>(&reduced_[column.first * kChannels], out);
      out += kChannels;
    }
  }

  // The window's rows are weighed a whole row at a time, which the compiler can vectorise, and rows
  // that are alike are weighed once. A sum of integers does not depend on its order or grouping,
  // so each sample is as if its taps were added in turn.
  void ReduceRows(const Taps& rows) {
    terms_.clear();
    for (size_t k = 0; k < rows.weights.size(); ++k) {
      const int32_t weight = rows.weights[k];
      if (weight == 0) continue;
      const uint8_t* samples = window_.data() + window_start_ + k * source_row_bytes_;
      if (!terms_.empty() && std::memcmp(terms_.back().samples, samples, source_row_bytes_) == 0) {
        terms_.back().weight += weight;
      } else {
        terms_.push_back({samples, weight});
      }
    }
    if (terms_.size() == 1 && terms_[0].weight == 1 << kResampleWeightBits) {
      reduced_.assign(terms_[0].samples, terms_[0].samples + source_row_bytes_);
      return;
    }
    sums_.assign(source_row_bytes_, Taps::kHalf);
    int32_t* sums = sums_.data();
    for (const Term& term : terms_) {
      for (size_t i = 0; i < source_row_bytes_; ++i) sums[i] += term.weight * term.samples[i];
    }
    reduced_.resize(source_row_bytes_);
    for (size_t i = 0; i < source_row_bytes_; ++i) reduced_[i] = Taps::Sample(sums[i]);
  }

  // Successive windows overlap, and only move down. The rows that stay are moved to the front only
  // once they are no more than those passed over, so that each row is moved about once.
  void SlideWindow(size_t first, size_t count) {
    window_start_ += (first - window_top_) * source_row_bytes_;
    window_top_ = first;
    Require(window_start_ <= window_.size(), kErrJpegCodec);
    const size_t kept = window_.size() - window_start_;
    if (kept <= window_start_) {
      std::copy_n(window_.begin() + window_start_, kept, window_.begin());
      window_start_ = 0;
    }
    window_.resize(window_start_ + count * source_row_bytes_);
    const size_t read = source().Read(MutableByteSpan(window_).subspan(window_start_ + kept));
    source().RaiseIfFailed();
    Require(window_start_ + kept + read == window_.size(), kErrJpegCodec);
  }

  const size_t channels_;
  const size_t source_row_bytes_;
  const size_t source_height_;
  const size_t height_;
  Vector<Taps> columns_;
  Vector<uint8_t> window_;
  size_t window_start_ = 0;  // of the row window_top_
  struct Term {
    const uint8_t* samples;  // a row of the window
    int32_t weight;
  };
  Vector<Term> terms_;
  Vector<int32_t> sums_;
  Vector<uint8_t> reduced_;
  Vector<uint8_t> previous_;  // reduced_ of the row before
  size_t window_top_ = 0;
  size_t next_row_ = 0;
  Bytes row_;
  size_t delivered_ = 0;
};

uint16_t ScaledSize(uint16_t size, uint16_t divisor, uint16_t wanted) {
  return std::clamp<uint16_t>(divisor ? size / divisor : wanted, 1, size);
}

}  // namespace

StmPtr JPEGScaledDecodeStmOpen(StmPtr source, const JPEGScaleOptions& scale, DCTDecodeInfo& info) {
  StmPtr pixels = DCTDecodeStmOpen(std::move(source), {}, &info);
  if (!pixels) return nullptr;
  const uint16_t width = ScaledSize(info.width, scale.horizontal_divisor, scale.width);
  const uint16_t height = ScaledSize(info.height, scale.vertical_divisor, scale.height);
  // A scaled decode that reduces neither direction is the caller's mistake.
  jpeg::RaisingCodecErrors([&] {
    jpeg::Expect(width < info.width || height < info.height, jpeg::eGXJPEGErrorUnexpectedException);
  });
  pixels = MakeStream<JPEGResampler>(std::move(pixels), info, width, height);
  info.width = width;
  info.height = height;
  return pixels;
}

}  // namespace zolf
