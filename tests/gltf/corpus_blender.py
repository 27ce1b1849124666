# Run inside Blender (blender -b --factory-startup --python corpus_blender.py
# -- FOLDER): builds the scenes a modeller makes and exports each with
# Blender's glTF exporter into FOLDER, all in one start of Blender:
#
#   blender_parented.glb   a box under a turned and scaled empty, itself
#                          turned, with a turned child of its own
#   blender_mirrored.glb   a box and its copy mirrored in x
#   blender_linked.glb     three linked duplicates of one mesh
#   blender_modifiers.glb  a bevelled, arrayed and mirrored box, modifiers
#                          applied on export
#   blender_ngon.glb       a cylinder with n-gon caps and a filled circle
#   blender_colours.glb    a box with vertex colours, and one with byte colours
#                          of its corners
#   blender_textured.glb   a box with a picture, and one solid face
#   blender_lamp.glb       a box lit by a lamp, exported with its light
#                          (which makes KHR_lights_punctual required)
#   blender_shapekey.glb   a box with a shape key at 0.7 and one at 0
#   blender_armature.glb   a column on a two-bone armature, the armature
#                          moved +1 in x and its upper bone posed
import math
import os
import sys

import numpy

# Debian's Blender runs with a numpy in which this alias, which its glTF
# exporter still uses, is gone.
numpy.bool = numpy.bool_

import bpy

folder = sys.argv[sys.argv.index("--") + 1]


def fresh():
    bpy.ops.wm.read_factory_settings(use_empty=True)


def box(name, location=(0, 0, 0), rotation=(0, 0, 0), scale=(1, 1, 1), size=2):
    bpy.ops.mesh.primitive_cube_add(size=size, location=location, rotation=rotation, scale=scale)
    obj = bpy.context.active_object
    obj.name = name
    return obj


def export(name, **options):
    options.setdefault("export_apply", True)
    bpy.ops.export_scene.gltf(filepath=os.path.join(folder, name), export_format="GLB", **options)


def radians(*degrees):
    return tuple(math.radians(d) for d in degrees)


fresh()
bpy.ops.object.empty_add(location=(1, 2, 0.5), rotation=radians(0, 0, 30))
holder = bpy.context.active_object
holder.scale = (2, 0.5, 1)
child = box("child", location=(0, 0, 0), rotation=radians(20, 0, 45))
child.parent = holder
grandchild = box("grandchild", location=(0, 0, 3), rotation=radians(0, 35, 0), size=1)
grandchild.parent = child
export("blender_parented.glb")

fresh()
box("plain", location=(-2, 0, 0), rotation=radians(10, 20, 30))
box("mirrored", location=(2, 0, 0), rotation=radians(10, 20, 30), scale=(-1, 1, 1))
export("blender_mirrored.glb")

fresh()
first = box("first", rotation=radians(0, 0, 15))
for i, (at, turn) in enumerate((((3, 0, 0), (0, 45, 0)), ((0, 3, 1), (30, 0, 60)))):
    copy = first.copy()  # shares its mesh: a linked duplicate
    copy.name = "copy%d" % i
    copy.location = at
    copy.rotation_euler = radians(*turn)
    bpy.context.scene.collection.objects.link(copy)
export("blender_linked.glb")

fresh()
shaped = box("shaped", location=(0.5, 0, 0))
bevel = shaped.modifiers.new("bevel", "BEVEL")
bevel.width = 0.2
bevel.segments = 2
array = shaped.modifiers.new("array", "ARRAY")
array.count = 3
array.relative_offset_displace = (1.5, 0, 0)
shaped.modifiers.new("mirror", "MIRROR").use_axis = (False, True, False)
export("blender_modifiers.glb")

fresh()
bpy.ops.mesh.primitive_cylinder_add(vertices=7, end_fill_type="NGON", location=(0, 0, 1),
                                    rotation=radians(15, 0, 0))
bpy.ops.mesh.primitive_circle_add(vertices=9, fill_type="NGON", radius=2, location=(0, 0, -1))
export("blender_ngon.glb")

fresh()
coloured = box("coloured", rotation=radians(0, 10, 0))
colours = coloured.data.color_attributes.new("Col", "FLOAT_COLOR", "POINT")
for i, item in enumerate(colours.data):
    item.color = ((i % 2) * 1.0, (i // 2 % 2) * 0.5, (i // 4) * 1.0, 1.0)
# Byte colours of the corners, which the exporter writes as normalized
# 16-bit numbers.
corners = box("corners", location=(3, 0, 0)).data.color_attributes.new("Col", "BYTE_COLOR", "CORNER")
for i, item in enumerate(corners.data):
    item.color = ((i % 3) / 2, (i % 5) / 4, 1.0 - (i % 7) / 6, 1.0)
export("blender_colours.glb")

fresh()
textured = box("textured", rotation=radians(0, 0, 20))
picture = bpy.data.images.new("stripes", 8, 8)
picture.pixels = [v for i in range(64) for v in ((i % 8) / 7, (i // 8) / 7, 0.5, 1.0)]
picture.filepath_raw = os.path.join(folder, "stripes.png")
picture.file_format = "PNG"
picture.save()
material = bpy.data.materials.new("painted")
material.use_nodes = True
shader = material.node_tree.nodes["Principled BSDF"]
image = material.node_tree.nodes.new("ShaderNodeTexImage")
image.image = picture
material.node_tree.links.new(image.outputs["Color"], shader.inputs["Base Color"])
solid = bpy.data.materials.new("plain")
textured.data.materials.append(material)
textured.data.materials.append(solid)
textured.data.polygons[0].material_index = 1
export("blender_textured.glb")

fresh()
box("lit", rotation=radians(0, 0, 10))
bpy.ops.object.light_add(type="POINT", location=(2, 2, 3))
export("blender_lamp.glb", export_lights=True)

fresh()
keyed = box("keyed", rotation=radians(0, 0, 15))
keyed.shape_key_add(name="Basis")
lifted = keyed.shape_key_add(name="lifted")
for i, point in enumerate(lifted.data):
    if point.co.z > 0:
        point.co.z += 1.5
        point.co.x += 0.4 * (i % 2)
lifted.value = 0.7
widened = keyed.shape_key_add(name="widened")
for point in widened.data:
    point.co.y *= 3
export("blender_shapekey.glb", export_apply=False)

fresh()
bpy.ops.mesh.primitive_cube_add(size=1, location=(0, 0, 1))
column = bpy.context.active_object
column.name = "column"
column.scale = (0.5, 0.5, 2)
bpy.ops.object.transform_apply(scale=True)
bpy.ops.object.mode_set(mode="EDIT")
bpy.ops.mesh.subdivide(number_cuts=3)
bpy.ops.object.mode_set(mode="OBJECT")
bpy.ops.object.armature_add(location=(0, 0, 0))
rig = bpy.context.active_object
bpy.ops.object.mode_set(mode="EDIT")
lower = rig.data.edit_bones[0]
lower.name = "lower"
lower.head, lower.tail = (0, 0, 0), (0, 0, 1)
upper = rig.data.edit_bones.new("upper")
upper.head, upper.tail = (0, 0, 1), (0, 0, 2)
upper.parent = lower
bpy.ops.object.mode_set(mode="OBJECT")
column.parent = rig
column.modifiers.new("rig", "ARMATURE").object = rig
for name in ("lower", "upper"):
    column.vertex_groups.new(name=name)
for v in column.data.vertices:
    up = min(max(v.co.z - 0.5, 0), 1)
    column.vertex_groups["lower"].add([v.index], 1 - up, "REPLACE")
    column.vertex_groups["upper"].add([v.index], up, "REPLACE")
rig.location = (1, 0, 0)
rig.pose.bones["upper"].rotation_mode = "XYZ"
rig.pose.bones["upper"].rotation_euler = radians(0, 35, 0)
# The pose, not the rest, of the frame: the exporter's option.
export("blender_armature.glb", export_apply=False, export_current_frame=True)
