// A run is one shown string, as glyphs with their characters and places. Words are cut from runs.
#pragma once

#include <cstdint>
#include <span>

#include "runtime/containers.h"
#include "values/encoding/char_class.h"
#include "words/geometry.h"

namespace zolf::words {

// What is known about the place after a glyph.
enum BreakFlag : uint16_t {
  kEndsWord = 0x1,
  kGapFollows = 0x2,  // and does not end the word
  kHyphenated = 0x4,  // the word goes on in the next line, at once or once in order
  kDeleted = 0x8,
  kDirectionChanges = 0x10,
  kStandsApart = 0x20,
  kUnmapped = 0x40,  // the glyph's unit is its code
  kLineChanges = 0x80,
  kDelimited = 0x100,
  kHardLineEnd = 0x200,
  kSeparator = 0x400,  // a space that never starts a word
  kSpaceLike = 0x800,
  kBoundaryBefore = 0x1000,

  kDelimitedEnd = kEndsWord | kDelimited,
  kSpacedEnd = kDelimitedEnd | kSpaceLike,
  kLineEnd = kDelimitedEnd | kLineChanges,
};

inline constexpr uint16_t kNoOutputCode = 0xFFFE;

// What versions 1 and 2 learn of a simple font's code from its glyph name.
enum GlyphMark : uint8_t {
  kBreakCharacter = 0x1,  // "space", or code 32
  kPunctuationName = 0x2,
};

// One UTF-16 unit. A code that stands for several has one for each, all in the same place.
struct Glyph {
  bool Is(uint32_t char_class) const { return (type & char_class) != 0; }
  bool Has(uint16_t flag) const { return (breaks & flag) != 0; }
  void Clear(uint16_t flag) { breaks &= static_cast<uint16_t>(~flag); }
  // Whether the two are one code drawn twice, as a text made bolder by printing it again is.
  bool IsCopyOf(const Glyph& other) const {
    return code_bytes != 0 && unit == other.unit && code == other.code &&
           code_bytes == other.code_bytes && advance == other.advance;
  }

  char16_t unit = 0;
  uint16_t output_code = kNoOutputCode;  // in byte output, if the glyph's name gives one
  uint16_t breaks = 0;
  uint8_t code_bytes = 0;  // 0 for all but the first unit of a code
  uint8_t marks = 0;       // GlyphMark
  uint32_t code = 0;       // its bytes, the first the highest; 0 for replacement text
  uint32_t type = 0;       // CharFlag
  uint32_t offset = 0;
  uint32_t run = 0;  // in its chain
  Point origin = {};
  float advance = 0;
};

enum RunFlag : uint32_t {
  kSheared = 0x1,
  kAngled = 0x2,  // along neither axis
  kVerticalMode = 0x4,
  kNoGeometry = 0x8,
  kReversedChars = 0x10,
  kUnbreakable = 0x20,
  kActualText = 0x40,
  kArtifact = 0x80,
  kPrecedesArtifact = 0x100,
  kFed = 0x200,  // more may follow in the same line, even when the words are forced out
  kFollowsSkippedText = 0x400,
  kRightToLeft = 0x800,  // by its characters, not by its layout
  kEmbedded = 0x1000,
  kStartsWord = 0x2000,
  kStartsBlock = 0x4000,
  kEndsBlock = 0x8000,
  kKnownByNames = 0x10000,  // its font is a simple one without /ToUnicode
  kType0Font = 0x20000,
  kHasToUnicode = 0x40000,
  kWordSpaced = 0x80000,  // word spacing moved what follows a code 32
};

struct Run {
  bool Has(uint32_t flag) const { return (flags & flag) != 0; }
  bool IsVertical() const { return along.x == 0; }
  bool IsReversed() const { return !Has(kAngled) && along.x + along.y < 0; }
  float height() const { return high - low; }
  uint32_t last_glyph() const { return first_glyph + glyph_count - 1; }

  Quad QuadBetween(Point from, Point to) const {
    return {from + ascent, to + ascent, from + descent, to + descent};
  }
  Quad quad() const { return QuadBetween(start, end); }
  Quad QuadOf(const Glyph& glyph) const {
    return QuadBetween(glyph.origin, glyph.origin + along * glyph.advance);
  }
  // Sets `high` and `low` from the rest.
  void Measure();
  // Makes the run fill a box, in the direction of one of the axes.
  void LayOver(const Box& box, Point direction, std::span<Glyph> glyphs);
  // Lets it run the other way over the same area. The glyphs keep their order.
  void TurnAbout(std::span<Glyph> glyphs);

  uint32_t flags = 0;
  Point along = {1, 0};  // the direction of writing, of length 1
  Point start, end;      // of the baseline
  Point ascent, descent;
  float high = 0, low = 0;  // its extent across the direction of writing
  float average_advance = 0;
  float char_spacing = 0;

  uint32_t first_glyph = 0, glyph_count = 0;  // in its chain
  uint32_t end_offset = 0;                    // past its codes
  uint32_t style = 0;
  uint32_t font = UINT32_MAX;  // in the document's table, for a shown string
  uint32_t layer_node = 0;
  KSAtom structure_type = KSAtomNull;
  KSAtom annot_subtype = KSAtomNull;
};

// A run on its way to the assembly.
struct RunDraft {
  Run run;
  Vector<Glyph> glyphs;
};

// The runs that wait to be cut into words, with all their glyphs in one row. None is empty.
struct RunChain {
  // Leaves `run.first_glyph` and the glyphs' `run` as the chain needs them.
  Run& Append(const Run& run, std::span<const Glyph> run_glyphs);
  // Drops the runs from this one on.
  void Truncate(size_t run);
  const Run& RunOf(size_t glyph) const { return runs[glyphs[glyph].run]; }
  std::span<Glyph> GlyphsOf(const Run& run) {
    return std::span(glyphs).subspan(run.first_glyph, run.glyph_count);
  }
  // The flags of a glyph and of the spaces and deleted glyphs after it.
  uint16_t TrailingFlags(size_t glyph) const;

  Vector<Run> runs;
  Vector<Glyph> glyphs;
};

}  // namespace zolf::words
