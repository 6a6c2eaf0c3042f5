// Copying objects into a document under the caller's guidance. CosObjCopy is the plain form.
#pragma once

#include <cstdint>

#include "cos/objects/views.h"
#include "zolf/cos.h"

namespace zolf {

// What becomes of a reference to an indirect object. Any other answer means kCosCopyObject.
enum CosCopyAnswer : uint32_t {
  kCosCopyDrop = 0,
  kCosCopyObject = 1,
  kCosCopyReplaceAndReport = 2,
  kCosCopyReplace = 3,
};

// Each may be null. `key` is null except in a dictionary, and `position` counts the container's
// members as CosObjEnum gives them. A stream's entries are found in its dictionary.
struct CosCopyProcs {
  // Asked about every reference, to an object already copied too. An answer other than
  // kCosCopyObject then holds for the object wherever it is not yet placed.
  uint32_t (*decide)(void* client_data, CosObj object, CosObj container, CosObj key,
                     int32_t position, CosDoc target, CosObj* replacement);
  // Told of each indirect object's copy as soon as that exists; a container may still be empty.
  void (*did_copy)(void* client_data, CosObj source, CosObj copy);
  // Told of each place answered with kCosCopyReplaceAndReport, once its container is complete.
  void (*report_place)(void* client_data, CosObj container_copy, CosObj container, CosObj key,
                       int32_t position);
};

// Copies `object` and all that it reaches, each indirect object once. `procs` may be null.
CosObj CosObjCopyGuided(CosObj object, CosDoc target, const CosCopyProcs* procs, void* client_data);
// Copies `object` and its direct contents; the references among them become null.
CosObj CosObjCopyDirectPart(CosObj object, CosDoc target);

// Gives an indirect `target` a copy of each entry of `source` that it lacks and that is not null; a
// direct `target` is left as it is. The copies belong to the target's document. With
// `keep_same_document` they share every indirect object of that document; without, only the parts
// of form fields (dictionaries with /Parent or /Kids, and widgets), and copy the others too. Raises
// what the copy raises.
void CosDictCopyMissingEntries(CosDict source, CosDict target, bool keep_same_document);

// The copy of a scalar or string; of a container, an empty one. Indirect if the source is.
CosValue CosCopyShell(CosValue source, CosDoc target);
// A copy, in the same document, of a direct value with its direct members; a reference stays one.
// It is made as a reader makes new objects, with no look-up or change mark for each member, for
// values that are copied often. Raises as making objects does, and kErrCosTooComplex for members
// nested deeper than any file may have them.
CosValue CosCopyDirectTree(CosValue source, int depth = 0);

}  // namespace zolf
