// Intents, which say what a group is meant for and which groups a context heeds (ISO 32000-1,
// 8.11.2.3).
#pragma once

#include <cstdint>
#include <mutex>
#include <span>

#include "cos/objects/views.h"
#include "runtime/atoms.h"

namespace zolf {

using Intents = Vector<KSAtom>;

// /Intent of a group or configuration; View if there is none.
Intents ReadIntents(CosDict dict);
// The same, but the name All, which only a configuration may have, raises kErrBadLayer.
Intents ReadGroupIntents(CosDict group);
// All raises kErrBadLayer unless it stands alone and `may_be_all` is set.
void WriteIntents(CosDict dict, std::span<const KSAtom> intents, bool may_be_all);

// All matches any intent, but nothing matches an empty list.
bool IntentsMatch(const Intents& a, const Intents& b);

// Gives a document's intents a lasting order: that in which they were first seen.
class IntentNumbering {
 public:
  // Each once and in that order; All absorbs the others.
  Intents Normalize(std::span<const KSAtom> intents);
  // Numbers the names not seen before. Comparing a group's intents sees them too, which may
  // happen while content is drawn: the numbering is bookkeeping, so this is const and locked.
  void Note(std::span<const KSAtom> intents) const;

 private:
  size_t Number(KSAtom intent) const;

  mutable std::mutex mutex_;
  mutable HashMap<KSAtom, size_t> numbers_ = {{atoms::View, 0}, {atoms::Design, 1}};
};

}  // namespace zolf
