// The "PDAlternatesPrivate" table.

#include "document/preferences.h"
#include "startup/tables/built_in_table.h"

namespace zolf::startup {

TableEntries AlternatesPrivateEntries() {
  static const TableEntry entries[] = {
      Internal<SetPreference<&Preferences::private_flag>>(48),
      Internal<GetPreference<&Preferences::private_flag>>(49),
  };
  return entries;
}

}  // namespace zolf::startup
