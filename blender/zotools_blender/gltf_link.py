"""Blender's own glTF importer and exporter, as the add-on uses them, and
what an imported model keeps of zoexport's file.

A model comes into Blender through Blender's importer of zoexport's .glb and
goes out in zoexport's form, written by the add-on (polygons.py); a track
comes in and goes out through Blender's importer and exporter. The objects
of an imported model carry zoexport's file, with a fingerprint of what the
add-on writes of them right after the import: while it still writes that,
nothing that reaches the model was edited, and zoimport gets zoexport's file
back.
"""

import base64
import warnings

import bpy

# Custom properties of the imported objects.
MODEL_PROPERTY = "zotools_gltf"
FINGERPRINT_PROPERTY = "zotools_fingerprint"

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
