/*
 * Undoes or applies TIFF and PNG prediction, one row at a time, as stages around another stream.
 * RowShape turns the parameters into byte counts, and IsUsable must have accepted them first,
 * since the arithmetic relies on its bounds. The decoder takes a coded row from its source, adds
 * the predictions and hands out the result in pieces; the encoder gathers a plain row, subtracts
 * them and writes it. Both keep the previous plain row, because PNG predicts from it, and both
 * handle a last row that is cut short.
 */
#include "codecs/predictor.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "codecs/filter.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

// The values are the type bytes that start PNG rows, and lie in the order of the PNG predictors:
// 12 (kPredictorPngUp) less 10 gives kUp.
enum PngType : uint8_t { kNone, kSub, kUp, kAverage, kPaeth };

struct RowShape {
  // Partial bytes round up: 5 columns of 3 colours at 4 bits make 15 samples, 60 bits and 8 row
  // bytes, and a pixel steps by 2 bytes.
  explicit RowShape(const PredictorParams& params)
      : is_png(params.predictor >= kPredictorPngNone),
        colors(static_cast<size_t>(params.colors)),
        bits(static_cast<size_t>(params.bits_per_component)),
        samples(colors * static_cast<size_t>(params.columns)),
        pixel_bytes((colors * bits + 7) / 8),
        row_bytes((samples * bits + 7) / 8) {}

  // The order matters: members are initialized as declared, and later ones are computed from
  // earlier ones.
  bool is_png;
  size_t colors;
  size_t bits;
  size_t samples;
  size_t pixel_bytes;
  size_t row_bytes;
};

// Picks the neighbour nearest to left + above - corner, with ties going to left, then above. For
// 10, 20 and 12 the estimate is 18, at distances 8, 2 and 6, so the result is 20.
int Paeth(int left, int above, int corner) {
  const int to_left = std::abs(above - corner);
  const int to_above = std::abs(left - corner);
  const int to_corner = std::abs(left + above - 2 * corner);
  const int nearer = to_above <= to_corner ? above : corner;
  return to_left <= std::min(to_above, to_corner) ? left : nearer;
}

// out[i] = in[i] + sign * prediction, where `plain` is the unpredicted row: `out` when decoding.
template <int kSign, class Predict>
void ApplyPng(const uint8_t* in, uint8_t* out, const uint8_t* above, size_t count, size_t step,
              Predict predict) {
  const uint8_t* plain = kSign > 0 ? out : in;
  // The first pixel has nothing to its left, so left and corner count as 0. A cut row may be
  // shorter than one pixel.
  for (size_t i = 0; i < std::min(step, count); ++i) {
    out[i] = static_cast<uint8_t>(in[i] + kSign * predict(0, above[i], 0));
  }
  for (size_t i = step; i < count; ++i) {
    const int prediction = predict(plain[i - step], above[i], above[i - step]);
    // The cast wraps modulo 256, which makes the two directions inverse: 5 predicted as 10 is
    // coded as 251, and 251 + 10 gives 5 again.
    out[i] = static_cast<uint8_t>(in[i] + kSign * prediction);
  }
}

template <int kSign>
void ApplyPng(PngType type, ByteSpan in, uint8_t* out, const uint8_t* above, size_t step) {
  const auto apply = [&](auto predict) {
    ApplyPng<kSign>(in.data(), out, above, in.size(), step, predict);
  };
  switch (type) {
    case kNone:
      return apply([](int, int, int) { return 0; });
    case kSub:
      return apply([](int left, int, int) { return left; });
    case kUp:
      return apply([](int, int up, int) { return up; });
    case kAverage:
      return apply([](int left, int up, int) { return (left + up) / 2; });
    case kPaeth:
      return apply([](int left, int up, int corner) { return Paeth(left, up, corner); });
  }
}

unsigned GetSample(const uint8_t* row, size_t index, size_t bits) {
  if (bits == 16) return row[2 * index] << 8 | row[2 * index + 1];
  // Samples are packed from the high bits down. The width must divide 8 here, so that no sample
  // straddles two bytes.
  return row[index * bits / 8] >> (8 - bits - index * bits % 8) & ((1u << bits) - 1);
}

void SetSample(uint8_t* row, size_t index, size_t bits, unsigned value) {
  if (bits == 16) {
    row[2 * index] = static_cast<uint8_t>(value >> 8);
    row[2 * index + 1] = static_cast<uint8_t>(value);
    return;
  }
  const size_t shift = 8 - bits - index * bits % 8;
  const unsigned mask = ((1u << bits) - 1) << shift;
  uint8_t& byte = row[index * bits / 8];
  // Masking wraps the value to the sample's width and leaves the neighbours in the byte alone.
  byte = static_cast<uint8_t>((byte & ~mask) | (value << shift & mask));
}

template <int kSign>
void ApplyTiff(const RowShape& shape, ByteSpan in, uint8_t* out) {
  // At 8 bits this is the PNG Sub prediction with a step of one pixel. ApplyPng still reads a row
  // above, so it gets `in`, which is long enough and which kSub ignores.
  if (shape.bits == 8) return ApplyPng<kSign>(kSub, in, out, in.data(), shape.colors);
  // Copying first keeps the first pixel and any padding bits, which the loop does not reach.
  std::copy(in.begin(), in.end(), out);
  const uint8_t* plain = kSign > 0 ? out : in.data();
  const size_t samples = std::min(shape.samples, in.size() * 8 / shape.bits);
  for (size_t i = shape.colors; i < samples; ++i) {
    const unsigned left = GetSample(plain, i - shape.colors, shape.bits);
    // The arithmetic is unsigned, so a negative difference wraps: at 4 bits, 2 - 5 is stored as
    // 13.
    SetSample(out, i, shape.bits, GetSample(in.data(), i, shape.bits) + kSign * left);
  }
}

// Rows grow with the data that arrive, so that a huge Columns alone costs no memory.
class PredictorDecoder : public DecodeFilter {
 public:
  PredictorDecoder(StmPtr source, const PredictorParams& params)
      : DecodeFilter(std::move(source)), shape_(params) {}

 private:
  size_t Decode(MutableByteSpan out) override {
    size_t done = 0;
    while (done < out.size() && (delivered_ < row_.size() || NextRow())) {
      const size_t count = std::min(row_.size() - delivered_, out.size() - done);
      std::memcpy(&out[done], row_.data() + delivered_, count);
      delivered_ += count;
      done += count;
    }
    return done;
  }

  bool NextRow() {
    const size_t type_bytes = shape_.is_png ? 1 : 0;
    const ByteSpan coded = TakeCodedRow(type_bytes + shape_.row_bytes);
    // Nothing but a type byte makes no row. A row still waiting for bytes comes back empty and
    // takes this path too.
    if (coded.size() <= type_bytes) {
      EndOfSource();
      return false;
    }
    // The type byte of each row chooses its prediction, so all PNG predictor values decode alike.
    if (shape_.is_png && coded[0] > kPaeth) {
      EndWithDamage();
      return false;
    }
    const ByteSpan data = coded.subspan(type_bytes);
    // The row just delivered becomes the one above. This must come after the checks, so that a
    // failed call leaves row_ and delivered_ as they were.
    row_.swap(above_);
    row_.ResizeForOverwrite(data.size());
    if (shape_.is_png) {
      // The first row has none above it, yet ApplyPng reads as many bytes there as the row has.
      if (above_.size() < data.size()) above_.resize(data.size());
      ApplyPng<1>(PngType{coded[0]}, data, row_.data(), above_.data(), shape_.pixel_bytes);
    } else {
      ApplyTiff<1>(shape_, data, row_.data());
    }
    delivered_ = 0;
    return true;
  }

  // Short at the end of the data; empty while the rest of the row has yet to arrive.
  ByteSpan TakeCodedRow(size_t size) {
    // The last call may have returned gathered_ itself, so it is emptied only now, when the caller
    // is done with it.
    if (std::exchange(gathered_is_used_, false)) gathered_.clear();
    while (gathered_.size() < size) {
      const ByteSpan window = source().Window();
      if (window.empty()) break;
      const ByteSpan part = window.first(std::min(window.size(), size - gathered_.size()));
      source().Consume(part.size());
      // A row that lies whole in the window is returned without a copy; NextRow uses it up before
      // it reads the source again.
      if (part.size() == size) return part;
      gathered_.Append(part);
    }
    // The part gathered so far stays, and the next call goes on from it.
    if (source().error() == kErrBytesNotReady) return {};
    gathered_is_used_ = true;
    return gathered_;
  }

  const RowShape shape_;
  Bytes gathered_;
  bool gathered_is_used_ = false;
  Bytes row_;
  Bytes above_;
  size_t delivered_ = 0;
};

class PredictorEncoder : public EncodeFilter {
 public:
  // Optimum uses Sub for every row rather than choosing row by row. For TIFF, type_ has no meaning
  // and WriteRow does not use it.
  PredictorEncoder(StmPtr sink, const PredictorParams& params)
      : EncodeFilter(std::move(sink)),
        shape_(params),
        type_(params.predictor == kPredictorPngOptimum
                  ? kSub
                  : static_cast<PngType>(params.predictor - kPredictorPngNone)) {}

 private:
  void Encode(ByteSpan bytes) override {
    while (!bytes.empty()) {
      // IsUsable ensures at least one byte per row, so each pass makes progress.
      const size_t count = std::min(bytes.size(), shape_.row_bytes - row_.size());
      row_.Append(bytes.first(count));
      bytes = bytes.subspan(count);
      if (row_.size() == shape_.row_bytes) WriteRow();
    }
  }

  void EncodeEnd() override {
    // An incomplete last row is coded at the length it has.
    if (!row_.empty()) WriteRow();
    sink().Finish();
  }

  void WriteRow() {
    coded_.ResizeForOverwrite(row_.size());
    if (shape_.is_png) {
      above_.resize(row_.size());
      ApplyPng<-1>(type_, row_, coded_.data(), above_.data(), shape_.pixel_bytes);
      sink().Put(type_);
    } else {
      ApplyTiff<-1>(shape_, row_, coded_.data());
    }
    sink().Write(coded_);
    // Predictions come from plain rows, so row_ is kept as the next one's above_, not coded_.
    row_.swap(above_);
    row_.clear();
  }

  const RowShape shape_;
  const PngType type_;
  Bytes row_;
  Bytes above_;
  Bytes coded_;
};

}  // namespace

bool IsUsable(const PredictorParams& params) {
  // Zeros are accepted when nothing is predicted, since the values then go unused.
  const int32_t least = Predicts(params) ? 1 : 0;
  if (std::min({params.columns, params.colors, params.bits_per_component}) < least) return false;
  const int64_t pixel_bits = int64_t{params.colors} * params.bits_per_component;
  // Bounding the pixel first keeps the next product within 64 bits.
  if (pixel_bits > limits::kPredictorRowBits) return false;
  if (pixel_bits * params.columns > limits::kPredictorRowBits) return false;
  if (params.predictor == kPredictorTiff) {
    const auto bits = static_cast<uint32_t>(params.bits_per_component);
    // GetSample and SetSample handle only 1, 2, 4, 8 and 16 bits; PNG prediction works on whole
    // bytes and needs no such limit.
    return std::has_single_bit(bits) && bits <= 16;
  }
  const bool is_png =
      params.predictor >= kPredictorPngNone && params.predictor <= kPredictorPngOptimum;
  // Values 3 to 9 must be refused here, because Predicts would take them for predictors.
  return is_png || params.predictor == 0 || params.predictor == kPredictorNone;
}

StmPtr AddPredictorDecoding(StmPtr source, const PredictorParams& params) {
  if (!Predicts(params)) return source;
  return MakeStream<PredictorDecoder>(std::move(source), params);
}

StmPtr AddPredictorEncoding(StmPtr sink, const PredictorParams& params) {
  if (!Predicts(params)) return sink;
  return MakeStream<PredictorEncoder>(std::move(sink), params);
}

}  // namespace zolf
