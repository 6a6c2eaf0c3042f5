/*
 * Opens a font program with FreeType and reads from it names, metrics, character maps,
 * substitutions and outlines. FromBytes and FromFile open the face and then run Prepare, which
 * sets the load size and fills info_ and char_maps_ once. The queries that load a glyph or select
 * a charmap hold mutex_, because FreeType keeps the current charmap and the loaded glyph inside
 * the face. Tables that are costly to read, such as the vertical forms and the characters by
 * glyph, are built under that lock on first use and then kept. Units differ by method: Advance
 * gives thousandths of an em, LoadOutline gives ems with y down, and LoadUnscaledOutline gives
 * font units with y up.
 */
#include "glyphs/face.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "glyphs/format_names.h"
#include "glyphs/freetype.h"
#include "glyphs/vertical_forms.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

// Glyphs are loaded at this size, which leaves FreeType's 26.6 numbers ample precision.
constexpr FT_F26Dot6 kLoadSize = 1000 * 64;
constexpr int kPostScriptPlatform = 7;
constexpr uint16_t kBoldWeight = 700;

// The CJK radicals and the compatibility ideographs (Unicode blocks 2E80-2EFF, 2F00-2FDF,
// F900-FAFF and 2F800-2FA1F). A face often draws one with the glyph of its unified ideograph,
// which is then the character that the glyph stands for.
bool IsCompatibilityForm(char32_t c) {
  return (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0x2F800 && c <= 0x2FA1F);
}

// Bits of the OS/2 table's ulCodePageRange1.
constexpr struct {
  FT_ULong bit;
  int32_t script;
} kCodePageScripts[] = {
    {1u << 17, kWritingScriptJapanese},
    {1u << 18, kWritingScriptSimplifiedChinese},
    {1u << 19, kWritingScriptKorean},
    {1u << 20, kWritingScriptTraditionalChinese},
};

// Not the host's allocator: FreeType 2.12 crashes when it is refused memory inside a charstring.
FT_MemoryRec_ g_system_memory = {
    nullptr,
    [](FT_Memory, long size) { return std::malloc(static_cast<size_t>(size)); },
    [](FT_Memory, void* block) { std::free(block); },
    [](FT_Memory, long, long size, void* block) {
      return std::realloc(block, static_cast<size_t>(size));
    },
};

// Running out of memory must not pass for a damaged font.
bool Succeeded(FT_Error error) {
  // FreeType adds the number of the failing module to an error code in some builds. FT_ERROR_BASE
  // strips it, so that lack of memory is recognised whichever module reports it.
  Require(FT_ERROR_BASE(error) != FT_Err_Out_Of_Memory, kErrNoMemory);
  return error == FT_Err_Ok;
}

String OrEmpty(const char* text) { return text ? text : ""; }

// Receives FreeType's walk over an outline. The room is reserved beforehand, because nothing may
// be thrown through FreeType.
class OutlineCollector {
 public:
  // A point gives at most one verb, and a contour adds at most a move, a closing segment and a
  // close. A triangle of three on-curve points gives a move, three lines and a close, which is 5
  // verbs within the 3 + 3 reserved. A verb carries at most three points, hence the factor for the
  // points.
  static GlyphOutline Collect(FT_Outline& source) {
    static constexpr FT_Outline_Funcs kFunctions = {MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
    OutlineCollector collector;
    const size_t most_verbs =
        static_cast<size_t>(source.n_points) + 3 * static_cast<size_t>(source.n_contours);
    collector.outline_.verbs.reserve(most_verbs);
    collector.outline_.points.reserve(3 * most_verbs);
    if (FreeType().Outline_Decompose(&source, &kFunctions, &collector) != FT_Err_Ok) return {};
    // FreeType reports the start of a contour but not its end. MoveTo therefore closes the contour
    // before it, and this call closes the last one.
    collector.EndContour();
    collector.outline_.points.shrink_to_fit();
    return std::move(collector.outline_);
  }

 private:
  // Dividing by the load size brings a coordinate to ems, and the sign of y is turned because
  // these outlines have y down: (32000, 16000) becomes (0.5, -0.25).
  static KSFloatPoint Convert(const FT_Vector* point) {
    return {static_cast<float>(point->x) / kLoadSize, static_cast<float>(-point->y) / kLoadSize};
  }

  static int Add(void* self, OutlineVerb verb, std::initializer_list<KSFloatPoint> points) {
    GlyphOutline& outline = static_cast<OutlineCollector*>(self)->outline_;
    outline.verbs.push_back(verb);
    outline.points.insert(outline.points.end(), points);
    return FT_Err_Ok;
  }

  // The check keeps the first MoveTo, which has no contour before it, from adding a close.
  void EndContour() {
    if (!outline_.empty()) outline_.verbs.push_back(OutlineVerb::kClose);
  }

  static int MoveTo(const FT_Vector* to, void* self) {
    static_cast<OutlineCollector*>(self)->EndContour();
    return Add(self, OutlineVerb::kMove, {Convert(to)});
  }

  static int LineTo(const FT_Vector* to, void* self) {
    return Add(self, OutlineVerb::kLine, {Convert(to)});
  }

  // Raises a quadratic curve to the cubic that has the same shape, by placing each new control
  // point two thirds of the way from an end to the old one. With x of 0, 0.3 and 0.9 for start,
  // control and end, the new controls are at 0.2 and 0.5.
  static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* self) {
    const KSFloatPoint middle = Convert(control);
    const auto towards_middle = [&](KSFloatPoint end) {
      return KSFloatPoint{(end.x + 2 * middle.x) / 3, (end.y + 2 * middle.y) / 3};
    };
    // The current point is the last one stored, since each verb adds its end point last. It has to
    // be read before Add appends the new points.
    const KSFloatPoint start = static_cast<OutlineCollector*>(self)->outline_.points.back();
    const KSFloatPoint end = Convert(to);
    return Add(self, OutlineVerb::kCurve, {towards_middle(start), towards_middle(end), end});
  }

  static int CubicTo(const FT_Vector* first, const FT_Vector* second, const FT_Vector* to,
                     void* self) {
    return Add(self, OutlineVerb::kCurve, {Convert(first), Convert(second), Convert(to)});
  }

  GlyphOutline outline_;
};

// The CID test comes first because a CID-keyed CFF program also reports its format as "CFF". A
// format that is neither CFF nor TrueType counts as kType1.
ProgramFormat FormatOf(FT_Face face) {
  FT_Bool cid_keyed = false;
  FreeType().Get_CID_Is_Internally_CID_Keyed(face, &cid_keyed);
  if (cid_keyed) return ProgramFormat::kCIDKeyed;
  const std::string_view format = FreeType().Get_Font_Format(face);
  if (format == "CFF") return ProgramFormat::kCFF;
  return format == "TrueType" ? ProgramFormat::kTrueType : ProgramFormat::kType1;
}

// Builds the reverse of FreeType's glyph-to-CID lookup. Glyph 0 is skipped, since a zero entry
// already means that the CID has no glyph.
Vector<uint16_t> ReadGlyphsByCID(FT_Face face) {
  Vector<uint16_t> glyphs;
  for (FT_UInt glyph = 1; glyph < face->num_glyphs; ++glyph) {
    FT_UInt cid = 0;
    if (FreeType().Get_CID_From_Glyph_Index(face, glyph, &cid) != FT_Err_Ok || cid > UINT16_MAX)
      continue;
    // The table grows to the highest CID met and the gaps are filled with zeros: CID 100 in an
    // empty table makes 101 entries.
    if (cid >= glyphs.size()) glyphs.resize(cid + 1);
    // When several glyphs claim one CID, the lowest glyph keeps it.
    if (glyphs[cid] == kNotdefGlyph) glyphs[cid] = static_cast<uint16_t>(glyph);
  }
  return glyphs;
}

// The first call passes no buffer and only learns the length, the second one copies the table. A
// table that is absent, empty or unreadable comes back as empty bytes.
Bytes ReadTable(FT_Face face, FT_ULong tag) {
  FT_ULong size = 0;
  if (FreeType().Load_Sfnt_Table(face, tag, 0, nullptr, &size) != FT_Err_Ok || size == 0) return {};
  Bytes table(size);
  if (FreeType().Load_Sfnt_Table(face, tag, 0, table.data(), &size) != FT_Err_Ok) return {};
  return table;
}

}  // namespace

// Each face has a FreeType library of its own, so the face's mutex_ is enough to guard the
// library's state as well.
Face::Face() {
  Require(FreeType().New_Library(&g_system_memory, &library_) == FT_Err_Ok, kErrNoMemory);
  FreeType().Add_Default_Modules(library_);
}

// Closing the library also closes face_. This runs before the members are destroyed, so program_
// is still there while FreeType lets go of it.
Face::~Face() { FreeType().Done_Library(library_); }

Ref<Face> Face::FromBytes(Bytes program) {
  auto face = MakeRef<Face>();
  // FreeType reads a memory face in place and makes no copy. The bytes must therefore be in their
  // final home before the face is opened, and program_ must not change afterwards.
  face->program_ = std::move(program);
  const auto size = static_cast<FT_Long>(face->program_.size());
  // A program that FreeType can't open gives null, while lack of memory is raised by Succeeded.
  if (!Succeeded(FreeType().New_Memory_Face(face->library_, face->program_.data(), size, 0,
                                            &face->face_))) {
    return nullptr;
  }
  return face->Prepare() ? face : nullptr;
}

Ref<Face> Face::FromFile(const char* path, int32_t index, std::span<const float> design) {
  auto face = MakeRef<Face>();
  if (!Succeeded(FreeType().New_Face(face->library_, path, index, &face->face_))) return nullptr;
  // The coordinates are set before Prepare, so that ReadInfo sees the chosen instance. FreeType
  // takes them as 16.16 fixed-point numbers: a weight of 400 is passed as 26214400.
  if (!design.empty()) {
    Vector<FT_Fixed> coordinates;
    for (float value : design) coordinates.push_back(std::lround(value * 65536.0));
    FreeType().Set_Var_Design_Coordinates(face->face_, static_cast<FT_UInt>(coordinates.size()),
                                          coordinates.data());
  }
  return face->Prepare() ? face : nullptr;
}

// Turns down faces without scalable outlines. ReadInfo has to run before FindCharMaps, which looks
// at info_.format. With a resolution of zero FreeType assumes 72 dpi, so the em becomes 1000
// pixels, or kLoadSize in 26.6 units.
bool Face::Prepare() {
  if (!FT_IS_SCALABLE(face_)) return false;
  if (!Succeeded(FreeType().Set_Char_Size(face_, kLoadSize, kLoadSize, 0, 0))) return false;
  ReadInfo();
  FindCharMaps();
  return true;
}

void Face::ReadInfo() {
  FontNames& names = info_.names;
  names.postscript = OrEmpty(FreeType().Get_Postscript_Name(face_));
  names.family = OrEmpty(face_->family_name);
  names.style = OrEmpty(face_->style_name);
  // A family "Sample" with the style "Bold Italic" has the full name "Sample Bold Italic". With
  // the style "Regular", or none, it is just "Sample".
  const bool plain = names.style.empty() || names.style == "Regular";
  names.full = plain ? names.family : names.family + " " + names.style;

  info_.format = FormatOf(face_);
  info_.sfnt = FT_IS_SFNT(face_);
  info_.glyph_count = static_cast<uint32_t>(face_->num_glyphs);
  info_.bold = face_->style_flags & FT_STYLE_FLAG_BOLD;
  info_.italic = face_->style_flags & FT_STYLE_FLAG_ITALIC;
  // A provisional weight for faces without an OS/2 table. ReadOS2Info runs at the end of this
  // method and replaces it with the table's weight class.
  if (info_.bold) info_.weight = kBoldWeight;
  // Font units to ems: with 2048 units per em, -512 becomes -0.25.
  const auto to_size_one = [&](FT_Pos units) {
    return static_cast<float>(units) / static_cast<float>(face_->units_per_EM);
  };
  const FT_BBox& box = face_->bbox;
  info_.bbox = {to_size_one(box.xMin), to_size_one(box.yMin), to_size_one(box.xMax),
                to_size_one(box.yMax)};

  const char* registry = nullptr;
  const char* ordering = nullptr;
  // The call fails for a font that has no CID collection, and then info_.collection keeps its
  // initial value. Otherwise the name has the "Registry-Ordering" form.
  if (FreeType().Get_CID_Registry_Ordering_Supplement(face_, &registry, &ordering,
                                                      &info_.supplement) == FT_Err_Ok) {
    info_.collection = OrEmpty(registry) + "-" + OrEmpty(ordering);
  }
  // FreeType allocates this record, so it has to go back through Done_MM_Var with the same
  // library.
  FT_MM_Var* variations = nullptr;
  if (FT_HAS_MULTIPLE_MASTERS(face_) && FreeType().Get_MM_Var(face_, &variations) == FT_Err_Ok) {
    info_.design_axes = variations->num_axis;
    FreeType().Done_MM_Var(library_, variations);
  }
  ReadOS2Info();
}

// Refines what ReadInfo has set. Without an OS/2 table all of it stays as it was.
void Face::ReadOS2Info() {
  const auto* os2 = static_cast<const TT_OS2*>(FreeType().Get_Sfnt_Table(face_, FT_SFNT_OS2));
  if (!os2) return;
  info_.weight = os2->usWeightClass;
  // A width class outside 1 to 9 is ignored and the initial value stays.
  if (os2->usWidthClass >= 1 && os2->usWidthClass <= 9) info_.width_class = os2->usWidthClass;
  info_.embeddable = !(os2->fsType & FT_FSTYPE_RESTRICTED_LICENSE_EMBEDDING);
  // Version 0 of the table ends before the code-page ranges.
  if (os2->version >= 1) {
    // The second field goes above the first, so a bit's position here is its number in the table,
    // as ListsCodePage expects. The mask is needed where FT_ULong has 64 bits.
    info_.code_page_ranges =
        (uint64_t{os2->ulCodePageRange2} << 32) | (os2->ulCodePageRange1 & 0xFFFFFFFFu);
  }
  // The first script in the order of kCodePageScripts is taken provisionally. A face with the bits
  // for Japanese and Korean starts as Japanese, and its names may then change that to Korean.
  int scripts = 0;
  for (const auto& row : kCodePageScripts) {
    if (!(os2->ulCodePageRange1 & row.bit)) continue;
    if (scripts++ == 0) info_.script = row.script;
  }
  // A face made for every CJK code page says by the language of its own names which one it is.
  if (scripts > 1) {
    if (const std::optional<int32_t> named = ScriptOfNames()) info_.script = *named;
  }
}

// Goes through the Microsoft name records in table order and returns the first script that both a
// record's language stands for and the code-page bits confirm. The OS/2 table must exist, which
// ReadOS2Info has checked before it calls this.
std::optional<int32_t> Face::ScriptOfNames() const {
  const auto* os2 = static_cast<const TT_OS2*>(FreeType().Get_Sfnt_Table(face_, FT_SFNT_OS2));
  const FT_UInt count = FreeType().Get_Sfnt_Name_Count(face_);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName name;
    if (FreeType().Get_Sfnt_Name(face_, i, &name) != FT_Err_Ok ||
        name.platform_id != TT_PLATFORM_MICROSOFT) {
      continue;
    }
    int32_t script = -1;
    switch (name.language_id) {
      case TT_MS_LANGID_JAPANESE_JAPAN:
        script = kWritingScriptJapanese;
        break;
      case TT_MS_LANGID_KOREAN_KOREA:
        script = kWritingScriptKorean;
        break;
      case TT_MS_LANGID_CHINESE_PRC:
      case TT_MS_LANGID_CHINESE_SINGAPORE:
        script = kWritingScriptSimplifiedChinese;
        break;
      case TT_MS_LANGID_CHINESE_TAIWAN:
      case TT_MS_LANGID_CHINESE_HONG_KONG:
      case TT_MS_LANGID_CHINESE_MACAO:
        script = kWritingScriptTraditionalChinese;
        break;
      default:
        // This continues the loop over the names: a language outside the list, such as English,
        // says nothing about the script.
        continue;
    }
    for (const auto& row : kCodePageScripts) {
      // A language whose code page the face doesn't list is passed over, and the search goes on
      // with the next name.
      if (row.script == script && (os2->ulCodePageRange1 & row.bit)) return script;
    }
  }
  return std::nullopt;
}

// Records in char_maps_ the index of the charmap to use for each purpose. A slot stays negative
// when the face has no such map, and GlyphOfCode then finds no glyph.
void Face::FindCharMaps() {
  const auto note = [&](CharMap map, int index) {
    int& slot = char_maps_[static_cast<size_t>(map)];
    // The first map found for a purpose is kept, so later ones of the same kind don't displace it.
    if (slot < 0) slot = index;
  };
  // FreeType has already chosen the fullest Unicode map. One that it derived from the glyph names
  // of a TrueType program is left out: those names are often the defaults, and wrong.
  const FT_CharMap chosen = face_->charmap;
  if (chosen && chosen->encoding == FT_ENCODING_UNICODE &&
      (info_.format != ProgramFormat::kTrueType || FreeType().Get_CMap_Format(chosen) >= 0)) {
    note(CharMap::kUnicode, FreeType().Get_Charmap_Index(chosen));
  }
  for (int i = 0; i < face_->num_charmaps; ++i) {
    const FT_CharMap map = face_->charmaps[i];
    if (map->encoding == FT_ENCODING_MS_SYMBOL) note(CharMap::kSymbol, i);
    if (map->encoding == FT_ENCODING_APPLE_ROMAN) note(CharMap::kMacRoman, i);
    // FreeType gives this platform number to the maps it makes from a PostScript font's own
    // encoding.
    if (map->platform_id == kPostScriptPlatform) note(CharMap::kBuiltIn, i);
    // A negative format marks a map that doesn't come from a cmap table, so kFirst is the first
    // one that the font file itself holds.
    if (FreeType().Get_CMap_Format(map) >= 0) note(CharMap::kFirst, i);
  }
}

bool Face::ListsCodePage(uint32_t code_page) const {
  // The bits of the OS/2 ulCodePageRange fields that stand for Windows code pages.
  static constexpr struct {
    uint32_t code_page;
    int bit;
  } kRanges[] = {{1252, 0}, {1250, 1}, {1251, 2}, {1253, 3}, {1254, 4},
                 {1255, 5}, {1256, 6}, {1257, 7}, {1258, 8}, {874, 16},
                 {932, 17}, {936, 18}, {949, 19}, {950, 20}, {1361, 21}};
  for (const auto& range : kRanges) {
    // For code page 932 this tests bit 17 of the combined ranges. A code page that the table
    // doesn't list falls through to false.
    if (range.code_page == code_page) return (info_.code_page_ranges >> range.bit) & 1;
  }
  return false;
}

// A bare CFF program that isn't CID-keyed is reported as kType1, together with the true Type 1
// programs.
FontTechnology Face::technology() const {
  if (info_.format == ProgramFormat::kTrueType) return FontTechnology::kTrueType;
  if (info_.format == ProgramFormat::kCIDKeyed) return FontTechnology::kCIDKeyed;
  return FontTechnology::kType1;
}

int32_t Face::faces_in_file() const { return static_cast<int32_t>(face_->num_faces); }

// FreeType keeps the number of named instances in the upper 16 bits of style_flags. The bold and
// italic bits that ReadInfo tests are in the lower half.
int32_t Face::named_instances() const { return static_cast<int32_t>(face_->style_flags >> 16); }

// An argument of -1 matches any platform or encoding. Maps that FreeType derived, which have a
// negative format, don't count.
bool Face::HasCmap(int platform, int encoding) const {
  for (const FT_CharMap map :
       std::span(face_->charmaps, static_cast<size_t>(face_->num_charmaps))) {
    if (FreeType().Get_CMap_Format(map) >= 0 && (platform == -1 || map->platform_id == platform) &&
        (encoding == -1 || map->encoding_id == encoding)) {
      return true;
    }
  }
  return false;
}

GlyphID Face::GlyphOfCode(CharMap map, uint32_t code) const {
  const int index = char_maps_[static_cast<size_t>(map)];
  if (index < 0) return kNotdefGlyph;
  // The lock covers both calls, because Set_Charmap changes the face's current map and another
  // thread could otherwise switch it before the lookup.
  const std::lock_guard lock(mutex_);
  if (FreeType().Set_Charmap(face_, face_->charmaps[index]) != FT_Err_Ok) return kNotdefGlyph;
  return FreeType().Get_Char_Index(face_, code);
}

GlyphID Face::GlyphOfName(const char* name) const {
  const std::lock_guard lock(mutex_);
  return FreeType().Get_Name_Index(face_, name);
}

// In a font that isn't CID-keyed the CID is taken as the glyph index itself. With 500 glyphs, CID
// 499 gives glyph 499 and CID 500 gives kNotdefGlyph.
GlyphID Face::GlyphOfCID(uint32_t cid) const {
  // FreeType indexes a bare CID-keyed program by CID, but one in an OpenType wrapper by glyph.
  if (info_.format != ProgramFormat::kCIDKeyed || FT_IS_CID_KEYED(face_)) {
    return cid < info_.glyph_count ? cid : kNotdefGlyph;
  }
  const std::lock_guard lock(mutex_);
  // The reverse table is built on the first request that needs it and kept, since building it asks
  // FreeType about each glyph in turn.
  if (!glyphs_by_cid_) glyphs_by_cid_ = ReadGlyphsByCID(face_);
  return cid < glyphs_by_cid_->size() ? (*glyphs_by_cid_)[cid] : kNotdefGlyph;
}

// The way back from GlyphOfCID, with the same test for programs that FreeType already indexes by
// CID. It needs no table, because FreeType answers in this direction, and a failed lookup gives 0.
uint32_t Face::CIDOfGlyph(GlyphID glyph) const {
  if (info_.format != ProgramFormat::kCIDKeyed || FT_IS_CID_KEYED(face_)) return glyph;
  const std::lock_guard lock(mutex_);
  FT_UInt cid = 0;
  return FreeType().Get_CID_From_Glyph_Index(face_, glyph, &cid) == FT_Err_Ok ? cid : 0;
}

// A glyph without a vertical form is returned unchanged, so a caller that needs to tell the two
// cases apart has to compare.
GlyphID Face::VerticalForm(GlyphID glyph) const {
  const std::lock_guard lock(mutex_);
  if (!vertical_forms_) vertical_forms_ = ReadVerticalForms(ReadTable(face_, TTAG_GSUB));
  const auto found = vertical_forms_->find(glyph);
  return found == vertical_forms_->end() ? glyph : found->second;
}

bool Face::HasVerticalForms() const {
  const std::lock_guard lock(mutex_);
  // This is the cache that VerticalForm uses. An empty result is kept too, so a face without
  // vertical forms has its table read only once.
  if (!vertical_forms_) vertical_forms_ = ReadVerticalForms(ReadTable(face_, TTAG_GSUB));
  return !vertical_forms_->empty();
}

// The caller must hold mutex_: this selects a charmap and fills characters_.
const HashMap<GlyphID, char32_t>& Face::CharactersLocked() const {
  if (characters_) return *characters_;
  // The map is created before anything can fail, so a face without a usable Unicode map keeps an
  // empty one and isn't tried again.
  characters_.emplace();
  const int index = char_maps_[static_cast<size_t>(CharMap::kUnicode)];
  if (index < 0 || FreeType().Set_Charmap(face_, face_->charmaps[index]) != FT_Err_Ok)
    return *characters_;
  FT_UInt glyph = 0;
  FT_ULong code = FreeType().Get_First_Char(face_, &glyph);
  // The codes come in rising order, so the first one kept for a glyph is its lowest, unless that
  // is a radical or compatibility form that a later, unified character shares.
  for (size_t read = 0; glyph != 0 && code <= 0x10FFFF && read < limits::kCmapCharacters; ++read) {
    const auto character = static_cast<char32_t>(code);
    const auto [kept, added] = characters_->try_emplace(glyph, character);
    // A glyph reached from U+2F00 and then U+4E00 ends up with U+4E00, while one reached from
    // U+0020 and U+00A0 keeps U+0020.
    if (!added && IsCompatibilityForm(kept->second) && !IsCompatibilityForm(character)) {
      kept->second = character;
    }
    code = FreeType().Get_Next_Char(face_, code, &glyph);
  }
  return *characters_;
}

char32_t Face::CharacterOf(GlyphID glyph) const {
  const std::lock_guard lock(mutex_);
  const HashMap<GlyphID, char32_t>& characters = CharactersLocked();
  const auto found = characters.find(glyph);
  return found == characters.end() ? 0 : found->second;
}

// Adds to paths the ways to reach a glyph by substitution, each with the text to type and the
// features to turn on. The caller holds mutex_ and has filled substitutions_ and characters_. One
// steps counter is shared by the whole recursion, so it bounds the total work, while depth stops
// substitutions that lead back to themselves.
void Face::CollectPaths(GlyphID glyph, int depth, size_t& steps, bool first_only,
                        Vector<GlyphAccessPath>& paths) const {
  const auto found = substitutions_->find(glyph);
  if (found == substitutions_->end()) return;
  const HashMap<GlyphID, char32_t>& characters = *characters_;
  for (const GlyphSubstitution& substitution : found->second) {
    // Running out of steps ends the search but keeps the paths already found. A nested call needs
    // only one path, so it stops at the first.
    if (steps == 0 || (first_only && !paths.empty())) return;
    --steps;
    GlyphAccessPath path;
    path.features.push_back(substitution.feature);
    bool whole = true;
    for (const GlyphID part : substitution.from) {
      const auto character = characters.find(part);
      // A private-use character tells the reader nothing, so such a part is first sought through
      // another substitution, and its own character is only the fallback.
      const bool private_use = character != characters.end() && character->second >= 0xE000 &&
                               character->second <= 0xF8FF;
      if (character != characters.end() && !private_use) {
        path.text.push_back(character->second);
        continue;
      }
      // A part that a substitution makes in its turn stands for the first way to it.
      Vector<GlyphAccessPath> inner;
      if (depth + 1 < limits::kGlyphAccessDepth) CollectPaths(part, depth + 1, steps, true, inner);
      if (!inner.empty()) {
        // The outer feature comes first, then the inner ones. If a ligature is made from "f" and a
        // small capital that itself comes from "i", the text is "fi" and the features are the
        // ligature's and then the small capital's.
        path.text.insert(path.text.end(), inner[0].text.begin(), inner[0].text.end());
        path.features.insert(path.features.end(), inner[0].features.begin(),
                             inner[0].features.end());
      } else if (character != characters.end()) {
        path.text.push_back(character->second);
      } else {
        // One part that can't be typed spoils the whole path, and the next substitution is tried.
        whole = false;
        break;
      }
    }
    if (whole && !path.text.empty()) paths.push_back(std::move(path));
  }
}

Vector<GlyphAccessPath> Face::AccessPaths(GlyphID glyph) const {
  const std::lock_guard lock(mutex_);
  if (!substitutions_) substitutions_ = ReadGlyphSubstitutions(ReadTable(face_, TTAG_GSUB));
  // Called for its effect: CollectPaths reads characters_ directly and doesn't fill it.
  CharactersLocked();
  Vector<GlyphAccessPath> paths;
  size_t steps = limits::kGlyphAccessSteps;
  CollectPaths(glyph, 0, steps, false, paths);
  return paths;
}

String Face::GlyphName(GlyphID glyph) const {
  // The buffer starts as zeros, so a glyph without a name gives an empty string. FreeType cuts a
  // longer name to fit and ends it with a zero.
  char name[128] = {};
  const std::lock_guard lock(mutex_);
  FreeType().Get_Glyph_Name(face_, glyph, name, sizeof name);
  return name;
}

// The result is in thousandths of an em: 1024 units in a font of 2048 per em give 500. A glyph out
// of range or one that can't be read has an advance of 0.
float Face::Advance(GlyphID glyph) const {
  if (glyph >= info_.glyph_count) return 0;
  FT_Fixed advance = 0;
  const std::lock_guard lock(mutex_);
  if (info_.design_axes > 0 && !info_.sfnt) {
    // FreeType's quick reading of a Type 1 width does not blend a multiple master's widths: only
    // the whole charstring gives the instance's.
    if (!Succeeded(FreeType().Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING)))
      return 0;
    advance = face_->glyph->metrics.horiAdvance;
  } else if (!Succeeded(FreeType().Get_Advance(face_, glyph, FT_LOAD_NO_SCALE, &advance))) {
    return 0;
  }
  return face_->units_per_EM ? static_cast<float>(advance) * 1000 / face_->units_per_EM : 0;
}

// Finds where the vertical origin lies as seen from the horizontal one, in thousandths of an em.
// No value means that the glyph couldn't be loaded, while a blank glyph gets the defaults of
// VerticalOrigin.
std::optional<VerticalOrigin> Face::VerticalOriginOf(GlyphID glyph) const {
  if (glyph >= info_.glyph_count) return std::nullopt;
  const std::lock_guard lock(mutex_);
  if (!face_->units_per_EM ||
      !Succeeded(FreeType().Load_Glyph(
          face_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING))) {
    return std::nullopt;
  }
  const FT_GlyphSlot slot = face_->glyph;
  VerticalOrigin origin;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_points == 0) return origin;
  // The box's left and top edges, seen from either origin.
  const FT_Glyph_Metrics& metrics = slot->metrics;
  const float scale = 1000.0f / static_cast<float>(face_->units_per_EM);
  // Both bearings reach the same edge, so their difference is the distance between the origins.
  // With 1000 units per em, bearings of 50 and -450 give a vx of 500.
  origin.vx = static_cast<float>(metrics.horiBearingX - metrics.vertBearingX) * scale;
  // The vertical bearing is measured downwards, hence the sum: a top edge 800 above the baseline
  // and 80 below the vertical origin gives a vy of 880.
  origin.vy = static_cast<float>(metrics.horiBearingY + metrics.vertBearingY) * scale;
  return origin;
}

std::optional<LineMetricsEm> Face::LineMetrics() const {
  const std::lock_guard lock(mutex_);
  if (!face_->units_per_EM || (face_->ascender == 0 && face_->descender == 0)) return std::nullopt;
  const double units = face_->units_per_EM;
  // FreeType's height is the baseline-to-baseline distance: ascent, descent and the gap.
  const double gap = std::max(0, face_->height - (face_->ascender - face_->descender));
  return LineMetricsEm{face_->ascender / units, face_->descender / units, gap / units};
}

// Calls FreeType directly for the lookup of a character below, because GlyphOfCode takes mutex_
// itself and the lock is already held here.
FaceDescriptor Face::Descriptor() const {
  FaceDescriptor descriptor;
  const std::lock_guard lock(mutex_);
  const float units = face_->units_per_EM ? face_->units_per_EM : 1000;
  // Font units to thousandths of an em, rounded and then clamped to what 16 bits hold: 1466 of
  // 2048 units become 716.
  const auto scaled = [&](long value) {
    return static_cast<int16_t>(std::clamp(std::lround(value * 1000.0 / units), -32768L, 32767L));
  };
  descriptor.italic = face_->style_flags & FT_STYLE_FLAG_ITALIC;
  uint16_t weight = info_.weight;
  bool latin_code_page = false;
  if (const auto* os2 = static_cast<const TT_OS2*>(FreeType().Get_Sfnt_Table(face_, FT_SFNT_OS2))) {
    descriptor.embedding = os2->fsType;
    // Panose: Latin text, with a serif style below the sans ones.
    descriptor.serif = os2->panose[0] == 2 && os2->panose[1] >= 2 && os2->panose[1] <= 10;
    // The two heights were added in version 2 of the table. For an older one the cap height is
    // still zero here and is measured further down.
    if (os2->version >= 2) {
      descriptor.cap_height = scaled(os2->sCapHeight);
      descriptor.x_height = scaled(os2->sxHeight);
    }
    latin_code_page = os2->ulCodePageRange1 & 1;
  }
  if (const auto* post =
          static_cast<const TT_Postscript*>(FreeType().Get_Sfnt_Table(face_, FT_SFNT_POST))) {
    // The angle is a 16.16 fixed-point number in the post table.
    descriptor.italic_angle = static_cast<float>(post->italicAngle) / 65536.0f;
  }
  // When there is no private dictionary, or no width in it, the stem is estimated from the weight
  // in whole numbers: 400 gives 10 + 220 * 350 / 900 = 95. Weights up to 50 give 10.
  PS_PrivateRec private_dict{};
  if (FreeType().Get_PS_Font_Private(face_, &private_dict) == FT_Err_Ok &&
      private_dict.standard_width[0]) {
    descriptor.stem_v = scaled(private_dict.standard_width[0]);
  } else {
    // The usual estimate from the weight class.
    descriptor.stem_v = static_cast<int16_t>(10 + 220 * std::max(0, weight - 50) / 900);
  }
  const int unicode = char_maps_[static_cast<size_t>(CharMap::kUnicode)];
  const bool has_unicode =
      unicode >= 0 && FreeType().Set_Charmap(face_, face_->charmaps[unicode]) == FT_Err_Ok;
  // The top edge of "H" stands in for a cap height that the OS/2 table lacks or gives as zero.
  if (!descriptor.cap_height && has_unicode) {
    const FT_UInt h = FreeType().Get_Char_Index(face_, 'H');
    if (h && FreeType().Load_Glyph(face_, h, FT_LOAD_NO_SCALE) == FT_Err_Ok) {
      descriptor.cap_height = scaled(face_->glyph->metrics.horiBearingY);
    }
  }
  const bool symbol = char_maps_[static_cast<size_t>(CharMap::kSymbol)] >= 0;
  const bool mac_roman = char_maps_[static_cast<size_t>(CharMap::kMacRoman)] >= 0;
  // A symbol map overrules the other two signs, so a symbol font isn't taken for a Latin one even
  // if it has a Mac Roman map as well.
  descriptor.latin_code_page = !symbol && (latin_code_page || mac_roman);
  for (int i = 0; i < face_->num_charmaps; ++i) {
    if (face_->charmaps[i]->encoding == format_names::kStandardEncoding)
      descriptor.standard_encoding = true;
  }
  return descriptor;
}

// Returns the first full name among the Windows records that is in a language other than US
// English, or an empty string when the face has none.
U16String Face::NativeFullName() const {
  constexpr FT_UShort kFullName = 4, kWindows = 3, kUnicodeBMP = 1, kUSEnglish = 0x409;
  const std::lock_guard lock(mutex_);
  const FT_UInt count = FreeType().Get_Sfnt_Name_Count(face_);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName name;
    if (FreeType().Get_Sfnt_Name(face_, i, &name) != FT_Err_Ok) continue;
    if (name.name_id != kFullName || name.platform_id != kWindows ||
        name.encoding_id != kUnicodeBMP || name.language_id == kUSEnglish) {
      continue;
    }
    U16String text;
    // The name is big-endian UTF-16 without a terminator: the bytes 65 E5 become U+65E5. An odd
    // byte at the end is dropped.
    for (FT_UInt k = 0; k + 1 < name.string_len; k += 2) {
      text.push_back(static_cast<char16_t>(name.string[k] << 8 | name.string[k + 1]));
    }
    if (!text.empty()) return text;
  }
  return {};
}

// Looks only at US English records, the counterpart of NativeFullName.
U16String Face::UnicodeFamilyName() const {
  constexpr FT_UShort kFamily = 1, kTypographicFamily = 16, kWindows = 3, kSymbol = 0,
                      kUnicodeBMP = 1, kUnicodeFull = 10, kUSEnglish = 0x409;
  const std::lock_guard lock(mutex_);
  U16String family;
  const FT_UInt count = FreeType().Get_Sfnt_Name_Count(face_);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName name;
    if (FreeType().Get_Sfnt_Name(face_, i, &name) != FT_Err_Ok) continue;
    if ((name.name_id != kFamily && name.name_id != kTypographicFamily) ||
        name.platform_id != kWindows || name.language_id != kUSEnglish ||
        (name.encoding_id != kSymbol && name.encoding_id != kUnicodeBMP &&
         name.encoding_id != kUnicodeFull)) {
      continue;
    }
    U16String text;
    for (FT_UInt k = 0; k + 1 < name.string_len; k += 2) {
      text.push_back(static_cast<char16_t>(name.string[k] << 8 | name.string[k + 1]));
    }
    if (text.empty()) continue;
    // A typographic family name wins wherever it stands in the table, so it ends the search at
    // once. The first plain family name is only remembered until the whole table has been read.
    if (name.name_id == kTypographicFamily) return text;
    if (family.empty()) family = std::move(text);
  }
  return family;
}

// Gives an empty outline when the glyph can't be loaded or isn't made of contours. The embolden
// value is a fraction of the em.
GlyphOutline Face::LoadOutline(GlyphID glyph, float embolden) const {
  const std::lock_guard lock(mutex_);
  // FreeType still runs the hints of the few fonts whose glyphs fall apart without them.
  if (!Succeeded(FreeType().Load_Glyph(face_, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP)))
    return {};
  const FT_GlyphSlot slot = face_->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return {};
  if (embolden > 0) {
    // An embolden of 0.02 is 1280 units at the load size. FreeType grows the outline to the right
    // and upwards, so moving it back by half, 640, spreads the growth evenly on both sides.
    const FT_Pos strength = std::lround(embolden * kLoadSize);
    FreeType().Outline_Embolden(&slot->outline, strength);
    FreeType().Outline_Translate(&slot->outline, -strength / 2, -strength / 2);
  }
  GlyphOutline outline = OutlineCollector::Collect(slot->outline);
  // The advance comes from the slot's metrics, which emboldening the outline doesn't touch, so a
  // bolder glyph keeps its width in the line.
  outline.advance = static_cast<float>(slot->metrics.horiAdvance) / kLoadSize;
  return outline;
}

// Unlike LoadOutline, this returns no value on failure, so a caller can tell a blank glyph from
// one that couldn't be read.
std::optional<GlyphOutline> Face::LoadUnscaledOutline(GlyphID glyph) const {
  const std::lock_guard lock(mutex_);
  if (!Succeeded(FreeType().Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP))) {
    return std::nullopt;
  }
  const FT_GlyphSlot slot = face_->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return std::nullopt;
  GlyphOutline outline = OutlineCollector::Collect(slot->outline);
  // The collector works at the load size with y down: back to whole font units, y up.
  for (KSFloatPoint& point : outline.points) {
    // Division by the load size leaves small float errors, and rounding brings the whole units
    // back. The control points that ConicTo computes can fall on thirds of a unit, so those are
    // rounded as well.
    point.x = std::round(point.x * kLoadSize);
    point.y = std::round(-point.y * kLoadSize);
  }
  outline.advance = static_cast<float>(slot->metrics.horiAdvance);
  return outline;
}

namespace {

// Asks for the size first and then for that many bytes. The caller must hold the face's mutex_.
std::optional<Bytes> ReadPostScriptBytes(FT_Face face, PS_Dict_Keys key, FT_UInt index) {
  const FT_Long size = FreeType().Get_PS_Font_Value(face, key, index, nullptr, 0);
  if (size <= 0) return std::nullopt;
  Bytes bytes(static_cast<size_t>(size));
  if (FreeType().Get_PS_Font_Value(face, key, index, bytes.data(), size) != size)
    return std::nullopt;
  bytes.pop_back();  // FreeType ends the copy with a zero byte.
  return bytes;
}

}  // namespace

// The index is checked against the glyph count before FreeType is asked, and only programs of the
// kType1 format are read.
std::optional<Bytes> Face::Type1CharString(GlyphID glyph) const {
  if (info_.format != ProgramFormat::kType1 || glyph >= info_.glyph_count) return std::nullopt;
  const std::lock_guard lock(mutex_);
  return ReadPostScriptBytes(face_, PS_DICT_CHAR_STRING, glyph);
}

std::optional<Bytes> Face::Type1Subroutine(uint32_t index) const {
  if (info_.format != ProgramFormat::kType1) return std::nullopt;
  const std::lock_guard lock(mutex_);
  // Called without a buffer, this gives the size of the answer and not the number of subroutines,
  // which the second call reads into subrs. With 5 subroutines the valid indices are 0 to 4.
  const FT_Long count = FreeType().Get_PS_Font_Value(face_, PS_DICT_NUM_SUBRS, 0, nullptr, 0);
  FT_Int subrs = 0;
  if (count <= 0 ||
      FreeType().Get_PS_Font_Value(face_, PS_DICT_NUM_SUBRS, 0, &subrs, sizeof subrs) <= 0 ||
      index >= static_cast<uint32_t>(subrs)) {
    return std::nullopt;
  }
  return ReadPostScriptBytes(face_, PS_DICT_SUBR, index);
}

// Collects the values of a Type 1 program's dictionaries. Both records must be readable, otherwise
// there is no result at all.
std::optional<PostScriptValues> Face::ReadPostScriptValues() const {
  if (info_.format != ProgramFormat::kType1) return std::nullopt;
  const std::lock_guard lock(mutex_);
  PS_FontInfoRec font_info{};
  PS_PrivateRec private_dict{};
  if (!Succeeded(FreeType().Get_PS_Font_Info(face_, &font_info)) ||
      !Succeeded(FreeType().Get_PS_Font_Private(face_, &private_dict))) {
    return std::nullopt;
  }
  PostScriptValues values;
  values.version = OrEmpty(font_info.version);
  values.notice = OrEmpty(font_info.notice);
  values.full_name = OrEmpty(font_info.full_name);
  values.family_name = OrEmpty(font_info.family_name);
  values.weight = OrEmpty(font_info.weight);
  values.italic_angle = static_cast<float>(font_info.italic_angle);
  values.fixed_pitch = font_info.is_fixed_pitch;
  values.underline_position = font_info.underline_position;
  values.underline_thickness = font_info.underline_thickness;
  // These edges stay in font units, unlike info_.bbox, which is in ems, so units_per_em is handed
  // over with them.
  values.bbox[0] = static_cast<float>(face_->bbox.xMin);
  values.bbox[1] = static_cast<float>(face_->bbox.yMin);
  values.bbox[2] = static_cast<float>(face_->bbox.xMax);
  values.bbox[3] = static_cast<float>(face_->bbox.yMax);
  values.units_per_em = face_->units_per_EM;
  // FreeType keeps these lists in arrays of fixed size with a separate count, and only the counted
  // entries mean anything.
  const auto copy = [](Vector<float>& out, const auto* from, int count) {
    for (int i = 0; i < count; ++i) out.push_back(static_cast<float>(from[i]));
  };
  copy(values.blue_values, private_dict.blue_values, private_dict.num_blue_values);
  copy(values.other_blues, private_dict.other_blues, private_dict.num_other_blues);
  copy(values.family_blues, private_dict.family_blues, private_dict.num_family_blues);
  copy(values.family_other_blues, private_dict.family_other_blues,
       private_dict.num_family_other_blues);
  // FreeType's names follow the stem's direction differently from the dictionary's keys:
  // snap_widths holds StemSnapH and snap_heights holds StemSnapV.
  copy(values.snap_h, private_dict.snap_widths, private_dict.num_snap_widths);
  copy(values.snap_v, private_dict.snap_heights, private_dict.num_snap_heights);
  // FreeType stores BlueScale as a 16.16 number multiplied by 1000, hence the two divisions:
  // 2596864 gives 0.039625.
  values.blue_scale = static_cast<float>(private_dict.blue_scale) / 65536.0f / 1000.0f;
  values.blue_shift = private_dict.blue_shift;
  values.blue_fuzz = private_dict.blue_fuzz;
  // Zero means that the dictionary had no such entry, and the field then keeps its initial value.
  if (private_dict.standard_width[0]) values.std_hw = private_dict.standard_width[0];
  if (private_dict.standard_height[0]) values.std_vw = private_dict.standard_height[0];
  values.force_bold = private_dict.force_bold;
  values.language_group = private_dict.language_group;
  return values;
}

// One default per axis, whatever instance the face is set to. A face without axes gives an empty
// list.
Vector<float> Face::DefaultDesign() const {
  Vector<float> design;
  const std::lock_guard lock(mutex_);
  FT_MM_Var* variations = nullptr;
  if (!FT_HAS_MULTIPLE_MASTERS(face_) || FreeType().Get_MM_Var(face_, &variations) != FT_Err_Ok) {
    return design;
  }
  for (FT_UInt i = 0; i < variations->num_axis; ++i) {
    // Axis values are 16.16 fixed-point numbers, so 26214400 becomes 400.
    design.push_back(static_cast<float>(variations->axis[i].def) / 65536.0f);
  }
  FreeType().Done_MM_Var(library_, variations);
  return design;
}

// The counterpart of DefaultDesign for the instance in use, such as one set by FromFile, in the
// same axis order.
Vector<float> Face::Design() const {
  Vector<float> design;
  const std::lock_guard lock(mutex_);
  FT_MM_Var* variations = nullptr;
  if (!FT_HAS_MULTIPLE_MASTERS(face_) || FreeType().Get_MM_Var(face_, &variations) != FT_Err_Ok) {
    return design;
  }
  const FT_UInt axes = variations->num_axis;
  Vector<FT_Fixed> coordinates(axes);
  if (FreeType().Get_Var_Design_Coordinates(face_, axes, coordinates.data()) == FT_Err_Ok) {
    for (const FT_Fixed value : coordinates) design.push_back(static_cast<float>(value) / 65536.0f);
  } else {
    // If FreeType can't tell the current coordinates, the axis defaults take their place, so the
    // list still has one value per axis.
    for (FT_UInt i = 0; i < axes; ++i) {
      design.push_back(static_cast<float>(variations->axis[i].def) / 65536.0f);
    }
  }
  FreeType().Done_MM_Var(library_, variations);
  return design;
}

}  // namespace zolf
