// Media queries of alternate renditions: which media types a rendition is meant for, and which
// features (a least width, say) the environment must have, in the manner of style sheets.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "cos/objects/views.h"
#include "runtime/memory.h"
#include "zolf/alternates.h"

namespace zolf::dynamic_view {

// A feature's name split into its prefix (0, or kPDMediaFeatureMin for "min-", kPDMediaFeatureMax
// for "max-") and its base name. Only a key longer than the prefix has one.
struct FeatureName {
  uint32_t prefix;
  KSAtom base;
};
FeatureName ParseFeatureName(std::string_view key);
// The key of a prefix and base name; nothing for a prefix above 2.
std::optional<KSAtom> FormFeatureName(uint32_t prefix, KSAtom base);

// The type code that a value compares by: its CosType for integers, reals, booleans and names,
// else 0.
CosType FeatureType(CosValue value);
// Whether the environment's value satisfies the feature `prefix` `value`.
bool FeatureMatches(CosValue environment, uint32_t prefix, CosValue value);

// The mask of a /MediaType entry; all media when there is none.
uint32_t ReadMediaTypes(CosValue entry);
// The entry that writes a mask: nothing for 0, a name for one type or all, else an array.
CosValue MediaTypeEntry(CosDoc doc, uint32_t mask);

}  // namespace zolf::dynamic_view

// One query, which the rendition that holds it owns.
struct _t_PDMediaQuery : zolf::KSAlloc {
  // One read from a query dictionary.
  _t_PDMediaQuery(PDAlt alt, zolf::CosValue dict);
  // A new one, whose dictionary is made at once in `doc`.
  _t_PDMediaQuery(PDAlt alt, CosDoc doc, uint32_t media_types);
  virtual ~_t_PDMediaQuery() = default;

  bool HasMediaType(uint32_t mask) const { return (media_types & mask) != 0; }
  bool FeaturesMatch(PDMediaFeatureProc features, void* client_data) const;

  PDAlt alt;
  zolf::CosValue dict;
  uint32_t media_types = 0;
};
