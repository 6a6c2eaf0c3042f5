// The names under which a content's resources stand in the Resources dictionary of its stream:
// a prefix for each kind of resource and a counter, given out while the writer writes the content.
#pragma once

#include <cstdint>

#include "content/model/content.h"
#include "cos/objects/views.h"

namespace zolf {

// The kind of resource an object is, 0 to 13. Raises kErrPDEUnknownResourceType for an object
// that is no resource and kErrPDEWrongType for what is no page-content object.
int ResourceKind(_t_PDEObject& object);

// Starts a writing pass; a pass that makes a resources dictionary of its own starts the counters
// again, while one that adds to a caller's dictionary goes on from where they stand.
void PDEContentStartNaming(_t_PDEContent& content, bool new_resources);
// Ends it, giving up the references to the named objects.
void PDEContentFinishNaming(_t_PDEContent& content);
// The object's name, made and put into `resources` on first use. KSAtomNull when the object
// stands for no Cos object in `doc`.
KSAtom PDEContentResourceName(_t_PDEContent& content, _t_PDEObject& object, CosDoc doc,
                              CosDict resources);
// KSAtomNull when the object has no name in this pass.
KSAtom PDEContentLookupResourceName(const _t_PDEContent& content, const _t_PDEObject& object);
void PDEContentCopyResourceCounters(const _t_PDEContent& source, _t_PDEContent& target);
// The same for a function table's entry, which checks both handles.
void PDEContentCopyResourceCountersEntry(PDEContent source, PDEContent target);

// What a category dictionary holds for the object: itself, or a copy in the category's document.
CosValue ResourceValue(CosValue obj, CosDict category);

}  // namespace zolf
