// How a print job manages colour: through the printer, as the source gives it, or towards an
// output profile. The choice becomes the interface's destination space, the entries of its
// colour-conversion options and the job's "PostScript" "UseDIC" and "PSLevel".
#pragma once

#include <optional>
#include <string_view>

#include "graphics/model/conversion_options.h"
#include "zolf/document.h"

namespace zolf::print {

class PrintInterface;

// `profile`, when given and not empty, names an output profile by its description. `option_a`
// and `option_b` are the custom profile's two switches; `separations` the job's. `printer` and
// `same_as_source` tell which of the two fixed names `name` is; `level` is "Level2" or "Level3".
// A job dictionary without "PostScript" raises the dictionaries' kDictGet.
void SetUpColorManagement(PrintInterface& iface, std::string_view name,
                          std::optional<std::string_view> profile, bool option_a, bool option_b,
                          bool separations, bool printer, bool same_as_source,
                          std::string_view level, PDDoc doc);
// The same, telling the two fixed names from `name` by comparing it with `printer_name` and
// `same_as_source_name`.
void SetUpColorManagementByName(PrintInterface& iface, std::string_view name,
                                std::optional<std::string_view> profile, bool option_a,
                                bool option_b, bool separations, std::string_view printer_name,
                                std::string_view same_as_source_name, std::string_view level,
                                PDDoc doc);

// Sets (policy 2) or clears the profile policy of a family below 4 in the options' profile-policy
// word, which first takes its top mark (and, when it was set, the default of 2 for the four
// families).
void SetFamilyProfilePolicy(vexel::ConversionOptionsDict& options, vexel::ColorFamily family,
                            bool set);
// The device-independent colour policy of a family below 4: four bits of that word.
void SetFamilyConversionPolicy(vexel::ConversionOptionsDict& options, vexel::ColorFamily family,
                               uint32_t policy);
// Puts a space with a profile as the default profile of its own family (gray, RGB, CMYK or Lab);
// a space without one changes nothing.
void SetDefaultSpace(vexel::ConversionOptionsDict& options,
                     const Ref<const vexel::ColorSpace>& space);
// The ink colour spaces of the job.
void SetInkColorSpaces(vexel::ConversionOptionsDict& options,
                       Vector<Ref<const vexel::ColorSpace>> spaces);

// The output space of a colour-management choice: the profile's space when a profile is given,
// else that of the profile `name` describes, else, for the printer's and the source's management,
// the CMYK working space; null when none can be had.
Ref<const vexel::ColorSpace> MakeOutputSpace(std::optional<std::string_view> profile,
                                             std::string_view name);

}  // namespace zolf::print
