// The text-showing operators (ISO 32000-1, 9.4.3): from strings to positioned glyphs.

#include "document/error_log.h"
#include "fonts/encoding_record.h"
#include "fonts/font.h"
#include "fonts/metrics.h"
#include "fonts/server/bound_font.h"
#include "fonts/server/queries.h"
#include "fonts/translation.h"
#include "glyphs/encodings.h"
#include "glyphs/glyph_names.h"
#include "render/interpreter/parser.h"
#include "render/interpreter/text_measures.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"
#include "values/numbers/checked.h"

namespace zolf {
namespace {

void CheckTextArray(std::span<const Operand> elements) {
  size_t bytes = 0;
  for (const Operand& element : elements) {
    if (element.IsNumber()) continue;
    Require(element.kind == OperandKind::kString, kErrBadTextArrayElement);
    bytes += element.size;
  }
  Require(bytes <= limits::kTextArrayBytes, kErrTooComplex);
}

// The character that a simple font's code names, where the code's text is not PDFDocEncoding's
// (a Greek letter's name, say), which would otherwise give the code itself; 0 units if none.
size_t NamedUnicode(PDFont font, const uint8_t* code, int32_t length, std::span<char16_t> out) {
  if (length != 1 || font->IsType0() || PDFontHasToUnicode(font)) return 0;
  const PDEncodingRec* record = PDFontGetEncodingRec(font);
  if (!record || !record->names[*code] || record->pdf_doc_codes[*code] != kNoCode) return 0;
  return GlyphNameToUTF16(record->names[*code], out);
}

// Whether a drawing that only asks for text (kPDDrawEmitUnicode) gets the font's: a ToUnicode map
// gives it, and so does an Identity encoding of a collection that is not Identity's; other fonts'
// text is plain from their encoding, or cannot be known.
bool CarriesUnicode(PDFont font) {
  if (PDFontHasToUnicode(font)) return true;
  const KSAtom encoding = PDFontGetEncodingAtom(font);
  return (encoding == atoms::Identity_H || encoding == atoms::Identity_V) &&
         !AtomName(font->collection).ends_with("-Identity");
}

// Whether the font's glyphs can carry text: not when it has a ToUnicode map that cannot be read,
// which is logged once a drawing.
bool HasReadableText(ContentFont& font, PDDoc doc) {
  if (font.to_unicode_failed) return false;
  if (!PDFontHasToUnicode(font.font)) return true;
  const KSErrorCode error = Try([&] { PDFontAcquireUCSRec(font.font); });
  if (error == kNoError) return true;
  font.to_unicode_failed = true;
  if (doc) PDDocErrLogAdd(doc, error, "ToUnicode Cmap is corrupt");
  return false;
}

// A font's one-byte codes are translated once, the first time each is shown.
void AppendUnicode(ContentFont& font, PDDoc doc, ByteSpan codes, vexel::TextRun& run) {
  if (!HasReadableText(font, doc)) {
    run.unicode.clear();
    run.unicode_counts.clear();
    return;
  }
  while (!codes.empty()) {
    const uint8_t* const start = codes.data();
    const PDFontChar character = font.widths->Next(codes);
    ContentFont::CodeText* known = nullptr;
    if (character.length == 1) {
      if (!font.code_texts)
        font.code_texts = std::make_unique_for_overwrite<std::array<ContentFont::CodeText, 256>>();
      known = &(*font.code_texts)[*start];
      if (known->units >= 0) {
        run.unicode.insert(run.unicode.end(), known->text.begin(),
                           known->text.begin() + known->units);
        run.unicode_counts.push_back(static_cast<uint16_t>(known->units));
        continue;
      }
    }
    char16_t named[8];
    if (const size_t units = NamedUnicode(font.font, start, character.length, named)) {
      run.unicode.insert(run.unicode.end(), named, named + units);
      run.unicode_counts.push_back(static_cast<uint16_t>(units));
      if (known) {
        known->units = static_cast<int8_t>(units);
        std::copy_n(named, units, known->text.begin());
      }
      continue;
    }
    // Most codes' text fits the small buffer; a longer one, whose size comes back negated, is
    // translated again with the room that it needs.
    uint8_t small[32];
    Bytes large;
    MutableByteSpan text(small);
    int32_t size = 0;
    // A character without text is still drawn.
    const KSErrorCode error = Try([&] {
      size = PDFontXlateToUCSEx(font.font, start, character.length, small, sizeof small);
      if (size >= 0) return;
      large.resize(static_cast<size_t>(-int64_t{size}));
      text = large;
      size = PDFontXlateToUCSEx(font.font, start, character.length, large.data(),
                                CheckedCast<int32_t>(large.size()));
    });
    const int32_t units = std::clamp(size, 0, static_cast<int32_t>(text.size())) / 2;
    for (int32_t i = 0; i < units; ++i) run.unicode.push_back(text[2 * i] << 8 | text[2 * i + 1]);
    run.unicode_counts.push_back(static_cast<uint16_t>(units));
    // A translation that failed is tried again at the next showing, and a long text each time.
    if (known && error == 0 && size >= 0 && static_cast<size_t>(units) <= known->text.size()) {
      known->units = static_cast<int8_t>(units);
      for (int32_t i = 0; i < units; ++i) {
        known->text[static_cast<size_t>(i)] =
            static_cast<char16_t>(text[2 * i] << 8 | text[2 * i + 1]);
      }
    }
  }
}

// A caller may store a baseline offset, in thousandths of text space, with a CID TrueType font's
// metrics. Layout raises the string by it and lowers the string's glyph origins by as much, so it
// shows only where a composite substitute draws the font: that one places its glyphs from the
// string alone, and they stand higher by the offset.
vexel::Point BaselineShift(PDFont font, const GXBoundFont& binding) {
  if (!font->IsType0() || !binding.Has(kBindComposite)) return {};
  const PDFont leaf = PDFontGetLeaf(font);
  if (leaf->subtype != atoms::CIDFontType2) return {};
  return {0, PDFontGetDefaultMetrics(leaf).baselineOffset / double{kGlyphUnitsPerEm}};
}

}  // namespace

void IPParser::ShowString(Op op) {
  TextState& text = state_.text;
  const Operand string = operands_.Pop(OperandKind::kString);
  const vexel::Point spacings =
      op == Op::kSpaceNextLineShow ? operands_.PopPoint() : vexel::Point{};
  if (!text.in_text_object) return;
  BeginShowing();
  if (op == Op::kSpaceNextLineShow) {
    text.word_spacing = static_cast<float>(spacings.x);
    text.char_spacing = static_cast<float>(spacings.y);
  }
  if (op != Op::kShow) text.MoveLine({0, -text.leading});

  const MutableByteSpan bytes = operands_.MutableText(string);
  ByteSpan codes = bytes;
  size_t shown_bytes = codes.size();
  if (params_.mode != DrawMode::kRecoloredText) {
    codes = codes.first(IETextCharCount(text.font->font, bytes, false));
    const bool drops_spaces = text.font->font->Has(kFontSpaceUnnamed);
    shown_bytes = drops_spaces ? BytesBeforeFinalSpaces(*text.font->widths, codes) : codes.size();
  }
  AdvanceOver(codes, shown_bytes);
  context_.shown_bytes += string.size;
  DrawGlyphs();
}

void IPParser::ShowArray() {
  TextState& text = state_.text;
  const std::span<const Operand> elements = operands_.Elements(operands_.Pop(OperandKind::kArray));
  if (!text.in_text_object) return;
  BeginShowing();
  CheckTextArray(elements);

  const bool vertical = text.font->widths->is_vertical();
  const vexel::Point unit = text.Displacement(-text.font_size / double{kGlyphUnitsPerEm}, vertical);
  const PDFont font = text.font->font;
  const bool cleans_up = CapturesText() || font->Has(kFontTabUnnamed);
  for (const Operand& element : elements) {
    if (element.IsNumber()) {
      text.pen = text.pen + unit * element.number;
      continue;
    }
    const MutableByteSpan codes = operands_.MutableText(element);
    if (cleans_up) {
      // A tab without a glyph moves the pen as a space; the other codes that become spaces keep
      // their own widths.
      if (font->IsSimple() && font->Has(kFontTabUnnamed)) std::ranges::replace(codes, '\t', ' ');
      // Into the storage it has: assigning would make a buffer for each string.
      measured_.clear();
      measured_.insert(measured_.end(), codes.begin(), codes.end());
      IETextCharCount(font, codes, true);
    }
    AdvanceOver(codes, codes.size(), cleans_up ? ByteSpan(measured_) : ByteSpan());
    context_.shown_bytes += element.size;
  }
  DrawGlyphs();
}

void IPParser::BeginShowing() {
  Require(state_.text.font, kErrFontNotSet);
  ContentFont& font = *state_.text.font;
  if (!font.widths) font.widths = PDFontGetFontWidths(font.font);
  if (!font.binding && NeedsGlyphs()) {
    font.font->type3_resources = resources_;
    font.binding = PDFontGetBinding(font.font);
  }
  run_.glyphs.clear();
  run_.unicode.clear();
  run_.unicode_counts.clear();
  run_system_source_ = nullptr;
}

// A printer that selects fonts by name prints a simple font that the system lacks in one that the
// font server installs for it, whose codes may differ (ISO 32000-1 leaves printing to the host).
// `printed` receives the codes in that font. Null when the binding's font prints the codes.
GXFontInstance* IPParser::SystemFontFor(ByteSpan codes, Bytes& printed) {
  ContentFont& font = *state_.text.font;
  const uint32_t request = params_.system_font_request;
  if (request == 0 || font.system_font_failed || !font.font->IsSimple()) return nullptr;
  printed.assign(codes.begin(), codes.end());
  Ref<GXFontDict> made;
  // A font that cannot be made prints as it draws; its text is not lost to the printer.
  if (Try([&] { made = GXFntSvrMakeSystemFont(font.font->handle, font.font, printed, request); })) {
    font.system_font_failed = true;
    return nullptr;
  }
  if (!made || made == font.binding->font()) return nullptr;
  if (!font.system_font || font.system_font->instance.font() != made) {
    // A converted font has codes of its own, which its own encoding finds.
    Ref<GXEncoding> encoding = font.binding->encoding();
    if (font.font->converted_to_truetype) {
      encoding = MakeRef<GXEncoding>();
      encoding->symbolic = true;
    }
    font.system_font.emplace(ContentFont::SystemFont{NewGlyphSource(made), {made, encoding}});
  }
  return &font.system_font->instance;
}

bool IPParser::NeedsGlyphs() const {
  if (CapturesText() || state_.clipped_out) return false;
  const RenderMode mode = state_.text.render_mode;
  if (Clips(mode)) return true;
  if (!Shows() || params_.mode == DrawMode::kNoText) return false;
  return mode != RenderMode::kInvisible || output_.port()->type() != vexel::PortType::kRaster;
}

// The codes after the first `shown_bytes` only move the pen.
void IPParser::AdvanceOver(ByteSpan codes, size_t shown_bytes, ByteSpan measured) {
  TextState& text = state_.text;
  if (measured.empty()) measured = codes;
  if (NeedsGlyphs()) {
    AddGlyphs(codes.first(shown_bytes), measured.first(shown_bytes));
    codes = codes.subspan(shown_bytes);
    measured = measured.subspan(shown_bytes);
  }
  if (codes.empty()) return;
  const FontWidths& widths = *text.font->widths;
  const StringMeasures measures = MeasureString(widths, measured);
  const double distance = measures.Distance(text.font_size, text.char_spacing, text.word_spacing);
  if (CapturesText() && shown_bytes > 0) {
    CaptureString(codes.first(shown_bytes),
                  text.font_size == 0 ? measures.advance : distance / text.font_size);
  }
  text.pen = text.pen + text.Displacement(distance, widths.is_vertical());
}

void IPParser::CaptureString(ByteSpan codes, double advance) {
  const TextState& text = state_.text;
  const bool only_strokes = WithoutClip(text.render_mode) == RenderMode::kStroke;
  const PaintState& side = only_strokes ? state_.stroke : state_.fill;
  const ShownString shown{.codes = codes,
                          .font = text.font->font,
                          .widths = text.font->widths.get(),
                          .matrix = text.RenderMatrix() * state_.ctm,
                          .advance = static_cast<float>(advance),
                          .char_spacing = text.char_spacing,
                          .word_spacing = text.word_spacing,
                          .font_size = text.font_size,
                          .horizontal_scale = text.horizontal_scale,
                          .render_mode = static_cast<int>(text.render_mode),
                          .offset = context_.shown_bytes,
                          .color = std::span(side.color.components).first(side.captured_components),
                          .color_space = side.captured_space};
  context_.CallSink([&](TextSink& sink) { context_.summary.cancelled = !sink.OnText(shown); });
}

void IPParser::AddGlyphs(ByteSpan codes, ByteSpan measured) {
  if (!codes.empty()) markers_.WriteTextPrintState(state_);
  TextState& text = state_.text;
  const FontWidths& widths = *text.font->widths;
  GXBoundFont& binding = *text.font->binding;
  const bool vertical = widths.is_vertical();
  const vexel::Matrix matrix = text.RenderMatrix();
  const vexel::Point unit = text.Displacement(1, vertical);
  Bytes printed;
  GXFontInstance* const system = SystemFontFor(codes, printed);
  const Ref<const vexel::GlyphSource> source = system ? text.font->system_font->source : nullptr;
  if (source != run_system_source_ && !run_.glyphs.empty()) {
    // One run is in one font: what came before is drawn first.
    DrawGlyphs();
    run_.glyphs.clear();
    run_.unicode.clear();
    run_.unicode_counts.clear();
  }
  run_system_source_ = source;

  const vexel::Point shift = matrix.ApplyLinear(BaselineShift(text.font->font, binding));
  double distance = 0;
  for (ByteSpan rest = codes, unchanged = measured; !rest.empty();) {
    const size_t at = codes.size() - rest.size();
    const PDFontChar character = widths.Next(rest);
    // Clean-up changes only single bytes, so the two step alike.
    const PDFontChar moving = widths.Next(unchanged);
    vexel::Point origin = vexel::Point{matrix.e, matrix.f} + shift + unit * distance;
    if (vertical) {
      const KSFloatPoint position = widths.Vertical(character).position;
      origin = origin - matrix.ApplyLinear({position.x, position.y});
    }
    const GlyphID glyph = system ? system->GetGlyphID(printed[at]) : binding.Glyph(character);
    run_.glyphs.push_back({glyph, static_cast<float>(origin.x), static_cast<float>(origin.y)});
    distance += double{widths.Advance(moving)} * text.font_size + text.char_spacing;
    if (moving.IsWordSpace()) distance += text.word_spacing;
  }
  text.pen = text.pen + unit * distance;
  // Each string is reported on its own: a handler that raised is not told the same again with
  // the next string.
  binding.ReportWarnings(codes);
  binding.DiscardWarnings();
  // Ports that write text need it for every font: what a ToUnicode map or the encoding gives.
  const vexel::Port* port = output_.port();
  const bool every_font = params_.text_for_every_font || (port && port->WantsText());
  if (every_font || (params_.emit_unicode && CarriesUnicode(text.font->font)))
    AppendUnicode(*text.font, params_.doc, codes, run_);
}

}  // namespace zolf
