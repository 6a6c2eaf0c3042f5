#include "print/flattener_module.h"

#include <utility>

namespace zolf::print {
namespace {

using platform::Module;

constexpr char kPlexanFile[] = "libPlexan.so";
constexpr char kStartEntry[] = "PlexanInitialize";
constexpr char kStopEntry[] = "PlexanTerminate";
constexpr char kLoadedModules[] = "the modules already loaded";

// Made on first use, so that loading the library runs none of this file's code. Never destroyed:
// the port may still be running when the process ends.
PortModule& Plexan() {
  static PortModule& plexan = *new PortModule(kPlexanFile, platform::OwnModuleFolder());
  return plexan;
}

}  // namespace

PortModule::PortModule(std::string file_name, std::string folder)
    : file_name_(std::move(file_name)), folder_(std::move(folder)) {}

uint32_t PortModule::Load(void* client, void* tables) {
  const std::lock_guard hold(lock_);
  // A module that would not load is not sought again: later flattenings fail the same way.
  if (!sought_) {
    sought_ = true;
    module_ = Module::IfLoaded(file_name_.c_str());
    if (!module_) module_ = Module((folder_ + '/' + file_name_).c_str(), load_failure_);
  }
  if (!start_) start_ = module_.Find<StartProc>(kStartEntry);
  const uint32_t started = start_ ? start_(client, tables) : 0;
  if (started == 0) {
    std::string reason = load_failure_;
    if (reason.empty()) {
      reason = start_ ? std::string(kStartEntry) + " refused to start"
                      : std::string("it has no entry point ") + kStartEntry;
    }
    failure_ = platform::DescribeModuleFailure(file_name_, {kLoadedModules, folder_}, reason);
  }
  return started;
}

std::string PortModule::LoadFailure() {
  const std::lock_guard hold(lock_);
  return failure_;
}

void PortModule::Unload() {
  const std::lock_guard hold(lock_);
  if (module_ && !stop_) stop_ = module_.Find<StopProc>(kStopEntry);
  if (!stop_) return;
  stop_();
  module_ = {};
  start_ = nullptr;
  stop_ = nullptr;
  sought_ = false;
  load_failure_.clear();
}

uint32_t ZolfLoadPlexan(void* client, void* tables) { return Plexan().Load(client, tables); }

std::string PlexanLoadFailure() { return Plexan().LoadFailure(); }

void ZolfUnloadPlexan() { Plexan().Unload(); }

}  // namespace zolf::print
