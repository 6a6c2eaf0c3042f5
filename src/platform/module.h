// Shared libraries loaded at run time, and where the running code came from.
#pragma once

#include <string>
#include <utility>

namespace zolf::platform {

class Module {
 public:
  Module() = default;
  // A name without a slash is sought along the loader's path. Failure gives an empty module.
  explicit Module(const char* path);
  Module(Module&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Module& operator=(Module other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  ~Module();

  // The module of that name if the process has already loaded it.
  static Module IfLoaded(const char* name);

  explicit operator bool() const { return handle_ != nullptr; }
  void* handle() const { return handle_; }
  // Leaves the module loaded, for the caller to keep.
  void* Release() { return std::exchange(handle_, nullptr); }

  // An entry point as a pointer of type Proc, or null.
  template <class Proc>
  Proc Find(const char* name) const {
    return reinterpret_cast<Proc>(FindSymbol(name));
  }

 private:
  void* FindSymbol(const char* name) const;

  void* handle_ = nullptr;
};

// The module that holds this library's code, and the folder of its file (no trailing slash).
void* OwnModuleHandle();
std::string OwnModuleFolder();

// The folder of the host's executable.
std::string ExecutableFolder();

}  // namespace zolf::platform
