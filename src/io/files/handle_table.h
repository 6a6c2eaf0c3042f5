// The numbers that stand for open files outside the library. A number names a slot of one table
// for the whole process and the slot's generation, so a closed, freed or made-up handle is told
// apart without reading memory that it once named.
#pragma once

#include "zolf/file_sys_record.h"

namespace zolf::file_handles {

// Gives the record its number. Raises kErrNoMemory.
KSFile Add(_t_KSFile* record);
// The record while it lives; null for a handle that no record has now.
_t_KSFile* Find(KSFile handle);
// The number is stale from now on. Does nothing for a stale one.
void Remove(KSFile handle) noexcept;

}  // namespace zolf::file_handles
