// Halftone dictionaries (ISO 32000-1, 10.5.5).

#include "render/resources/entries.h"
#include "render/resources/functions.h"
#include "render/resources/resource_cache.h"
#include "runtime/atoms.h"
#include "runtime/error.h"

namespace zolf {
namespace {

using vexel::Halftone;

enum HalftoneType : int32_t {
  kSpot = 1,
  kByColorant = 5,
  kThresholds = 6,
  kAngledThresholds = 10,
  kWideThresholds = 16,
};

// A frequency of zero is accepted and a negative one is out of range, with a different error from
// a missing entry. AccurateScreens counts as false when it is absent.
vexel::SpotScreen ReadSpotScreen(PDDoc doc, CosDict dict) {
  const std::optional<double> frequency = dict.FindNumber(atoms::Frequency);
  const std::optional<double> angle = dict.FindNumber(atoms::Angle);
  Require(frequency && angle, kErrBadHalftone);
  Require(*frequency >= 0, kErrValueOutOfRange);
  return {static_cast<float>(*frequency), static_cast<float>(*angle),
          AcquireFunction(doc, dict.Get(atoms::SpotFunction)),
          dict.FindBool(atoms::AccurateScreens) == true};
}

vexel::ColorantScreens ReadColorantScreens(PDDoc doc, CosDict dict) {
  vexel::ColorantScreens screens;
  for (const auto& [key, value] : dict.Entries()) {
    // Apart from these three keys, every entry is taken as a colorant's halftone, so a further key
    // with another meaning has to be added here.
    if (key == atoms::Type || key == atoms::HalftoneType || key == atoms::HalftoneName) continue;
    Ref<const Halftone> halftone = AcquireHalftone(doc, value);
    // Screens by colorant may not be nested. The type is known only once the inner halftone has
    // been acquired, so the test follows that.
    Require(halftone->type() != kByColorant, kErrWrongOperandType);
    if (key == atoms::Default) {
      screens.fallback = std::move(halftone);
    } else {
      screens.entries.push_back({String(key.Text()), std::move(halftone)});
    }
  }
  return screens;
}

vexel::ThresholdScreen ReadThresholds(CosStream stream, int type) {
  Require(stream, kErrBadHalftone);
  // A missing dimension reads as 0, without an error at this point.
  const auto size = [&](CosKey key) {
    return stream.Has(key) ? CosNonNegIntegerValue(stream.Get(key)) : 0;
  };
  // Type 10 gives the sides of two squares in place of a width and height. Only type 16 has a
  // second rectangle; for the others its sides are 0.
  const bool is_angled = type == kAngledThresholds, is_wide = type == kWideThresholds;
  return {type,
          size(is_angled ? "Xsquare" : "Width"),
          size(is_angled ? "Ysquare" : "Height"),
          is_wide ? size("Width2") : 0,
          is_wide ? size("Height2") : 0,
          ReadResourceData(stream)};
}

Halftone::Screen ReadScreen(PDDoc doc, CosDict dict, int type) {
  if (type == kSpot) return ReadSpotScreen(doc, dict);
  if (type == kByColorant) return ReadColorantScreens(doc, dict);
  Require(type == kThresholds || type == kAngledThresholds || type == kWideThresholds,
          kErrWrongOperandType);
  return ReadThresholds(dict, type);
}

Ref<const Halftone> ReadHalftone(PDDoc doc, CosDict dict) {
  const std::optional<std::string_view> name = dict.FindString(atoms::HalftoneName);
  const std::optional<int32_t> type = dict.FindInt(atoms::HalftoneType);
  // Without a type the object must at least have a name or be the name Default itself; it then
  // gets an empty spot screen and no transfer function.
  if (!type) {
    Require(name || dict.IsName(atoms::Default), kErrBadHalftone);
    return Halftone::Make(vexel::SpotScreen(), nullptr, name.value_or(""));
  }
  // A null transfer function stands both for a missing entry and for an identity.
  const CosValue transfer = dict.Get(atoms::TransferFunction);
  return Halftone::Make(ReadScreen(doc, dict, *type),
                        transfer ? AcquireTransferFunction(doc, transfer) : nullptr,
                        name.value_or(""));
}

}  // namespace

// AcquireHalftone and ReadColorantScreens call each other, so each colorant's halftone passes
// through the cache under its own object.
Ref<const Halftone> AcquireHalftone(PDDoc doc, CosValue object) {
  return ResCache::Acquire<Halftone>(doc, ResourceKind::kHalftone, object, [&] {
    Ref<const Halftone> halftone = ReadHalftone(doc, object);
    Require(halftone, kErrBadHalftone);
    return halftone;
  });
}

}  // namespace zolf
