#!/usr/bin/env python3
"""Turn the list of predefined atoms into C++ constants and a ready-made hash table.

usage: atoms.py LIST FORMAT_NAMES OUTPUT_FOLDER (the build runs this)

A line "= kName" of the list stands for the string that FORMAT_NAMES (runtime/format_names.h) gives
kName, which is spelled only there; its constant is atoms::kName.
"""
import re
import sys
from pathlib import Path

LAST_PREDEFINED = 3571
TABLE_SLOTS = 8192

# Keywords and common macros; their constants get a trailing underscore.
RESERVED = set("""alignas and asm auto bitand bitor bool break case catch char class compl const
    continue default delete do double else enum errno explicit export extern false float for friend
    goto if inline int linux long namespace new not operator or private protected public register
    return short signed sizeof static stderr stdin stdout struct switch template this throw true try
    typedef typename union unix unsigned using virtual void volatile while xor
    EOF FALSE FAR INFINITY NAN NULL TRUE""".split())


def read_format_names(path):
    """The strings of format_names.h by their constants."""
    return dict(re.findall(r'inline constexpr char (k\w+)\[\] = "([^"\\]*)";', path.read_text()))


def read_names(path, format_names):
    """The names in order of their numbers, with fillers where the list gives none, and the
    constants of the names that stand in format_names.h."""
    names, constants, number = {}, {}, 0
    for line in path.read_text().splitlines():
        if line and not line.startswith("#"):
            pinned = re.fullmatch(r"(\d+): (.+)", line)
            number = int(pinned[1]) if pinned else number + 1
            name = pinned[2] if pinned else line
            if number in names or number > LAST_PREDEFINED:
                sys.exit(f"{path}: no room for {line!r}")
            if name.startswith("= "):
                constants[number] = name[2:]
                if constants[number] not in format_names:
                    sys.exit(f"{path}: format_names.h has no {constants[number]}")
                name = format_names[constants[number]]
            names[number] = name
    if len(set(names.values())) != len(names):
        sys.exit(f"{path}: a name occurs twice")
    return names, constants


def identifier(name):
    text = re.sub(r"\W", "_", name)
    return ("_" if text[0].isdigit() else "") + text + ("_" if text in RESERVED else "")


def fnv1a(name):
    value = 2166136261
    for byte in name.encode():
        value = ((value ^ byte) * 16777619) & 0xFFFFFFFF
    return value


def table(names):
    pool = [""] + [names.get(n, f"Reserved{n}") for n in range(1, LAST_PREDEFINED + 1)]
    offsets, slots = [0], [0] * TABLE_SLOTS
    for number, name in enumerate(pool):
        offsets.append(offsets[-1] + len(name) + 1)
        slot = fnv1a(name) % TABLE_SLOTS
        while slots[slot]:
            slot = (slot + 1) % TABLE_SLOTS
        slots[slot] = number
    text = "\n".join(f'"{name}\\0"' for name in pool)
    return (f"constexpr char kNamePool[] =\n{text};\n"
            f"constexpr uint16_t kNameOffsets[] = {{{','.join(map(str, offsets))}}};\n"
            f"constexpr uint16_t kPredefinedSlots[] = {{{','.join(map(str, slots))}}};\n")


names, constants = read_names(Path(sys.argv[1]), read_format_names(Path(sys.argv[2])))
folder = Path(sys.argv[3])
folder.mkdir(parents=True, exist_ok=True)
(folder / "atom_table.inc").write_text(table(names))
# A name whose constant would be an identifier that C++ reserves ("$On" as _On) gets none.
constants.update((n, identifier(name)) for n, name in names.items() if n not in constants)
(folder / "atom_constants.inc").write_text("".join(
    f"inline constexpr KSAtom {constant} = {n};\n" for n, constant in sorted(constants.items())
    if not re.match(r"_[A-Z]|.*__", constant)))
