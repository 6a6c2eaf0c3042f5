/*
 * Decides which installed or packaged font may stand for a PDF font, by name first and then by
 * whether the font found suits the PDF font's type, encoding and character set. Alias searches map
 * a name to a standard font's group and try the members of that group in a fixed order, while the
 * direct search takes one name and checks the result. The Identity tests tell when codes address
 * glyphs by number, which lets a composite font use an installed program. The fallback search
 * applies no such checks, since it has to end with a font.
 */
#include "fonts/server/matching.h"

#include <algorithm>
#include <array>

#include "cmap/collections.h"
#include "fonts/metrics.h"
#include "fonts/server/server.h"
#include "glyphs/program_font.h"
#include "runtime/atoms.h"

namespace zolf {
namespace {

// In the order of StandardFont. Each group also has the font's packaged substitute, which
// FindAliasGroup and GXFontSet::FindStandardFont look for.
using AliasGroup = std::array<std::string_view, 6>;
// Indexed by the number of the StandardFont, so the rows must keep its order. Names fill a row
// from the front and the unused entries are empty views, which the searches below have to skip or
// stop at.
constexpr AliasGroup kAliasGroups[kStandardFontCount] = {
    {"TimesNewRomanPSMT", "Times-Roman", "TimesNewRoman", "TimesNewRomanPS"},
    {"TimesNewRomanPS-BoldMT", "Times-Bold", "TimesNewRoman,Bold", "TimesNewRomanPS-Bold",
     "TimesNewRoman-Bold"},
    {"TimesNewRomanPS-ItalicMT", "Times-Italic", "TimesNewRoman,Italic", "TimesNewRomanPS-Italic",
     "TimesNewRoman-Italic"},
    {"TimesNewRomanPS-BoldItalicMT", "Times-BoldItalic", "TimesNewRoman,BoldItalic",
     "TimesNewRomanPS-BoldItalic", "TimesNewRoman-BoldItalic"},
    {"ArialMT", "Helvetica", "Arial"},
    {"Arial-BoldMT", "Helvetica-Bold", "Arial,Bold", "Arial-Bold", "Helvetica,Bold"},
    {"Arial-ItalicMT", "Helvetica-Oblique", "Arial,Italic", "Arial-Italic", "Helvetica,Italic",
     "Helvetica-Italic"},
    {"Arial-BoldItalicMT", "Helvetica-BoldOblique", "Arial,BoldItalic", "Arial-BoldItalic",
     "Helvetica,BoldItalic", "Helvetica-BoldItalic"},
    {"Courier", "CourierNew", "CourierNewPSMT"},
    {"Courier-Bold", "CourierNew,Bold", "Courier,Bold", "CourierNewPS-BoldMT", "CourierNew-Bold"},
    {"Courier-Oblique", "CourierNew,Italic", "Courier,Italic", "CourierNewPS-ItalicMT",
     "CourierNew-Italic"},
    {"Courier-BoldOblique", "CourierNew,BoldItalic", "Courier,BoldItalic",
     "CourierNewPS-BoldItalicMT", "CourierNew-BoldItalic"},
    {"Symbol"},
    {"ZapfDingbats"},
};

// The glyphs that older fonts lack, by the encoding that needs them.
constexpr const char* kWinAnsiGlyphs[] = {
    "Eth",           "Euro",          "Scaron",      "Thorn",      "Yacute",      "Zcaron",
    "eth",           "multiply",      "onehalf",     "onequarter", "onesuperior", "thorn",
    "threequarters", "threesuperior", "twosuperior", "yacute",     "zcaron",
};
constexpr const char* kMacRomanGlyphs[] = {
    "breve", "caron",    "dotaccent",    "dotlessi", "fi",
    "fl",    "fraction", "hungarumlaut", "ogonek",   "ring",
};
constexpr const char* kOtherLatinGlyphs[] = {"Lslash", "lslash", "minus"};

// Taken when a font states no angle or states 0, in degrees; negative angles lean to the right.
constexpr int kUsualItalicAngle = -13;
constexpr float kSlantPerDegree = 0.01898f;

// An encoding other than the two named ones, a custom one included, needs the glyphs of all three
// lists, because it is not known here which of them the codes will use.
bool CoversEncoding(const Face& face, PDFont font) {
  const auto has_all = [&](std::span<const char* const> names) {
    return std::all_of(names.begin(), names.end(),
                       [&](const char* name) { return FindGlyphByName(face, name); });
  };
  const KSAtom encoding = PDFontGetEncodingAtom(font);
  if (encoding == atoms::WinAnsiEncoding) return has_all(kWinAnsiGlyphs);
  if (encoding == atoms::MacRomanEncoding) return has_all(kMacRomanGlyphs);
  return has_all(kWinAnsiGlyphs) && has_all(kMacRomanGlyphs) && has_all(kOtherLatinGlyphs);
}

Ref<GXFontDict> FindInGroup(PDFont font, std::string_view name, StandardFont group) {
  // A Latin group demands the glyphs of the encoding; for the symbol fonts it is enough that the
  // font has a face.
  const auto covers = [&](const GXFontDict& found) {
    const Face* face = found.face();
    return face && (!IsLatinStandardFont(group) || CoversEncoding(*face, font));
  };
  const auto accept = [&](Ref<GXFontDict> found) {
    return found && covers(*found) ? found : nullptr;
  };
  const auto find = [&](std::string_view alias, FontTechnology kind) {
    return accept(alias.empty() ? nullptr : GXFntSvrFindFontByName(alias, kind));
  };
  const bool truetype = font->subtype == atoms::TrueType;
  // The requested name in the font's own technology comes first, so that a TrueType font is not
  // drawn by a Type 1 program of the same name while a fitting TrueType one is installed.
  if (auto found = find(name, truetype ? FontTechnology::kTrueType : FontTechnology::kType1)) {
    return found;
  }
  GXFontSet& fonts = *GXFntSvrAcquireContext();
  // A Type 1 font of the dingbats is better served by their substitute than by another program.
  if (group == StandardFont::kZapfDingbats && !truetype) {
    if (auto found = fonts.FindStandardFont(group)) return found;
  }
  if (auto found = find(name, FontTechnology::kAny)) return found;
  // The packaged font stands for the base font when no installed font bears the base name.
  if (auto found = find(GetStandardFontInfo(group).name, FontTechnology::kType1)) return found;
  // A folder font of the base name that lacks the glyphs gives way to the packaged one.
  if (auto found = fonts.FindStandardFont(group, covers)) return found;
  // The last resort within the group, in table order. The lambda gives null for the empty entries,
  // so the loop need not stop at them.
  for (std::string_view alias : kAliasGroups[static_cast<int>(group)]) {
    if (auto found = find(alias, FontTechnology::kAny)) return found;
  }
  return nullptr;
}

}  // namespace

std::optional<StandardFont> FindAliasGroup(std::string_view name) {
  // An empty name must not enter the loop: it would equal the unused entries of the first row and
  // pass for Times. Names are compared exactly, case included, so "Arial,Bold" matches the sixth
  // row and "arial,bold" none.
  for (int i = 0; i < kStandardFontCount && !name.empty(); ++i) {
    const auto font = static_cast<StandardFont>(i);
    const AliasGroup& group = kAliasGroups[i];
    if (std::count(group.begin(), group.end(), name) != 0) return font;
    if (name == GetStandardFontInfo(font).substitute) return font;
  }
  return std::nullopt;
}

Ref<GXFontDict> FindByAlias(PDFont font, std::string_view name) {
  // Multiple-master and Type 0 fonts get nothing here, even when their name is an alias.
  if (font->subtype != atoms::Type1 && font->subtype != atoms::TrueType) return nullptr;
  const auto group = FindAliasGroup(name);
  return group ? FindInGroup(font, name, *group) : nullptr;
}

Ref<GXFontDict> FindInstalledMatch(PDFont font, std::string_view name) {
  const bool type1 = font->subtype == atoms::Type1 || font->subtype == atoms::MMType1;
  // A composite font qualifies only with a CIDFontType2 descendant and codes that are glyph
  // numbers.
  if (font->IsType0() &&
      (PDFontGetLeaf(font)->subtype != atoms::CIDFontType2 || !IsIdentityCIDFont(font))) {
    return nullptr;
  }
  Ref<GXFontDict> found =
      GXFntSvrFindFontByName(name, type1 ? FontTechnology::kType1 : FontTechnology::kTrueType);
  // The second lookup accepts another technology, so the checks below must judge what was really
  // found, not what was asked for.
  if (!found) found = GXFntSvrFindFontByName(name, FontTechnology::kAny);
  const Face* face = found ? found->face() : nullptr;
  if (!face) return nullptr;
  if (font->IsType0() || found->technology() != FontTechnology::kTrueType) return found;

  // A Type 1 font may be drawn by a TrueType program only under WinAnsiEncoding.
  if (type1 && PDFontGetEncodingAtom(font) != atoms::WinAnsiEncoding) return nullptr;
  // Cmap (3, 1) is Windows Unicode and (1, 0) is Macintosh Roman. Having either, or the Roman
  // script, is demanded only of fonts with the standard Roman character set; others take the
  // program as it is.
  const bool has_latin = found->GetWritingScript() == kWritingScriptRoman || face->HasCmap(3, 1) ||
                         face->HasCmap(1, 0);
  return has_latin || font->char_set != kPDStandardRomanCharSet ? found : nullptr;
}

Ref<GXFontDict> FindFallbackFont() {
  for (std::string_view name : kAliasGroups[static_cast<int>(StandardFont::kHelvetica)]) {
    // The names stand at the front of the row, so the first empty entry ends them.
    if (name.empty()) break;
    if (auto found = GXFntSvrFindFontByName(name, FontTechnology::kAny)) return found;
  }
  GXFontSet& fonts = *GXFntSvrAcquireContext();
  for (StandardFont standard : {StandardFont::kHelvetica, StandardFont::kTimesRoman}) {
    if (auto found = fonts.FindStandardFont(standard)) return found;
  }
  // Any font file is better than none; with no files at all, a font is made from an empty
  // FontFile.
  return fonts.Files().empty() ? NewFont(FontFile()) : fonts.FontOf(*fonts.Files().front());
}

bool HasIdentityCollection(PDFont cid_font) {
  return AtomName(cid_font->collection) == CollectionName("Identity");
}

// A CIDFontType0 descendant qualifies by the encoding alone. A CIDFontType2 one must also have the
// Identity collection or bring its program, since otherwise its CIDs are not glyph numbers of a
// known font.
bool IsIdentityCIDFont(PDFont font) {
  const std::string_view encoding = AtomName(PDFontGetEncodingAtom(font));
  if (!font->IsType0() || (encoding != "Identity-H" && encoding != "Identity-V")) return false;
  const PDFont leaf = PDFontGetLeaf(font);
  if (leaf->subtype != atoms::CIDFontType2) return leaf->subtype == atoms::CIDFontType0;
  return HasIdentityCollection(leaf) || PDFontCheckEmbedded(leaf);
}

bool IsPlainIdentityCIDFont(PDFont font) {
  // The collection and its supplement belong to the descendant, not to the Type 0 font.
  const PDFont leaf = PDFontGetLeaf(font);
  return IsIdentityCIDFont(font) && HasIdentityCollection(leaf) &&
         PDFontGetCIDSystemSupplement(leaf) == 0;
}

float SlantOf(PDFont font) {
  const int stated = PDFontGetDefaultMetrics(font).italicAngle;
  const int angle = stated != 0 ? stated : kUsualItalicAngle;
  // An angle of -12 gives about -0.228 and a missing one, taken as -13, about -0.247. The clamp
  // takes effect beyond roughly 52 degrees either way.
  return std::clamp(static_cast<float>(angle) * kSlantPerDegree, -1.0f, 1.0f);
}

}  // namespace zolf
