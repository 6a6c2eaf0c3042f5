/*
 * Replaces paints in Separation and DeviceN spaces with equivalents in one process space. Constant
 * colours are converted on the spot, while an image gets a producer that wraps its source and
 * converts samples row by row once its rows are opened. An uncoloured tiling pattern is handled by
 * mapping the colour it is painted with. Converted images stay in a map guarded by a lock, so one
 * source image keeps giving the same result object while the segment lives.
 */
#include "graphics/flatten/process_conversion.h"

#include <cmath>

#include "graphics/model/bit_reader.h"
#include "graphics/model/color_converter.h"
#include "runtime/error.h"

namespace zolf::vexel {
namespace {

bool IsInk(const ColorSpace* space) {
  return space &&
         (space->family() == ColorFamily::kSeparation || space->family() == ColorFamily::kDeviceN);
}

// The rows of an image in an ink space, as 8-bit colours of the process space (with the image's
// own opacity samples after them).
class ProcessRows final : public ImageRows {
 public:
  // The base class is initialised first, so it reads the size from `source` before source_ moves
  // it away.
  ProcessRows(const Image& image, Ref<ImageRows> source, const Ref<const ColorSpace>& process)
      : ImageRows(source->width(), source->height()),
        info_(image.info()),
        source_(std::move(source)),
        converter_(info_.color_space, process),
        inks_(info_.ColorComponents()),
        out_(process->components() + (info_.has_alpha ? 1 : 0)) {
    for (int i = 0; i < inks_; ++i) decode_.push_back(image.Decode(i));
    row_.resize(static_cast<size_t>(width()) * static_cast<size_t>(out_));
    // One ink of few bits has few colours: each is converted once.
    if (inks_ == 1 && info_.bits_per_component <= 8) {
      const int levels = 1 << info_.bits_per_component;
      for (int level = 0; level < levels; ++level) {
        // Dividing by levels - 1 makes the highest sample full scale: at 4 bits, level 5 is 5/15,
        // a tint of 1/3 with decode 0 to 1, or 2/3 with decode 1 to 0.
        float color[kMaxComponents] = {Tint(0, level / float(levels - 1))};
        Components result{};
        converter_.Convert(color, result.data());
        table_.push_back(result);
      }
    }
  }

  // The result points into row_, which the next call overwrites. A null row from the source is
  // passed on.
  const uint8_t* Row(int y) override {
    const uint8_t* in = source_->Row(y);
    if (!in) return nullptr;
    const int bits = info_.bits_per_component;
    BitReader reader(ByteSpan(in, info_.RowBytes(width())));
    const int process = out_ - (info_.has_alpha ? 1 : 0);
    uint8_t* at = row_.data();
    for (int x = 0; x < width(); ++x, at += out_) {
      Components result{};
      if (!table_.empty()) {
        // The raw sample is the index; it stays below 1 << bits, the table's size.
        result = table_[reader.Read(bits)];
      } else {
        float color[kMaxComponents] = {};
        for (int i = 0; i < inks_; ++i) color[i] = Tint(i, float(reader.ReadFraction(bits)));
        converter_.Convert(color, result.data());
      }
      for (int i = 0; i < process; ++i) at[i] = Byte(result[i]);
      // Opacity follows the inks in each pixel and takes no decode range. It must be read here to
      // keep the reader in step for the next pixel.
      if (info_.has_alpha) at[process] = Byte(float(reader.ReadFraction(bits)));
    }
    return row_.data();
  }

 private:
  float Tint(int ink, float fraction) const {
    const Interval& d = decode_[static_cast<size_t>(ink)];
    return d.min + fraction * (d.max - d.min);
  }
  static uint8_t Byte(float value) {
    // The clamp comes before the cast because 1.01 would give 258, which wraps to 2 in a byte.
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.f, 1.f) * 255));
  }

  // Members are initialised in declaration order, and converter_, inks_ and out_ read info_, so it
  // has to stay ahead of them.
  ImageInfo info_;
  Ref<ImageRows> source_;
  ColorConverter converter_;
  int inks_, out_;
  Vector<Interval> decode_;
  Vector<Components> table_;
  Bytes row_;
};

class ProcessImage final : public ImageProducer {
 public:
  ProcessImage(Ref<const Image> source, Ref<const ColorSpace> process)
      : source_(std::move(source)), process_(std::move(process)) {}

  Ref<ImageRows> Open(const ImageRequest& request) const override {
    if (!source_->producer()) return nullptr;
    // The request goes through unchanged, and ProcessRows takes its size from the rows that come
    // back rather than from the image.
    Ref<ImageRows> rows = source_->producer()->Open(request);
    if (!rows) return nullptr;
    return MakeRef<ProcessRows>(*source_, std::move(rows), process_);
  }

 private:
  Ref<const Image> source_;
  Ref<const ColorSpace> process_;
};

}  // namespace

Ref<const Image> ProcessConversionSegment::Converted(const Ref<const Image>& image) const {
  const ImageInfo& info = image->info();
  // A colour key names samples of the inks, and a matte their colour: those images stay.
  if (info.kind != ImageKind::kColor || !IsInk(info.color_space.get()) || !info.color_key.empty() ||
      !info.matte.empty() || !image->producer()) {
    return nullptr;
  }
  // Held from lookup to insertion, so that two threads mapping the same image cannot each make a
  // converted one.
  const std::lock_guard lock(lock_);
  if (const auto found = images_.find(image.get()); found != images_.end()) {
    return found->second.converted;
  }
  ImageInfo converted = info;
  converted.bits_per_component = 8;
  converted.color_space = process_;
  // Tint has already applied these ranges; left in place they would be applied again to the new
  // samples.
  converted.decode.clear();
  converted.opi = nullptr;
  Ref<const Image> made =
      Image::FromProducer(std::move(converted), MakeRef<ProcessImage>(image, process_));
  images_.emplace(image.get(), Entry{image, made});
  return made;
}

ProcessConversionSegment::ProcessConversionSegment(Ref<const ColorSpace> process)
    : process_(std::move(process)) {
  Require(process_ && process_->IsProcess() && process_->family() != ColorFamily::kLab,
          kErrBadParameter);
}

Ref<const Paint> ProcessConversionSegment::Map(const Paint& paint) const {
  if (const auto* constant = paint.As<ConstantPaint>();
      constant && IsInk(constant->color_space.get())) {
    ConstantPaint converted{process_, {}};
    ConvertOneColor(constant->color_space, constant->color.data(), process_,
                    converted.color.data());
    return Paint::Make(std::move(converted));
  }
  if (const auto* image = paint.As<ImagePaint>(); image && image->image) {
    Ref<const Image> converted = Converted(image->image);
    return converted ? Paint::Make(ImagePaint{std::move(converted)}) : nullptr;
  }
  if (const auto* tiling = paint.As<TilingPaint>(); tiling && tiling->color) {
    // Null here means the pattern's colour needs no conversion, so the whole pattern is kept as it
    // is.
    const Ref<const Paint> color = Map(*tiling->color);
    if (!color) return nullptr;
    TilingPaint converted = *tiling;
    converted.color = color;
    return Paint::Make(std::move(converted));
  }
  return nullptr;
}

}  // namespace zolf::vexel
