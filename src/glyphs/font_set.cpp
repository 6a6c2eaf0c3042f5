#include "glyphs/font_set.h"

#include "glyphs/installed_fonts.h"

namespace zolf {
namespace {

bool Matches(FontTechnology wanted, FontTechnology actual) {
  return wanted == FontTechnology::kAny || wanted == actual;
}

}  // namespace

void GXFontSet::AddDirectory(String folder) {
  unscanned_folders_.push_back(std::move(folder));
  files_.reset();
}

void GXFontSet::AddFont(Ref<GXFontDict> font) { added_fonts_.push_back(std::move(font)); }

void GXFontSet::RemoveFont(const GXFontDict& font) {
  std::erase_if(added_fonts_, [&](const Ref<GXFontDict>& added) { return added.get() == &font; });
}

const Vector<FontFile>& GXFontSet::FolderFiles() {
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

Ref<GXFontDict> GXFontSet::FindFontByID(std::string_view identity) {
  for (const FontFile* file : Files()) {
    if (identity.starts_with(file->path) && file->Identity() == identity) return FontOf(*file);
  }
  return nullptr;
}

Ref<GXFontDict> GXFontSet::FindStandardFont(StandardFont font) {
  const StandardFontInfo& info = GetStandardFontInfo(font);
  for (const char* name : {info.name, info.substitute}) {
    for (const FontFile& file : FolderFiles()) {
      if (file.names.postscript == name) return FontOf(file);
    }
  }
  if (const auto file = FindPackagedFont(info.substitute)) return FontOf(*file);
  return FindFontSimple(info.substitute);
}

}  // namespace zolf
