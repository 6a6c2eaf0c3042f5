// The print records: their defaults, and the copies a job makes of a caller's records, which read
// an older, shorter record up to its size.
#pragma once

#include "zolf/print.h"

namespace zolf::print {

// Writes the defaults into a whole settings record.
void SetDefaults(PDPrintSettings& settings);
// A separation record of size 352 at level 2, every other field 0.
void SetDefaults(PDSeparationSpec& spec);
// The defaults a job uses when its settings name no flattener parameters.
FlattenerParams DefaultFlattenerParams();

// The caller's settings over the defaults, min(size, 816) bytes, the size set to 816.
PDPrintSettings CopySettings(const PDPrintSettings& settings);
// The caller's params over zeros, min(size, 360) bytes, the size set to 360.
PDPrintParams CopyParams(const PDPrintParams& params);
// The caller's flattener parameters over zeros, min(size, 56) bytes, the size set to 56.
FlattenerParams CopyFlattenerParams(const FlattenerParams& params);
// The caller's separations over their defaults, min(size, 352) bytes, the size set to 352.
PDSeparationSpec CopySeparationSpec(const PDSeparationSpec& spec);
// A plate over zeros, min(size, 72) bytes, the size set to 72.
PDSeparationPlate CopySeparationPlate(const PDSeparationPlate& plate);

// Whether a params or settings size is one PDDocPrintPages accepts.
constexpr bool AcceptedSize(uint64_t size) { return size >= 1 && size <= kPDPrintRecordMaxSize; }

}  // namespace zolf::print
