// The "PD3D" table: so far the change listeners, the uses of view handles, the run-time check
// and the two viewport fields that nothing sets.

#include "startup/tables/built_in_table.h"
#include "threed/globals.h"

namespace zolf::startup {
namespace {

uint16_t PD3DRuntimeIsAvailable() { return threed::PD3DRequireRuntime() ? 1 : 0; }

}  // namespace

TableEntries ThreeDEntries() {
  static const TableEntry entries[] = {
      Internal<threed::PD3DRegisterChangeCallback>(5),
      Internal<threed::PD3DUnregisterChangeCallback>(6),
      Internal<threed::PD3DViewAcquire>(9),
      Internal<threed::PD3DViewRelease>(10),
      Internal<PD3DRuntimeIsAvailable>(16),
      Direct(37, ReturnZero),
      Direct(38, ReturnZero),
  };
  return entries;
}

}  // namespace zolf::startup
