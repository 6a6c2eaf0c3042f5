/*
 * Reads configurations and answers whether they leave anything to switch or hide. A default
 * configuration has its dictionary looked up under /D each time, while an alternate one carries
 * its own, so the other functions go through OCConfigGetDict. The two questions about a document
 * and a membership run over all of its configurations.
 */
#include "layers/config.h"

#include <algorithm>

#include "layers/arrays.h"
#include "layers/visibility.h"

namespace zolf {
namespace {

bool HasAdjustableState(PDOCConfig config) {
  const CosDict dict = OCConfigGetDict(*config);
  if (dict.Has(atoms::AS) || OCConfigGetBaseState(*config) == kOCBaseStateOff) return true;
  const CosArray order = dict.FindArray(atoms::Order);
  if (!order) return false;
  // Groups that are off matter only with an Order, which was required above.
  if (!dict.FindArray(atoms::OFF).empty()) return true;

  CosObjSet locked;
  for (const CosValue entry : dict.FindArray(atoms::Locked)) locked.insert(entry);
  // The walk breaks off at the first array with an entry that is not locked, and a broken walk
  // means that something can be switched. An empty Order is walked to its end and gives false.
  return !ForEachNestedArray(order, [&](CosArray entries) {
    return std::all_of(entries.begin(), entries.end(),
                       [&](CosValue entry) { return locked.contains(entry); });
  });
}

}  // namespace

CosDict OCConfigGetDict(const _t_PDOCConfig& config) {
  return OCConfigIsDefault(config) ? config.owner.Dict().FindDict(atoms::D) : config.dict;
}

CosDict OCConfigEnsureDict(const _t_PDOCConfig& config) {
  return OCConfigIsDefault(config) ? config.owner.EnsureDict().EnsureDict(atoms::D) : config.dict;
}

PDOCConfigBaseState StatedBaseState(CosDict config) {
  if (config.HasName(atoms::BaseState, atoms::OFF)) return kOCBaseStateOff;
  if (config.HasName(atoms::BaseState, atoms::Unchanged)) return kOCBaseStateUnchanged;
  return kOCBaseStateOn;
}

PDOCConfigBaseState OCConfigGetBaseState(const _t_PDOCConfig& config) {
  const CosValue base = OCConfigGetDict(config).Get(atoms::BaseState);
  if (base.IsName(atoms::OFF)) return kOCBaseStateOff;
  // Without the entry a default configuration gives ON and an alternate one Unchanged. A name such
  // as /Foo gives Unchanged in both.
  const bool on = base.IsName() ? base.IsName(atoms::ON) : OCConfigIsDefault(config);
  return on ? kOCBaseStateOn : kOCBaseStateUnchanged;
}

CosValue OCConfigGetInherited(const _t_PDOCConfig& config, KSAtom key) {
  const CosValue own = OCConfigGetDict(config).Get(key);
  return own ? own : OCConfigGetDict(config.owner.default_config).Get(key);
}

KSBool PDDocHasAdjustableOC(PDDoc doc) {
  const Vector<PDOCConfig> configs = OCProperties::Of(doc).AllConfigs();
  return std::any_of(configs.begin(), configs.end(), HasAdjustableState);
}

KSBool PDOCMDCanBeHidden(CosObj dict) {
  const PDOCMD membership = PDOCMDGetFromCosObj(dict);
  if (!membership) return false;
  // An expression is not evaluated here; its presence is enough for the answer.
  if (membership->dict.FindArray(atoms::VE)) return true;
  for (const PDOCConfig config : membership->owner.AllConfigs()) {
    // Each configuration gets a fresh context, so the states of one do not reach the next.
    const AutoFreeOCContext context(
        PDOCContextNew(kOCInitFromConfig, nullptr, config, membership->owner.doc));
    if (!PDOCMDIsCurrentlyVisible(membership, context.get())) return true;
  }
  return false;
}

}  // namespace zolf
