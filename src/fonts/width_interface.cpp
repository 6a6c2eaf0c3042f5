/*
 * Gives plug-ins a font's widths through a table of plain functions. Each measuring procedure goes
 * through MeasureNext, which decodes one character, moves the caller's cursor past it and passes
 * it to a width function; the result is then brought to fixed-point precision. PDFontAcquireWidths
 * makes the handle that they all work on, and Release ends it.
 */
#include "fonts/width_interface.h"

#include <cmath>
#include <functional>

#include "cmap/run_encoder.h"
#include "fonts/widths.h"
#include "runtime/error.h"
#include "values/geometry/fixed.h"

namespace zolf {
namespace {

// Callers hold only the base. It has no virtual destructor, so Release must cast back to this type
// for the reference to be dropped. That reference keeps the widths alive when the font lets go of
// its own.
struct WidthHandle : _t_PDWidth, KSAlloc {
  Ref<FontWidths> widths;
};

// Takes one code off the caller's text, and gives what `measure` makes of it.
template <typename Measure>
auto MeasureNext(_t_PDWidth* handle, const uint8_t** text, int32_t* left, Measure measure) {
  return Guard([&] {
    Require(handle && text && left && *text && *left > 0);
    const FontWidths& widths = *static_cast<WidthHandle*>(handle)->widths;
    ByteSpan rest = BufferOf(*text, *left);
    // Next shortens only the local `rest`. The caller's cursor moves afterwards, so a code that
    // fails to decode leaves both values as they were.
    const PDFontChar character = widths.Next(rest);
    *text += character.length;
    *left -= character.length;
    return measure(widths, character);
  });
}

// Hosts get the widths as the fixed-point numbers that the width object keeps, whichever form
// they ask for, so that every answer agrees with the fixed one.
float AsKept(float value) { return static_cast<float>(KSFixedToDouble(KSDoubleToFixed(value))); }

float FloatWidth(_t_PDWidth* handle, const uint8_t** text, int32_t* left) {
  return AsKept(MeasureNext(handle, text, left, std::mem_fn(&FontWidths::Advance)));
}

float HorizontalWidth(_t_PDWidth* handle, const uint8_t** text, int32_t* left) {
  return AsKept(MeasureNext(handle, text, left, std::mem_fn(&FontWidths::Width)));
}

KSFixed FixedWidth(_t_PDWidth* handle, const uint8_t** text, int32_t* left) {
  return KSDoubleToFixed(FloatWidth(handle, text, left));
}

// A width of 0.5 is 32768 in fixed point and comes out as 500.
int32_t Thousandths(_t_PDWidth* handle, const uint8_t** text, int32_t* left) {
  return WidthInThousandths(FloatWidth(handle, text, left));
}

VerticalMetrics NextVertical(_t_PDWidth* handle, const uint8_t** text, int32_t* left) {
  return MeasureNext(handle, text, left, [](const FontWidths& widths, PDFontChar character) {
    // The test is for a Type 0 font, not for vertical writing: one that is written horizontally
    // still reports its vertical metrics.
    return widths.is_composite() ? widths.Vertical(character)
                                 : VerticalMetrics{widths.Width(character), {}};
  });
}

void FloatVertical(_t_PDWidth* handle, const uint8_t** text, int32_t* left, float* displacement,
                   KSFloatPoint* position) {
  const VerticalMetrics metrics = NextVertical(handle, text, left);
  // Either result may be null, but the code is consumed all the same.
  if (displacement) *displacement = AsKept(metrics.displacement);
  if (position) *position = {AsKept(metrics.position.x), AsKept(metrics.position.y)};
}

void FixedVertical(_t_PDWidth* handle, const uint8_t** text, int32_t* left, KSFixed* displacement,
                   KSFixedPoint* position) {
  const VerticalMetrics metrics = NextVertical(handle, text, left);
  if (displacement) *displacement = KSDoubleToFixed(metrics.displacement);
  if (position)
    *position = {KSDoubleToFixed(metrics.position.x), KSDoubleToFixed(metrics.position.y)};
}

void Release(_t_PDWidth* handle) { delete static_cast<WidthHandle*>(handle); }

// The order must match the members of PDWidthProcs. FloatWidth and HorizontalWidth have the same
// signature, so the compiler would not notice if they were swapped.
constexpr PDWidthProcs kWidthProcs = {Thousandths,   FixedWidth,    FloatWidth, HorizontalWidth,
                                      FixedVertical, FloatVertical, Release};

}  // namespace

_t_PDWidth* PDFontAcquireWidths(PDFont font) {
  Ref<FontWidths> widths = PDFontGetFontWidths(&PDFontValidate(font));
  return new WidthHandle{{&kWidthProcs}, {}, std::move(widths)};
}

}  // namespace zolf
