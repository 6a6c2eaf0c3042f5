// An open font program. This is the only class that calls FreeType.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>

#include "glyphs/glyph_access.h"
#include "glyphs/outline.h"
#include "runtime/containers.h"
#include "runtime/memory.h"

struct FT_FaceRec_;
struct FT_LibraryRec_;

namespace zolf {

enum class FontTechnology : uint32_t {
  kType1 = 0,  // Glyphs have names: Type 1, and CFF that is not CID-keyed.
  kTrueType = 1,
  kCIDKeyed = 2,
  kOther = 3,
  kComposite = 4,
  kAny = 0x40000000,  // Only in a search.
};

enum class ProgramFormat { kType1, kCFF, kCIDKeyed, kTrueType };

// Script codes, as KSScript numbers them.
inline constexpr int32_t kWritingScriptRoman = 0;
inline constexpr int32_t kWritingScriptJapanese = 1;
inline constexpr int32_t kWritingScriptTraditionalChinese = 2;
inline constexpr int32_t kWritingScriptKorean = 3;
inline constexpr int32_t kWritingScriptSimplifiedChinese = 25;
inline constexpr int32_t kWritingScriptNone = 0x40000000;

// In UTF-8; empty where the font has none.
struct FontNames {
  String postscript;
  String family;
  String style;
  String full;
};

// The tables through which a program finds a glyph for a code.
enum class CharMap {
  kUnicode,   // For a program whose glyphs have names, derived from them.
  kSymbol,    // The (3, 0) cmap.
  kMacRoman,  // The (1, 0) cmap.
  kBuiltIn,   // The encoding of a Type 1 or CFF program.
  kFirst,     // Whichever cmap comes first.
};

struct FaceInfo {
  FontNames names;
  ProgramFormat format = ProgramFormat::kType1;
  uint32_t glyph_count = 0;
  uint32_t design_axes = 0;
  int32_t script = kWritingScriptRoman;
  uint16_t weight = 400;
  uint16_t width_class = 0;  // OS/2 usWidthClass, 1 to 9; 0 when the program does not say
  bool sfnt = false;         // the program is an sfnt (TrueType or OpenType)
  bool bold = false;
  bool italic = false;
  bool embeddable = true;
  KSFloatRect bbox{};  // At font size 1, with y pointing up.
  String collection;   // "Registry-Ordering" of a CID-keyed program.
  int32_t supplement = 0;
  // The code pages that the OS/2 table claims, bit for bit; 0 without one.
  uint64_t code_page_ranges = 0;

  // An sfnt program with design axes varies by OpenType font variations; any other program with
  // them is a multiple master.
  bool variable() const { return sfnt && design_axes > 0; }
};

// What a font descriptor says of a face, in units of 1/1000 of the size.
struct FaceDescriptor {
  bool serif = false;
  bool italic = false;
  bool all_caps = false;
  bool small_caps = false;
  // A program whose glyphs have names: its built-in encoding is the standard one.
  bool standard_encoding = false;
  // An sfnt program: it has no Symbol cmap, and claims the Latin 1 code page or has a Mac Roman
  // cmap.
  bool latin_code_page = false;
  float italic_angle = 0;
  int16_t cap_height = 0;
  int16_t x_height = 0;
  int16_t stem_v = 0;
  // OS/2 fsType; 0 when there is no OS/2 table.
  uint16_t embedding = 0;
};

// How far a face reaches above and below its baseline, and the gap it asks for between lines, in
// ems (a descent below the baseline is negative).
struct LineMetricsEm {
  double ascent = 0;
  double descent = 0;
  double line_gap = 0;
};

// Where a glyph's origin for vertical writing lies from its origin for horizontal writing, in
// units of 1/1000 of the size, y up (ISO 32000-1, 9.7.4.3).
struct VerticalOrigin {
  float vx = 0;
  float vy = 0;
};

// The font-wide values of a Type 1 program, in font units.
struct PostScriptValues {
  String version, notice, full_name, family_name, weight;
  float italic_angle = 0;
  bool fixed_pitch = false;
  float underline_position = -100, underline_thickness = 50;
  float bbox[4] = {};  // left, bottom, right, top
  int32_t units_per_em = 1000;
  Vector<float> blue_values, other_blues, family_blues, family_other_blues;
  Vector<float> snap_h, snap_v;
  float blue_scale = 0.039625f, blue_shift = 7, blue_fuzz = 1;
  float std_hw = -1, std_vw = -1;
  bool force_bold = false;
  int32_t language_group = 0;
};

// A way from characters to a glyph: through the Unicode cmap, then the substitutions of layout
// features.
struct GlyphAccessPath {
  Vector<char32_t> text;
  Vector<uint32_t> features;  // the tags of the features, the last substitution's first
};

// Any thread may use a face. Look-ups give kNotdefGlyph for what the program lacks.
class Face : public RefCounted {
 public:
  // Null when the data is not a font with outlines.
  static Ref<Face> FromBytes(Bytes program);
  // `design` chooses an instance of a multiple-master or variable font.
  static Ref<Face> FromFile(const char* path, int32_t index, std::span<const float> design = {});

  Face();
  ~Face() override;

  const FaceInfo& info() const { return info_; }
  // The program's bytes; empty for a face opened from a file.
  ByteSpan program() const { return program_; }
  FontTechnology technology() const;
  // The number of faces in the file that this one came from.
  int32_t faces_in_file() const;
  // The number of named instances of a variable face; FreeType opens instance n of face i as face
  // i + (n << 16), n from 1.
  int32_t named_instances() const;

  bool HasCharMap(CharMap map) const { return char_maps_[static_cast<size_t>(map)] >= 0; }
  // Whether the file has this cmap; -1 matches anything.
  bool HasCmap(int platform, int encoding) const;

  GlyphID GlyphOfCode(CharMap map, uint32_t code) const;
  GlyphID GlyphOfName(const char* name) const;
  // In a program that is not CID-keyed, the CID is the glyph's index.
  GlyphID GlyphOfCID(uint32_t cid) const;
  // The CID that GlyphOfCID takes to the glyph; 0 when it has none.
  uint32_t CIDOfGlyph(GlyphID glyph) const;
  // The form of a glyph for vertical writing, or the glyph itself.
  GlyphID VerticalForm(GlyphID glyph) const;
  // Whether the program has vertical forms of any glyph.
  bool HasVerticalForms() const;
  String GlyphName(GlyphID glyph) const;
  // The lowest character that the Unicode cmap maps to the glyph; 0 for none.
  char32_t CharacterOf(GlyphID glyph) const;
  // The ways that the single, alternate and ligature substitutions of the face's GSUB features
  // reach the glyph from characters, in the order of its features; empty for a glyph that no
  // substitution makes.
  Vector<GlyphAccessPath> AccessPaths(GlyphID glyph) const;
  // In units of 1/1000 of the size; 0 for a glyph the program lacks.
  float Advance(GlyphID glyph) const;
  // From the vertical metrics, or those FreeType makes up for a program without any; {0, 0} for a
  // glyph without an outline, nullopt for one the program lacks.
  std::optional<VerticalOrigin> VerticalOriginOf(GlyphID glyph) const;
  FaceDescriptor Descriptor() const;
  // Nullopt for a program that does not say.
  std::optional<LineMetricsEm> LineMetrics() const;
  // Whether the OS/2 table claims the Windows code page.
  bool ListsCodePage(uint32_t code_page) const;
  // The full name of a Windows name record in a language other than US English; empty when none.
  U16String NativeFullName() const;
  // The US English family of the Windows name records, which are UTF-16 (the typographic family,
  // else the family); empty when the program has neither.
  U16String UnicodeFamilyName() const;

  // Unhinted; empty for a damaged glyph. `embolden` widens the stems by that much of the size.
  GlyphOutline LoadOutline(GlyphID glyph, float embolden = 0) const;
  // The same in font units with y up, and its advance; nullopt for a damaged glyph.
  std::optional<GlyphOutline> LoadUnscaledOutline(GlyphID glyph) const;
  // Nullopt but for a Type 1 program.
  std::optional<PostScriptValues> ReadPostScriptValues() const;
  // A Type 1 program's charstring of a glyph, and its subroutines, decrypted; nullopt for what it
  // lacks, and for any other program.
  std::optional<Bytes> Type1CharString(GlyphID glyph) const;
  std::optional<Bytes> Type1Subroutine(uint32_t index) const;
  // The default coordinate of each design axis; empty without axes.
  Vector<float> DefaultDesign() const;
  // The coordinate of each design axis at which the face was opened: its named instance's, the
  // design it was given, or the defaults.
  Vector<float> Design() const;

 private:
  bool Prepare();
  // The writing script of the first CJK language that the face's names are given in, among those
  // whose code pages the face has.
  std::optional<int32_t> ScriptOfNames() const;
  void FindCharMaps();
  void ReadInfo();
  void ReadOS2Info();

  Bytes program_;
  // A library for each face spares a process-wide lock.
  FT_LibraryRec_* library_ = nullptr;
  FT_FaceRec_* face_ = nullptr;
  FaceInfo info_;
  int char_maps_[5] = {-1, -1, -1, -1, -1};  // FreeType's index of each CharMap.

  mutable std::mutex mutex_;  // An FT_Face is not thread-safe.
  mutable std::optional<Vector<uint16_t>> glyphs_by_cid_;
  mutable std::optional<HashMap<GlyphID, GlyphID>> vertical_forms_;
  const HashMap<GlyphID, char32_t>& CharactersLocked() const;
  void CollectPaths(GlyphID glyph, int depth, size_t& steps, bool first_only,
                    Vector<GlyphAccessPath>& paths) const;
  mutable std::optional<HashMap<GlyphID, char32_t>> characters_;
  mutable std::optional<HashMap<GlyphID, Vector<GlyphSubstitution>>> substitutions_;
};

}  // namespace zolf
