// The style properties that a document's class styles may set, each with the check that keeps
// only the values it allows, so that nothing of a file's own writes rules into a style sheet.
#pragma once

#include <string>

#include "zolf/cos.h"

namespace zolf::dynamic_view {

// The declaration text of `value` for the property `key`, when the property is known and takes
// the value; the property written (which differs for "transform-rotate") goes into `property`.
// Gives the check's code: 0 accepted, else why not.
int SanitizeStyleProperty(const std::string& key, CosObj value, std::string& property,
                          std::string& text);
// The unit that a bare number of the property takes.
const char* DefaultUnit(const std::string& key);

}  // namespace zolf::dynamic_view
