# Run inside Blender (blender -b --factory-startup --python blender_scene.py --
# IN REPORT.json UNTOUCHED EDITED): imports zoscene's scene IN, writes what
# Blender made of it to REPORT.json (each object's mesh data and the world
# positions of its vertices), exports it untouched as UNTOUCHED with the
# exporter's defaults, then makes the edits a modder makes (box #2 moved by
# 2 along Blender's x, ramp #12 turned a quarter about the vertical, a linked
# duplicate of cone #8, tree #14 deleted) and exports that as EDITED.
import json
import math
import sys

import numpy

# Debian's Blender runs with a numpy in which this alias, which its glTF
# importer still uses, is gone.
numpy.bool = bool

import bpy
from mathutils import Quaternion

source, report, untouched, edited = sys.argv[sys.argv.index("--") + 1:]
bpy.ops.wm.read_factory_settings(use_empty=True)
bpy.ops.import_scene.gltf(filepath=source)

objects = {}
for obj in bpy.context.scene.objects:
    entry = {"type": obj.type, "data": obj.data.name if obj.data else None}
    if obj.type == "MESH":
        entry["vertices"] = [list(obj.matrix_world @ v.co) for v in obj.data.vertices]
    objects[obj.name] = entry
with open(report, "w") as out:
    json.dump({"objects": objects}, out)

bpy.ops.export_scene.gltf(filepath=untouched, export_format="GLB")

scene_objects = bpy.context.scene.objects
scene_objects["box #2"].location.x += 2
ramp = scene_objects["ramp #12"]
ramp.rotation_mode = "QUATERNION"
ramp.rotation_quaternion = Quaternion((0, 0, 1), math.pi / 2) @ ramp.rotation_quaternion
cone = scene_objects["cone #8"]
duplicate = cone.copy()  # a linked duplicate: the same mesh data
bpy.context.scene.collection.objects.link(duplicate)
bpy.data.objects.remove(scene_objects["tree #14"], do_unlink=True)
bpy.ops.export_scene.gltf(filepath=edited, export_format="GLB")
print("duplicate:", duplicate.name, "sharing", duplicate.data.name)
