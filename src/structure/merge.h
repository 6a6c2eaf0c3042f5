// Keeping inserted pages tagged.
#pragma once

namespace zolf {

class MergeRecord;

// Copies the elements of the inserted pages behind those of the destination. What is malformed in
// the source is left out; the rest is copied before that raises kErrBadStructure. Elements that
// parent chains or the parent tree fail to reach are left out without an error.
void PDMergeStructure(MergeRecord& merge);

}  // namespace zolf
