#include "description/forms/form_script.h"

#include <charconv>
#include <optional>
#include <utility>

#include "description/cos_values.h"
#include "values/c_strings.h"

namespace zolf::description {

namespace {

// The marker that opens a calculation written in simplified field notation.
constexpr std::string_view kFieldNotationMarker = "/** BVCALC ";

// The number at the head of an argument, read as atoi reads it: blanks, a sign, then digits, and 0
// when there are none. A number beyond 32 bits is not one of the special formats: none.
std::optional<int32_t> LeadingInteger(std::string_view text) {
  while (!text.empty() && KSisspace(text.front())) text.remove_prefix(1);
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) return 0;
  }
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) return std::nullopt;
  return error == std::errc() ? value : 0;
}

}  // namespace

CPDFKestFormJS::CPDFKestFormJS(std::string script) : script_(std::move(script)) {
  Parse(script_, function_name_, arguments_);
}

void CPDFKestFormJS::Parse(const std::string& script, std::string& function_name,
                           std::vector<std::string>& arguments) {
  function_name.clear();
  const size_t open = script.find('(');
  if (open == std::string::npos) return;
  function_name = script.substr(0, open);
  const size_t close = script.find(')');
  if (close == std::string::npos || close < open) return;
  SplitText(std::string_view(script).substr(open + 1, close - open - 1), arguments, ",");
}

std::string GetFormatKind(std::string word, std::string script) {
  const CPDFKestFormJS call(std::move(script));
  const std::string name = call.GetFunctionName();
  if (name.empty() || call.Arguments().empty()) return "custom";
  if (name == "KFNumber_" + word) return "number";
  if (name == "KFPercent_" + word) return "percent";
  if (name == "KFDate_" + word || name == "KFDate_" + word + "Ex") return "date";
  if (name == "KFTime_" + word || name == "KFTime_" + word + "Ex") return "time";
  if (word == "Keystroke" && name == "KFSpecial_" + word + "Ex") return "mask";
  if (name == "KFSpecial_" + word) {
    static const char* const kSpecial[] = {"special:zip", "special:zipp4", "special:phone",
                                           "special:ssn"};
    const std::optional<int32_t> which = LeadingInteger(call.Arguments()[0]);
    if (which && *which >= 0 && *which <= 3) return kSpecial[*which];
  }
  return "custom";
}

std::string GetValidateKind(std::string script) {
  const CPDFKestFormJS call(std::move(script));
  const std::string name = call.GetFunctionName();
  return !name.empty() && !call.Arguments().empty() && name == "KFRange_Validate" ? "number"
                                                                                  : "custom";
}

std::string GetCalculateKind(std::string script) {
  if (std::string_view(script).starts_with(kFieldNotationMarker)) return "field_notation";
  const CPDFKestFormJS call(std::move(script));
  const std::string name = call.GetFunctionName();
  return !name.empty() && !call.Arguments().empty() && name == "KFSimple_Calculate" ? "built_in"
                                                                                    : "custom";
}

}  // namespace zolf::description
