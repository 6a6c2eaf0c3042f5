// The port that writes what it is given as the page elements of a new PDF page: paths, gray, RGB
// and CMYK colours (device or calibrated) and inks over them (Separation and DeviceN spaces), plain
// images and glyphs (as fonts of their outlines, which carry the text), each element with its
// matrix to the page and the clips of the groups around it. What it does not accept, the graphics
// library turns into what it does.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tables.h"

namespace plexan {

struct Box {
  double x0, y0, x1, y1;
};

// What the pages of one run share: the fonts of outlines, which gather glyphs page after page and
// are completed once, at the end. A font's widths are known from the time each glyph is added, so
// that text elements over it are placed by them as they are drawn.
class Resources {
 public:
  explicit Resources(CosDoc cos) : cos_(cos) {}

  struct FontChunk {
    CosObj font = 0;  // indirect; filled in by Commit
    CosObj char_procs = 0;
    CosObj differences = 0;
    CosObj widths = 0;                       // advances in glyph space, from code 0
    std::multimap<uint32_t, uint8_t> codes;  // glyph to its codes, one for each text it shows
    std::map<uint8_t, std::u16string> text;
    std::optional<Box> box;                            // of the glyphs' outlines
    std::optional<std::pair<double, double>> metrics;  // ascent and descent of a standard font
    std::string name;
  };

  ~Resources();
  Resources(const Resources&) = delete;
  Resources& operator=(const Resources&) = delete;

  CosDoc cos() const { return cos_; }
  // The object of a colour space that is not a device space, made once for all pages.
  CosObj SpaceObject(VexelColorSpace space);
  // The font that holds the glyph of a source shown with `text` (empty: none), which makes its
  // procedure and takes its advance (in glyph space; none: the right edge of its outline) and its
  // text on first use.
  FontChunk& ChunkFor(VexelGlyphSource source, uint32_t glyph, const std::u16string& text,
                      bool flipped, double advance, uint8_t& code);
  void Commit();

 private:
  static constexpr size_t kCodesPerChunk = 255;

  FontChunk& NewChunk(uint64_t key);
  // The last font of the source's key while it has a free code, else a new one.
  FontChunk& ChunkWithRoom(uint64_t key, VexelGlyphSource source);
  // Gives the glyph the next code of `into`, with its procedure and its width there.
  uint8_t AddGlyph(FontChunk& into, VexelGlyphSource source, uint32_t glyph, bool flipped,
                   double advance);
  // A font's descriptor, whose box is `box` in thousandths.
  CosObj Descriptor(const FontChunk& chunk, const Box& box);
  // The CMap that gives each code its text.
  static std::string ToUnicodeCMap(const std::map<uint8_t, std::u16string>& text);

  CosDoc cos_;
  std::map<VexelColorSpace, CosObj> spaces_;  // each space held while the resources live
  std::map<uint64_t, std::vector<size_t>> chunks_by_source_;
  std::deque<FontChunk> chunks_;  // stays where it is as it grows
  bool committed_ = false;
};

class PdfPagePort {
 public:
  PdfPagePort(Resources& resources, CosObj page);

  static bool Accepts(const VexelLeafRec& leaf);
  bool BeginGroup(const VexelGroupRec& group);
  void EndGroup();
  void Draw(const VexelLeafRec& leaf);
  // What is drawn until the matching end goes into a marked-content sequence of the tag and
  // properties (the null object for none), written inline or among the resources.
  void BeginMarked(const char* tag, CosObj properties, bool is_inline);
  void EndMarked();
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
  // A path leaf, or the outline of stroked text, which is filled.
  void DrawPath(const VexelLeafRec& leaf, const VexelMatrix& to_page);
  // A text leaf's runs as runs of one text element over the fonts of outlines.
  void DrawText(const VexelLeafRec& leaf, const VexelMatrix& to_page);
  // Adds a text run's glyphs to `text`: a run of the element for each stretch of glyphs in one
  // font, each glyph placed on the page by its own origin.
  void AddRun(PDEText text, const VexelTextRun& run, const VexelMatrix& to_page,
              const PDEGraphicState& state, const PDETextState& text_state);
  PDEFont Font(const Resources::FontChunk& chunk);

  Resources& resources_;
  CosDoc doc_;
  CosObj page_;
  elements::Owned<PDEContent> content_;
  std::map<VexelColorSpace, elements::Owned<PDEColorSpace>> spaces_;
  std::map<const Resources::FontChunk*, elements::Owned<PDEFont>> fonts_;
  std::vector<Level> levels_;
  // The open marked-content sequences, innermost last, each with the content it gathers.
  struct Marked {
    elements::Owned<PDEContainer> container;
    elements::Owned<PDEContent> content;
  };
  std::vector<Marked> marked_;
};

}  // namespace plexan
