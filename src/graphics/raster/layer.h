// The pixels of a page or of a transparency group while it is drawn (ISO 32000-1, 11.4.8).
#pragma once

#include "graphics/model/color_space.h"
#include "graphics/raster/plane.h"

namespace zolf::vexel {

inline constexpr int kMaxChannels = 32;
inline constexpr size_t kMaxSpots = kMaxChannels - 4;

using Pixel = std::array<uint8_t, kMaxChannels>;

// One bit for each channel of a pixel.
using ChannelSet = uint32_t;
inline constexpr ChannelSet kAllChannels = ~ChannelSet{0};

// The process components come first, then one channel of ink for each spot.
struct PixelFormat {
  Ref<const ColorSpace> space;
  Vector<Ref<const ColorSpace>> spots;

  int process_channels() const { return space->components(); }
  int channels() const { return process_channels() + static_cast<int>(spots.size()); }
  bool IsCmyk() const { return space->family() == ColorFamily::kCmyk; }
  // Whether more in the channel means darker.
  bool IsInk(int channel) const { return IsCmyk() || channel >= process_channels(); }
  bool Equals(const PixelFormat& other) const {
    return spots == other.spots && space->Equals(*other.space);
  }
};

// A layer takes memory only for the part of its limits that is drawn on, and grows as need be.
class Layer : public KSAlloc {
 public:
  struct Kind {
    // What a group that is not isolated starts from. It must not be drawn on meanwhile.
    Layer* backdrop = nullptr;
    bool knockout = false;
    bool keeps_shape = false;
  };

  // Transparent, but for its backdrop.
  Layer(PixelFormat format, const IntRect& limits, MemoryBudget& budget, Kind kind);
  Layer(PixelFormat format, const IntRect& limits, MemoryBudget& budget)
      : Layer(std::move(format), limits, budget, Kind{}) {}
  // Over pixels that exist already.
  Layer(PixelFormat format, Pixmap pixels);

  const PixelFormat& format() const { return format_; }
  const IntRect& limits() const { return limits_; }
  const IntRect& drawn() const { return drawn_; }
  Layer* backdrop() const { return kind_.backdrop; }
  bool knockout() const { return kind_.knockout; }
  // Whether what is drawn must tell its shape from its opacity.
  bool needs_shape() const { return kind_.knockout || kind_.keeps_shape; }

  // Colour and alpha include the backdrop. An opaque layer has no alpha.
  const Plane& color() const { return pixels_.color; }
  const Plane& alpha() const { return pixels_.alpha; }
  // The alpha of the group's own content, if it has a backdrop, and its shape, if that is kept.
  const Plane& group_alpha() const { return group_alpha_; }
  const Plane& shape() const { return shape_; }

  // Must precede drawing in `area`, which lies within the limits. It may move the pixels.
  void Touch(const IntRect& area) {
    if (!color().bounds().Contains(area)) Grow(area);
    drawn_ = drawn_.Union(area);
  }
  void ForgetDrawn() { drawn_ = {}; }
  // All of the layer, drawn on or not.
  Pixmap TakePixels();

 private:
  void Grow(const IntRect& area);

  PixelFormat format_;
  IntRect limits_;
  IntRect drawn_;
  MemoryBudget* budget_ = nullptr;
  Kind kind_;
  Pixmap pixels_;
  Plane group_alpha_;
  Plane shape_;
};

}  // namespace zolf::vexel
