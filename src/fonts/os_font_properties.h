// Describes a font in the terms of style sheets: family, weight, stretch and so on.
#pragma once

#include <cstdint>
#include <string_view>

#include "fonts/font.h"
#include "glyphs/font.h"

namespace zolf {

// An atom that is not known is KSAtomNull.
struct OSFontProperties {
  static constexpr int32_t kFixedPitch = 1;
  static constexpr int32_t kVariablePitch = 2;

  uint64_t size = sizeof(OSFontProperties);
  int32_t weight = 0;  // 100 to 900.
  int32_t pitch = 0;
  uint16_t italic = 0;
  uint16_t small_caps = 0;
  KSScript script = kKSScriptUnknown;
  KSAtom stretch = KSAtomNull;
  KSAtom subtype = KSAtomNull;
  KSAtom generic_family = KSAtomNull;
  KSAtom family = KSAtomNull;
  KSAtom face_name = KSAtomNull;
};

// What a font's name and its descriptor flags suggest.
OSFontProperties FontPropertiesFromName(std::string_view name, KSAtom subtype, int32_t flags);

// The same for a PDF font, with its script and with what its descriptor states.
OSFontProperties FontPropertiesOf(PDFont font);

// The script that a standard Latin or predefined CJK font's name implies, else unknown.
KSScript ScriptOfFontName(std::string_view name);

// Puts in the family, stretch and weight that a font descriptor states.
void ApplyFontDescriptor(CosDict descriptor, OSFontProperties& properties);

// Puts in what an installed font says of itself.
void WinDescribeSysFont(const GXFontDict& font, OSFontProperties& properties);

}  // namespace zolf
