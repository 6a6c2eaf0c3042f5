#!/usr/bin/env python3
"""Writes src/glyphs/generated/: the glyph list, the named encodings and the standard widths.

Run it from the top of the tree. It needs the packages aglfn and fonts-urw-base35.
"""

import pathlib

GLYPH_LISTS = pathlib.Path("/usr/share/aglfn")
METRICS = pathlib.Path("/usr/share/fonts/type1/urw-base35")
OUTPUT = pathlib.Path("src/glyphs/generated")

# In the order of the columns of LatinWidths in standard_fonts.cpp.
PROPORTIONAL_FACES = [
    family + style
    for family in ("NimbusRoman-", "NimbusSans-")
    for style in ("Regular", "Bold", "Italic", "BoldItalic")
]

# ISO 32000-1, D.4. A number sets the code of the name that follows it.
MAC_EXPERT = """
32 space exclamsmall Hungarumlautsmall centoldstyle dollaroldstyle dollarsuperior ampersandsmall
Acutesmall parenleftsuperior parenrightsuperior twodotenleader onedotenleader comma hyphen period
fraction zerooldstyle oneoldstyle twooldstyle threeoldstyle fouroldstyle fiveoldstyle sixoldstyle
sevenoldstyle eightoldstyle nineoldstyle colon semicolon 61 threequartersemdash 63 questionsmall
68 Ethsmall 71 onequarter onehalf threequarters oneeighth threeeighths fiveeighths seveneighths
onethird twothirds 86 ff fi fl ffi ffl parenleftinferior 93 parenrightinferior Circumflexsmall
hypheninferior Gravesmall Asmall Bsmall Csmall Dsmall Esmall Fsmall Gsmall Hsmall Ismall Jsmall
Ksmall Lsmall Msmall Nsmall Osmall Psmall Qsmall Rsmall Ssmall Tsmall Usmall Vsmall Wsmall Xsmall
Ysmall Zsmall colonmonetary onefitted rupiah Tildesmall 129 asuperior centsuperior 135 Aacutesmall
Agravesmall Acircumflexsmall Adieresissmall Atildesmall Aringsmall Ccedillasmall Eacutesmall
Egravesmall Ecircumflexsmall Edieresissmall Iacutesmall Igravesmall Icircumflexsmall Idieresissmall
Ntildesmall Oacutesmall Ogravesmall Ocircumflexsmall Odieresissmall Otildesmall Uacutesmall
Ugravesmall Ucircumflexsmall Udieresissmall 161 eightsuperior fourinferior threeinferior sixinferior
eightinferior seveninferior Scaronsmall 169 centinferior twoinferior 172 Dieresissmall
174 Caronsmall osuperior fiveinferior 178 commainferior periodinferior Yacutesmall
182 dollarinferior 185 Thornsmall 187 nineinferior zeroinferior Zcaronsmall AEsmall Oslashsmall
questiondownsmall oneinferior Lslashsmall 201 Cedillasmall 207 OEsmall figuredash hyphensuperior
214 exclamdownsmall 216 Ydieresissmall 218 onesuperior twosuperior threesuperior foursuperior
fivesuperior sixsuperior sevensuperior ninesuperior zerosuperior 228 esuperior rsuperior tsuperior
233 isuperior ssuperior dsuperior 241 lsuperior Ogoneksmall Brevesmall Macronsmall bsuperior
nsuperior msuperior commasuperior periodsuperior Dotaccentsmall Ringsmall
"""

# ISO 32000-1, D.2: where PDFDocEncoding departs from Latin-1.
PDF_DOC = """
24 breve caron circumflex dotaccent hungarumlaut ogonek ring tilde 128 bullet dagger daggerdbl
ellipsis emdash endash florin fraction guilsinglleft guilsinglright minus perthousand quotedblbase
quotedblleft quotedblright quoteleft quoteright quotesinglbase trademark fi fl Lslash OE Scaron
Ydieresis Zcaron dotlessi lslash oe scaron zcaron 160 Euro
"""

# The Latin character set of ISO 32000-1, D.2 uses these names where the list for new fonts has
# another or none.
LATIN_NAMES = {
    0xA0: "space", 0xAD: "hyphen", 0xB2: "twosuperior", 0xB3: "threesuperior", 0xB9: "onesuperior",
    0x03A9: "Omega", 0x20AC: "Euro", 0xF8FF: "apple", 0xFB01: "fi", 0xFB02: "fl",
}

# Mac OS Roman has these; MacRomanEncoding leaves them out (ISO 32000-1, table 115).
MAC_OS_ONLY = [173, 176, 178, 179, 182, 183, 184, 185, 186, 189, 195, 197, 198, 215, 240]


def read_list(name):
    lines = (GLYPH_LISTS / name).read_text().splitlines()
    return [line.split(";") for line in lines if line and not line.startswith("#")]


def read_metrics(face):
    """Gives (code, name, width) for each glyph; the code of an unencoded glyph is -1."""
    lines = (METRICS / f"{face}.afm").read_text().splitlines()
    rows = [line.split() for line in lines if line.startswith("C ")]
    return [(int(row[1]), row[7], int(row[4])) for row in rows]


def built_in_encoding(face):
    return {code: name for code, name, _ in read_metrics(face) if code >= 0}


def numbered(text):
    encoding, code = {}, 0
    for word in text.split():
        if word.isdigit():
            code = int(word)
        else:
            encoding[code] = word
            code += 1
    return encoding


def from_code_page(codec, names):
    characters = {code: bytes([code]).decode(codec, "ignore") for code in range(32, 256)}
    return {code: names[ord(c)] for code, c in characters.items() if c and ord(c) in names}


def make_encodings():
    names = {int(value, 16): name for value, name, _ in read_list("aglfn.txt")} | LATIN_NAMES
    latin1 = from_code_page("latin-1", names)
    mac_os = from_code_page("mac-roman", names) | {219: "currency"}
    mac = {code: name for code, name in mac_os.items() if code not in MAC_OS_ONLY}
    pdf_doc = {code: name for code, name in latin1.items() if code != 173} | numbered(PDF_DOC)
    symbol = built_in_encoding("StandardSymbolsPS")
    return {
        "MacRoman": mac,
        "MacExpert": numbered(MAC_EXPERT),
        "WinAnsi": from_code_page("cp1252", names),
        "Standard": built_in_encoding("NimbusSans-Regular"),
        "PDFDoc": pdf_doc,
        "Latin1": latin1,
        "Symbol": {code: name for code, name in symbol.items() if name != "apple"},
        "ZapfDingbats": built_in_encoding("D050000L"),
        "MacOSRoman": mac_os,
    }


def array(declaration, items):
    lines, line = [f"constexpr {declaration} = {{"], "   "
    for item in items:
        if len(line) + len(item) + 2 > 100:
            lines.append(line)
            line = "   "
        line += f" {item},"
    return "\n".join(lines + [line, "};", ""])


def write(name, source, arrays):
    head = f"// Generated by scripts/generate/glyph_tables.py; do not edit.\n// Source: {source}.\n"
    (OUTPUT / name).write_text("\n".join([head] + arrays))


def glyph_list(declaration, file):
    def entry(name, values):
        return '{"%s", {%s}}' % (name, ", ".join("0x" + value for value in values.split()))

    return array(declaration, [entry(*row) for row in sorted(read_list(file))])


def encoding_table(name, encoding):
    items = [f'"{encoding[code]}"' if code in encoding else "nullptr" for code in range(256)]
    return array(f"GlyphNames k{name}Names", items)


def latin_widths(encodings):
    """The glyphs of the Latin encodings, and the further Latin letters that the faces have."""
    faces = [{name: width for _, name, width in read_metrics(f)} for f in PROPORTIONAL_FACES]
    wanted = {name for name, value in read_list("glyphlist.txt") if int(value[:4], 16) < 0x250}
    for name in ("Standard", "WinAnsi", "PDFDoc", "MacOSRoman"):
        wanted |= set(encodings[name].values())
    names = sorted(name for name in wanted if all(name in face for face in faces))
    rows = ['{"%s", {%s}}' % (n, ", ".join(str(face[n]) for face in faces)) for n in names]
    return array("LatinWidths kLatinWidths[]", rows)


def widths_by_code(name, face):
    widths = {code: width for code, _, width in read_metrics(face)}
    return array(f"uint16_t k{name}Widths[256]", [str(widths.get(c, 0)) for c in range(256)])


def main():
    encodings = make_encodings()
    write("glyph_list.inc", "the package aglfn (BSD-3-Clause; see its copyright file)", [
        glyph_list("GlyphListEntry kGlyphList[]", "glyphlist.txt"),
        glyph_list("GlyphListEntry kDingbatList[]", "zapfdingbats.txt"),
    ])
    write("encodings.inc", "ISO 32000-1, Annex D",
          [encoding_table(name, encoding) for name, encoding in encodings.items()])
    write("standard_widths.inc", "the metrics files of fonts-urw-base35", [
        latin_widths(encodings),
        widths_by_code("Symbol", "StandardSymbolsPS"),
        widths_by_code("ZapfDingbats", "D050000L"),
    ])


main()
