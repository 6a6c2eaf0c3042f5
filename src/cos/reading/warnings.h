// The tolerable faults that reading and saving report to the external warning handlers.
#pragma once

#include "zolf/cos.h"

namespace zolf {

enum class HeaderWarning { kBadMajorVersion = 5, kBadMinorVersion = 6 };

enum class StructureWarning {
  kNegativeOffset = 1,
  kTableNotFromZero = 2,
  kEmptyTable = 3,
  kKeyShortened = 4,
  kVersionReplaced = 5,
  kObjectZeroInUse = 8,
};

void Warn(CosDoc doc, HeaderWarning warning);
void Warn(CosDoc doc, StructureWarning warning);

}  // namespace zolf
