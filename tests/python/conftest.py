"""What the tests of the Python module share: the built programs, and game
files encoded here byte by byte, independently of the library."""

import os
import random
import struct
import subprocess
from pathlib import Path

import pytest

TOOL_DIR = Path(os.environ.get("ZO_TOOL_DIR", "."))
SAMPLE = Path(os.environ.get("ZO_SAMPLE_MODEL", "box.prm"))


def run_tool(name, *args, cwd):
    """Runs a built program; returns (status, stdout, stderr)."""
    done = subprocess.run([str(TOOL_DIR / name), *map(str, args)], cwd=cwd, capture_output=True)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def polygon_bytes(rng):
    """One 60-byte polygon record of random content: triangles and quads of
    every kind of texture, and corners on and off a sheet's quarters."""
    flags = rng.choice([0x0000, 0x0001, 0x0005, 0x0102, 0x0401, 0xFFFF, 0x8000])
    texture = rng.choice([-2, -1, 0, 1, 2, 3, 4, 9, 25])
    quarter = rng.choice([(0.0, 0.0), (0.5, 0.0), (0.0, 0.5), (0.5, 0.5), (0.0, 0.0)])
    uv = []
    for _ in range(4):
        if rng.random() < 0.1:
            uv += [rng.uniform(-1.0, 2.0), rng.uniform(-1.0, 2.0)]  # tiled, off the sheet
        else:
            uv += [quarter[0] + rng.uniform(0, 0.5), quarter[1] + rng.uniform(0, 0.5)]
    return struct.pack(
        "<Hh4H4I8f",
        flags,
        texture,
        *(rng.randrange(0x10000) for _ in range(4)),
        *(rng.randrange(0x100000000) for _ in range(4)),
        *uv,
    )


def vertex_bytes(rng):
    return struct.pack("<6f", *(rng.uniform(-100, 100) for _ in range(6)))


def mesh_bytes(form, polygons=40, vertices=30, seed=1):
    """A mesh file: `form` "prm" or "i-p"; the .i-p one with random extra
    values and surface types behind its polygons."""
    rng = random.Random(seed)
    out = b"\0" * 16 if form == "i-p" else b""
    out += struct.pack("<HH", polygons, vertices)
    for _ in range(polygons):
        out += polygon_bytes(rng)
        if form == "i-p":
            out += struct.pack("<Ii", rng.randrange(0x100000000), rng.randrange(-5, 40))
    for _ in range(vertices):
        out += vertex_bytes(rng)
    return out


def track_bytes(kind, count=25, seed=2):
    """A track file of random records: "fin" (a 32-bit count, 72-byte
    placements with a model name), "pan" or "fan" (a 12-byte header counting
    the nodes, then nodes of 48 or 76 bytes)."""
    rng = random.Random(seed)
    if kind == "fin":
        out = struct.pack("<I", count)
        for i in range(count):
            name = (b"tree" if i % 3 else b"house") + b"\0" + bytes(rng.randrange(256) for _ in range(18))
            out += name[:24].ljust(24, b"\0")
            out += struct.pack("<12f", *(rng.uniform(-5000, 5000) for _ in range(12)))
        return out
    size = {"pan": 48, "fan": 76}[kind]
    out = struct.pack("<H", count) + bytes(rng.randrange(256) for _ in range(10))
    for _ in range(count):
        out += struct.pack(f"<{size // 4}f", *(rng.uniform(-5000, 5000) for _ in range(size // 4)))
    return out


@pytest.fixture
def folder(tmp_path, monkeypatch):
    """A scratch folder, also the current one."""
    monkeypatch.chdir(tmp_path)
    return tmp_path
