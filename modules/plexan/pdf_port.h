// The port that writes what it is given as the page elements of a new PDF page: paths, gray, RGB
// and CMYK colours (device or calibrated) and inks over them (Separation and DeviceN spaces), plain
// images and glyphs (as fonts of their outlines, which carry the text), each element with its
// matrix to the page and the clips of the groups around it. What it does not accept, the graphics
// library turns into what it does.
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

// The stream writer that text still goes through: the content of a form that holds one text's
// runs, and the fonts and colour spaces that it names. Elements cannot carry that text yet, as
// its fonts are completed only when the run ends.
class TextForm {
 public:
  TextForm(Resources& resources, CosDoc doc) : resources_(resources), doc_(doc) {}

  void WriteColor(const VexelLeafRec& leaf);
  void WriteText(const VexelTextRun& run, const VexelMatrix& shape_to_page, bool invisible);
  // The form, an indirect stream whose box holds every glyph it shows.
  CosObj Finish();

 private:
  const std::string& SpaceName(VexelColorSpace space);
  void Use(const Resources::FontChunk& chunk);
  void Cover(double x, double y);

  Resources& resources_;
  CosDoc doc_;
  std::string out_;
  CosObj color_spaces_ = 0, fonts_ = 0;
  std::map<VexelColorSpace, std::string> space_names_;
  std::set<std::string> fonts_used_;  // by name, in the form's /Font
  int named_spaces_ = 0;
  double box_[4] = {0, 0, 0, 0};
  bool has_box_ = false;
};

class PdfPagePort {
 public:
  PdfPagePort(Resources& resources, CosObj page);

  static bool Accepts(const VexelLeafRec& leaf);
  bool BeginGroup(const VexelGroupRec& group);
  void EndGroup();
  void Draw(const VexelLeafRec& leaf);
  void WritePage();

 private:
  // An open group: its content space to the page, and the clip of everything drawn in it (its
  // own, or the enclosing one).
  struct Level {
    VexelMatrix ctm;
    elements::Owned<PDEClip> own;
    PDEClip clip = nullptr;
  };

  // The space that a leaf's or group's matrix maps into, as the page sees it.
  VexelMatrix Enclosing(const VexelMatrix& port_matrix) const;
  PDEColorSpace ColorSpace(VexelColorSpace space);
  PDEColorSpec ColorSpec(const VexelLeafRec& leaf);
  // The path's segments under the matrix, painted so; empty when it has none.
  elements::Owned<PDEPath> MakePath(const VexelPath& path, const VexelMatrix& matrix,
                                    uint32_t paint);
  // The new page's content, made on first use.
  PDEContent Content();
  // Adds the element last, under the open groups' clip.
  void Add(PDEElement element);
  CosObj ImageStream(VexelImage image);

  Resources& resources_;
  CosDoc doc_;
  CosObj page_;
  elements::Owned<PDEContent> content_;
  std::map<VexelColorSpace, elements::Owned<PDEColorSpace>> spaces_;
  std::vector<Level> levels_;
};

}  // namespace plexan
