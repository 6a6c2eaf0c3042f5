// The port that writes what it is given as the content of a new PDF page: paths, device colours
// and inks (Separation and DeviceN spaces over a device space), plain images and glyphs (as fonts
// of their outlines, which carry the text), under the clips and matrices of its groups. What it
// cannot write, the flattening port turns into pixels first.
#pragma once

#include <map>
#include <optional>

#include "cos/objects/views.h"
#include "graphics/ports/port.h"

namespace zolf::print {

class PdfPagePort final : public vexel::Port {
 public:
  explicit PdfPagePort(CosDoc doc) : doc_(doc) {}

  vexel::PortType type() const override { return vexel::PortType::kOther; }
  bool WantsText() const override { return true; }

  // Whether the port writes the leaf as it is; the flattening port makes pixels of the others.
  static bool Accepts(const vexel::Leaf& leaf);

  // Makes the page's /Contents and /Resources what was drawn. Call it once, at the end.
  void WriteInto(CosDict page);

 private:
  struct FontChunk {
    CosDict font;
    CosDict char_procs;
    CosArray differences;
    std::map<uint32_t, uint8_t> codes;  // glyph to code
    std::map<uint8_t, std::u16string> text;
    std::map<uint8_t, double> widths;  // advances, in glyph space
    vexel::Rect bbox = vexel::Rect::Nothing();
    std::optional<std::pair<double, double>> metrics;  // ascent and descent, by the font's name
    std::string name;
  };

  bool OnBeginGroup(const vexel::GroupAttributes& attributes) override;
  void OnEndGroup() override;
  void OnDraw(const vexel::Leaf& leaf) override;

  void WritePath(const vexel::Path& path, const vexel::Matrix& matrix = {});
  void WriteColor(const vexel::Paint& paint, bool stroke);
  void WriteMatrix(const vexel::Matrix& matrix);
  void WriteText(const vexel::TextRun& run, const vexel::Matrix& shape_to_page, bool invisible);
  void WriteImage(const vexel::Image& image);
  // A colour space's object: a device space's name, else an array made once for the page.
  CosValue SpaceObject(const vexel::ColorSpace& space);
  // The name under which the page's resources hold the space.
  const std::string& SpaceName(const vexel::ColorSpace& space);
  // Fonts whose glyph space runs down (`flipped`) keep their outlines upright, so that readers
  // of the text find ascent and descent where they are.
  uint8_t CodeOf(const vexel::TextRun& run, size_t index, bool flipped, FontChunk*& chunk);
  FontChunk& NewChunk(uint64_t key);
  // The space around what is drawn now, to the page.
  vexel::Matrix Enclosing() const;

  CosDoc doc_;
  std::string out_;
  CosDict fonts_, xobjects_, color_spaces_;
  struct SpaceEntry {
    Ref<const vexel::ColorSpace> space;  // keeps the key's address unused by another space
    CosValue object;
    std::string name;
  };
  std::map<const vexel::ColorSpace*, SpaceEntry> spaces_;
  std::map<uint64_t, Vector<size_t>> chunks_by_source_;
  Vector<FontChunk> chunks_;
  int images_ = 0;
  int named_spaces_ = 0;
  Vector<vexel::Matrix> ctms_;  // each open group's content space to the page
};

}  // namespace zolf::print
