/*
 * Reads, writes and compares the intents of groups and configurations, and puts lists of them into
 * a lasting order per document. Names get numbers as they are first seen, and Normalize sorts by
 * these numbers, so lists with the same names come out equal whatever order they were given in.
 */
#include "layers/intent.h"

#include <algorithm>

#include "runtime/error.h"

namespace zolf {
namespace {

bool HasAll(std::span<const KSAtom> intents) {
  return std::find(intents.begin(), intents.end(), atoms::All) != intents.end();
}

}  // namespace

Intents ReadIntents(CosDict dict) {
  const CosValue entry = dict.Get(atoms::Intent);
  // A missing entry, or one that is neither array nor name, reads as View.
  if (!entry.IsArray()) return {entry.AsName().value_or(atoms::View)};
  Intents intents;
  for (const CosValue element : CosArray(entry)) {
    // Elements that are not names are skipped, so an array without names gives an empty list,
    // which matches nothing.
    if (const auto name = element.AsName()) intents.push_back(*name);
  }
  return intents;
}

Intents ReadGroupIntents(CosDict group) {
  Require(!group.HasName(atoms::Intent, atoms::All), kErrBadLayer);
  return ReadIntents(group);
}

void WriteIntents(CosDict dict, std::span<const KSAtom> intents, bool may_be_all) {
  if (!dict) return;
  if (intents.empty()) return dict.Remove(atoms::Intent);
  Require(!HasAll(intents) || (may_be_all && intents.size() == 1), kErrBadLayer);
  if (intents.size() == 1) return dict.PutName(atoms::Intent, intents.front());
  const CosArray names = CosArray::New(dict.Doc());
  for (const KSAtom intent : intents) names.Append(CosValue::Name(intent));
  dict.Put(atoms::Intent, names);
}

bool IntentsMatch(const Intents& a, const Intents& b) {
  // Comes first, since otherwise All on one side would match an empty list on the other.
  if (a.empty() || b.empty()) return false;
  return HasAll(a) || HasAll(b) ||
         std::find_first_of(a.begin(), a.end(), b.begin(), b.end()) != a.end();
}

size_t IntentNumbering::Number(KSAtom intent) const {
  // The caller holds the mutex. Known names keep their number; the first new one gets 2, after
  // View and Design.
  return numbers_.try_emplace(intent, numbers_.size()).first->second;
}

void IntentNumbering::Note(std::span<const KSAtom> intents) const {
  const std::scoped_lock lock(mutex_);
  for (const KSAtom intent : intents) Number(intent);
}

Intents IntentNumbering::Normalize(std::span<const KSAtom> intents) {
  Map<size_t, KSAtom> by_number;
  {
    const std::scoped_lock lock(mutex_);
    // The map sorts by number and drops duplicates: Design, View, Design becomes View, Design.
    for (const KSAtom intent : intents) by_number.emplace(Number(intent), intent);
  }
  // Tested only after numbering, so names listed beside All still get their place in the order.
  if (HasAll(intents)) return {atoms::All};
  Intents ordered;
  for (const auto& [number, intent] : by_number) ordered.push_back(intent);
  return ordered;
}

}  // namespace zolf
