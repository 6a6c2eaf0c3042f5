// The font switches of printing, from "kestgx.ini": the first such file in the resource folders,
// its section "WinFntSvr", read by the rules of Windows INI files.
#pragma once

#include <cstdint>
#include <string_view>

namespace zolf::print {

// What GetPrivateProfileIntA answers of an INI file's text: the key's value in the first section of
// that name (names compared without regard to case), read as a whole number up to its first other
// character; 0 for a negative value; `fallback` when there is no such key.
uint32_t ProfileInt(std::string_view text, std::string_view section, std::string_view key,
                    uint32_t fallback);

// Reads "T1ToTTDisabled" and "TTToSysPrintDisabled" (0 when absent) into the thread's print font
// switches.
void PDPrintReadFontSettings();

}  // namespace zolf::print
