// Installed faces as page-content objects: each thread's set of them under their name keys, and
// what a record says of its face in PDF's terms.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "content/model/object.h"
#include "glyphs/font.h"
#include "glyphs/font_set.h"
#include "glyphs/program_font.h"
#include "zolf/cos.h"
#include "zolf/sys_font.h"

namespace zolf {

inline constexpr uint32_t kAnyTechnology = 0x40000000;
inline constexpr uint32_t kMMType1Technology = 55;
// The create flags of a system font and an encoding that cannot make a font.
inline constexpr uint32_t kSysFontUnusable = 0xFFFFFFFF;

// The 44 bytes of a record's metrics.
struct SysFontMetrics {
  uint32_t flags = 0;
  KSFixedRect bbox{};  // left, top, right, bottom
  int16_t missing_width = 0;
  int16_t stem_v = 0;
  int16_t stem_h = 0;
  int16_t cap_height = 0;
  int16_t x_height = 0;
  int16_t ascent = 0;
  int16_t descent = 0;
  int16_t leading = 0;
  int16_t max_width = 0;
  int16_t avg_width = 0;
  int16_t italic_angle = 0;
};
static_assert(sizeof(SysFontMetrics) == 44);

struct SysFontCharAttrs {
  KSAtom subtype = KSAtomNull;
  KSAtom cid_subtype = KSAtomNull;
  KSAtom encoding = KSAtomNull;
  uint32_t unused = 0;
  KSAtom name = KSAtomNull;
  KSAtom native_name = KSAtomNull;
  KSAtom lang = KSAtomNull;
  KSAtom registry = KSAtomNull;
  KSAtom ordering = KSAtomNull;
  int32_t supplement = -1;
  uint32_t cannot_embed = 0;
  KSAtom delta_encoding = KSAtomNull;
  uint32_t protection = 0;
  uint32_t program_kind = 0;
};

}  // namespace zolf

struct _t_PDSysFont : _t_PDEObject {
  static constexpr PDEType kType = kPDSysFont;
  PDEType GetType() const override { return kType; }
  const char* GetTypeName() const override { return "PDSysFont"; }

  // One font of a composite face, with its placement.
  struct Component {
    zolf::Ref<zolf::GXFontDict> font;
    std::array<double, 6> matrix{1, 0, 0, 1, 0, 0};
    std::array<uint16_t, 4> words{};
  };

  // Null when the font has no face; a composite face's is that of its first component, and a
  // stand-in's that of the font whose shapes it draws.
  const zolf::Face* face() const {
    if (!font) return nullptr;
    if (technology == 4 && !components.empty()) return components.front().font->face();
    if (!font->face() && font->shadow_font()) return font->shadow_font()->face();
    return font->face();
  }
  const zolf::SysFontMetrics& Metrics() { return MutableMetrics(); }
  zolf::SysFontMetrics& MutableMetrics();
  const zolf::SysFontCharAttrs& CharAttrs();
  PDEFontAttrs Attrs();
  // A new indirect /FontDescriptor in `doc`. A box that is not proper is replaced by a default
  // one, and kept in the metrics with the ascent and descent that go with it.
  CosObj MakeDescriptor(CosDoc doc, KSAtom font_name);
  // Whether the face's glyphs are the standard Latin ones.
  bool UsesStandardLatin();
  // A multiple-master or variable face.
  bool HasDesignAxes() const;
  // The instance's design vector, or the face's default one. Raises kErrBadParameter for a face
  // without design axes.
  const zolf::Vector<float>& DesignVector();
  // A record of the same face at `design` (its first values, as many as the face has axes; none:
  // the default), under `name` (KSAtomNull: this record's name). Outside the set.
  zolf::Ref<_t_PDSysFont> MakeInstance(KSAtom name, std::span<const float> design);

  KSAtom name = KSAtomNull;
  KSAtom pdf_name = KSAtomNull;
  zolf::Ref<zolf::GXFontDict> font;
  std::optional<zolf::FontFile> file;  // Where the face was found, if in a file.
  bool document_program = false;       // The face is a document's embedded program.
  uint32_t technology = 0;
  uint16_t vertical = 0;
  KSAtom native_name = KSAtomNull;
  int32_t script = zolf::kWritingScriptRoman;
  // Technology 4 only: the components in order, and the header word of their placement
  // (bit 0: vertical writing swaps the translations of their matrices).
  zolf::Vector<Component> components;
  uint16_t component_flags = 0;
  // Of an instance: its design vector, and whether it is the face's default.
  zolf::Vector<float> design;
  bool default_instance = true;

 private:
  std::optional<zolf::SysFontMetrics> metrics_;
  std::optional<zolf::SysFontCharAttrs> cattrs_;
};

namespace zolf {

// The technology under which the set keeps a face: the font library's, but kMMType1Technology for a
// Type 1 face with design axes that is not a variable one.
uint32_t SysFontTechnology(FontTechnology technology, bool design_axes, bool variable);

// The key of a name and a style, or KSAtomNull: spaces removed, one leading "@" dropped, the style
// appended after "," unless it is a plain one.
KSAtom SysFontNameKey(std::string_view name, std::string_view style = {});

// The thread's font context, and another in its place. Changing it while the set is busy is
// refused with 1.
GXFontSet* SysFontContext();
int32_t SetSysFontContext(GXFontSet* context);

// Lent by the set; null when nothing matches. A missing design-vector output makes a font with
// design axes unfound.
_t_PDSysFont* FindSysFont(const PDEFontAttrs& attrs, uint32_t flags, KSFixed* design_vector,
                          uint32_t* design_count);

// The font-list record of a face (and of that name, unless KSAtomNull), lent by the set; when
// several match, the last in the set's order.
_t_PDSysFont* SysFontFromGXFont(const GXFontDict* font, KSAtom name);

// The caller's: the set's record with another reference, or else a new record outside the set, of
// the face's own PostScript name when `name` is KSAtomNull.
Ref<_t_PDSysFont> CreateSysFontFromGXFont(Ref<GXFontDict> font, KSAtom name);

// The font library's type of a record's program; the attributes' font type (the program kind)
// is one more.
inline constexpr uint32_t kLibraryTypeType1 = 0;  // Type 1, or bare CFF that is not CID-keyed
inline constexpr uint32_t kLibraryTypeTrueType = 1;
inline constexpr uint32_t kLibraryTypeCIDKeyed = 2;  // bare CID-keyed CFF
inline constexpr uint32_t kLibraryTypeOther = 3;
inline constexpr uint32_t kLibraryTypeComposite = 4;
inline constexpr uint32_t kLibraryTypeOpenTypeCFF = 5;  // an sfnt with CFF outlines
inline constexpr uint32_t kLibraryTypeOpenTypeCID = 7;  // an sfnt with CID-keyed CFF outlines
uint32_t SysFontLibraryType(const _t_PDSysFont& font);

// `flags` with the creation flags that the font and the encoding need, or kSysFontUnusable.
uint32_t SysFontCreateFlags(_t_PDSysFont& font, const _t_PDSysEncoding& encoding, uint32_t flags);

}  // namespace zolf
