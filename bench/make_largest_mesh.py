#!/usr/bin/env python3
"""Writes the largest mesh the .prm form holds: make_largest_mesh.py PATH [--degenerate].

By default a height-field grid of 65535 polygons: a 200 x 219 grid of cells
over rolling ground, every other cell a quad and the rest split into two
triangles, its corners shared with its neighbours, so that every polygon has
area and the mesh looks as a real model does. Polygons are textured (sheets 0
to 9, texture coordinates spread over each sheet by the cell's place) or
solid.

With --degenerate, the worst case kept for the benches that want it: 65535
polygons and vertices on one line, so that no polygon has area (a compressed
copy loses most of its triangles, a layout draws every polygon over its
neighbours).
"""
import math
import struct
import sys

COUNT = 65535
COLUMNS, ROWS = 200, 219  # cells; (COLUMNS + 1) * (ROWS + 1) corners


def colours(i):
    return [0xFF000000 | ((i * 2654435761 + k) & 0xFFFFFF) for k in range(4)]


def pack(i, corners, uv):
    quad = len(corners) == 4
    texture = i % 10 if i % 7 else -1
    corners = corners + [0] * (4 - len(corners))
    uv = uv + [0.0] * (8 - len(uv))
    return struct.pack("<Hh4H4I8f", 0x0001 if quad else 0x0000, texture, *corners,
                       *colours(i), *uv)


def grid():
    polygons = []
    d = 1.0 / 256.0
    for cell in range(COLUMNS * ROWS):
        if len(polygons) >= COUNT:
            break
        x, z = cell % COLUMNS, cell // COLUMNS
        a = z * (COLUMNS + 1) + x  # the cell's corners, counter-clockwise from above
        b, c, e = a + 1, a + COLUMNS + 2, a + COLUMNS + 1
        u, v = (x % 256) * d, (z % 256) * d
        if cell % 2 == 0:
            polygons.append(([a, b, c, e], [u, v, u + d, v, u + d, v + d, u, v + d]))
        else:
            polygons.append(([a, b, c], [u, v, u + d, v, u + d, v + d]))
            polygons.append(([a, c, e], [u, v, u + d, v + d, u, v + d]))
    polygons = polygons[:COUNT]
    out = bytearray(struct.pack("<HH", len(polygons), (COLUMNS + 1) * (ROWS + 1)))
    for i, (corners, uv) in enumerate(polygons):
        out += pack(i, corners, uv)
    for z in range(ROWS + 1):
        for x in range(COLUMNS + 1):
            height = 40 * math.sin(x / 17.0) * math.cos(z / 23.0) + 7 * math.sin((x + z) / 5.0)
            # The normal of the height field at the corner.
            dx = 40 / 17.0 * math.cos(x / 17.0) * math.cos(z / 23.0) + 7 / 5.0 * math.cos((x + z) / 5.0)
            dz = -40 / 23.0 * math.sin(x / 17.0) * math.sin(z / 23.0) + 7 / 5.0 * math.cos((x + z) / 5.0)
            length = math.sqrt(dx * dx + 1 + dz * dz)
            out += struct.pack("<6f", x * 10.0, -height, z * 10.0, -dx / length, -1 / length,
                               -dz / length)
    return out


def degenerate():
    out = bytearray(struct.pack("<HH", COUNT, COUNT))
    d = 1.0 / 256.0
    for i in range(COUNT):
        quad = i % 2 == 0
        texture = i % 10 if i % 7 else -1
        corners = [(i + k) % COUNT for k in range(4)]
        u, v = (i % 256) / 256.0, ((i // 256) % 256) / 256.0
        uv = [u, v, u + d, v, u + d, v + d, u, v + d]
        out += struct.pack("<Hh4H4I8f", 0x0001 if quad else 0x0000, texture, *corners,
                           *colours(i), *uv)
    for i in range(COUNT):
        out += struct.pack("<6f", i, -i, i * 0.5, 0.0, 1.0, 0.0)
    return out


def main():
    mesh = degenerate() if "--degenerate" in sys.argv[2:] else grid()
    with open(sys.argv[1], "wb") as f:
        f.write(mesh)


if __name__ == "__main__":
    main()
