#!/usr/bin/env python3
"""Moves every placement of a scene: move_scene_nodes.py SCENE.glb OUT.glb

Half a metre along x for every node with a translation, as a modeller's
drag leaves it (the number stays one that single precision holds), the rest
of the .glb as it was: the edited scene of scene.sh's moved rows.
"""
import re
import struct
import sys


def moved(match):
    return match.group(1) + repr(float(match.group(2)) + 0.5).encode()


def main():
    source, target = sys.argv[1], sys.argv[2]
    data = open(source, "rb").read()
    length = struct.unpack("<I", data[12:16])[0]
    text = re.sub(rb'("translation":\[)([-0-9.eE+]+)', moved, data[20:20 + length].rstrip(b" "))
    text += b" " * (-len(text) % 4)
    rest = data[20 + length:]
    with open(target, "wb") as out:
        out.write(struct.pack("<III", 0x46546C67, 2, 20 + len(text) + len(rest)))
        out.write(struct.pack("<II", len(text), 0x4E4F534A))
        out.write(text)
        out.write(rest)


if __name__ == "__main__":
    main()
