#include "platform/module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace zolf::platform {
namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

const char* OwnModulePath() {
  Dl_info info{};
  return dladdr(reinterpret_cast<void*>(&OwnModulePath), &info) ? info.dli_fname : "";
}

}  // namespace

Module::Module(const char* path) : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}

Module::~Module() {
  if (handle_) dlclose(handle_);
}

Module Module::IfLoaded(const char* name) {
  Module module;
  module.handle_ = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
  return module;
}

void* Module::FindSymbol(const char* name) const {
  return handle_ ? dlsym(handle_, name) : nullptr;
}

void* OwnModuleHandle() {
  // The handle outlives the counted reference, since this code is running.
  const Module library = Module::IfLoaded(OwnModulePath());
  return library ? library.handle() : Module(nullptr).handle();
}

std::string OwnModuleFolder() { return FolderOf(OwnModulePath()); }

std::string ExecutableFolder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  return FolderOf(std::string(path, length > 0 ? static_cast<size_t>(length) : 0));
}

}  // namespace zolf::platform
