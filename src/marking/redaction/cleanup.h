// The tidying after redaction: structure elements and XObjects must not keep a description of
// what was removed.
#pragma once

#include "marking/redaction/content_pass.h"

namespace zolf::redaction {

// Removes T, Alt, E and ActualText from every structure element (below the root) that holds
// redacted marked content or refers to a rewritten XObject, and from its ancestors.
void PruneStructureTree(PDDoc doc, const PassSettings& settings);
// The recorded XObjects whose redacted area (the union of the regions of their changed drawings)
// meets their own box: an image's samples, a form's BBox.
Vector<CosObj> ReconcileXObjects(const PassSettings& settings);
// Removes the Metadata of the XObjects that reconciliation keeps and of the changed
// marked-content property lists.
void RemoveMetadataOfRecorded(const PassSettings& settings);

}  // namespace zolf::redaction
