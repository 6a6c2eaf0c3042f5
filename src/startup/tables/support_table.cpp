// The "KestSupport" table.

#include "runtime/hft.h"
#include "startup/tables/built_in_table.h"
#include "zolf/exception.h"
#include "zolf/hft.h"
#include "zolf/memory.h"

namespace zolf::startup {

// The numbers are sparse: after 11 come 57, 81, 82, 103 and 104. The list has 16 entries but its
// highest number is 104, so neither the position nor the length of the list can stand in for a
// number.
TableEntries SupportEntries() {
  static const TableEntry entries[] = {
      Direct(1, KSmalloc),
      Direct(2, KSrealloc),
      Direct(3, KSfree),
      Direct(4, KSGetErrorString),
      Direct(5, KSRegisterErrorString),
      Internal<HFTServerNew>(6),
      Internal<HFTServerDestroy>(7),
      Internal<HFTNew>(8),
      Internal<HFTDestroy>(9),
      Internal<HFTReplaceEntry>(10),
      Internal<HFTGetReplacedEntry>(11),
      Internal<HFTIsValid>(57),
      Internal<HFTReplaceEntryEx>(81),
      Internal<HFTUnreplaceEntry>(82),
      Direct(103, HFTGetVersion),
      Internal<HFTNewEx>(104),
  };
  return entries;
}

}  // namespace zolf::startup
