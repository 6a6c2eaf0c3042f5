// Deep comparison and copying of Cos objects for font-subset merging.
#pragma once

#include "cos/objects/views.h"
#include "fonts/merging/records.h"

namespace zolf::merging {

// Whether two objects hold the same values. Only the first dictionary's keys are looked at.
// Bounded in depth and in the objects visited, since objects may refer to themselves: past
// either bound the answer is false. Raises what reading stream data raises.
bool PDMFCosObjsEqual(CosValue a, CosValue b);

// Puts the source's value under `key` into the target's dictionary: the same object within one
// document, else a copy made in the target's document.
void PDMFCopyEntry(const MFBase& target, const MFBase& source, KSAtom key);

// Merges R's font program into E's under E's key. True when E's program now serves both.
bool PDMFMergeFontFiles(const MFDesc& kept, const MFDesc& other);

}  // namespace zolf::merging
