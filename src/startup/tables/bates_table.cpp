// The "PDBates" table.

#include "marking/bates.h"
#include "startup/tables/built_in_table.h"

namespace zolf::startup {

TableEntries BatesEntries() {
  static const TableEntry entries[] = {
      Internal<PDBatesIsPresent>(1),
      Internal<PDBatesResavePortfolioMembers>(2),
  };
  return entries;
}

}  // namespace zolf::startup
