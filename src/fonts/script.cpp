// The writing script of a font's codes, and their translation into another script.
#include <algorithm>

#include "cmap/collections.h"
#include "cmap/named_cmaps.h"
#include "cmap/run_encoder.h"
#include "fonts/encoding_record.h"
#include "fonts/metrics.h"
#include "fonts/server/queries.h"
#include "fonts/translation.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/encoding/best_encoding.h"
#include "values/encoding/code_pages.h"
#include "values/encoding/unicode.h"
#include "values/numbers/checked.h"
#include "zolf/host_text.h"

namespace zolf {
namespace {

constexpr struct {
  std::string_view language;
  KSScript script;
} kLanguageScripts[] = {
    {"ar", 4},  {"be", 7},  {"bg", 7},  {"bn", 13}, {"cs", 29}, {"da", 0},  {"de", 0},  {"el", 6},
    {"en", 0},  {"es", 0},  {"fi", 0},  {"fr", 0},  {"gu", 11}, {"hu", 29}, {"hy", 24}, {"it", 0},
    {"iw", 5},  {"ja", 1},  {"ka", 23}, {"kn", 16}, {"ko", 3},  {"lo", 22}, {"ml", 17}, {"mn", 27},
    {"nl", 0},  {"no", 0},  {"or", 12}, {"pl", 29}, {"pt", 0},  {"ro", 29}, {"ru", 7},  {"sh", 7},
    {"si", 18}, {"sk", 29}, {"sl", 29}, {"sr", 7},  {"sv", 0},  {"ta", 14}, {"te", 15}, {"th", 21},
    {"uk", 7},  {"uz", 8},  {"vi", 30}, {"zh", 2},
};

// Rows are compared by prefix and the first hit wins, so a region after the language makes no
// difference: "pt-BR" gives 0 and "zh-TW" gives 2. The comparison is case-sensitive, and a
// language without a row gives kKSScriptUnknown.
KSScript ScriptOfLanguage(std::string_view language) {
  for (const auto& row : kLanguageScripts) {
    if (language.starts_with(row.language)) return row.script;
  }
  return kKSScriptUnknown;
}

// Asks one source of evidence after another and stops at the first that settles the matter:
// character collection, predefined encoding, ToUnicode sample, font server, language. The order
// matters, because a later source is consulted only when the earlier ones said nothing definite.
KSScript FindScript(PDFont font) {
  if (const CharacterCollection* collection = FindCollection(AtomName(font->collection))) {
    return collection->script;
  }
  if (font->encoding_index != kPDBuiltInEncoding &&
      font->encoding_index < kPDFirstDocumentEncoding) {
    return kKSScriptRoman;
  }
  const bool has_to_unicode = PDFontHasToUnicode(font);
  if (has_to_unicode) {
    const U16String sample = FromBigEndian(AsChars(PDFontAcquireUCSRec(font)->sample));
    const KSScript script =
        KSScriptFromHostEncoding(EncBestCharsetPreferring(sample, PDGetHostEncoding()));
    // A Roman result from the sample is not taken as proof; the font server and the language are
    // still asked.
    if (script > kKSScriptRoman) return script;
  }
  const int32_t drawn = GXFntSvrGetWritingScript(font);
  if (drawn > kKSScriptRoman && drawn < kScriptUnicode) return drawn;
  const KSAtom language = PDFontGetLang(font);
  if (language != KSAtomNull) return ScriptOfLanguage(AtomName(language));
  // A font that can give Unicode but shows no script of its own is marked kScriptUnicode, which
  // PDFontGetScript passes on as it is.
  return has_to_unicode ? kScriptUnicode : kKSScriptUnknown;
}

// Makes two passes, the inner one first: the font's own encoding CMap reads the codes, and the
// collection's CMap turns that result into Unicode or into the script's encoding. If either CMap
// is unavailable, kErrResourceLoad is raised and no partial text comes back.
Bytes ThroughCollection(PDFont font, const CharacterCollection& collection, bool to_unicode,
                        ByteSpan codes) {
  const Ref<PDCMap> target = PDCMapNewForOrdering(collection.Name(), to_unicode);
  const PDEncodingRec* record = PDFontGetEncodingRec(font);
  Require(target && record, kErrResourceLoad);
  return PDEncodeRunEncoder(*target, PDEncodeRunEncoder(*record->cmap, codes));
}

// Big-endian.
Bytes ToUnicode(PDFont font, ByteSpan codes) {
  // The font's own ToUnicode data goes before anything derived from its script.
  if (PDFontHasToUnicode(font)) return PDEncodeRunEncoder(*PDFontAcquireUCSRec(font)->cmap, codes);
  const KSScript script = PDFontGetScript(font);
  if (const CharacterCollection* collection = FindCollectionOfScript(script)) {
    return ThroughCollection(font, *collection, true, codes);
  }
  Bytes host(codes.begin(), codes.end());
  if (script == kKSScriptRoman) {
    const auto size = CheckedCast<int32_t>(codes.size());
    // The buffer starts at the length of the codes and is then set to the count that the
    // translation returns, so no leftover bytes reach the conversion below.
    host.resize(
        static_cast<size_t>(PDFontXlateToHost(font, codes.data(), size, host.data(), size)));
  }
  // For a script that is neither Roman nor that of a collection, the codes themselves are read as
  // host text. Text that cannot be converted gives an empty result, not an error.
  return Bytes(AsBytes(ToBigEndian(HostToUtf16(0, AsChars(host)).value_or(u""))));
}

// With a null `out` it only measures, so a caller can ask for the size, allocate and call again. A
// buffer that is too small raises before a byte is written: 6 bytes of text for a 4-byte buffer
// are not cut short.
int32_t Deliver(ByteSpan text, MutableByteSpan out) {
  if (out.data()) {
    Require(text.size() <= out.size());
    std::copy(text.begin(), text.end(), out.begin());
  }
  return CheckedCast<int32_t>(text.size());
}

}  // namespace

// The answer is kept in the font, with kScriptNotComputed marking that the search is still to be
// done. Later calls read the field, so evidence that changes afterwards has no effect on it.
KSScript PDFontComputeScript(PDFont font) {
  if (font->script == kScriptNotComputed) font->script = FindScript(font);
  return font->script;
}

// Gives callers a script they can use directly: a null font counts as Roman, and a computed value
// below kKSScriptRoman is raised to it.
KSScript PDFontGetScript(PDFont font) {
  return font ? std::max<KSScript>(PDFontComputeScript(font), kKSScriptRoman) : kKSScriptRoman;
}

int32_t PDFontXlateToScript(PDFont font, KSScript target, ByteSpan codes, MutableByteSpan out) {
  Require(target != kKSScriptUnknown);
  if (target == kScriptUnicode) {
    Bytes text = ToUnicode(font, codes);
    // ToUnicode gives big-endian pairs and this target is delivered little-endian: the bytes 30 42
    // leave as 42 30. The bound `i + 1` keeps the swap inside the text if its length is odd.
    for (size_t i = 0; i + 1 < text.size(); i += 2) std::swap(text[i], text[i + 1]);
    return Deliver(text, out);
  }
  if (PDFontHasToUnicode(font)) {
    const U16String text = FromBigEndian(AsChars(ToUnicode(font, codes)));
    return Deliver(AsBytes(Utf16ToHost(KSScriptToHostEncoding(target), text)), out);
  }
  // Without ToUnicode data there is no common form to convert through, so the only script that can
  // be asked for is the font's own, as PDFontGetScript reports it.
  Require(target == PDFontGetScript(font));
  if (const CharacterCollection* collection = FindCollectionOfScript(target)) {
    return Deliver(ThroughCollection(font, *collection, false, codes), out);
  }
  if (target == kKSScriptRoman) {
    return PDFontXlateToHost(font, codes.data(), CheckedCast<int32_t>(codes.size()), out.data(),
                             CheckedCast<int32_t>(out.size()));
  }
  const size_t count = std::min(codes.size(), out.size());
  std::copy_n(codes.begin(), count, out.begin());
  return static_cast<int32_t>(count);
}

}  // namespace zolf
