// The fonts that can be searched by name: those of some folders, and the installed ones.
#pragma once

#include <optional>
#include <string_view>

#include "glyphs/font.h"
#include "glyphs/program_font.h"
#include "glyphs/standard_fonts.h"
#include "runtime/containers.h"
#include "runtime/function_ref.h"
#include "runtime/memory.h"

namespace zolf {

// A font found by name, with the design vector that the name gives it.
struct FoundFont {
  Ref<GXFontDict> font;
  // Of an instance name only: a coordinate for each of the face's design axes.
  Vector<float> design;
};

// The numbers in the part of an instance name after its base, up to `most` of them; nullopt when
// something that looks like a number is not one.
std::optional<Vector<float>> ReadInstanceDesign(std::string_view text, size_t most);

// For one thread. Nothing is listed or opened until a search needs it. Searches give null when they
// find nothing, and the same font each time for the same file.
class GXFontSet : public RefCounted {
 public:
  // Its fonts come before those of later folders and the installed ones.
  void AddDirectory(String folder);
  // Such fonts come before all files.
  void AddFont(Ref<GXFontDict> font);
  void RemoveFont(const GXFontDict& font);

  // By PostScript name.
  Ref<GXFontDict> FindFontSimple(std::string_view name,
                                 FontTechnology technology = FontTechnology::kAny);
  const FontFile* FindFile(std::string_view name, FontTechnology technology = FontTechnology::kAny);
  // By PostScript name, or else by the name of an instance of a multiple-master or variable face:
  // the face's PostScript name, "_", and a design value for each of its axes ("Face_400_600_"),
  // which come back with the face.
  FoundFont FindFontByName(std::string_view name, FontTechnology technology = FontTechnology::kAny);
  // By FontFile::Identity.
  Ref<GXFontDict> FindFontByID(std::string_view identity);
  // The face that serves a standard font: one of its own name from an added folder, or else its
  // substitute; the first of these that `accept`, when given, takes. This seldom needs the list of
  // installed fonts.
  Ref<GXFontDict> FindStandardFont(StandardFont font,
                                   FunctionRef<bool(const GXFontDict&)> accept = {});

  // In the order of search. Valid until a folder is added.
  const Vector<const FontFile*>& Files();
  Ref<GXFontDict> FontOf(const FontFile& file);

 private:
  const Vector<FontFile>& FolderFiles();

  Vector<String> unscanned_folders_;
  Vector<FontFile> folder_files_;
  std::optional<Vector<const FontFile*>> files_;
  Vector<Ref<GXFontDict>> added_fonts_;
  Map<std::pair<String, int32_t>, Ref<GXFontDict>> fonts_by_file_;
};

}  // namespace zolf
