#!/usr/bin/python3
"""Reads a model file's progressive-mesh continuations field by field and builds the mesh that
their resolution updates make; given the same model written whole (its mesh in a base mesh), it
checks the result against it. This is the reading the run time is to take.

A resolution update adds one position by splitting it off a position the mesh has, the split
position. In read order (every context adaptive and of its own unless it says static):

- split position: U32, static context over the positions so far (none at first: plain).
- new diffuse colours: a U16 count, then for each a U8 sign byte (bit k: the k-th magnitude
  read negative) and four U32 magnitudes, blue, green, red and alpha, each in its own context
  (the common writer's order: the same model written whole, red first in its base mesh, reads
  blue when they are taken red first); a colour is the colour at the split position (zero where
  it has none) plus the magnitudes times the diffuse inverse quantisation. Specular colours and texture coordinates: a U16 count each, read the
  same way; this tool stops on any.
- new faces: a U32 count, then for each a U32 shading number, a U8 orientation (1: split, new,
  third position; 2: new, split, third), a U8 third-position type and the third position:
  type 1 a U32 index into the local list, type 2 a U32 in the static context over the positions
  so far (the new one not yet counted). The local list is every position that shares a face
  with the split position, the faces of the mesh before the update and the new faces read
  before this one, the split and new positions left out, in descending position order.
- stay or move: the faces at the split position (the mesh before the update) in descending face
  order, faces numbered as they were made (base faces, then each update's new faces). One U8 a
  face, 1 when it moves to the new position, 0 when it stays, in one of five contexts:
  a face with the edge between the split position and a new face's third position, the same
  way round as in that new face, reads in the moving-side context (it moves); the other way
  round, in the staying-side context (it stays). Any other face reads in the context that its
  faces read so far in this update say, a face being next to another that shares an edge at the
  split position with it: all of them moved, all stayed, or none read yet. (Neighbours that
  disagree do not occur in the models met; this tool takes the none-read context then.)
- moved faces' colours: one U8 per moved face, ascending: 2 keeps the colour of its corner
  that moves. Other values stop this tool.
- new faces' colours: for each new face a U8 of corners that repeat a colour (bit k for corner
  k: the colour that position has in the newest face using it, else the update's first new
  colour; with neither, the update is damaged), then for every other corner a U8 index type and a U32 index; type 3, an index over
  all colours, is the one met.
- new position: a U8 sign byte (bit k: axis k negative) and three U32 magnitudes, each in its
  own context, times the position inverse quantisation, added to the split position.
- new normals follow when the declaration does not exclude normals; the models met exclude
  them and this tool stops on a mesh that has them.

usage: resolution_updates.py MODEL.u3d [WHOLE.u3d]
"""

import sys

from u3d_bits import (BASE_MESH_CONTINUATION, MESH_DECLARATION,
                               PROGRESSIVE_CONTINUATION, STATIC_FULL, BitReader, Unreadable,
                               all_blocks, declaration)

MOVES, STAYS = 1, 0
KEEP_MOVED_COLOUR = 2
GLOBAL_COLOUR_INDEX = 3


class Mesh:
    """Positions, colours and faces; a face's corners each hold a position and a colour index."""

    def __init__(self):
        self.positions, self.colours, self.faces, self.colour_of = [], [], [], []

    def faces_at(self, position):
        return [i for i, face in enumerate(self.faces) if position in face]

    def colour_at(self, position):
        """The colour that a position has in the newest face using it, or None."""
        for face, colours in zip(reversed(self.faces), reversed(self.colour_of)):
            if position in face:
                return colours[face.index(position)]
        return None


def read_vector(reader, name, count):
    sign = reader.c8(f"{name} sign")
    return [(-1 if sign >> k & 1 else 1) * reader.c32(f"{name} {k}") for k in range(count)]


def read_new_colours(reader, mesh, split, scale):
    count = reader.c16("diffuse colour count")
    at_split = mesh.colour_at(split)
    base = mesh.colours[at_split] if at_split is not None else (0.0,) * 4
    for _ in range(count):
        blue, green, red, alpha = read_vector(reader, "colour", 4)
        step = (red, green, blue, alpha)
        mesh.colours.append(tuple(b + d * scale for b, d in zip(base, step)))
    if reader.c16("specular colour count") or reader.c16("texture coordinate count"):
        raise Unreadable("specular colours or texture coordinates in an update")
    return count


def local_thirds(faces, split, new_position):
    around = {p for face in faces if split in face for p in face}
    return sorted(around - {split, new_position}, reverse=True)


def read_new_faces(reader, mesh, split):
    new_position, new_faces = len(mesh.positions), []
    for _ in range(reader.c32("face count")):
        reader.c32("shading")
        orientation = reader.c8("orientation")
        kind = reader.c8("third position type")
        if kind == 1:
            thirds = local_thirds(mesh.faces + new_faces, split, new_position)
            index = reader.c32("local third position")
            if index >= len(thirds):
                raise Unreadable(f"local third position {index} of {len(thirds)}")
            third = thirds[index]
        elif kind == 2:
            third = reader.c32(STATIC_FULL + len(mesh.positions))
            if third >= len(mesh.positions):
                raise Unreadable(f"third position {third} of {len(mesh.positions)}")
        else:
            raise Unreadable(f"third position type {kind}")
        if orientation not in (1, 2):
            raise Unreadable(f"orientation {orientation}")
        first, second = (split, new_position) if orientation == 1 else (new_position, split)
        new_faces.append([first, second, third])
    return new_faces


def has_edge(face, a, b):
    return any(face[i] == a and face[(i + 1) % 3] == b for i in range(3))


def sides_of_new_faces(mesh, around, split, new_faces):
    """The faces at the split position that share an edge with a new face: moves or stays."""
    side = {}
    for face in new_faces:
        third = face[2]
        edge = (split, third) if has_edge(face, split, third) else (third, split)
        for i in around:
            if has_edge(mesh.faces[i], *edge):
                side[i] = MOVES
            elif has_edge(mesh.faces[i], edge[1], edge[0]):
                side[i] = STAYS
    return side


def stay_or_move_context(mesh, around, split, index, side, read):
    if index in side:
        return "stay or move, moving side" if side[index] == MOVES else "stay or move, staying side"
    others = set(mesh.faces[index]) - {split}
    fates = {read[j] for j in around if j in read and others & set(mesh.faces[j])}
    if fates == {MOVES}:
        return "stay or move, neighbours moved"
    if fates == {STAYS}:
        return "stay or move, neighbours stayed"
    return "stay or move, no neighbour read"


def read_stay_or_move(reader, mesh, split, new_faces):
    around = mesh.faces_at(split)
    if not around or not new_faces:
        return [], []
    side, read = sides_of_new_faces(mesh, around, split, new_faces), {}
    for index in sorted(around, reverse=True):
        value = reader.c8(stay_or_move_context(mesh, around, split, index, side, read))
        if value not in (MOVES, STAYS) or side.get(index, value) != value:
            raise Unreadable(f"stay or move of face {index} reads {value}")
        read[index] = value
    moved = [i for i in around if read[i] == MOVES]
    for index in moved:
        value = reader.c8("moved face colour")
        if value != KEEP_MOVED_COLOUR:
            raise Unreadable(f"moved face {index} colour reads {value}")
    return moved, [read[i] for i in sorted(around, reverse=True)]


def read_new_face_colours(reader, mesh, new_faces, first_new_colour):
    choices = []
    for face in new_faces:
        repeats = reader.c8("colour repeats")
        corners = []
        for corner in range(3):
            if repeats >> corner & 1:
                known = mesh.colour_at(face[corner])
                if known is None and first_new_colour >= len(mesh.colours):
                    raise Unreadable(f"corner {corner} repeats a colour, but there is none")
                corners.append(first_new_colour if known is None else known)
                continue
            kind = reader.c8("colour index type")
            if kind != GLOBAL_COLOUR_INDEX:
                raise Unreadable(f"colour index type {kind}")
            index = reader.c32("colour index")
            if index >= len(mesh.colours):
                raise Unreadable(f"colour index {index} of {len(mesh.colours)}")
            corners.append(index)
        choices.append(corners)
    return choices


def read_update(reader, mesh, quantisation):
    """Reads one resolution update into the mesh; returns a line saying what it read."""
    first_bit = reader.position
    split = reader.c32(STATIC_FULL + len(mesh.positions))
    if mesh.positions and split >= len(mesh.positions):
        raise Unreadable(f"split position {split} of {len(mesh.positions)}")
    first_new_colour = len(mesh.colours)
    colours = read_new_colours(reader, mesh, split, quantisation[3])
    new_faces = read_new_faces(reader, mesh, split)
    moved, flags = read_stay_or_move(reader, mesh, split, new_faces)
    corner_colours = read_new_face_colours(reader, mesh, new_faces, first_new_colour)
    step = read_vector(reader, "position", 3)
    base = mesh.positions[split] if mesh.positions else (0.0, 0.0, 0.0)
    new_position = len(mesh.positions)
    mesh.positions.append(tuple(b + d * quantisation[0] for b, d in zip(base, step)))
    for index in moved:
        mesh.faces[index] = [new_position if p == split else p for p in mesh.faces[index]]
    mesh.faces += new_faces
    mesh.colour_of += corner_colours
    shown = ", ".join(f"{v:.3f}" for v in mesh.positions[-1])
    return (f"bits {first_bit}-{reader.position}, split {split}, {colours} colours,"
            f" new faces {new_faces}, stay or move {flags} (moved {moved}),"
            f" corner colours {corner_colours}, position ({shown})")


def read_whole_mesh(data):
    """The first base mesh of a model file, as a Mesh."""
    for kind, body in all_blocks(data):
        if kind != BASE_MESH_CONTINUATION:
            continue
        reader, mesh = BitReader(body), Mesh()
        reader.string()
        reader.u32()
        faces, positions, normals, diffuse, specular, texcoords = (reader.u32() for _ in range(6))
        mesh.positions = [tuple(reader.f32() for _ in range(3)) for _ in range(positions)]
        for _ in range(3 * normals):
            reader.f32()
        mesh.colours = [tuple(reader.f32() for _ in range(4)) for _ in range(diffuse)]
        if specular or texcoords:
            raise Unreadable("specular colours or texture coordinates in the whole mesh")
        for _ in range(faces):
            reader.c32(1)
            corners, colours = [], []
            for _ in range(3):
                corners.append(reader.c32(STATIC_FULL + positions))
                if normals:
                    reader.c32(STATIC_FULL + normals)
                colours.append(reader.c32(STATIC_FULL + diffuse) if diffuse else None)
            mesh.faces.append(corners)
            mesh.colour_of.append(colours)
        return mesh
    raise Unreadable("no base mesh in the whole model")


def oriented(mesh, corner_names):
    """The mesh's faces as a set of triangles, each a cycle of (position, colour) corners."""
    out = set()
    for face, colours in zip(mesh.faces, mesh.colour_of):
        shade = lambda k: None if k is None else tuple(round(c, 3) for c in mesh.colours[k])
        corners = [(corner_names[p], shade(k)) for p, k in zip(face, colours)]
        first = corners.index(min(corners))
        out.add(tuple(corners[first:] + corners[:first]))
    return out


def check_against(whole, mesh, grid, out):
    place = lambda point: tuple(round(v / grid) for v in point)
    names = {place(point): i for i, point in enumerate(whole.positions)}
    decoded = [names.get(place(point)) for point in mesh.positions]
    missing = sorted(set(range(len(whole.positions))) - set(decoded))
    out.write(f"  positions: {len(mesh.positions)} read, whole mesh positions {decoded},"
              f" {'all present' if not missing else f'missing {missing}'}\n")
    if None in decoded:
        return
    shape = lambda m, n: {tuple(p for p, _ in face) for face in oriented(m, n)}
    same_faces = shape(mesh, decoded) == shape(whole, range(len(whole.positions)))
    out.write(f"  faces: {len(mesh.faces)} read, {'the same' if same_faces else 'not the same'}"
              " oriented triangles as the whole mesh\n")
    if same_faces:
        same_colours = oriented(mesh, decoded) == oriented(whole, range(len(whole.positions)))
        out.write(f"  corner colours: {'the same as' if same_colours else 'not those of'} the whole"
                  f" mesh (first read {mesh.colours[:1]}, whole {whole.colours[:1]})\n")


def read_continuations(data, out, whole=None):
    meshes, found = {}, False
    for kind, body in all_blocks(data):
        if kind == MESH_DECLARATION:
            name, attributes, counts, _, quantisation = declaration(body)
            meshes[name] = (attributes, counts, quantisation)
        if kind != PROGRESSIVE_CONTINUATION:
            continue
        found, reader = True, BitReader(body)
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
        mesh = Mesh()
        try:
            for update in range(start, end):
                line = read_update(reader, mesh, quantisation)
                if reader.position > len(body) * 8:
                    raise Unreadable("the update runs past the end of the block")
                out.write(f"  update {update}: {line}\n")
        except Unreadable as fault:
            if reader.position > len(body) * 8:
                fault = "the update runs past the end of the block"
            out.write(f"  update {update}: stops at bit {reader.position}: {fault}\n")
            continue
        out.write(f"  read to bit {reader.position} of {len(body) * 8}\n")
        if whole:
            check_against(whole, mesh, quantisation[0], out)
    if not found:
        out.write("no progressive-mesh continuation\n")


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    whole = None
    if len(sys.argv) == 3:
        with open(sys.argv[2], "rb") as f:
            whole = read_whole_mesh(f.read())
    read_continuations(data, sys.stdout, whole)


if __name__ == "__main__":
    main()
