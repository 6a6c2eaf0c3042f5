// Keeping inserted pages tagged.
#pragma once

namespace zolf {

class MergeRecord;

// Copies the elements of the inserted pages behind those of the destination. What is malformed in
// the source is left out; the rest is copied before that raises kErrBadStructure.
void PDMergeStructure(MergeRecord& merge);

}  // namespace zolf
