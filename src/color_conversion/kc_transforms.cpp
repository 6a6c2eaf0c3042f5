// Transforms of the colour interface, over the colour engine's process cache.

#include <algorithm>
#include <array>
#include <cmath>

#include "color/engine_options.h"
#include "color_conversion/handles.h"
#include "color_conversion/table_only_entries.h"

using namespace zolf;
using namespace zolf::color_interface;

namespace {

// Length of the two pixel buffers in KCApplyTransform. ReadPixel writes as many floats as the
// source profile has channels, so this must not be less than the channel count of a profile used
// there.
constexpr int kMaxChannels = 4;

// Bytes become 0 to 1, except in Lab, where component 0 spans 0 to 100 (255 / 2.55) and the other
// two are offset by 128, so byte 128 is 0 and byte 0 is -128.
float FromByte(uint8_t value, int component, bool lab) {
  if (!lab) return value / 255.0f;
  return component == 0 ? value / 2.55f : value - 128.0f;
}

// The inverse of FromByte, rounded to nearest. The clamp comes before the cast so that values out
// of range saturate instead of wrapping: a Lab component of 200 gives 328 and is stored as 255.
uint8_t ToByte(float value, int component, bool lab) {
  const float scaled = !lab ? value * 255 : component == 0 ? value * 2.55f : value + 128;
  return static_cast<uint8_t>(std::lround(std::clamp(scaled, 0.0f, 255.0f)));
}

// One pixel into floats from either format.
void ReadPixel(const void* pixels, size_t index, uint32_t format, int channels, bool lab,
               float* color) {
  // Floats are copied unscaled, so a caller's float pixels must already be in the units FromByte
  // yields, such as 0 to 100 for the first Lab component.
  if (format == kKCPixelFloat) {
    std::copy_n(static_cast<const float*>(pixels) + index * channels, channels, color);
    return;
  }
  const uint8_t* bytes = static_cast<const uint8_t*>(pixels) + index * channels;
  for (int i = 0; i < channels; ++i) color[i] = FromByte(bytes[i], i, lab);
}

void WritePixel(void* pixels, size_t index, uint32_t format, int channels, bool lab,
                const float* color) {
  if (format == kKCPixelFloat) {
    std::copy_n(color, channels, static_cast<float*>(pixels) + index * channels);
    return;
  }
  uint8_t* bytes = static_cast<uint8_t*>(pixels) + index * channels;
  for (int i = 0; i < channels; ++i) bytes[i] = ToByte(color[i], i, lab);
}

}  // namespace

// *transform is written only once linking has succeeded; on the error returns the caller's handle
// keeps its old value.
KCResult KCMakeColorTransform(KCETransform* transform, KCEProfile source, KCEProfile destination,
                              uint32_t intent) {
  return Run([&]() -> KCResult {
    const auto* from = Object<const kce::Profile>(source);
    const auto* to = Object<const kce::Profile>(destination);
    // The upper bound on intent is tested before the cast to kce::Intent below, so no larger
    // number reaches the engine.
    if (!transform || !from || !to || intent > kKCIntentAbsoluteColorimetric)
      return kKCErrParameter;
    // The black point option is read here, when the transform is made; KCApplyTransform does not
    // look at it again.
    const kce::TransformOptions options{
        .intent = static_cast<kce::Intent>(intent),
        .black_point_compensation = kce::BlackPointCompensationOption() != 0};
    auto linked = kce::Transform::Get(Ref(from), Ref(to), options);
    if (!linked) return kKCErrCannotLink;
    auto made = MakeRef<TransformObject>();
    // Spaces and channel counts are kept beside the linked transform because KCApplyTransform
    // needs them to step through the pixels and to pick the Lab byte scaling.
    made->transform = std::move(linked);
    made->source_space = from->space();
    made->destination_space = to->space();
    made->source_channels = from->channels();
    made->destination_channels = to->channels();
    *transform = GiveOut<KCETransform>(std::move(made));
    return kKCNoError;
  });
}

KCResult KCApplyTransform(KCETransform transform, const void* source, void* destination,
                          uint32_t count, uint32_t source_format, uint32_t destination_format) {
  return Run([&]() -> KCResult {
    const auto* object = Object<const TransformObject>(transform);
    const auto is_format = [](uint32_t format) {
      return format == kKCPixel8 || format == kKCPixelFloat;
    };
    if (!object || !is_format(source_format) || !is_format(destination_format))
      return kKCErrParameter;
    // An empty run succeeds before the buffers are looked at, so both may be null when count is 0;
    // the handle and the formats must still be valid.
    if (count == 0) return kKCNoError;
    if (!source || !destination) return kKCErrParameter;
    // Bytes to bytes go to the engine as one row. Any other pair of formats takes the loop below,
    // which passes each pixel through floats.
    if (source_format == kKCPixel8 && destination_format == kKCPixel8) {
      object->transform->ApplyRow(static_cast<const uint8_t*>(source),
                                  static_cast<uint8_t*>(destination), count);
      return kKCNoError;
    }
    const bool source_lab = object->source_space == kce::ProfileSpace::kLab;
    const bool destination_lab = object->destination_space == kce::ProfileSpace::kLab;
    std::array<float, kMaxChannels> in{}, out{};
    // The size_t index makes the offset index * channels a size_t product too, so with 64-bit
    // sizes a large count does not wrap it.
    for (size_t i = 0; i < count; ++i) {
      ReadPixel(source, i, source_format, object->source_channels, source_lab, in.data());
      object->transform->Apply(in.data(), out.data());
      WritePixel(destination, i, destination_format, object->destination_channels, destination_lab,
                 out.data());
    }
    return kKCNoError;
  });
}

KCResult KCUnReferenceTransform(KCETransform transform) {
  return Run([&] { return UnReference<TransformObject>(transform); });
}

KCResult color_interface::KCGetBlackPointCompensationOption(uint32_t* value) {
  if (!value) return kKCErrParameter;
  *value = kce::BlackPointCompensationOption();
  return kKCNoError;
}

KCResult color_interface::KCSetBlackPointCompensationOption(uint32_t value) {
  // The value is handed on unchecked; KCMakeColorTransform takes any nonzero option as on.
  kce::SetBlackPointCompensationOption(value);
  return kKCNoError;
}
