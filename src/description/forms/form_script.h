// What kind of script a form field's format, keystroke, validate or calculate action holds: the
// call at its head is recognised among the built-in form functions; nothing is run.
#pragma once

#include <string>
#include <vector>

namespace zolf::description {

class CPDFKestFormJS {
 public:
  explicit CPDFKestFormJS(std::string script);
  virtual ~CPDFKestFormJS() = default;

  // The bytes before the first "(" become the name; those between it and the first ")" of the
  // script, split at commas (empty pieces dropped), the arguments.
  static void Parse(const std::string& script, std::string& function_name,
                    std::vector<std::string>& arguments);
  std::string GetFunctionName() const { return function_name_; }
  const std::vector<std::string>& Arguments() const { return arguments_; }

 private:
  std::string script_;
  std::string function_name_;
  std::vector<std::string> arguments_;
};

// `word` is "Format" or "Keystroke": "number", "percent", "date", "time", "mask",
// "special:zip", "special:zipp4", "special:phone", "special:ssn" or "custom".
std::string GetFormatKind(std::string word, std::string script);
// "number" or "custom".
std::string GetValidateKind(std::string script);
// "field_notation", "built_in" or "custom".
std::string GetCalculateKind(std::string script);

}  // namespace zolf::description
