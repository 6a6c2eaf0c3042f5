// The "ExtPrint" table.

#include "print/ext_print.h"
#include "startup/tables/built_in_table.h"

namespace zolf::startup {

TableEntries ExtPrintEntries() {
  static const TableEntry entries[] = {
      Internal<print::ExtPrintAddHandler>(1),
  };
  return entries;
}

}  // namespace zolf::startup
