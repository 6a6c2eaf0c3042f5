// Which structure types of a document stand for blocks of text (ISO 32000-1, 14.8.4).
#pragma once

#include "cos/objects/views.h"

namespace zolf::words {

class RoleMap : public KSAlloc {
 public:
  // The structure tree root's /RoleMap; may be null.
  explicit RoleMap(CosDict roles) : roles_(roles) {}

  // Whether the type stands for a standard type that is not inline.
  bool IsBlock(KSAtom type);

 private:
  std::string_view Resolve(KSAtom type) const;

  const CosDict roles_;
  HashMap<KSAtom, bool> answers_;
};

}  // namespace zolf::words
