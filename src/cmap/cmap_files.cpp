/*
 * Finds CMap files by the /CMapName in their text and keeps, for each thread, what it has seen.
 * CMapFolders lists the folders once, from the library's own place and the current setup; each
 * CMapFolder scans its files on demand and keeps the result. KSCMapFindFile goes through them
 * twice, first cheaply, then thoroughly. After KSCMapNameCacheFree, the next search builds the
 * list anew.
 */
#include "cmap/cmap_files.h"

#include <algorithm>

#include "io/plain_files.h"
#include "platform/module.h"
#include "runtime/setup.h"
#include "runtime/slots.h"

namespace zolf {
namespace {

constexpr size_t kHeaderSize = 4000;
constexpr size_t kLongestName = 99;

String CMapNameOfFile(const String& path) {
  const auto header = ReadPlainFile(path, kHeaderSize);
  return header ? String(KSCMapReadCMapName(AsChars(*header))) : String();
}

class CMapFolder {
 public:
  CMapFolder(String path, bool is_default) : path_(std::move(path)), is_default_(is_default) {}

  bool is_default() const { return is_default_; }

  // The system's folders hold hundreds of files, nearly all named after their CMap. So these are
  // only read through when no file of the name will do.
  std::optional<String> Find(std::string_view name, bool thorough) {
    if (is_default_ && !thorough) return FindByFileName(name);
    if (!paths_) Scan();
    const auto found = paths_->find(name);
    if (found == paths_->end()) return std::nullopt;
    return found->second;
  }

 private:
  std::optional<String> FindByFileName(std::string_view name) const {
    // The name comes from a document, and must not lead out of the folder.
    if (name.find_first_of(std::string_view("/\0", 2)) != name.npos) return std::nullopt;
    String path = path_ + '/' + String(name);
    // A file that cannot be read gives an empty name, which never equals the wanted one, as
    // KSCMapFindFile refuses an empty name.
    if (CMapNameOfFile(path) != name) return std::nullopt;
    return path;
  }

  void Scan() {
    Map<String, String> paths;
    for (String& path : ListPlainFiles(path_)) paths.emplace(CMapNameOfFile(path), std::move(path));
    // Set at the end, so a scan that throws leaves paths_ unset and the next search starts over.
    paths_ = std::move(paths);
  }

  String path_;
  bool is_default_;
  std::optional<Map<String, String>> paths_;  // By CMap name.
};

struct CMapFolders {
  static constexpr Layer kLayer = Layer::kCMap;

  CMapFolders() {
    const String beside_library(platform::OwnModuleFolder().c_str());
    folders.emplace_back(beside_library + "/../Resource/CMap", false);
    folders.emplace_back(beside_library + "/CMap", false);
    for (const ResourceFolder& folder : CurrentSetup().resource_folders) {
      folders.emplace_back(folder.path, folder.is_default);
      if (!folder.is_default) continue;
      // The system has a subfolder for each character collection.
      for (String& path : ListSubfolders(folder.path)) folders.emplace_back(std::move(path), true);
    }
  }

  Vector<CMapFolder> folders;
};

}  // namespace

std::optional<String> KSCMapFindFile(std::string_view name, bool system_folders) {
  if (name.empty()) return std::nullopt;
  // In the first pass, system folders are asked by file name alone; the second reads the start of
  // all their files.
  for (bool thorough : {false, true}) {
    for (CMapFolder& folder : ThreadSlot<CMapFolders>().folders) {
      if (folder.is_default() && !system_folders) continue;
      if (auto path = folder.Find(name, thorough)) return path;
    }
  }
  return std::nullopt;
}

std::optional<Bytes> KSCMapReadByName(std::string_view name) {
  const auto path = KSCMapFindFile(name);
  return path ? ReadPlainFile(*path) : std::nullopt;
}

std::string_view KSCMapReadCMapName(std::string_view text) {
  constexpr std::string_view kKey = "/CMapName";
  text = text.substr(0, text.find('\0'));
  const size_t key = text.find(kKey);
  // npos + 9 would wrap round to 8 and start a search there, so a missing key must skip it.
  const size_t slash = key == text.npos ? key : text.find('/', key + kKey.size());
  if (slash == text.npos) return {};
  text.remove_prefix(slash + 1);
  // The text "/CMapName /H def" gives H; a name over 99 characters is cut.
  return text.substr(0, std::min(text.find_first_of(" \t\r\n\f()<>[]{}/%"), kLongestName));
}

void KSCMapNameCacheFree() { ThreadSlots().Erase<CMapFolders>(); }

}  // namespace zolf
