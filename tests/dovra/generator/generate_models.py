#!/usr/bin/python3
"""Writes the model files the run time's tests draw: an L-shaped plate with view nodes, and two
overlapping squares at different depths.

Every value goes through the format's arithmetic coder: plain values in the static 8-bit
context, bytes bit-reversed, mesh indices in static contexts of their counts and face shadings
in an adaptive one. The encoder is written from the format's description of the coder, apart
from the run time's decoder.

usage: generate_models.py OUTPUT_FOLDER
"""

import os
import struct
import sys

STATIC_FULL = 0x400
MAX_RANGE = STATIC_FULL + 0x3FFF
CONTEXT8 = STATIC_FULL + 0x100
HISTOGRAM_LIMIT = 0x1FFF

FILE_HEADER = 0x00443355
MODIFIER_CHAIN = 0xFFFFFF14
GROUP_NODE, MODEL_NODE, LIGHT_NODE, VIEW_NODE = 0xFFFFFF21, 0xFFFFFF22, 0xFFFFFF23, 0xFFFFFF24
MESH_DECLARATION, BASE_MESH = 0xFFFFFF31, 0xFFFFFF3B
SHADING_MODIFIER = 0xFFFFFF45
LIGHT_RESOURCE, VIEW_RESOURCE = 0xFFFFFF51, 0xFFFFFF52
LIT_TEXTURE_SHADER, MATERIAL = 0xFFFFFF53, 0xFFFFFF54
NODE_CHAIN, MODEL_CHAIN = 0, 1
SHADING_CONTEXT = 1


def reverse_bits(byte):
    return int(f"{byte:08b}"[::-1], 2)


class BitWriter:
    """The coder: a 16-bit interval narrowed by each symbol's share of its context's total."""

    def __init__(self):
        self.bits = []
        self.low, self.high, self.underflow = 0, 0xFFFF, 0
        self.histograms = {}

    def _symbol(self, context, symbol):
        span = self.high + 1 - self.low
        histogram = None
        if context < STATIC_FULL:
            histogram = self.histograms.setdefault(context, [1])
            total = sum(histogram)
            cumulative = sum(histogram[:symbol])
            frequency = histogram[symbol]
        else:
            total, cumulative, frequency = context - STATIC_FULL, symbol - 1, 1
        self.high = self.low + span * (cumulative + frequency) // total - 1
        self.low = self.low + span * cumulative // total
        if histogram is not None:
            self._count(histogram, symbol)
        while ((self.low ^ self.high) & 0x8000) == 0:
            bit = self.high >> 15
            self.bits.append(bit)
            self.bits.extend([bit ^ 1] * self.underflow)
            self.underflow = 0
            self.low = (self.low << 1) & 0xFFFF
            self.high = ((self.high << 1) & 0xFFFF) | 1
        while (self.low & 0x4000) and not (self.high & 0x4000):
            self.low = (self.low & 0x3FFF) << 1
            self.high = ((self.high & 0x3FFF) << 1) | 0x8001
            self.underflow += 1

    @staticmethod
    def _count(histogram, symbol):
        if symbol >= len(histogram):
            histogram.extend([0] * (symbol + 1 - len(histogram)))
        histogram[symbol] += 1
        if sum(histogram) >= HISTOGRAM_LIMIT:
            histogram[:] = [f >> 1 for f in histogram]
            histogram[0] = histogram[0] or 1

    def u8(self, value):
        self._symbol(CONTEXT8, reverse_bits(value & 0xFF) + 1)

    def u16(self, value):
        self.u8(value & 0xFF)
        self.u8(value >> 8)

    def u32(self, value):
        self.u16(value & 0xFFFF)
        self.u16((value >> 16) & 0xFFFF)

    def f32(self, value):
        self.u32(struct.unpack("<I", struct.pack("<f", value))[0])

    def string(self, text):
        data = text.encode("utf-8")
        self.u16(len(data))
        for byte in data:
            self.u8(byte)

    def compressed_u32(self, context, value):
        if context == 0 or context >= MAX_RANGE:
            return self.u32(value)
        if context == STATIC_FULL:  # an empty range: escaped at no cost, then plain
            return self.u32(value)
        if context >= STATIC_FULL:
            return self._symbol(context, value + 1)
        histogram = self.histograms.setdefault(context, [1])
        if value + 1 < len(histogram) and histogram[value + 1] > 0:
            return self._symbol(context, value + 1)
        self._symbol(context, 0)
        self.u32(value)
        self._count(histogram, value + 1)

    def plain(self):
        """The bytes so far, when only plain values were written: each took exactly 8 bits."""
        assert len(self.bits) % 8 == 0 and self.underflow == 0
        out = bytearray(len(self.bits) // 8)
        for at, bit in enumerate(self.bits):
            out[at // 8] |= bit << (at % 8)
        return bytes(out)

    def finish(self):
        top = self.low >> 15
        self.bits.append(top)
        self.bits.extend([top ^ 1] * self.underflow)
        self.bits.extend((self.low >> i) & 1 for i in range(14, -1, -1))
        while len(self.bits) % 32:
            self.bits.append(0)
        out = bytearray(len(self.bits) // 8)
        for at, bit in enumerate(self.bits):
            out[at // 8] |= bit << (at % 8)
        return bytes(out)


def block(kind, data, meta=b""):
    def padded(b):
        return b + b"\0" * (-len(b) % 4)
    return struct.pack("<III", kind, len(data), len(meta)) + padded(data) + padded(meta)


def coded(write):
    w = BitWriter()
    write(w)
    return w.finish()


def chain(name, kind, modifiers):
    w = BitWriter()
    w.string(name)
    w.u32(kind)
    w.u32(0)  # no bounds
    head = w.plain()
    head += b"\0" * (-len(head) % 4)
    # The modifier count and the modifiers follow as plain bytes, from a four-byte boundary.
    body = struct.pack("<I", len(modifiers)) + b"".join(block(k, d) for k, d in modifiers)
    return block(MODIFIER_CHAIN, head + body)


def translation(x, y, z):
    return [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1]


def node_data(kind, name, parent, matrix, resource, projection=None):
    def write(w):
        w.string(name)
        w.u32(1)
        w.string(parent)
        for v in matrix:
            w.f32(v)
        if kind != GROUP_NODE:
            w.string(resource)
        if kind == MODEL_NODE:
            w.u32(3)  # front and back faces
        if kind == VIEW_NODE:
            orthographic, value = projection or (False, 34.0)
            w.u32(2 if orthographic else 0)
            w.f32(1)
            w.f32(1000)
            w.f32(value)
            for v in (1, 1, 0, 0):
                w.f32(v)
            w.u32(0)
            w.u32(0)
    return coded(write)


def model_node(name, parent, matrix, mesh, shader):
    def shading(w):
        w.string(name)
        w.u32(0)
        w.u32(1)
        w.u32(1)
        w.u32(1)
        w.string(shader)
    return chain(name, NODE_CHAIN, [(MODEL_NODE, node_data(MODEL_NODE, name, parent, matrix, mesh)),
                                    (SHADING_MODIFIER, coded(shading))])


def view_node(name, matrix, projection=None):
    return chain(name, NODE_CHAIN,
                 [(VIEW_NODE, node_data(VIEW_NODE, name, "", matrix, "View", projection))])


def shader(name, diffuse):
    def lit(w):
        w.string(name)
        w.u32(1)  # lighting on
        w.f32(0)
        for v in (0, 0, 1, 0, 0):
            w.u32(v)
        w.string(name)

    def material(w):
        w.string(name)
        w.u32(2 | 32)  # diffuse and opacity
        for colour in ((0, 0, 0), diffuse, (0, 0, 0), (0, 0, 0)):
            for v in colour:
                w.f32(v)
        w.f32(0)
        w.f32(1)
    return (chain(name, NODE_CHAIN, [(LIT_TEXTURE_SHADER, coded(lit))]) +
            chain(name, NODE_CHAIN, [(MATERIAL, coded(material))]))


def mesh(name, positions, faces):
    def declaration(w):
        w.string(name)
        w.u32(0)
        w.u32(1)  # no normals
        for count in (len(faces), len(positions), 0, 0, 0, 0):
            w.u32(count)
        for v in (1, 0, 0, 0):  # one shading without colours or layers
            w.u32(v)
        w.u32(0)
        w.u32(len(positions))
        for _ in range(3):
            w.u32(1000)
        for _ in range(8):
            w.f32(1)
        w.u32(0)  # no bones

    def base(w):
        w.string(name)
        w.u32(0)
        for count in (len(faces), len(positions), 0, 0, 0, 0):
            w.u32(count)
        for p in positions:
            for v in p:
                w.f32(v)
        for face in faces:
            w.compressed_u32(SHADING_CONTEXT, 0)
            for corner in face:
                w.compressed_u32(STATIC_FULL + len(positions), corner)
    return chain(name, MODEL_CHAIN, [(MESH_DECLARATION, coded(declaration))]) + \
        block(BASE_MESH, coded(base))


def file_header():
    def write(w):
        w.u16(0)
        w.u16(256)
        for v in (0, 0, 0, 0, 106):
            w.u32(v)
    return block(FILE_HEADER, coded(write))


# An L of three unit squares: x, y in [0, 2] without the square at x, y in [1, 2].
L_POSITIONS = [(0, 0, 0), (1, 0, 0), (2, 0, 0), (0, 1, 0), (1, 1, 0), (2, 1, 0), (0, 2, 0),
               (1, 2, 0)]
L_FACES = [(0, 1, 4), (0, 4, 3), (1, 2, 5), (1, 5, 4), (3, 4, 7), (3, 7, 6)]


def square(x, y, size, z):
    return ([(x, y, z), (x + size, y, z), (x + size, y + size, z), (x, y + size, z)],
            [(0, 1, 2), (0, 2, 3)])


def l_plate():
    """The plate in red, seen by a perspective view from above its middle and an orthographic
    one farther off."""
    return (file_header() +
            model_node("Plate", "", translation(0, 0, 0), "PlateMesh", "Red") +
            view_node("Above", translation(1, 1, 6)) +
            view_node("Flat", translation(1, 1, 20), (True, 0.3)) +
            shader("Red", (1, 0, 0)) +
            mesh("PlateMesh", L_POSITIONS, L_FACES))


def squares():
    """A red square of side 2 at z = 5 over a green one at z = 7, offset by -1, -1: the camera of
    a C2W of the identity sees the red one cover a corner of the green."""
    near, far = square(0, 0, 2, 5), square(-1, -1, 2, 7)
    return (file_header() +
            model_node("Far", "", translation(0, 0, 0), "FarMesh", "Green") +
            model_node("Near", "", translation(0, 0, 0), "NearMesh", "Red") +
            shader("Red", (1, 0, 0)) + shader("Green", (0, 1, 0)) +
            mesh("FarMesh", *far) + mesh("NearMesh", *near))


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, data in (("l_plate.u3d", l_plate()), ("squares.u3d", squares())):
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
