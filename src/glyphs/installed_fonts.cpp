#include "glyphs/installed_fonts.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>

#include "glyphs/fontconfig.h"
#include "io/plain_files.h"
#include "runtime/error.h"
#include "runtime/setup.h"

namespace zolf {
namespace {

constexpr const char* kPackagedFontFolders[] = {
    "/usr/share/fonts/opentype/urw-base35/",  // Debian
    "/usr/share/fonts/urw-base35/",           // Fedora
    "/usr/share/fonts/gsfonts/",              // Arch
};

constexpr std::string_view kFontExtensions[] = {".otf", ".otc", ".ttf", ".ttc",
                                                ".pfa", ".pfb", ".t1",  ".cff"};

// The bits of a face index that choose the face in its file; those above choose an instance.
constexpr int32_t kFaceIndexBits = 0xFFFF;

template <typename T>
using Owned = std::unique_ptr<T, void (*)(T*)>;

std::mutex g_installed_mutex;
Vector<FontFile>* g_installed = nullptr;

String TextOf(FcPattern* pattern, const char* property) {
  FcChar8* text = nullptr;
  if (Fontconfig().PatternGetString(pattern, property, 0, &text) != FcResultMatch) return {};
  return reinterpret_cast<const char*>(text);
}

bool HasCJKLanguage(FcPattern* pattern) {
  FcLangSet* languages = nullptr;
  if (Fontconfig().PatternGetLangSet(pattern, FC_LANG, 0, &languages) != FcResultMatch)
    return false;
  for (const char* language : {"ja", "ko", "zh"}) {
    const auto* tag = reinterpret_cast<const FcChar8*>(language);
    if (Fontconfig().LangSetHasLang(languages, tag) != FcLangDifferentLang) return true;
  }
  return false;
}

// The list does not say whether a CFF program is CID-keyed, but those that have a CJK language are.
FontTechnology TechnologyOf(FcPattern* pattern) {
  const String format = TextOf(pattern, FC_FONTFORMAT);
  if (format == "TrueType") return FontTechnology::kTrueType;
  if (format == "CFF" && HasCJKLanguage(pattern)) return FontTechnology::kCIDKeyed;
  return format == "CID Type 1" ? FontTechnology::kCIDKeyed : FontTechnology::kType1;
}

FontFile Describe(FcPattern* pattern) {
  FontFile file;
  file.names = {TextOf(pattern, FC_POSTSCRIPT_NAME), TextOf(pattern, FC_FAMILY),
                TextOf(pattern, FC_STYLE), TextOf(pattern, FC_FULLNAME)};
  file.technology = TechnologyOf(pattern);
  file.path = TextOf(pattern, FC_FILE);
  Fontconfig().PatternGetInteger(pattern, FC_INDEX, 0, &file.index);
  file.cjk_language = HasCJKLanguage(pattern);
  return file;
}

// Fonts are listed, not matched: a match always answers, with whatever font is nearest. The
// configuration is one of our own, so a host's use of fontconfig is not disturbed.
Vector<FontFile> ListInstalledFonts() {
  const Owned<FcConfig> config(Fontconfig().InitLoadConfigAndFonts(), Fontconfig().ConfigDestroy);
  if (!config) return {};
  const Owned<FcPattern> wanted(
      Fontconfig().PatternBuild(nullptr, FC_OUTLINE, FcTypeBool, FcTrue, nullptr),
      Fontconfig().PatternDestroy);
  const Owned<FcObjectSet> properties(
      Fontconfig().ObjectSetBuild(FC_POSTSCRIPT_NAME, FC_FAMILY, FC_STYLE, FC_FULLNAME,
                                  FC_FONTFORMAT, FC_LANG, FC_FILE, FC_INDEX, FC_VARIABLE, nullptr),
      Fontconfig().ObjectSetDestroy);
  Require(wanted && properties, kErrNoMemory);
  const Owned<FcFontSet> listed(Fontconfig().FontList(config.get(), wanted.get(), properties.get()),
                                Fontconfig().FontSetDestroy);
  Require(listed, kErrNoMemory);

  Vector<FontFile> files;
  // A face with design axes is listed once more, as a whole without a name of its own; its other
  // entries are its default instance and, for a variable face, its named ones.
  std::set<std::pair<String, int32_t>> with_axes;
  for (int i = 0; i < listed->nfont; ++i) {
    FcPattern* pattern = listed->fonts[i];
    FontFile& file = files.emplace_back(Describe(pattern));
    // Only sfnt programs vary by OpenType font variations; a Type 1 one is a multiple master.
    file.variable = TextOf(pattern, FC_FONTFORMAT) != "Type 1";
    FcBool variable = FcFalse;
    if (Fontconfig().PatternGetBool(pattern, FC_VARIABLE, 0, &variable) == FcResultMatch &&
        variable) {
      with_axes.emplace(file.path, file.index & kFaceIndexBits);
    }
  }
  std::erase_if(files, [](const FontFile& file) { return file.names.postscript.empty(); });
  for (FontFile& file : files) {
    file.design_axes = with_axes.contains({file.path, file.index & kFaceIndexBits});
    file.variable = file.variable && file.design_axes;
  }
  // Of two files of one font, the OpenType one opens several times as fast as the Type 1.
  const auto order = [](const FontFile& file) {
    return std::tuple(std::string_view(file.names.postscript), !file.path.ends_with(".otf"),
                      std::string_view(file.path), file.index);
  };
  std::sort(files.begin(), files.end(),
            [&](const FontFile& a, const FontFile& b) { return order(a) < order(b); });
  return files;
}

bool HasFontExtension(String path) {
  for (char& c : path) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return std::any_of(std::begin(kFontExtensions), std::end(kFontExtensions),
                     [&](std::string_view extension) { return path.ends_with(extension); });
}

}  // namespace

const Vector<FontFile>& InstalledFonts() {
  const std::lock_guard lock(g_installed_mutex);
  if (!g_installed) {
    AtLastShutdown([] { delete std::exchange(g_installed, nullptr); });
    g_installed = new Vector<FontFile>(ListInstalledFonts());
  }
  return *g_installed;
}

std::optional<FontFile> FindFallbackFont(std::string_view language,
                                         std::span<const char32_t> characters) {
  const Owned<FcConfig> config(Fontconfig().InitLoadConfigAndFonts(), Fontconfig().ConfigDestroy);
  if (!config) return std::nullopt;
  const String tag(language);
  const Owned<FcPattern> wanted(
      Fontconfig().PatternBuild(nullptr, FC_OUTLINE, FcTypeBool, FcTrue, nullptr),
      Fontconfig().PatternDestroy);
  const Owned<FcCharSet> wanted_characters(Fontconfig().CharSetCreate(),
                                           Fontconfig().CharSetDestroy);
  Require(wanted && wanted_characters, kErrNoMemory);
  if (!tag.empty()) {
    Fontconfig().PatternAddString(wanted.get(), FC_LANG,
                                  reinterpret_cast<const FcChar8*>(tag.c_str()));
  }
  for (const char32_t c : characters) Fontconfig().CharSetAddChar(wanted_characters.get(), c);
  if (!characters.empty())
    Fontconfig().PatternAddCharSet(wanted.get(), FC_CHARSET, wanted_characters.get());
  const Owned<FcObjectSet> properties(
      Fontconfig().ObjectSetBuild(FC_POSTSCRIPT_NAME, FC_FAMILY, FC_STYLE, FC_FULLNAME,
                                  FC_FONTFORMAT, FC_LANG, FC_FILE, FC_INDEX, nullptr),
      Fontconfig().ObjectSetDestroy);
  Require(properties, kErrNoMemory);
  const Owned<FcFontSet> listed(Fontconfig().FontList(config.get(), wanted.get(), properties.get()),
                                Fontconfig().FontSetDestroy);
  Require(listed, kErrNoMemory);
  // The listing's order is fontconfig's; a sort by path makes the choice the same on every run.
  std::optional<FontFile> best;
  for (int i = 0; i < listed->nfont; ++i) {
    FontFile file = Describe(listed->fonts[i]);
    if (file.path.empty()) continue;
    if (!best || std::tie(file.path, file.index) < std::tie(best->path, best->index)) {
      best = std::move(file);
    }
  }
  return best;
}

std::optional<FontFile> FindPackagedFont(std::string_view postscript_name) {
  FontFile file;
  file.names.postscript = file.names.full = postscript_name;
  for (const char* folder : kPackagedFontFolders) {
    file.path = folder + file.names.postscript + ".otf";
    if (IsPlainFile(file.path)) return file;
  }
  return std::nullopt;
}

Vector<FontFile> ScanFontFolder(const String& folder) {
  Vector<FontFile> files;
  for (const String& path : ListPlainFiles(folder)) {
    if (!HasFontExtension(path)) continue;
    for (int32_t index = 0, count = 1; index < count; ++index) {
      const Ref<Face> face = Face::FromFile(path.c_str(), index);
      if (!face) break;
      count = face->faces_in_file();
      files.push_back({face->info().names, face->technology(), path, index,
                       face->info().script != kWritingScriptRoman, face->info().design_axes > 0,
                       face->info().variable()});
      // A variable face's named instances are faces of their own names, as installed ones are.
      for (int32_t instance = 1; instance <= face->named_instances(); ++instance) {
        const int32_t at = index | instance << 16;
        const Ref<Face> named = Face::FromFile(path.c_str(), at);
        if (!named || named->info().names.postscript.empty() ||
            named->info().names.postscript == face->info().names.postscript) {
          continue;
        }
        files.push_back({named->info().names, named->technology(), path, at,
                         named->info().script != kWritingScriptRoman, named->info().design_axes > 0,
                         named->info().variable()});
      }
    }
  }
  return files;
}

}  // namespace zolf
