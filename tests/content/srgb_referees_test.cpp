// The sRGB value of a colour agrees with what the referees draw for a page filled with it.

#include <algorithm>
#include <cstdlib>
#include <string>

#include "color/profile.h"
#include "content/fixtures.h"
#include "zolf/content_color_spaces.h"

namespace zolf::test {
namespace {

// One colour to try: it is painted as a cell of the page, converted by the library, and the two
// results are compared.
struct Cell {
  const char* space;  // a resource's value: a name, or an array that may refer to objects 5 on
  // One number for each component, as the scn operator takes them: a table index for Indexed, a
  // lightness up to 100 for Lab. There may be at most 8, the size of the array the test copies
  // them into.
  std::vector<double> values;
  bool device_n = false;  // the values go in a DeviceN colour object as well
};

// Objects from 5: the sRGB, gray and press profiles, then functions.
const Cell kCells[] = {
    {"/DeviceGray", {0.3}},
    {"/DeviceRGB", {0.2, 0.5, 0.8}},
    {"/DeviceCMYK", {0.7, 0.2, 0.1, 0.05}},
    {"/DeviceCMYK", {0.1, 0.8, 0.3, 0.1}},
    {"[/CalGray<</WhitePoint[0.9505 1 1.089]/Gamma 2.2>>]", {0.4}},
    {"[/CalRGB<</WhitePoint[0.9505 1 1.089]/Gamma[1.8 1.8 1.8]"
     "/Matrix[0.4124 0.2126 0.0193 0.3576 0.7152 0.1192 0.1805 0.0722 0.9505]>>]",
     {0.3, 0.6, 0.2}},
    {"[/Lab<</WhitePoint[0.9505 1 1.089]/Range[-100 100 -100 100]>>]", {60, 20, -30}},
    {"[/ICCBased 5 0 R]", {0.25, 0.5, 0.75}},
    {"[/ICCBased 6 0 R]", {0.6}},
    {"[/ICCBased 7 0 R]", {0.5, 0.1, 0.2, 0.1}},
    {"[/Indexed/DeviceGray 1<20c0>]", {1}},
    {"[/Indexed/DeviceRGB 1<000000 3080e0>]", {1}},
    {"[/Indexed/DeviceCMYK 1<00000000 a0204010>]", {1}},
    {"[/Indexed[/CalGray<</WhitePoint[0.9505 1 1.089]/Gamma 2.2>>] 1<00 70>]", {1}},
    {"[/Indexed[/CalRGB<</WhitePoint[0.9505 1 1.089]/Gamma[1.8 1.8 1.8]"
     "/Matrix[0.4124 0.2126 0.0193 0.3576 0.7152 0.1192 0.1805 0.0722 0.9505]>>] 1<000000 40a060>]",
     {1}},
    {"[/Indexed[/Lab<</WhitePoint[0.9505 1 1.089]>>] 1<000000 a0a060>]", {1}},
    {"[/Indexed[/ICCBased 5 0 R] 1<000000 c04080>]", {1}},
    {"[/Separation/Spot/DeviceCMYK 8 0 R]", {0.8}},
    {"[/Separation/Spot/DeviceRGB 9 0 R]", {0.6}},
    {"[/Separation/Spot/DeviceGray<</FunctionType 2/Domain[0 1]/C0[1]/C1[0.2]/N 1>>]", {0.5}},
    {"[/Separation/Spot[/ICCBased 5 0 R]9 0 R]", {0.7}},
    {"[/Separation/Spot[/CalGray<</WhitePoint[0.9505 1 1.089]/Gamma 2.2>>]"
     "<</FunctionType 2/Domain[0 1]/C0[1]/C1[0]/N 1>>]",
     {0.3}},
    {"[/Separation/Spot[/Lab<</WhitePoint[0.9505 1 1.089]>>]"
     "<</FunctionType 2/Domain[0 1]/C0[100 0 0]/C1[40 50 20]/N 1>>]",
     {1}},
    {"[/DeviceN[/Cyan/Magenta]/DeviceCMYK 10 0 R]", {0.3, 0.6}, true},
    {"[/DeviceN[/A/B/C]/DeviceRGB 11 0 R]", {0.9, 0.4, 0.1}, true},
};

std::string Hex(ByteSpan bytes) {
  std::string text;
  for (uint8_t byte : bytes) {
    text += "0123456789abcdef"[byte >> 4];
    text += "0123456789abcdef"[byte & 15];
  }
  return text;
}

// ASCIIHexDecode data ends with ">", which Hex does not write, so it is added here. /N has to be
// the number of channels in the profile.
std::string ProfileObject(const Ref<const kce::Profile>& profile) {
  return StreamObject("/N " + std::to_string(profile->channels()) + "/Filter/ASCIIHexDecode",
                      Hex(profile->Data()) + ">");
}

// The side of a cell in points, and in pixels too at 72 dots per inch. CellsPdf also writes 10
// directly for the rectangles and the page height, so these have to change together.
constexpr int kCell = 10;

// The page, with one cell for each colour, left to right.
std::string CellsPdf() {
  const int count = static_cast<int>(std::size(kCells));
  std::string content, names;
  for (int i = 0; i < count; ++i) {
    std::string values;
    // std::to_string writes plain decimals without an exponent, which PDF numbers do not allow.
    for (double value : kCells[i].values) values += std::to_string(value) + " ";
    content += "/C" + std::to_string(i) + " cs " + values + "scn " + std::to_string(i * kCell) +
               " 0 10 10 re f\n";
    // Nothing separates the name from its value, so a space has to begin with "/" or "[", as these
    // end the name before them.
    names += "/C" + std::to_string(i) + kCells[i].space;
  }
  // Objects are numbered by position from 1: profiles are 5 to 7 and functions 8 to 11. kCells
  // refers to these numbers, so a new object belongs at the end. In function 10, "{0 0}" keeps the
  // two inputs as cyan and magenta and adds zeros for yellow and black; the empty program of 11
  // passes its three inputs on as RGB.
  return MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 " + std::to_string(count * kCell) +
          " 10]/Contents 4 0 R/Resources<</ColorSpace<<" + names + ">>>>>>",
      StreamObject("", content),
      ProfileObject(kce::Profile::Srgb()),
      ProfileObject(kce::Profile::SrgbGray()),
      ProfileObject(kce::Profile::Press()),
      "<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0.1 0.9 0.2 0]/N 1>>",
      "<</FunctionType 2/Domain[0 1]/C0[1 1 1]/C1[0.9 0.3 0.1]/N 1>>",
      StreamObject("/FunctionType 4/Domain[0 1 0 1]/Range[0 1 0 1 0 1 0 1]", "{0 0}"),
      StreamObject("/FunctionType 4/Domain[0 1 0 1 0 1]/Range[0 1 0 1 0 1]", "{}"),
  });
}

// The pixels of a binary PPM.
struct Picture {
  // Both stay 0 when the data is not a binary PPM, for instance when a tool gave no output. The
  // width assertions in the test then stop it before a pixel is read.
  int width = 0, height = 0;
  std::string pixels;

  explicit Picture(const std::string& ppm) {
    size_t at = 0;
    // Gives the next word of the header. It loops because white space and further comments may
    // follow a comment.
    auto field = [&] {
      for (;;) {
        while (at < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[at]))) ++at;
        if (at >= ppm.size() || ppm[at] != '#') break;
        at = ppm.find('\n', at);  // a comment, as Ghostscript writes one
      }
      const size_t start = at;
      while (at < ppm.size() && !std::isspace(static_cast<unsigned char>(ppm[at]))) ++at;
      return ppm.substr(start, at - start);
    };
    if (field() != "P6") return;
    width = std::atoi(field().c_str());
    height = std::atoi(field().c_str());
    // The largest sample value is read just to step over it. At expects one byte for each sample.
    field();
    // One white space character ends the header and the pixels follow at once. Skipping more would
    // swallow samples whose value happens to be 10 or 32.
    pixels = ppm.substr(at + 1);
  }
  // In a picture 20 wide, channel 1 of pixel (5, 5) is byte (5 * 20 + 5) * 3 + 1 = 316. The cast
  // keeps bytes above 127 from turning negative where char is signed. The position is not checked,
  // so x and y must lie inside the picture.
  int At(int x, int y, int channel) const {
    return static_cast<uint8_t>(pixels[(static_cast<size_t>(y) * width + x) * 3 + channel]);
  }
};

class SrgbReferees : public ContentTest {};

// Needs pdftoppm and gs on the machine. A colour has to agree with one of them, not with both.
TEST_F(SrgbReferees, ColoursAgreeWithTheNearerReferee) {
  const std::string path = Write(CellsPdf());
  const Picture poppler(RunCommand("pdftoppm -r 72 " + path).output);
  const Picture ghostscript(RunCommand("gs -q -dSAFER -sDEVICE=ppmraw -r72 -o - " + path).output);
  const int count = static_cast<int>(std::size(kCells));
  ASSERT_EQ(poppler.width, count * kCell);
  ASSERT_EQ(ghostscript.width, count * kCell);

  const PDDoc doc = OpenPath(path);
  // The spaces come from the very file that the tools have drawn, under the same names, so index i
  // means the same colour on both sides.
  const CosDict spaces =
      CosDict(CosDocGetObjByID(doc->cos, 3)).FindDict(atoms::Resources).FindDict(atoms::ColorSpace);
  for (int i = 0; i < count; ++i) {
    const Cell& cell = kCells[i];
    const CosValue cos = spaces.Get(KSAtomFromString(("C" + std::to_string(i)).c_str()));
    const CosObj obj = cos;
    // The resources hold a device space as a bare name and the others as arrays, and each form has
    // its own create call.
    const PDEColorSpace space = cos.IsName() ? PDEColorSpaceCreateFromName(*cos.AsName())
                                             : PDEColorSpaceCreateFromCosObj(&obj);
    PDEColorSpec spec = {space, {}};
    // The values are kept twice, because a DeviceN colour object is built from a plain array.
    // Components that a cell does not give stay 0.
    KSFixed fixed[8] = {};
    for (size_t k = 0; k < cell.values.size(); ++k) {
      fixed[k] = FloatToKSFixed(static_cast<float>(cell.values[k]));
      spec.value.color[k] = fixed[k];
    }
    PDEDeviceNColors colors =
        cell.device_n ? PDEDeviceNColorsCreate(fixed, static_cast<int32_t>(cell.values.size()))
                      : nullptr;
    spec.value.color_obj = reinterpret_cast<PDEObject>(colors);
    KSFixed rgb[3] = {};
    PDEColorSpecTosRGBValues(&spec, &rgb[0], &rgb[1], &rgb[2]);
    int ours[3];
    // From 16.16 to 0 to 255, with 0x8000 added to round to the nearest. For 0.5, 32768 * 255 +
    // 32768 is 8388608, and shifted by 16 that gives 128.
    for (int c = 0; c < 3; ++c) ours[c] = (rgb[c] * 255 + 0x8000) >> 16;
    auto distance = [&](const Picture& picture) {
      int worst = 0;
      for (int c = 0; c < 3; ++c) {
        // Samples the middle of the cell, away from its neighbours, and keeps the largest
        // difference of the three channels.
        worst = std::max(worst, std::abs(picture.At(i * kCell + 5, 5, c) - ours[c]));
      }
      return worst;
    };
    // Distances of 9 and 3 pass, since the smaller one is within 4 steps.
    EXPECT_LE(std::min(distance(poppler), distance(ghostscript)), 4)
        << cell.space << ": ours " << ours[0] << " " << ours[1] << " " << ours[2] << ", poppler "
        << poppler.At(i * kCell + 5, 5, 0) << " " << poppler.At(i * kCell + 5, 5, 1) << " "
        << poppler.At(i * kCell + 5, 5, 2) << ", gs " << ghostscript.At(i * kCell + 5, 5, 0) << " "
        << ghostscript.At(i * kCell + 5, 5, 1) << " " << ghostscript.At(i * kCell + 5, 5, 2);
    // The loop owns both objects it created; the colour object exists for DeviceN cells only.
    if (colors) PDERelease(reinterpret_cast<PDEObject>(colors));
    PDERelease(reinterpret_cast<PDEObject>(space));
  }
}

}  // namespace
}  // namespace zolf::test
