// FreeType's calls, reached through the library loaded on first use: only work on font programs
// needs it, and loading it with the library would map it, and what it depends on, into every
// process, which costs each short run a good part of its start-up.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CID_H
#include FT_FONT_FORMATS_H
#include FT_MODULE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H
#include FT_SFNT_NAMES_H
#include FT_TYPE1_TABLES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

// Each call that the library makes, named without its "FT_" prefix.
#define ZOLF_FREETYPE_CALLS(X)            \
  X(Add_Default_Modules)                  \
  X(Done_Library)                         \
  X(Done_MM_Var)                          \
  X(Get_Advance)                          \
  X(Get_CID_From_Glyph_Index)             \
  X(Get_CID_Is_Internally_CID_Keyed)      \
  X(Get_CID_Registry_Ordering_Supplement) \
  X(Get_CMap_Format)                      \
  X(Get_Char_Index)                       \
  X(Get_Charmap_Index)                    \
  X(Get_First_Char)                       \
  X(Get_Font_Format)                      \
  X(Get_Glyph_Name)                       \
  X(Get_MM_Var)                           \
  X(Get_Name_Index)                       \
  X(Get_Next_Char)                        \
  X(Get_PS_Font_Info)                     \
  X(Get_PS_Font_Private)                  \
  X(Get_PS_Font_Value)                    \
  X(Get_Postscript_Name)                  \
  X(Get_Sfnt_Name)                        \
  X(Get_Sfnt_Name_Count)                  \
  X(Get_Sfnt_Table)                       \
  X(Get_Var_Design_Coordinates)           \
  X(Load_Glyph)                           \
  X(Load_Sfnt_Table)                      \
  X(New_Face)                             \
  X(New_Library)                          \
  X(New_Memory_Face)                      \
  X(Outline_Decompose)                    \
  X(Outline_Embolden)                     \
  X(Outline_Translate)                    \
  X(Set_Char_Size)                        \
  X(Set_Charmap)                          \
  X(Set_Var_Design_Coordinates)

namespace zolf {

struct FreeTypeCalls {
#define ZOLF_FT_MEMBER(name) decltype(&FT_##name) name = nullptr;
  ZOLF_FREETYPE_CALLS(ZOLF_FT_MEMBER)
#undef ZOLF_FT_MEMBER
};

// The calls, the library loaded on the first use in the process and kept loaded. Raises
// kErrResourceLoad, with a line on the module as its detail, when it cannot be loaded or lacks
// one of them.
const FreeTypeCalls& FreeType();

}  // namespace zolf
