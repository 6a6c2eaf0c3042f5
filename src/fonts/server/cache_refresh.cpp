/*
 * Rebuilds the per-user table that leads from font names to installed fonts, but only when the set
 * of fonts has changed. The identities of the usable fonts are compared with those in the cache;
 * on a difference the cache is emptied, the identities are listed, and then each font is filed
 * under its names. When two fonts claim one name, the rank of the existing entry and the font
 * set's own lookup decide between them.
 */
#include "fonts/server/cache_refresh.h"

#include <algorithm>

#include "fonts/server/font_names.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

constexpr size_t kLongestName = 127;
constexpr std::string_view kBig5Suffix = "-Big5";

// Serves for one font during one call: it holds references to the cache and the file, and computes
// the font's identity once for all its names.
class NameRecorder {
 public:
  NameRecorder(PDUserCache& cache, const FontFile& file, FontFinder find)
      : cache_(cache), file_(file), find_(find), identity_(file.Identity()) {}

  void RecordAll() {
    const FontNames& names = file_.names;
    if (file_.technology == FontTechnology::kTrueType) Record(names.full);
    Record(names.postscript);
    if (file_.technology != FontTechnology::kTrueType) return;
    if (names.postscript.ends_with(kBig5Suffix)) {
      // A name such as "Foo-Big5" is thus filed twice, the second time as "Foo".
      Record(names.postscript.substr(0, names.postscript.size() - kBig5Suffix.size()));
    }
    // Only a style says which face of the family this is.
    if (!names.style.empty()) RecordFamily(names.family, CleanFontName(names.style));
  }

 private:
  // A name made from the family gives way to a font that bears it.
  void RecordFamily(const String& family, const String& style) {
    const auto is_any = [&](std::initializer_list<std::string_view> words) {
      return std::any_of(words.begin(), words.end(), [&](std::string_view word) {
        // Setting bit 0x20 lowers ASCII capitals in the style only, so the words in the lists must
        // be lower-case. Lengths are compared too: "BoldItalic" does not match "bold".
        return std::equal(style.begin(), style.end(), word.begin(), word.end(),
                          [](char a, char b) { return (a | 0x20) == b; });
      });
    };
    const auto bounded = [](String name) {
      return name.substr(0, limits::kRecordedFamilyNameBytes);
    };
    const String name = bounded(CleanFontName(family));
    if (is_any({"regular", "roman", "normal", "plain"})) RecordClean(name, true);
    // The family "Foo" with the style "Bold" is filed as "Foo,Bold". The joined name is bounded
    // again, because the style can push it over the limit once more.
    if (is_any({"bold", "italic", "bolditalic"})) RecordClean(bounded(name + ',' + style), true);
    if (style.empty() || is_any({"medium", "light"})) RecordClean(name);
  }

  void Record(std::string_view given_name) { RecordClean(CleanFontName(given_name)); }

  void RecordClean(const String& name, bool replaceable = false) {
    const FontTechnology kind = file_.technology;
    if (kind == FontTechnology::kType1) cache_.RemoveFont(name, FontTechnology::kTrueType);
    const PDUserCache::Entry* known = cache_.FindFont(name, kind);
    // A new name is simply filed, and a firm claim displaces a replaceable entry: a font whose
    // PostScript name is "Foo" takes over from one filed as "Foo" for its family.
    if (!known || (known->replaceable && !replaceable)) {
      cache_.AddFont(name, kind, identity_, replaceable);
      return;
    }
    // Among equals the font that the set finds by the name keeps it.
    const FontFile* found = find_(name, kind);
    if (!found) return;
    const String found_identity = found->Identity();
    // Entries hold an index into the identity list, so the comparison goes through that list. An
    // entry that already leads to the found font is left alone.
    if (found_identity != cache_.identities()[known->identity]) {
      cache_.AddFont(name, kind, found_identity, replaceable);
    }
  }

  PDUserCache& cache_;
  const FontFile& file_;
  FontFinder find_;
  String identity_;
};

}  // namespace

void RecordFontNames(PDUserCache& cache, const FontFile& file, FontFinder find) {
  NameRecorder(cache, file, find).RecordAll();
}

bool RefreshFontCache(PDUserCache& cache, GXFontSet& fonts) {
  Vector<const FontFile*> usable = fonts.Files();
  // Done before the comparison, because the cache lists only usable fonts; a font left out later
  // would make the two lists differ on each call.
  std::erase_if(usable,
                [](const FontFile* file) { return file->names.postscript.size() > kLongestName; });
  const Vector<String>& known = cache.identities();
  const auto same = [](const FontFile* file, const String& id) { return file->Identity() == id; };
  // The comparison is by position, so the same fonts in another order also cause a rebuild.
  if (std::equal(usable.begin(), usable.end(), known.begin(), known.end(), same)) return false;

  cache.Clear();
  const auto find = [&](std::string_view name, FontTechnology kind) {
    return fonts.FindFile(name, kind);
  };
  // All identities go in before the first name: entries refer to them by index, and a name can be
  // given to a font that comes later in the list.
  for (const FontFile* file : usable) cache.AddIdentity(file->Identity());
  for (const FontFile* file : usable) RecordFontNames(cache, *file, find);
  return true;
}

}  // namespace zolf
