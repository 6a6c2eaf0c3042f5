// Makes words of glyphs whose breaks are decided.
#pragma once

#include "words/runs/character_rules.h"
#include "words/runs/output_encoding.h"
#include "words/word_list.h"

namespace zolf::words {

struct AssemblyParams {
  PDWordFinder finder;
  const CharacterRules& rules;
  const OutputEncoding& output;
  bool is_early_version = false;  // 1 or 2
  bool splits_words = false;      // see EarlyBreakMarker
  bool return_is_space = false;   // versions 1 and 2 before revision 2.2
  bool left_to_right = true;
  Box crop_box = {};  // words outside it are dropped
};

class WordCutter {
 public:
  WordCutter(const AssemblyParams& params, const RunChain& chain, WordStore& store, WordList& list)
      : params_(params), chain_(chain), store_(store), list_(list) {}

  // Adds the words that end before glyph `end` to the list; with `is_final`, all that is left.
  void CutUpTo(size_t end, bool is_final);

 private:
  size_t CutWord(size_t first, size_t end);
  bool AddRecords(const Glyph& glyph);
  void AddShapes();
  void DescribeStart(const Run& run);
  void DescribeEnd(size_t last);
  void DescribeOffsets();
  void DescribeLigatures();
  void FinishLine();

  const AssemblyParams& params_;
  const RunChain& chain_;
  WordStore& store_;
  WordList& list_;
  size_t word_start_ = 0, scanned_ = 0;
  uint32_t line_length_ = 0;

  // The word being made.
  struct Member {
    const Glyph* glyph;
    uint32_t first_record;
  };
  _t_PDWord word_;
  Vector<Member> members_;
  Vector<CharRecord> records_;
  Vector<Shape> shapes_;
  Vector<_t_PDStyle> style_changes_;
  Vector<OffsetRange> dropped_;
};

}  // namespace zolf::words
