// Short forms of the file operations that the tests repeat.
#pragma once

#include <string>

#include "io/files/file.h"
#include "runtime/atoms.h"
#include "support/files.h"
#include "support/library.h"

namespace zolf::test {

inline PathName PathOf(const std::string& path, KSFileSys fs = nullptr) {
  return PathName::Create(fs, atoms::Cstring, path.c_str());
}

// Takes over a string that the library handed out.
inline std::string Taken(char* string) { return string ? Block<char>(string).get() : "(null)"; }

inline std::string TextOf(const PathName& path) {
  return Taken(KSFileSysDisplayStringFromPath(nullptr, path.GetKSPathName()));
}

inline KSErrorCode OpenError(const PathName& path, KSFileMode mode) {
  return Try([&] { File(path, mode); });
}

inline void WriteAt(const File& file, uint64_t offset, std::string_view bytes) {
  WriteFileAt(file.get(), offset, AsBytes(bytes));
}

inline std::string Contents(const File& file) {
  Bytes bytes(file.GetEOF64() + 10);
  return std::string(AsChars(bytes).substr(0, ReadFileAt(file.get(), 0, bytes)));
}

}  // namespace zolf::test
