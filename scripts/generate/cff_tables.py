#!/usr/bin/env python3
"""Writes src/fontkit/generated/cff_tables.inc: the Compact Font Format's standard strings, its
predefined charsets and its Standard and Expert encodings (Technical Note #5176,
appendices A to C).

Run it from the top of the tree with Debian's python3; it needs python3-fonttools, which has the
strings, the charsets and the Standard encoding. The Expert encoding is written out below.
"""

import pathlib

from fontTools import cffLib
from fontTools.encodings.StandardEncoding import StandardEncoding

OUTPUT = pathlib.Path("src/fontkit/generated/cff_tables.inc")

# Technical Note #5176, appendix B: a number sets the code of the name that follows it.
EXPERT_ENCODING = """
32 space exclamsmall Hungarumlautsmall 36 dollaroldstyle dollarsuperior ampersandsmall Acutesmall
parenleftsuperior parenrightsuperior twodotenleader onedotenleader comma hyphen period fraction
zerooldstyle oneoldstyle twooldstyle threeoldstyle fouroldstyle fiveoldstyle sixoldstyle
sevenoldstyle eightoldstyle nineoldstyle colon semicolon commasuperior threequartersemdash
periodsuperior questionsmall 65 asuperior bsuperior centsuperior dsuperior esuperior 73 isuperior
76 lsuperior msuperior nsuperior osuperior 82 rsuperior ssuperior tsuperior 86 ff fi fl ffi ffl
parenleftinferior 93 parenrightinferior Circumflexsmall hyphensuperior Gravesmall Asmall Bsmall
Csmall Dsmall Esmall Fsmall Gsmall Hsmall Ismall Jsmall Ksmall Lsmall Msmall Nsmall Osmall Psmall
Qsmall Rsmall Ssmall Tsmall Usmall Vsmall Wsmall Xsmall Ysmall Zsmall colonmonetary onefitted
rupiah Tildesmall 161 exclamdownsmall centoldstyle Lslashsmall 166 Scaronsmall Zcaronsmall
Dieresissmall Brevesmall Caronsmall 172 Dotaccentsmall 175 Macronsmall 178 figuredash
hypheninferior 182 Ogoneksmall Ringsmall Cedillasmall 188 onequarter onehalf threequarters
questiondownsmall oneeighth threeeighths fiveeighths seveneighths onethird twothirds 200
zerosuperior onesuperior twosuperior threesuperior foursuperior fivesuperior sixsuperior
sevensuperior eightsuperior ninesuperior zeroinferior oneinferior twoinferior threeinferior
fourinferior fiveinferior sixinferior seveninferior eightinferior nineinferior centinferior
dollarinferior periodinferior commainferior Agravesmall Aacutesmall Acircumflexsmall Atildesmall
Adieresissmall Aringsmall AEsmall Ccedillasmall Egravesmall Eacutesmall Ecircumflexsmall
Edieresissmall Igravesmall Iacutesmall Icircumflexsmall Idieresissmall Ethsmall Ntildesmall
Ogravesmall Oacutesmall Ocircumflexsmall Otildesmall Odieresissmall OEsmall Oslashsmall
Ugravesmall Uacutesmall Ucircumflexsmall Udieresissmall Yacutesmall Thornsmall Ydieresissmall
"""


def expert_encoding():
    codes = [".notdef"] * 256
    code = 0
    for word in EXPERT_ENCODING.split():
        if word.isdigit():
            code = int(word)
        else:
            codes[code] = word
            code += 1
    assert code == 256
    return codes


def sids(names):
    index = {name: sid for sid, name in enumerate(cffLib.cffStandardStrings)}
    return [index[name] for name in names]


def table(kind, name, values, per_line=16):
    lines = [f"inline constexpr {kind} {name}[{len(values)}] = {{"]
    for i in range(0, len(values), per_line):
        lines.append("    " + ", ".join(str(v) for v in values[i:i + per_line]) + ",")
    return "\n".join(lines + ["};", ""])


def main():
    strings = cffLib.cffStandardStrings
    assert len(strings) == 391
    out = ["// Written by scripts/generate/cff_tables.py; do not edit.", ""]
    out.append(f"inline constexpr const char* kCffStandardStrings[{len(strings)}] = {{")
    out += [f'    "{s}",' for s in strings]
    out += ["};", ""]
    out.append(table("uint16_t", "kCffExpertCharset", sids(cffLib.cffIExpertStrings)))
    out.append(table("uint16_t", "kCffExpertSubsetCharset", sids(cffLib.cffExpertSubsetStrings)))
    out.append(table("uint16_t", "kCffStandardEncoding", sids(StandardEncoding)))
    out.append(table("uint16_t", "kCffExpertEncoding", sids(expert_encoding())))
    OUTPUT.parent.mkdir(exist_ok=True)
    OUTPUT.write_text("\n".join(out))


main()
