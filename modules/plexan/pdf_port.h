// The port that writes what it is given as the content of a new PDF page: paths, gray, RGB and
// CMYK colours (device or calibrated) and inks over them (Separation and DeviceN spaces), plain
// images and glyphs (as fonts of their outlines, which carry the text), under the clips and
// matrices of its groups. What it does not accept, the graphics library turns into what it does.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tables.h"

namespace plexan {

// What the pages of one run share: the fonts of outlines, which gather glyphs page after page and
// are completed once, at the end.
class Resources {
 public:
  explicit Resources(CosDoc cos) : cos_(cos) {}

  struct FontChunk {
    CosObj font = 0;  // indirect; filled in by Commit
    CosObj char_procs = 0;
    CosObj differences = 0;
    std::map<uint32_t, uint8_t> codes;  // glyph to code
    std::map<uint8_t, std::u16string> text;
    std::map<uint8_t, double> widths;  // advances, in glyph space
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool has_box = false;
    std::optional<std::pair<double, double>> metrics;  // ascent and descent of a standard font
    std::string name;
  };

  ~Resources();
  Resources(const Resources&) = delete;
  Resources& operator=(const Resources&) = delete;

  CosDoc cos() const { return cos_; }
  // The object of a colour space that is not a device space, made once for all pages.
  CosObj SpaceObject(VexelColorSpace space);
  // The font that holds the glyph of a source, which makes its procedure on first use.
  FontChunk& ChunkFor(VexelGlyphSource source, uint32_t glyph, bool flipped, uint8_t& code);
  void Commit();

 private:
  FontChunk& NewChunk(uint64_t key);

  CosDoc cos_;
  std::map<VexelColorSpace, CosObj> spaces_;  // each space held while the resources live
  std::map<uint64_t, std::vector<size_t>> chunks_by_source_;
  std::deque<FontChunk> chunks_;  // stays where it is as it grows
  bool committed_ = false;
};

class PdfPagePort {
 public:
  PdfPagePort(Resources& resources, CosObj page)
      : resources_(resources), doc_(resources.cos()), page_(page) {}

  static bool Accepts(const VexelLeafRec& leaf);
  bool BeginGroup(const VexelGroupRec& group);
  void EndGroup();
  void Draw(const VexelLeafRec& leaf);
  void WritePage();

 private:
  void WritePath(const VexelPath& path, const VexelMatrix* matrix = nullptr);
  void WriteColor(const VexelLeafRec& leaf, bool stroke);
  void WriteMatrix(const VexelMatrix& matrix);
  void WriteText(const VexelTextRun& run, const VexelMatrix& shape_to_page, bool invisible);
  void WriteImage(VexelImage image);
  CosObj SpaceObject(VexelColorSpace space);
  // The name under which the page's resources hold the space.
  const std::string& SpaceName(VexelColorSpace space);
  void Use(const Resources::FontChunk& chunk);

  Resources& resources_;
  CosDoc doc_;
  CosObj page_;
  std::string out_;
  CosObj xobjects_ = 0, color_spaces_ = 0, fonts_ = 0;
  std::map<VexelColorSpace, std::string> space_names_;
  std::set<std::string> fonts_used_;  // by name, in the page's /Font
  int images_ = 0;
  int named_spaces_ = 0;
  std::vector<VexelMatrix> ctms_;  // each open group's content space to the page
  int depth_ = 0;
  VexelMatrix port_matrix_{1, 0, 0, 1, 0, 0};
};

}  // namespace plexan
