#include "startup/plug_ins.h"

#include <algorithm>
#include <filesystem>

#include "platform/file.h"
#include "runtime/extension.h"

namespace zolf::startup {
namespace {

namespace fs = std::filesystem;

constexpr char kDefaultFolder[] = "pdfplug_ins";
constexpr char kFileExtension[] = ".ppi";
constexpr char kBuiltInPlugIn[] = "zolfpi.ppi";  // starts first and stops last

std::string Lowered(std::string text) {
  for (char& letter : text) {
    if (letter >= 'A' && letter <= 'Z') letter += 'a' - 'A';
  }
  return text;
}

// The extension follows the file name's last dot, so a file named ".ppi" has one too.
bool HasPlugInExtension(const fs::path& file) {
  const std::string name = file.filename();
  const size_t dot = name.rfind('.');
  return dot != std::string::npos && Lowered(name.substr(dot)) == kFileExtension;
}

void Scan(const fs::path& folder, bool with_subfolders, Vector<fs::path>& files) {
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; entry != end; entry.increment(error)) {
    if (entry->is_directory(error)) {
      if (with_subfolders) Scan(entry->path(), false, files);
    } else if (HasPlugInExtension(entry->path())) {
      files.push_back(entry->path());
    }
  }
}

auto StartOrder(const fs::path& file) {
  const std::string name = Lowered(file.filename());
  return std::pair(name != kBuiltInPlugIn, name);
}

// A file that does not load, or has no entry point, is simply not a plug-in.
void ZolfLoadPlugIn(const fs::path& file) {
  _t_KSExtension plug_in;
  plug_in.module = platform::Module(file.c_str());
  plug_in.entry_point = plug_in.module.Find<KSPlugInMainProc>("PlugInMain");
  if (!plug_in.entry_point) return;
  plug_in.file_name = file.filename().c_str();
  KSExtensionAdd(std::move(plug_in));
}

}  // namespace

void ZolfLoadPlugIns(std::span<const String> folders, const KSExtensionPhaseProcs& observer) {
  Vector<fs::path> files;
  // Most hosts have no plug-in folder. Asking the system first keeps the path library's code out of
  // a start-up that finds none.
  const auto scan = [&](const char* folder) {
    if (platform::IsFolder(folder)) Scan(folder, true, files);
  };
  if (folders.empty()) {
    std::string folder = platform::ExecutableFolder();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    scan((folder + kDefaultFolder).c_str());
  }
  for (const String& folder : folders) scan(folder.c_str());
  std::ranges::stable_sort(files, {}, StartOrder);
  for (const fs::path& file : files) ZolfLoadPlugIn(file);
  KSExtensionsRunPhases(observer);
}

void ZolfUnloadPlugIns(const KSExtensionPhaseProcs& observer) {
  KSExtensionsUnload(observer, kBuiltInPlugIn);
}

}  // namespace zolf::startup
