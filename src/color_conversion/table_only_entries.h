// Functions of the colour interface that plug-ins reach through the colour table alone: the
// library does not export them.
#pragma once

#include "zolf/color.h"

namespace zolf::color_interface {

// The preset's file and name as new strings; either out pointer may be null.
KCResult KCPresetListItemFileAndNameU(KCEPresetList list, uint32_t index, KCEString* file,
                                      KCEString* name);
// KCLoadSettings with a path of UTF-16 units ending in a 0.
KCResult KCLoadSettingsU(KCESettings settings, const uint16_t* file);
// KCMonitorProfile for a display named by UTF-16 units; `display` is not read.
KCResult KCMonitorProfileN(KCEProfile* profile, const uint16_t* display);
// The switch that new transforms take for black-point compensation, shared by the process and
// on at first. Drawing and conversion of documents take theirs from the colour settings.
KCResult KCGetBlackPointCompensationOption(uint32_t* value);
KCResult KCSetBlackPointCompensationOption(uint32_t value);

}  // namespace zolf::color_interface
