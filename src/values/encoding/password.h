// Unicode normalisation, and turning a password into the bytes that encryption hashes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/containers.h"
#include "runtime/hook.h"

namespace zolf {

// The SASLprep profile that password preparation hands to ICU, as a file of a folder of its own:
// its folder, ending in a separator, and its name without the ".spp". The first use of a process
// writes it, and raises what writing raised; none where there is no such file.
struct SaslPrepProfilePlace {
  String folder;
  String name;
};
inline Hook<std::optional<SaslPrepProfilePlace>()> sasl_prep_profile_hook;

enum class NormalForm { kNFD, kNFC, kNFKD, kNFKC };

// As of Unicode 3.2, the version that SASLprep is fixed to. None when ICU fails or is missing.
std::optional<U16String> EncNormalize(std::u16string_view text, NormalForm form);

// RFC 4013. A text that the profile refuses is normalised to NFKC instead.
U16String EncSASLPrep(std::u16string_view text);

enum PasswordMode : int16_t {
  kPasswordPDFDoc = 0,  // at most 254 bytes, for revisions 2 to 4 of the standard handler
  kPasswordUTF8 = 1     // prepared with SASLprep, for AES-256
};

// The caller wipes the result.
String PreparePassword(std::u16string_view password, PasswordMode mode);
// The same for the function table: `password` may be null, and the caller frees `*result`.
void EncPreparePassword(const char16_t* password, char** result, int16_t mode);

}  // namespace zolf
