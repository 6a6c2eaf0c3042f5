/*
 * Turns source colours into layer pixels by one of two ways, chosen once in the constructor. If
 * each colorant of the source is found in the layer, its tints are placed there directly; if even
 * one is not, the whole colour is converted to the process space and the spots get no ink. Map
 * takes one colour and MapRow a row of bytes, and both end with the transfer tables, which touch
 * process channels alone.
 */
#include "graphics/raster/ink_mapper.h"

#include <algorithm>

#include "graphics/model/pixel_math.h"

namespace zolf::vexel {
namespace {

constexpr int kLevels = 256;

// The shift is done in 64 bits, as a count of 32 would be too far for a 32-bit one; 4 gives binary
// 1111.
ChannelSet FirstChannels(int count) { return static_cast<ChannelSet>((uint64_t{1} << count) - 1); }

}  // namespace

// An empty set and nullopt differ: None is found and paints no channel, while nullopt makes
// InkMapper convert the whole colour. Channels of light have no colorant name to match, so they
// are skipped.
std::optional<ChannelSet> FindChannels(std::string_view colorant, const PixelFormat& format) {
  if (colorant == kNoColorant) return 0;
  if (colorant == kAllColorants) return FirstChannels(format.channels());
  for (int c = 0; c < format.channels(); ++c) {
    const int spot = c - format.process_channels();
    if (!format.IsInk(c)) continue;
    if (colorant == (spot < 0 ? kProcessInks[c] : format.spots[spot]->colorants()[0]))
      return ChannelSet{1} << c;
  }
  return std::nullopt;
}

InkMapper::InkMapper(const Ref<const ColorSpace>& source, const PixelFormat& format,
                     const ColorRendering& rendering, bool black_point_compensation)
    : source_(source),
      tinted_(source->family() == ColorFamily::kIndexed ? source->base().get() : source.get()),
      process_channels_(format.process_channels()),
      channels_(format.channels()),
      is_cmyk_(format.IsCmyk()) {
  direct_ = FindColorants(format);
  if (!direct_) {
    // Assigned, not added to, since FindColorants may have collected some channels before it
    // failed.
    painted_ = FirstChannels(process_channels_);
    converter_.emplace(source, format.space,
                       ConversionOptions{rendering.intent, black_point_compensation,
                                         rendering.black_generation, rendering.undercolor_removal});
  }
  if (rendering.transfer) TabulateTransfer(*rendering.transfer, format);
}

bool InkMapper::FindColorants(const PixelFormat& format) {
  const Vector<String>& colorants = tinted_->colorants();
  for (size_t i = 0; i < colorants.size(); ++i) {
    const std::optional<ChannelSet> target = FindChannels(colorants[i], format);
    if (!target) return false;
    targets_[i] = *target;
    painted_ |= *target;
  }
  return !colorants.empty();
}

// Transfer functions work on amounts of light.
void InkMapper::TabulateTransfer(const TransferFunctions& transfer, const PixelFormat& format) {
  // For CMYK, ink is flipped to light and back: with a function that squares, level 127 becomes
  // light 128, then 64, and so ink 191.
  const uint8_t flip = format.IsCmyk() ? kOpaque : 0;
  for (int c = 0; c < process_channels_; ++c) {
    const auto& function =
        process_channels_ == 1 ? transfer.functions.back() : transfer.functions[c];
    for (int level = 0; level < kLevels; ++level) {
      transfer_.push_back(function ? ToByte(function->Evaluate(ToFraction(level ^ flip))) ^ flip
                                   : level);
    }
  }
}

bool InkMapper::IsIdentity() const {
  return !direct_ && converter_->IsIdentity() && channels_ == process_channels_ &&
         transfer_.empty();
}

ChannelSet InkMapper::OverprintedChannels(const float* nonzero_color) const {
  // On a device of light only spots can be overprinted.
  if (!is_cmyk_ && channels_ == process_channels_) return kAllChannels;
  ChannelSet painted = painted_;
  if (nonzero_color && is_cmyk_ && source_->family() == ColorFamily::kCmyk &&
      converter_->IsIdentity()) {
    // A component of 0 leaves its channel as it was: (0, 0.5, 0, 1) paints channels 1 and 3 only.
    for (int c = 0; c < process_channels_; ++c) {
      if (nonzero_color[c] == 0) painted &= ~(ChannelSet{1} << c);
    }
  }
  return painted == FirstChannels(channels_) ? kAllChannels : painted;
}

void InkMapper::PlaceTints(const uint8_t* tints, uint8_t* pixel) const {
  for (int c = 0; c < channels_; ++c) {
    uint8_t ink = 0;
    for (int i = 0; i < tinted_->components(); ++i) {
      // The strongest tint wins where several go to one channel. Channels without a tint end up
      // blank: on RGB with one spot, a spot tint of 200 gives 255, 255, 255, 200.
      if (targets_[i] >> c & 1) ink = std::max(ink, tints[i]);
    }
    pixel[c] = is_cmyk_ || c >= process_channels_ ? ink : kOpaque - ink;
  }
}

void InkMapper::ApplyTransfer(uint8_t* pixels, size_t count) const {
  if (transfer_.empty()) return;
  for (size_t i = 0; i < count; ++i, pixels += channels_) {
    for (int c = 0; c < process_channels_; ++c) pixels[c] = transfer_[c * kLevels + pixels[c]];
  }
}

void InkMapper::Map(const float* color, uint8_t* pixel) const {
  Components values;
  if (direct_) {
    if (tinted_ != source_.get()) {
      source_->ToBase(color, values.data());
      color = values.data();
    }
    uint8_t tints[kMaxComponents];
    std::transform(color, color + tinted_->components(), tints, ToByte);
    PlaceTints(tints, pixel);
  } else {
    converter_->Convert(color, values.data());
    std::transform(values.begin(), values.begin() + process_channels_, pixel, ToByte);
    std::fill(pixel + process_channels_, pixel + channels_, 0);
  }
  ApplyTransfer(pixel, 1);
}

void InkMapper::MapRow(const uint8_t* source, uint8_t* pixels, size_t count) {
  if (direct_) {
    const size_t tints = tinted_->components();
    // Without table entries this is -1 and the source bytes are the tints themselves. An index
    // past the end takes the last entry: 9 in a table of 3 reads entry 2.
    const int last_entry = source_->table_entries() - 1;
    for (size_t i = 0; i < count; ++i) {
      PlaceTints(last_entry < 0 ? source + i * tints
                                : &source_->table()[std::min<int>(source[i], last_entry) * tints],
                 pixels + i * channels_);
    }
  } else if (channels_ == process_channels_) {
    converter_->ConvertRow(source, pixels, count);
  } else {
    // The converter packs process channels closely, so they are spread out afterwards to leave
    // room for the spots. The buffer is a member, so one mapper cannot serve two such calls at
    // once.
    process_row_.ResizeForOverwrite(count * process_channels_);
    converter_->ConvertRow(source, process_row_.data(), count);
    std::fill_n(pixels, count * channels_, 0);
    for (size_t i = 0; i < count; ++i) {
      std::copy_n(&process_row_[i * process_channels_], process_channels_, pixels + i * channels_);
    }
  }
  ApplyTransfer(pixels, count);
}

}  // namespace zolf::vexel
