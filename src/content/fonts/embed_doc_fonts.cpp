// Installed fonts embedded in place of a document's Type 3 fonts of the same name: the fonts are
// found, the text that shows them is moved into the new fonts, one run a character for a
// single-byte font with the glyph of each character named in its encoding, and the new fonts'
// programs are embedded as subsets of what the pages show.
//
// A replacement is tied to the Type 3 font's dictionary in the operation's own map: the runs that
// showed the Type 3 font take the replacement, and the content writer names it in the pages'
// resources. The Type 3 font's dictionary stays as it was, for whatever else refers to it.
#include "content/fonts/embed_doc_fonts.h"

#include <algorithm>
#include <cstdio>

#include "cmap/builder.h"
#include "cmap/range_table.h"
#include "content/fonts/element_font.h"
#include "content/fonts/sys_font.h"
#include "content/model/form.h"
#include "content/model/text.h"
#include "cos/objects/object_services.h"
#include "document/document.h"
#include "document/error_log.h"
#include "fonts/encoding_record.h"
#include "fonts/font.h"
#include "fonts/font_table.h"
#include "fonts/server/queries.h"
#include "fonts/translation.h"
#include "glyphs/face.h"
#include "runtime/atoms.h"
#include "values/text/text_ptr.h"
#include "zolf/content_elements.h"
#include "zolf/content_fonts.h"
#include "zolf/content_forms.h"
#include "zolf/font.h"
#include "zolf/page.h"
#include "zolf/page_content.h"
#include "zolf/permissions.h"
#include "zolf/sys_encoding.h"
#include "zolf/sys_font.h"

using namespace zolf;

namespace {

constexpr KSErrorCode kProblemBase = 0x20030000;
constexpr int32_t kProblemBadMetrics = 53;
constexpr int32_t kProblemReencoding = 58;
constexpr int32_t kProblemCannotEmbed = 98;
constexpr int32_t kProblemEmbedding = 99;

char client;

struct Context {
  PDDoc doc = nullptr;
  uint32_t mode = 1;
  bool substitute = false;
  KSProgressMonitor monitor = nullptr;
  void* monitor_data = nullptr;
  KSCancelProc cancel = nullptr;
  void* cancel_data = nullptr;
  EmbedFontsReportProc report = nullptr;
  void* report_data = nullptr;
  Vector<Ref<_t_PDEFont>> to_embed;
  bool replaced = false;
  bool cancelled = false;
  // Type 3 font dictionaries, by object number and generation, to what replaces them and to the
  // name their descriptor gives.
  Map<std::pair<uint32_t, uint16_t>, Ref<_t_PDEFont>> replacements;
  Map<std::pair<uint32_t, uint16_t>, String> names;
  // The glyph names that a replacement's codes have been given.
  Map<const _t_PDEFont*, std::array<String, 256>> encodings;
  // The replacements that are synthesised stand-ins.
  HashSet<const _t_PDEFont*> synthesised;

  bool Cancelled() {
    if (cancel && cancel(cancel_data)) cancelled = true;
    return cancelled;
  }
  void Monitor(void (*KSProgressProcs::*proc)(void*)) const {
    if (monitor && monitor->*proc) (monitor->*proc)(monitor_data);
  }
  void SetDuration(int32_t value) const {
    if (monitor && monitor->setDuration) monitor->setDuration(value, monitor_data);
  }
  void SetValue(int32_t value) const {
    if (monitor && monitor->setCurrValue) monitor->setCurrValue(value, monitor_data);
  }
  void SetText(const char* text) const {
    if (!monitor || !monitor->setText) return;
    const TextPtr owned = TextFromUtf8(text);
    monitor->setText(owned.get(), monitor_data);
  }
};

std::pair<uint32_t, uint16_t> KeyOf(CosObj dict) {
  const FileObjNumAndGen place = CosObjGetIDAndGeneration(dict);
  return {place.number, place.generation};
}

String NameOf(PDFont font, const Context& context) {
  if (font->IsType3()) {
    if (const auto found = context.names.find(KeyOf(font->dict.handle()));
        found != context.names.end()) {
      return found->second;
    }
  }
  const PDFont named = font->IsType0() && !font->descendants.empty() ? font->descendants[0] : font;
  return named->name;
}

void Report(Context& context, PDFont font, int32_t number, const String& detail) {
  const String text = NameOf(font, context) + detail;
  const KSErrorCode code = kProblemBase + static_cast<KSErrorCode>(number);
  const TextPtr owned = TextFromUtf8(text);
  PDDocErrLogAddText(context.doc, code, owned.get());
  // The number joins the document's font-problem flags, which the once-only font logs read.
  context.doc->errors.font_problems |= static_cast<uint32_t>(number);
  if (context.report) context.report(1, code, 0, owned.get(), 0, context.report_data);
}

// The name after a subset tag of six capital letters and "+".
std::string_view WithoutSubsetTag(std::string_view name) {
  if (name.size() >= 8 && name[6] == '+' &&
      std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; })) {
    name.remove_prefix(7);
  }
  return name;
}

String Squeezed(std::string_view name) {
  String out;
  for (const char c : name) {
    if (c != ' ') out.push_back(c);
  }
  if (!out.empty() && out[0] == '@') out.erase(0, 1);
  return out;
}

// The installed face of a Type 3 font's descriptor name, when it has exactly that name.
_t_PDSysFont* MatchSysFont(Context& context, PDFont font, _t_PDEFont& element) {
  PDEFontAttrs attrs = element.Attrs();
  const CosDict descriptor = element.FontDescriptor();
  if (descriptor.IsDict()) {
    const CosValue value = descriptor.Get(atoms::FontName);
    std::optional<String> name;
    if (const auto atom = value.AsName()) name = String(AtomName(*atom));
    if (const auto bytes = value.AsString()) name = String(*bytes);
    if (name) {
      if (name->size() > 134) Raise(kErrBadFont);
      context.names[KeyOf(font->dict.handle())] = *name;
      attrs.name = Intern(*name);
    }
  }
  if (attrs.name == KSAtomNull || attrs.name == 0) return nullptr;
  const String wanted(WithoutSubsetTag(AtomName(attrs.name)));
  attrs.name = Intern(wanted);
  _t_PDSysFont* found = PDFindSysFont(&attrs, sizeof attrs, 7);
  if (!found) return nullptr;
  const String have = found->name == KSAtomNull ? String() : String(AtomName(found->name));
  if (Squeezed(wanted) != Squeezed(have)) {
    char detail[600];
    std::snprintf(detail, sizeof detail, ", fontname mismatch %s : %s", wanted.c_str(),
                  have.c_str());
    Report(context, font, kProblemEmbedding, detail);
    return nullptr;
  }
  return found;
}

// The code at a place of a range, the last byte counting fastest.
uint32_t CodeAt(const CodeRange& range, uint64_t position) {
  uint32_t code = 0;
  for (int shift = 0; shift < 8 * range.length; shift += 8) {
    const uint32_t low = range.first >> shift & 0xFF;
    const uint32_t span = (range.last >> shift & 0xFF) - low + 1;
    code |= static_cast<uint32_t>(low + position % span) << shift;
    position /= span;
  }
  return code;
}

// Whether a code's mapping gives a character outside Latin-1.
bool MapsBeyondLatin(const PDCMap& cmap, uint32_t code, uint8_t length) {
  uint8_t bytes[kLongestCode];
  for (uint8_t i = 0; i < length; ++i)
    bytes[i] = static_cast<uint8_t>(code >> 8 * (length - 1 - i));
  const CMapCode mapped = cmap.Lookup(ByteSpan(bytes, length));
  if (mapped.kind != CMapValueKind::kCharCode && mapped.kind != CMapValueKind::kString) {
    return false;
  }
  Vector<uint8_t> value(mapped.ValueSize());
  mapped.WriteValue(value.data());
  for (size_t i = 0; i + 1 < value.size(); i += 2) {
    if ((value[i] << 8 | value[i + 1]) >= 256) return true;
  }
  return false;
}

// Whether every character that the font's ToUnicode map gives is Latin-1, whatever the length of
// its codes; reports the first one that is not. A ToUnicode entry that is not a stream raises.
bool CheckLatinToUnicode(Context& context, PDFont font) {
  Require(CosDict(font->dict.handle()).Get(atoms::ToUnicode).IsStream(), kErrBadParameter);
  const Ref<PDEncodingRec>& record = PDFontAcquireUCSRec(font);
  Require(record->cmap, kErrBadParameter);
  CMapBuilder mappings;
  record->cmap->CopyTo(mappings);
  // A range wider than this is judged by its ends, between which its values count up.
  constexpr uint64_t kCodesLookedAt = 1 << 16;
  for (const CMapRange& range : mappings.mappings()) {
    const CodeRange& codes = range.codes;
    const uint64_t count = codes.CodeCount();
    bool beyond = false;
    if (count <= kCodesLookedAt) {
      for (uint64_t i = 0; i < count && !beyond; ++i) {
        beyond = MapsBeyondLatin(*record->cmap, CodeAt(codes, i), codes.length);
      }
    } else {
      beyond = MapsBeyondLatin(*record->cmap, codes.first, codes.length) ||
               MapsBeyondLatin(*record->cmap, codes.last, codes.length);
    }
    if (beyond) {
      Report(context, font, kProblemEmbedding, ", unicode not in latin charset range 0-255");
      return false;
    }
  }
  return true;
}

// A Type 1 font record made from a copy of the Type 3 font's dictionary and descriptor, so that
// the font server binds a stand-in fitted to its metrics; null when the descriptor lacks what that
// needs. The caller removes the record from the document's table and destroys its dictionary.
PDFont MakeFauxType1Font(Context& context, PDFont font, CosObj* copy_out) {
  const CosDict dict(font->dict.handle());
  const CosDict descriptor = dict.FindDict(Intern("FontDescriptor"));
  const CosArray box = dict.FindArray(Intern("FontBBox"));
  double corners[4];
  const bool complete =
      descriptor.IsDict() && box && box.ReadNumbers(corners) &&
      descriptor.FindNumber(Intern("Flags")) && descriptor.FindNumber(Intern("ItalicAngle")) &&
      descriptor.FindNumber(Intern("StemV")) && descriptor.FindNumber(Intern("XHeight")) &&
      descriptor.FindNumber(Intern("CapHeight"));
  if (!complete) {
    Report(context, font, kProblemBadMetrics,
           ", mandatory params missing font fauxing not possible");
    return nullptr;
  }
  const CosDoc cos = CosObjGetDoc(dict.handle());
  const CosDict copy(CosObjCopy(dict.handle(), cos, false));
  const CosDict new_descriptor(CosObjCopy(descriptor.handle(), cos, false));
  if (!new_descriptor.Has(Intern("Ascent"))) new_descriptor.PutInt(Intern("Ascent"), 931);
  if (!new_descriptor.Has(Intern("Descent"))) new_descriptor.PutInt(Intern("Descent"), -225);
  const double flipped[4] = {corners[0], -corners[1], corners[2], -corners[3]};
  copy.Put(Intern("FontBBox"), CosArray::NewNumbers(cos, flipped));
  copy.Put(Intern("FontDescriptor"), new_descriptor);
  copy.Put(Intern("Subtype"), CosValue(CosNewName(cos, false, Intern("Type1"))));
  String name = font->name;
  const CosValue font_name = descriptor.Get(atoms::FontName);
  if (const auto atom = font_name.AsName()) name = String(AtomName(*atom));
  if (const auto bytes = font_name.AsString()) name = String(*bytes);
  if (name.empty()) name = "Type3";
  copy.Put(Intern("BaseFont"), CosValue(CosNewName(cos, false, Intern(name))));
  *copy_out = copy.handle();
  const PDFont faux = PDFontFromCosObj(copy.handle());
  if (!faux) return nullptr;
  faux->name = name;
  faux->subtype = Intern("Type1");
  faux->encoding_index = kPDWinAnsiEncoding;
  faux->char_set = kPDStandardRomanCharSet;
  return faux;
}

// The stand-in's system font, or null.
Ref<_t_PDSysFont> SynthesisedSysFont(Context& context, PDFont font) {
  CosObj copy = CosNewNull();
  Ref<_t_PDSysFont> result;
  const KSErrorCode failure = Try([&] {
    const PDFont faux = MakeFauxType1Font(context, font, &copy);
    if (!faux) return;
    Report(context, font, kProblemEmbedding, ", system font not found, trying font fauxing");
    const KSErrorCode bound = Try([&] {
      PDFontRealize(faux, 0);
      if (Ref<zolf::GXFontDict> gx = GXFntSvrGetFontOfPDFont(faux)) {
        result = CreateSysFontFromGXFont(std::move(gx), KSAtomNull);
      }
    });
    PDDocRemoveFontRecord(context.doc, faux);
    if (bound) Raise(bound);
  });
  if (!CosObjEqual(copy, CosNewNull())) {
    const CosObj descriptor = CosDictGet(copy, Intern("FontDescriptor"));
    CosObjDestroy(copy);
    if (CosObjIsIndirect(descriptor)) CosObjDestroy(descriptor);
  }
  if (failure) Raise(failure);
  return result;
}

void EmbedOneFont(Context& context, PDFont font) {
  if (PDFontCheckEmbedded(font) != ((context.mode & 2) != 0)) return;
  if (!PDFontHasToUnicode(font)) {
    Report(context, font, kProblemCannotEmbed, ", font does not have ToUnicode entry");
    return;
  }
  if (!font->IsType3()) return;
  CosObj dict = font->dict.handle();
  const Ref<_t_PDEFont> element = PDEFontFromCosObj(dict);
  Ref<_t_PDSysFont> sys_font(MatchSysFont(context, font, *element));
  // Fonts that have their own programs fall back on the installed face their element font carries.
  if (!sys_font && (context.mode & 2) && element->sys_font) {
    sys_font = Ref<_t_PDSysFont>(static_cast<_t_PDSysFont*>(element->sys_font.get()));
  }
  bool synthesised = false;
  if (!sys_font && context.substitute && CheckLatinToUnicode(context, font)) {
    sys_font = SynthesisedSysFont(context, font);
    synthesised = sys_font != nullptr;
  }
  if (sys_font && sys_font->CharAttrs().cannot_embed) sys_font = nullptr;
  if (!sys_font) {
    Report(context, font, kProblemCannotEmbed, ", substitute font not available");
    return;
  }
  const CosDoc cos = CosObjGetDoc(dict);
  uint32_t flags =
      synthesised ? kPDEFontCreateNotEmbedded : kPDEFontCreateEmbedded | kPDEFontCreateSubset;
  // A Type 0 face's widths wait for the codes its text will show; its embedding writes them.
  if (!synthesised && sys_font->Attrs().type == atoms::Type0) flags |= kPDEFontDeferWidths;
  // A face that cannot make a font of its kind is reported as no substitute; the other fonts of
  // the document go on.
  Ref<_t_PDEFont> replacement;
  const KSErrorCode failure = Try([&] {
    replacement =
        Ref<_t_PDEFont>::Adopt(PDEFontCreateFromSysFontInCosDoc(sys_font.get(), flags, cos));
  });
  if (failure == kErrNoMemory) Raise(failure);
  if (!replacement) {
    Report(context, font, kProblemCannotEmbed, ", substitute font not available");
    return;
  }
  context.to_embed.push_back(replacement);
  // Only a mode that embeds what it finds, or that takes embedded fonts, puts the face in place of
  // the Type 3 font; otherwise the new font is only embedded.
  if (!(context.mode & 3)) {
    Report(context, font, kProblemCannotEmbed, ", substitute font not available");
    return;
  }
  if (synthesised) context.synthesised.insert(replacement.get());
  context.replacements[KeyOf(dict)] = replacement;
  context.replaced = true;
}

// The Unicode text of one Type 3 code, through the font's ToUnicode map.
U16String UnicodeOf(PDFont font, uint8_t code) {
  uint8_t out[64];
  const uint8_t bytes[1] = {code};
  int32_t length = 0;
  Try([&] { length = PDFontXlateToScript(font, kScriptUnicode, bytes, out); });
  U16String text;
  for (int32_t i = 0; i + 1 < length; i += 2) {
    text.push_back(static_cast<char16_t>(out[i] | out[i + 1] << 8));
  }
  return text;
}

// The glyph name of the installed face's glyph for a character; empty when it has none.
String GlyphNameOf(const _t_PDEFont& replacement, const U16String& text) {
  if (text.empty() || !replacement.sys_font) return {};
  const auto* sys_font = static_cast<const _t_PDSysFont*>(replacement.sys_font.get());
  const Face* face = sys_font->face();
  if (!face) return {};
  char32_t value = text[0];
  if (text.size() > 1 && text[0] >= 0xD800 && text[0] < 0xDC00) {
    value = 0x10000 + ((text[0] - 0xD800) << 10) + (text[1] - 0xDC00);
  }
  const GlyphID glyph = face->GlyphOfCode(CharMap::kUnicode, value);
  if (!glyph) return {};
  String name = face->GlyphName(glyph);
  return name == ".notdef" ? String() : name;
}

// Whether any run changed.
bool RewriteText(Context& context, _t_PDEText& text) {
  bool changed = false;
  for (int32_t r = 0; r < text.num_runs(); ++r) {
    _t_PDETextItem& run = text.Run(r);
    auto& font = static_cast<_t_PDEFont&>(*run.font());
    if (!font.IsType3()) continue;
    const auto found = context.replacements.find(KeyOf(font.cos_obj().handle()));
    if (found == context.replacements.end()) continue;
    const PDFont pd_font = PDFontFromCosObj(font.cos_obj().handle());
    if (!pd_font || !PDFontHasToUnicode(pd_font)) continue;
    _t_PDEFont& replacement = *found->second;
    const Vector<uint8_t> bytes(run.text().begin(), run.text().end());
    const Ref<PDEGraphicStateRC> gstate(run.gstate());
    const PDETextState state = run.text_state();

    if (replacement.IsMultiByte()) {
      // The whole run through Unicode into the replacement's codes.
      const PDFont target = PDFontFromCosObj(replacement.cos_obj().handle());
      uint8_t converted[4096];
      int32_t length = 0;
      Try([&] {
        length = PDFontXlateToScript(pd_font, PDFontGetScript(target), bytes, converted);
      });
      // A code that the Unicode map does not cover is left out of the conversion: the run stays
      // as it is rather than lose that glyph.
      const ByteSpan result(converted, static_cast<size_t>(std::max(length, 0)));
      if (length <= 0 || replacement.CountChars(result) < run.GetNumChars()) {
        String detail = " textString ";
        char hex[4];
        for (const uint8_t byte : bytes) {
          std::snprintf(hex, sizeof hex, "%02hhX", byte);
          detail += hex;
        }
        Report(context, pd_font, kProblemReencoding, detail + " conversion failed");
        continue;
      }
      const KSDoubleMatrix matrix = run.GetMatrixAt(0);
      TextItemParts parts;
      parts.bytes = result;
      parts.font = &replacement;
      parts.gstate = gstate.get();
      parts.text_state = &state;
      parts.matrix = &matrix;
      text.RemoveItems(r, 1);
      text.AddRun(kPDETextByRun, r, parts);
      changed = true;
      continue;
    }

    // One run a character, each in the replacement when its glyph could be named.
    std::array<String, 256>& names = context.encodings[&replacement];
    bool named = false;
    const int32_t count = run.GetNumChars();
    Vector<KSDoubleMatrix> matrices;
    for (int32_t i = 0; i < count; ++i) matrices.push_back(run.GetMatrixAt(i));
    const Ref<_t_PDETextItem> keep(&run);
    text.RemoveItems(r, 1);
    changed = true;
    // A stand-in drawn with another font's shapes takes the character's code in its own encoding.
    const auto* sys_font = static_cast<const _t_PDSysFont*>(replacement.sys_font.get());
    const bool shadowed = sys_font && sys_font->font && sys_font->font->shadow_font();
    const PDFont target = shadowed ? PDFontFromCosObj(replacement.cos_obj().handle()) : nullptr;
    for (int32_t i = 0; i < count && static_cast<size_t>(i) < bytes.size(); ++i) {
      uint8_t code = bytes[static_cast<size_t>(i)];
      bool ok = false;
      if (shadowed) {
        uint8_t converted[16];
        int32_t length = 0;
        if (target) {
          Try([&] {
            length = PDFontXlateToScript(pd_font, PDFontGetScript(target), ByteSpan(&code, 1),
                                         converted);
          });
        }
        ok = length == 1;
        if (ok) code = converted[0];
      } else {
        const String name = GlyphNameOf(replacement, UnicodeOf(pd_font, code));
        ok = !name.empty() && (names[code].empty() || names[code] == name);
        if (ok && names[code].empty()) {
          names[code] = name;
          named = true;
        }
      }
      TextItemParts parts;
      parts.bytes = ok ? std::span<const uint8_t>(&code, 1)
                       : std::span<const uint8_t>(&bytes[static_cast<size_t>(i)], 1);
      parts.font = ok ? static_cast<_t_PDEObject*>(&replacement) : &font;
      parts.gstate = gstate.get();
      parts.text_state = &state;
      parts.matrix = &matrices[static_cast<size_t>(i)];
      text.AddRun(kPDETextByRun, r + i, parts);
    }
    if (named) {
      const char* differences[256] = {};
      for (size_t c = 0; c < 256; ++c) {
        if (!names[c].empty()) differences[c] = names[c].c_str();
      }
      const Ref<_t_PDSysEncoding> encoding = Ref<_t_PDSysEncoding>::Adopt(
          PDSysEncodingCreateFromBaseName(Intern("WinAnsiEncoding"), differences));
      PDEFontSetSysEncoding(&replacement, encoding.get());
    }
    r += count - 1;
  }
  return changed;
}

// A form starts from the font in force where it is drawn, and the writer names that font again
// before the form. A replaced Type 3 font gives way there too, also where a form draws itself and
// is not entered again.
bool ReplaceFontInForce(Context& context, _t_PDEForm& form) {
  _t_PDEFont* font = form.font();
  if (!font || !font->IsType3()) return false;
  const auto found = context.replacements.find(KeyOf(font->cos_obj().handle()));
  if (found == context.replacements.end()) return false;
  form.set_font(found->second.get());
  return true;
}

// Whether anything in the content changed. A form whose text changed is written back.
bool RewriteContent(Context& context, PDEContent content, HashSet<uint64_t>& path) {
  bool changed = false;
  const int32_t count = PDEContentGetNumElems(content);
  for (int32_t i = 0; i < count; ++i) {
    const PDEElement element = PDEContentGetElem(content, i);
    switch (PDEObjectGetType(reinterpret_cast<PDEObject>(element))) {
      case kPDEText:
        changed |= RewriteText(context, *reinterpret_cast<_t_PDEText*>(element));
        break;
      case kPDEForm: {
        const PDEForm form = reinterpret_cast<PDEForm>(element);
        changed |= ReplaceFontInForce(context, *reinterpret_cast<_t_PDEForm*>(form));
        CosObj obj;
        PDEFormGetCosObj(form, &obj);
        // A form that draws itself is entered once on the way down.
        const FileObjNumAndGen place = CosObjGetIDAndGeneration(obj);
        const uint64_t key = static_cast<uint64_t>(place.number) << 16 | place.generation;
        if (!path.insert(key).second) break;
        const PDEContent inner = PDEFormGetContent(form);
        const KSErrorCode failure = Try([&] {
          if (RewriteContent(context, inner, path)) PDEFormSetContent(form, inner);
        });
        PDERelease(reinterpret_cast<PDEObject>(inner));
        path.erase(key);
        if (failure) Raise(failure);
        break;
      }
      case kPDEContainer:
        changed |= RewriteContent(
            context, PDEContainerGetContent(reinterpret_cast<PDEContainer>(element)), path);
        break;
      case kPDEGroup:
        changed |=
            RewriteContent(context, PDEGroupGetContent(reinterpret_cast<PDEGroup>(element)), path);
        break;
      default:
        break;
    }
  }
  return changed;
}

bool PageNeedsRewrite(Context& context, PDPage page) {
  bool marked = false;
  std::pair<Context*, bool*> data(&context, &marked);
  PDDocEnumFonts(
      context.doc, PDPageGetNumber(page), PDPageGetNumber(page),
      [](PDFont font, PDFontEnumInfo*, void* data) -> KSBool {
        auto& [self, mark] = *static_cast<std::pair<Context*, bool*>*>(data);
        if (font->IsType3() && self->replacements.contains(KeyOf(font->dict.handle()))) {
          *mark = true;
          return false;
        }
        return true;
      },
      &data, nullptr, nullptr);
  return marked;
}

void RewritePages(Context& context) {
  const int32_t pages = PDDocGetNumPages(context.doc);
  context.Monitor(&KSProgressProcs::beginOperation);
  context.SetDuration(pages);
  context.SetText("Determining characters used in document");
  for (int32_t i = 0; i < pages && !context.cancelled; ++i) {
    const PDPage page = PDDocAcquirePage(context.doc, i);
    const KSErrorCode failure = Try([&] {
      if (!PageNeedsRewrite(context, page)) return;
      const PDEContent content = PDPageAcquirePDEContent(page, &client);
      const KSErrorCode inner = Try([&] {
        HashSet<uint64_t> path;
        RewriteContent(context, content, path);
        PDPageSetPDEContentCanRaise(page, &client);
      });
      PDPageReleasePDEContent(page, &client);
      if (inner) Raise(inner);
    });
    PDPageRelease(page);
    if (failure) Raise(failure);
    context.SetValue(i);
    context.Cancelled();
  }
  context.Monitor(&KSProgressProcs::endOperation);
}

void EmbedQueued(Context& context) {
  context.Monitor(&KSProgressProcs::beginOperation);
  context.SetDuration(static_cast<int32_t>(context.to_embed.size()));
  context.SetText("Embedding Fonts");
  int32_t done = 0;
  for (const Ref<_t_PDEFont>& font : context.to_embed) {
    const CosDoc cos = CosObjGetDoc(font->cos_obj().handle());
    const KSErrorCode failure = Try([&] {
      if (PDEFontGetCreateNeedFlags(font.get()) & kPDEFontNeedEmbed) {
        PDEFontEmbedNow(font.get(), cos);
      } else {
        PDEFontEmbedNowDontSubset(font.get(), cos);
      }
      PDEFontCreateWidthsNow(font.get(), cos);
    });
    if (failure) {
      const PDFont pd_font = PDFontFromCosObj(font->cos_obj().handle());
      if (pd_font) Report(context, pd_font, kProblemCannotEmbed, "");
    }
    context.SetValue(++done);
    if (context.Cancelled()) break;
  }
  context.Monitor(&KSProgressProcs::endOperation);
}

// The fonts of every page, each handled in turn; then the text that used them, and their embedding.
void EmbedFontList(Context& context) {
  const PDDoc doc = context.doc;
  if (PDDocPermRequest(doc, kPDPermObjDoc, kPDPermOpModify, nullptr) != 0) return;
  Vector<PDFont> fonts;
  PDDocEnumFonts(
      doc, 0, PDDocGetNumPages(doc) - 1,
      [](PDFont font, PDFontEnumInfo*, void* data) -> KSBool {
        if (font->IsType3()) static_cast<Vector<PDFont>*>(data)->push_back(font);
        return true;
      },
      &fonts, context.monitor, context.monitor_data);
  for (const PDFont font : fonts) {
    EmbedOneFont(context, font);
    if (context.Cancelled()) break;
  }
  if (!context.cancelled && context.replaced) RewritePages(context);
  if (!context.cancelled) EmbedQueued(context);
  if (context.cancelled && context.report) {
    context.report(2, kErrEmbeddingCanceled, 0, nullptr, 0, context.report_data);
  }
}

}  // namespace

void EmbedDocFonts(PDDoc doc, uint32_t mode, uint16_t substitute, KSProgressMonitor monitor,
                   void* monitor_data, KSCancelProc cancel, void* cancel_data,
                   EmbedFontsReportProc report, void* report_data) {
  Require(doc != nullptr, kErrBadParameter);
  if (PDDocPermRequest(doc, kPDPermObjDoc, kPDPermOpModify, nullptr) != 0) return;
  Context context;
  context.doc = doc;
  context.mode = mode ? mode : 1;
  context.substitute = substitute != 0;
  context.monitor = monitor;
  context.monitor_data = monitor_data;
  context.cancel = cancel;
  context.cancel_data = cancel_data;
  context.report = report;
  context.report_data = report_data;
  const KSErrorCode failure = Try([&] { EmbedFontList(context); });
  if (failure) {
    LogHandledError(failure, __FILE_NAME__, __LINE__);
    Raise(failure);
  }
}
