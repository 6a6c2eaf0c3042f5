/*
 * Asks the kernel for this process's processor affinity and the system's memory figures; a failed
 * query gives 1 processor or 0 bytes.
 */
#include "platform/machine.h"

#include <sched.h>
#include <sys/sysinfo.h>

namespace zolf::platform {

unsigned ProcessorCount() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 1;
  return static_cast<unsigned>(CPU_COUNT(&allowed));
}

uint64_t AvailableMemory() {
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return 0;
  return (uint64_t{info.freeram} + info.bufferram + info.freeswap) * info.mem_unit;
}

}  // namespace zolf::platform
