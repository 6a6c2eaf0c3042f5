#include "fonts/server/embedded.h"

#include <algorithm>

#include "cmap/collections.h"
#include "fonts/font_name_parser.h"
#include "fonts/font_program.h"
#include "fonts/font_table.h"
#include "fonts/server/font_names.h"
#include "fonts/server/server.h"
#include "glyphs/program_font.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

// Prime to the number of tags, so that stepping visits them all.
constexpr uint32_t kTagStep = 6221;

// Different programs of one document often bear the same name.
String UniqueTaggedName(PDFont font) {
  const String base = EscapeFontName(WithoutSubsetTag(font->name),
                                     limits::kRegisteredFontNameBytes - kSubsetTagLength);
  uint32_t seed = font->dict.IsIndirect() ? CosObjGetID(font->dict) : font->index;
  while (GXFntSvrAcquireDocFontSet(font).contains(SubsetTagOf(seed) + base)) {
    seed = (seed + kTagStep) % kSubsetTagCount;
  }
  return SubsetTagOf(seed) + base;
}

// The program as the font library takes it: its segments one after the other, lengths that do not
// fit it mended.
Bytes ExtractedProgram(PDFont font) {
  Bytes program;
  PDFontProgramProcs procs;
  procs.write = [](int32_t, const uint8_t* data, int32_t length, void* out) -> KSBool {
    if (data) static_cast<Bytes*>(out)->Append(ByteSpan(data, static_cast<size_t>(length)));
    return true;
  };
  PDFontExtractProgram(font, kExtractBareCFF | kExtractRepairLengths, &procs, &program);
  // The face keeps the program as long as the font is cached: not the room that it grew into.
  program.shrink_to_fit();
  return program;
}

Ref<GXFontDict> MakeFont(PDFont font) {
  Ref<Face> face = Face::FromBytes(ExtractedProgram(font));
  if (!face) {
    font->Set(kFontExtracted, false);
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

// As CosObjEqual judges them, without its guard: this runs for every pair of fonts.
bool AreEqual(CosObj a, CosObj b) {
  if (a == b) return true;
  const CosValue first = a;
  const CosValue second = b;
  if (first.IsNull() || second.IsNull()) return first.IsNull() && second.IsNull();
  const auto first_name = first.AsCosName();
  const auto second_name = second.AsCosName();
  return first_name && second_name && *first_name == *second_name;
}

}  // namespace

Ref<GXFontDict> AcquireEmbeddedFont(PDFont font) {
  const CosObj descriptor = PDFontGetDescriptor(font).handle();
  const CosObj encoding = font->dict.Get(atoms::Encoding).handle();
  auto& fonts = font->resources.server.embedded_fonts;
  auto entry = std::find_if(fonts.rbegin(), fonts.rend(), [&](const auto& known) {
    return AreEqual(known.descriptor, descriptor) && AreEqual(known.encoding, encoding);
  });
  if (entry == fonts.rend()) {
    Ref<GXFontDict> made = MakeFont(font);
    GXFntSvrAcquireDocFontSet(font)[made->names().postscript] = made;
    fonts.push_back({descriptor, encoding, std::move(made)});
    entry = fonts.rbegin();
  }
  ++entry->bindings;
  font->Set(kFontExtracted);
  return entry->font;
}

void ReleaseEmbeddedFont(PDFont font, const GXFontDict* made) {
  ServerDocumentState& state = font->resources.server;
  const auto entry = std::find_if(state.embedded_fonts.begin(), state.embedded_fonts.end(),
                                  [&](const auto& known) { return known.font.get() == made; });
  if (!made || entry == state.embedded_fonts.end() || --entry->bindings > 0) return;
  DocumentFontSet& registered = state.registered_fonts;
  const auto name = registered.find(made->names().postscript);
  if (name != registered.end() && name->second.get() == made) registered.erase(name);
  state.embedded_fonts.erase(entry);
}

}  // namespace zolf
