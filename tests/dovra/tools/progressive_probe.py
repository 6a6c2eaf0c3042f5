#!/usr/bin/python3
"""Prints what a model file's progressive-mesh continuations hold, resolution update by update,
as far as the reading below follows them. The run time skips these continuations; this probe is
where a reading of their grammar is tried out before the run time takes it.

Every update prints its bit range, split position, new colours, new faces, the stay-or-move
reads of the faces at the split position, the new faces' colour choices and the new position.
The probe stops at the first value the reading cannot place (an index past its list, a choice
it does not know, a face fan it cannot walk) and says where, so that the next reading can start
from that bit.

What the reading holds (checked on a model as a common mesh editor writes it, whose twelve
updates build an L prism: the first eight give eight of its corners, and the meshes they build
agree with the L through the sixth update, see below):
- split position: static context over the positions so far (plain after a free escape when
  there are none); colour, specular and texture coordinate counts U16 in their own adaptive
  contexts; colours as a sign byte and four magnitudes, each in its own adaptive context; face
  count U32.
- each new face: shading U32, orientation U8 (1: split, new, third; 2: new, split, third),
  third-position type U8 (1: local, an adaptive index into the split position's neighbours in
  the order they first appear among its faces, new faces of this update included, the split and
  new positions left out; 2: global, a static index over the positions).
- stay or move for each face at the split position (0 moves it to the new position, 1 keeps it),
  then one read per moved face and per face that shares no edge with a new face (value 2 each).
  Faces are read moving faces first (walking the fan from the first new face's third position),
  then the staying faces next to a new face, then the rest; a face's context is its side as the
  new faces' orientation shows it (moving, staying), and for a face next to no new face the
  counts of its already read neighbours that moved and stayed. This holds through the eighth
  update of that model; the ninth reads, in its first three values, a moving face, a face in the
  context of a staying face next to no new face, and a moving face in a context not used before.
- each new face's colours: a U8 of corners that take no colour of their own (bit k for corner
  k), then for every other corner a U8 choice (3: a new colour) and its index U32.
- new position: a sign byte (bit 0 x, 1 y, 2 z negative) and three magnitudes, each in its own
  adaptive context, added to the split position after inverse quantisation.

Given a second model whose whole mesh is the same shape (the same mesh written without
continuations), the probe also checks each mesh met on the way against it: a progressive mesh
is its whole mesh with positions merged in the reverse order of the splits, so the mesh after
each update must be the whole mesh with every position not yet split off replaced by the one it
comes from. For the first update that fails, it lists the third positions and moved faces that
would have passed. On the L prism the reading above builds such meshes through the sixth
update and fails at the seventh (update 6): its bits are read to the end, but the local third
positions must be (1, 2) with faces 0 and 4 moved, or (5, 2) with 0, 4 and 6 moved, where the
neighbour list gives (4, 0).

usage: progressive_probe.py MODEL.u3d [WHOLE.u3d]
"""

import itertools
import struct
import sys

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


def directed(face, a, b):
    return any(face[i] == a and face[(i + 1) % 3] == b for i in range(3))


def neighbours(faces, around, split, index):
    """The faces at the split position that share an edge at it with face `index`."""
    others = [p for p in faces[index] if p != split]
    return [j for j in around if j != index and any(p in faces[j] for p in others)]


def stay_or_move(reader, faces, around, split, new_faces):
    """Reads which faces at the split position move; returns them."""
    first, second = new_faces[0], new_faces[1] if len(new_faces) > 1 else None
    third1, third2 = first[2], second[2] if second else None
    # The first moving face shares the first new face's edge at its third position, same way round.
    edge = (split, third1) if directed(first, split, third1) else (third1, split)
    start = [i for i in around if directed(faces[i], *edge)]
    if not start:
        raise Unreadable("no face at the split position meets the first new face")
    moving, current, came = [], start[0], third1
    while current is not None and current not in moving:
        moving.append(current)
        ahead = [p for p in faces[current] if p not in (split, came)]
        if len(ahead) != 1:
            raise Unreadable(f"the fan does not go on past face {current}")
        ahead = ahead[0]
        if ahead == third2:
            break
        across = (ahead, split) if directed(faces[current], split, ahead) else (split, ahead)
        following = [i for i in around if i not in moving and directed(faces[i], *across)]
        current, came = (following[0] if following else None), ahead
    near = [i for i in around if i not in moving and (third1 in faces[i] or third2 in faces[i])]
    far = [i for i in around if i not in moving and i not in near]
    decided, moved, reads = {}, [], []
    for index in moving + near + far:
        if index in far:
            around_it = neighbours(faces, around, split, index)
            moves = sum(1 for j in around_it if decided.get(j) == 0)
            stays = sum(1 for j in around_it if decided.get(j) == 1)
            context = f"stay or move, far {moves} {stays}"
        else:
            side = "moving" if index in moving else "staying"
            context = f"stay or move, {side} side"
        value = reader.c8(context)
        if value > 1:
            raise Unreadable(f"stay or move of face {index} reads {value}")
        decided[index] = value
        reads.append(value)
        if value == 0:
            moved.append(index)
    for index in moved + far:
        value = reader.c8("moved face")
        reads.append(value)
        if value != 2:
            raise Unreadable(f"the read after the stay-or-move flags gives {value}")
    return moved, reads


def read_new_faces(reader, faces, positions, split):
    new_position, new_faces = len(positions), []
    for _ in range(reader.c32("face count")):
        reader.c32("shading")
        orientation = reader.c8("orientation")
        kind = reader.c8("third position type")
        if kind == 1:
            around = []
            for face in faces + new_faces:
                if split in face:
                    around += [p for p in face if p not in (split, new_position, *around)]
            index = reader.c32("local third position")
            if index >= len(around):
                raise Unreadable(f"local third position {index} of {len(around)}")
            third = around[index]
        elif kind == 2:
            third = reader.c32(STATIC_FULL + len(positions))
        else:
            raise Unreadable(f"third position type {kind}")
        if orientation == 1:
            new_faces.append([split, new_position, third])
        elif orientation == 2:
            new_faces.append([new_position, split, third])
        else:
            raise Unreadable(f"orientation {orientation}")
    return new_faces


def read_colour_choices(reader, new_faces, colour_limit):
    choices = []
    for _ in new_faces:
        shared = reader.c8("corner shares")
        for corner in range(3):
            if shared >> corner & 1:
                continue
            choice = reader.c8("corner choice")
            if choice != 3:
                raise Unreadable(f"corner colour choice {choice}")
            index = reader.c32("new colour index")
            if index >= colour_limit:
                raise Unreadable(f"colour index {index} of {colour_limit}")
            choices.append(index)
    return choices


def read_update(reader, positions, faces, counts, quantisation):
    """Reads one resolution update into the positions and faces; returns what it printed."""
    first_bit = reader.position
    split = reader.c32(STATIC_FULL + len(positions))
    reader.last_split = split
    if positions and split >= len(positions):
        raise Unreadable(f"split position {split} of {len(positions)}")
    new_colours = reader.c16("colour count")
    for _ in range(new_colours):
        reader.c8("colour sign")
        for k in range(4):
            reader.c32(f"colour {k}")
    if reader.c16("specular count") or reader.c16("texture coordinate count"):
        raise Unreadable("specular colours or texture coordinates in an update")
    new_faces = read_new_faces(reader, faces, positions, split)
    around = [i for i, face in enumerate(faces) if split in face]
    moved, reads = [], []
    if around and new_faces:
        moved, reads = stay_or_move(reader, faces, around, split, new_faces)
    moves_bit = reader.position
    choices = read_colour_choices(reader, new_faces, counts[3])
    sign = reader.c8("position sign")
    magnitudes = [reader.c32(f"position {k}") for k in range(3)]
    base = positions[split] if positions else (0.0, 0.0, 0.0)
    position = tuple(
        base[k] + (-1 if sign >> k & 1 else 1) * magnitudes[k] * quantisation[0]
        for k in range(3)
    )
    new_position = len(positions)
    for index in moved:
        faces[index] = [new_position if p == split else p for p in faces[index]]
    faces += new_faces
    positions.append(position)
    shown = ", ".join(f"{v:.3f}" for v in position)
    return (
        f"bits {first_bit}-{reader.position}, split {split}, {new_colours} colours,"
        f" faces {new_faces}, stay or move {reads} (moved {moved}) to bit {moves_bit},"
        f" colour indices {choices}, position ({shown})"
    )


def whole_mesh(data):
    """The first whole mesh of a model file: its positions and faces (position indices per corner)."""
    for kind, body in all_blocks(data):
        if kind != BASE_MESH_CONTINUATION:
            continue
        reader = BitReader(body)
        reader.string()
        reader.u32()
        faces, positions, normals, diffuse, specular, texcoords = (reader.u32() for _ in range(6))
        points = [tuple(reader.f32() for _ in range(3)) for _ in range(positions)]
        for _ in range(3 * normals + 4 * (diffuse + specular) + 4 * texcoords):
            reader.f32()
        corners = []
        for _ in range(faces):
            reader.c32(1)
            face = []
            for _ in range(3):
                face.append(reader.c32(STATIC_FULL + positions))
                for count in (normals, diffuse, specular):
                    if count:
                        reader.c32(STATIC_FULL + count)
                if texcoords:
                    raise Unreadable("texture coordinates in the whole mesh")
            corners.append(face)
        return points, corners
    raise Unreadable("no whole mesh in the model")


def cyclic(face):
    first = face.index(min(face))
    return tuple(face[first:] + face[:first])


class Collapse:
    """Tells whether a mesh met on the way is the whole mesh with positions merged as the updates
    split them: each position of the whole mesh becomes the one it was split from, until it is one
    of the positions the mesh has, and faces that lose a corner go (both ways round kept apart)."""

    def __init__(self, whole, positions, splits, grid):
        points, self.faces = whole
        key = lambda point: tuple(round(v / grid) for v in point)
        decoded = {key(point): index for index, point in enumerate(positions)}
        self.known = {i: decoded[key(point)] for i, point in enumerate(points) if key(point) in decoded}
        self.unknown = [i for i in range(len(points)) if i not in self.known]
        self.splits = splits

    def ancestor(self, position, count):
        while position >= count:
            position = self.splits[position]
        return position

    def holds(self, faces, count):
        wanted = sorted(cyclic(face) for face in faces)
        for merged in itertools.product(range(count), repeat=len(self.unknown)):
            place = {i: self.ancestor(p, count) for i, p in self.known.items()}
            place.update(zip(self.unknown, merged))
            left = [[place[p] for p in face] for face in self.faces]
            if sorted(cyclic(face) for face in left if len(set(face)) == 3) == wanted:
                return True
        return False


def check_against(whole, positions, history, grid, out):
    """Prints, update by update, whether the mesh read so far can become the whole mesh, and for the
    first that cannot, which third positions and moved faces would have let it."""
    splits = [split for split, _, _ in history]
    oracle = Collapse(whole, positions, splits, grid)
    for update, (split, before, after) in enumerate(history):
        count = update + 1
        if not after:
            out.write(f"  update {update}: no faces yet\n")
            continue
        if oracle.holds(after, count):
            out.write(f"  update {update}: the mesh is one the whole mesh collapses to\n")
            continue
        out.write(f"  update {update}: no collapse of the whole mesh gives this mesh\n")
        new_faces = after[len(before):]
        around = [i for i, face in enumerate(before) if split in face]
        neighbours = sorted({p for i in around for p in before[i] if p != split})
        for thirds in itertools.product(neighbours, repeat=len(new_faces)):
            made = [[thirds[k] if p not in (split, update) else p for p in face]
                    for k, face in enumerate(new_faces)]
            for size in range(len(around) + 1):
                for moved in itertools.combinations(around, size):
                    faces = [[update if p == split and i in moved else p for p in face]
                             for i, face in enumerate(before)]
                    if oracle.holds(faces + made, count):
                        out.write(f"    would hold with third positions {list(thirds)}"
                                  f" and faces {list(moved)} moved\n")
        break


def probe(data, out, whole=None):
    meshes = {}
    for kind, body in all_blocks(data):
        if kind == MESH_DECLARATION:
            name, attributes, counts, _, quantisation = declaration(body)
            meshes[name] = (attributes, counts, quantisation)
        if kind != PROGRESSIVE_CONTINUATION:
            continue
        reader = BitReader(body)
        name, chain, start, end = reader.string(), reader.u32(), reader.u32(), reader.u32()
        out.write(f"continuation of {name!r}, chain {chain}, resolutions {start} to {end},"
                  f" {len(body) * 8} bits\n")
        if name not in meshes:
            out.write("  no declaration of that name\n")
            continue
        attributes, counts, quantisation = meshes[name]
        if not attributes & 1 or counts[4] or counts[5]:
            out.write("  normals, specular colours or texture coordinates: not read here\n")
            continue
        positions, faces, history = [], [], []
        for update in range(start, end):
            try:
                before = [list(face) for face in faces]
                out.write(f"  update {update}: "
                          f"{read_update(reader, positions, faces, counts, quantisation)}\n")
                history.append((reader.last_split, before, [list(face) for face in faces]))
            except Unreadable as fault:
                out.write(f"  update {update}: stops at bit {reader.position}: {fault}\n")
                break
        if whole:
            out.write("  against the whole mesh:\n")
            check_against(whole, positions, history, quantisation[0], out)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    whole = None
    if len(sys.argv) == 3:
        with open(sys.argv[2], "rb") as f:
            whole = whole_mesh(f.read())
    probe(data, sys.stdout, whole)


if __name__ == "__main__":
    main()
