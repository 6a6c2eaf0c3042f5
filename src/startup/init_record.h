// Reading the host's init record.
#pragma once

#include "runtime/setup.h"
#include "zolf/init.h"

namespace zolf::startup {

// The shortest record that a host may give.
inline constexpr uint64_t kShortestInitRecord = 81;

// A record of the full size, with zeros for the fields that the given one does not cover whole.
ZolfInitData CompleteRecord(const ZolfInitData& given);

// The thread's own copy of the flags and folders, with the system's folders added.
ThreadSetup MakeThreadSetup(const ZolfInitData& record);

// The colour engine's profile folders. They are the process's: only its first record gives them.
Vector<String> ColorProfileFolders(const ZolfInitData& record);

}  // namespace zolf::startup
