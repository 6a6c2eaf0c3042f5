/*
 * Plans how several component fonts together replace a CJK font, and builds the composite CMap
 * that sends CIDs to them. A table with one row for each script supplies the CMap names and the
 * collection's CID counts. There are two layouts, one for CID-keyed fonts and one for fonts
 * reached by host character codes. In both, the font numbers set while the CMap is built must
 * agree with the order in which the component names are listed. Finished CMaps and shared
 * encodings stay in thread slots and are made on first use.
 */
#include "fonts/server/cjk_components.h"

#include <algorithm>

#include "cmap/builder.h"
#include "cmap/collections.h"
#include "cmap/named_cmaps.h"
#include "fonts/metrics.h"
#include "fonts/server/cjk_classes.h"
#include "fonts/server/server.h"
#include "runtime/error.h"
#include "runtime/format_names.h"
#include "runtime/slots.h"

namespace zolf {
namespace {

// The CJK font, the Latin font and one component for each of the ten supplements.
constexpr size_t kCIDComponents = 12;
// In order: the CJK font by two-byte codes, the Latin font, the CJK font by one-byte codes, the
// vertical variant and the substitute. MakeCompositeCMap uses these positions as font numbers 0 to
// 4.
constexpr size_t kHostComponents = 5;
constexpr size_t kSupplementComponents = 10;  // supplements 1 to 10, after the first two
// One more than kCIDComponents, so a CID-keyed list ends up with 13 encodings for 12 font names.
constexpr size_t kEncodingGroup = 13;
constexpr size_t kEncodingGroups = 4;
constexpr size_t kNameBytes = 128;

// The CIDs 1 to 95 are those of the one-byte codes 0x20 to 0x7E in all four collections.
constexpr uint16_t kFirstLatinCID = 1;
constexpr uint16_t kLastLatinCID = 95;
constexpr uint8_t kFirstLatinCode = 0x20;
// This CID falls on the place of code 0x5C, since 0x20 + (61 - 1) = 0x5C.
constexpr uint16_t kJapaneseYenCID = 61;

// The CID counts must rise and must not be empty, as the first and the last are read without a
// check. In Japan1, 8284 and 8359 mean that supplement 0 holds CIDs 0 to 8283 and supplement 1
// adds 8284 to 8358.
struct ScriptNames {
  int32_t script;
  std::string_view ordering;
  size_t group;  // of the thread's CID encodings
  std::string_view proportional_cmap;
  std::string_view host_h;
  std::string_view host_v;
  std::string_view vertical_suffix;
  std::string_view collection;  // with its supplement, for the CID-keyed components
  // How many CIDs the collection has up to each supplement.
  std::initializer_list<uint16_t> cid_counts;
};

const ScriptNames kScripts[] = {
    {kWritingScriptJapanese,
     "Japan1",
     0,
     "90msp-RKSJ-H",
     "90ms-RKSJ-H",
     "90ms-RKSJ-V",
     "-90ms-RKSJ-V",
     "Japan1-2",
     {8284, 8359, 8720, 9354, 15444, 20317, 23058, 23060}},
    {kWritingScriptTraditionalChinese,
     "CNS1",
     3,
     "B5pc-H",
     "ETenms-B5-H",
     "ETenms-B5-V",
     "-ETenms-B5-V",
     "CNS1-0",
     {14099, 17408, 17601, 18846, 18965, 19088, 19156, 19179}},
    {kWritingScriptKorean,
     "Korea1",
     1,
     "KSCms-UHC-H",
     "KSCms-UHC-H",
     "KSCms-UHC-V",
     "-KSCms-UHC-V",
     "Korea1-0",
     {9333, 18155, 18352}},
    {kWritingScriptSimplifiedChinese,
     "GB1",
     2,
     "GBpc-EUC-H",
     "GBK-EUC-H",
     "GBK-EUC-V",
     "-GBK-EUC-V",
     "GB1-1",
     {7717, 9897, 22127, 22353, 29064, 30284}},
};

const ScriptNames* FindScript(int32_t script) {
  for (const ScriptNames& names : kScripts) {
    if (names.script == script) return &names;
  }
  return nullptr;
}

String Registered(std::string_view rest) {
  return String(format_names::kRegistry) + "-" + String(rest);
}

// Only the ordering tells the scripts apart in these names, so no two rows of the table may share
// one.
String CompositeCMapName(const ScriptNames& names, bool cid_keyed) {
  return Registered(names.ordering) + (cid_keyed ? "-H-CID" : "-H-Host");
}

const ScriptNames* FindScriptOfCompositeCMap(std::string_view name) {
  for (const ScriptNames& names : kScripts) {
    for (const bool cid_keyed : {true, false}) {
      if (CompositeCMapName(names, cid_keyed) == name) return &names;
    }
  }
  return nullptr;
}

// The CIDs from `first` to `last`, as two-byte codes, to CIDs or to character codes of
// `value_length` bytes that count up from `value`.
void AddCIDRun(CMapBuilder& builder, uint32_t first, uint32_t last, uint32_t value,
               size_t value_length = 0) {
  // Both bounds are inclusive, and 32-bit arithmetic lets a run end at 0xFFFF without wrapping
  // round to 0.
  while (first <= last) {
    // A range of two-byte codes takes each byte from a span of its own, so it either stays
    // within one row or takes whole rows.
    uint32_t end = std::min(first | 0xFF, last);
    // At the start of a full row, the range grows over all the full rows that follow. For CIDs 0
    // to 0x205B the first range is 0 to 0x1FFF, and the next turn adds the partial row 0x2000 to
    // 0x205B.
    if ((first & 0xFF) == 0 && end == (first | 0xFF)) {
      end = (last & 0xFF) == 0xFF ? last : (last & ~0xFFu) - 1;
    }
    const CodeRange codes{first, end, 2};
    if (value_length == 0) {
      builder.AddCIDs(codes, value);
    } else {
      // The high byte goes first, so 0x8140 with a length of 2 becomes 81 40. The buffer holds two
      // bytes, which is the most that value_length may be.
      uint8_t destination[2];
      for (size_t i = 0; i < value_length; ++i) {
        destination[i] = static_cast<uint8_t>(value >> (8 * (value_length - 1 - i)));
      }
      builder.AddDestinations(codes, ByteSpan(destination, value_length));
    }
    // Keeps the value in step with the codes: after the range 0 to 0x1FFF it has grown by 0x2000.
    value += end - first + 1;
    first = end + 1;
  }
}

struct HostCode {
  uint16_t code = 0;
  uint8_t length = 0;  // 0: none
};

// The lowest one- or two-byte code of a host CMap for each CID.
Vector<HostCode> HostCodesByCID(const PDCMap& cmap, size_t cids) {
  Vector<HostCode> codes(cids);
  const auto note = [&](ByteSpan text, uint16_t code) {
    const CMapCode found = cmap.Lookup(text);
    // A match of another length is dropped, so that a pair whose first byte is a code by itself
    // does not count as a two-byte code.
    if (found.length != text.size() || found.kind != CMapValueKind::kCID) return;
    // The first code noted for a CID stays. As codes are tried in rising order, one-byte ones
    // first, that is the lowest, and a one-byte code wins over any two-byte one. CIDs beyond the
    // table are ignored.
    if (found.value < cids && codes[found.value].length == 0) {
      codes[found.value] = {code, static_cast<uint8_t>(text.size())};
    }
  };
  for (uint16_t code = 0; code <= 0xFF; ++code) {
    const uint8_t byte[] = {static_cast<uint8_t>(code)};
    note(byte, code);
  }
  // The counter is wider than the codes, as a 16-bit one could never exceed 0xFFFF and the loop
  // would not end.
  for (uint32_t code = 0x8000; code <= 0xFFFF; ++code) {
    const uint8_t bytes[] = {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)};
    note(bytes, static_cast<uint16_t>(code));
  }
  return codes;
}

// What the composite CMap maps a CID to.
struct CompositeTarget {
  bool operator==(const CompositeTarget&) const = default;

  uint8_t font = 0;
  uint8_t length = 0;  // of a character code; 0 for a CID
  uint32_t value = 0;
};

// Adds the CIDs' targets in runs of CIDs whose targets count up together.
void AddTargets(CMapBuilder& builder, std::span<const CompositeTarget> targets) {
  // Each turn takes the longest run from `first` that keeps one font, one code length and
  // consecutive values. Targets with font 4 and values 500, 501 and 502 make one run; a CID
  // between them that goes to font 0 would split it.
  for (size_t first = 0; first < targets.size();) {
    size_t end = first + 1;
    while (end < targets.size() && targets[end].font == targets[first].font &&
           targets[end].length == targets[first].length &&
           targets[end].value == targets[first].value + (end - first)) {
      ++end;
    }
    builder.SetFont(targets[first].font);
    AddCIDRun(builder, static_cast<uint32_t>(first), static_cast<uint32_t>(end - 1),
              targets[first].value, targets[first].length);
    first = end;
  }
}

// Font numbers here are indexes into the font_names that GXCJKFauMakeComponents lists for the same
// kind of component. A change to either order needs the same change in the other.
Ref<PDCMap> MakeCompositeCMap(const ScriptNames& names, bool cid_keyed) {
  CMapBuilder builder;
  builder.AddCodespace({0, 0xFFFF, 2});
  const Vector<uint16_t> counts(names.cid_counts);
  if (cid_keyed) {
    // Supplement 0 belongs to component 0, the CJK font itself, and its CIDs map to themselves.
    AddCIDRun(builder, 0, counts[0] - 1u, 0);
    for (size_t supplement = 1; supplement <= kSupplementComponents; ++supplement) {
      if (supplement >= counts.size()) break;
      // Component 1 is the Latin font, so supplement n is component n + 1. For Japan1, supplement
      // 1 sends CIDs 8284 to 8358 to component 2, again unchanged.
      builder.SetFont(static_cast<uint8_t>(supplement + 1));
      AddCIDRun(builder, counts[supplement - 1], counts[supplement] - 1u, counts[supplement - 1]);
    }
  } else {
    // The CJK font draws the CIDs that the host CMaps reach, by their two-byte codes or (the
    // second CJK component) their one-byte ones, its vertical variant those that only the
    // vertical CMap reaches, and the substitute the rest, by CID.
    Vector<CompositeTarget> targets(counts.back());
    for (size_t cid = 0; cid < targets.size(); ++cid) {
      // Every CID starts out with the substitute, so without both host CMaps the whole collection
      // is drawn from there.
      targets[cid] = {4, 0, static_cast<uint32_t>(cid)};
    }
    const Ref<PDCMap> h = PDCMapFindByName(names.host_h);
    const Ref<PDCMap> v = PDCMapFindByName(names.host_v);
    if (h && v) {
      const Vector<HostCode> by_h = HostCodesByCID(*h, targets.size());
      const Vector<HostCode> by_v = HostCodesByCID(*v, targets.size());
      for (size_t cid = 0; cid < targets.size(); ++cid) {
        // The horizontal CMap is asked first, which leaves the vertical variant only the glyphs
        // that horizontal text cannot reach.
        if (by_h[cid].length != 0) {
          targets[cid] = {static_cast<uint8_t>(by_h[cid].length == 1 ? 2 : 0), by_h[cid].length,
                          by_h[cid].code};
        } else if (by_v[cid].length != 0) {
          targets[cid] = {3, by_v[cid].length, by_v[cid].code};
        }
      }
    }
    AddTargets(builder, targets);
  }
  // The Latin CIDs already have a target from the steps above. These runs come last to send them
  // to component 1, by one-byte code.
  builder.SetFont(1);
  // The CID-keyed CJK font keeps the yen sign of Japanese text.
  if (cid_keyed && names.script == kWritingScriptJapanese) {
    // Leaving CID 61 out keeps its earlier target in component 0. CIDs 1 to 60 take codes 0x20 to
    // 0x5B, and the second run resumes with CID 62 at 0x20 + 61 = 0x5D.
    AddCIDRun(builder, kFirstLatinCID, kJapaneseYenCID - 1u, kFirstLatinCode, 1);
    AddCIDRun(builder, kJapaneseYenCID + 1u, kLastLatinCID,
              kFirstLatinCode + (kJapaneseYenCID + 1u - kFirstLatinCID), 1);
  } else {
    AddCIDRun(builder, kFirstLatinCID, kLastLatinCID, kFirstLatinCode, 1);
  }
  return std::move(builder).Compile();
}

struct CompositeCMaps {
  static constexpr Layer kLayer = Layer::kGraphics;
  Map<String, Ref<PDCMap>> by_name;
};

// The thread's shared encodings of the CMaps that components use: 13 for each of the four
// groups, of which the first is the Identity-H CMap's and the second the group's proportional one.
struct CIDEncodings {
  static constexpr Layer kLayer = Layer::kGraphics;
  std::optional<std::array<Ref<GXEncoding>, kEncodingGroup * kEncodingGroups>> entries;
};

Ref<GXEncoding> EncodingOfCMap(std::string_view name) {
  Ref<PDCMap> cmap = PDCMapFindByName(name);
  return cmap ? GXEncoding::NewForCMap(std::move(cmap)) : nullptr;
}

// Fills all four groups at the first call; entries beyond the first two of a group stay null.
// Group 2, for GB1, covers entries 26 to 38. The span looks into the thread's slot, so it must not
// be used after GXCJKFauFreeEncodings.
std::span<const Ref<GXEncoding>> CIDEncodingGroup(size_t group) {
  auto& entries = ThreadSlot<CIDEncodings>().entries;
  if (!entries) {
    // Done before the lookups, so a CMap that is not found leaves a null that is not looked up
    // again until the entries are reset.
    entries.emplace();
    const Ref<GXEncoding> identity = EncodingOfCMap("Identity-H");
    for (const ScriptNames& names : kScripts) {
      (*entries)[names.group * kEncodingGroup] = identity;
      (*entries)[names.group * kEncodingGroup + 1] = EncodingOfCMap(names.proportional_cmap);
    }
  }
  return std::span(*entries).subspan(group * kEncodingGroup, kEncodingGroup);
}

String Bounded(String name) {
  // Leaves at most 127 bytes.
  if (name.size() >= kNameBytes) name.resize(kNameBytes - 1);
  return name;
}

}  // namespace

Ref<PDCMap> GXCJKFauNewCompositeCMap(std::string_view name) {
  for (const ScriptNames& names : kScripts) {
    for (const bool cid_keyed : {true, false}) {
      if (CompositeCMapName(names, cid_keyed) != name) continue;
      // The reference is to the map's own entry, so the assignment below also stores the CMap for
      // later calls.
      Ref<PDCMap>& cmap = ThreadSlot<CompositeCMaps>().by_name[String(name)];
      if (!cmap) cmap = MakeCompositeCMap(names, cid_keyed);
      return cmap;
    }
  }
  return nullptr;
}

Ref<PDCMap> GXCJKFauFindCompositeCMap(std::string_view name) {
  // Other names are turned away before the general lookup, which could otherwise return a CMap
  // that is not a composite one.
  if (FindScriptOfCompositeCMap(name) == nullptr) return nullptr;
  if (Ref<PDCMap> file = PDCMapFindByName(name)) return file;
  return GXCJKFauNewCompositeCMap(name);
}

std::unique_ptr<CJKComponentList> GXCJKFauMakeComponents(PDFont, const CJKFauxRequest& request) {
  GXFontSet& fonts = *GXFntSvrAcquireContext();
  String cjk_name = Bounded(request.cjk_name);
  // The components then name a font that may not resolve, and the composite fails later.
  if (!fonts.FindFontSimple(cjk_name)) KSAssertFailed(__FILE__, __LINE__, "font.IsValid()");
  String substitute_name = request.substitute_name;
  uint32_t glyph_count = request.glyph_count;
  int32_t supplement = request.supplement;
  // A substitute with a face brings its own supplement and glyph count. Without one, the CJK font
  // also takes the substitute's place and the request's numbers stand.
  if (!substitute_name.empty()) {
    const Ref<GXFontDict> substitute = fonts.FindFontSimple(substitute_name);
    const Face* face = substitute ? substitute->face() : nullptr;
    if (face) {
      supplement = face->info().supplement;
      glyph_count = face->info().glyph_count;
    } else {
      substitute_name = cjk_name;
    }
  } else {
    substitute_name = cjk_name;
  }
  const ScriptNames* names = FindScript(request.script);
  const String& latin = request.separate_latin ? request.latin_name : cjk_name;

  auto list = std::make_unique<CJKComponentList>();
  list->vertical = request.vertical;
  list->glyph_count = glyph_count;
  bool look_up = false;
  if (request.technology == FontTechnology::kCIDKeyed) {
    if (names) list->cmap_name = CompositeCMapName(*names, true);
    // The count comes from whichever font reaches the higher supplement. If the CJK font has
    // supplement 4 and 15444 glyphs, and the substitute supplement 2 and 8720, the list gets
    // 15444.
    if (supplement < request.supplement) list->glyph_count = request.glyph_count;
    list->font_names.reserve(kCIDComponents);
    list->font_names = {cjk_name, latin};
    for (size_t n = 1; n <= kSupplementComponents; ++n) {
      // The CJK font serves the supplements that it has, the substitute those above. With
      // supplement 2, components 2 and 3 are the CJK font and 4 to 11 the substitute.
      list->font_names.push_back(static_cast<int32_t>(n) <= request.supplement ? cjk_name
                                                                               : substitute_name);
    }
    if (names) {
      const auto group = CIDEncodingGroup(names->group);
      list->encodings.assign(group.begin(), group.end());
      // Replaces the entry in the list's copy only; the thread's shared group keeps the
      // proportional encoding.
      if (request.separate_latin) list->encodings[1] = GXCJKFauLatinEncoding(request.script);
    }
    list->encodings.resize(kEncodingGroup);
    list->substitute_data.resize(kEncodingGroup);
    // The first of the group is the Identity-H CMap's, when the thread has that CMap.
    if (names && list->encodings[0]) {
      const String collection = Registered(names->collection);
      // Two components plus one for each supplement in the collection's name: Japan1-2 gives 4,
      // GB1-1 gives 3, and the two that end in 0 give 2.
      size_t named = 2;
      if (request.script == kWritingScriptJapanese) named = 4;
      if (request.script == kWritingScriptSimplifiedChinese) named = 3;
      for (size_t i = 0; i < named; ++i) list->substitute_data[i] = collection;
      if (request.separate_latin) list->substitute_data[1] = String(names->proportional_cmap);
    }
    list->supplement = request.supplement;
  } else {
    // Stays the CJK font itself unless a font with the script's vertical suffix is found.
    String vertical = cjk_name;
    if (names) {
      list->cmap_name = CompositeCMapName(*names, false);
      const String variant = Bounded(cjk_name + String(names->vertical_suffix));
      if (fonts.FindFontSimple(variant)) vertical = variant;
    }
    list->font_names = {cjk_name, latin, cjk_name, vertical, substitute_name};
    // The identity with a vertical offset in units of the em: a shift of 8192 becomes 8192 / 65536
    // = 0.125. The substitute gets no matrix, as it is reached by CID.
    const std::array<float, 6> shift{1, 0, 0,
                                     1, 0, static_cast<float>(request.vertical_shift) / 65536.0f};
    list->matrices = {shift, shift, shift, shift, std::nullopt};
    // A Latin font of its own is not moved with the CJK glyphs.
    if (request.separate_latin) list->matrices[1].reset();
    list->encodings.resize(kHostComponents);
    if (names) {
      Ref<GXEncoding> h = EncodingOfCMap(names->host_h);
      Ref<GXEncoding> v = EncodingOfCMap(names->host_v);
      // Both CMaps are needed, just as in MakeCompositeCMap, where one alone leaves every CID with
      // the substitute.
      if (h && v) {
        list->encodings = {h, h, h, v, nullptr};
        const String h_name(names->host_h), v_name(names->host_v);
        list->substitute_data = {h_name, h_name, h_name, v_name, {}};
      }
      if (request.separate_latin) {
        list->encodings[1] = GXCJKFauLatinEncoding(request.script);
        // The vector is still empty when a host CMap was missing, so it needs its size before
        // entry 1 is touched. That entry is cleared because the Latin encoding goes by glyph names
        // and not by the host CMap.
        list->substitute_data.resize(kHostComponents);
        list->substitute_data[1].clear();
      }
    }
    look_up = true;
  }
  list->fonts.resize(list->font_names.size());
  // Gives every component an entry in each of these vectors, so that one index serves them all;
  // missing ones are null or empty.
  list->encodings.resize(std::max(list->encodings.size(), list->font_names.size()));
  list->substitute_data.resize(list->encodings.size());

  // The composite CMap must be one that the font library knows.
  if (list->cmap_name.empty() || !GXCJKFauFindCompositeCMap(list->cmap_name)) return nullptr;
  // Only the host layout opens its CMap and fonts here. A CID-keyed list is returned with a null
  // CMap and null fonts.
  if (look_up) {
    list->cmap = GXCJKFauFindCompositeCMap(list->cmap_name);
    // This set is searched before the server's shared one, which serves only for the names that it
    // does not find.
    GXFontSet own_fonts;
    for (size_t i = 0; i < list->font_names.size(); ++i) {
      list->fonts[i] = own_fonts.FindFontSimple(list->font_names[i]);
      if (!list->fonts[i]) list->fonts[i] = fonts.FindFontSimple(list->font_names[i]);
    }
  }
  return list;
}

void GXCJKFauFreeComponentList(std::unique_ptr<CJKComponentList> list) { list.reset(); }

int GXCJKFauStyleOf(PDFont font) {
  const CJKFontClass font_class = CJKClassOf(PDFontGetDefaultMetrics(PDFontGetLeaf(font)));
  // Tested first, so a class that is both rounded and sans serif gives 2.
  if (font_class.IsRounded()) return 2;
  return font_class.IsSans() ? 1 : 0;
}

Ref<GXEncoding> GXCJKFauLatinEncoding(int32_t script) {
  if (!FindScript(script)) return nullptr;
  // A copy, as the changes below must not reach the shared table of the standard encoding.
  GlyphNames names = EncodingGlyphNames(NamedEncoding::kStandard);
  for (const char*& name : names) {
    if (!name) name = kNotdefName;
  }
  // The standard encoding has curly quotes at the codes of ' and `. The straight quote comes from
  // code 169, the grave accent from 193 and the yen sign from 165.
  names['\''] = names[169];
  names['`'] = names[193];
  if (script == kWritingScriptJapanese) names['\\'] = names[165];
  return GXEncoding::NewFromGlyphNames(names);
}

void GXCJKFauFreeEncodings() {
  // Does nothing when the thread has no slot yet. Component lists hold references of their own,
  // and the next CIDEncodingGroup call fills the entries again.
  if (CIDEncodings* encodings = FindThreadSlot<CIDEncodings>()) encodings->entries.reset();
}

}  // namespace zolf
