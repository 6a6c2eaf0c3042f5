// Writing cross-reference sections from the records of a save.
#pragma once

#include <cstdint>
#include <span>

#include "cos/writing/file_frame.h"
#include "cos/writing/save_context.h"

namespace zolf {

// A table's entry has ten digits for an offset.
inline constexpr uint64_t kXrefTableOffsetLimit = 10'000'000'000;

// Object numbers, ascending and without repeats.
using FileObjNumSet = Vector<uint32_t>;

FileObjNumSet NumbersBetween(uint32_t first, uint32_t last);
// Brings numbers that were gathered in any order into the form of a set.
void Normalize(FileObjNumSet& numbers);

// A classic table with a subsection for each run of numbers; the trailer is left to the caller.
WrittenTable WriteXrefTable(SaveContext& context, std::span<const uint32_t> numbers);

enum class XrefStreamRole {
  kTrailer,  // it has the trailer's keys, and becomes the context's last section
  kHybrid,   // a table's /XRefStm will name it
};

// The cross-reference stream that is object `own_number`, which `numbers` may include. Returns its
// offset.
uint64_t WriteXrefStream(SaveContext& context, SaveOutput& output, uint32_t own_number,
                         std::span<const uint32_t> numbers, XrefStreamRole role);

// The empty table and the trailer whose only purpose is to name a hybrid file's stream.
void WriteHybridSection(SaveContext& context, uint64_t stream_offset);

// For a new file: links every number that is unused into the free list, in ascending order.
void RebuildFreeList(SaveContext& context);
// For an update: puts the number of an object that is gone at the head of the free list.
void FreeInUpdate(SaveContext& context, FileObjNumAndGen id);

}  // namespace zolf
