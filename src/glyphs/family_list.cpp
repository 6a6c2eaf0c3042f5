#include "glyphs/family_list.h"

#include <algorithm>
#include <mutex>

#include "glyphs/face.h"
#include "runtime/setup.h"

namespace zolf {
namespace {

std::mutex g_languages_mutex;
Map<std::pair<String, int32_t>, FaceLanguage>* g_languages = nullptr;

bool EndsWithAny(std::string_view path, std::initializer_list<std::string_view> endings) {
  return std::any_of(endings.begin(), endings.end(), [&](std::string_view ending) {
    return path.size() >= ending.size() &&
           std::equal(ending.begin(), ending.end(), path.end() - ending.size(), [](char a, char b) {
             return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
           });
  });
}

}  // namespace

bool IsSfntFile(const FontFile& file) {
  return EndsWithAny(file.path, {".ttf", ".otf", ".ttc", ".otc"});
}

Vector<FontFamily> FamilyList(GXFontSet& set) {
  Map<std::string_view, size_t> index;
  Vector<FontFamily> families;
  for (const FontFile* file : set.Files()) {
    const auto [place, added] = index.try_emplace(file->names.family, families.size());
    if (added) families.push_back({file->names.family, {}});
    families[place->second].faces.push_back(file);
  }
  for (FontFamily& family : families) {
    // Faces of one name stay where the first of them was; among them the sfnt ones go first.
    Map<std::string_view, size_t> first;
    for (size_t i = 0; i < family.faces.size(); ++i)
      first.try_emplace(family.faces[i]->names.postscript, i);
    const auto rank = [&](const FontFile* file) {
      return std::pair(first[file->names.postscript], !IsSfntFile(*file));
    };
    std::stable_sort(family.faces.begin(), family.faces.end(),
                     [&](const FontFile* a, const FontFile* b) { return rank(a) < rank(b); });
  }
  std::sort(families.begin(), families.end(),
            [](const FontFamily& a, const FontFamily& b) { return a.name < b.name; });
  return families;
}

const FaceLanguage& LanguageOf(const FontFile& file) {
  static const FaceLanguage kRoman;
  if (!file.cjk_language) return kRoman;
  const std::pair key(file.path, file.index);
  {
    const std::lock_guard lock(g_languages_mutex);
    if (!g_languages) {
      AtLastShutdown([] { delete std::exchange(g_languages, nullptr); });
      g_languages = new Map<std::pair<String, int32_t>, FaceLanguage>;
    }
    if (const auto found = g_languages->find(key); found != g_languages->end())
      return found->second;
  }
  FaceLanguage language;
  if (const Ref<Face> face = Face::FromFile(file.path.c_str(), file.index)) {
    language.script = face->info().script;
    language.native_full_name = face->NativeFullName();
  }
  const std::lock_guard lock(g_languages_mutex);
  // Entries are never removed before the last shut-down, so the reference stays valid.
  return g_languages->emplace(key, std::move(language)).first->second;
}

}  // namespace zolf
