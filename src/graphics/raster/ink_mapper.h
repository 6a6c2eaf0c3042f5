// Maps the colours of one space to the channels of a layer: colorants that the layer has go to
// their own channels, anything else is converted (ISO 32000-1, 8.6.6.4, 8.6.7 and 10.4).
#pragma once

#include <optional>

#include "graphics/model/color_converter.h"
#include "graphics/model/graphic.h"
#include "graphics/raster/layer.h"

namespace zolf::vexel {

// The channels that a colorant paints; nothing when the layer has none for it.
std::optional<ChannelSet> FindChannels(std::string_view colorant, const PixelFormat& format);

class InkMapper {
 public:
  InkMapper(const Ref<const ColorSpace>& source, const PixelFormat& format,
            const ColorRendering& rendering, bool black_point_compensation);

  int channels() const { return channels_; }
  // Whether all colorants are None.
  bool PaintsNothing() const { return direct_ && painted_ == 0; }
  // Whether MapRow only copies.
  bool IsIdentity() const;
  // The channels that overprinting changes. `nonzero_color` is a constant colour under overprint
  // mode 1, else null.
  ChannelSet OverprintedChannels(const float* nonzero_color) const;

  void Map(const float* color, uint8_t* pixel) const;
  // The source pixels are as ColorConverter::ConvertRow takes them.
  void MapRow(const uint8_t* source, uint8_t* pixels, size_t count);

 private:
  bool FindColorants(const PixelFormat& format);
  void TabulateTransfer(const TransferFunctions& transfer, const PixelFormat& format);
  void PlaceTints(const uint8_t* tints, uint8_t* pixel) const;
  void ApplyTransfer(uint8_t* pixels, size_t count) const;

  Ref<const ColorSpace> source_;
  const ColorSpace* tinted_;  // the source, or its base if it is Indexed
  int process_channels_;
  int channels_;
  bool is_cmyk_;
  // Whether tints go straight to channels, and to which each of them goes.
  bool direct_ = false;
  std::array<ChannelSet, kMaxComponents> targets_{};
  ChannelSet painted_ = 0;
  std::optional<ColorConverter> converter_;
  Bytes transfer_;  // 256 values for each process channel, or none
  Bytes process_row_;
};

}  // namespace zolf::vexel
