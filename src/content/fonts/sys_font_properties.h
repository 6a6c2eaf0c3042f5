// Element fonts and system fonts described in the terms of style sheets, and the names and style
// by which font menus show system fonts.
#pragma once

#include "content/fonts/element_font.h"
#include "content/fonts/sys_font.h"
#include "fonts/os_font_properties.h"
#include "zolf/text.h"

namespace zolf {

// From the record's attributes and its face.
OSFontProperties SysFontProperties(_t_PDSysFont& font);
// From the font's attributes, its script and its descriptor; with `use_sys_font` also from the
// installed face of its name.
OSFontProperties ElementFontProperties(_t_PDEFont& font, bool use_sys_font);

}  // namespace zolf

// Function-table entries. The caller's record gets at most its size's worth of the 48 bytes and
// keeps its size; a larger record is zeroed past them.
void PDEFontGetOSFontProperties(PDEFont font, zolf::OSFontProperties* properties);
void PDEFontGetOSFontPropertiesEx(PDEFont font, zolf::OSFontProperties* properties,
                                  KSBool useSysFont);
void PDSysFontGetOSFontProperties(PDSysFont font, zolf::OSFontProperties* properties);
// The name a font menu shows, or KSAtomNull.
KSAtom PDSysFontGetDisplayNameAtom(PDSysFont font);
// Sets `text` to the menu name in the host's script; leaves it when there is none.
void PDSysFontGetMenuName(PDSysFont font, KSText text);
// 2 bold, 1 italic, 3 both, else 0.
int32_t PDSysFontGetStyleCode(PDSysFont font);
