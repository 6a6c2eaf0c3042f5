// Temporary folders, whole files, and running a referee.
#pragma once

#include <string>
#include <string_view>

namespace zolf::test {

// A new folder that is removed, with all in it, at the end of the scope.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// Empty when the file cannot be read.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view bytes);

struct CommandResult {
  int status;  // the exit code
  std::string output;
};

// Runs a shell command and collects its standard output.
CommandResult RunCommand(const std::string& command);

}  // namespace zolf::test
