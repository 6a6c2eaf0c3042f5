// An index over a content of what a marked-content kid of a structure element looks for: the
// container of each MCID and the form that draws each stream, made in one walk and kept with the
// content until an edit of the element model or of its document makes it stale.
#pragma once

#include <cstdint>

#include "content/model/content.h"
#include "cos/objects/views.h"

namespace zolf {

class MarkedIndex final : public ContentIndex {
 public:
  // The index of `content` as it stands now, made or made again as needed; `doc` is the document
  // whose objects the content's property lists are. Raises only what a walk may not keep
  // (kErrNoMemory and the like); a walk stopped by anything else keeps what it found before.
  static MarkedIndex& Of(_t_PDEContent& content, CosDoc doc);

  // The first container of marked content `mcid`, in the order of a depth-first walk that enters
  // forms, groups and containers but leaves out forms with StructParents of their own; null when
  // there is none. Lent, as the content's elements are.
  _t_PDEElement* Container(int32_t mcid) const;
  // The first form, at any depth, that draws `stream`, in the content that the index is of;
  // null when there is none. Lent.
  _t_PDEElement* Form(_t_PDEContent& content, CosDoc doc, CosObj stream);

 private:
  MarkedIndex(uint64_t edits, uint64_t changes) : edits_(edits), changes_(changes) {}
  bool IsCurrent(CosDoc doc) const;

  uint64_t edits_;
  uint64_t changes_;
  HashMap<int32_t, _t_PDEElement*> containers_;
  bool forms_made_ = false;
  CosObjMap<_t_PDEElement*> forms_;
};

}  // namespace zolf
