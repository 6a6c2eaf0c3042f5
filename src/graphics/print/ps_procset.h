// The procedures that every document of the PostScript port defines in its prolog.
#pragma once

#include <string_view>

namespace zolf::vexel {

inline constexpr std::string_view kPsProcsetName = "ZolfProcs 1.0 0";

// Short names for operators, font selection, and image data read from the file as ASCII85 or
// as a counted run of binary bytes, which is read to its end after the image whatever the
// image took. ZolfFonts and ZolfSpaces live in global VM, so the fonts and colour spaces that a
// page defines outlast its save and restore.
inline constexpr std::string_view kPsProcset =
    "/ZolfDict 40 dict def ZolfDict begin\n"
    "/m /moveto load def /l /lineto load def /c /curveto load def /h /closepath load def\n"
    "/re {4 2 roll moveto 1 index 0 rlineto 0 exch rlineto neg 0 rlineto closepath} bind def\n"
    "/f /fill load def /f* /eofill load def /S /stroke load def /n /newpath load def\n"
    "/W /clip load def /W* /eoclip load def /q /gsave load def /Q /grestore load def\n"
    "/g /setgray load def /rg /setrgbcolor load def /k /setcmykcolor load def\n"
    "/cm /concat load def /w /setlinewidth load def /J /setlinecap load def\n"
    "/j /setlinejoin load def /M /setmiterlimit load def /d /setdash load def\n"
    "/ZolfLocal 64 dict def\n"
    "/Tf {ZolfFonts 1 index known {ZolfFonts} {ZolfLocal} ifelse exch get exch makefont setfont}\n"
    " bind def\n"
    "/ZBinary false def\n"
    "/ZSrc {ZBinary {currentfile exch () /SubFileDecode filter}\n"
    " {pop currentfile /ASCII85Decode filter} ifelse} bind def\n"
    "/ZIm {/ZOp exch def ZSrc /ZS exch def dup null eq {pop ZS} {ZS exch filter} ifelse\n"
    " 1 index exch /DataSource exch put ZOp ZS flushfile} bind def\n"
    "/BeginEPSF {/ZEpsState save def /dict_count countdictstack def /op_count count 1 sub def\n"
    " userdict begin /showpage {} def 0 setgray 0 setlinecap 1 setlinewidth 0 setlinejoin\n"
    " 10 setmiterlimit [] 0 setdash newpath /languagelevel where\n"
    " {pop languagelevel 1 ne {false setstrokeadjust false setoverprint} if} if} bind def\n"
    "/EndEPSF {count op_count sub {pop} repeat countdictstack dict_count sub {end} repeat\n"
    " ZEpsState restore} bind def\n"
    "end\n"
    "currentglobal true setglobal globaldict /ZolfFonts known not\n"
    " {globaldict /ZolfFonts 256 dict put} if globaldict /ZolfSpaces known not\n"
    " {globaldict /ZolfSpaces 16 dict put} if setglobal\n";

}  // namespace zolf::vexel
