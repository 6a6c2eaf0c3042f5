/*
 * Reports tolerated faults, with the enum's type picking the warning class by overload and its
 * value passed on as the code.
 */
#include "cos/reading/warnings.h"

#include "runtime/warnings.h"

namespace zolf {

void Warn(CosDoc doc, HeaderWarning warning) {
  KSExternalWarningReport(kKSWarningOpening, static_cast<uint32_t>(warning), doc, 0, 0, nullptr);
}

void Warn(CosDoc doc, StructureWarning warning) {
  KSExternalWarningReport(kKSWarningCrossReference, static_cast<uint32_t>(warning), doc, 0, 0,
                          nullptr);
}

}  // namespace zolf
