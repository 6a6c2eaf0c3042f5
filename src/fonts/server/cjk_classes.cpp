/*
 * Recognizes CJK fonts by name and picks installed ones with a similar design. A name is looked up
 * in the collection's typeface table, which yields class bytes, a weight and a pitch. To choose a
 * substitute, the installed fonts found in that table are sorted by class and narrowed byte by
 * byte; if nothing fits, the request is made plainer and tried again. Separate helpers cut CMap
 * and style suffixes from names, so that they can match the table.
 */
#include "fonts/server/cjk_classes.h"

#include <algorithm>
#include <array>

#include "cmap/collections.h"
#include "glyphs/program_font.h"

namespace zolf {
namespace {

constexpr uint8_t kDecorativeFamilyType = 4;
constexpr CJKDesign kCalligraphicSerifDesign = {1, 8, 2, 2};

// Compared with whole hyphen-delimited parts, case included: "Ext" ends the name at "-Ext-" but
// not at "-ExtraBold".
constexpr std::string_view kCMapNameParts[] = {"83pv", "90pv", "90ms", "RKSJ", "Ext",
                                               "Add",  "KT7",  "SJIS", "EUC",  "ETen",
                                               "B5PC", "GBPC", "Hojo", "KSC"};

// A row of the table, or one weight of the family that a row stands for.
struct KnownFont {
  // The class bytes in the order in which they are matched.
  std::array<uint8_t, 5> Levels() const {
    // The weight comes last, so it is the first thing given up when no font matches everything.
    return {design.family_class, design.subclass, design.family_type, design.serif_style, weight};
  }

  CJKDesign design;
  uint8_t weight = 0;
  CJKPitch pitch = CJKPitch::kEither;
  String name;
  bool cid_keyed = false;
  bool embeddable = false;
};

// With `native`, a row is compared by its native name, or by its PostScript name if it has no
// native one. The result carries the name that was asked for, not the row's.
std::optional<KnownFont> FindByName(std::span<const CJKTypeface> table, std::string_view name,
                                    bool native) {
  if (name.empty()) return std::nullopt;
  const auto find = [&](std::string_view wanted, int added_weight) -> std::optional<KnownFont> {
    for (const CJKTypeface& row : table) {
      if ((native && !row.native_name.empty() ? row.native_name : row.postscript_name) == wanted) {
        return KnownFont{row.design, static_cast<uint8_t>(row.weight + added_weight), row.pitch,
                         String(name)};
      }
    }
    return std::nullopt;
  };
  if (auto found = find(name, 0)) return found;
  if (name.back() < '2' || name.back() > '9') return std::nullopt;
  // One row ending in 1 stands for a family of weights. For "Foo7" without a row of its own,
  // "Foo1" is looked up and 6 is added to its weight. A final 1 needs no second search, since the
  // exact one covered it.
  return find(String(name.substr(0, name.size() - 1)) + '1', name.back() - '1');
}

// Whether a font may be embedded is read from its program, and so only when it is asked.
Vector<KnownFont> ListInstalled(GXFontSet& fonts, std::span<const CJKTypeface> table,
                                bool reads_embedding) {
  Vector<KnownFont> installed;
  for (const FontFile* file : fonts.Files()) {
    auto known = FindByName(table, file->names.postscript, false);
    if (!known) continue;
    known->cid_keyed = file->technology == FontTechnology::kCIDKeyed;
    if (reads_embedding) {
      // The font owns its face: hold it while the face is read.
      const auto font = NewFont(*file);
      const Face* face = font->face();
      // A font without a face counts as not embeddable. When embedding was not read the field
      // stays false, which does no harm, because MatchClass looks at it only if the request
      // demands it.
      known->embeddable = face && face->info().embeddable;
    }
    installed.push_back(std::move(*known));
  }
  // Of fonts alike, a CID-keyed one is the first choice.
  std::sort(installed.begin(), installed.end(), [](const KnownFont& a, const KnownFont& b) {
    // The swapped cid_keyed operands put true before false. The name at the end settles remaining
    // ties, so that the choice does not depend on the order in which the set lists its files.
    // MatchClass needs this sorting, as it expects equal class bytes to lie side by side.
    return std::tie(a.design, a.weight, a.pitch, b.cid_keyed, a.name) <
           std::tie(b.design, b.weight, b.pitch, a.cid_keyed, b.name);
  });
  return installed;
}

// Narrows the sorted fonts down by one class byte after another. The first byte must match.
const KnownFont* MatchClass(std::span<const KnownFont> fonts, const KnownFont& wanted) {
  const KnownFont* best = nullptr;
  for (size_t level = 0; level < wanted.Levels().size(); ++level) {
    const auto same = [&](const KnownFont& font) {
      return font.Levels()[level] == wanted.Levels()[level];
    };
    const auto first = std::find_if(fonts.begin(), fonts.end(), [&](const KnownFont& font) {
      // Embedding and pitch are checked at each level, because the narrowed range can still
      // contain fonts that fail them. A pitch of kEither on one side fits whatever the other side
      // has.
      return same(font) && (font.embeddable || !wanted.embeddable) &&
             (font.pitch == wanted.pitch || font.pitch == CJKPitch::kEither ||
              wanted.pitch == CJKPitch::kEither);
    });
    if (first == fonts.end()) break;
    best = &*first;
    fonts = {first, std::find_if_not(first, fonts.end(), same)};
  }
  return best;
}

// A plainer design to look for when nothing of the wanted one is installed.
CJKDesign NearestTextDesign(const CJKDesign& design) {
  const bool rounded = design.serif_style == kCJKRoundedDesign.serif_style;
  if (design.family_type == kDecorativeFamilyType) {
    if (design.serif_style == kCJKSansDesign.serif_style) return kCJKSansDesign;
    if (rounded) return kCJKRoundedDesign;
    // The serif style stays the wanted one.
    return {kCJKSerifDesign.family_class, kCJKSerifDesign.subclass, kCJKSerifDesign.family_type,
            design.serif_style};
  }
  if (design.family_class == kCJKBrushDesign.family_class) {
    return rounded ? kCJKRoundedDesign : kCalligraphicSerifDesign;
  }
  if (design.family_class != kCJKSansDesign.family_class) return kCJKSerifDesign;
  // A sans design keeps its class and family type. With the subclass at 0, matching goes beyond
  // the family class only if an installed font has 0 there too.
  return {design.family_class, 0, design.family_type, 0};
}

// Values other than the two named ones, 0 among them, put no limit on the pitch.
CJKPitch PitchOf(const CJKFontClass& font_class) {
  if (font_class.proportion == CJKFontClass::kProportional) return CJKPitch::kProportional;
  return font_class.proportion == CJKFontClass::kMonospaced ? CJKPitch::kFixed : CJKPitch::kEither;
}

}  // namespace

bool CJKFontClass::IsRounded() const {
  return design.subclass == kCJKRoundedDesign.subclass ||
         design.serif_style == kCJKRoundedDesign.serif_style;
}

// One matching byte is enough, and a rounded design counts as sans.
bool CJKFontClass::IsSans() const {
  return IsRounded() || design.family_class == kCJKSansDesign.family_class ||
         design.subclass == kCJKSansDesign.subclass ||
         design.serif_style == kCJKSansDesign.serif_style;
}

int32_t GXFntSvrOrderingToScript(std::string_view collection) {
  const CharacterCollection* found = FindCollection(collection);
  return found ? found->script : kWritingScriptRoman;
}

std::optional<CJKFontClass> GXFntSvrClassifyCJKFont(std::string_view font_name,
                                                    std::string_view family_name,
                                                    std::string_view collection) {
  const std::span<const CJKTypeface> table = EncOrderingSubstituteFonts(collection);
  // The font name is tried first, against PostScript names; the family name follows, against
  // native names.
  auto known = FindByName(table, GXFntSvrStripCMapSuffix(font_name), false);
  if (!known) known = FindByName(table, GXFntSvrStripStyleSuffix(family_name), true);
  if (!known) return std::nullopt;
  // Only a fixed pitch is recorded. The 0 given otherwise is read by PitchOf as either pitch.
  const uint8_t proportion = known->pitch == CJKPitch::kFixed ? CJKFontClass::kMonospaced : 0;
  return CJKFontClass{known->design, known->weight, proportion};
}

InstalledCJKFont GXFntSvrChooseInstalledCJKFont(GXFontSet& fonts, const CJKFontClass& wanted,
                                                uint32_t flags, std::string_view collection) {
  const bool embeddable = (flags & kCJKChoiceEmbeddable) != 0;
  const Vector<KnownFont> installed =
      ListInstalled(fonts, EncOrderingSubstituteFonts(collection), embeddable);
  if (installed.empty()) return {};
  const auto chosen = [](const KnownFont& font) {
    return InstalledCJKFont{font.name, font.weight, font.cid_keyed};
  };
  // A weight of 0 means that none was stated. It is replaced because MatchClass would otherwise
  // look for fonts whose weight is 0.
  const uint8_t weight = wanted.weight != 0 ? wanted.weight : CJKFontClass::kBookWeight;
  KnownFont request{wanted.design, weight, PitchOf(wanted), {}, false, embeddable};
  if (const KnownFont* match = MatchClass(installed, request)) return chosen(*match);
  request.design = NearestTextDesign(request.design);
  if (const KnownFont* match = MatchClass(installed, request)) return chosen(*match);

  // The last matching round. Family type and serif style only steer which font wins; since the
  // first class byte stays the same, it is the relaxed pitch that can turn a miss into a match.
  request.design.family_type = kCJKSerifDesign.family_type;
  if (request.design.serif_style != kCJKSerifDesign.serif_style) {
    request.design.serif_style = kCJKSansDesign.serif_style;
  }
  if (request.pitch == CJKPitch::kProportional) request.pitch = CJKPitch::kEither;
  const KnownFont* match = MatchClass(installed, request);
  // With a known font installed there is always an answer: failing a match, the first in sort
  // order. Its own weight is returned, not the requested one.
  return chosen(match ? *match : installed.front());
}

String GXFntSvrFindCJKSubstituteName(GXFontSet& fonts, std::string_view collection, bool sans) {
  // A sans request goes through the table for sans designs first and then for serif ones. Within a
  // pass the order of the rows is the order of preference.
  for (const CJKDesign& design : {sans ? kCJKSansDesign : kCJKSerifDesign, kCJKSerifDesign}) {
    for (const CJKTypeface& row : EncOrderingSubstituteFonts(collection)) {
      if (row.design == design && fonts.FindFile(row.postscript_name)) {
        return String(row.postscript_name);
      }
    }
  }
  return {};
}

std::string_view GXFntSvrStripCMapSuffix(std::string_view name) {
  // Each hyphen is tested in turn. In "Ryumin-Light-83pv-RKSJ-H" the part "Light" is not listed
  // and "83pv" is, so the cut falls before "83pv". A name without a listed part comes back whole.
  for (size_t hyphen = name.find('-'); hyphen != name.npos; hyphen = name.find('-', hyphen + 1)) {
    const std::string_view rest = name.substr(hyphen + 1);
    const std::string_view part = rest.substr(0, rest.find('-'));
    if (std::count(std::begin(kCMapNameParts), std::end(kCMapNameParts), part) != 0) {
      return name.substr(0, hyphen);
    }
  }
  return name;
}

std::string_view GXFntSvrStripStyleSuffix(std::string_view name) {
  if (name.starts_with('@')) name.remove_prefix(1);
  // A mark that is absent gives npos, the largest value, so the minimum is the earliest mark
  // present, and with neither the whole name is kept. The result is a view into the argument and
  // must not outlive its characters.
  return name.substr(0, std::min(name.find(','), name.find(" (")));
}

}  // namespace zolf
