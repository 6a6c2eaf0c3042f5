#!/usr/bin/env python3
"""Check that each folder of src/ includes only from those before it in src/layers.txt, and that
only platform/ includes the operating system's headers."""
import re
import sys
from pathlib import Path

SRC = Path(__file__).resolve().parent.parent / "src"
LAYERS = (SRC / "layers.txt").read_text().split()
SYSTEM_HEADER = re.compile(r"sys/|linux/|(unistd|fcntl|dlfcn|dirent|pthread|pwd|sched|signal)\.h")


def complaints(path):
    folder = path.relative_to(SRC).parts[0]
    if folder not in LAYERS:
        yield f"{folder}/ is not in layers.txt"
        return
    for quote, header in re.findall(r'^#include (["<])(.+?)[">]', path.read_text(), re.M):
        other = header.split("/")[0]
        if quote == '"' and other in LAYERS and LAYERS.index(other) > LAYERS.index(folder):
            yield f"{folder}/ may not include {header}"
        if quote == "<" and folder != "platform" and SYSTEM_HEADER.match(header):
            yield f"only platform/ may include <{header}>"


sources = sorted(path for path in SRC.rglob("*") if path.suffix in (".h", ".cpp"))
found = [f"{path.relative_to(SRC.parent)}: {text}" for path in sources for text in complaints(path)]
sys.exit("\n".join(found) or None)
