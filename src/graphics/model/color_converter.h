// Conversion of single colours and rows of pixels between colour spaces (ISO 32000-1, 10.2-10.3).
#pragma once

#include "graphics/model/color_space.h"

namespace zolf::vexel {

struct ConversionOptions {
  Intent intent = Intent::kRelativeColorimetric;
  bool black_point_compensation = true;
  // Used from DeviceRGB to DeviceCMYK only. Without them all gray becomes black ink.
  Ref<const Function> black_generation;
  Ref<const Function> undercolor_removal;
};

// A device colour keeps its numbers in any space of its own family; elsewhere DeviceRGB means sRGB
// and DeviceCMYK the default press, and DeviceGray stays neutral (in CMYK, black ink alone).
// Making a converter is cheap, because the colour engine caches its transforms. One thread at a
// time may use it.
class ColorConverter {
 public:
  // `destination` is a gray, RGB, CMYK or Lab space; anything else raises kErrBadParameter.
  ColorConverter(Ref<const ColorSpace> source, Ref<const ColorSpace> destination,
                 ConversionOptions options = {});

  // Whether colours come out as they went in.
  bool IsIdentity() const;

  // Components outside their range are clamped.
  void Convert(const float* source, float* destination) const;
  // Interleaved pixels of a byte for each component, 0 to 255 spanning the component's range; an
  // index is its own byte. The rows must not overlap.
  void ConvertRow(const uint8_t* source, uint8_t* destination, size_t count);

 private:
  // How a colour of the innermost source space becomes one of the destination.
  enum class Route : uint8_t { kCopy, kFormula, kEngine };

  void ChooseRoute();
  void ConvertByFormula(const float* source, float* destination) const;
  void ConvertPixel(const uint8_t* source, uint8_t* destination) const;
  void ConvertRowByTable(const uint8_t* source, uint8_t* destination, size_t count);
  void ConvertRowByMemo(const uint8_t* source, uint8_t* destination, size_t count);
  void ConvertLabRow(const uint8_t* source, uint8_t* destination, size_t count);

  Ref<const ColorSpace> source_;
  Ref<const ColorSpace> destination_;
  ConversionOptions options_;
  const ColorSpace* innermost_;
  Route route_ = Route::kCopy;
  Ref<const kce::Transform> transform_;
  Bytes memo_;
};

// Converts one colour without keeping the converter.
void ConvertOneColor(const Ref<const ColorSpace>& source, const float* color,
                     const Ref<const ColorSpace>& destination, float* result,
                     const ConversionOptions& options = {});

}  // namespace zolf::vexel
