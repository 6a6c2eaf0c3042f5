// Strings that public standards fix, for the port library, which sees none of the library's own
// headers. Each is spelled only here.
#pragma once

namespace plexan::format_names {

// The Registry of the predefined character collections (ISO 32000-1, 9.7.5.2).
inline constexpr char kRegistry[] = "Adobe";

}  // namespace plexan::format_names
