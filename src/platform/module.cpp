/*
 * Wraps dlopen, dlsym and dlclose in an owning object and finds the files of the running code. A
 * Module holds one counted reference, which its destructor returns unless Release was called.
 * OwnModulePath asks the loader which file contains its own address, and the handle and folder
 * functions build on that answer.
 */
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

Module::Module(const char* path, std::string& failure) : Module(path) {
  if (handle_) return;
  const char* said = dlerror();
  std::string_view reason = said ? said : "it could not be loaded";
  // The loader begins with the path, which the caller names already.
  const std::string prefix = std::string(path) + ": ";
  if (reason.starts_with(prefix)) reason.remove_prefix(prefix.size());
  failure = reason;
}

Module::~Module() {
  if (handle_) dlclose(handle_);
}

Module Module::IfLoaded(const char* name) {
  Module module;
  // RTLD_NOLOAD loads nothing, but a hit still adds a reference, which the destructor gives back.
  module.handle_ = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
  return module;
}

void* Module::FindSymbol(const char* name) const {
  return handle_ ? dlsym(handle_, name) : nullptr;
}

void* OwnModuleHandle() {
  // The handle outlives the counted reference, since this code is running.
  const Module library = Module::IfLoaded(OwnModulePath());
  // If the loader does not find that name, the handle of the main program serves instead.
  return library ? library.handle() : Module(nullptr).handle();
}

std::string OwnModuleFolder() { return FolderOf(OwnModulePath()); }

std::string ExecutableFolder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  // readlink adds no terminator, so the length bounds the text; on failure the empty path gives
  // ".".
  return FolderOf(std::string(path, length > 0 ? static_cast<size_t>(length) : 0));
}

std::string DescribeModuleFailure(std::string_view file,
                                  std::initializer_list<std::string_view> folders,
                                  std::string_view reason) {
  std::string line(file);
  line += ", sought in ";
  bool first = true;
  for (const std::string_view folder : folders) {
    if (!first) line += ", ";
    line += folder;
    first = false;
  }
  line += ": ";
  line += reason;
  return line;
}

}  // namespace zolf::platform
