#include "fonts/font.h"

#include "fonts/encoding_record.h"
#include "fonts/font_name_parser.h"
#include "fonts/font_table.h"
#include "fonts/metrics.h"
#include "fonts/server/bound_font.h"
#include "fonts/server/server.h"
#include "runtime/atoms.h"
#include "runtime/error.h"

_t_PDFont::_t_PDFont(PDDoc owner, zolf::CosDict font_dict)
    : doc(owner), resources(zolf::PDDocGetFontResources(owner)), dict(font_dict) {}

_t_PDFont::~_t_PDFont() { zolf::PDFontUnrealize(this); }

bool _t_PDFont::IsType3() const { return subtype == zolf::atoms::Type3; }

bool _t_PDFont::IsCIDFont() const {
  return subtype == zolf::atoms::CIDFontType0 || subtype == zolf::atoms::CIDFontType2;
}

namespace zolf {
namespace {

// A font that was fauxed while its program was to be ignored, or had not arrived, can now do
// better.
bool IsFauxedNeedlessly(PDFont font) {
  return font->Has(kFontFauxed) &&
         !font->Has(kFontKnownNotEmbedded | kFontExtracted | kFontIgnoreEmbedded |
                    kFontExtractionFailed) &&
         PDFontCheckEmbedded(font);
}

}  // namespace

std::optional<std::string_view> NameOrStringText(CosValue value) {
  if (const auto name = value.AsCosName()) return name->Text();
  const auto string = value.AsString();
  if (!string) return std::nullopt;
  return string->substr(0, string->find('\0'));
}

_t_PDFont& PDFontValidate(PDFont font) {
  Require(font);
  PDDocCheckFontInTable(font->doc, font);
  return *font;
}

void PDFontFreeMemory(PDFont font) {
  PDFontUnrealize(font);
  font->encoding = nullptr;
  font->to_unicode = nullptr;
  font->widths = nullptr;
  font->metrics = nullptr;
  font->cid_to_gid = nullptr;
}

PDFont PDFontGetDescendant(PDFont font, size_t index) {
  Require(font && index < font->descendants.size());
  return font->descendants[index];
}

CosDict PDFontGetDescriptor(PDFont font) {
  const CosDict own = font->dict.FindDict(atoms::FontDescriptor);
  return own ? own : PDFontGetLeaf(font)->dict.FindDict(atoms::FontDescriptor);
}

CosStream PDFontGetProgram(PDFont font) {
  const CosDict descriptor = PDFontGetDescriptor(font);
  for (KSAtom key : {atoms::FontFile3, atoms::FontFile, atoms::FontFile2}) {
    if (const CosStream program = descriptor.FindStream(key)) return program;
  }
  return {};
}

// A TrueType program under a Type 0 font of a PDF 1.2 file stays where it is and counts as
// embedded: removing it, as older readers did, would draw the text with a substitute where every
// other reader draws the font, and a later save would write the descriptor without its program.
bool PDFontCheckEmbedded(PDFont font) {
  if (font->char_set == kPDStandardRomanCharSet && font->Has(kFontIgnoreEmbedded)) return false;
  if (!font->Has(kFontKnownEmbedded | kFontKnownNotEmbedded)) {
    font->Set(PDFontGetProgram(font) ? kFontKnownEmbedded : kFontKnownNotEmbedded);
  }
  return font->Has(kFontKnownEmbedded);
}

bool PDFontSetIgnoreEmbedded(PDFont font, bool on) {
  const bool was_on = font->Has(kFontIgnoreEmbedded);
  font->Set(kFontIgnoreEmbedded, on);
  return was_on;
}

bool PDFontHasToUnicode(PDFont font) {
  return font->to_unicode || font->dict.Has(atoms::ToUnicode);
}

bool PDFontHasEmbeddedCMap(PDFont font) {
  return font->IsType0() && font->dict.Get(atoms::Encoding).IsStream();
}

KSAtom PDFontGetEncodingAtom(PDFont font) {
  return font->dict.FindName(atoms::Encoding).value_or(0);
}

std::string_view PDFontGetSubsetName(CosDict font_dict) {
  const CosDict descendant = font_dict.FindArray(atoms::DescendantFonts)[0].AsDict();
  const CosDict descriptor = (descendant ? descendant : font_dict).FindDict(atoms::FontDescriptor);
  for (CosValue value : {font_dict.Get(atoms::BaseFont), descendant.Get(atoms::BaseFont),
                         descriptor.Get(atoms::FontName)}) {
    const auto name = NameOrStringText(value);
    if (name && HasSubsetTag(*name)) return *name;
  }
  return {};
}

uint32_t PDFontRealize(PDFont font, uint16_t for_embedding) {
  if (font->binding && IsFauxedNeedlessly(font)) PDFontUnrealize(font);
  if (font->binding) return font->handle;
  if (!font->IsType0() && !font->IsType3()) PDFontGetDefaultMetrics(font);
  font->Set(kFontKnownEmbedded | kFontKnownNotEmbedded, false);
  const uint32_t handle = GXFntSvrBindFont(font, for_embedding);
  // A Type 3 font that shows itself has been given a stand-in meanwhile.
  PDFontUnrealize(font);
  font->handle = handle;
  font->binding = GXFntSvrLookupFont(handle);
  font->Set(kFontFauxed, font->binding->Has(kBindSynthesized));
  font->Set(kFontFallback, font->binding->Has(kBindFallback));
  return handle;
}

void PDFontUnrealize(PDFont font) {
  if (!font->binding) return;
  font->binding = nullptr;
  GXFntSvrReleaseFont(font->handle, font);
  // A font made from a name alone stays one, so that it draws the same when it is realized again.
  font->Set(kFontServerStateA | kFontServerStateB, false);
}

PDFontRealizeKind PDFontGetRealizeKind(PDFont font, uint8_t* number) {
  if (font->Has(kFontServerStateA)) return PDFontRealizeKind::kPDFDocCodes;
  if (font->Has(kFontBuiltInSubstitute)) {
    if (number) *number = font->substitute_code;
    return PDFontRealizeKind::kBuiltInSubstitute;
  }
  return font->Has(kFontFromName) ? PDFontRealizeKind::kHostCodes : PDFontRealizeKind::kAsCoded;
}

const Ref<GXBoundFont>& PDFontGetBinding(PDFont font) {
  PDFontRealize(font, false);
  return font->binding;
}

KSBool PDFontIsRealized(PDFont font) { return font->binding != nullptr; }
uint16_t PDFontGetWMode(PDFont font) { return font->writing_mode; }
uint8_t PDFontGetStyle(PDFont font) { return font->style; }

uint16_t PDFontGetDescendantCount(PDFont font) {
  return static_cast<uint16_t>(font->descendants.size());
}

}  // namespace zolf
