// A font of the font library: something that finds glyphs for codes and gives their outlines.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>

#include "glyphs/face.h"
#include "glyphs/font_encoding.h"
#include "glyphs/outline.h"
#include "runtime/containers.h"
#include "runtime/memory.h"

namespace zolf {

class GXType3Font;

// The value (1) of a font that a document uses as a CID-keyed one, whose glyphs are shown by CID.
inline constexpr std::string_view kFontValueCIDKeyed = "Zolf_CIDKeyed";

// Any thread may ask for outlines; everything else is for the thread that made the font.
class GXFontDict : public RefCounted {
 public:
  // No two fonts of a process ever have the same one, so (id, glyph) can key a glyph cache.
  uint64_t id() const { return id_; }
  const FontNames& names() const { return names_; }
  FontTechnology technology() const { return technology_; }

  // Loaded on first use, and valid as long as the font. Empty for a glyph that draws nothing.
  const GlyphOutline& Outline(GlyphID glyph) const;

  // Uncached; GXFontInstance keeps the answers.
  virtual GlyphID FindGlyph(const GXEncoding& encoding, uint32_t code) const = 0;

  // The program behind the outlines, opened on first use. Null when there is none or it is damaged.
  virtual const Face* face() const { return nullptr; }
  // The font that a faux font takes its shapes from.
  virtual GXFontDict* shadow_font() const { return nullptr; }
  // The fonts that a composite font is made of.
  virtual std::span<const Ref<GXFontDict>> components() const { return {}; }
  // Not null when the glyphs are graphics, and have no outlines.
  virtual const GXType3Font* AsType3() const { return nullptr; }

  int32_t GetWritingScript() const;
  void SetWritingScript(int32_t script) { script_ = script; }

  // Numbers that a client keeps with the font. A name must be a string literal.
  void SetValue(std::string_view name, uint32_t value) { values_[name] = value; }
  std::optional<uint32_t> GetValue(std::string_view name) const;

 protected:
  GXFontDict(FontNames names, FontTechnology technology);

  virtual GlyphOutline LoadOutline(GlyphID glyph) const = 0;

 private:
  const uint64_t id_;
  const FontNames names_;
  const FontTechnology technology_;
  std::optional<int32_t> script_;
  Map<std::string_view, uint32_t> values_;

  mutable std::mutex outlines_mutex_;
  mutable Map<GlyphID, GlyphOutline> outlines_;
};

}  // namespace zolf
