#include "graphics/flatten/spot_plates.h"

#include <charconv>
#include <cstdio>
#include <string>

#include "graphics/model/calculator.h"
#include "graphics/model/color_converter.h"
#include "graphics/model/function.h"
#include "runtime/error.h"

namespace zolf::vexel {
namespace {

constexpr std::string_view kGrayInks[] = {"Black"};
constexpr std::string_view kRgbInks[] = {"Cyan", "Magenta", "Yellow"};

std::span<const std::string_view> ProcessInks(ColorFamily family) {
  switch (family) {
    case ColorFamily::kGray:
      return kGrayInks;
    case ColorFamily::kRgb:
      return kRgbInks;
    case ColorFamily::kCmyk:
      return kProcessInks;
    default:
      Raise(kErrBadParameter);
  }
}

void Append(std::string& program, double value) {
  // As "%.5g", with a point whatever the host's locale.
  char text[32];
  char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 5).ptr;
  program.append(text, end);
  program += ' ';
}

// Copies input `input` (counted from the bottom of `count`) to the top, with `above` values
// on the stack over the inputs.
void Fetch(std::string& program, int count, int input, int above) {
  Append(program, count - 1 - input + above);
  program += "index ";
}

// A calculator program of `process` + spot tints that gives the blending space's colour. Each
// output is what passes through every ink: for CMYK, 1 - (1 - p) x the product of (1 - t x a);
// for light (gray, RGB), (1 - p) x the product of (1 - t x (1 - a)), where a is the spot's full
// colour in that component.
std::string TintProgram(bool inks, int process, const Vector<Components>& full) {
  const int count = process + static_cast<int>(full.size());
  std::string program = "{ ";
  for (int k = 0; k < process; ++k) {
    program += "1 ";
    Fetch(program, count, k, k + 1);
    program += "sub ";
    for (size_t i = 0; i < full.size(); ++i) {
      const double share = inks ? full[i][k] : 1.0 - full[i][k];
      if (share <= 0) continue;
      program += "1 ";
      Fetch(program, count, process + static_cast<int>(i), k + 2);
      Append(program, share);
      program += "mul sub mul ";
    }
    if (inks) program += "1 exch sub ";
  }
  // The outputs go under the inputs, which are then dropped.
  Append(program, count + process);
  Append(program, process);
  program += "roll ";
  for (int i = 0; i < count; ++i) program += "pop ";
  return program + "}";
}

}  // namespace

Ref<const ColorSpace> SpotPlateSpace(const Ref<const ColorSpace>& blending,
                                     std::span<const Ref<const ColorSpace>> spots) {
  Require(blending && blending->IsProcess(), kErrBadParameter);
  const std::span<const std::string_view> process = ProcessInks(blending->family());
  const int count = static_cast<int>(process.size() + spots.size());
  Require(count <= Function::kMaxValues, kErrLimitExceeded);
  Vector<String> colorants(process.begin(), process.end());
  Vector<Components> full;
  for (const Ref<const ColorSpace>& spot : spots) {
    Require(spot && spot->family() == ColorFamily::kSeparation, kErrBadParameter);
    colorants.push_back(spot->colorants()[0]);
    const float tint = 1;
    Components color{};
    ConvertOneColor(spot, &tint, blending, color.data());
    full.push_back(color);
  }
  const bool inks = blending->family() == ColorFamily::kCmyk;
  std::optional<CalculatorProgram> program =
      CalculatorProgram::Parse(TintProgram(inks, static_cast<int>(process.size()), full));
  Require(program.has_value(), kErrInternal);
  const Ref<const Function> tint = Function::Make(
      Vector<Interval>(count), Vector<Interval>(process.size()), std::move(*program));
  Require(tint, kErrInternal);
  DeviceNAttributes attributes;
  attributes.colorants.assign(spots.begin(), spots.end());
  const Ref<const ColorSpace> space =
      ColorSpace::DeviceN(std::move(colorants), blending, tint, std::move(attributes));
  Require(space, kErrInternal);
  return space;
}

void ToPlateSamples(const ColorSpace& blending, int spot_count, std::span<uint8_t> pixels) {
  if (blending.family() == ColorFamily::kCmyk) return;
  const size_t process = static_cast<size_t>(blending.components());
  const size_t channels = process + static_cast<size_t>(spot_count);
  for (size_t at = 0; at + channels <= pixels.size(); at += channels) {
    for (size_t c = 0; c < process; ++c)
      pixels[at + c] = static_cast<uint8_t>(255 - pixels[at + c]);
  }
}

}  // namespace zolf::vexel
