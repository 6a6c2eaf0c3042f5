#include "glyphs/font.h"

#include <atomic>

namespace zolf {
namespace {

std::atomic<uint64_t> g_last_font_id{0};

}  // namespace

GXFontDict::GXFontDict(FontNames names, FontTechnology technology)
    : id_(++g_last_font_id), names_(std::move(names)), technology_(technology) {}

const GlyphOutline& GXFontDict::Outline(GlyphID glyph) const {
  const std::lock_guard lock(outlines_mutex_);
  auto found = outlines_.find(glyph);
  if (found == outlines_.end()) found = outlines_.emplace(glyph, LoadOutline(glyph)).first;
  return found->second;
}

int32_t GXFontDict::GetWritingScript() const {
  if (script_) return *script_;
  const Face* program = face();
  return program ? program->info().script : kWritingScriptRoman;
}

std::optional<uint32_t> GXFontDict::GetValue(std::string_view name) const {
  const auto found = values_.find(name);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

}  // namespace zolf
