#!/usr/bin/env python3
"""Writes src/values/encoding/generated/ from the Unicode character database and ICU's converters.

Needs the Debian packages unicode-data and libicu-dev.
"""

import codecs
import ctypes
import ctypes.util
import pathlib
import textwrap

UNICODE = pathlib.Path("/usr/share/unicode")
OUTPUT = pathlib.Path(__file__).resolve().parents[2] / "src/values/encoding/generated"

# In the order of their bits in a mask. The first four are the double-byte ones.
CODE_PAGES = [932, 936, 949, 950, *range(1250, 1259), 874]
# Masks that differ from what the converters say, because they count near matches too.
FIXED_MASKS = {0xA0: 0x3FF0, 0xDF: 0x195D, 0xE9: 0x1D5F, 0x141: 0x815, 0x2022: 0x3FFD,
               0x20AC: 0x3FFB, 0x2460: 0xF, 0x3042: 0xF, 0xFB01: 0x41}
# Code page 950 as Windows has it also takes the Cyrillic letters of the ETEN extension, which
# ICU's table leaves out; the HKSCS codec carries that extension.
EXTENDED_950 = ((0x400, 0x500), "big5hkscs")

# The case tables hold the letters, and their counterparts, that Unicode 1.1 had: later letters,
# and marks such as the iota subscript, keep their case, as hosts of the tables have always found.
# So do a few letters that the tables have never paired: the small capital R and the letter yr,
# the barred o, the spacing iota subscript, and the turned e, whose capital the tables give to the
# reversed e instead.
CASED_AGE = (1, 1)
CASED_RANGES = [(0x0000, 0x05FF), (0x1E00, 0x1FFF), (0x2160, 0x217F), (0x24B6, 0x24E9),
                (0xFF21, 0xFF5A)]
NO_UPPER_CASE = {0xB5, 0x3C2, 0x1DD, 0x275, 0x280, 0x1FBE}
NO_LOWER_CASE = {0x130, 0x1A6, 0x1E9E}
EXTRA_UPPER_CASE = {0x258: 0x18E}
EXTRA_LOWER_CASE = {c: c + 0x30 for c in range(0x10A0, 0x10C6)}

DECOMPOSED_RANGES = [(0x00A0, 0x06FF), (0x0900, 0x0FFF), (0x1E00, 0x24FF), (0x3000, 0x33FE),
                     (0xFB00, 0xFFEE)]
EXTRA_DECOMPOSITIONS = {0xC6: "AE", 0xDF: "\u03b2", 0xE6: "ae", 0x131: "i", 0x152: "OE",
                        0x153: "oe"}
FINAL_DECOMPOSITIONS = {0x22A: "\u00d6\u0304"}
FRACTION_SLASH = 0x2044
UNMIRRORED = {0x29F5}


def read_rows(name):
    """The fields of each BMP row of a data file, by character."""
    lines = (line.split("#")[0] for line in (UNICODE / name).read_text().splitlines())
    rows = ([field.strip() for field in line.split(";")] for line in lines if line.strip())
    return {int(row[0], 16): row for row in rows if len(row[0]) == 4}


def in_ranges(c, ranges):
    return any(first <= c <= last for first, last in ranges)


def ages():
    """The version of Unicode that assigned each BMP character, as a tuple."""
    found = {}
    for line in (UNICODE / "DerivedAge.txt").read_text().splitlines():
        fields = [field.strip() for field in line.split("#")[0].split(";")]
        if len(fields) < 2:
            continue
        first, _, last = fields[0].partition("..")
        version = tuple(int(part) for part in fields[1].split("."))
        for c in range(int(first, 16), min(int(last or first, 16), 0xFFFF) + 1):
            found[c] = version
    return found


def case_pairs(characters, column, left_out, assigned):
    old = lambda c: assigned.get(c, (99,)) <= CASED_AGE
    pairs = {c: int(row[column], 16) for c, row in characters.items()
             if row[column] and row[2][0] != "M" and in_ranges(c, CASED_RANGES)
             and c not in left_out}
    return {c: other for c, other in pairs.items() if old(c) and old(other)}


def decompositions(characters):
    steps = {c: [int(word, 16) for word in row[5].split() if word[0] != "<"]
             for c, row in characters.items() if row[5]}
    steps.update({c: list(map(ord, text)) for c, text in EXTRA_DECOMPOSITIONS.items()})

    def expand(c):
        if c not in steps:
            return [ord("/") if c == FRACTION_SLASH else c]
        return [unit for part in steps[c] for unit in expand(part)]

    table = {c: expand(c) for c in steps if in_ranges(c, DECOMPOSED_RANGES)}
    table.update({c: list(map(ord, text)) for c, text in FINAL_DECOMPOSITIONS.items()})
    return table


def round_trips(c, codec):
    try:
        return codecs.decode(codecs.encode(chr(c), codec), codec) == chr(c)
    except UnicodeError:
        return False


def code_page_masks():
    """For each BMP character, the code pages that convert it and read it back."""
    name = ctypes.util.find_library("icuuc")
    library = ctypes.CDLL(name)
    open_converter, from_units, to_units = (
        getattr(library, f"ucnv_{verb}_{name.split('.')[-1]}")
        for verb in ("open", "fromUChars", "toUChars"))
    open_converter.restype = ctypes.c_void_p
    status = ctypes.pointer(ctypes.c_int())
    encoded, decoded = ctypes.create_string_buffer(8), (ctypes.c_uint16 * 8)()

    masks = [0] * 0x10000
    for bit, code_page in enumerate(CODE_PAGES):
        converter = ctypes.c_void_p(open_converter(b"windows-%d" % code_page, status))
        for c in [*range(0x80, 0xD800), *range(0xF900, 0xFFFD)]:
            length = from_units(converter, encoded, 8, ctypes.byref(ctypes.c_uint16(c)), 1, status)
            if to_units(converter, decoded, 8, encoded, length, status) == 1 and decoded[0] == c:
                masks[c] |= 1 << bit
    (first, end), codec = EXTENDED_950
    for c in range(first, end):
        if round_trips(c, codec):
            masks[c] |= 1 << CODE_PAGES.index(950)
    for c, mask in FIXED_MASKS.items():
        masks[c] = mask
    return masks


def supplementary_masks():
    """Runs of supplementary characters that the extended double-byte sets give one code each.

    Code page 932's extension is JIS X 0213 and 950's is HKSCS; the others have no such characters.
    Each run is (first, count of further characters, mask), at most 256 characters long.
    """
    masks = {}
    for bit, codec in ((0x1, "shift_jis_2004"), (0x8, "big5hkscs")):
        for c in range(0x10000, 0x110000):
            if round_trips(c, codec):
                masks[c] = masks.get(c, 0) | bit
    runs = []
    for c in sorted(masks):
        last = runs[-1] if runs else None
        if last and last[0] + last[1] + 1 == c and last[2] == masks[c] and last[1] < 255:
            last[1] += 1
        else:
            runs.append([c, 0, masks[c]])
    return runs


def literal(pieces):
    """Joins the pieces into lines of a UTF-16 string literal."""
    lines = textwrap.wrap(" ".join(pieces), 110, break_long_words=False)
    return "\n".join('u"%s"' % line.replace(" ", "") for line in lines)


def pair_list(pairs):
    return textwrap.fill(" ".join("{0x%x,0x%x}," % pair for pair in sorted(pairs.items())), 100)


def write(name, text):
    (OUTPUT / name).write_text(f"// Made by scripts/generate/unicode_tables.py.\n{text}\n")


def main():
    characters = read_rows("UnicodeData.txt")
    title_case = {c for c, row in characters.items() if row[2] == "Lt"}
    assigned = ages()
    write("upper_case.inc", pair_list(case_pairs(characters, 12, NO_UPPER_CASE, assigned)
                                      | EXTRA_UPPER_CASE))
    write("lower_case.inc", pair_list(case_pairs(characters, 13, NO_LOWER_CASE | title_case,
                                                 assigned) | EXTRA_LOWER_CASE))
    write("mirrored.inc", pair_list({c: int(row[1], 16) for c, row in
                                     read_rows("BidiMirroring.txt").items() if c not in UNMIRRORED}))
    write("decompositions.inc", literal("".join("\\x%x" % unit for unit in [c, *units]) + "\\0"
                                        for c, units in sorted(decompositions(characters).items())))

    masks = code_page_masks()
    write("single_byte_masks.inc", pair_list({c: m & ~0xF for c, m in enumerate(masks) if m >> 4}))
    pages = ["".join("%x" % (m & 0xF) for m in masks[start:start + 256])
             for start in range(0, len(masks), 256)]
    distinct = list(dict.fromkeys(pages))
    write("double_byte_pages.inc",
          textwrap.fill(" ".join("%d," % distinct.index(page) for page in pages), 100))
    write("double_byte_masks.inc",
          "\n".join('"%s"' % line for line in textwrap.wrap("".join(distinct), 96)))
    write("supplementary_masks.inc",
          textwrap.fill(" ".join("{0x%x,%d,0x%x}," % tuple(run) for run in supplementary_masks()),
                        100))


if __name__ == "__main__":
    main()
