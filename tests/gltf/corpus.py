#!/usr/bin/python3
"""zoimport on glTF files that real tools write, against a reading of its own.

    corpus.py files   BIN_DIR   hand-written files, three.js's, and the
                                glTF-Transform and gltfpack copies of them
    corpus.py blender BIN_DIR   Blender's scenes, and the glTF-Transform and
                                gltfpack copies of them

Every source is read by corpus_read.mjs (glTF-Transform, which decodes Draco
and meshopt with the tools' own decoders; transforms, mirroring, instances
and texture transforms applied), and zoimport's model must hold the same
triangles: each matched by its corner positions, its corners in the order
zoexport takes as the front (the opposite turn to glTF's front face), normals
within 1e-4, texture coordinates, colours and materials. Then zoexport writes
the model again, the Khronos validator finds 0 errors and 0 warnings in it,
and zoimport reads that back byte for byte. The sources the model cannot hold
(points, lines, an unknown required extension, more than 65535 polygons) are
refused with one line naming the file and nothing written.

A tool that is missing makes the check end with status 77 (skipped), after a
line naming it.
"""
import base64
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

from check_tools import HERE, TOOLS_STEP, read_prm, run, skip

# The node packages: those of the tests' tools step (ZO_GLTF_NPM names its
# folder), else of an `npm ci --prefix tests/gltf` by hand. Set by
# node_tools().
MODULES = None
GLTF_TRANSFORM = GLTFPACK = None
SCRIPTS = None  # the folder the node scripts run from

# glTF-Transform's commands, each applied to every source named for it.
TRANSFORMS = [
    ("quantize", ["quantize"]),
    ("weld", ["weld"]),
    ("dedup", ["dedup"]),
    ("partition", ["partition", "--meshes"]),
    ("instance", ["instance", "--min", "2"]),
    ("meshopt", ["meshopt"]),
    ("draco", ["draco"]),
    ("dracoseq", ["draco", "--method", "sequential"]),
]
# gltfpack's: its default (quantized, texture coordinates through a texture
# transform), meshopt-compressed, and with the nodes and meshes kept.
PACKS = [("pack", []), ("packcc", ["-cc"]), ("packkeep", ["-kn", "-km"])]


# --- Hand-written files: unusual but valid layouts.

class Gltf:
    """A .gltf under construction; its buffer embedded as a data URI."""

    def __init__(self):
        self.doc = {"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": []}],
                    "nodes": [], "meshes": [], "accessors": [], "bufferViews": []}
        self.data = bytearray()

    def view(self, payload, stride=None):
        while len(self.data) % 4:
            self.data.append(0)
        view = {"buffer": 0, "byteOffset": len(self.data), "byteLength": len(payload)}
        if stride:
            view["byteStride"] = stride
        self.data += payload
        self.doc["bufferViews"].append(view)
        return len(self.doc["bufferViews"]) - 1

    def accessor(self, view, component, count, kind, offset=0, **more):
        accessor = {"componentType": component, "count": count, "type": kind}
        if view is not None:
            accessor["bufferView"] = view
            if offset:
                accessor["byteOffset"] = offset
        accessor.update(more)
        self.doc["accessors"].append(accessor)
        return len(self.doc["accessors"]) - 1

    def floats(self, values, kind, **more):
        size = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4, "MAT4": 16}[kind]
        rows = [values[i:i + size] for i in range(0, len(values), size)]
        if kind == "VEC3" and "min" not in more:
            more["min"] = [min(r[k] for r in rows) for k in range(3)]
            more["max"] = [max(r[k] for r in rows) for k in range(3)]
        view = self.view(struct.pack("<%df" % len(values), *values))
        return self.accessor(view, 5126, len(rows), kind, **more)

    def mesh(self, *primitives):
        self.doc["meshes"].append({"primitives": list(primitives)})
        return len(self.doc["meshes"]) - 1

    def node(self, root=True, **node):
        self.doc["nodes"].append(node)
        index = len(self.doc["nodes"]) - 1
        if root:
            self.doc["scenes"][0]["nodes"].append(index)
        return index

    def save(self, path, buffer_file=None):
        """The buffer embedded, or in `buffer_file` beside the file (its name
        as the URI, as it is)."""
        doc = dict(self.doc)
        if self.data and buffer_file:
            doc["buffers"] = [{"byteLength": len(self.data), "uri": buffer_file}]
            with open(os.path.join(os.path.dirname(path), buffer_file), "wb") as out:
                out.write(self.data)
        elif self.data:
            doc["buffers"] = [{"byteLength": len(self.data),
                               "uri": "data:application/octet-stream;base64," +
                                      base64.b64encode(bytes(self.data)).decode()}]
        with open(path, "w") as out:
            json.dump(doc, out, indent=1)


def box_faces():
    """A unit box's 24 corners (position, normal, texture coordinate) and 36
    indices, each face counter-clockwise seen from outside."""
    corners, indices = [], []
    for axis in range(3):
        for side in (-1, 1):
            normal = [0, 0, 0]
            normal[axis] = side
            u_axis, v_axis = [(axis + 1) % 3, (axis + 2) % 3][::side]
            first = len(corners)
            for u, v in ((0, 0), (1, 0), (1, 1), (0, 1)):
                p = [0.0, 0.0, 0.0]
                p[axis] = side * 0.5
                p[u_axis] = u - 0.5
                p[v_axis] = v - 0.5
                corners.append((p, normal, (0.25 * u + 0.1 * axis, 0.5 * v + 0.2 * (side > 0))))
            indices += [first, first + 1, first + 2, first, first + 2, first + 3]
    return corners, indices


def quaternion(axis, degrees):
    half = math.radians(degrees) / 2
    s = math.sin(half)
    return [axis[0] * s, axis[1] * s, axis[2] * s, math.cos(half)]


def png_1x1():
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(
            ">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"\x00\xc0\x40\x20")) + chunk(b"IEND", b""))


def textured_materials(g, *texture_infos):
    g.doc["images"] = [{"uri": "data:image/png;base64," + base64.b64encode(png_1x1()).decode()}]
    g.doc["textures"] = [{"source": 0}]
    g.doc["materials"] = [{"name": "painted %d" % i, "pbrMetallicRoughness": {"baseColorTexture": info}}
                          for i, info in enumerate(texture_infos)]


def hand_strided(path):
    """A box in one interleaved view of 40-byte strides with gaps (position,
    4 unused bytes, normal, coordinate, 4 unused), 8-bit indices, under a node
    turned 30 degrees about y and scaled (2, 0.5, 1)."""
    g = Gltf()
    corners, indices = box_faces()
    data = b"".join(struct.pack("<3f4x3f2f4x", *p, *n, *uv) for p, n, uv in corners)
    view = g.view(data, stride=40)
    position = g.accessor(view, 5126, 24, "VEC3", min=[-0.5] * 3, max=[0.5] * 3)
    normal = g.accessor(view, 5126, 24, "VEC3", offset=16)
    uv = g.accessor(view, 5126, 24, "VEC2", offset=28)
    index = g.accessor(g.view(bytes(indices)), 5121, 36, "SCALAR")
    mesh = g.mesh({"attributes": {"POSITION": position, "NORMAL": normal, "TEXCOORD_0": uv},
                   "indices": index})
    g.node(mesh=mesh, rotation=quaternion((0, 1, 0), 30), scale=[2, 0.5, 1], translation=[1, 2, 3])
    g.save(path)


def hand_unindexed(path):
    """Triangles without indices or normals, a strip and a fan, under a node
    whose matrix turns and scales unevenly."""
    g = Gltf()
    position = g.floats([0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1, 2, 0, 1, 2, 1, 0], "VEC3")
    strip = g.floats([0, 0, 2, 1, 0, 2, 0, 1, 2, 1, 1, 2, 0, 2, 2], "VEC3")
    fan = g.floats([5, 5, 0, 6, 5, 0, 6, 6, 0, 5, 6, 0, 4, 6, 0], "VEC3")
    mesh = g.mesh({"attributes": {"POSITION": position}},
                  {"attributes": {"POSITION": strip}, "mode": 5},
                  {"attributes": {"POSITION": fan}, "mode": 6})
    g.node(mesh=mesh, matrix=[0.8, 0.6, 0, 0, -1.2, 1.6, 0, 0, 0, 0, 1.5, 0, 4, 5, 6, 1])
    g.save(path)


def hand_quantized(path):
    """A box with 16-bit positions (not normalised, scaled by the node),
    8-bit normalised normals, 16-bit normalised coordinates and 8-bit
    normalised colours: KHR_mesh_quantization, required."""
    g = Gltf()
    corners, indices = box_faces()
    position = g.accessor(g.view(b"".join(struct.pack("<3h2x", *(int(c * 2000) for c in p))
                                          for p, _, _ in corners), stride=8),
                          5122, 24, "VEC3", min=[-1000] * 3, max=[1000] * 3)
    normal = g.accessor(g.view(b"".join(struct.pack("<3bx", *(127 * c for c in n))
                                        for _, n, _ in corners), stride=4),
                        5120, 24, "VEC3", normalized=True)
    uv = g.accessor(g.view(b"".join(struct.pack("<2H", *(int(c * 65535) for c in t))
                                    for _, _, t in corners)),
                    5123, 24, "VEC2", normalized=True)
    colour = g.accessor(g.view(bytes(v for i in range(24) for v in (10 * i, 255 - 10 * i, 128, 200))),
                        5121, 24, "VEC4", normalized=True)
    index = g.accessor(g.view(struct.pack("<36H", *indices)), 5123, 36, "SCALAR")
    mesh = g.mesh({"attributes": {"POSITION": position, "NORMAL": normal, "TEXCOORD_0": uv,
                                  "COLOR_0": colour}, "indices": index})
    g.node(mesh=mesh, scale=[0.001, 0.001, 0.001], rotation=quaternion((1, 0, 0), -40))
    g.doc["extensionsUsed"] = g.doc["extensionsRequired"] = ["KHR_mesh_quantization"]
    g.save(path)


def hand_sparse(path):
    """Positions with a sparse part over a buffer view, and a sparse accessor
    without one (zeros where the sparse part says nothing)."""
    g = Gltf()
    base = [0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 2, 0, 0, 2, 1, 0]
    sparse_indices = g.view(bytes([1, 4]))
    sparse_values = g.view(struct.pack("<6f", 1, 0, 0.5, 2, 0.2, -0.5))
    dense = g.floats(base, "VEC3", sparse={
        "count": 2, "indices": {"bufferView": sparse_indices, "componentType": 5121},
        "values": {"bufferView": sparse_values}})
    g.doc["accessors"][dense]["min"] = [0, 0, -0.5]
    g.doc["accessors"][dense]["max"] = [2, 1, 0.5]
    index = g.accessor(g.view(struct.pack("<6H", 0, 1, 2, 1, 4, 3)), 5123, 6, "SCALAR")
    only_indices = g.view(struct.pack("<3H", 1, 2, 4))
    only_values = g.view(struct.pack("<9f", 3, 0, 0, 0, 3, 0, 3, 3, 1))
    zeros = g.accessor(None, 5126, 6, "VEC3", min=[0, 0, 0], max=[3, 3, 1], sparse={
        "count": 3, "indices": {"bufferView": only_indices, "componentType": 5123},
        "values": {"bufferView": only_values}})
    zero_index = g.accessor(g.view(struct.pack("<6H", 0, 1, 2, 0, 2, 4)), 5123, 6, "SCALAR")
    mesh = g.mesh({"attributes": {"POSITION": dense}, "indices": index},
                  {"attributes": {"POSITION": zeros}, "indices": zero_index})
    g.node(mesh=mesh)
    g.save(path)


def hand_texture(path):
    """Two textured boxes: one material reads TEXCOORD_1 through a texture
    transform (offset, rotation, scale), the other names TEXCOORD_0 but its
    transform names set 1; TEXCOORD_0 holds other coordinates."""
    g = Gltf()
    corners, indices = box_faces()
    position = g.floats([c for p, _, _ in corners for c in p], "VEC3")
    normal = g.floats([c for _, n, _ in corners for c in n], "VEC3")
    first = g.floats([c for _, _, t in corners for c in t], "VEC2")
    second = g.floats([v for i in range(24) for v in (0.03 * i, 1 - 0.02 * i)], "VEC2")
    index = g.accessor(g.view(struct.pack("<36H", *indices)), 5123, 36, "SCALAR")
    textured_materials(
        g,
        {"index": 0, "texCoord": 1, "extensions": {"KHR_texture_transform": {
            "offset": [0.25, 0.5], "rotation": 0.5, "scale": [2, 0.5]}}},
        {"index": 0, "extensions": {"KHR_texture_transform": {
            "offset": [-0.125, 0], "scale": [0.0625, 0.0625], "texCoord": 1}}})
    attributes = {"POSITION": position, "NORMAL": normal, "TEXCOORD_0": first, "TEXCOORD_1": second}
    mesh = g.mesh({"attributes": attributes, "indices": index, "material": 0})
    other = g.mesh({"attributes": attributes, "indices": index, "material": 1})
    g.node(mesh=mesh)
    g.node(mesh=other, translation=[3, 0, 0])
    g.doc["extensionsUsed"] = g.doc["extensionsRequired"] = ["KHR_texture_transform"]
    g.save(path)


def hand_mirrored(path):
    """One box plain, mirrored in x, mirrored by a matrix, and mirrored twice
    (a mirrored node under a mirrored parent: not mirrored)."""
    g = Gltf()
    corners, indices = box_faces()
    position = g.floats([c for p, _, _ in corners for c in p], "VEC3")
    normal = g.floats([c for _, n, _ in corners for c in n], "VEC3")
    index = g.accessor(g.view(struct.pack("<36H", *indices)), 5123, 36, "SCALAR")
    mesh = g.mesh({"attributes": {"POSITION": position, "NORMAL": normal}, "indices": index})
    g.node(mesh=mesh, rotation=quaternion((0, 0, 1), 20))
    g.node(mesh=mesh, translation=[2, 0, 0], rotation=quaternion((0, 0, 1), 20), scale=[-1, 1, 1])
    g.node(mesh=mesh, matrix=[1, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, -2, 0, 0, 3, 0, 1])
    inner = g.node(root=False, mesh=mesh, scale=[1, -1, 1], rotation=quaternion((1, 0, 0), 10))
    g.node(children=[inner], translation=[0, 0, 4], scale=[-1, 1, 1])
    g.save(path)


def hand_degenerate(path):
    """Two good triangles among triangles of no area: a repeated corner, three
    corners on a line, and one flattened by its node's zero scale."""
    g = Gltf()
    position = g.floats([0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 0, 0, 1, 1, 0], "VEC3")
    index = g.accessor(g.view(struct.pack("<15H", 0, 1, 2, 0, 1, 1, 0, 1, 3, 1, 4, 2, 2, 2, 2)),
                       5123, 15, "SCALAR")
    mesh = g.mesh({"attributes": {"POSITION": position}, "indices": index})
    flat = g.mesh({"attributes": {"POSITION": g.floats([0, 0, 0, 1, 0, 0, 0, 1, 0], "VEC3")}})
    g.node(mesh=mesh)
    g.node(mesh=flat, scale=[1, 0, 1])
    g.save(path)


def hand_instanced(path):
    """EXT_mesh_gpu_instancing used but not required: a box three times, moved,
    turned, scaled and mirrored, under a node that is itself moved."""
    g = Gltf()
    corners, indices = box_faces()
    position = g.floats([c for p, _, _ in corners for c in p], "VEC3")
    normal = g.floats([c for _, n, _ in corners for c in n], "VEC3")
    index = g.accessor(g.view(struct.pack("<36H", *indices)), 5123, 36, "SCALAR")
    mesh = g.mesh({"attributes": {"POSITION": position, "NORMAL": normal}, "indices": index})
    translation = g.floats([0, 0, 0, 3, 0, 0, 0, 2, 1], "VEC3")
    rotation = g.floats(quaternion((0, 1, 0), 0) + quaternion((0, 1, 0), 45) +
                        quaternion((1, 0, 0), 30), "VEC4")
    scale = g.floats([1, 1, 1, 2, 0.5, 1, -1, 1, 1], "VEC3")
    g.node(mesh=mesh, translation=[0, 0, -3], extensions={"EXT_mesh_gpu_instancing": {
        "attributes": {"TRANSLATION": translation, "ROTATION": rotation, "SCALE": scale}}})
    g.doc["extensionsUsed"] = ["EXT_mesh_gpu_instancing"]
    g.save(path)


def hand_lamp_plus(path):
    """A box beside a lamp (KHR_lights_punctual, required, as modellers write
    a scene with a light) and a camera, its buffer in a file whose name holds
    a '+' (a '+' of a URI, never a blank)."""
    g = Gltf()
    corners, indices = box_faces()
    position = g.floats([c for p, _, _ in corners for c in p], "VEC3")
    normal = g.floats([c for _, n, _ in corners for c in n], "VEC3")
    index = g.accessor(g.view(struct.pack("<36H", *indices)), 5123, 36, "SCALAR")
    g.node(mesh=g.mesh({"attributes": {"POSITION": position, "NORMAL": normal}, "indices": index}),
           translation=[1, 0, 0])
    g.doc["extensions"] = {"KHR_lights_punctual": {"lights": [
        {"type": "spot", "color": [1, 0.9, 0.8], "intensity": 20, "spot": {"outerConeAngle": 0.6}}]}}
    g.node(translation=[0, 3, 0], extensions={"KHR_lights_punctual": {"light": 0}})
    g.doc["cameras"] = [{"type": "perspective", "perspective": {"yfov": 0.8, "znear": 0.1}}]
    g.node(camera=0, translation=[0, 0, 5])
    g.doc["extensionsUsed"] = g.doc["extensionsRequired"] = ["KHR_lights_punctual"]
    g.save(path, buffer_file="lamp+box.bin")


def box_mesh(g, normals=True, **more):
    """A unit box's primitive (24 corners, 36 indices), with or without
    normals, `more` added to its attributes."""
    corners, indices = box_faces()
    attributes = {"POSITION": g.floats([c for p, _, _ in corners for c in p], "VEC3")}
    if normals:
        attributes["NORMAL"] = g.floats([c for _, n, _ in corners for c in n], "VEC3")
    attributes.update(more)
    index = g.accessor(g.view(struct.pack("<36H", *indices)), 5123, 36, "SCALAR")
    return {"attributes": attributes, "indices": index}


def hand_made_normals(path):
    """A box without normals (glTF's flat ones, each face its own) plain,
    mirrored in x, mirrored by a matrix and turned: the normals follow the
    front face, which a mirroring node turns round."""
    g = Gltf()
    mesh = g.mesh(box_mesh(g, normals=False))
    g.node(mesh=mesh, rotation=quaternion((0, 0, 1), 20))
    g.node(mesh=mesh, translation=[2, 0, 0], scale=[-1, 1, 1])
    g.node(mesh=mesh, matrix=[1, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, -2, 0, 0, 3, 0, 1])
    g.node(mesh=mesh, translation=[0, 0, 4], rotation=quaternion((1, 1, 0), 50), scale=[1, 2, 1])
    g.save(path)


def hand_morph(path):
    """A box with two POSITION targets and a NORMAL target, weighed by the
    mesh's weights [0.5, 1]; the same mesh under a node whose own weights
    [0.25, 0] replace them; a box whose target is a sparse accessor without
    a view, weighed 0.8, and a box without normals whose made ones follow the
    morphed positions."""
    g = Gltf()
    corners, _ = box_faces()
    stretch = g.floats([v for p, _, _ in corners for v in (p[0], 0, 0)], "VEC3")
    lift = g.floats([v for p, _, _ in corners for v in (0, 0.5 if p[1] > 0 else 0, p[1] * p[2])],
                    "VEC3")
    tilt = g.floats([v for _, n, _ in corners for v in (0.3 * n[1], 0, 0)], "VEC3")
    primitive = box_mesh(g)
    primitive["targets"] = [{"POSITION": stretch}, {"POSITION": lift, "NORMAL": tilt}]
    g.doc["meshes"].append({"primitives": [primitive], "weights": [0.5, 1]})
    mesh = len(g.doc["meshes"]) - 1
    g.node(mesh=mesh)
    g.node(mesh=mesh, translation=[3, 0, 0], weights=[0.25, 0])
    sparse_at = g.view(struct.pack("<4H", 0, 5, 9, 20))
    sparse_values = g.view(struct.pack("<12f", 0, 1, 0, 0.2, 0.2, 0.2, -1, 0, 0, 0, 0, 1))
    sparse = g.accessor(None, 5126, 24, "VEC3", min=[-1, 0, 0], max=[0.2, 1, 1], sparse={
        "count": 4, "indices": {"bufferView": sparse_at, "componentType": 5123},
        "values": {"bufferView": sparse_values}})
    other = box_mesh(g)
    other["targets"] = [{"POSITION": sparse}]
    g.doc["meshes"].append({"primitives": [other], "weights": [0.8]})
    g.node(mesh=len(g.doc["meshes"]) - 1, translation=[0, 3, 0])
    unlit = box_mesh(g, normals=False)
    unlit["targets"] = [{"POSITION": lift}]
    g.doc["meshes"].append({"primitives": [unlit], "weights": [1]})
    g.node(mesh=len(g.doc["meshes"]) - 1, translation=[0, -3, 0], scale=[-1, 1, 1])
    g.save(path)


def matrix_of(translation=(0, 0, 0), rotation=(0, 0, 0, 1), scale=(1, 1, 1)):
    """glTF's column-major matrix of a translation, rotation and scale."""
    x, y, z, w = rotation
    r = [[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
         [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
         [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)]]
    m = [[r[i][j] * scale[j] for j in range(3)] + [translation[i]] for i in range(3)] + [[0, 0, 0, 1]]
    return m


def mat_mul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(4)) for j in range(4)] for i in range(4)]


def mat_inverse(m):
    """The inverse of an affine 4 x 4 matrix (rows)."""
    a = [row[:3] for row in m[:3]]
    det = (a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
           a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]))
    inv = [[(a[(j + 1) % 3][(i + 1) % 3] * a[(j + 2) % 3][(i + 2) % 3] -
             a[(j + 1) % 3][(i + 2) % 3] * a[(j + 2) % 3][(i + 1) % 3]) / det for j in range(3)]
           for i in range(3)]
    t = [-sum(inv[i][k] * m[k][3] for k in range(3)) for i in range(3)]
    return [inv[i] + [t[i]] for i in range(3)] + [[0, 0, 0, 1]]


def column_major(m):
    return [m[r][c] for c in range(4) for r in range(4)]


def hand_skin(path):
    """A box skinned to two joints: the root joint moved, its child turned
    30 degrees about z and moved up; the top corners follow the child (one
    of them half and half, through a second set of joints and weights), the
    others the root; 8-bit joints, float and normalized 8-bit weights. The
    skinned node's own translation [5, 0, 0] plays no part; the inverse bind
    matrices are those of the joints' rest (the child lower, unturned)."""
    g = Gltf()
    corners, _ = box_faces()
    top = [p[1] > 0 for p, _, _ in corners]
    joints0 = g.accessor(g.view(bytes(v for t in top for v in ((1, 0, 0, 0) if t else (0, 1, 0, 0)))),
                         5121, 24, "VEC4")
    weights0 = g.floats([v for i, t in enumerate(top) for v in
                         ((0.5, 0, 0, 0) if i == 4 else (1, 0, 0, 0) if t else (0.75, 0.25, 0, 0))],
                        "VEC4")
    joints1 = g.accessor(g.view(bytes(v for _ in top for v in (0, 1, 0, 0))), 5121, 24, "VEC4")
    weights1 = g.accessor(g.view(bytes(v for i in range(24) for v in
                                       ((128, 0, 0, 0) if i == 4 else (0, 0, 0, 0)))),
                          5121, 24, "VEC4", normalized=True)
    mesh = g.mesh(box_mesh(g, JOINTS_0=joints0, WEIGHTS_0=weights0, JOINTS_1=joints1,
                           WEIGHTS_1=weights1))
    child_rest = matrix_of((0, 0.4, 0))
    root = matrix_of((0.5, -1, 0.25))
    child = g.node(root=False, translation=[0, 0.5, 0], rotation=quaternion((0, 0, 1), 30))
    joint = g.node(children=[child], translation=[0.5, -1, 0.25])
    inverse = [column_major(mat_inverse(root)), column_major(mat_inverse(mat_mul(root, child_rest)))]
    ibm = g.floats([v for m in inverse for v in m], "MAT4")
    g.doc["skins"] = [{"joints": [joint, child], "inverseBindMatrices": ibm, "skeleton": joint}]
    g.node(mesh=mesh, skin=0, translation=[5, 0, 0])
    g.save(path)


def hand_normalized(path):
    """A box of normalized integers, as KHR_mesh_quantization has them:
    8-bit positions scaled by the node, 16-bit colours (as Blender writes
    them), 8-bit texture coordinates; its Draco copy must read them the same."""
    g = Gltf()
    corners, indices = box_faces()
    position = g.accessor(g.view(b"".join(struct.pack("<3bx", *(int(c * 254) for c in p))
                                          for p, _, _ in corners)),
                          5120, 24, "VEC3", normalized=True, min=[-1] * 3, max=[1] * 3)
    normal = g.floats([c for _, n, _ in corners for c in n], "VEC3")
    colour = g.accessor(g.view(b"".join(struct.pack("<4H", 2000 * i, 65535 - 2500 * i, 30000, 65535)
                                        for i in range(24))), 5123, 24, "VEC4", normalized=True)
    uv = g.accessor(g.view(b"".join(struct.pack("<2B2x", int(t[0] * 255), int(t[1] * 255))
                                    for _, _, t in corners)), 5121, 24, "VEC2", normalized=True)
    index = g.accessor(g.view(struct.pack("<36H", *indices)), 5123, 36, "SCALAR")
    textured_materials(g, {"index": 0})
    g.node(mesh=g.mesh({"attributes": {"POSITION": position, "NORMAL": normal, "COLOR_0": colour,
                                       "TEXCOORD_0": uv}, "indices": index, "material": 0}),
           scale=[2, 2, 2], translation=[0, 1, 0])
    g.doc["extensionsUsed"] = g.doc["extensionsRequired"] = ["KHR_mesh_quantization"]
    g.save(path)


GRID = 181  # quads a side: 65522 triangles, and 13 more along an edge


def hand_grid(path):
    """A height field of 65535 triangles over 33124 corners, each quad's two
    triangles a sheet of 10 in turn, one primitive a sheet: each corner is
    shared by primitives. Draco quantizes each primitive over its own bounds,
    which sets the shared corners apart."""
    g = Gltf()
    n = GRID
    height = lambda i, j: math.sin(i * 0.37) * math.cos(j * 0.23) * 3 + 0.01 * i * j
    points, normals = [], []
    for j in range(n + 1):
        for i in range(n + 1):
            points += [i, height(i, j), j]
            dx = (height(i + 0.01, j) - height(i - 0.01, j)) / 0.02
            dz = (height(i, j + 0.01) - height(i, j - 0.01)) / 0.02
            length = math.sqrt(dx * dx + 1 + dz * dz)
            normals += [-dx / length, 1 / length, -dz / length]
    sheets = 10
    triangles = [[] for _ in range(sheets)]
    at = lambda i, j: j * (n + 1) + i
    for j in range(n):
        for i in range(n):
            triangles[(i + 2 * j) % sheets] += [at(i, j), at(i, j + 1), at(i + 1, j),
                                                at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)]
    for i in range(65535 - 2 * n * n):
        triangles[0] += [at(i, 0), at(i + 1, 0), at(i + 1, 1)]
    position = g.floats(points, "VEC3")
    normal = g.floats(normals, "VEC3")
    g.doc["materials"] = [{"name": "sheet %d" % s} for s in range(sheets)]
    primitives = []
    for s in range(sheets):
        index = g.accessor(g.view(struct.pack("<%dH" % len(triangles[s]), *triangles[s])),
                           5123, len(triangles[s]), "SCALAR")
        primitives.append({"attributes": {"POSITION": position, "NORMAL": normal},
                           "indices": index, "material": s})
    g.node(mesh=g.mesh(*primitives))
    g.save(path)


COLLADA_BOXES = """<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
<asset><unit name="meter" meter="1"/><up_axis>Y_UP</up_axis></asset>
<library_geometries><geometry id="box" name="box"><mesh>
<source id="box-p"><float_array id="box-pa" count="24">
-0.5 -0.5 -0.5 0.5 -0.5 -0.5 0.5 0.5 -0.5 -0.5 0.5 -0.5 -0.5 -0.5 0.5 0.5 -0.5 0.5 0.5 0.5 0.5 -0.5 0.5 0.5
</float_array><technique_common><accessor source="#box-pa" count="8" stride="3"><param name="X"
type="float"/><param name="Y" type="float"/><param name="Z" type="float"/></accessor>
</technique_common></source>
<vertices id="box-v"><input semantic="POSITION" source="#box-p"/></vertices>
<triangles count="12"><input semantic="VERTEX" source="#box-v" offset="0"/>
<p>0 2 1 0 3 2 4 5 6 4 6 7 0 1 5 0 5 4 2 3 7 2 7 6 1 2 6 1 6 5 0 4 7 0 7 3</p></triangles>
</mesh></geometry></library_geometries>
<library_visual_scenes><visual_scene id="scene">
<node id="plain"><instance_geometry url="#box"/></node>
<node id="mirrored"><translate>3 0 0</translate><rotate>0 0 1 20</rotate><scale>-1 1 1</scale>
<instance_geometry url="#box"/></node>
<node id="turned"><translate>0 3 1</translate><rotate>1 0 0 30</rotate><scale>1 2 0.5</scale>
<instance_geometry url="#box"/></node>
</visual_scene></library_visual_scenes>
<scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
"""


def assimp_instances(folder):
    """assimp's glTF of a COLLADA scene: one box without normals instanced
    three times, once mirrored. Nothing without assimp."""
    assimp = shutil.which("assimp")
    if assimp is None:
        print("assimp is not installed (apt-get install assimp-utils): its COLLADA case left out")
        return []
    source = os.path.join(folder, "boxes.dae")
    with open(source, "w") as out:
        out.write(COLLADA_BOXES)
    target = os.path.join(folder, "assimp_instances.glb")
    run([assimp, "export", source, target, "-fglb2"])
    return [target]


def hand_refused(folder):
    """Files the model cannot hold, each with the message zoimport gives."""
    out = []

    def one_triangle(name, mode=None, **doc):
        g = Gltf()
        primitive = {"attributes": {"POSITION": g.floats([0, 0, 0, 1, 0, 0, 0, 1, 0], "VEC3")}}
        if mode is not None:
            primitive["mode"] = mode
        g.node(mesh=g.mesh(primitive))
        g.doc.update(doc)
        return g

    for mode, name in ((0, "points"), (1, "lines"), (3, "line strip")):
        path = os.path.join(folder, "refused_mode%d.gltf" % mode)
        one_triangle(name, mode).save(path)
        out.append((path, "holds primitives that are not triangles (mode %d)." % mode))
    path = os.path.join(folder, "refused_extension.gltf")
    one_triangle("x", extensionsUsed=["EXT_unheard_of"], extensionsRequired=["EXT_unheard_of"]).save(path)
    out.append((path, "requires the extension EXT_unheard_of, which this build does not read."))
    g = one_triangle("many")
    count = 65536
    translation = g.floats([v for i in range(count) for v in (i, 0, 0)], "VEC3")
    g.doc["nodes"][0]["extensions"] = {
        "EXT_mesh_gpu_instancing": {"attributes": {"TRANSLATION": translation}}}
    g.doc["extensionsUsed"] = ["EXT_mesh_gpu_instancing"]
    path = os.path.join(folder, "refused_instances.gltf")
    g.save(path)
    out.append((path, "holds more than 65535 polygons; a model holds at most 65535."))
    return out


HAND = [hand_strided, hand_unindexed, hand_quantized, hand_sparse, hand_texture, hand_mirrored,
        hand_degenerate, hand_instanced, hand_lamp_plus, hand_made_normals, hand_morph, hand_skin,
        hand_normalized]


# --- The check of zoimport's model against the reading.

def close(a, b, tolerance):
    return all(abs(x - y) <= tolerance * max(1.0, abs(y)) for x, y in zip(a, b))


# The sources whose corners zoimport may move, each with how far: the Draco
# copy of the grid, whose corners the quantization of each primitive over
# its own bounds set apart, which zoimport takes as one again (within a step
# of 330 / 16383).
MOVED = {"hand_grid_draco.glb": 0.021}


def colour_close(a, b):
    return all(abs((a >> s & 0xFF) - (b >> s & 0xFF)) <= 1 for s in (0, 8, 16, 24))


def cell(points, size):
    return tuple(round(sum(p[k] for p in points) / 3 / size) for k in range(3))


def compare(source, expected, model, tolerance=1e-5):
    """The problems of zoimport's `model` (read_prm's) against the reading;
    positions within `tolerance` (relative, or absolute below 1)."""
    size = max(0.01, 4 * tolerance)
    problems = []
    if len(model) != len(expected["triangles"]):
        problems.append("%d polygons, the source shows %d triangles" %
                        (len(model), len(expected["triangles"])))
    buckets = {}
    for i, (flags, texture, corners) in enumerate(model):
        if len(corners) != 3:
            problems.append("polygon %d is a quad" % i)
            continue
        buckets.setdefault(cell([c[0] for c in corners], size), []).append(i)
    used = set()
    materials = {}
    for t, triangle in enumerate(expected["triangles"]):
        want = triangle["corners"]
        # The suite's order: the reverse of the front face's turn.
        suite = [want[0], want[2], want[1]]
        key = cell([c["p"] for c in want], size)
        candidates = [i for dx in (-1, 0, 1) for dy in (-1, 0, 1) for dz in (-1, 0, 1)
                      for i in buckets.get((key[0] + dx, key[1] + dy, key[2] + dz), [])]
        found = None
        near = None
        for i in candidates:
            if i in used:
                continue
            corners = model[i][2]
            for shift in range(3):
                turned = [corners[(k + shift) % 3] for k in range(3)]
                if all(all(abs(x - y) <= tolerance for x, y in zip(turned[k][0], suite[k]["p"]))
                       if tolerance > 1e-5 else close(turned[k][0], suite[k]["p"], tolerance)
                       for k in range(3)):
                    near = i
                    if all(close(turned[k][1], suite[k]["n"], 1e-4) and
                           close(turned[k][3], suite[k]["uv"], 1e-5) and
                           colour_close(turned[k][2], suite[k]["c"]) for k in range(3)):
                        found = i
                        break
            if found is not None:
                break
        if found is None:
            if near is not None:
                corners = model[near][2]
                problems.append("triangle %d %s: polygon %d has its corners but %s" % (
                    t, [c["p"] for c in suite],
                    near, [(c[1], c[3], "%08x" % c[2]) for c in corners]) +
                    "; expected %s" % [(c["n"], c["uv"], "%08x" % c["c"]) for c in suite])
            else:
                problems.append("triangle %d %s has no polygon with its corners in the suite's order" %
                                (t, [c["p"] for c in suite]))
            if len(problems) > 12:
                break
            continue
        used.add(found)
        flags, texture = model[found][0], model[found][1]
        materials.setdefault(triangle["material"], set()).add((texture, flags & 0x6))
    # One material, one kind of polygon; a textured one a sheet of its own.
    sheets = {}
    for index, kinds in materials.items():
        if len(kinds) != 1:
            problems.append("material %d became %s" % (index, sorted(kinds)))
            continue
        texture, flags = next(iter(kinds))
        m = expected["materials"][index] if index >= 0 else {"textured": False, "doubleSided": False,
                                                             "blend": False, "name": ""}
        want_flags = (2 if m["doubleSided"] else 0) | (4 if m["blend"] else 0)
        if flags != want_flags:
            problems.append("material %d has the flags %d, not %d" % (index, flags, want_flags))
        if m["textured"] != (texture >= 0) and not m["name"].startswith("sheet "):
            problems.append("material %d (textured: %s) has the texture %d" %
                            (index, m["textured"], texture))
        if texture >= 0 and sheets.setdefault(texture, index) != index:
            problems.append("materials %d and %d share sheet %d" % (sheets[texture], index, texture))
    return problems


# --- Running it all.

def glb_json(path):
    data = open(path, "rb").read()
    length = struct.unpack_from("<I", data, 12)[0]
    return json.loads(data[20:20 + length])


def node_tools(folder):
    """node, after finding the packages; the scripts are copied into `folder`
    beside a link to the packages, where node's modules find them."""
    global MODULES, GLTF_TRANSFORM, GLTFPACK, SCRIPTS
    node = shutil.which("node")
    if node is None:
        skip("node is not installed (Debian package nodejs)")
    needed = (("glTF-Transform", os.path.join(".bin", "gltf-transform")),
              ("gltfpack", os.path.join(".bin", "gltfpack")),
              ("the glTF validator", "gltf-validator"), ("three.js", "three"))
    candidates = [os.path.join(f, "node_modules") for f in (os.environ.get("ZO_GLTF_NPM"), HERE) if f]
    found = [m for m in candidates if all(os.path.exists(os.path.join(m, p)) for _, p in needed)]
    if not found:
        missing = [name for name, p in needed
                   if not any(os.path.exists(os.path.join(m, p)) for m in candidates)]
        skip("%s not installed: %s" % (" and ".join(missing or ["the node packages are"]),
                                       TOOLS_STEP.replace("installs it", "installs them")))
    MODULES = found[0]
    GLTF_TRANSFORM = os.path.join(MODULES, ".bin", "gltf-transform")
    GLTFPACK = os.path.join(MODULES, ".bin", "gltfpack")
    SCRIPTS = os.path.join(folder, "scripts")
    os.mkdir(SCRIPTS)
    os.symlink(MODULES, os.path.join(SCRIPTS, "node_modules"))
    for script in ("corpus_read.mjs", "corpus_three.mjs", "validate.js"):
        shutil.copy(os.path.join(HERE, script), SCRIPTS)
    return node


def derive(sources, folder):
    """The copies glTF-Transform and gltfpack make of `sources`."""
    out = []
    for source in sources:
        stem = os.path.splitext(os.path.basename(source))[0]
        for name, command in TRANSFORMS:
            target = os.path.join(folder, "%s_%s.glb" % (stem, name))
            if name == "partition":
                # Buffers in files beside a .gltf, in a folder of their own:
                # their names are the meshes'.
                os.mkdir(os.path.join(folder, stem))
                target = os.path.join(folder, stem, "%s_%s.gltf" % (stem, name))
            run([GLTF_TRANSFORM] + command[:1] + [source, target] + command[1:])
            out.append(target)
        for name, options in PACKS:
            target = os.path.join(folder, "%s_%s.glb" % (stem, name))
            run([GLTFPACK, "-i", source, "-o", target] + options)
            out.append(target)
    return out


def derive_chain(sources, folder):
    """glTF-Transform's quantize, then its draco, of `sources`: Draco over
    normalized integers."""
    out = []
    for source in sources:
        stem = os.path.splitext(os.path.basename(source))[0]
        quantized = os.path.join(folder, "%s_quantized.glb" % stem)
        target = os.path.join(folder, "%s_quantize_draco.glb" % stem)
        run([GLTF_TRANSFORM, "quantize", source, quantized])
        run([GLTF_TRANSFORM, "draco", quantized, target])
        out.append(target)
    return out


def check(bin_dir, node, sources, refused, folder):
    zoimport = os.path.join(bin_dir, "zoimport")
    zoexport = os.path.join(bin_dir, "zoexport")
    run([node, os.path.join(SCRIPTS, "corpus_read.mjs")] + sources)
    failures = []
    exports = []
    for source in sources:
        name = os.path.basename(source)
        expected = json.load(open(source + ".json"))
        model_path = os.path.join(folder, name + ".prm")
        result = subprocess.run([zoimport, source, model_path], capture_output=True, text=True)
        lines = []
        if expected["degenerate"]:
            lines.append("Warning: File '%s' holds %d triangle%s of no area; %s left out.\n" % (
                source, expected["degenerate"], "" if expected["degenerate"] == 1 else "s",
                "it is" if expected["degenerate"] == 1 else "they are"))
        lines.append("Instance file '%s' successfully created.\n" % model_path)
        if result.returncode != 0 or result.stdout != "".join(lines) or result.stderr:
            failures.append("%s: zoimport says (status %d):\n%s%s" % (
                name, result.returncode, result.stdout, result.stderr))
            continue
        problems = compare(source, expected, read_prm(model_path), MOVED.get(name, 1e-5))
        if problems:
            failures.append("%s:\n  %s" % (name, "\n  ".join(problems)))
            continue
        exported = os.path.join(folder, name + ".export.glb")
        run([zoexport, model_path, exported])
        again = os.path.join(folder, name + ".again.prm")
        run([zoimport, exported, again])
        if open(again, "rb").read() != open(model_path, "rb").read():
            failures.append("%s: its model, exported and imported again, changed" % name)
        exports.append(exported)
        print("%s: %d triangles%s" % (name, len(expected["triangles"]),
                                      ", %d of no area left out" % expected["degenerate"]
                                      if expected["degenerate"] else ""))
    for source, message in refused:
        model_path = os.path.join(folder, "refused.prm")
        result = subprocess.run([zoimport, source, model_path], capture_output=True, text=True)
        want = "Error: File '%s' %s\n" % (source, message)
        if result.returncode != 1 or result.stdout != want or result.stderr or os.path.exists(model_path):
            failures.append("%s: expected status 1 and %r, got %d and %r%r" % (
                os.path.basename(source), want, result.returncode, result.stdout, result.stderr))
        else:
            print("%s: refused" % os.path.basename(source))
    if exports:
        result = subprocess.run([node, os.path.join(SCRIPTS, "validate.js")] + exports,
                                capture_output=True, text=True)
        if result.returncode != 0:
            failures.append("the validator found errors or warnings:\n" + "\n".join(
                line for line in result.stdout.splitlines()[:60]
                if " 0 errors, 0 warnings," not in line))
    if failures:
        sys.exit("\n".join(failures))
    print("%d sources imported as their reading shows them, exported, validated and imported "
          "again byte for byte; %d refused" % (len(exports), len(refused)))


def main():
    which, bin_dir = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        node = node_tools(folder)
        refused = []
        if which == "blender":
            blender = shutil.which("blender")
            if blender is None:
                skip("Blender is not installed (apt-get install blender python3-numpy)")
            run([blender, "-b", "--factory-startup", "--python",
                 os.path.join(HERE, "corpus_blender.py"), "--", folder])
            made = sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.endswith(".glb"))
            # The case of a scene with a lamp: the exporter requires the lights'
            # extension, which the import takes as adding nothing to the model.
            if "KHR_lights_punctual" not in glb_json(os.path.join(folder, "blender_lamp.glb")).get(
                    "extensionsRequired", []):
                sys.exit("blender_lamp.glb does not require KHR_lights_punctual")
            sources = made + derive([p for p in made if "parented" in p or "linked" in p or
                                     "textured" in p or "colours" in p], folder)
            sources += derive_chain([os.path.join(folder, "blender_colours.glb")], folder)
        else:
            made = []
            for make in HAND:
                path = os.path.join(folder, make.__name__ + ".gltf")
                make(path)
                made.append(path)
            run([node, os.path.join(SCRIPTS, "corpus_three.mjs"), folder])
            made += [os.path.join(folder, f) for f in ("three_group.glb", "three_instanced.glb",
                                                       "three_morph.glb", "three_skinned.glb")]
            made += assimp_instances(folder)
            sources = made + derive([os.path.join(folder, f) for f in
                                     ("hand_texture.gltf", "hand_mirrored.gltf", "three_group.glb",
                                      "hand_normalized.gltf", "hand_morph.gltf", "hand_skin.gltf",
                                      "three_skinned.glb")], folder)
            sources += derive_chain([os.path.join(folder, f) for f in
                                     ("hand_texture.gltf", "three_group.glb")], folder)
            grid, grid_draco, grid_decoded = [os.path.join(folder, "hand_grid" + f) for f in
                                              (".gltf", "_draco.glb", "_decoded.glb")]
            hand_grid(grid)
            run([GLTF_TRANSFORM, "draco", grid, grid_draco])
            run([GLTF_TRANSFORM, "copy", grid_draco, grid_decoded])
            sources += [grid, grid_draco]
            # Decoded, the copy no longer tells what the quantization set
            # apart: more corners than a model holds.
            refused = hand_refused(folder) + [
                (grid_decoded, "holds more than 65535 vertices; a model holds at most 65535.")]
        check(bin_dir, node, sources, refused, folder)


if __name__ == "__main__":
    main()
