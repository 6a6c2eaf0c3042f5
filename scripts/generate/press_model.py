#!/usr/bin/python3
"""Writes src/color/press_model_data.h, the ink model behind the default CMYK profile.

The model is Neugebauer's: a patch of screened inks shows the sixteen solid overprints in
proportion to the area that each covers. The overprints are measured from a chart that pdftoppm
draws, so that process colours look as people are used to seeing them. The separation table is
the model's inverse under a printing profile's limits: black comes in only with a colour's gray
component, along a curve, and the four inks together stay within the press's ink limit.

Needs python3-numpy and poppler-utils. Run from the root of the repository.
"""

import itertools
import subprocess
import sys
import textwrap
from pathlib import Path

import numpy as np

OUTPUT = Path("src/color/press_model_data.h")
GRID = 9  # nodes along each axis of the separation table
PATCH = 4  # pixels along each side of a patch of the chart
TOLERANCE = 3  # levels by which the model may miss a measured tint
INK_LIMIT = 3.0  # the most ink that the press puts down, as a sum of the four tints
BLACK_START = 0.4  # the gray component at which black ink begins
BLACK_MAX = 0.9  # the black of the darkest colour
BLACK_CURVE = 1.2  # how black grows between the two
BLACK_PULL = 0.02  # how firmly black keeps to its curve against a colour's error
BALANCE_PULL = 0.05  # how firmly all four keep to the gray component's balance
LARGEST = np.array([1, 1, 1, BLACK_MAX])
OVERPRINTS = np.array(list(itertools.product((0.0, 1.0), repeat=4)))


def measure(inks):
    """The RGB levels that pdftoppm gives to each row of CMYK tints."""
    content = "".join(f"{c} {m} {y} {k} k {i * PATCH} 0 {PATCH} {PATCH} re f\n"
                      for i, (c, m, y, k) in enumerate(inks))
    width = len(inks) * PATCH
    objects = ["<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
               f"<</Type/Page/Parent 2 0 R/MediaBox[0 0 {width} {PATCH}]/Contents 4 0 R>>",
               f"<</Length {len(content)}>>stream\n{content}endstream"]
    pdf, table = "%PDF-1.4\n", "xref\n0 5\n0000000000 65535 f \n"
    for number, body in enumerate(objects, 1):
        table += f"{len(pdf):010} 00000 n \n"
        pdf += f"{number} 0 obj\n{body}\nendobj\n"
    pdf += f"{table}trailer\n<</Size 5/Root 1 0 R>>\nstartxref\n{len(pdf)}\n%%EOF\n"
    picture = subprocess.run(["pdftoppm", "-r", "72", "-"], input=pdf.encode(), check=True,
                             capture_output=True).stdout
    pixels = np.frombuffer(picture[-width * PATCH * 3:], np.uint8).reshape(PATCH, width, 3)
    return pixels[PATCH // 2, PATCH // 2::PATCH].astype(float)


def predict(solids, inks):
    """The model's RGB levels for each row of tints."""
    tints = inks[:, None, :]
    return np.where(OVERPRINTS == 1, tints, 1 - tints).prod(2) @ solids


def black_generation(gray):
    """The black that a colour gets for its gray component: none in light colours, then a curve up
    to BLACK_MAX, as a press profile with medium grey component replacement puts down."""
    share = np.clip((gray - BLACK_START) / (1 - BLACK_START), 0, 1)
    return BLACK_MAX * share**BLACK_CURVE


def limit_ink(inks):
    """Takes cyan, magenta and yellow back in proportion where the four exceed INK_LIMIT."""
    colour = inks[:, :3].sum(1, keepdims=True)
    room = np.maximum(INK_LIMIT - inks[:, 3:], 0)
    inks[:, :3] *= np.minimum(1, room / np.maximum(colour, 1e-6))
    return inks


def separate(solids, colours):
    """The tints that come nearest to each colour within the ink limit, by projected gradient
    descent, with black held near the black generation curve."""
    plain = 1 - colours / 255
    gray = plain.min(1, keepdims=True)
    black = black_generation(gray)
    wanted = np.hstack([(plain - black) / np.maximum(1 - black, 1e-6), black])
    wanted = limit_ink(np.clip(wanted, 0, 1))
    inks = wanted.copy()
    for _ in range(6000):
        shown = predict(solids, inks)
        slopes = np.stack([predict(solids, inks + step) - shown for step in np.eye(4)], 1)
        gradient = (slopes * (shown - colours)[:, None, :]).sum(2) / 255**2
        # Four inks reach most colours in many ways: the pull towards the curve chooses among them;
        # a colour that the other inks cannot reach within the limit still gets more black, up to
        # the darkest colour's. A pull on all four keeps colours beyond the limit balanced.
        gradient += BALANCE_PULL * (inks - wanted)
        gradient[:, 3] += BLACK_PULL * (inks - wanted)[:, 3]
        inks = limit_ink(np.clip(inks - 0.5 * gradient, 0, LARGEST))
    return inks


def array(name, values):
    numbers = ", ".join(str(int(round(value))) for value in values.flat) + ","
    body = textwrap.fill(numbers, 100, initial_indent="    ", subsequent_indent="    ")
    return f"inline constexpr uint8_t {name}[] = {{\n{body}\n}};"


def main():
    solids = measure(OVERPRINTS)
    tints = np.array(list(itertools.product((0.0, 0.3, 0.7, 1.0), repeat=4)))
    error = np.abs(predict(solids, tints) - measure(tints)).max()
    if error > TOLERANCE:
        sys.exit(f"the model misses a measured tint by {error:.1f} levels")
    nodes = np.array(list(itertools.product(np.linspace(0, 255, GRID), repeat=3)))
    OUTPUT.write_text(f"""\
// The ink model of the default CMYK profile. Written by scripts/generate/press_model.py.
#pragma once

#include <cstdint>

namespace zolf::kce {{

// clang-format off

// sRGB of the sixteen solid overprints; bits 3 to 0 of the row are cyan, magenta, yellow, black.
{array("kSolidOverprints", solids)}

// CMYK at the nodes of a grid over sRGB, blue varying fastest.
inline constexpr int kSeparationGrid = {GRID};
{array("kSeparations", separate(solids, nodes) * 255)}

// clang-format on

}}  // namespace zolf::kce
""")


if __name__ == "__main__":
    main()
