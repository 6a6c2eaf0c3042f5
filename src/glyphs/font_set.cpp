/*
 * Finds fonts among those given directly, the files of added folders and the installed files, in
 * that order for a search by name. A folder is only noted when it is added; the first search that
 * needs it scans it. The joined list holds pointers to the file records, is built on demand and is
 * dropped when another folder comes. Searches turn a file into a font through FontOf, whose map
 * keeps one font per path and face index.
 */
#include "glyphs/font_set.h"

#include <charconv>

#include "glyphs/installed_fonts.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

bool Matches(FontTechnology wanted, FontTechnology actual) {
  return wanted == FontTechnology::kAny || wanted == actual;
}

}  // namespace

std::optional<Vector<float>> ReadInstanceDesign(std::string_view text, size_t most) {
  Vector<float> values;
  // For "_400_600_" the first pass skips "_" and reads 400, the second reads 600, and the "_" left
  // over ends the loop. A "-" or "." without digits fails the whole text.
  for (size_t start;
       values.size() < most && (start = text.find_first_of("0123456789-.")) != text.npos;) {
    const auto result = std::from_chars(text.data() + start, text.data() + text.size(),
                                        values.emplace_back(), std::chars_format::fixed);
    if (result.ec != std::errc()) return std::nullopt;
    text.remove_prefix(static_cast<size_t>(result.ptr - text.data()));
  }
  return values;
}

void GXFontSet::AddDirectory(String folder) {
  unscanned_folders_.push_back(std::move(folder));
  // The list points into folder_files_, whose elements may move when the new folder's files are
  // appended.
  files_.reset();
}

void GXFontSet::AddFont(Ref<GXFontDict> font) { added_fonts_.push_back(std::move(font)); }

void GXFontSet::RemoveFont(const GXFontDict& font) {
  std::erase_if(added_fonts_, [&](const Ref<GXFontDict>& added) { return added.get() == &font; });
}

const Vector<FontFile>& GXFontSet::FolderFiles() {
  // The exchange empties the list before the scan, so a folder is not scanned again by later
  // searches.
  for (const String& folder : std::exchange(unscanned_folders_, {})) {
    for (FontFile& file : ScanFontFolder(folder)) folder_files_.push_back(std::move(file));
  }
  return folder_files_;
}

const Vector<const FontFile*>& GXFontSet::Files() {
  if (!files_) {
    Vector<const FontFile*> files;
    for (const FontFile& file : FolderFiles()) files.push_back(&file);
    for (const FontFile& file : InstalledFonts()) files.push_back(&file);
    files_ = std::move(files);
  }
  return *files_;
}

Ref<GXFontDict> GXFontSet::FontOf(const FontFile& file) {
  Ref<GXFontDict>& font = fonts_by_file_[{file.path, file.index}];
  // A null from NewFont stays in the map as null, so the next request tries the file again.
  if (!font) font = NewFont(file);
  return font;
}

const FontFile* GXFontSet::FindFile(std::string_view name, FontTechnology technology) {
  for (const FontFile* file : Files()) {
    if (file->names.postscript == name && Matches(technology, file->technology)) return file;
  }
  return nullptr;
}

Ref<GXFontDict> GXFontSet::FindFontSimple(std::string_view name, FontTechnology technology) {
  for (const Ref<GXFontDict>& font : added_fonts_) {
    if (font->names().postscript == name && Matches(technology, font->technology())) return font;
  }
  const FontFile* file = FindFile(name, technology);
  return file ? FontOf(*file) : nullptr;
}

FoundFont GXFontSet::FindFontByName(std::string_view name, FontTechnology technology) {
  if (Ref<GXFontDict> font = FindFontSimple(name, technology)) return {std::move(font), {}};
  // The base ends at the first underscore. A font whose full PostScript name contains one was
  // already looked for above.
  const size_t underscore = name.find('_');
  if (underscore == 0 || underscore == name.npos) return {};
  Ref<GXFontDict> base = FindFontSimple(name.substr(0, underscore), technology);
  const Face* face = base ? base->face() : nullptr;
  if (!face || face->info().design_axes == 0) return {};
  std::optional<Vector<float>> design =
      ReadInstanceDesign(name.substr(underscore), limits::kFoundFontDesignValues);
  // "Face_400" gives one value, so it names no instance of a face with two axes.
  if (!design || design->size() != face->info().design_axes) return {};
  return {std::move(base), std::move(*design)};
}

Ref<GXFontDict> GXFontSet::FindFontByID(std::string_view identity) {
  for (const FontFile* file : Files()) {
    // The prefix test passes over other files before their identity is asked for.
    if (identity.starts_with(file->path) && file->Identity() == identity) return FontOf(*file);
  }
  return nullptr;
}

Ref<GXFontDict> GXFontSet::FindStandardFont(StandardFont font,
                                            FunctionRef<bool(const GXFontDict&)> accept) {
  const auto take = [&](Ref<GXFontDict> found) {
    return found && (!accept || accept(*found)) ? found : nullptr;
  };
  const StandardFontInfo& info = GetStandardFontInfo(font);
  // The font's own name is tried in all folders before the substitute's name is tried in any.
  for (const char* name : {info.name, info.substitute}) {
    for (const FontFile& file : FolderFiles()) {
      if (file.names.postscript != name) continue;
      if (Ref<GXFontDict> found = take(FontOf(file))) return found;
    }
  }
  if (const auto file = FindPackagedFont(info.substitute)) {
    if (Ref<GXFontDict> found = take(FontOf(*file))) return found;
  }
  // Only this last step looks at added fonts and may list the installed ones.
  return take(FindFontSimple(info.substitute));
}

}  // namespace zolf
