// The faces of a font set grouped by family, as lists of installed fonts show them.
#pragma once

#include "glyphs/face.h"
#include "glyphs/font_set.h"
#include "glyphs/program_font.h"
#include "runtime/containers.h"

namespace zolf {

struct FontFamily {
  String name;
  Vector<const FontFile*> faces;
};

// Families in the order of their names. In each, the faces keep the set's order of search, except
// that an sfnt face comes before a Type 1 face of the same PostScript name. Valid while the set's
// list of files is.
Vector<FontFamily> FamilyList(GXFontSet& set);

struct FaceLanguage {
  int32_t script = kWritingScriptRoman;
  U16String native_full_name;  // Of a face for a CJK language only.
};

// Roman, unless the face may be for a CJK language: then the script that its OS/2 table gives and
// its full name in its own language, read once for the process.
const FaceLanguage& LanguageOf(const FontFile& file);
inline int32_t WritingScriptOf(const FontFile& file) { return LanguageOf(file).script; }

// Whether the file holds an sfnt program (TrueType or OpenType) rather than a bare Type 1 or CFF.
bool IsSfntFile(const FontFile& file);

}  // namespace zolf
