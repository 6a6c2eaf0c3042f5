// A fixture that makes a page of a content stream, draws it, and names the colours of its pixels.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "document/pages/page.h"
#include "fonts/font_document.h"
#include "graphics/ports/raster_port.h"
#include "render/interpreter/drawing.h"

namespace zolf::test {

class ContentTest : public FontDocument {
 protected:
  static constexpr int kSide = 100;
  using Codes = std::vector<KSErrorCode>;

  static std::string Stream(const std::string& entries, const std::string& data) {
    return StreamObject(AsBytes(data), entries);
  }
  static std::string Form(const std::string& entries, const std::string& data) {
    return Stream("/Subtype/Form/BBox[0 0 100 100]" + entries, data);
  }

  // The objects are numbered from 1. The font /F is Courier, whose glyphs are 0.6 wide.
  void MakePage(const std::string& content, const std::string& resources = "",
                std::vector<std::string> objects = {}, const std::string& catalog = "") {
    const std::string courier = "/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Courier>>>>";
    const bool has_fonts = resources.find("/Font<<") != std::string::npos;
    objects.push_back(Stream("", content));
    Open(objects,
         {"/Contents " + std::to_string(objects.size()) + " 0 R/Resources<<" +
          (has_fonts ? "" : courier) + resources + ">>"},
         catalog);
    reports.clear();
    details.clear();
    params = {.doc = doc, .content = SmartPDPage(doc, 0)->dict};
    params.report_error = [this](KSErrorCode code, const char* detail) {
      reports.push_back(code);
      details.emplace_back(detail ? detail : "");
    };
  }

  // White, with a pixel to the unit.
  Ref<vexel::RasterPort> NewPort() {
    port_.reset();
    pixels_.assign(kSide * kSide * 3, 255);
    return port_ = vexel::RasterPort::Make({.pixels = pixels_.data(),
                                            .row_bytes = kSide * 3,
                                            .bounds = {0, 0, kSide, kSide},
                                            .color_space = vexel::ColorSpace::DeviceRgb()});
  }

  KSErrorCode Draw() {
    NewPort();
    const KSErrorCode error = Try([&] { summary = DrawContent(params, *port_); });
    EXPECT_EQ(port_->open_groups(), 0);
    return error;
  }
  KSErrorCode Draw(const std::string& content, const std::string& resources = "",
                   std::vector<std::string> objects = {}) {
    MakePage(content, resources, std::move(objects));
    return Draw();
  }

  // Three digits for each point, with 0 for no light and 4 for full light: "400" is red.
  std::string ColorsAt(std::initializer_list<std::pair<int, int>> points) {
    port_->Flush();
    std::string text;
    for (const auto& [x, y] : points) {
      if (!text.empty()) text += ' ';
      for (int i = 0; i < 3; ++i) text += char('0' + (pixels_[(y * kSide + x) * 3 + i] + 32) / 64);
    }
    return text;
  }

  int CountPixels(const std::string& color, vexel::IntRect box = {0, 0, kSide, kSide}) {
    int count = 0;
    for (int y = box.y0; y < box.y1; ++y) {
      for (int x = box.x0; x < box.x1; ++x) count += ColorsAt({{x, y}}) == color;
    }
    return count;
  }

  // The pixels of the last port, once what it holds is composited.
  const std::vector<uint8_t>& Pixels() {
    port_->Flush();
    return pixels_;
  }

  ContentParams params;
  RunSummary summary;
  // What the drawing reported, and the detail of each report ("" for none).
  Codes reports;
  std::vector<std::string> details;

 private:
  std::vector<uint8_t> pixels_;
  Ref<vexel::RasterPort> port_;
};

}  // namespace zolf::test
