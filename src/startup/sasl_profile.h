// The SASLprep profile file that password preparation hands to ICU.
#pragma once

#include <optional>

#include "values/encoding/password.h"

namespace zolf::startup {

// Writes the profile on its first use in the process, into a folder "saslPrep_" and the process
// id beside the temporary files, and answers where it is; the last shut-down removes both. A
// profile that cannot be written raises the file layer's code, once: its name stays recorded, so
// later uses do not try again. None when ICU, and with it the profile, is missing.
std::optional<SaslPrepProfilePlace> SaslPrepProfile();

}  // namespace zolf::startup
