/*
 * Enters font problems in a document's error log. The two functions that log a font's name first
 * ask the document's problem flags whether their group is still to be reported. Problems of a font
 * with a known character collection are followed by a second entry, which says what language
 * support it needs.
 */
#include "fonts/problems.h"

#include "cmap/collections.h"
#include "document/document.h"
#include "document/text_strings.h"
#include "runtime/atoms.h"

namespace zolf {
namespace {

// The bits of a document's problem flags that say which groups have been logged.
constexpr uint32_t kLoggedProblem = 0x1;
constexpr uint32_t kLoggedNamedProblem = 0x100;
constexpr uint32_t kLoggedMissingCharacters = 0x200;
constexpr uint32_t kLoggedMissingCMap = 0x55;

// The log has every font problem under the one severity.
KSErrorCode AsLogged(KSErrorCode code) { return (code & 0xFFFF) | (kErrBadFont & ~0xFFFFu); }

void LogWithName(PDDoc doc, KSErrorCode code, std::string_view name) {
  // A name that is not valid UTF-8 is taken as text in the host's encoding.
  const TextPtr text =
      KSIsValidUTF8(name.data(), name.size()) ? TextFromUtf8(name) : FromHostText(name);
  PDDocErrLogAddText(doc, AsLogged(code), text.get());
}

// Every script other than the three tested here counts as traditional Chinese.
KSErrorCode LanguageHint(const CharacterCollection& collection) {
  if (collection.script == kKSScriptJapanese) return kErrNeedsJapanese;
  if (collection.script == kKSScriptKorean) return kErrNeedsKorean;
  return collection.script == kKSScriptSimplifiedChinese ? kErrNeedsSimplifiedChinese
                                                         : kErrNeedsTraditionalChinese;
}

}  // namespace

void LogFontError(PDDoc doc, KSErrorCode code) { PDDocErrLogAddText(doc, code, nullptr); }

void PDFontReportProblem(PDDoc doc, KSErrorCode code, std::string_view font_name) {
  if (doc->errors.ShouldReportFont(kLoggedProblem)) LogWithName(doc, code, font_name);
}

void PDFontReportNamedProblem(PDFont font, KSErrorCode code) {
  // Missing characters have a flag of their own, so that neither kind of problem keeps the other
  // out of the log.
  const bool characters = code == kErrNoSubstituteFont;
  if (!font->doc->errors.ShouldReportFont(characters ? kLoggedMissingCharacters
                                                     : kLoggedNamedProblem))
    return;
  LogWithName(font->doc, code, font->name);
  // A font outside the known collections gets no hint. Nor does one that lacks characters and has,
  // say, supplement 7 where 6 is the last known.
  const CharacterCollection* collection = FindCollection(AtomName(font->collection));
  if (!collection) return;
  // No language support has the characters of a supplement that is newer than it.
  if (characters && PDFontGetCIDSystemSupplement(font) > collection->last_known_supplement) return;
  LogFontError(font->doc, LanguageHint(*collection));
}

// Asks no flag before logging, but sets some afterwards. Those bits include kLoggedProblem, so the
// group of PDFontReportProblem is marked as well.
void PDFontReportMissingCMap(PDFont font) {
  const CharacterCollection* collection = FindCollection(AtomName(font->collection));
  LogFontError(font->doc, kErrMissingCMap);
  LogFontError(font->doc, collection ? LanguageHint(*collection) : kErrMissingCMap);
  font->doc->errors.font_problems |= kLoggedMissingCMap;
}

}  // namespace zolf
