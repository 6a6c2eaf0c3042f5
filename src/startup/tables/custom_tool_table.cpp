// The "CustomTool" table.

#include "document/security/perm_handlers.h"
#include "document/security/permissions.h"
#include "startup/tables/built_in_table.h"

namespace zolf::startup {

TableEntries CustomToolEntries() {
  static const TableEntry entries[] = {
      Internal<PDCryptRegisterHandler>(1),
      Internal<PDDocAddPermHandler>(2),
      Internal<PDDocRemovePermHandler>(3),
      Internal<PDDocResetPermAnswers>(4),
  };
  return entries;
}

}  // namespace zolf::startup
