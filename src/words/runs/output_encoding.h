// The encoding in which a finder spells its words.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "words/runs/text_run.h"

namespace zolf::words {

enum class OutputMode { kCustom, kHost, kUnicode };

// The bytes of one glyph.
struct Spelling {
  std::array<uint8_t, 4> bytes = {};
  uint8_t size = 0;
  uint8_t flags = 0;  // as PDWordGetCharEncFlags gives them
};

// The tables belong to the host. Where they are null, the built-in ones serve.
struct OutputEncoding {
  // Whether the name is that of a ligature, whose letters are the name's own: one of the
  // finder's ligature names, of at most five letters.
  bool IsLigatureName(std::string_view name) const;
  // The code of this glyph or of one that looks like it, or kNoOutputCode.
  uint16_t CodeOf(std::string_view name, uint8_t preferred) const {
    return CodeIn(names ? names : DefaultNames(), name, preferred);
  }
  // The same in another table of 256 names.
  static uint16_t CodeIn(const char* const* table, std::string_view name, uint8_t preferred);
  // The host encoding's names.
  static const char* const* DefaultNames();
  uint32_t TypeOf(const Glyph& glyph) const {
    return types && glyph.unit <= UINT8_MAX ? types[glyph.unit] : glyph.type;
  }
  // Fills in `spelling` in place: a returned copy was packed byte by byte and read back in wider
  // loads, which stalled the cutter on every glyph.
  void Spell(const Glyph& glyph, Spelling& spelling) const {
    if (mode != OutputMode::kUnicode || glyph.Has(kUnmapped)) {
      spelling = SpellSlowly(glyph);
      return;
    }
    spelling.bytes[0] = static_cast<uint8_t>(glyph.unit >> 8);
    spelling.bytes[1] = static_cast<uint8_t>(glyph.unit);
    spelling.size = 2;
    spelling.flags = 0;
  }
  Spelling SpellSlowly(const Glyph& glyph) const;

  OutputMode mode = OutputMode::kUnicode;
  const uint16_t* types = nullptr;
  const char* const* names = nullptr;
  const char* const* ligatures = nullptr;
};

// "A" for "Asmall", and likewise for the other variants of expert fonts; else empty.
std::string_view WithoutVariantSuffix(std::string_view glyph_name);

}  // namespace zolf::words
