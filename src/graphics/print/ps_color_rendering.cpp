#include "graphics/print/ps_color_rendering.h"

#include <algorithm>
#include <string_view>

#include "color/profile.h"
#include "graphics/model/color_converter.h"
#include "graphics/print/ps_writer.h"

namespace zolf::vexel {
namespace {

constexpr int kGrid = 17;  // samples along each of L*, a* and b*

// XYZ over the white makes LMN; the cube-root encoding and MatrixABC make L*, a* and b*, and
// EncodeABC brings each to 0..1 (L*/100, a*/200 + 0.5, b*/200 + 0.5). The job's CIE-based spaces
// have this white too: PQR adapts nothing.
constexpr std::string_view kToLab =
    "<< /ColorRenderingType 1 /WhitePoint [0.9505 1 1.089]\n"
    " /MatrixPQR [1 0 0 0 1 0 0 0 1] /RangePQR [-0.5 2 -0.5 2 -0.5 2]\n"
    " /TransformPQR [{5 1 roll pop pop pop pop} bind dup dup]\n"
    " /MatrixLMN [1.05208 0 0 0 1 0 0 0 0.91827]\n"
    " /EncodeLMN [{dup 0.008856 le {7.787 mul 0.137931 add} {0.333333 exp} ifelse} bind dup"
    " dup] /RangeLMN [0 1 0 1 0 1]\n"
    " /MatrixABC [0 2.5 0 1.16 -2.5 1 0 0 -1]\n"
    " /EncodeABC [{0.16 sub} bind {0.5 add} bind {0.5 add} bind] /RangeABC [0 1 0 1 0 1]\n";

// The RenderTable: the colours of the grid's points, a string for each step of L*, in which b*
// runs fastest, and a procedure for each colourant that leaves its value as it is.
void WriteRenderTable(PsWriter& w, const ColorConverter& converter, int outputs) {
  w << " /RenderTable [";
  for (int i = 0; i < 3; ++i) w.Int(kGrid);
  w << "[\n";
  Bytes plane(static_cast<size_t>(kGrid * kGrid * outputs));
  const float step = 1.0f / (kGrid - 1);
  for (int l = 0; l < kGrid; ++l) {
    size_t at = 0;
    for (int a = 0; a < kGrid; ++a) {
      for (int b = 0; b < kGrid; ++b) {
        const float color[3] = {100 * l * step, 200 * a * step - 100, 200 * b * step - 100};
        float out[4] = {};
        converter.Convert(color, out);
        for (int c = 0; c < outputs; ++c) {
          plane[at++] = static_cast<uint8_t>(std::clamp(out[c], 0.0f, 1.0f) * 255 + 0.5f);
        }
      }
    }
    w.HexString(plane) << '\n';
  }
  w << "] ";
  w.Int(outputs);
  for (int c = 0; c < outputs; ++c) w << "{} bind ";
  w << "]";
}

}  // namespace

std::optional<String> ColorRenderingDictionary(const ColorSpace& destination) {
  const ColorFamily family = destination.family();
  if (!destination.profile() || (family != ColorFamily::kGray && family != ColorFamily::kRgb &&
                                 family != ColorFamily::kCmyk)) {
    return std::nullopt;
  }
  const Ref<const kce::Profile> lab =
      kce::Profile::FromCalibration(kce::ProfileSpace::kLab, kce::Calibration{});
  if (!lab) return std::nullopt;
  const ColorConverter converter(ColorSpace::Calibrated(lab), Ref<const ColorSpace>(&destination));
  PsWriter w;
  w << kToLab;
  WriteRenderTable(w, converter, destination.components());
  w << " >>";
  return std::move(w.text());
}

}  // namespace zolf::vexel
