"""The track's placements as Blender objects, and back: which objects are
placements and of which model, the scene zoplace reads of them, the objects
made to agree with the file zoplace wrote, the meshes of placements that
were edited, the pos and AI nodes, and the sidebar panel.

The scene for zoplace is written here rather than by Blender's glTF
exporter: that exporter leaves out hidden objects and those of excluded
collections, which are placements as much as any other, and zoplace reads
no more of a scene than its nodes' names, transforms, mesh names and
extras.
"""

import hashlib
import json
import os
import re

import bpy

from . import facts

# Custom properties: zoscene's extras of a placement (its record's number and
# bytes as hex), the model an object places when it is new, the shape a
# placement's mesh had when it came in, and the node file an object shows.
RECORD = "record"
PLACEMENT = "placement"
MODEL = "model"
SHAPE = "zotools_shape"
NODE_FILE = "zotools_nodes"
# What gltf_link keeps on a model's objects: such an object is a model of
# the game, which it places when it is exported into a track.
MODEL_SOURCE = "zotools_gltf"

POS_NODES = "pos nodes"
AI_NODES = "ai nodes"

# Blender's axes (z up) to glTF's (y up): (x, y, z) -> (x, z, -y).
_TO_GLTF = ((1, 0, 0), (0, 0, 1), (0, -1, 0))


def scene_text(name):
    """A model name as zoscene writes it: printable ASCII, '%' and every
    other byte as %XX."""
    data = name.encode("latin-1", errors="replace") if isinstance(name, str) else name
    return "".join(chr(b) if 0x20 <= b < 0x7F and b != 0x25 else "%%%02X" % b for b in data)


def _without_copy_suffix(name):
    return re.sub(r"\.[0-9]+$", "", name)


def record_model(obj):
    """The model of the record the object's extras carry, as scene text, or
    None."""
    text = obj.get(PLACEMENT)
    if not isinstance(text, str) or len(text) != 2 * facts.PLACEMENT_BYTES:
        return None
    try:
        data = bytes.fromhex(text)
    except ValueError:
        return None
    return scene_text(data[:facts.NAME_BYTES].split(b"\0")[0])


def model_file(folder, model):
    """The path of <model>.prm in the folder, letter case ignored, or None."""
    if not folder or not os.path.isdir(folder):
        return None
    wanted = (model + ".prm").lower()
    for name in sorted(os.listdir(folder)):
        if name.lower() == wanted:
            return os.path.join(folder, name)
    return None


def new_model(obj, models_folder):
    """The model a new object places: that of a mesh the "Game model" import
    made, or a model file of the models folder its mesh (or, for an object
    without a mesh, its name) names; None for any other object."""
    if obj.type == "MESH" and MODEL_SOURCE in obj:
        return _without_copy_suffix(obj.data.name)
    name = obj.data.name if obj.type == "MESH" else obj.name
    name = _without_copy_suffix(re.sub(r" #[0-9]+(\.[0-9]+)?$", "", name))
    if model_file(models_folder, name):
        return name
    return None


def is_view_object(obj):
    return obj.name in (POS_NODES, AI_NODES) or NODE_FILE in obj


def candidates(scene):
    """The objects that may be placements: every top-level mesh or empty of
    the scene, wherever it is (hidden, in a hidden or excluded collection),
    but the pos and AI nodes."""
    return [obj for obj in scene.objects
            if obj.parent is None and obj.type in ("MESH", "EMPTY") and not is_view_object(obj)]


def _matrix(obj):
    """The object's world transform in glTF's axes, column after column."""
    world = obj.matrix_world
    m = [[sum(_TO_GLTF[r][k] * world[k][c] for k in range(3)) for c in range(4)]
         for r in range(3)]
    g = [[sum(m[r][k] * _TO_GLTF[c][k] for k in range(3)) for c in range(3)] + [0.0]
         for r in range(3)]
    for r in range(3):
        g[r][3] = m[r][3]
    g.append([0.0, 0.0, 0.0, 1.0])
    return [float(g[r][c]) for c in range(4) for r in range(4)]


def _point(v):
    """A point of Blender's axes in glTF's."""
    return [float(v[0]), float(v[2]), float(-v[1])]


def write_scene(path, objects, models_folder, node_objects=()):
    """The scene zoplace reads: a node per object, named as the object, its
    mesh named as the object's mesh, its extras the placement's record and
    bytes and, for a new placement of a model, the model. Pos and AI nodes
    go out as a node per point. Returns the objects that are no placement
    of any model (left out)."""
    nodes, meshes, mesh_index, left_out = [], [], {}, []
    for obj in objects:
        node = {"name": obj.name, "matrix": _matrix(obj)}
        extras = {}
        if isinstance(obj.get(RECORD), int):
            extras[RECORD] = obj[RECORD]
        if record_model(obj) is not None:
            extras[PLACEMENT] = obj[PLACEMENT]
        else:
            model = new_model(obj, models_folder)
            if model is None and obj.type != "MESH":
                left_out.append(obj)
                continue
            if model is not None:
                extras[MODEL] = scene_text(model)
        if extras:
            node["extras"] = extras
        if obj.type == "MESH":
            if obj.data.name not in mesh_index:
                mesh_index[obj.data.name] = len(meshes)
                meshes.append({"name": obj.data.name, "primitives": []})
            node["mesh"] = mesh_index[obj.data.name]
        nodes.append(node)
    for obj in node_objects:
        points = [obj.matrix_world @ v.co for v in obj.data.vertices]
        if obj.name == POS_NODES or obj.get(NODE_FILE, "").lower().endswith(".pan"):
            names = ["pos node #%d" % (i + 1) for i in range(len(points))]
        else:
            names = ["ai node #%d %s" % (i // 2 + 1, "first" if i % 2 == 0 else "second")
                     for i in range(len(points))]
        for name, point in zip(names, points):
            nodes.append({"name": name, "translation": _point(point)})
    document = {
        "asset": {"version": "2.0", "generator": "zotools Blender add-on"},
        "scene": 0,
        "scenes": [{"nodes": list(range(len(nodes)))}],
        "nodes": nodes,
    }
    if meshes:
        document["meshes"] = meshes
    with open(path, "w", encoding="utf-8") as f:
        json.dump(document, f)
    return left_out


def agree_with_file(objects, node_records_path):
    """After zoplace: each object that gave a record is named for it and
    carries its number and bytes, as a fresh import would, so that the next
    export matches every object to its own record."""
    with open(node_records_path, encoding="utf-8") as f:
        entries = json.load(f)["nodes"]
    by_name = {obj.name: obj for obj in objects}
    placed = []
    for entry in entries:
        obj = by_name.get(entry["node"])
        if obj is None:
            continue
        obj[RECORD] = entry["record"]
        obj[PLACEMENT] = entry["placement"]
        if MODEL in obj:
            del obj[MODEL]
        placed.append((obj, entry["name"]))
    # Two steps, so that no object takes a name another still holds.
    for index, (obj, _) in enumerate(placed):
        obj.name = "zotools renaming %d" % index
    for obj, name in placed:
        obj.name = name


def shape_of(mesh):
    """A fingerprint of the mesh's vertices."""
    count = len(mesh.vertices)
    coordinates = [0.0] * (3 * count)
    mesh.vertices.foreach_get("co", coordinates)
    digest = hashlib.sha256(repr((count, len(mesh.polygons))).encode("ascii"))
    digest.update(repr([round(c, 5) for c in coordinates]).encode("ascii"))
    return digest.hexdigest()


def remember_shapes(objects):
    """Gives each placement's mesh the fingerprint of its shape now."""
    meshes = {obj.data for obj in objects if obj.type == "MESH" and PLACEMENT in obj}
    for mesh in meshes:
        mesh[SHAPE] = shape_of(mesh)


def edited_placements(objects):
    """The placements whose mesh is no longer the model's shape (Apply Scale,
    Edit Mode): what a record holds cannot say so."""
    edited, known = [], {}
    for obj in objects:
        if obj.type != "MESH" or PLACEMENT not in obj or SHAPE not in obj.data:
            continue
        if obj.mode == "EDIT":
            obj.update_from_editmode()
        mesh = obj.data
        if mesh.name not in known:
            known[mesh.name] = shape_of(mesh) != mesh[SHAPE]
        if known[mesh.name]:
            edited.append(obj)
    return edited


def few_names(objects, limit=4):
    """'a', 'b', 'c' and 2 more."""
    names = ["'%s'" % obj.name for obj in objects[:limit]]
    if len(objects) > limit:
        return "%s and %d more" % (", ".join(names), len(objects) - limit)
    return ", ".join(names)


def file_beside(path, extension):
    """The file of the same stem with the extension beside the path, letter
    case ignored, or ''."""
    folder, name = os.path.split(os.path.abspath(path))
    wanted = (os.path.splitext(name)[0] + extension).lower()
    try:
        found = sorted(n for n in os.listdir(folder) if n.lower() == wanted)
    except OSError:
        return ""
    return os.path.join(folder, found[0]) if found else ""


def game_position(obj):
    """The object's position in the game's axes (y down): Blender's (x, y,
    z) is the game's (x, -z, y)."""
    t = obj.matrix_world.translation
    return (t.x, -t.z, t.y)


def game_rotation(obj):
    """The record's rotation rows r0, r1, r2 of the object's transform in the
    game's axes."""
    m = obj.matrix_world.to_3x3()
    # game = S C blender, S = diag(1, -1, -1): Blender (x, y, z) -> (x, -z, y).
    to_game = ((1, 0, 0), (0, 0, -1), (0, 1, 0))
    g = [[sum(to_game[r][k] * m[k][c] for k in range(3)) for c in range(3)] for r in range(3)]
    g = [[sum(g[r][k] * to_game[c][k] for k in range(3)) for c in range(3)] for r in range(3)]
    # The record's rows are the images of the model's axes: the columns.
    return [[g[r][c] for r in range(3)] for c in range(3)]


class ZOTOOLS_PT_placement(bpy.types.Panel):
    """The active placement as the track's file holds it."""

    bl_label = "Game placement"
    bl_space_type = "VIEW_3D"
    bl_region_type = "UI"
    bl_category = "zotools"

    @classmethod
    def poll(cls, context):
        obj = context.active_object
        return obj is not None and (PLACEMENT in obj or MODEL_SOURCE in obj)

    def draw(self, context):
        obj = context.active_object
        layout = self.layout
        model = record_model(obj)
        if model is None:
            model = "%s (new)" % new_model(obj, context.scene.get("zotools_models_folder", ""))
        layout.label(text="Model: %s" % model)
        record = obj.get(RECORD)
        layout.label(text="Record: %s" % (record if isinstance(record, int) else "new"))
        layout.label(text="Position: %.3f, %.3f, %.3f" % game_position(obj))
        for label, row in zip(("Right", "Up", "Ahead"), game_rotation(obj)):
            layout.label(text="%s: %.4f, %.4f, %.4f" % (label, *row))
        layout.prop(obj, "rotation_euler", text="Rotation (Blender, XYZ)")


classes = (ZOTOOLS_PT_placement,)
