// The package library's failures: a numeric code with a fixed message, or a system error.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace zolf::pkg {

inline constexpr char kMessagePrefix[] = "PKGLIB SAMPLE ERROR MESSAGE: ";
// The code of a failure reported by the operating system.
inline constexpr int32_t kSystemErrorCode = 50;

// The message of a code: the prefix and the code's text, or the text for an unknown code.
const char* PackageMessage(int32_t code);

class PackageException : public std::exception {
 public:
  explicit PackageException(int32_t code) : message_(PackageMessage(code)), code_(code) {}
  const char* what() const noexcept override { return message_ ? message_ : text_.c_str(); }
  int32_t Code() const { return code_; }

 protected:
  PackageException(std::string text, int32_t code) : text_(std::move(text)), code_(code) {}

 private:
  const char* message_ = nullptr;
  std::string text_;
  int32_t code_;
};

class PackageIOException : public PackageException {
 public:
  explicit PackageIOException(int32_t code) : PackageException(code) {}
  // A failure of the operating system, with its text for errno.
  static PackageIOException FromErrno();

 private:
  explicit PackageIOException(std::string text)
      : PackageException(std::move(text), kSystemErrorCode) {}
};

[[noreturn]] void Raise(int32_t code);
[[noreturn]] void RaiseIO(int32_t code);
[[noreturn]] void RaiseErrno();

}  // namespace zolf::pkg
