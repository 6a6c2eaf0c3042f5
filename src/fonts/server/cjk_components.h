// What a stand-in for a missing CJK font is made of: its component fonts, and how each one is
// reached from a CID.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "cmap/cmap.h"
#include "fonts/font.h"
#include "glyphs/font.h"
#include "runtime/containers.h"

namespace zolf {

// What the font server found for the font.
struct CJKFauxRequest {
  int32_t script = 0;  // a KSScript
  bool vertical = false;
  String substitute_name;  // the collection's substitute; may be empty
  bool separate_latin = false;
  String latin_name;  // of the font that draws the single-byte part, when it has one of its own
  FontTechnology technology = FontTechnology::kAny;  // of the CJK font found
  int32_t supplement = 0;                            // of its character collection
  uint32_t glyph_count = 0;
  String cjk_name;             // its PostScript name
  int32_t vertical_shift = 0;  // 16.16, for the glyphs of components not keyed by CID
};

struct CJKComponentList {
  uint32_t glyph_count = 0;
  Vector<String> font_names;
  // Null where a component font was not found, or was not looked for.
  Vector<Ref<GXFontDict>> fonts;
  // Its codes are CIDs of the collection, two bytes each; each maps to a component ("usefont") and
  // to the CID or the character code by which that component's encoding reaches the glyph.
  String cmap_name;
  Ref<PDCMap> cmap;  // Opened when the component fonts are looked for.
  int32_t supplement = 0;
  // None, or one a component; a component without one has an empty optional.
  Vector<std::optional<std::array<float, 6>>> matrices;
  // A collection or CMap name for each component; empty where there is none.
  Vector<String> substitute_data;
  // One for each component; null where a component has none.
  Vector<Ref<GXEncoding>> encodings;
  bool vertical = false;
};

// None when the script is not one of the four, or its composite CMap is not known.
std::unique_ptr<CJKComponentList> GXCJKFauMakeComponents(PDFont font,
                                                         const CJKFauxRequest& request);
void GXCJKFauFreeComponentList(std::unique_ptr<CJKComponentList> list);

// The composite CMap of that name ("Registry-Japan1-H-CID", "Registry-Korea1-H-Host"...): the
// CMap file of the thread's resource folders, else one made for the thread to the same effect.
// Null for any other name.
Ref<PDCMap> GXCJKFauFindCompositeCMap(std::string_view name);
// The one made for the thread, whatever the resource folders have.
Ref<PDCMap> GXCJKFauNewCompositeCMap(std::string_view name);

// 0 serif, 1 sans serif, 2 rounded, by the classification of the descendant's descriptor.
int GXCJKFauStyleOf(PDFont font);

// The standard encoding with the straight quote and the grave accent, and for Japanese the yen
// sign in place of the backslash. Null for a script but the four.
Ref<GXEncoding> GXCJKFauLatinEncoding(int32_t script);

// Lets go of the thread's encodings of the CMaps that components share.
void GXCJKFauFreeEncodings();

}  // namespace zolf
