// Glyph runs shaped by the caller: each glyph that stands for consecutive characters of its own
// goes into the font's glyph-to-Unicode map, and span items name what a ToUnicode map cannot
// say (glyphs without characters, characters without glyphs, many-to-many clusters).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "content/fonts/element_font_create.h"
#include "content/fonts/sys_encoding.h"
#include "zolf/content_fonts.h"

using namespace zolf;

namespace {

constexpr uint32_t kMaxUnicode = 0x1FFFFF;

std::span<const int16_t> IndexesOf(const PDEGlyphDescription& glyph) {
  // The span only borrows the caller's array, so the run must outlive it.
  return {glyph.text_indexes, glyph.text_index_count};
}

// The code of U+0020 in the encoding, or none where it has none or its codes are glyph ids.
std::optional<uint16_t> SpaceCode(const _t_PDEFont& font) {
  const _t_PDSysEncoding* encoding = font.sys_encoding();
  if (!encoding || encoding->IsIdentity() || font.IsIdentity()) return std::nullopt;
  switch (encoding->kind()) {
    case SysEncodingKind::kBuiltIn:
    case SysEncodingKind::kBaseName: {
      const GlyphNames* names = encoding->GlyphNames();
      if (!names) return std::nullopt;
      for (size_t code = 0; code < names->size(); ++code) {
        // Codes without a name hold null and must be passed over before strcmp. The lowest code
        // named "space" wins.
        if ((*names)[code] && std::strcmp((*names)[code], "space") == 0) {
          return static_cast<uint16_t>(code);
        }
      }
      return std::nullopt;
    }
    case SysEncodingKind::kCodePage:
      return uint16_t{0x20};
    case SysEncodingKind::kCMapName:
    case SysEncodingKind::kCMapStream: {
      // Unicode CMaps carry the character itself; the CJK collections' one-byte codes are ASCII,
      // where a CMap has them.
      if (encoding->IsUnicodeCMap()) return uint16_t{0x20};
      const PDCMap* cmap = encoding->cmap();
      if (!cmap || !encoding->IsCJKCollection()) return std::nullopt;
      const uint8_t byte = 0x20;
      const CMapCode code = cmap->Lookup(ByteSpan(&byte, 1));
      // CID 0 is what an unmapped code yields, so it does not count as a space.
      if (code.length == 1 && code.kind == CMapValueKind::kCID && code.value != 0) return byte;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// Records the glyph's characters under its code; false when they are not consecutive or the
// code already stands for other text.
bool RecordGlyphText(_t_PDEFont& font, const PDEGlyphDescription& glyph, const uint32_t* unicode) {
  const std::span<const int16_t> indexes = IndexesOf(glyph);
  // This test comes before any change, so a glyph with scattered or reversed characters leaves the
  // font's map as it was.
  for (size_t i = 1; i < indexes.size(); ++i) {
    if (indexes[i] != indexes[i - 1] + 1) return false;
  }
  _t_PDEFont* target = &font;
  // In a composite font the bits above the low 16 choose the component: 0x20041 is glyph 0x41 of
  // component 2. The text is recorded in that component's own map.
  if (font.IsTresk()) target = font.GetComponentFont(glyph.glyph_id >> 16);
  if (target->glyph_to_unicode.empty()) {
    if (!(target->map_flags() & kPDEFontCreateNeedToUnicode)) {
      target->SetCreateNeedFlags(kPDEFontCreateNeedToUnicode);
    }
    // A new map starts with the space, so that extractors find the spaces that the text shows.
    if (const std::optional<uint16_t> space = SpaceCode(*target)) {
      target->glyph_to_unicode.try_emplace(*space, Vector<uint32_t>{0x20});
    }
  }
  Vector<uint32_t> text;
  for (const int16_t index : indexes) text.push_back(unicode[index]);
  const auto key = static_cast<uint16_t>(glyph.glyph_id);
  // try_emplace keeps the text that a code got first. Meeting the same text again succeeds;
  // different text returns false, and the caller then describes the glyph by a span.
  const auto [entry, added] = target->glyph_to_unicode.try_emplace(key, text);
  return added || entry->second == text;
}

struct SpanBuilder {
  Vector<PDESpanItem> items;

  // Joins an item to the one before it when it carries on both the glyphs and the characters. One
  // glyph from 2 with no characters at 5, followed by one glyph from 3 likewise at 5, becomes two
  // glyphs from 2. Neighbouring clusters are joined in the same way.
  void Add(PDESpanItem item) {
    if (!items.empty()) {
      PDESpanItem& last = items.back();
      const bool continues = item.firstGlyph == last.firstGlyph + last.nGlyphs ||
                             item.firstUniChar + item.nUniChars == last.firstUniChar;
      if (continues && item.firstUniChar == last.firstUniChar + last.nUniChars) {
        last.nGlyphs += item.nGlyphs;
        last.nUniChars += item.nUniChars;
        return;
      }
    }
    items.push_back(item);
  }
};

Vector<PDESpanItem> Spans(_t_PDEFont& font, const PDEGlyphRun& run) {
  const uint32_t n = run.num_glyphs;
  const uint32_t m = run.num_unicode;
  const std::span<const PDEGlyphDescription> glyphs(run.glyphs, n);
  // Counts the references to each character over the whole run. A cluster is complete when its own
  // count of a character reaches this total.
  Vector<uint32_t> refs(m, 0);
  for (const PDEGlyphDescription& glyph : glyphs) {
    for (const int16_t index : IndexesOf(glyph)) {
      // Later steps, RecordGlyphText among them, index the characters without checking again, so
      // they rely on this test.
      Require(index >= 0 && static_cast<uint32_t>(index) < m, kErrBadParameter);
      ++refs[index];
    }
  }
  const auto same_indexes = [&](uint32_t a, uint32_t b) {
    const auto x = IndexesOf(glyphs[a]);
    const auto y = IndexesOf(glyphs[b]);
    return std::equal(x.begin(), x.end(), y.begin(), y.end());
  };
  SpanBuilder spans;
  // How many glyphs of the cluster refer to each character; zero again after each count.
  Vector<uint32_t> inside(m, 0);
  // g and u are the first glyph and the first character not yet dealt with. Each turn of the loop
  // moves at least one of them forward.
  uint32_t g = 0, u = 0;
  while (g < n) {
    uint32_t bare = 0;
    while (g + bare < n && glyphs[g + bare].text_index_count == 0) ++bare;
    if (bare) {
      spans.Add({g, bare, u, 0});
      g += bare;
      continue;
    }
    // Characters that no glyph refers to get a span without glyphs, placed before glyph g.
    uint32_t unused = 0;
    while (u + unused < m && refs[u + unused] == 0) ++unused;
    if (unused) {
      spans.Add({g, 0, u, unused});
      u += unused;
      continue;
    }
    // The cluster starts as one glyph and grows until no glyph outside it is found for its
    // characters. If glyphs 0 and 1 both refer to character 0, refs is 2 but the first pass counts
    // 1; glyph 1 has the same indexes and is taken in, and the second pass counts 2 and stops.
    uint32_t end = g + 1;
    for (bool grew = true; grew;) {
      grew = false;
      if (glyphs[end - 1].text_index_count == 0 && end < n) {
        ++end;
        grew = true;
        continue;
      }
      const uint32_t counted = end;
      for (uint32_t k = g; k < counted; ++k) {
        for (const int16_t index : IndexesOf(glyphs[k])) ++inside[index];
      }
      for (uint32_t k = g; k < end && !grew; ++k) {
        for (const int16_t index : IndexesOf(glyphs[k])) {
          if (inside[index] == refs[index]) continue;
          for (uint32_t later = end; later < n; ++later) {
            // Only a glyph with exactly the same list of characters extends the cluster; sharing a
            // part of them is not enough. Whatever lies between the two glyphs is taken in as
            // well.
            if (same_indexes(k, later)) {
              end = later + 1;
              grew = true;
              break;
            }
          }
          break;
        }
      }
      // Clears just the entries that this pass touched, up to the old end kept in counted, since
      // end may have moved. Each pass has to count from zero.
      for (uint32_t k = g; k < counted; ++k) {
        for (const int16_t index : IndexesOf(glyphs[k])) inside[index] = 0;
      }
    }
    uint32_t unicode_end = u;
    for (uint32_t k = g; k < end; ++k) {
      for (const int16_t index : IndexesOf(glyphs[k])) {
        unicode_end = std::max<uint32_t>(unicode_end, index + 1u);
      }
    }
    // A ligature for characters 4 and 5, with u at 4, is simple: unicode_end is 6 and it has two
    // indexes.
    const bool simple = end == g + 1 && glyphs[g].text_index_count == unicode_end - u;
    // RecordGlyphText changes the font's map, so the order matters: it runs only for a simple
    // glyph. If it refuses, the glyph gets a span after all.
    if (!(simple && RecordGlyphText(font, glyphs[g], run.unicode))) {
      spans.Add({g, end - g, u, unicode_end - u});
    }
    g = end;
    u = unicode_end;
  }
  // A member of a local is not moved implicitly on return, so without std::move the items would be
  // copied.
  return std::move(spans.items);
}

}  // namespace

PDESpanList* PDEFontAddGlyphs(PDEFont font, const PDEGlyphRun* run, uint32_t /*flags*/) {
  return Guard([&]() -> PDESpanList* {
    _t_PDEFont& checked = CheckedAs<_t_PDEFont>(font);
    Require(run != nullptr, kErrBadParameter);
    if (run->num_glyphs == 0) return nullptr;
    Require(run->glyphs != nullptr && (run->num_unicode == 0 || run->unicode), kErrBadParameter);
    const _t_PDSysEncoding* encoding = checked.sys_encoding();
    const bool one_byte = !encoding || !encoding->IsMultiByte();
    const bool composite = checked.IsTresk();
    // A set bit in this mask makes a glyph id invalid. A one-byte encoding accepts 0x41 and
    // refuses 0x141; a composite font may also use bits 16 to 23 for the component.
    uint32_t forbidden = composite ? 0xFF000000 : 0xFFFF0000;
    if (one_byte) forbidden |= 0xFF00;
    const std::span<const PDEGlyphDescription> glyphs(run->glyphs, run->num_glyphs);
    // Glyph ids and characters are checked in full before the font is changed below. The character
    // indexes are checked later, in Spans.
    for (const PDEGlyphDescription& glyph : glyphs) {
      Require(glyph.text_index_count == 0 || glyph.text_indexes, kErrBadParameter);
      Require((glyph.glyph_id & forbidden) == 0, kErrBadParameter);
    }
    for (uint32_t i = 0; i < run->num_unicode; ++i) {
      Require(run->unicode[i] <= kMaxUnicode, kErrBadParameter);
    }
    for (const PDEGlyphDescription& glyph : glyphs) {
      if (composite) checked.GetComponentFont(glyph.glyph_id >> 16);
      // A glyph that is already listed keeps its value. Glyphs are listed even for a run without
      // characters, which returns just after this.
      checked.added_glyphs.try_emplace(glyph.glyph_id & 0xFFFF, 0.0f);
    }
    if (run->num_unicode == 0) return nullptr;
    const Vector<PDESpanItem> items = Spans(checked, *run);
    // What the map says in full needs no span.
    if (items.empty()) return nullptr;
    // The list and its items come from the C allocator because PDEReleaseSpan gives them back with
    // std::free. The caller owns the result.
    auto* list = static_cast<PDESpanList*>(std::calloc(1, sizeof(PDESpanList)));
    Require(list != nullptr, kErrNoMemory);
    list->items = static_cast<PDESpanItem*>(std::malloc(items.size() * sizeof(PDESpanItem)));
    if (!list->items) {
      // Raise leaves the function, so the list has to be freed before it.
      std::free(list);
      Raise(kErrNoMemory);
    }
    std::memcpy(list->items, items.data(), items.size() * sizeof(PDESpanItem));
    list->count = static_cast<int32_t>(items.size());
    return list;
  });
}

void PDEReleaseSpan(PDESpanList* spans) {
  Guard([&] {
    if (!spans) return;
    // The items are freed first, as their pointer is stored in the list itself. Null is accepted,
    // which suits the null that PDEFontAddGlyphs returns when no span is needed.
    std::free(spans->items);
    std::free(spans);
  });
}
