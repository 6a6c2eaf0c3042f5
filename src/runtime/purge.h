// Purge procedures, through which a thread's caches give memory back when a host asks.
#pragma once

#include "zolf/memory.h"

namespace zolf {

// Answers whether it freed anything.
using KSPurgeProc = KSBool (*)(uint64_t wanted, void* client_data);

// Higher priorities are asked first.
void KSMemoryRegisterPurgeProc(KSPurgeProc proc, void* client_data, uint32_t priority);
void KSMemoryUnregisterPurgeProc(KSPurgeProc proc, void* client_data);

// Whether the procedures freed enough.
bool KSCallPurgeProcs(uint64_t wanted);

// The memory that is available, and never less than 128 MiB.
uint64_t KSGetMemoryFigure();

// For tests only (no host reaches it): the figure is read from `source` until it is given null.
using KSMemoryFigureSource = uint64_t (*)();
void KSSetMemoryFigureSourceForTesting(KSMemoryFigureSource source);

}  // namespace zolf
