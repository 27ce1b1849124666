#!/usr/bin/env python3
"""Writes the largest mesh the .prm form holds: 65535 polygons, 65535 vertices.

Polygons alternate between quads and triangles, textured (sheets 0 to 9) and
solid, with texture coordinates spread over each sheet, so that every program
has real work on every polygon.
"""
import struct
import sys

COUNT = 65535


def polygon(i):
    quad = i % 2 == 0
    flags = 0x0001 if quad else 0x0000
    texture = i % 10 if i % 7 else -1
    vertex_index = [(i + k) % COUNT for k in range(4)]
    color = [0xFF000000 | ((i * 2654435761 + k) & 0xFFFFFF) for k in range(4)]
    u = (i % 256) / 256.0
    v = ((i // 256) % 256) / 256.0
    d = 1.0 / 256.0
    uv = [u, v, u + d, v, u + d, v + d, u, v + d]
    return struct.pack("<Hh4H4I8f", flags, texture, *vertex_index, *color, *uv)


def main():
    out = bytearray(struct.pack("<HH", COUNT, COUNT))
    for i in range(COUNT):
        out += polygon(i)
    for i in range(COUNT):
        out += struct.pack("<6f", i, -i, i * 0.5, 0.0, 1.0, 0.0)
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
