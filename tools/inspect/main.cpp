// zolf-inspect: reads the command line and hands it to one family of commands.
#include <cstdio>
#include <cstring>
#include <iostream>

#include "inspect/command.h"

namespace zolf::inspect {
namespace {

// Picks a command family by the first word, passes it the words that follow, and returns the
// family's status as the exit code. The families share Arguments, which sorts words into operands
// and options once, in its constructor, and is then queried by name. A caller checks Valid()
// before relying on the rest, and returns kExitUsage for a wrong command line, which makes main
// print the usage text.
struct Family {
  const char* name;
  int (*run)(const std::vector<std::string>& words);
  const char* usage;
};

constexpr Family kFamilies[] = {
    {"zip", RunZip, kZipUsage},
    {"describe", RunDescribe, kDescribeUsage},
    {"svg", RunSvg, kSvgUsage},
    {"ps", RunPs, kPsUsage},
};

void PrintUsage() {
  std::fputs("usage: zolf-inspect FAMILY COMMAND ...\n", stderr);
  for (const Family& family : kFamilies) std::fputs(family.usage, stderr);
  std::fputs(
      "A failure exits 1 with its code and message on standard error; a wrong command line exits "
      "2.\n",
      stderr);
}

}  // namespace

Arguments::Arguments(std::vector<std::string> words, std::vector<std::string_view> switches,
                     std::vector<std::string_view> valued) {
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // A word with one dash, such as "-" or "-x", is an operand; a bare "--" goes on to the option
    // lookup.
    if (word.size() < 2 || word.compare(0, 2, "--") != 0) {
      operands_.push_back(word);
      continue;
    }
    bool known = false;
    for (std::string_view name : switches) known |= word == name;
    if (known) {
      options_.emplace_back(word, "");
      continue;
    }
    for (std::string_view name : valued) known |= word == name;
    // An unknown option, or a valued one that ends the line, marks the whole command line invalid.
    if (!known || i + 1 == words.size()) {
      valid_ = false;
      continue;
    }
    // Takes the next word whatever it looks like, so a value may itself begin with "--".
    options_.emplace_back(word, words[++i]);
  }
}

bool Arguments::Has(std::string_view name) const { return Value(name) != nullptr; }

// The last of repeated options wins; null means the option was not given. The pointer leads into
// options_, so it must not outlive this object.
const std::string* Arguments::Value(std::string_view name) const {
  const std::string* found = nullptr;
  for (const auto& [option, value] : options_) {
    if (option == name) found = &value;
  }
  return found;
}

std::vector<std::string> Arguments::Values(std::string_view name) const {
  std::vector<std::string> found;
  for (const auto& [option, value] : options_) {
    if (option == name) found.push_back(value);
  }
  return found;
}

void ReportFailure(std::string_view text) {
  // Flushes first, so that output already printed comes before the message when both streams share
  // a terminal.
  std::fflush(stdout);
  std::fprintf(stderr, "zolf-inspect: %.*s\n", static_cast<int>(text.size()), text.data());
}

}  // namespace zolf::inspect

int main(int argc, char** argv) {
  using namespace zolf::inspect;
  if (argc >= 2) {
    for (const Family& family : kFamilies) {
      if (std::strcmp(argv[1], family.name) != 0) continue;
      const int status = family.run(std::vector<std::string>(argv + 2, argv + argc));
      if (status == kExitUsage) PrintUsage();
      return status;
    }
  }
  PrintUsage();
  return kExitUsage;
}
