/*
 * Converts colours by first taking them down through the base spaces of the source and then along
 * one route, which the constructor picks once: copying, a device formula or the colour engine.
 * Convert() does this for one colour of floats, and ConvertPixel() wraps it for bytes.
 * ConvertRow() picks the cheapest way for a whole row: a plain copy, a table, the engine itself or
 * a memo of recent pixels. The buffer memo_ serves as table, memo or scratch row; which one
 * depends on the two spaces and the route, so it stays the same for the life of a converter.
 */
#include "graphics/model/color_converter.h"

#include <algorithm>
#include <cstring>

#include "color/catalog.h"
#include "graphics/model/pixel_math.h"
#include "runtime/error.h"

namespace zolf::vexel {
namespace {

using enum ColorFamily;

constexpr Interval kFraction{0, 1};
constexpr int kByteValues = 256;
constexpr size_t kMemoSlots = 4096;

// A space whose numbers mean what those of the device space of its family are taken to mean.
bool IsLikeDevice(const ColorSpace& space) {
  return !space.profile() || space.profile()->looks_like_srgb();
}

Ref<const kce::Profile> ProfileOf(const ColorSpace& space) {
  if (space.profile()) return space.profile();
  if (space.family() == kCmyk) return kce::DefaultCmykProfile();
  return space.family() == kRgb ? kce::Profile::Srgb() : kce::Profile::SrgbGray();
}

// Whether a device formula of ISO 32000-1, 10.3 applies between two different families.
bool HasFormula(const ColorSpace& source, const ColorSpace& destination) {
  // Plain gray goes to black ink alone even when the CMYK space has a profile, so this comes
  // before the tests of the profiles.
  if (source.family() == kGray && destination.family() == kCmyk && !source.profile()) return true;
  if (!IsLikeDevice(source) || !IsLikeDevice(destination)) return false;
  // A source with a profile goes to CMYK through the engine, even if it looks like sRGB.
  if (destination.family() == kCmyk) return !source.profile();
  // Inks are shown as they print, not as their ideal complements.
  return !(source.family() == kCmyk && destination.family() == kRgb);
}

float Luminance(float red, float green, float blue) {
  return 0.3f * red + 0.59f * green + 0.11f * blue;
}

}  // namespace

ColorConverter::ColorConverter(Ref<const ColorSpace> source, Ref<const ColorSpace> destination,
                               ConversionOptions options)
    : source_(std::move(source)),
      destination_(std::move(destination)),
      options_(std::move(options)),
      innermost_(source_.get()) {
  // The loop below follows innermost_, so a null source has to be refused first.
  Require(source_ && destination_ && !destination_->base(), kErrBadParameter);
  while (innermost_->base()) innermost_ = innermost_->base().get();
  ChooseRoute();
}

void ColorConverter::ChooseRoute() {
  const ColorSpace& from = *innermost_;
  const ColorSpace& to = *destination_;
  const bool same_family = from.family() == to.family();
  if (same_family) {
    // Numbers are kept if the source has no profile or one that matches the destination's. If only
    // the source has a profile, CMYK keeps its numbers and other families do so only when the
    // profile looks like sRGB.
    const bool keeps_numbers =
        !from.profile() ||
        (to.profile() ? from.profile()->Matches(*to.profile())
                      : from.family() == kCmyk || from.profile()->looks_like_srgb());
    // route_ is still kCopy from its initializer. The same holds further down when the engine
    // gives no transform within one family.
    if (keeps_numbers) return;
  } else if (HasFormula(from, to)) {
    route_ = Route::kFormula;
    return;
  }
  const kce::TransformOptions options = {options_.intent, options_.black_point_compensation};
  transform_ = kce::Transform::Get(ProfileOf(from), ProfileOf(to), options);
  if (transform_) {
    route_ = Route::kEngine;
  } else if (!same_family) {
    // A profile whose tables are damaged still tells what kind of numbers its colours are.
    route_ = Route::kFormula;
  }
}

// Copying is not enough: an Indexed source over DeviceRGB has the route kCopy, yet its colours
// must still be looked up.
bool ColorConverter::IsIdentity() const { return route_ == Route::kCopy && !source_->base(); }

void ColorConverter::Convert(const float* source, float* destination) const {
  Components color;
  std::copy_n(source, source_->components(), color.begin());
  // Clamps at every level, as a tint transform may give values outside the range of its base. An
  // Indexed space over a Separation takes two steps down.
  for (const ColorSpace* space = source_.get();; space = space->base().get()) {
    for (int c = 0; c < space->components(); ++c) color[c] = space->Range(c).Clamp(color[c]);
    if (space == innermost_) break;
    // ToBase() reads one array while it writes the other, so the input needs a copy of its own.
    const Components outer = color;
    space->ToBase(outer.data(), color.data());
  }
  switch (route_) {
    case Route::kCopy:
      std::copy_n(color.begin(), destination_->components(), destination);
      break;
    case Route::kFormula:
      ConvertByFormula(color.data(), destination);
      break;
    case Route::kEngine:
      transform_->Apply(color.data(), destination);
      break;
  }
}

void ColorConverter::ConvertByFormula(const float* in, float* out) const {
  const ColorFamily from = innermost_->family();
  float rgb[3];
  for (int c = 0; c < 3; ++c) {
    if (from == kCmyk) {
      // Black darkens what the ink lets through: cyan 0.5 with black 0.2 gives red 0.5 * 0.8 =
      // 0.4.
      rgb[c] = (1 - in[c]) * (1 - in[3]);
    } else {
      // For a Lab source only the lightness counts: 50 of 100 gives 0.5 in all three, a neutral
      // gray.
      rgb[c] = from == kRgb ? in[c] : in[0] / innermost_->Range(0).max;
    }
  }
  if (destination_->family() == kRgb) {
    std::copy_n(rgb, 3, out);
  } else if (destination_->family() == kCmyk) {
    // The part that the three complements have in common. For red 0.2, green 0.5 and blue 0.6 it
    // is 0.4, so without functions the inks are 0.4, 0.1 and 0 with black 0.4.
    const float gray = 1 - std::max({rgb[0], rgb[1], rgb[2]});
    const auto apply = [&](const Ref<const Function>& function) {
      // A gray or Lab source skips the functions, so all its gray goes to black and the other inks
      // come out as 0.
      return function && from == kRgb ? function->Evaluate(gray) : gray;
    };
    const float removed = apply(options_.undercolor_removal);
    // The functions may give any number, so the inks are clamped after the subtraction.
    for (int c = 0; c < 3; ++c) out[c] = kFraction.Clamp(1 - rgb[c] - removed);
    out[3] = kFraction.Clamp(apply(options_.black_generation));
  } else {
    // The destination is gray or Lab here. For Lab the zeros make the colour neutral, and the
    // lightness comes from the luminance.
    std::fill_n(out, destination_->components(), 0.f);
    out[0] = destination_->Range(0).At(kFraction.Clamp(Luminance(rgb[0], rgb[1], rgb[2])));
  }
}

void ColorConverter::ConvertRow(const uint8_t* source, uint8_t* destination, size_t count) {
  const bool by_engine = route_ == Route::kEngine && !source_->base() && destination_->IsProcess();
  // The order matters: each test relies on the ones before it having failed. One component has
  // only 256 possible bytes, so a table covers it whatever the route; the memo takes what is left.
  if (IsIdentity()) {
    std::copy_n(source, count * source_->components(), destination);
  } else if (source_->components() == 1) {
    ConvertRowByTable(source, destination, count);
  } else if (by_engine && source_->family() == kLab) {
    ConvertLabRow(source, destination, count);
  } else if (by_engine) {
    transform_->ApplyRow(source, destination, count);
  } else {
    ConvertRowByMemo(source, destination, count);
  }
}

void ColorConverter::ConvertPixel(const uint8_t* source, uint8_t* destination) const {
  Components in, out;
  for (int c = 0; c < source_->components(); ++c) {
    // An index is used as it stands; scaling it to the range would pick another entry.
    in[c] = source_->family() == kIndexed ? source[c] : source_->Range(c).FromByte(source[c]);
  }
  Convert(in.data(), out.data());
  for (int c = 0; c < destination_->components(); ++c) {
    destination[c] = destination_->Range(c).ToByte(out[c]);
  }
}

void ColorConverter::ConvertRowByTable(const uint8_t* source, uint8_t* destination, size_t count) {
  const int outputs = destination_->components();
  // Filled at the first row and then kept, which is right because neither the spaces nor the
  // options change after construction.
  if (memo_.empty()) {
    memo_.resize(kByteValues * outputs);
    for (int i = 0; i < kByteValues; ++i) {
      const auto sample = static_cast<uint8_t>(i);
      ConvertPixel(&sample, &memo_[i * outputs]);
    }
  }
  LookUpPixels(source, count, memo_.data(), outputs, destination);
}

// Tint transforms are slow and pictures repeat their colours, so recent results are remembered.
// A slot is a mark that it is in use, a source pixel and its result.
void ColorConverter::ConvertRowByMemo(const uint8_t* source, uint8_t* destination, size_t count) {
  const int inputs = source_->components();
  const int outputs = destination_->components();
  const size_t slot_size = 1 + inputs + outputs;
  // The size is the same at each call, so results last from one row to the next.
  memo_.resize(kMemoSlots * slot_size);
  for (size_t i = 0; i < count; ++i, source += inputs, destination += outputs) {
    uint32_t hash = 0;
    for (int c = 0; c < inputs; ++c) hash = (hash + source[c]) * 0x9E3779B1u;
    // The upper half of the hash is used because the low bits of a product depend only on the low
    // bits of its factors.
    uint8_t* slot = &memo_[(hash >> 16) % kMemoSlots * slot_size];
    uint8_t* pixel = slot + 1;
    uint8_t* result = pixel + inputs;
    // Different pixels can share a slot, so the whole pixel is compared and a newcomer replaces
    // the old one. The mark is needed because a pixel of zeros would otherwise match an unused
    // slot.
    if (!slot[0] || std::memcmp(pixel, source, inputs) != 0) {
      slot[0] = true;
      std::memcpy(pixel, source, inputs);
      ConvertPixel(source, result);
    }
    std::memcpy(destination, result, outputs);
  }
}

void ColorConverter::ConvertLabRow(const uint8_t* source, uint8_t* destination, size_t count) {
  // The engine reads bytes of a and b as spanning this range, while the source may define another.
  // With -100 to 100, byte 255 means 100 and has to become 228.
  constexpr Interval kEngineRange{-128, 127};
  // The source row is const, so the bytes are changed in a copy.
  memo_.assign(source, source + 3 * count);
  // Starts at 1 because lightness needs no change.
  for (int c = 1; c < 3; ++c) {
    const Interval range = source_->Range(c);
    if (range == kEngineRange) continue;
    for (size_t i = c; i < memo_.size(); i += 3) {
      memo_[i] = kEngineRange.ToByte(range.FromByte(memo_[i]));
    }
  }
  transform_->ApplyRow(memo_.data(), destination, count);
}

void ConvertOneColor(const Ref<const ColorSpace>& source, const float* color,
                     const Ref<const ColorSpace>& destination, float* result,
                     const ConversionOptions& options) {
  ColorConverter(source, destination, options).Convert(color, result);
}

}  // namespace zolf::vexel
