// The "PDSRead" table.

#include "startup/tables/built_in_table.h"

namespace zolf::startup {

TableEntries StructureReadEntries() {
  static const TableEntry entries[] = {
      Direct(37, ReturnArgument),
      Direct(38, ReturnArgument),
      Direct(39, ReturnArgument),
  };
  return entries;
}

}  // namespace zolf::startup
