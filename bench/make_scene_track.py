#!/usr/bin/env python3
"""Writes a track for zoscene: make_scene_track.py FOLDER MODELS POLYGONS COUNT... [--any-axis]

FOLDER gets MODELS models m00.prm, m01.prm, ... of POLYGONS solid triangles
each, and for every COUNT a placement file track-COUNT.fin of COUNT
placements that cycle through the models, spread over the ground (a plane of
4 km by 4 km) and turned about the vertical; with --any-axis, turned about
every axis (a random rotation), so that every number of a node's transform
takes its full printed form.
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


def turn(rng, any_axis):
    if not any_axis:
        angle = rng.uniform(0, 2 * math.pi)
        s, c = math.sin(angle), math.cos(angle)
        return (c, 0, -s, 0, 1, 0, s, 0, c)
    # A random unit quaternion, as a rotation matrix.
    w, x, y, z = (rng.gauss(0, 1) for _ in range(4))
    n = math.sqrt(w * w + x * x + y * y + z * z)
    w, x, y, z = w / n, x / n, y / n, z / n
    return (1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w),
            2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w),
            2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y))


def placement(rng, i, models, any_axis):
    rotation = turn(rng, any_axis)
    name = ("m%02d" % (i % models)).encode().ljust(24, b"\0")
    position = (rng.uniform(-2000, 2000), 0.0, rng.uniform(-2000, 2000))
    return name + struct.pack("<3f9f", *position, *rotation)


def main():
    any_axis = "--any-axis" in sys.argv
    args = [a for a in sys.argv[1:] if a != "--any-axis"]
    folder, models, polygons = args[0], int(args[1]), int(args[2])
    rng = random.Random(21)
    for m in range(models):
        with open(os.path.join(folder, "m%02d.prm" % m), "wb") as out:
            out.write(model(rng, polygons))
    for count in map(int, args[3:]):
        with open(os.path.join(folder, "track-%d.fin" % count), "wb") as out:
            out.write(struct.pack("<I", count))
            for start in range(0, count, 10000):
                out.write(b"".join(placement(rng, i, models, any_axis)
                                   for i in range(start, min(count, start + 10000))))


if __name__ == "__main__":
    main()
