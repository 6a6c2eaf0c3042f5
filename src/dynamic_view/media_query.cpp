/*
 * Decides whether a rendition suits an environment, by media type and by features. Media types are
 * held as a bit mask, read from and written to a name or an array of names. Features are matched
 * through the caller's procedure: a key is split into prefix and base name, the procedure gives
 * the environment's value for the base name, and the two values are compared. One feature set that
 * holds is enough, but within a set each feature must hold.
 */
#include "dynamic_view/media_query.h"

#include <cmath>

#include "dynamic_view/keys.h"
#include "runtime/atoms.h"
#include "runtime/error.h"

namespace zolf::dynamic_view {
namespace {

constexpr std::string_view kMinPrefix = "min-";
constexpr std::string_view kMaxPrefix = "max-";

// The name of one media type, or of all of them; any other mask is a fault of the caller.
KSAtom SingleMediaTypeName(uint32_t mask) {
  switch (mask) {
    case kPDMediaPrint:
      return K().print;
    case kPDMediaScreen:
      return K().screen;
    case kPDMediaSpeech:
      return K().speech;
    case kPDMediaAll:
      return K().all;
    default:
      // Raise does not come back, which is why no return follows the switch.
      Raise(kErrInternalClass0);
  }
}

uint32_t MediaTypeOfName(CosValue name) {
  const std::optional<KSAtom> atom = name.AsName();
  if (!atom) return 0;
  if (*atom == K().all) return kPDMediaAll;
  if (*atom == K().print) return kPDMediaPrint;
  if (*atom == K().screen) return kPDMediaScreen;
  if (*atom == K().speech) return kPDMediaSpeech;
  return 0;
}

// The environment stands on the left: with a minimum of 600, an environment of 800 matches because
// 800 >= 600.
template <class Number>
bool Compare(Number environment, uint32_t prefix, Number value) {
  switch (prefix) {
    case kPDMediaFeatureExact:
      return environment == value;
    case kPDMediaFeatureMin:
      return environment >= value;
    case kPDMediaFeatureMax:
      return environment <= value;
    default:
      Expect(false, "false");
      return false;
  }
}

// A set matches when every feature in it does; an empty one matches at once.
bool FeatureSetMatches(CosDict set, PDMediaFeatureProc features, void* client_data) {
  for (const CosEntry& entry : set.Entries()) {
    const FeatureName name = ParseFeatureName(entry.key.Text());
    const CosValue environment = features(name.base, FeatureType(entry.value), client_data);
    if (!FeatureMatches(environment, name.prefix, entry.value)) return false;
  }
  return true;
}

}  // namespace

FeatureName ParseFeatureName(std::string_view key) {
  // Both prefixes are four characters long, so one length test serves both: "min-width" gives the
  // base "width", while a bare "min-" is an exact name.
  if (key.size() > kMinPrefix.size()) {
    if (key.starts_with(kMinPrefix)) return {kPDMediaFeatureMin, Intern(key.substr(4))};
    if (key.starts_with(kMaxPrefix)) return {kPDMediaFeatureMax, Intern(key.substr(4))};
  }
  return {kPDMediaFeatureExact, Intern(key)};
}

std::optional<KSAtom> FormFeatureName(uint32_t prefix, KSAtom base) {
  switch (prefix) {
    case kPDMediaFeatureExact:
      return base;
    case kPDMediaFeatureMin:
    case kPDMediaFeatureMax: {
      String key(prefix == kPDMediaFeatureMin ? kMinPrefix : kMaxPrefix);
      key += KSAtomGetString(base);
      return Intern(key);
    }
    default:
      Expect(false, "false");
      return std::nullopt;
  }
}

CosType FeatureType(CosValue value) {
  const CosType type = value.Type();
  return type >= kCosInteger && type <= kCosName ? type : kCosNull;
}

bool FeatureMatches(CosValue environment, uint32_t prefix, CosValue value) {
  const CosType type = FeatureType(value);
  // Types must agree before values are compared, so an integer 600 does not match a real 600.0.
  if (FeatureType(environment) != type) return false;
  switch (type) {
    case kCosInteger:
      return Compare(environment.AsInt64().value_or(0), prefix, value.AsInt64().value_or(0));
    case kCosReal:
      return Compare(static_cast<float>(environment.AsNumber().value_or(0)), prefix,
                     static_cast<float>(value.AsNumber().value_or(0)));
    // Booleans and names have no order here, so the prefix is ignored and only equality counts.
    case kCosBoolean:
      return environment.AsBool() == value.AsBool();
    case kCosName:
      return environment.AsCosName() == value.AsCosName();
    // Two strings, say, both have the type code kCosNull and so get past the type test to here.
    default:
      Expect(false, "false");
      return false;
  }
}

// An array gives the union of its names, and an unknown name adds no bit; an empty array therefore
// means no media, unlike a missing entry.
uint32_t ReadMediaTypes(CosValue entry) {
  if (entry.IsName()) return MediaTypeOfName(entry);
  if (!entry.IsArray()) return kPDMediaAll;
  uint32_t mask = 0;
  for (const CosValue name : CosArray(entry)) mask |= MediaTypeOfName(name);
  return mask;
}

CosValue MediaTypeEntry(CosDoc doc, uint32_t mask) {
  switch (mask) {
    case 0:
      return {};
    case kPDMediaPrint:
    case kPDMediaScreen:
    case kPDMediaSpeech:
    case kPDMediaAll:
      return CosValue::Name(SingleMediaTypeName(mask));
    default: {
      const CosArray names = CosArray::New(doc);
      for (const uint32_t bit : {kPDMediaPrint, kPDMediaScreen, kPDMediaSpeech}) {
        if (mask & bit) names.Append(CosValue::Name(SingleMediaTypeName(bit)));
      }
      return names;
    }
  }
}

}  // namespace zolf::dynamic_view

using namespace zolf;
using namespace zolf::dynamic_view;

// A query that is no dictionary keeps the mask 0, so HasMediaType is false for any mask.
_t_PDMediaQuery::_t_PDMediaQuery(PDAlt alt, CosValue dict) : alt(alt), dict(dict) {
  if (dict.IsDict()) media_types = ReadMediaTypes(CosDict(dict).Get(K().media_type));
}

_t_PDMediaQuery::_t_PDMediaQuery(PDAlt alt, CosDoc doc, uint32_t media_types)
    : alt(alt), media_types(media_types) {
  const CosDict made = CosDict::New(doc);
  made.PutName(K().type, K().media_query);
  made.Put(K().media_type, MediaTypeEntry(doc, media_types));
  dict = made;
}

bool _t_PDMediaQuery::FeaturesMatch(PDMediaFeatureProc features, void* client_data) const {
  const CosArray sets = CosDict(dict).FindArray(K().features);
  // Without feature sets the query asks nothing of the environment.
  if (sets.empty()) return true;
  for (const CosValue set : sets) {
    // A member that is no dictionary is passed over and cannot make the query match.
    if (set.IsDict() && FeatureSetMatches(CosDict(set), features, client_data)) return true;
  }
  return false;
}
