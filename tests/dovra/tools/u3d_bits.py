"""The bit decoder of U3D files (ECMA-363, clause 10) and their block layout, for the tools
that read models field by field. It is the decoder as the run time has it: a 16-bit interval,
static contexts over a range and adaptive contexts of their own, halved at 0x1FFF.
"""

import struct


STATIC_FULL = 0x400
MAX_RANGE = STATIC_FULL + 0x3FFF
CONTEXT8 = STATIC_FULL + 0x100
HISTOGRAM_LIMIT = 0x1FFF
MAX_ADAPTIVE_SYMBOL = 0xFFFF

MODIFIER_CHAIN = 0xFFFFFF14
MESH_DECLARATION = 0xFFFFFF31
BASE_MESH_CONTINUATION = 0xFFFFFF3B
PROGRESSIVE_CONTINUATION = 0xFFFFFF3C


class Unreadable(Exception):
    pass


def reverse_bits(byte):
    return int(f"{byte:08b}"[::-1], 2)


class BitReader:
    """The decoder as the run time has it: a 16-bit interval, static and adaptive contexts."""

    def __init__(self, data):
        self.data, self.position, self.low, self.high, self.underflow = data, 0, 0, 0xFFFF, 0
        self.histograms = {}
        self.contexts = {}  # adaptive contexts by name, numbered as they are first used

    def context(self, name):
        return self.contexts.setdefault(name, len(self.contexts) + 1)

    def _bits(self, at, count):
        value = 0
        for i in range(at, at + count):
            byte = i // 8
            value = value << 1 | (self.data[byte] >> (i % 8) & 1 if byte < len(self.data) else 0)
        return value

    def _symbol(self, context):
        ahead = self.position + 1 + self.underflow
        code = self._bits(self.position, 1) << 15 | self._bits(ahead, 15)
        span = self.high + 1 - self.low
        adaptive = context < STATIC_FULL
        counts = self.histograms.setdefault(context, [1]) if adaptive else None
        total = sum(counts) if adaptive else context - STATIC_FULL
        if total == 0:
            return 0
        target = (total * (1 + code - self.low) - 1) // span
        if adaptive:
            symbol, below = 0, 0
            while below + counts[symbol] <= target:
                below += counts[symbol]
                symbol += 1
            frequency = counts[symbol]
        else:
            below = min(target, total - 1)
            symbol, frequency = below + 1, 1
        self.high = self.low + span * (below + frequency) // total - 1
        self.low = self.low + span * below // total
        if adaptive:
            self._add(context, symbol)
        settled = 0
        while (self.low ^ self.high) & 0x8000 == 0:
            self.low, self.high = self.low << 1 & 0xFFFF, (self.high << 1 & 0xFFFF) | 1
            settled += 1
        if settled:
            self.position += settled + self.underflow
            self.underflow = 0
        while self.low & 0x4000 and not self.high & 0x4000:
            self.low, self.high = (self.low & 0x3FFF) << 1, (self.high & 0x3FFF) << 1 | 0x8001
            self.underflow += 1
        return symbol

    def _add(self, context, symbol):
        if symbol > MAX_ADAPTIVE_SYMBOL:
            return
        counts = self.histograms.setdefault(context, [1])
        counts.extend([0] * (symbol + 1 - len(counts)))
        counts[symbol] += 1
        if sum(counts) >= HISTOGRAM_LIMIT:
            counts[:] = [c >> 1 for c in counts]
            counts[0] = max(counts[0], 1)

    def u8(self):
        return reverse_bits(self._symbol(CONTEXT8) - 1)

    def u16(self):
        return self.u8() | self.u8() << 8

    def u32(self):
        return self.u16() | self.u16() << 16

    def f32(self):
        return struct.unpack("<f", struct.pack("<I", self.u32()))[0]

    def string(self):
        return bytes(self.u8() for _ in range(self.u16())).decode("latin-1")

    def _compressed(self, context, plain):
        if isinstance(context, str):
            context = self.context(context)
        if context == 0 or context >= MAX_RANGE:
            return plain()
        symbol = self._symbol(context)
        if symbol:
            return symbol - 1
        value = plain()
        if context < STATIC_FULL:
            self._add(context, value + 1)
        return value

    def c8(self, context):
        return self._compressed(context, self.u8)

    def c16(self, context):
        return self._compressed(context, self.u16)

    def c32(self, context):
        return self._compressed(context, self.u32)


def blocks(data):
    at = 0
    while at + 12 <= len(data):
        kind, size, meta = struct.unpack_from("<III", data, at)
        yield kind, data[at + 12 : at + 12 + size]
        at += 12 + (size + 3 & ~3) + (meta + 3 & ~3)


def all_blocks(data):
    """The file's blocks with those inside modifier chains, in file order."""
    for kind, body in blocks(data):
        yield kind, body
        if kind == MODIFIER_CHAIN:
            reader = BitReader(body)
            reader.string()
            reader.u32()
            attributes = reader.u32()
            for _ in range((4 if attributes & 1 else 0) + (6 if attributes & 2 else 0)):
                reader.f32()
            at = (reader.position + 7) // 8 + 3 & ~3
            yield from blocks(body[at + 4 :])


def declaration(body):
    reader = BitReader(body)
    name = reader.string()
    reader.u32()
    attributes = reader.u32()
    counts = [reader.u32() for _ in range(6)]
    shadings = []
    for _ in range(reader.u32()):
        shading = reader.u32()
        layers = [reader.u32() for _ in range(reader.u32())]
        reader.u32()
        shadings.append((shading, layers))
    for _ in range(5):  # the resolution range and the three qualities
        reader.u32()
    quantisation = [reader.f32() for _ in range(5)]
    return name, attributes, counts, shadings, quantisation
