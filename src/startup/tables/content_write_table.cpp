// The "ZEZOvodWrite" table.

#include "startup/tables/built_in_table.h"
#include "zolf/inert.h"

namespace zolf::startup {

TableEntries ContentWriteEntries() {
  static const TableEntry entries[] = {
      Direct(30, PDEPSSetData),
      Direct(31, PDEPSSetDataStm),
      Direct(32, PDEPSCreate),
  };
  return entries;
}

}  // namespace zolf::startup
