// Shared libraries loaded at run time, and where the running code came from.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace zolf::platform {

class Module {
 public:
  Module() = default;
  // A name without a slash is sought along the loader's path. Failure gives an empty module.
  explicit Module(const char* path);
  // The same; on failure `failure` says why, as the loader put it, without the path.
  Module(const char* path, std::string& failure);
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

// One line on a module that could not be used, for whoever mends the installation:
// "FILE, sought in FOLDER[, FOLDER...]: REASON".
std::string DescribeModuleFailure(std::string_view file,
                                  std::initializer_list<std::string_view> folders,
                                  std::string_view reason);

}  // namespace zolf::platform
