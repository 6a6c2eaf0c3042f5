/*
 * Turns the codes of a font's text into Unicode with the high byte first, into PDFDocEncoding, or
 * into host text, and remaps width tables to host codes. The Unicode routes try the font's
 * ToUnicode map first, then the collection's CMap for a Type 0 font, and finally the 256-entry
 * tables of the encoding record. The routes share one skeleton and differ in the callable they
 * pass for a simple font or an unmapped code. The functions after the namespace wrap their work in
 * Guard, while those inside it let errors reach their caller.
 */
#include "fonts/translation.h"

#include <algorithm>
#include <array>

#include "cmap/named_cmaps.h"
#include "cmap/run_encoder.h"
#include "fonts/encoding_record.h"
#include "fonts/problems.h"
#include "fonts/widths.h"
#include "glyphs/glyph_names.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/encoding/best_encoding.h"
#include "values/encoding/code_pages.h"
#include "values/geometry/fixed.h"
#include "values/numbers/checked.h"
#include "zolf/host_text.h"

namespace zolf {
namespace {

// A missing code still yields a byte, which keeps the output at one byte for each code.
uint8_t ByteOrSpace(uint16_t code) { return code == kNoCode ? ' ' : static_cast<uint8_t>(code); }

// Through the font's CMap and then the collection's, for a Type 0 font without ToUnicode.
int32_t XlateThroughCollection(PDFont font, bool to_unicode, ByteSpan codes, MutableByteSpan out) {
  // The font's own CMap reads the codes and the collection's CMap supplies the values, so a
  // collection without a target CMap gives 0 bytes.
  const Ref<PDCMap> own = PDFontAcquireEncodingRec(font)->cmap;
  const std::string_view collection = AtomName(PDFontGetLeaf(font)->collection);
  const Ref<PDCMap> target = PDCMapNewForOrdering(collection, to_unicode);
  if (!target) return 0;
  const int32_t size = PDEncodeTranscode(*own, *target, codes, out);
  // A negative size is reported as a full buffer, so callers never see it.
  return size < 0 ? static_cast<int32_t>(out.size()) : size;
}

// Gives exactly one UTF-16 unit for a code. The glyph name comes from PDFDocEncoding when the code
// has a place there, otherwise from the record's own names.
char16_t UnicodeOfCode(const PDEncodingRec& record, uint8_t code) {
  const uint16_t pdf_doc = record.pdf_doc_codes[code];
  const char* name =
      pdf_doc == kNoCode ? record.names[code] : EncodingGlyphNames(NamedEncoding::kPDFDoc)[pdf_doc];
  // Without a name, a PDFDocEncoding control code stands for itself, so 9 gives U+0009, and
  // anything else becomes a space.
  if (!name) return pdf_doc < ' ' ? pdf_doc : u' ';
  const char32_t character = GlyphNameToUnicode(name);
  // A character above U+FFFF would need two units, which the callers' arithmetic of two bytes for
  // each code has no room for.
  return character != 0 && character <= 0xFFFF ? static_cast<char16_t>(character) : u' ';
}

// A null buffer asks for the size. A short one is filled as far as it goes, even to half a unit:
// two codes into three bytes write high, low, high.
int32_t XlateUnitForUnit(const PDEncodingRec& record, ByteSpan codes, MutableByteSpan out) {
  if (!out.data()) return CheckedCast<int32_t>(2 * codes.size());
  const size_t size = std::min(2 * codes.size(), out.size());
  for (size_t i = 0; i < size; ++i) {
    const char16_t unit = UnicodeOfCode(record, codes[i / 2]);
    out[i] = static_cast<uint8_t>(i % 2 == 0 ? unit >> 8 : unit);
  }
  return static_cast<int32_t>(size);
}

// Rewrites a copy of the codes as PDFDocEncoding and converts that as a whole. A code without a
// place there keeps its byte value and is read as if it were PDFDocEncoding.
int32_t XlateAsPDFDocText(const PDEncodingRec& record, ByteSpan codes, MutableByteSpan out) {
  Bytes text(codes.begin(), codes.end());
  for (uint8_t& byte : text) {
    if (record.pdf_doc_codes[byte] != kNoCode)
      byte = static_cast<uint8_t>(record.pdf_doc_codes[byte]);
  }
  return EncMultiByteToUCS(EncCodePageToCharset(kCodePagePDFDoc), AsChars(text).data(),
                           CheckedCast<int32_t>(text.size()), out.data(),
                           static_cast<uint32_t>(out.size()), nullptr);
}

// What the font gives the codes when it has no ToUnicode map.
template <typename XlateSimple>
int32_t XlateWithoutToUnicode(PDFont font, ByteSpan codes, MutableByteSpan out,
                              XlateSimple simple) {
  // A Type 0 font never reaches `simple`, which relies on a record indexed by single bytes. A font
  // without a record, or with the MacExpert encoding, gives nothing.
  if (font->IsType0()) return XlateThroughCollection(font, true, codes, out);
  const PDEncodingRec* record = PDFontGetEncodingRec(font);
  return record && font->encoding_index != kPDMacExpertEncoding ? simple(*record, codes, out) : 0;
}

// As PDEncodeRunEncoder, but a value of one byte is a UTF-16 unit whose high byte the CMap left out
// (`<00> <7f> <00>` maps ASCII to itself), as the text finder reads it too. A code that the CMap
// does not map gives what `unmapped` writes for its bytes into the buffer it is handed.
template <typename Unmapped>
int32_t XlateThroughToUnicode(const PDCMap& cmap, ByteSpan codes, MutableByteSpan out,
                              Unmapped unmapped) {
  // Counts the bytes of the whole text, whether or not they fit. Once a piece does not fit, the
  // count is past the end of the buffer, so no later piece is written and the output has no gaps.
  size_t needed = 0;
  while (!codes.empty()) {
    // Decode moves `codes` past the code it reads, so `rest` keeps the start for the unmapped
    // case.
    const ByteSpan rest = codes;
    const CMapCode code = cmap.Decode(codes);
    const size_t size = code.ValueSize();
    if (size == 0) {
      // A code's own characters are a few units; 64 bytes hold what any font gives one code.
      std::array<uint8_t, 64> text{};
      // A negative answer from `unmapped` counts as no text, and the upper limit keeps the copy
      // inside `text`.
      const auto written = static_cast<size_t>(
          std::clamp<int32_t>(unmapped(rest.first(code.length), MutableByteSpan(text)), 0,
                              static_cast<int32_t>(text.size())));
      if (needed + written <= out.size()) std::copy_n(text.begin(), written, out.data() + needed);
      needed += written;
      continue;
    }
    // A one-byte value 41 is written as 00 41. A longer value is copied unchanged, since `wide -
    // size` is then 0.
    const size_t wide = size == 1 ? 2 : size;
    if (needed + wide <= out.size()) {
      if (size == 1) out[needed] = 0;
      code.WriteValue(out.data() + needed + wide - size);
    }
    needed += wide;
  }
  const auto result = CheckedCast<int32_t>(needed);
  // The sign tells a short buffer from a size query: a text of 6 bytes gives -6 for a buffer of 4,
  // and 6 for a null one.
  return out.data() && needed > out.size() ? -result : result;
}

// With this callable, codes that the ToUnicode map leaves out vanish from the text.
int32_t NothingForUnmapped(ByteSpan, MutableByteSpan) { return 0; }

template <typename XlateSimple>
int32_t XlateCodesToUCS(PDFont font, ByteSpan codes, MutableByteSpan out, XlateSimple simple) {
  if (PDFontHasToUnicode(&PDFontValidate(font))) {
    return XlateThroughToUnicode(*PDFontAcquireUCSRec(font)->cmap, codes, out, NothingForUnmapped);
  }
  return XlateWithoutToUnicode(font, codes, out, simple);
}

// Goes by way of Unicode. Unless the host encoding is 0, the target charset is picked from the
// characters of this very text, so two runs of one font may come out in different charsets.
int32_t XlateUnicodeToHost(PDFont font, ByteSpan codes, MutableByteSpan out) {
  Require(!codes.empty());
  const Bytes text = PDEncodeRunEncoder(*PDFontAcquireUCSRec(font)->cmap, codes);
  if (text.empty()) return 0;
  const auto size = CheckedCast<int32_t>(text.size());
  const KSHostEncoding encoding =
      PDGetHostEncoding() == 0 ? 0 : EncBestCharsetForUCS(text.data(), size);
  return EncUCSToMultiByte(encoding, text.data(), size, reinterpret_cast<char*>(out.data()),
                           static_cast<int32_t>(out.size()), nullptr);
}

// The letters share the ligature's advance, each keeping its own width as far as that goes.
void AppendLigature(PDFont font, uint8_t first, uint8_t second, KSFixedPoint advance,
                    HostRun& run) {
  const WidthTable& table = PDFontGetFontWidths(font)->table();
  const int64_t first_width = KSDoubleToFixed(table.Width(first));
  const int64_t second_width = KSDoubleToFixed(table.Width(second));
  // With letter widths 0.3 and 0.25, an advance of 0.5 splits into 0.25 and 0.25, and one of 0.6
  // into 0.3 and 0.3. The second letter takes whatever remains, so the two add up to the
  // ligature's advance unless saturation steps in. The sums are 64-bit so that they cannot
  // overflow before that.
  const int64_t split = std::min(first_width, advance.h - second_width);
  run.text.push_back(first);
  run.text.push_back(second);
  run.advances.push_back({SaturateFixed(split), advance.v});
  run.advances.push_back({SaturateFixed(advance.h - split), advance.v});
}

}  // namespace

int32_t PDFontXlateToUCSEx(PDFont font, const uint8_t* codes, int32_t length, uint8_t* out,
                           int32_t out_size) {
  return XlateCodesToUCS(font, BufferOf(codes, length), BufferOf(out, out_size), XlateAsPDFDocText);
}

int32_t PDFontXlateToUCSKeepingUnmapped(PDFont font, ByteSpan codes, MutableByteSpan out) {
  Ref<PDCMap> to_unicode;
  // A ToUnicode map that cannot be read says nothing, and the font is read as if it had none.
  if (PDFontHasToUnicode(&PDFontValidate(font))) {
    TryFontData([&] { to_unicode = PDFontAcquireUCSRec(font)->cmap; });
  }
  if (!to_unicode) return XlateWithoutToUnicode(font, codes, out, XlateUnitForUnit);
  // Each unmapped code is translated by itself, on the same path that a font without a map takes
  // for its whole text.
  const auto unmapped = [font](ByteSpan code, MutableByteSpan text) {
    return XlateWithoutToUnicode(font, code, text, XlateUnitForUnit);
  };
  return XlateThroughToUnicode(*to_unicode, codes, out, unmapped);
}

bool PDFontXlatesByteByByte(PDFont font) {
  if (font->IsType0()) return false;
  if (font->to_unicode) {
    // Looks only at a record that is already there. A record without a CMap counts as no map,
    // which is how the translation above treats it too.
    const Ref<PDCMap>& cmap = font->to_unicode->cmap;
    return !cmap || cmap->HasOnlyOneByteCodes();
  }
  return !PDFontHasToUnicode(font);
}

int32_t EncCMapConverterFromFont(EncCMapConverter* converter, PDFont font) {
  Require(converter);
  const PDEncodingRec* record = PDFontGetEncodingRec(&PDFontValidate(font));
  // Reached only with a record, so a result of 1 leaves the converter as it was.
  if (!record) return 1;
  *converter = {{}, record->cmap, nullptr};
  return 0;
}

Bytes PDFontXlateToPDFDoc(PDFont font, ByteSpan codes) {
  const PDEncodingRec* record = PDFontGetEncodingRec(font);
  Require(record);
  Bytes text;
  for (uint8_t code : codes) text.push_back(ByteOrSpace(record->pdf_doc_codes[code]));
  return text;
}

std::optional<HostRun> PDFontXlateRunToHost(PDFont font, ByteSpan codes,
                                            std::span<const KSFixedPoint> advances) {
  const PDEncodingRec* record = font->IsType0() ? nullptr : PDFontGetEncodingRec(font);
  if (!record) return std::nullopt;
  // Surplus advances are ignored, but too few would make the loop read past their end.
  Require(advances.size() >= codes.size());
  // The argument is looked up as a code of the font, so the letters and the slash substituted
  // below pass through the same table as the text.
  const auto host = [&](uint8_t code) { return ByteOrSpace(record->host_codes[code]); };
  HostRun run;
  for (size_t i = 0; i < codes.size(); ++i) {
    const bool mapped = record->host_codes[codes[i]] != kNoCode;
    // The name matters only for a code without a host code, so a ligature that the host encoding
    // has stays one byte with its full advance.
    const std::string_view name = !mapped && record->names[codes[i]] ? record->names[codes[i]] : "";
    if (name == "fi" || name == "fl") {
      AppendLigature(font, host('f'), host(static_cast<uint8_t>(name[1])), advances[i], run);
      continue;
    }
    run.text.push_back(host(name == "fraction" ? '/' : codes[i]));
    run.advances.push_back(advances[i]);
    // A fraction bar that became a slash is not counted as lost.
    if (!mapped && name != "fraction") run.had_unmapped = true;
  }
  return run;
}

}  // namespace zolf

using namespace zolf;

int32_t PDFontXlateToUCS(PDFont font, const uint8_t* codes, int32_t length, uint8_t* out,
                         int32_t out_size) {
  return Guard([&] {
    return XlateCodesToUCS(font, BufferOf(codes, length), BufferOf(out, out_size),
                           XlateUnitForUnit);
  });
}

// Tries ToUnicode before the font's type, so a Type 0 font with such a map takes the Unicode path.
// A simple font without one gives a byte for each code, cut to the buffer's size.
int32_t PDFontXlateToHost(PDFont font, const uint8_t* codes, int32_t length, uint8_t* out,
                          int32_t out_size) {
  return Guard([&]() -> int32_t {
    const ByteSpan text = BufferOf(codes, length);
    const MutableByteSpan buffer = BufferOf(out, out_size);
    if (PDFontHasToUnicode(&PDFontValidate(font))) return XlateUnicodeToHost(font, text, buffer);
    if (font->IsType0()) return XlateThroughCollection(font, false, text, buffer);
    if (!PDFontGetEncodingRec(font)) return 0;
    if (!out) return static_cast<int32_t>(text.size());
    const auto count = static_cast<int32_t>(std::min(text.size(), buffer.size()));
    PDFontXlateString(font, codes, out, count);
    return count;
  });
}

KSBool PDFontXlateString(PDFont font, const uint8_t* codes, uint8_t* out, int32_t length) {
  return Guard([&]() -> KSBool {
    const PDEncodingRec* record = PDFontGetEncodingRec(&PDFontValidate(font));
    if (!record) return false;
    Require(length <= 0 || (codes && out));
    // Each byte is read before its place is written, so `out` may be the same buffer as `codes`.
    for (int32_t i = 0; i < length; ++i) out[i] = ByteOrSpace(record->host_codes[codes[i]]);
    return true;
  });
}

void PDFontXlateWidths(PDFont font, const uint16_t* by_code, uint16_t* by_host_code) {
  return Guard([&] {
    Require(by_host_code);
    const PDEncodingRec* record = PDFontGetEncodingRec(&PDFontValidate(font));
    // The two arrays may be one.
    std::array<uint16_t, 256> widths{};
    for (uint16_t code = 0; by_code && code < widths.size(); ++code) {
      // Without a record the codes serve as host codes. Codes without a host code lose their
      // width, and where two share one, the higher code's width stays. A null `by_code` gives all
      // zeros.
      const uint16_t place = record ? record->host_codes[code] : code;
      if (place != kNoCode) widths[place] = by_code[code];
    }
    std::copy(widths.begin(), widths.end(), by_host_code);
  });
}
