// The "ZEZOvodRead" table.

#include "startup/tables/built_in_table.h"
#include "zolf/inert.h"

namespace zolf::startup {

TableEntries ContentReadEntries() {
  static const TableEntry entries[] = {
      Direct(38, PDEPSGetAttrs),
      Direct(39, PDEPSGetData),
      Direct(40, PDEPSGetDataStm),
  };
  return entries;
}

}  // namespace zolf::startup
