// Which structure types of a document stand for blocks of text (ISO 32000-1, 14.8.4).
#pragma once

#include "cos/objects/views.h"

namespace zolf::words {

class RoleMap : public KSAlloc {
 public:
  // Built at once from the structure tree root's /RoleMap, which may be null; later edits of the
  // dictionary do not change the map.
  explicit RoleMap(CosDict roles);

  // Whether the type stands for a standard type that is not inline.
  bool IsBlock(KSAtom type) const;

 private:
  std::optional<KSAtom> Resolve(KSAtom type) const;
  std::optional<KSAtom> ResolveChain(CosDict roles, KSAtom type) const;

  HashMap<KSAtom, KSAtom> roles_;  // a document's own types and the older names, to standard ones
  HashMap<KSAtom, bool> inline_;   // each standard type: whether it is inline
};

}  // namespace zolf::words
