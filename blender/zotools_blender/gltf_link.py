"""Blender's own glTF importer and exporter, as the add-on uses them.

A model comes into Blender as zoexport's .glb, and goes out as Blender's
.glb into zoimport. Blender keeps neither the file-level extras nor the
buffer in which zoexport keeps what glTF cannot say, so the imported objects
carry zoexport's file themselves, with a fingerprint of what Blender exports
of them right after the import: while Blender's export still has that
fingerprint, nothing that reaches the model was edited, and zoimport gets
zoexport's file back.
"""

import base64
import hashlib
import json
import struct
import warnings

import bpy

# Custom properties of the imported objects.
MODEL_PROPERTY = "zotools_gltf"
FINGERPRINT_PROPERTY = "zotools_fingerprint"

_GLB_MAGIC = 0x46546C67
_JSON_CHUNK = 0x4E4F534A
_BIN_CHUNK = 0x004E4942

_numpy_checked = False


def give_numpy_its_bool():
    """Blender's glTF add-on of some versions still uses numpy.bool, which
    NumPy 1.24 dropped: with such a pair no glTF file can be imported
    ("module 'numpy' has no attribute 'bool'"). The alias is given back only
    when it is missing, and the console says so once."""
    global _numpy_checked
    if _numpy_checked:
        return
    _numpy_checked = True
    import numpy

    with warnings.catch_warnings():
        # NumPy warns on the very question while the alias is deprecated.
        warnings.simplefilter("ignore")
        missing = not hasattr(numpy, "bool")
    if missing:
        numpy.bool = numpy.bool_
        print("zotools: NumPy %s lacks numpy.bool, which Blender's glTF add-on uses; "
              "it is set to numpy.bool_." % numpy.__version__)


def _operator_options(operator, wanted):
    """The options this Blender's operator has, of those wanted: their names
    changed between versions."""
    known = operator.get_rna_type().properties.keys()
    return {name: value for name, value in wanted.items() if name in known}


class Snapshot:
    """What the file holds now, so that whatever is added after can be
    removed again: an import that fails leaves nothing behind."""

    _KINDS = ("objects", "meshes", "materials", "images", "textures")

    def __init__(self):
        self._before = {kind: set(getattr(bpy.data, kind)) for kind in self._KINDS}

    def added_objects(self):
        return [obj for obj in bpy.data.objects if obj not in self._before["objects"]]

    def remove_added(self):
        for kind in self._KINDS:
            collection = getattr(bpy.data, kind)
            for item in [i for i in collection if i not in self._before[kind]]:
                collection.remove(item)


def import_glb(path):
    """Imports the .glb with Blender's importer."""
    give_numpy_its_bool()
    # One Blender vertex per glTF vertex: vertices that only look alike stay
    # apart, as the model has them.
    bpy.ops.import_scene.gltf(
        filepath=path, **_operator_options(bpy.ops.import_scene.gltf, {"merge_vertices": False}))


def colours_per_vertex(obj):
    """Blender's importer gives colours to the corners; the exporter of
    Blender 3.4 looks corner colours up by vertex number instead of by corner.
    The importer made one Blender vertex per glTF vertex, so each vertex has
    one colour and the same colours held by the vertices go out right with
    every version. A mesh whose vertex has corners of different colours is
    left as it is."""
    mesh = obj.data
    if obj.type != "MESH" or not mesh.color_attributes:
        return
    old = mesh.color_attributes[mesh.color_attributes.render_color_index]
    if old.domain != "CORNER":
        return
    colours = [None] * len(mesh.vertices)
    for loop in mesh.loops:
        colour = tuple(old.data[loop.index].color)
        if colours[loop.vertex_index] not in (None, colour):
            return
        colours[loop.vertex_index] = colour
    name, data_type = old.name, old.data_type
    mesh.color_attributes.remove(old)
    new = mesh.color_attributes.new(name, data_type, "POINT")
    for i, colour in enumerate(colours):
        new.data[i].color = colour if colour is not None else (1.0, 1.0, 1.0, 1.0)
    index = mesh.color_attributes.find(name)
    mesh.color_attributes.render_color_index = index
    mesh.color_attributes.active_color_index = index


def export_glb(objects, path, extras=False):
    """Exports exactly these objects with Blender's exporter as a .glb, with
    the options whose result zoimport and zoplace read; with extras, the
    objects' custom properties go out as the nodes' extras. The selection
    and the active object are as before afterwards."""
    give_numpy_its_bool()
    view_layer = bpy.context.view_layer
    selected = [obj for obj in view_layer.objects if obj.select_get()]
    active = view_layer.objects.active
    try:
        for obj in selected:
            obj.select_set(False)
        for obj in objects:
            obj.select_set(True)
        options = _operator_options(bpy.ops.export_scene.gltf, {
            "export_format": "GLB",
            "use_selection": True,
            "export_apply": True,
            "export_yup": True,
            "export_normals": True,
            "export_texcoords": True,
            "export_colors": True,
            # Blender 4.2 and later export colours only for materials that use them.
            "export_vertex_color": "ACTIVE",
            "export_all_vertex_colors": False,
            # A model's objects keep zoexport's file in a custom property,
            # which stays out of the file.
            "export_extras": extras,
            "export_animations": False,
            "export_skins": False,
            "export_morph": False,
            "export_cameras": False,
            "export_lights": False,
        })
        # Blender's names are unique in a file, so the invisible part of a
        # second model is "invisible.001", which zoimport takes as it is.
        bpy.ops.export_scene.gltf(filepath=path, **options)
    finally:
        for obj in objects:
            obj.select_set(False)
        for obj in selected:
            obj.select_set(True)
        view_layer.objects.active = active


def read_glb(path):
    """The JSON and binary chunks of a .glb file."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 20 or struct.unpack_from("<I", data, 0)[0] != _GLB_MAGIC:
        raise ValueError("'%s' is no .glb file" % path)
    at, document, binary = 12, None, b""
    while at + 8 <= len(data):
        length, kind = struct.unpack_from("<II", data, at)
        chunk = data[at + 8:at + 8 + length]
        if kind == _JSON_CHUNK and document is None:
            document = json.loads(chunk.decode("utf-8"))
        elif kind == _BIN_CHUNK and not binary:
            binary = chunk
        at += 8 + length
    if document is None:
        raise ValueError("'%s' has no JSON chunk" % path)
    return document, binary


def fingerprint(path):
    """What of Blender's .glb export reaches a model: its nodes, meshes,
    materials and accessors' data, without the pictures (zoimport reads no
    picture), the writer's name or the scene's name."""
    document, binary = read_glb(path)
    picture_views = {image.get("bufferView") for image in document.get("images", [])}
    kept = {key: document.get(key) for key in ("nodes", "meshes", "materials", "accessors")}
    kept["scene_nodes"] = [scene.get("nodes") for scene in document.get("scenes", [])]
    digest = hashlib.sha256(json.dumps(kept, sort_keys=True).encode("utf-8"))
    for index, view in enumerate(document.get("bufferViews", [])):
        if index in picture_views:
            continue
        start = view.get("byteOffset", 0)
        digest.update(struct.pack("<I", index))
        digest.update(binary[start:start + view.get("byteLength", 0)])
    return digest.hexdigest()


def keep_source(objects, gltf_bytes, print_of_export):
    """Gives the imported objects zoexport's file and the fingerprint."""
    text = base64.b64encode(gltf_bytes).decode("ascii")
    for obj in objects:
        obj[MODEL_PROPERTY] = text
        obj[FINGERPRINT_PROPERTY] = print_of_export


def unedited_source(objects, print_of_export):
    """zoexport's file of these objects when they are exactly what one import
    made and Blender exports them as it did then; else None."""
    prints = {obj.get(FINGERPRINT_PROPERTY) for obj in objects}
    sources = {obj.get(MODEL_PROPERTY) for obj in objects}
    if len(prints) != 1 or len(sources) != 1 or prints != {print_of_export} or None in sources:
        return None
    return base64.b64decode(sources.pop())
