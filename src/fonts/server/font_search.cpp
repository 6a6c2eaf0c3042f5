/*
 * Finds something to draw a PDF font with by running a fixed list of attempts and stopping at the
 * first that yields a font: the font's own glyphs, aliases, installed, document and client fonts,
 * then a made substitute. One short-lived object holds the cleaned name and two permissions taken
 * from the font. The first attempt also notes when the font has no program, which the alias
 * attempt reads, so it must run first. The result travels as a FontChoice whose flags, name and
 * style tell how the font was found. When all attempts fail, a fallback font is used and the
 * problem reported.
 */
#include "fonts/server/font_search.h"

#include <array>

#include "document/document.h"
#include "document/preferences.h"
#include "fonts/font_name_parser.h"
#include "fonts/font_table.h"
#include "fonts/problems.h"
#include "fonts/server/embedded.h"
#include "fonts/server/font_names.h"
#include "fonts/server/matching.h"
#include "fonts/server/server.h"
#include "fonts/server/substitutes.h"
#include "fonts/server/type3.h"
#include "glyphs/program_font.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"
#include "runtime/notifications.h"

namespace zolf {
namespace {

// The bullet, in WinAnsiEncoding.
constexpr uint8_t kMissingFontCode = 149;

// The subset name from the font's dictionary wins, and the leaf's name counts when that is empty.
// Cleaning turns "@Arial MT" into "ArialMT", the form that the alias table uses.
String RequestedName(PDFont font) {
  const std::string_view tagged = PDFontGetSubsetName(font->dict);
  return CleanFontName(tagged.empty() ? PDFontGetLeaf(font)->name : tagged);
}

// Each attempt leaves its choice without a font when it fails.
class FontSearch {
 public:
  explicit FontSearch(PDFont font)
      : font_(font),
        name_(RequestedName(font)),
        // A font whose program is on its way gets a faux font, not a look-alike.
        installed_fonts_(!font->Has(kFontIgnoreEmbedded) ||
                         font->char_set != kPDStandardRomanCharSet),
        local_fonts_(installed_fonts_ && PDDocGetUseLocalFonts(font->doc)) {}

  FontChoice Run() {
    for (auto attempt :
         {&FontSearch::TryOwnGlyphs, &FontSearch::TryAliases, &FontSearch::TryInstalled,
          &FontSearch::TryIdentityByName, &FontSearch::TryDocumentFonts, &FontSearch::TryClient,
          &FontSearch::TrySubstitute}) {
      // A failed attempt may have changed the font's flags, but its choice is dropped, so no
      // partial result reaches the next one.
      FontChoice choice = (this->*attempt)();
      // Every binding, even of a font that the document carries, keeps the user cache current.
      if (attempt == &FontSearch::TryOwnGlyphs) GXFntSvrRefreshUserCache();
      if (!choice.font) continue;
      // An earlier search of the same font may have ended in FallBack and set this flag.
      font_->Set(kFontBuiltInSubstitute, false);
      return choice;
    }
    return FallBack();
  }

 private:
  static FontChoice Plain(Ref<GXFontDict> found, uint32_t flags = 0) {
    FontChoice choice;
    choice.font = std::move(found);
    choice.flags = flags;
    return choice;
  }

  // An error inside the lambda is turned into a logged problem and an empty choice, so that a
  // damaged program still lets the later attempts run.
  FontChoice TryOwnGlyphs() {
    FontChoice choice;
    const KSErrorCode error = TryFontData([&] {
      if (font_->IsType3()) {
        choice.font = MakeType3Font(font_);
      } else if (!PDFontCheckEmbedded(font_)) {
        // Stays false for an embedded font whose extraction fails, so TryAliases then keeps the
        // subset tag in the name.
        without_program_ = true;
      } else {
        // Fetched before the font is acquired, so a failure here leaves no acquired font behind.
        const CosStream program = PDFontGetProgram(font_);
        choice = Plain(AcquireEmbeddedFont(font_), kBindEmbedded);
        choice.program = program;
        choice.embedded = choice.font.get();
      }
    });
    // Success includes the font without a program: the choice is then empty and the search goes
    // on.
    if (error == 0) return choice;
    if (!font_->IsType3()) font_->Set(kFontExtractionFailed);
    PDFontReportProblem(font_, kErrCannotExtractNamedFont);
    return {};
  }

  FontChoice TryAliases() {
    // A subset tag on a font that is not embedded still names the face, as it does for the
    // font's metrics; a tag on an embedded program names that program alone.
    const std::string_view name =
        without_program_ ? WithoutSubsetTag(name_) : std::string_view(name_);
    FontChoice choice = installed_fonts_ ? FindAlias(name) : FontChoice();
    // "Symbol,Bold" is not among the listed aliases, so it is split into "Symbol" and bold, and
    // the bold is synthesized below. "Arial,Bold" is an alias itself and needs no split.
    const StyledName split = SplitStyleSuffix(name);
    const auto base = FindStandardFont(split.base);
    if (choice.font || split.style == 0 || !base || IsLatinStandardFont(*base)) return choice;
    // A styled symbol font is first of all the Type 1 font of that very name.
    if (Ref<GXFontDict> exact = GXFntSvrFindFontByName(split.base, FontTechnology::kType1)) {
      return WithStyle(Plain(std::move(exact)), split.style);
    }
    return installed_fonts_ ? WithStyle(FindAlias(split.base), split.style) : FontChoice();
  }

  FontChoice FindAlias(std::string_view name) const {
    FontChoice choice = Plain(FindByAlias(font_, name));
    if (!choice.font) return choice;
    // FindByAlias succeeds just for names in a group, so the group is known here. The name used is
    // recorded when it differs from the one asked for: "Arial" answered by ArialMT records
    // "ArialMT".
    const auto group = FindAliasGroup(name);
    const String& found_name = choice.font->names().postscript;
    if (found_name == name || group == StandardFont::kSymbol) return choice;
    choice.name_used = found_name;
    if (group == StandardFont::kZapfDingbats) choice.flags |= kBindSymbolSubstitute;
    return choice;
  }

  FontChoice TryInstalled() {
    if (!local_fonts_) return {};
    const StyledName split = SplitStyleSuffix(name_);
    // Stays 0 when the full name is installed, because that font already has the style. It is set
    // when the base name alone was found, and WithStyle then supplies what is missing.
    uint8_t style = 0;
    Ref<GXFontDict> found = FindInstalledMatch(font_, name_);
    if (!found && split.style != 0) {
      found = FindInstalledMatch(font_, split.base);
      style = split.style;
    }
    if (!found) return font_->IsSimple() ? TryInstance() : FontChoice();
    const bool by_glyph_index = font_->IsType0() && HasIdentityCollection(PDFontGetLeaf(font_));
    return WithStyle(by_glyph_index ? TaggedCopy(found, 0) : Plain(found), style);
  }

  FontChoice TryInstance() const {
    // Not initialized: the first `count` values alone may be read, and those only when an instance
    // was made.
    std::array<float, limits::kFoundFontDesignValues> design;
    size_t count = 0;
    FontChoice choice = Plain(GXFntSvrMakeMMInstance(*GXFntSvrAcquireContext(), name_, design,
                                                     count, FontTechnology::kAny));
    if (choice.font) choice.design.assign(design.begin(), design.begin() + count);
    return choice;
  }

  // Reaches fonts that FindInstalledMatch turns away, such as those with a CIDFontType0
  // descendant, and does not depend on the local fonts being allowed.
  FontChoice TryIdentityByName() {
    if (!IsPlainIdentityCIDFont(font_)) return {};
    const Ref<GXFontDict> found = GXFntSvrFindFontByName(name_, FontTechnology::kAny);
    return found ? TaggedCopy(found, kBindIdentityByName) : FontChoice();
  }

  FontChoice TryDocumentFonts() {
    const DocumentFontSet& fonts = GXFntSvrAcquireDocFontSet(font_);
    const auto found = fonts.find(name_);
    if (found == fonts.end()) return {};
    return Plain(found->second, IsPlainIdentityCIDFont(font_) ? kBindIdentityByName : 0u);
  }

  FontChoice TryClient() {
    GXFontDict* found = nullptr;
    const auto proc = reinterpret_cast<FontSubstitutionProc>(Prefs().font_substitution_proc);
    if (proc) proc(font_, &found);
    // The procedure passes its reference on, so it is adopted without counting another one.
    return Plain(Ref<GXFontDict>::Adopt(found));
  }

  FontChoice TrySubstitute() {
    FontChoice choice = MakeSubstituteFont(font_, local_fonts_);
    if (choice.font && choice.font->names().full != name_) {
      Broadcast(kFauxFontNotification, font_, choice.font.get());
    }
    return choice;
  }

  FontChoice FallBack() {
    // PDFontGetRealizedFlags reports a font with this flag as missing.
    font_->Set(kFontBuiltInSubstitute, font_->char_set != kPDStandardRomanCharSet);
    font_->substitute_code = kMissingFontCode;
    PDFontReportProblem(font_, kErrFontNotFound);
    return Plain(FindFallbackFont(), kBindFallback);
  }

  // A font that is addressed by glyph index must not pass for the font of its name. A font without
  // a PostScript name of its own, as one in a font folder may be, takes the requested one.
  FontChoice TaggedCopy(const Ref<GXFontDict>& found, uint32_t flags) const {
    const String& postscript = found->names().postscript;
    // With serial 1, a found "ArialMT" becomes "BAAAAA+ArialMT".
    const String name = SubsetTagOf(font_->doc->serial) + (postscript.empty() ? name_ : postscript);
    return Plain(NewCopiedFont(found, name), flags | kBindTaggedCopy);
  }

  // Italic leaves the font as it is and records a slant, while bold replaces the font with a
  // synthetic one under the requested name. Only bold therefore marks the choice as synthesized. A
  // style of 0 changes neither.
  FontChoice WithStyle(FontChoice choice, uint8_t style) const {
    if (!choice.font) return choice;
    choice.requested_style = choice.applied_style = style;
    if (style & kStyleItalic) choice.slant = SlantOf(font_);
    if (style & kStyleBold) {
      choice.font = NewSyntheticBoldFont(choice.font, name_);
      choice.name_used = name_;
      choice.flags |= kBindSynthesized;
    }
    return choice;
  }

  PDFont font_;
  String name_;
  // Must be declared before local_fonts_, whose initializer reads it.
  bool installed_fonts_;
  bool local_fonts_;
  bool without_program_ = false;
};

}  // namespace

FontChoice SearchForFont(PDFont font) { return FontSearch(font).Run(); }

}  // namespace zolf
