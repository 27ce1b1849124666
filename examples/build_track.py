# build_track.py: builds a small track from nothing: a model made by
# code, a ring of placements of it, a start position, pos and AI nodes.
import math
import sys
from pathlib import Path

import numpy

import zotools

folder = Path(sys.argv[1])
folder.mkdir(parents=True, exist_ok=True)

# The model: a post 1 wide and 3 high on the ground (y points down),
# four sides and a top, each a quad, its corners clockwise from outside.
square = [(-0.5, -0.5), (0.5, -0.5), (0.5, 0.5), (-0.5, 0.5)]
faces = []
for k in range(4):
    (x0, z0), (x1, z1) = square[k], square[(k + 1) % 4]
    corners = [(x0, 0, z0), (x0, -3, z0), (x1, -3, z1), (x1, 0, z1)]
    faces.append((corners, (x0 + x1, 0, z0 + z1)))
faces.append(([(x, -3, z) for x, z in reversed(square)], (0, -1, 0)))
vertices = numpy.zeros(4 * len(faces), dtype=zotools.VERTEX_DTYPE)
polygons = numpy.zeros(len(faces), dtype=zotools.POLYGON_DTYPE)
for i, (corners, normal) in enumerate(faces):
    vertices["position"][4 * i : 4 * i + 4] = corners
    vertices["normal"][4 * i : 4 * i + 4] = normal
    polygons[i]["flags"] = zotools.QUAD
    polygons[i]["texture"] = zotools.TEXTURE_SOLID
    polygons[i]["vertex_index"] = range(4 * i, 4 * i + 4)
    polygons[i]["color"] = 0xFFD02020 if i < 4 else 0xFFFFFFFF
post = zotools.Mesh(polygons, vertices)
post.save(folder / "post.prm")

def turned(angle):
    """A placement's rotation, pointing `angle` from +z towards +x."""
    c, s = math.cos(angle), math.sin(angle)
    return [(c, 0, -s), (0, 1, 0), (s, 0, c)]

# Twelve posts on a ring of radius 30, each facing the middle, and the
# start position on the road inside them, pointing along it.
track = zotools.PlacementFile()
records = numpy.zeros(12, dtype=zotools.PLACEMENT_DTYPE)
for k in range(12):
    angle = 2 * math.pi * k / 12
    at = (30 * math.sin(angle), 0, 30 * math.cos(angle))
    records[k] = (b"post", at, turned(angle + math.pi))
track.append(records)
track.insert(0, [(b"startpos", (0, 0, 25), turned(math.pi / 2))])
track.save(folder / "ring.fin")

# A pos node and an AI node every twelfth of the ring, across the road.
pos = zotools.PosNodeFile(count=12)
ai = zotools.AiNodeFile(count=12)
for k in range(12):
    s, c = math.sin(2 * math.pi * k / 12), math.cos(2 * math.pi * k / 12)
    pos.nodes["position"][k] = (25 * s, 0, 25 * c)
    ai.nodes["first_point"][k] = (21 * s, 0, 21 * c)
    ai.nodes["second_point"][k] = (29 * s, 0, 29 * c)
pos.save(folder / "ring.pan")
ai.save(folder / "ring.fan")
print(f"post.prm: {post.polygon_count} polygons, "
      f"{post.vertex_count} vertices")
print(f"ring.fin: {track.count} placements")
print(f"ring.pan, ring.fan: {pos.count} nodes each")
