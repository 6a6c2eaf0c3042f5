// Each thread's set of installed faces, under the keys by which documents and callers name them.

#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>

#include "content/fonts/sys_font.h"
#include "fonts/server/server.h"
#include "glyphs/composite_font.h"
#include "glyphs/face.h"
#include "glyphs/family_list.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "runtime/slots.h"
#include "values/encoding/icu.h"

namespace zolf {
namespace {

// Scans the faces of a thread's font context when first needed and finds them again by name.
// Records sit under a key of name atom, writing direction and technology in two maps: font_list
// holds horizontal faces by PostScript name, for enumeration, while name_index adds family, full,
// native and alias names and the vertical twins of CJK faces, for searching. BuildSet fills both
// through AddFace; FindSysFont reduces a requested name to such a key and searches the index.
// Replacing a context drops both maps, and the plain pointers handed out are borrowed from them.
struct CacheKey {
  KSAtom name;
  uint16_t vertical;
  uint32_t technology;
};

// Orders by atom and not by spelling, so enumeration is not alphabetical. Direction and technology
// take part, so one name can stand for a horizontal and a vertical record, or for a Type 1 and a
// TrueType face, side by side.
struct CacheKeyLess {
  bool operator()(const CacheKey& a, const CacheKey& b) const {
    return std::tuple(a.name, static_cast<int16_t>(a.vertical), a.technology) <
           std::tuple(b.name, static_cast<int16_t>(b.vertical), b.technology);
  }
};

using FontMap = Map<CacheKey, Ref<_t_PDSysFont>, CacheKeyLess>;

struct SysFontSet {
  static constexpr Layer kLayer = Layer::kContent;

  // Absent until BuildSet makes it; present but empty means that the scan found nothing to enter.
  std::optional<FontMap> font_list;
  std::optional<FontMap> name_index;
  // True while the set is being built or enumerated. SetSysFontContext refuses a new context then,
  // since the maps in use would be dropped.
  bool busy = false;
  bool modifying = false;
  bool context_chosen = false;
  Ref<GXFontSet> context;
};

SysFontSet& TheSet() {
  SysFontSet& set = ThreadSlot<SysFontSet>();
  if (!set.context_chosen) {
    // Marked before the call, so a thread asks for its context once even when the answer is null.
    set.context_chosen = true;
    set.context = GXFntSvrAcquireContext();
  }
  return set;
}

struct AliasList {
  const char* first;
  // Unused places are null, and RegisterAliases passes over them.
  std::array<const char*, 5> aliases;
};

// The first name of each list is an installed face's PostScript name; the others name it too.
constexpr AliasList kAliasLists[] = {
    {"TimesNewRomanPSMT", {"Times-Roman", "TimesNewRoman", "TimesNewRomanPS"}},
    {"TimesNewRomanPS-BoldMT",
     {"Times-Bold", "TimesNewRoman,Bold", "TimesNewRomanPS-Bold", "TimesNewRoman-Bold"}},
    {"TimesNewRomanPS-ItalicMT",
     {"Times-Italic", "TimesNewRoman,Italic", "TimesNewRomanPS-Italic", "TimesNewRoman-Italic"}},
    {"TimesNewRomanPS-BoldItalicMT",
     {"Times-BoldItalic", "TimesNewRoman,BoldItalic", "TimesNewRomanPS-BoldItalic",
      "TimesNewRoman-BoldItalic"}},
    {"ArialMT", {"Helvetica", "Arial"}},
    {"Arial-BoldMT", {"Helvetica-Bold", "Arial,Bold", "Arial-Bold", "Helvetica,Bold"}},
    {"Arial-ItalicMT",
     {"Helvetica-Oblique", "Arial,Italic", "Arial-Italic", "Helvetica,Italic", "Helvetica-Italic"}},
    {"Arial-BoldItalicMT",
     {"Helvetica-BoldOblique", "Arial,BoldItalic", "Arial-BoldItalic", "Helvetica,BoldItalic",
      "Helvetica-BoldItalic"}},
    {"Fendmono", {"Courier", "CourierNew", "CourierNewPSMT"}},
    {"Fendmono-Bold",
     {"Courier-Bold", "CourierNew,Bold", "Courier,Bold", "CourierNewPS-BoldMT", "CourierNew-Bold"}},
    {"Fendmono-Oblique",
     {"Courier-Oblique", "CourierNew,Italic", "Courier,Italic", "CourierNewPS-ItalicMT",
      "CourierNew-Italic"}},
    {"Fendmono-BoldOblique",
     {"Courier-BoldOblique", "CourierNew,BoldItalic", "Courier,BoldItalic",
      "CourierNewPS-BoldItalicMT", "CourierNew-BoldItalic"}},
    {"Symbol", {}},
    {"ZapfDingbats", {}},
    // The free faces of the same metrics.
    {"NimbusRoman-Regular", {"Times-Roman", "TimesNewRoman", "TimesNewRomanPS"}},
    {"NimbusRoman-Bold",
     {"Times-Bold", "TimesNewRoman,Bold", "TimesNewRomanPS-Bold", "TimesNewRoman-Bold"}},
    {"NimbusRoman-Italic",
     {"Times-Italic", "TimesNewRoman,Italic", "TimesNewRomanPS-Italic", "TimesNewRoman-Italic"}},
    {"NimbusRoman-BoldItalic",
     {"Times-BoldItalic", "TimesNewRoman,BoldItalic", "TimesNewRomanPS-BoldItalic",
      "TimesNewRoman-BoldItalic"}},
    {"NimbusSans-Regular", {"Helvetica", "Arial"}},
    {"NimbusSans-Bold", {"Helvetica-Bold", "Arial,Bold", "Arial-Bold", "Helvetica,Bold"}},
    {"NimbusSans-Italic",
     {"Helvetica-Oblique", "Arial,Italic", "Arial-Italic", "Helvetica,Italic", "Helvetica-Italic"}},
    {"NimbusSans-BoldItalic",
     {"Helvetica-BoldOblique", "Arial,BoldItalic", "Arial-BoldItalic", "Helvetica,BoldItalic",
      "Helvetica-BoldItalic"}},
    {"NimbusMonoPS-Regular", {"Courier", "CourierNew", "CourierNewPSMT"}},
    {"NimbusMonoPS-Bold",
     {"Courier-Bold", "CourierNew,Bold", "Courier,Bold", "CourierNewPS-BoldMT", "CourierNew-Bold"}},
    {"NimbusMonoPS-Italic",
     {"Courier-Oblique", "CourierNew,Italic", "Courier,Italic", "CourierNewPS-ItalicMT",
      "CourierNew-Italic"}},
    {"NimbusMonoPS-BoldItalic",
     {"Courier-BoldOblique", "CourierNew,BoldItalic", "Courier,BoldItalic",
      "CourierNewPS-BoldItalicMT", "CourierNew-BoldItalic"}},
    {"StandardSymbolsPS", {"Symbol"}},
    {"D050000L", {"ZapfDingbats"}},
};

// The CMap names that a requested name may end in, after a "-".
constexpr const char* kCMapBases[] = {"Identity",  "90ms-RKSJ", "90pv-RKSJ", "83pv-RKSJ",
                                      "KSCms-UHC", "KSCpc-EUC", "GBK-EUC",   "GBpc-EUC",
                                      "ETen-B5",   "B5pc"};

// The order of preference when no technology is asked for: Type 1, multiple master, TrueType, then
// the rest. A technology not listed here would be missed by such a search.
constexpr uint32_t kLookupOrder[] = {0, kMMType1Technology, 1, 2, 3, 4};

bool IsCJKScript(int32_t script) {
  return script == kWritingScriptJapanese || script == kWritingScriptTraditionalChinese ||
         script == kWritingScriptKorean || script == kWritingScriptSimplifiedChinese;
}

// Folds ASCII letters only, whatever the locale; other bytes have to match exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

// Spaces removed and one leading "@" dropped.
String Normalised(std::string_view name) {
  String out;
  for (const char c : name) {
    if (c != ' ') out += c;
  }
  if (out.starts_with('@')) out.erase(0, 1);
  return out;
}

// The style as a key shows it: "Oblique" read as "Italic", the plain styles empty, and null for
// any style that is not bold or italic.
std::optional<String> KeyStyle(std::string_view style) {
  String normal = Normalised(style);
  if (EqualsIgnoringCase(normal, "Oblique")) return String("Italic");
  if (EqualsIgnoringCase(normal, "BoldOblique")) return String("BoldItalic");
  for (const char* plain : {"REGULAR", "ROMAN", "NORMAL", "PLAIN"}) {
    if (EqualsIgnoringCase(normal, plain)) return String();
  }
  // These styles keep the letter case they came in, unlike the two oblique ones above, which are
  // given a fixed spelling.
  for (const char* kept : {"BOLD", "ITALIC", "BOLDITALIC"}) {
    if (EqualsIgnoringCase(normal, kept)) return normal;
  }
  if (normal.empty()) return normal;
  return std::nullopt;
}

// The first record to take a key keeps it, since try_emplace leaves an existing entry alone. Null
// names are refused quietly, so callers can pass keys that could not be made.
bool Register(FontMap& map, KSAtom name, uint32_t technology, const Ref<_t_PDSysFont>& record) {
  if (name == KSAtomNull || !record || !record->font) return false;
  return map.try_emplace(CacheKey{name, record->vertical, technology}, record).second;
}

// Aliases go in under technology 0 whatever the record's own is, so an alias asked for as Type1
// can lead to a TrueType face.
void RegisterAliases(FontMap& index, std::string_view first, const Ref<_t_PDSysFont>& record) {
  for (const AliasList& list : kAliasLists) {
    if (first != list.first) continue;
    for (const char* alias : list.aliases) {
      if (alias) Register(index, SysFontNameKey(alias), 0, record);
    }
  }
}

// The Windows code page of each CJK script.
uint32_t NativeCodePage(int32_t script) {
  switch (script) {
    case kWritingScriptJapanese:
      return 932;
    case kWritingScriptSimplifiedChinese:
      return 936;
    case kWritingScriptKorean:
      return 949;
    case kWritingScriptTraditionalChinese:
      return 950;
    default:
      return 0;
  }
}

// The full name in the face's own code page, when it is not plain ASCII.
KSAtom NativeName(const FaceLanguage& language) {
  const U16String& name = language.native_full_name;
  const uint32_t code_page = NativeCodePage(language.script);
  // An empty name passes the ASCII test too, so it gives no native name, just like a script that
  // has no code page above.
  if (!code_page || std::all_of(name.begin(), name.end(), [](char16_t c) { return c < 128; })) {
    return KSAtomNull;
  }
  const std::optional<String> bytes = icu_calls::Encode(code_page, name, '?');
  return bytes && !bytes->empty() ? Intern(std::string_view(*bytes).substr(0, 255)) : KSAtomNull;
}

// Both names start out equal, and AddFace may change pdf_name afterwards. Without a name or a font
// the result is empty and nothing is raised, so callers test it.
Ref<_t_PDSysFont> NewRecord(Ref<GXFontDict> font, const FontFile& file, KSAtom name,
                            uint32_t technology, uint16_t vertical, int32_t script) {
  if (name == KSAtomNull || !font) return {};
  auto record = MakeRef<_t_PDSysFont>();
  record->name = record->pdf_name = name;
  record->font = std::move(font);
  record->file = file;
  record->technology = technology;
  record->vertical = vertical;
  record->script = script;
  if (technology == 4) {
    // A composite face without components makes no record.
    const CompositeFontDescription* composite = CompositeDescriptionOf(*record->font);
    if (!composite || composite->components.empty()) return {};
    record->component_flags = composite->layout_flags;
    for (size_t i = 0; i < composite->components.size(); ++i) {
      _t_PDSysFont::Component& component = record->components.emplace_back();
      component.font = composite->components[i];
      // There may be fewer layouts than components; a component without one keeps its default
      // matrix and words.
      if (i < composite->layouts.size()) {
        const CompositeComponentLayout& layout = composite->layouts[i];
        std::copy(layout.matrix.begin(), layout.matrix.end(), component.matrix.begin());
        component.words = layout.words;
      }
    }
  }
  return record;
}

// Enters one face under each name it may be asked for by. The order of the calls counts, because
// the first to register a key keeps it.
void AddFace(SysFontSet& set, const FontFile& file) {
  FontMap& list = *set.font_list;
  FontMap& index = *set.name_index;
  const uint32_t technology = SysFontTechnology(file.technology, file.design_axes, file.variable);
  const FaceLanguage& language = LanguageOf(file);
  const int32_t script = language.script;
  // A face of technology 3 outside the CJK scripts is passed over quietly, while a technology
  // number that has no place in kLookupOrder is asserted.
  if (technology == 3 && !IsCJKScript(script)) return;
  if (technology > 4 && technology != kMMType1Technology) {
    KSAssertFailed(__FILE__, __LINE__, "usable technology");
    return;
  }
  // The PostScript name is the key in font_list, so a face without one is left out altogether.
  if (file.names.postscript.empty()) return;
  const String postscript = Normalised(file.names.postscript);
  const KSAtom key = SysFontNameKey(postscript);
  const Ref<_t_PDSysFont> record =
      NewRecord(set.context->FontOf(file), file, key, technology, 0, script);
  if (!record) return;
  record->native_name = NativeName(language);
  Register(list, key, technology, record);
  // Aliases of Type 1 faces are entered at once and those of other technologies after the whole
  // scan, so a Type 1 face wins a shared alias whatever the order of the faces.
  if (technology == 0) RegisterAliases(index, postscript, record);
  Register(index, key, technology, record);

  // The family with its style, unless the style only repeats the end of the family's name.
  KSAtom family_key = KSAtomNull;
  String style;
  const FontNames& names = file.names;
  if (!names.family.empty() && !names.style.empty()) {
    const String family = Normalised(names.family);
    // Family Foo Bold with style Bold would give the key FooBold,Bold, so the family key is
    // dropped. The family needs at least five characters, so one called just Bold is not caught.
    const bool repeated = EqualsIgnoringCase(names.style, "Bold") && family.size() >= 5 &&
                          EqualsIgnoringCase(std::string_view(family).substr(family.size() - 4),
                                             std::string_view(names.style).substr(0, 4));
    if (!repeated) family_key = SysFontNameKey(names.family, names.style);
    // Oblique comes out as Italic and Regular as empty. A style that KeyStyle refuses, such as
    // Condensed, is kept as it stands and counts as unstyled below.
    style = KeyStyle(names.style).value_or(Normalised(names.style));
  }
  if (family_key != KSAtomNull) {
    Register(index, family_key, technology, record);
    // A TrueType face goes by family and style in PDF: Foo-BoldMT of family Foo is named Foo,Bold,
    // while name keeps the PostScript key.
    if (technology == 1) record->pdf_name = family_key;
  }
  KSAtom full_key = KSAtomNull;
  const bool styled = EqualsIgnoringCase(style, "Bold") || EqualsIgnoringCase(style, "Italic") ||
                      EqualsIgnoringCase(style, "BoldItalic");
  // Bold and italic faces get no key for their full or native name; family and style serve for
  // them. A full name equal to the PostScript name has its key already.
  if (!styled && !names.full.empty() && Normalised(names.full) != postscript) {
    full_key = SysFontNameKey(names.full);
    Register(index, full_key, technology, record);
  }
  KSAtom native_key = KSAtomNull;
  if (!styled && record->native_name != KSAtomNull && AtomName(record->native_name) != postscript) {
    native_key = SysFontNameKey(AtomName(record->native_name));
    Register(index, native_key, technology, record);
  }

  if (!IsCJKScript(script)) return;
  // The twin shares the font and goes only into the index, so EnumSysFonts does not show it. It
  // cannot be empty, as the same font, name and technology have just made a record.
  const Ref<_t_PDSysFont> vertical = NewRecord(record->font, file, key, technology, 1, script);
  vertical->native_name = record->native_name;
  if (technology == 1 && family_key != KSAtomNull) vertical->pdf_name = family_key;
  // Some of these keys may be null; Register passes over them.
  for (const KSAtom name : {key, full_key, family_key, native_key}) {
    Register(index, name, technology, vertical);
  }
}

void BuildSet(SysFontSet& set) {
  if (set.font_list) return;
  if (set.modifying) KSAssertFailed(__FILE__, __LINE__, "!m_Modifying");
  set.modifying = set.busy = true;
  set.font_list.emplace();
  set.name_index.emplace();
  const auto done = [&] { set.modifying = set.busy = false; };
  try {
    if (!set.context) {
      KSAssertFailed(__FILE__, __LINE__, "gPDSysFont_FontSet != NULL");
    } else {
      for (const FontFamily& family : FamilyList(*set.context)) {
        for (const FontFile* file : family.faces) AddFace(set, *file);
      }
      // A second pass for faces that are not Type 1. The lists are taken as written above, so when
      // two share an alias the earlier one wins it.
      for (const AliasList& list : kAliasLists) {
        const KSAtom first = SysFontNameKey(list.first);
        for (const uint32_t technology : kLookupOrder) {
          const auto found = set.name_index->find(CacheKey{first, 0, technology});
          if (found == set.name_index->end()) continue;
          // A Type 1 face needs nothing more here, since AddFace has entered its aliases. Only the
          // first technology found counts, so a second face of the same name adds no aliases.
          if (found->second->technology != 0) {
            RegisterAliases(*set.name_index, list.first, found->second);
          }
          break;
        }
      }
    }
  } catch (...) {
    // The flags must be cleared on a raise as well, or SetSysFontContext would refuse on this
    // thread from then on.
    done();
    throw;
  }
  done();
}

// Records that nothing else refers to go with the maps, so a pointer from FindSysFont must not be
// kept across a change of context.
void DropSet(SysFontSet& set) {
  if (set.modifying) KSAssertFailed(__FILE__, __LINE__, "!m_Modifying");
  set.modifying = true;
  set.font_list.reset();
  set.name_index.reset();
  set.modifying = false;
}

// Expects a built index. The pointer is borrowed from the set, and a technology that is named is
// the only one tried.
_t_PDSysFont* Lookup(const SysFontSet& set, KSAtom name, uint16_t vertical, uint32_t technology) {
  if (name == KSAtomNull) return nullptr;
  const FontMap& index = *set.name_index;
  if (technology != kAnyTechnology) {
    const auto found = index.find(CacheKey{name, vertical, technology});
    return found == index.end() ? nullptr : found->second.get();
  }
  for (const uint32_t each : kLookupOrder) {
    const auto found = index.find(CacheKey{name, vertical, each});
    if (found != index.end()) return found->second.get();
  }
  return nullptr;
}

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The base of a multiple-master instance name, base_weight_[letters_]width[tail] ("Base_400_600_"
// or "Base_400_BD_600_CN_"), whose weight is not 0; otherwise the name itself.
std::string_view InstanceBase(std::string_view name) {
  // From Base_400_BD_600_CN_ the steps take off Base_, 400, _BD_ and 600; the rest, _CN_, may hold
  // only letters, digits and underscores, and the result is Base. A name without an underscore, or
  // with its first one at the very start, comes back whole.
  const size_t underscore = name.find('_');
  if (underscore == std::string_view::npos || underscore == 0) return name;
  std::string_view rest = name.substr(underscore + 1);
  size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  if (!digits) return name;
  const std::string_view weight = rest.substr(0, digits);
  rest.remove_prefix(digits);
  // The weight and the width are parted by "_", or by a label between two of them.
  if (!rest.starts_with('_')) return name;
  size_t letters = 1;
  while (letters < rest.size() && IsLetter(rest[letters])) ++letters;
  if (letters > 1) {
    // A label must be closed by an underscore, so Base_400_BD600 is not read as an instance name.
    if (letters >= rest.size() || rest[letters] != '_') return name;
    ++letters;
  }
  rest.remove_prefix(letters);
  size_t width = 0;
  while (width < rest.size() && rest[width] >= '0' && rest[width] <= '9') ++width;
  // Both numbers are required: Base_400_BD_ has no width and stays whole.
  if (!width) return name;
  rest.remove_prefix(width);
  for (const char c : rest) {
    if (!IsLetter(c) && !(c >= '0' && c <= '9') && c != '_') return name;
  }
  if (!AllDigits(weight) || weight.find_first_not_of('0') == std::string_view::npos) return name;
  return name.substr(0, underscore);
}

// Cut before a CMap name that follows "-" and is followed by "-", found at least three characters
// in; or nullopt.
std::optional<String> WithoutCMap(const String& name) {
  for (const char* base : kCMapBases) {
    const size_t at = name.find(base);
    if (at == String::npos) continue;
    const size_t end = at + std::strlen(base);
    // In Foo-90ms-RKSJ-H the CMap name starts at 4 with dashes at 3 and 13, so the name is cut to
    // Foo. Only the first occurrence of each CMap name is tried.
    if (at <= 2 || name[at - 1] != '-' || end >= name.size() || name[end] != '-') continue;
    // Takes off a run of dashes, so Foo--Identity-H gives Foo as well.
    size_t cut = at - 1;
    while (cut > 0 && name[cut - 1] == '-') --cut;
    return name.substr(0, cut);
  }
  return std::nullopt;
}

}  // namespace

// Apart from multiple masters, the enumerator's number is itself the technology, so the values of
// FontTechnology must agree with the numbers used for records.
uint32_t SysFontTechnology(FontTechnology technology, bool design_axes, bool variable) {
  if (technology == FontTechnology::kType1 && design_axes && !variable) return kMMType1Technology;
  return static_cast<uint32_t>(technology);
}

// Brings different spellings to one atom: Foo Sans with Bold Italic gives FooSans,BoldItalic and
// with Regular just FooSans. With Condensed it gives null, because a key cannot show that style.
KSAtom SysFontNameKey(std::string_view name, std::string_view style) {
  if (name.empty()) {
    KSAssertFailed(__FILE__, __LINE__, "fontName && *fontName");
    return KSAtomNull;
  }
  // Cut here and again once the style is added, so a key never exceeds 383 characters, though a
  // very long name may lose its style.
  String key = Normalised(name).substr(0, 383);
  if (!style.empty()) {
    const std::optional<String> kept = KeyStyle(style);
    if (!kept) return KSAtomNull;
    if (!kept->empty()) key += "," + *kept;
  }
  if (key.empty()) return KSAtomNull;
  return Intern(key.substr(0, 383));
}

GXFontSet* SysFontContext() {
  GXFontSet* context = TheSet().context.get();
  if (!context) KSAssertFailed(__FILE__, __LINE__, "TLBA(gPDSysFont_FontSet) != NULL");
  return context;
}

// Returns 1 and changes nothing while the set is busy, so a callback of EnumSysFonts cannot take
// the maps away under the loop; otherwise returns 0. The scan of the new context waits for the
// next search.
int32_t SetSysFontContext(GXFontSet* context) {
  SysFontSet& set = TheSet();
  if (set.busy) {
    KSAssertFailed(__FILE__, __LINE__, "!busy");
    return 1;
  }
  if (set.context) DropSet(set);
  set.context = Ref<GXFontSet>(context);
  return 0;
}

_t_PDSysFont* FindSysFont(const PDEFontAttrs& attrs, uint32_t flags, KSFixed* design_vector,
                          uint32_t* design_count) {
  SysFontSet& set = TheSet();
  BuildSet(set);
  uint32_t technology = kAnyTechnology;
  if (flags & kPDSysFontFindByType) {
    const std::string_view type = attrs.type ? AtomName(attrs.type) : std::string_view();
    // Any other type, Type0 among them, searches each technology in the order of kLookupOrder.
    technology = type == "Type1"       ? 0
                 : type == "MMType1"   ? kMMType1Technology
                 : type == "TrueType"  ? 1
                 : type == "TreskFont" ? 4
                                       : kAnyTechnology;
  }
  if (attrs.name == KSAtomNull) return nullptr;
  std::string_view requested = AtomName(attrs.name);
  requested = requested.substr(0, 255);
  uint16_t vertical = 0;
  if (requested.starts_with('@')) {
    vertical = 1;
    requested.remove_prefix(1);
  }
  // Drops a subset tag of six characters and a plus, so ABCDEF+Foo becomes Foo. The name must be
  // longer than the tag, or nothing would be left. An @ may stand on either side of the tag, hence
  // the two tests for it.
  if (requested.size() > 7 && requested[6] == '+') requested.remove_prefix(7);
  if (requested.starts_with('@')) {
    vertical = 1;
    requested.remove_prefix(1);
  }
  // With this flag the writing mode of the attributes overrides an @ in the name, in both
  // directions.
  if (flags & kPDSysFontFindByWMode) vertical = attrs.wMode ? 1 : 0;
  String name = Normalised(requested);
  if (name.empty()) return nullptr;
  const auto look = [&](const String& each) -> _t_PDSysFont* {
    // Keys are interned, so a name that has no atom cannot be in the index. Design coordinates are
    // taken off first: Base_400_600_ is sought as Base.
    const std::optional<KSAtom> atom = FindAtom(InstanceBase(each));
    return atom ? Lookup(set, *atom, vertical, technology) : nullptr;
  };
  _t_PDSysFont* found = look(name);
  if (!found) {
    // Tried only when the full name fails, so a face whose real name holds a CMap name is still
    // found by it.
    if (const std::optional<String> shorter = WithoutCMap(name)) found = look(*shorter);
  }
  // A face with design axes is found only for a caller who takes its design vector, and only
  // when the font context knows a face by the very name asked for. An instance name gives the
  // vector it spells; otherwise the record's own face gives its default vector, another face none.
  if (found && found->HasDesignAxes()) {
    if (!design_vector || !design_count || !found->font || !set.context) return nullptr;
    const Vector<float>& defaults = found->DesignVector();
    const FoundFont named = set.context->FindFontByName(AtomName(attrs.name));
    if (!named.font) return nullptr;
    const Vector<float>& design =
        named.design.empty() && named.font == found->font ? defaults : named.design;
    // The caller's array needs room for kFoundFontDesignValues values; further ones are dropped.
    // For a face without design axes neither output is written, so the caller should set the count
    // beforehand.
    const size_t count = std::min<size_t>(design.size(), limits::kFoundFontDesignValues);
    for (size_t i = 0; i < count; ++i) design_vector[i] = FloatToKSFixed(design[i]);
    *design_count = static_cast<uint32_t>(count);
  }
  return found;
}

void EnumSysFonts(PDSysFontEnumProc proc, void* client_data) {
  SysFontSet& set = TheSet();
  BuildSet(set);
  // Held through the callbacks and cleared on a raise too, since the loop walks font_list itself
  // and not a copy.
  set.busy = true;
  try {
    for (const auto& [key, record] : *set.font_list) proc(record.get(), client_data);
  } catch (...) {
    set.busy = false;
    throw;
  }
  set.busy = false;
}

_t_PDSysFont* SysFontFromGXFont(const GXFontDict* font, KSAtom name) {
  SysFontSet& set = TheSet();
  BuildSet(set);
  _t_PDSysFont* found = nullptr;
  for (const auto& [key, record] : *set.font_list) {
    if (record->font.get() == font && (name == KSAtomNull || record->name == name)) {
      // The loop goes on after a match, so when several records share the font the last one in key
      // order is returned.
      found = record.get();
    }
  }
  return found;
}

Ref<_t_PDSysFont> CreateSysFontFromGXFont(Ref<GXFontDict> font, KSAtom name) {
  if (!font) return {};
  SysFontSet& set = TheSet();
  // The set is not built for this; only one that already exists is searched, and a match there is
  // returned in place of a new record.
  if (set.font_list) {
    for (const auto& [key, record] : *set.font_list) {
      if (record->font == font && (name == KSAtomNull || record->name == name)) return record;
    }
  }
  // A font without a PostScript name gives a null key, and NewRecord then returns nothing.
  if (name == KSAtomNull) name = SysFontNameKey(font->names().postscript);
  FontFile file;
  file.names = font->names();
  file.technology = font->technology();
  if (const Face* face = font->face()) {
    file.design_axes = face->info().design_axes > 0;
    file.variable = face->info().variable();
  }
  // Read before the font is moved into the new record below.
  const int32_t script = font->GetWritingScript();
  auto record =
      NewRecord(std::move(font), file, name,
                SysFontTechnology(file.technology, file.design_axes, file.variable), 0, script);
  if (!record) return record;
  // No installed file stands behind this record. Without one, FillLogFonts takes the family from
  // the face and MutableMetrics does not fetch the design vector ahead of need.
  record->file.reset();
  // A face outside the set is named in its own code page as the set's faces are.
  if (const Face* face = record->face()) {
    record->native_name =
        NativeName({.script = script, .native_full_name = face->NativeFullName()});
  }
  return record;
}

}  // namespace zolf
