/*
 * Sorts a form field's script by the name of the call that opens it. Each of the three kind
 * functions moves its script into a CPDFKestFormJS, whose constructor parses it once, then
 * compares the name with the built-in ones. Apart from the marker test in GetCalculateKind, a call
 * without arguments yields "custom".
 */
#include "description/forms/form_script.h"

#include <utility>

#include "description/cos_values.h"
#include "values/c_strings.h"

namespace zolf::description {

namespace {

// The marker that opens a calculation written in simplified field notation.
constexpr std::string_view kFieldNotationMarker = "/** BVCALC ";

}  // namespace

CPDFKestFormJS::CPDFKestFormJS(std::string script) : script_(std::move(script)) {
  Parse(script_, function_name_, arguments_);
}

// Text search only: quotes and nesting are not understood, and the name is not trimmed, so a
// leading space already prevents a match. "KFSpecial_Format(2);" has its parentheses at 16 and 18,
// giving that name and the argument "2".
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
    const int32_t which = KSatoi(call.Arguments()[0]);
    // Indexes the table above, so 2 gives "special:phone"; a number outside 0 to 3 falls through
    // to "custom".
    if (which >= 0 && which <= 3) return kSpecial[which];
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
  // Has to come before the move below, which takes the text out of `script`.
  if (std::string_view(script).starts_with(kFieldNotationMarker)) return "field_notation";
  const CPDFKestFormJS call(std::move(script));
  const std::string name = call.GetFunctionName();
  return !name.empty() && !call.Arguments().empty() && name == "KFSimple_Calculate" ? "built_in"
                                                                                    : "custom";
}

}  // namespace zolf::description
