// The standard security handler's password algorithms (ISO 32000-1, 7.6.3; ISO 32000-2, 7.6.4).
//
// All but the first two functions take a record whose passwords are unmasked.
#pragma once

#include <string_view>

#include "zolf/security.h"

namespace zolf {

inline constexpr int32_t kFirstAes256Revision = 5;

// A password that the host has flagged as new is plain, and is left alone.
void MaskPasswords(StdSecurityData& data);
void UnmaskPasswords(StdSecurityData& data);

// `id` is the first string of the file's /ID. With kPDPermSecure in `request`, only owner rights
// are asked for. Gives 0, and changes nothing, for a wrong password; null tries the stored one.
PDPermFlags Authorize(StdSecurityData& data, std::string_view id, const char* password,
                      PDPermFlags request);

// Revisions 2 to 4: /O comes first, since the file key depends on it.
void MakeRc4OwnerEntry(StdSecurityData& data);
void MakeRc4KeyAndUserEntry(StdSecurityData& data, std::string_view id);

// Revisions 5 and 6: /U comes first, since /O depends on it.
void MakeAesKeyAndUserEntry(StdSecurityData& data);
void MakeAesOwnerEntry(StdSecurityData& data);
void MakePermsEntry(StdSecurityData& data);

using PasswordField = char[sizeof(StdSecurityData::userPW)];
std::string_view PasswordIn(const PasswordField& field);
// Zeroes the rest of the field. The password may lie in it.
void StorePassword(PasswordField& field, std::string_view password);

}  // namespace zolf
