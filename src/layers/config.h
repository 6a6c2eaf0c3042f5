// Reading configurations (ISO 32000-1, 8.11.4.3).
#pragma once

#include "layers/properties.h"

namespace zolf {

inline bool OCConfigIsDefault(const _t_PDOCConfig& config) {
  return &config == &config.owner.default_config;
}

// Null for a default configuration that the file does not have; the second form makes it.
CosDict OCConfigGetDict(const _t_PDOCConfig& config);
CosDict OCConfigEnsureDict(const _t_PDOCConfig& config);

// /BaseState as it is written, with the standard's default, ON, for anything unknown.
PDOCConfigBaseState StatedBaseState(CosDict config);
// As a context takes it: an unknown name, or none in an alternate configuration, changes nothing.
PDOCConfigBaseState OCConfigGetBaseState(const _t_PDOCConfig& config);

// An entry that an alternate configuration takes from the default one if it has none.
CosValue OCConfigGetInherited(const _t_PDOCConfig& config, KSAtom key);

// Whether some configuration has automatic states, or anything that a user could switch.
KSBool PDDocHasAdjustableOC(PDDoc doc);
// Whether content with this membership dictionary is hidden in some configuration, or may be.
KSBool PDOCMDCanBeHidden(CosObj dict);

}  // namespace zolf
