// The flattener's port library, libPlexan.so: loaded from the library's own folder (or taken
// where the host has loaded it already) on the flattener's first start, and unloaded by its last
// stop.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/module.h"

namespace zolf::print {

// An optional port module, sought by its file name among the modules already loaded and then in
// one folder. Its start and stop run under its own lock.
class PortModule {
 public:
  PortModule(std::string file_name, std::string folder);

  // What the module's start entry gives for the two values, or 0 when there is no module or no
  // start entry. A module that could not be loaded is not sought again until a stop has run.
  uint32_t Load(void* client, void* tables);
  // After Load gave 0: the module's file name, the places it was sought and why it failed.
  std::string LoadFailure();
  // Calls the module's stop entry and unloads it; nothing when it has no stop entry.
  void Unload();

 private:
  using StartProc = uint32_t (*)(void*, void*);
  using StopProc = void (*)();

  const std::string file_name_;
  const std::string folder_;
  std::mutex lock_;
  bool sought_ = false;
  platform::Module module_;
  std::string load_failure_;  // what the loader said when the module would not load
  StartProc start_ = nullptr;
  StopProc stop_ = nullptr;
  std::string failure_;  // why the last load gave 0
};

// The same for libPlexan.so beside the library.
uint32_t ZolfLoadPlexan(void* client, void* tables);
std::string PlexanLoadFailure();
void ZolfUnloadPlexan();

}  // namespace zolf::print
