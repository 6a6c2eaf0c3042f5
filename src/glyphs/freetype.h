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
#include "runtime/companion_library.h"

// Each call that the library makes, as its prefix "FT_" and the name without it.
#define ZOLF_FREETYPE_CALLS(X)                 \
  X(FT_, Add_Default_Modules)                  \
  X(FT_, Done_Library)                         \
  X(FT_, Done_MM_Var)                          \
  X(FT_, Get_Advance)                          \
  X(FT_, Get_CID_From_Glyph_Index)             \
  X(FT_, Get_CID_Is_Internally_CID_Keyed)      \
  X(FT_, Get_CID_Registry_Ordering_Supplement) \
  X(FT_, Get_CMap_Format)                      \
  X(FT_, Get_Char_Index)                       \
  X(FT_, Get_Charmap_Index)                    \
  X(FT_, Get_First_Char)                       \
  X(FT_, Get_Font_Format)                      \
  X(FT_, Get_Glyph_Name)                       \
  X(FT_, Get_MM_Var)                           \
  X(FT_, Get_Name_Index)                       \
  X(FT_, Get_Next_Char)                        \
  X(FT_, Get_PS_Font_Info)                     \
  X(FT_, Get_PS_Font_Private)                  \
  X(FT_, Get_PS_Font_Value)                    \
  X(FT_, Get_Postscript_Name)                  \
  X(FT_, Get_Sfnt_Name)                        \
  X(FT_, Get_Sfnt_Name_Count)                  \
  X(FT_, Get_Sfnt_Table)                       \
  X(FT_, Get_Var_Design_Coordinates)           \
  X(FT_, Load_Glyph)                           \
  X(FT_, Load_Sfnt_Table)                      \
  X(FT_, New_Face)                             \
  X(FT_, New_Library)                          \
  X(FT_, New_Memory_Face)                      \
  X(FT_, Outline_Decompose)                    \
  X(FT_, Outline_Embolden)                     \
  X(FT_, Outline_Translate)                    \
  X(FT_, Set_Char_Size)                        \
  X(FT_, Set_Charmap)                          \
  X(FT_, Set_Var_Design_Coordinates)

namespace zolf {

struct FreeTypeCalls {
  ZOLF_FREETYPE_CALLS(ZOLF_CALL_MEMBER)
};

// The calls, the library loaded on the first use in the process and kept loaded. Raises
// kErrResourceLoad, with a line on the module as its detail, when it cannot be loaded or lacks
// one of them.
const FreeTypeCalls& FreeType();

}  // namespace zolf
