#!/usr/bin/env python3
"""Writes a placement file (.fin) of COUNT records: make_placements.py COUNT PATH.

Names cycle through models of different lengths, positions are spread over a
large area with fractions (so that every number takes its full printed form),
and every 1000th record is a start instance pointing in its own direction, so
zostart prints both kinds of output.
"""
import math
import struct
import sys

NAMES = [b"tree", b"barrel02", b"lamppost", b"fence", b"house_big", b"startpos"]


def record(i):
    if i % 1000 == 999:
        name = b"startpos"
        angle = (i % 360) * math.pi / 180
    else:
        name = NAMES[i % 5]
        angle = 0.0
    position = (i * 0.37 - 50000.0, (i % 97) * -1.5, (i * 7919 % 100003) / 3.0)
    rotation = (1, 0, 0, 0, 1, 0, math.sin(angle), 0, math.cos(angle))
    return name.ljust(24, b"\0") + struct.pack("<3f9f", *position, *rotation)


def main():
    count = int(sys.argv[1])
    with open(sys.argv[2], "wb") as out:
        out.write(struct.pack("<I", count))
        chunk = []
        for i in range(count):
            chunk.append(record(i))
            if len(chunk) == 10000:
                out.write(b"".join(chunk))
                chunk = []
        out.write(b"".join(chunk))


if __name__ == "__main__":
    main()
