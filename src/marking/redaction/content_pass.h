// The content pass of redaction: removes or cuts what lies inside the regions from one list of
// page-content elements and everything nested in it.
#pragma once

#include <optional>
#include <set>
#include "marking/redaction/progress_tree.h"
#include "marking/redaction/region.h"

#include "runtime/containers.h"
#include "zolf/content_elements.h"

namespace zolf::redaction {

// What one application shares across pages and levels.
struct PassSettings {
  PDDoc doc = nullptr;
  // Form XObjects already changed in place or copied, by their stream.
  HashSet<CosObj, CosObjHasher> changed_forms;
  // The form streams whose content the pass is inside now, to find a form that draws itself.
  HashSet<CosObj, CosObjHasher> forms_entered;
  // Set while the pass is inside a form drawing that took a copy of its own: the copy names the
  // original's resources, so every image or form below it is drawn where the original is too.
  bool in_copy = false;
  // Marked-content identities whose content changed: property lists and MCIDs, for the clean-up.
  HashSet<CosObj, CosObjHasher> changed_objects;
  // The MCIDs of redacted marked content, with the page they are on.
  std::set<std::pair<CosObj, int32_t>> changed_mcids;
  CosObj page = kCosNullObj;  // the page being redacted
  // Each form or image XObject drawn on a redacted page (by the original stream, also where a
  // copy took the change), with its drawings: the regions, in the XObject's own space, that
  // changed a drawing, or none for a drawing that was not changed. Structure that refers to one
  // of them is pruned; those whose redacted area meets their box lose their Metadata.
  HashMap<CosObj, Vector<RegionList>, CosObjHasher> xobject_drawings;
  void RecordDrawing(CosObj xobject, RegionList regions = {}) {
    xobject_drawings[xobject].push_back(std::move(regions));
  }
  // For each stencil mask stream, the image dictionaries that name it; counted when first needed.
  std::optional<HashMap<CosObj, int, CosObjHasher>> mask_referrers;
  // Progress and cancelling of the application, or null.
  ProgressTree* progress = nullptr;
  bool Cancelled() const { return progress && progress->IsCancelled(); }
};

// Walks a content (or a clip, with `content` null) from its last element to its first.
// `whole` says that the enclosing element goes as a whole. `regions` are in the list's space.
// True when anything in the list or below it was removed, cut or redacted.
bool RedactContentPass(PDEContent content, PDEClip clip, bool whole, const RegionList& regions,
                       CosObj owner, PassSettings& settings, int depth = 0);

}  // namespace zolf::redaction
