// MIME types of file names: a table of common extensions, then the system's list of types.
#pragma once

#include <optional>
#include <string_view>

namespace zolf::attachments {

// The type that the table gives `extension` (without its "."), compared without regard to case.
std::optional<std::string_view> MimeFromTable(std::string_view extension);
// The extension of the table's first row for `type`, compared without regard to case.
std::optional<std::string_view> ExtensionFromTable(std::string_view type);
// The table's type, or else the first type that the system's list gives the extension.
std::optional<std::string_view> MimeOfExtension(std::string_view extension);

}  // namespace zolf::attachments
