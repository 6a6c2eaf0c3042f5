/*
 * Maps font names and aliases to fourteen metrics records and fills 256-entry width arrays from
 * them. The records are built once, from the glyph library's widths, into two sets that differ in
 * whether Latin fonts keep a jump at each gap of their encoding. A lookup turns the name into its
 * canonical form and uses that form's position in kNameLists as the record index, so kNameLists,
 * kHeaders and the record arrays must keep one order. Width requests then take one of three ways:
 * a single width for fixed pitch, a search by name hash, or a search by hash and text.
 */
#include "content/fonts/standard14.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "content/fonts/sys_encoding.h"
#include "glyphs/encodings.h"
#include "glyphs/standard_fonts.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/setup.h"
#include "zolf/init.h"

namespace zolf {
namespace {

// Each list: the canonical name, then its aliases.
const std::initializer_list<const char*> kNameLists[] = {
    {"Times-Roman", "TimesNewRomanPSMT", "TimesNewRoman", "TimesNewRomanPS"},
    {"Times-Bold", "TimesNewRomanPS-BoldMT", "TimesNewRoman,Bold", "TimesNewRomanPS-Bold",
     "TimesNewRomanBold"},
    {"Times-Italic", "TimesNewRomanPS-ItalicMT", "TimesNewRoman,Italic", "TimesNewRomanPS-Italic",
     "TimesNewRoman-Italic"},
    {"Times-BoldItalic", "TimesNewRomanPS-BoldItalicMT", "TimesNewRoman,BoldItalic",
     "TimesNewRomanPS-BoldItalic", "TimesNewRoman-BoldItalic"},
    {"Helvetica", "ArialMT", "Arial"},
    {"Helvetica-Bold", "Arial-BoldMT", "Arial,Bold", "Arial-Bold", "Helvetica,Bold"},
    {"Helvetica-Oblique", "Arial-ItalicMT", "Arial,Italic", "Arial-Italic", "Helvetica,Italic",
     "Helvetica-Italic"},
    {"Helvetica-BoldOblique", "Arial-BoldItalicMT", "Arial,BoldItalic", "Arial-BoldItalic",
     "Helvetica,BoldItalic", "Helvetica-BoldItalic"},
    {"Courier", "CourierNewPSMT", "CourierNew"},
    {"Courier-Bold", "CourierNewPS-BoldMT", "CourierNew,Bold", "Courier,Bold", "CourierNew-Bold"},
    {"Courier-Oblique", "CourierNewPS-ItalicMT", "CourierNew,Italic", "Courier,Italic",
     "CourierNew-Italic"},
    {"Courier-BoldOblique", "CourierNewPS-BoldItalicMT", "CourierNew,BoldItalic",
     "Courier,BoldItalic", "CourierNew-BoldItalic"},
    {"Symbol"},
    {"ZapfDingbats"},
};

// The canonical name of a name, by text.
const char* CanonicalOf(std::string_view name, bool aliases) {
  for (const auto& list : kNameLists) {
    for (const char* entry : list) {
      if (name == entry) return *list.begin();
      // Without aliases only the first entry of each list is compared: Arial then finds nothing,
      // while with aliases it gives Helvetica.
      if (!aliases) break;
    }
  }
  return nullptr;
}

// The fourteen records in the order of kNameLists: header values, and the width counts.
struct Header {
  int16_t first_code;
  int16_t width_count;
};
// For the proportional fonts width_count is a ceiling on the entries built, jumps included; the
// constructor later replaces it in the record with the number really made.
constexpr Header kHeaders[] = {{32, 230}, {32, 230}, {32, 230}, {32, 230}, {32, 230},
                               {32, 230}, {32, 230}, {32, 230}, {0, 1},    {0, 1},
                               {0, 1},    {0, 1},    {32, 191}, {32, 205}};

// A set of built-in metrics, built once for the process from the fonts' glyph widths.
struct MetricsSet {
  // The spans in these records point into the two arrays below, so a copied set would still refer
  // to the original's storage.
  std::array<Standard14Metrics, 14> records;
  std::array<Vector<Standard14Pair>, 14> pairs;
  std::array<Vector<Standard14NamedEntry>, 14> entries;

  explicit MetricsSet(bool gapped);
};

// The lookup's result is dereferenced untested, so the first name of each list must be one that
// FindStandardFont knows.
StandardFont FontOfList(int index) { return *FindStandardFont(*kNameLists[index].begin()); }

// The glyph names that a table lists in code order: the font's encoding, with a jump (null) at
// each gap that the set keeps, then the font's other Latin glyphs.
Vector<const char*> TableOrder(StandardFont font, bool gapped, size_t count) {
  const GlyphNames& names = EncodingGlyphNames(StandardFontEncoding(font));
  Vector<const char*> order;
  // Unnamed codes only set in_gap; the jump is added at the next named code, so a gap that runs to
  // code 255 leaves none.
  bool in_gap = false;
  bool jumped = false;
  for (int code = 32; code < 256; ++code) {
    if (!names[code]) {
      in_gap = true;
      continue;
    }
    // The table begins at code 32 and has no gap below code 127 in any of these encodings.
    if (in_gap && (gapped || !jumped || !IsLatinStandardFont(font))) {
      order.push_back(nullptr);
      jumped = true;
    }
    in_gap = false;
    order.push_back(names[code]);
  }
  if (IsLatinStandardFont(font)) {
    // The glyphs of the other Latin encodings, for the lookups by name.
    for (NamedEncoding encoding : {NamedEncoding::kWinAnsi, NamedEncoding::kMacRoman,
                                   NamedEncoding::kPDFDoc, NamedEncoding::kMacExpert}) {
      for (const char* name : EncodingGlyphNames(encoding)) {
        // This leaves only the inner loop, but once the list is full each remaining encoding stops
        // at its first entry too.
        if (order.size() >= count) break;
        if (!name || !StandardGlyphWidth(font, name)) continue;
        // Several encodings can list the same glyph, so names are compared as text and each is
        // entered once.
        const bool listed = std::any_of(order.begin(), order.end(), [&](const char* known) {
          return known && std::string_view(known) == name;
        });
        if (!listed) order.push_back(name);
      }
    }
  }
  // The encoding's own glyphs were added without regard to count, so the list can still be too
  // long here.
  if (order.size() > count) order.resize(count);
  return order;
}

MetricsSet::MetricsSet(bool gapped) {
  for (int i = 0; i < 14; ++i) {
    const StandardFont font = FontOfList(i);
    const StandardFontInfo& info = GetStandardFontInfo(font);
    Standard14Metrics& record = records[i];
    // Leaves zero in the fields that nothing below sets, such as avg_width, leading and
    // missing_width.
    record = {};
    record.name = info.name;
    record.ascent = info.ascent;
    record.cap_height = info.cap_height;
    record.descent = info.descent;
    record.flags = info.flags;
    record.bbox[0] = info.left;
    record.bbox[1] = info.bottom;
    record.bbox[2] = info.right;
    record.bbox[3] = info.top;
    record.italic_angle = info.italic_angle;
    record.stem_v = info.stem_v;
    record.stem_h = info.stem_h;
    record.x_height = info.x_height;
    record.named = font == StandardFont::kZapfDingbats ? 1 : 0;
    record.first_code = kHeaders[i].first_code;
    record.width_count = kHeaders[i].width_count;
    // Reads the flags, so they must be set before this. A fixed-pitch font gets one entry, the
    // width of its space glyph.
    if (record.IsFixedPitch()) {
      pairs[i].push_back({static_cast<int16_t>(Standard14Hash("space")),
                          static_cast<int16_t>(*StandardGlyphWidth(font, "space"))});
    } else {
      const Vector<const char*> order = TableOrder(font, gapped, record.width_count);
      const GlyphNames& names = EncodingGlyphNames(StandardFontEncoding(font));
      // Follows the code each entry will get when the table is walked, so that a jump can store
      // where the next run starts: with 127 to 160 unnamed, it stands at 127 when the jump comes
      // and moves on to 161.
      int next_code = record.first_code;
      for (const char* name : order) {
        if (!name) {
          while (next_code < 256 && !names[next_code]) ++next_code;
          // Without the gaps, every glyph after the jump to code 161 runs on.
          if (record.named) {
            entries[i].push_back({0, static_cast<uint16_t>(next_code), nullptr});
          } else {
            pairs[i].push_back({0, static_cast<int16_t>(next_code)});
          }
          continue;
        }
        // A glyph without a known width is kept with 0; leaving it out would shift the entries
        // after it to wrong codes.
        const int width = StandardGlyphWidth(font, name).value_or(0);
        if (record.named) {
          entries[i].push_back({Standard14Hash(name), static_cast<uint16_t>(width), name});
        } else {
          pairs[i].push_back(
              {static_cast<int16_t>(Standard14Hash(name)), static_cast<int16_t>(width)});
        }
        ++next_code;
      }
    }
    record.width_count = static_cast<int16_t>(record.named ? entries[i].size() : pairs[i].size());
    // The spans are taken only when the vectors are complete, since a later push_back could move
    // the storage and leave them dangling.
    record.pairs = pairs[i];
    record.entries = entries[i];
  }
}

const MetricsSet& MetricsOf(bool gapped) {
  // The first call builds both sets, whichever is asked for, and the language makes that happen
  // once even with several threads. The records then keep their addresses until the process ends.
  static const MetricsSet plain(false);
  static const MetricsSet with_gaps(true);
  return gapped ? with_gaps : plain;
}

// Gives -1 for a name that is not canonical. FindStandard14Metrics can index with the result
// directly because its argument comes from CanonicalOf.
int ListIndex(std::string_view canonical) {
  for (int i = 0; i < 14; ++i) {
    if (canonical == *kNameLists[i].begin()) return i;
  }
  return -1;
}

// The width of the entry whose key is the name's hash, or none.
std::optional<int> PairWidth(const Standard14Metrics& record, const char* name) {
  // Narrowed just as the stored keys are: a hash of 40000 becomes -25536 on both sides and still
  // matches. Names with equal hashes share the width of the first such entry.
  const auto key = static_cast<int16_t>(Standard14Hash(name));
  for (const Standard14Pair& pair : record.pairs) {
    if (pair.key != 0 && pair.key == key) return pair.value;
  }
  return std::nullopt;
}

std::optional<int> NamedWidth(const Standard14Metrics& record, const char* name) {
  const uint16_t hash = Standard14Hash(name);
  for (const Standard14NamedEntry& entry : record.entries) {
    // The text check tells names with equal hashes apart and passes over jumps, whose name is
    // null.
    if (entry.hash == hash && entry.name && std::string_view(entry.name) == name) {
      return entry.width;
    }
  }
  return std::nullopt;
}

// Walks the table in code order: an entry with key 0 makes its value the next code.
template <class Entry, class KeyOf, class ValueOf>
void WalkTable(std::span<const Entry> table, int first_code, uint16_t fill, uint16_t widths[256],
               KeyOf key_of, ValueOf value_of) {
  // Codes below first_code are not written here; the callers fill them beforehand.
  int code = first_code;
  for (const Entry& entry : table) {
    if (code >= 256) break;
    if (key_of(entry) == 0) {
      const int next = value_of(entry);
      // For a jump to 161 met at code 127, codes 127 to 160 get the fill and the next entry lands
      // on 161. A target at or below the current code changes nothing.
      for (; code < next && code < 256; ++code) widths[code] = fill;
      continue;
    }
    widths[code++] = static_cast<uint16_t>(value_of(entry));
  }
  for (; code < 256; ++code) widths[code] = fill;
}

}  // namespace

uint16_t Standard14Hash(std::string_view glyph_name) {
  // Each step triples the hash and adds a byte, modulo 65536: AE gives 3 * 65 + 69 = 264. Bytes
  // from 128 up count as negative whatever the platform's char type, and an empty name gives 0.
  uint32_t hash = 0;
  for (const char c : glyph_name) {
    hash =
        (3 * hash + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)))) & 0xFFFF;
  }
  return static_cast<uint16_t>(hash);
}

bool IsStandard14Name(KSAtom name) {
  return name != KSAtomNull && CanonicalOf(AtomName(name), true) != nullptr;
}

KSAtom Standard14CanonicalName(KSAtom name, bool aliases) {
  if (name == KSAtomNull) return KSAtomNull;
  const char* canonical = CanonicalOf(AtomName(name), aliases);
  return canonical ? Intern(canonical) : KSAtomNull;
}

const Standard14Metrics* FindStandard14Metrics(KSAtom name) {
  if (name == KSAtomNull) return nullptr;
  const char* canonical = CanonicalOf(AtomName(name), true);
  if (!canonical) return nullptr;
  // The setup is read on each call, so one name can lead to different records under different
  // setups.
  const bool gapped = CurrentSetup().alternate_metrics;
  return &MetricsOf(gapped).records[ListIndex(canonical)];
}

void Standard14Widths(KSAtom name, CosObj encoding_obj, uint16_t widths[256]) {
  const Standard14Metrics* record = FindStandard14Metrics(name);
  Require(record != nullptr, kErrBadParameter);
  // The names used below belong to this object, so the reference must be held until the loops are
  // done.
  const Ref<_t_PDSysEncoding> encoding = _t_PDSysEncoding::FromCosEncoding(encoding_obj);
  const GlyphNames* names = encoding ? encoding->GlyphNames() : nullptr;
  // A null encoding also yields names, through the built-in kind, so the object itself has to be
  // tested to choose the walk in table order.
  const bool with_encoding = !CosValue(encoding_obj).IsNull() && names;
  const int first = record->first_code;

  // Must come before the lookups below: with first_code 0 and a single entry, pairs[32 - first]
  // would read past the end.
  if (record->IsFixedPitch()) {
    std::fill(widths, widths + 256, static_cast<uint16_t>(record->pairs[0].value));
    return;
  }
  if (!record->named) {
    // With first_code 32 this is entry 0, the width for code 32, used wherever a glyph is not
    // found.
    const auto missing = static_cast<uint16_t>(record->pairs[32 - first].value);
    if (!with_encoding) {
      std::fill(widths, widths + first, missing);
      WalkTable<Standard14Pair>(
          record->pairs, first, missing, widths, [](const auto& p) { return p.key; },
          [](const auto& p) { return p.value; });
      return;
    }
    for (int code = 0; code < 256; ++code) {
      const char* glyph = (*names)[code];
      if (glyph && std::string_view(glyph) != kNotdefName) {
        widths[code] = static_cast<uint16_t>(PairWidth(*record, glyph).value_or(missing));
      } else if (code >= first && code - first < static_cast<int>(record->pairs.size())) {
        widths[code] = static_cast<uint16_t>(record->pairs[code - first].value);
      } else {
        widths[code] = missing;
      }
    }
    return;
  }
  if (!with_encoding) {
    std::fill(widths, widths + first, uint16_t{0});
    WalkTable<Standard14NamedEntry>(
        record->entries, first, 0, widths, [](const auto& e) { return e.hash; },
        [](const auto& e) { return e.width; });
    return;
  }
  // Starts at 0 and becomes the width of code 32 once that code is done: an unknown glyph at code
  // 10 gets 0, one at code 200 the width of code 32. The loop must therefore run upward.
  uint16_t missing = 0;
  for (int code = 0; code < 256; ++code) {
    const char* glyph = (*names)[code];
    std::optional<int> width;
    if (glyph && std::string_view(glyph) != kNotdefName) {
      width = NamedWidth(*record, glyph);
    } else if (code >= first && code - first < static_cast<int>(record->entries.size())) {
      width = record->entries[code - first].width;
    }
    widths[code] = static_cast<uint16_t>(width.value_or(missing));
    if (code == 32) missing = widths[32];
  }
}

}  // namespace zolf
