// In-RIP separations and trapping: what the job's "Color" and "PostScript" "Trapping" ask of a
// PostScript device, and each sheet's trap zones.
#pragma once

#include "graphics/model/geometry.h"
#include "graphics/print/print_values.h"
#include "runtime/containers.h"

namespace zolf::vexel {

// The job's set-up for a device that separates and traps: "Separations" with the inks'
// "SeparationColorNames" and "SeparationOrder" and their inks' screens when the "SeparationMode"
// is "InRIP", "Trapping"
// with each ink's "TrappingDetails" and the named trap parameter sets of the "StyleList" when the
// trapping "Type" is "InRIP". Empty when the job asks for neither. A device that cannot does not
// fail the job.
String InRipSetup(const ValueDict& job);

// The spot inks that print on another spot's plate, from the job's "PostScript"
// "SpotColorAliases": each ink's name with the colorant of its alias's space.
Vector<std::pair<String, String>> SpotAliases(const ValueDict& job);

// For a job that the device separates, the plates of the sheet whose page parameters list
// "Color" "UnusedInks": the job's order without those inks. Empty otherwise.
String InRipPageInks(const ValueDict& job, const ValueDict* page);

// The sheet's "TrapZones" as trap zones of the device, each with its style's parameters, the
// page's region mapped onto `page_area` of the sheet. Empty unless the job traps in the RIP.
String TrapZoneSetup(const ValueDict& job, const ValueDict* page, const Rect& page_area);

}  // namespace zolf::vexel
