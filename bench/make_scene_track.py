#!/usr/bin/env python3
"""Writes a track for zoscene: make_scene_track.py FOLDER MODELS POLYGONS COUNT...

FOLDER gets MODELS models m00.prm, m01.prm, ... of POLYGONS solid triangles
each, and for every COUNT a placement file track-COUNT.fin of COUNT
placements that cycle through the models, spread over the ground and turned
about the vertical.
"""
import math
import os
import random
import struct
import sys


def model(rng, polygons):
    vertices = polygons // 2 + 3
    out = struct.pack("<HH", polygons, vertices)
    for _ in range(polygons):
        corners = [rng.randrange(vertices) for _ in range(3)]
        colour = 0xFF000000 | rng.randrange(1 << 24)
        out += struct.pack("<Hh4H4I8f", 0, -1, *corners, 0, colour, colour, colour, 0,
                           *([0.0] * 8))
    for _ in range(vertices):
        x, y, z = rng.uniform(-5, 5), rng.uniform(-8, 0), rng.uniform(-5, 5)
        out += struct.pack("<6f", x, y, z, 0, -1, 0)
    return out


def placement(rng, i, models):
    angle = rng.uniform(0, 2 * math.pi)
    s, c = math.sin(angle), math.cos(angle)
    name = ("m%02d" % (i % models)).encode().ljust(24, b"\0")
    position = (rng.uniform(-2000, 2000), 0.0, rng.uniform(-2000, 2000))
    return name + struct.pack("<3f9f", *position, c, 0, -s, 0, 1, 0, s, 0, c)


def main():
    folder, models, polygons = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = random.Random(21)
    for m in range(models):
        with open(os.path.join(folder, "m%02d.prm" % m), "wb") as out:
            out.write(model(rng, polygons))
    for count in map(int, sys.argv[4:]):
        with open(os.path.join(folder, "track-%d.fin" % count), "wb") as out:
            out.write(struct.pack("<I", count))
            out.write(b"".join(placement(rng, i, models) for i in range(count)))


if __name__ == "__main__":
    main()
