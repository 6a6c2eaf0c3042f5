#include "startup/init_record.h"

#include <cstring>
#include <filesystem>

#include "platform/file.h"
#include "runtime/error.h"

namespace zolf::startup {
namespace {

// Installed fonts are found through fontconfig, so only CMap folders need naming.
constexpr const char* kDefaultFolders[] = {"/usr/local/share/poppler/cMap",
                                           "/usr/share/poppler/cMap"};

String PathBytes(const KSUTF16* path) {
  if (!path) return {};
  try {
    return std::filesystem::path(path).c_str();
  } catch (const std::filesystem::filesystem_error&) {
    Raise(kErrBadParameter);  // a lone surrogate
  }
}

Vector<String> PathList(const KSUTF16* const* paths, int32_t count) {
  Vector<String> list;
  for (int32_t i = 0; paths && i < count; ++i) list.push_back(PathBytes(paths[i]));
  return list;
}

// Those that a host keeps beside its working files, whether or not they are there.
void AddWorkingFolders(ThreadSetup& setup) {
  const String current(platform::CurrentFolder().c_str());
  if (current.empty()) return;
  for (const char* name : {"/Font", "/CIDFont", "/CMap"})
    setup.working_folders.push_back(current + name);
}

Vector<ResourceFolder> ResourceFolders(const ZolfInitData& record, bool with_defaults) {
  Vector<ResourceFolder> folders;
  const KSUTF16* const* secondaries = record.resourceFolderSecondaries;
  for (String& path : PathList(record.resourceFolders, record.resourceFolderCount)) {
    folders.push_back({std::move(path), PathBytes(secondaries ? *secondaries++ : nullptr)});
  }
  for (const char* path : kDefaultFolders) {
    std::error_code error;
    if (with_defaults && std::filesystem::is_directory(path, error))
      folders.push_back({path, {}, true});
  }
  return folders;
}

}  // namespace

ZolfInitData CompleteRecord(const ZolfInitData& given) {
  // Every field has eight bytes to itself.
  ZolfInitData record{};
  std::memcpy(&record, &given, std::min<uint64_t>(given.size / 8 * 8, sizeof record));
  return record;
}

ThreadSetup MakeThreadSetup(const ZolfInitData& record) {
  ThreadSetup setup;
  setup.flags = record.flags & kZolfInitReduced ? uint32_t{kZolfInitNoPlugIns} : record.flags;
  setup.fixed_time = record.flags & kZolfInitFixedTime;
  setup.ram_files_may_spill = record.flags & kZolfInitRamFilesMaySpill;
  setup.alternate_metrics = record.flags & kZolfInitAlternateMetrics;
  setup.resource_folders = ResourceFolders(record, !(setup.flags & kZolfInitNoDefaultFolders));
  AddWorkingFolders(setup);
  setup.font_library_path_a = PathBytes(record.fontLibraryPathA);
  setup.font_library_path_b = PathBytes(record.fontLibraryPathB);
  if (!(setup.flags & kZolfInitNoPlugIns)) {
    setup.plug_in_folders = PathList(record.plugInFolders, record.plugInFolderCount);
    if (record.phaseProcs) setup.phase_procs = *record.phaseProcs;
  }
  return setup;
}

Vector<String> ColorProfileFolders(const ZolfInitData& record) {
  return PathList(record.colorProfileFolders, record.colorProfileFolderCount);
}

}  // namespace zolf::startup
