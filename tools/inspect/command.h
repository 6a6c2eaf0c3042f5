// What the command families of zolf-inspect share: their arguments, their exits and their failures.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zolf::inspect {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// A command line after the family's name: its operands, and its options with their values.
class Arguments {
 public:
  // Reads `words`; `switches` are the options that take no value, `valued` those that take one
  // and may be given more than once. Anything else that starts with "--" is a usage error.
  Arguments(std::vector<std::string> words, std::vector<std::string_view> switches,
            std::vector<std::string_view> valued);

  bool Valid() const { return valid_; }
  const std::vector<std::string>& Operands() const { return operands_; }
  bool Has(std::string_view name) const;
  // The last value given for an option, or null.
  const std::string* Value(std::string_view name) const;
  // Every value given for an option, in order.
  std::vector<std::string> Values(std::string_view name) const;

 private:
  std::vector<std::string> operands_;
  std::vector<std::pair<std::string, std::string>> options_;
  bool valid_ = true;
};

// Reports a failure on standard error: "zolf-inspect: " and the text.
void ReportFailure(std::string_view text);

// The families. Each answers one of the exits above and prints its own failures.
int RunZip(const std::vector<std::string>& words);
extern const char kZipUsage[];
int RunDescribe(const std::vector<std::string>& words);
extern const char kDescribeUsage[];
int RunSvg(const std::vector<std::string>& words);
extern const char kSvgUsage[];
int RunPs(const std::vector<std::string>& words);
extern const char kPsUsage[];

}  // namespace zolf::inspect
