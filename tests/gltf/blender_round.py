# Run inside Blender (blender -b --factory-startup --python blender_round.py --
# IN REPORT.json OUT): imports IN (.glb or .gltf), writes what Blender made of
# it (every face with its material, world-space corners and normal) to
# REPORT.json, and exports the scene again as OUT: a .glb, or a .gltf with
# its buffer in a .bin file beside it.
import json
import sys

import numpy

# Debian's Blender runs with a numpy in which this alias, which its glTF
# importer still uses, is gone.
numpy.bool = bool

import bpy

source, report, target = sys.argv[sys.argv.index("--") + 1:]
bpy.ops.wm.read_factory_settings(use_empty=True)
bpy.ops.import_scene.gltf(filepath=source)

faces = []
materials = set()
for obj in bpy.context.scene.objects:
    if obj.type != "MESH":
        continue
    matrix = obj.matrix_world
    normal_matrix = matrix.to_3x3().inverted().transposed()
    mesh = obj.data
    for polygon in mesh.polygons:
        material = mesh.materials[polygon.material_index].name if mesh.materials else ""
        materials.add(material)
        corners = [list(matrix @ mesh.vertices[v].co) for v in polygon.vertices]
        normal = (normal_matrix @ polygon.normal).normalized()
        faces.append({"object": obj.name, "material": material, "corners": corners,
                      "normal": list(normal)})

with open(report, "w") as out:
    json.dump({"faces": faces, "materials": sorted(materials)}, out)

# The exporter of Debian's Blender 3.4 looks corner colours up by vertex
# number, not by corner; as point colours they go out right. The importer
# made one Blender vertex per glTF vertex, so each vertex has one colour.
for obj in bpy.context.scene.objects:
    mesh = obj.data if obj.type == "MESH" else None
    if mesh is None or not mesh.color_attributes:
        continue
    old = mesh.color_attributes[mesh.color_attributes.render_color_index]
    if old.domain != "CORNER":
        continue
    colors = [(1.0, 1.0, 1.0, 1.0)] * len(mesh.vertices)
    for loop in mesh.loops:
        colors[loop.vertex_index] = tuple(old.data[loop.index].color)
    name, data_type = old.name, old.data_type
    mesh.color_attributes.remove(old)
    new = mesh.color_attributes.new(name, data_type, "POINT")
    for i, color in enumerate(colors):
        new.data[i].color = color
    mesh.color_attributes.render_color_index = mesh.color_attributes.find(name)
    mesh.color_attributes.active_color_index = mesh.color_attributes.find(name)

bpy.ops.export_scene.gltf(filepath=target,
                          export_format="GLB" if target.endswith(".glb") else "GLTF_SEPARATE")
