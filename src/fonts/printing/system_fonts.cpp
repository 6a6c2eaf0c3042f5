/*
 * Keeps a map of the process from file path to face name, behind one mutex. WinInstallTempFont
 * reads a file's names and adds its path, and WinRemoveTempFont takes the path out. The lookups
 * scan the other way, from face name to path. A handle holds only the path, so font data comes
 * from the disk at each read and does not depend on the map.
 */
#include "fonts/printing/system_fonts.h"

#include <map>
#include <mutex>
#include <string>

#include "fonts/printing/truetype_names.h"
#include "glyphs/font.h"
#include "io/plain_files.h"

namespace zolf {
namespace {

constexpr int32_t kDescribedHeight = -128;
constexpr int32_t kDescribedWidth = 100;
constexpr uint8_t kTrueTypeOnly = 7;
constexpr uint8_t kEmbeddedFont = 0x80;
constexpr uint16_t kMacStyleBold = 0x1;
constexpr uint16_t kMacStyleItalic = 0x2;

// Not recursive: InstalledFaceNameOf calls HasInstalledFaceName, which locks it, and so must not
// hold it itself.
std::mutex g_mutex;
// By path; made on first use, so that loading the library runs none of this file's code.
std::map<std::string, std::string>& FaceNames() {
  static std::map<std::string, std::string> face_names;
  return face_names;
}

// A weight class outside 100 to 900 is not used, among them the default 0xFFFF of a file whose
// OS/2 table was not read; with the bold bit set that gives 800.
int32_t WeightOf(const TTFNameInfo& info) {
  if (info.weight_class >= 100 && info.weight_class <= 900) return info.weight_class;
  return info.mac_style & kMacStyleBold ? 800 : 400;
}

}  // namespace

std::optional<LogicalFont> WinInstallTempFont(const String& path) {
  const auto file = ReadPlainFile(path);
  if (!file) return std::nullopt;
  const TTFNameInfo info = ReadTTFNameInfo(*file);
  const LogicalFont font{.height = kDescribedHeight,
                         .width = kDescribedWidth,
                         .weight = WeightOf(info),
                         .italic = (info.mac_style & kMacStyleItalic) != 0,
                         .out_precision = kTrueTypeOnly,
                         .clip_precision = kEmbeddedFont,
                         .face_name = info.family.empty() ? info.full_name : info.family};
  if (font.face_name.empty()) return std::nullopt;
  // Taken only after the file has been read and parsed, so that other threads do not wait for the
  // disk.
  const std::lock_guard lock(g_mutex);
  FaceNames()[path.c_str()] = font.face_name;
  return font;
}

void WinRemoveTempFont(const String& path) {
  const std::lock_guard lock(g_mutex);
  FaceNames().erase(path.c_str());
}

std::optional<Bytes> SystemFontHandle::ReadFontData() const { return ReadPlainFile(path_); }

bool HasInstalledFaceName(std::string_view face_name) {
  const std::lock_guard lock(g_mutex);
  for (const auto& [path, installed] : FaceNames()) {
    if (installed == face_name) return true;
  }
  return false;
}

String InstalledFaceNameOf(const GXFontDict& font) {
  const Face* face = font.face();
  if (!face || face->info().format != ProgramFormat::kTrueType) return {};
  const FontNames& names = face->info().names;
  // The same preference as in WinInstallTempFont, family before full name; otherwise the two would
  // not match.
  const String& face_name = names.family.empty() ? names.full : names.family;
  return HasInstalledFaceName(face_name) ? face_name : String();
}

// Only the face name counts, not size or weight. When several files share it, the path that sorts
// first serves.
Ref<SystemFontHandle> CreateSystemFont(const LogicalFont& font) {
  const std::lock_guard lock(g_mutex);
  for (const auto& [path, face_name] : FaceNames()) {
    if (face_name == font.face_name.c_str()) return MakeRef<SystemFontHandle>(String(path));
  }
  return nullptr;
}

}  // namespace zolf
