// Classifies CJK fonts by name, and chooses installed ones to stand in for them.
#pragma once

#include <optional>
#include <string_view>

#include "cmap/cjk_typefaces.h"
#include "glyphs/font_set.h"

namespace zolf {

// The six style bytes of a descriptor (ISO 32000-1, 9.8.3.2).
struct CJKFontClass {
  static constexpr uint8_t kBookWeight = 5;
  static constexpr uint8_t kProportional = 1;
  static constexpr uint8_t kMonospaced = 9;

  bool IsRounded() const;
  bool IsSans() const;

  CJKDesign design;
  uint8_t weight = 0;
  uint8_t proportion = 0;
};

// The KSScript of a character collection; 0 for any but the four predefined ones.
int32_t GXFntSvrOrderingToScript(std::string_view collection);

// None for a font that is known by neither name. The family name is in the collection's code page.
std::optional<CJKFontClass> GXFntSvrClassifyCJKFont(std::string_view font_name,
                                                    std::string_view family_name,
                                                    std::string_view collection);

// What a choice may ask of the installed font besides its class.
enum CJKChoiceFlag : uint32_t {
  kCJKChoiceEmbeddable = 0x4,  // its program may be embedded
};

struct InstalledCJKFont {
  String name;  // empty when the set has none for the collection
  uint8_t weight = CJKFontClass::kBookWeight;
  bool cid_keyed = false;
};

// The known typeface in the set that is nearest to the class.
InstalledCJKFont GXFntSvrChooseInstalledCJKFont(GXFontSet& fonts, const CJKFontClass& wanted,
                                                uint32_t flags, std::string_view collection);

// The preferred substitute of that style in the set; a serif one serves when no sans one is there.
// Empty when there is none.
String GXFntSvrFindCJKSubstituteName(GXFontSet& fonts, std::string_view collection, bool sans);

// "Ryumin-Light-83pv-RKSJ-H" gives "Ryumin-Light".
std::string_view GXFntSvrStripCMapSuffix(std::string_view name);
// "@Gulim,Bold" gives "Gulim".
std::string_view GXFntSvrStripStyleSuffix(std::string_view name);

}  // namespace zolf
