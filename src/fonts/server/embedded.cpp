#include "fonts/server/embedded.h"

#include "cmap/collections.h"
#include "fonts/font_name_parser.h"
#include "fonts/font_table.h"
#include "fonts/server/font_names.h"
#include "glyphs/program_font.h"
#include "runtime/atoms.h"
#include "runtime/error.h"

namespace zolf {
namespace {

// Prime to the number of tags, so that stepping visits them all.
constexpr uint32_t kTagStep = 6221;

// Different programs of one document often bear the same name.
String UniqueTaggedName(PDFont font) {
  const String base = EscapeFontName(WithoutSubsetTag(font->name));
  uint32_t seed = font->dict.IsIndirect() ? CosObjGetID(font->dict) : font->index;
  while (font->resources.server.fonts_by_name.contains(SubsetTagOf(seed) + base)) {
    seed = (seed + kTagStep) % kSubsetTagCount;
  }
  return SubsetTagOf(seed) + base;
}

// The stream is taken whole: its /Length1, /Length2 and /Length3 are too often wrong to be of use.
Ref<GXFontDict> MakeFont(PDFont font, CosStream program) {
  Ref<Face> face = Face::FromBytes(program.ReadAll());
  if (!face) {
    font->Set(kFontExtractionFailed);
    Raise(kErrCannotExtractFont);
  }
  Ref<GXFontDict> made = NewFont(std::move(face), UniqueTaggedName(font));
  if (const CharacterCollection* collection = FindCollection(AtomName(font->collection))) {
    made->SetWritingScript(collection->script);
  }
  if (!font->dict.IsIndirect()) made->SetValue("Zolf_RandomName", 1);
  if (font->IsCIDFont() || font->IsType0()) made->SetValue(kFontValueCIDKeyed, 1);
  return made;
}

}  // namespace

Ref<GXFontDict> AcquireEmbeddedFont(PDFont font, CosStream program) {
  ServerDocumentState& state = font->resources.server;
  auto entry = state.embedded_fonts.find(program);
  if (entry == state.embedded_fonts.end()) {
    const Ref<GXFontDict> made = MakeFont(font, program);
    entry = state.embedded_fonts.emplace(program, ServerDocumentState::EmbeddedFont{made}).first;
    state.fonts_by_name[made->names().postscript] = made;
  }
  ++entry->second.bindings;
  font->Set(kFontExtracted);
  return entry->second.font;
}

void ReleaseEmbeddedFont(PDFont font, CosStream program) {
  ServerDocumentState& state = font->resources.server;
  const auto entry = state.embedded_fonts.find(program);
  if (entry == state.embedded_fonts.end() || --entry->second.bindings > 0) return;
  state.fonts_by_name.erase(entry->second.font->names().postscript);
  state.embedded_fonts.erase(entry);
}

}  // namespace zolf
