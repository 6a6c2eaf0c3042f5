// Reads a font. A first byte that is even makes the rest a font program (Type 1, CFF, TrueType or
// OpenType): its glyphs are found through each kind of encoding, drawn, and made into a TrueType
// font again. An odd one makes the rest the body of object 1, a PDF font dictionary, which is
// measured, translated and bound to the font that draws it, as text is shown.

#include "cos/objects/document_access.h"
#include "fonts/font_program.h"
#include "fonts/printing/conversion.h"
#include "fonts/server/bound_font.h"
#include "fonts/widths.h"
#include "glyphs/encodings.h"
#include "glyphs/program_font.h"
#include "graphics/model/path.h"
#include "runtime/error.h"
#include "support/target.h"
#include "zolf/cos_doc.h"
#include "zolf/font.h"

namespace zolf::fuzz {
namespace {

constexpr GlyphID kMostGlyphs = 300;
constexpr uint32_t kMostCID = 1000;
constexpr float kEmbolden = 0.02f;

void ReadProgram(ByteSpan program) {
  const Ref<Face> face = Face::FromBytes(Bytes(program));
  if (!face) return;
  const GlyphID glyphs = std::min(face->info().glyph_count, kMostGlyphs);
  for (GlyphID glyph = 0; glyph < glyphs; ++glyph) {
    face->GlyphName(glyph);
    face->VerticalForm(glyph);
    face->LoadOutline(glyph, kEmbolden).Bounds();
  }
  for (uint32_t cid = 0; cid < kMostCID; cid += 7) face->GlyphOfCID(cid);
  for (const CharMap map : {CharMap::kUnicode, CharMap::kSymbol, CharMap::kMacRoman,
                            CharMap::kBuiltIn, CharMap::kFirst}) {
    for (uint32_t code = 0; code < 256; ++code) face->GlyphOfCode(map, code);
  }
  face->HasCmap(3, 1);

  const Ref<GXFontDict> font = NewFont(face, "Fuzz");
  const GlyphNames& standard_names = EncodingGlyphNames(NamedEncoding::kStandard);
  Ref<GXEncoding> standard = GXEncoding::NewFromGlyphNames(standard_names);
  Ref<GXEncoding> symbolic = MakeRef<GXEncoding>();
  symbolic->symbolic = true;
  for (const Ref<GXEncoding>& encoding :
       {MakeRef<GXEncoding>(), standard, symbolic, GXEncoding::NewForCIDs()}) {
    for (uint32_t code = 0; code < 256; ++code) font->Outline(font->FindGlyph(*encoding, code));
  }
  // What is made must open again.
  if (const std::optional<Bytes> made =
          BuildTTFileFromFont(*font, *standard, standard_names, "Fuzz")) {
    if (!Face::FromBytes(*made)) std::abort();
  }
}

void ShowText(PDFont font) {
  Try([&] { PDFontExtractProgram(font, kExtractBareCFF, nullptr, nullptr); });
  PDFontMetricsRec metrics;
  Try([&] { PDFontGetMetrics(font, &metrics, sizeof metrics); });
  uint16_t widths[256];
  PDFontGetWidths(font, widths);
  KSFixedRect box;
  PDFontGetBBox(font, &box);
  if (const char* const* names = PDFontAcquireEncodingArray(font)) {
    PDFontEncodingArrayRelease(names);
  }

  Bytes text(512);
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>(i * 37 + i / 256);
  uint8_t unicode[4096];
  PDFontXlateToUCS(font, text.data(), static_cast<int32_t>(text.size()), unicode, sizeof unicode);
  PDFontXlateToHost(font, text.data(), static_cast<int32_t>(text.size()), unicode, sizeof unicode);

  const Ref<FontWidths>& advances = PDFontGetFontWidths(font);
  const Ref<GXBoundFont>& bound = PDFontGetBinding(font);
  vexel::Path path;
  for (ByteSpan rest = text; !rest.empty();) {
    const PDFontChar character = advances->Next(rest);
    advances->Advance(character);
    const GlyphID glyph = bound->Glyph(character);
    if (!bound->glyph_source()->HasProcedures()) bound->glyph_source()->AppendOutline(glyph, path);
  }
  bound->ReportWarnings(text);
}

void ReadDictionary(ByteSpan body) {
  const OpenDocument doc(FileAroundObject(body));
  const PDFont font = PDFontFromCosObj(CosDocGetObjByIDInTable(PDDocGetCosDoc(doc), 1));
  ShowText(font);
}

}  // namespace

void Run(ByteSpan input) {
  if (input.empty()) return;
  if (input[0] % 2 == 0) return ReadProgram(input.subspan(1));
  ReadDictionary(input.subspan(1));
}

}  // namespace zolf::fuzz
