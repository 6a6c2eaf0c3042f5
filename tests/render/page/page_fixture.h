// A fixture that draws a small page through the public call, and names the colours of its pixels.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "document/pages/page.h"
#include "fonts/font_document.h"
#include "render/page/blending_space.h"
#include "zolf/draw.h"

namespace zolf::test {

constexpr KSFixed Fixed(int value) { return value * kKSFixedOne; }

// "left bottom right top", in whole units.
inline std::string Edges(const KSFixedRect& box) {
  std::string text;
  for (const KSFixed edge : {box.left, box.bottom, box.right, box.top}) {
    text += (text.empty() ? "" : " ") + std::to_string((edge + kKSFixedHalf) / kKSFixedOne);
  }
  return text;
}

class PageTest : public FontDocument {
 protected:
  static constexpr int kSide = 40;
  static constexpr KSFixedMatrix kIdentity = {kKSFixedOne, 0, 0, kKSFixedOne, 0, 0};
  static constexpr KSFixedRect kWholePage = {0, Fixed(kSide), Fixed(kSide), 0};
  static constexpr uint8_t kUntouched = 128;  // which reads as "222"
  using Codes = std::vector<KSErrorCode>;

  void SetUp() override { PDPrefSetBlendInWorkingRGB(1); }
  void TearDown() override { page = {}; }

  static std::string Stream(const std::string& entries, const std::string& data) {
    return StreamObject(AsBytes(data), entries);
  }
  static std::string Form(const std::string& data, const std::string& entries = "") {
    return Stream("/Subtype/Form/BBox[0 0 10 10]" + entries, data);
  }

  // `entries` are the page's; the objects are numbered from 1.
  void MakePage(const std::string& content, const std::string& entries = "",
                std::vector<std::string> objects = {}, const std::string& catalog = "") {
    objects.push_back(Stream("", content));
    Open(objects, {"/Contents " + std::to_string(objects.size()) + " 0 R" + entries}, catalog);
    page = SmartPDPage(doc, 0);
    PDPageSetMediaBox(page, kWholePage);
  }

  CosObj Object(uint32_t number) { return CosDocGetObjByIDInTable(doc->cos, number); }

  // A pixel to the unit, so that pixels are found by their place in user space.
  KSErrorCode Draw(PDPageDrawFlags flags = kPDDrawErase | kPDDrawAnnots,
                   KSAtom space = atoms::DeviceRGB) {
    Clear(space == atoms::DeviceCMYK ? 4 : 3);
    return Try([&] {
      PDPageDrawContentsToMemory(page, flags, &matrix, update, 0, space, 8, &kWholePage,
                                 pixels.data(), static_cast<int32_t>(pixels.size()), cancel, this);
    });
  }

  void Clear(int bytes_per_pixel) {
    channels = bytes_per_pixel;
    pixels.assign(kSide * kSide * channels, kUntouched);
  }

  // A host's surface over the pixels, cleared.
  PDSurface Surface(PDSurfaceFormat format, int bytes_per_pixel) {
    Clear(bytes_per_pixel);
    return {format, kSide, kSide, kSide * bytes_per_pixel, pixels.data()};
  }

  // A digit from 0 to 4 for each channel of each point: in RGB, "400" is red.
  std::string ColorsAt(std::initializer_list<std::pair<int, int>> points) const {
    std::string text;
    for (const auto& [x, y] : points) {
      if (!text.empty()) text += ' ';
      for (int c = 0; c < channels; ++c) {
        text += static_cast<char>('0' + (pixels[(y * kSide + x) * channels + c] + 32) / 64);
      }
    }
    return text;
  }

  SmartPDPage page;
  KSFixedMatrix matrix = kIdentity;
  const KSFixedRect* update = nullptr;
  KSCancelProc cancel = nullptr;
  std::vector<uint8_t> pixels;
  int channels = 3;
};

}  // namespace zolf::test
