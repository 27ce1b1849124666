# Run inside Blender (blender -b --factory-startup --python blender_render.py --
# IN.glb REPORT.json FOLDER): imports IN, renders each side of the box from
# straight in front of it with an orthographic camera that the side fills
# (the sides as make_box reads them: upright, the top with the back away, the
# bottom with the front away), and writes to REPORT.json, for each side, the
# rendered colour at points given as fractions from the picture's top-left
# corner. The renders are kept in FOLDER as <side>.png.
import json
import math
import os
import sys

import numpy

# Debian's Blender runs with a numpy in which this alias, which its glTF
# importer still uses, is gone.
numpy.bool = numpy.bool_

import bpy

source, report, folder = sys.argv[sys.argv.index("--") + 1:]
bpy.ops.wm.read_factory_settings(use_empty=True)
bpy.ops.import_scene.gltf(filepath=source)

scene = bpy.context.scene
scene.render.engine = "CYCLES"
scene.cycles.device = "CPU"
scene.cycles.samples = 4
scene.cycles.use_denoising = False
scene.render.resolution_x = scene.render.resolution_y = 64
scene.render.resolution_percentage = 100
scene.view_settings.view_transform = "Standard"
# Even light from every side: a face shows its picture's own colours.
world = bpy.data.worlds.new("even")
world.use_nodes = True
world.node_tree.nodes["Background"].inputs["Color"].default_value = (1, 1, 1, 1)
scene.world = world

camera_data = bpy.data.cameras.new("camera")
camera_data.type = "ORTHO"
camera_data.ortho_scale = 2.0
camera = bpy.data.objects.new("camera", camera_data)
scene.collection.objects.link(camera)
scene.camera = camera

# Blender's axes: the game's (x, y, z) is at (x, z, -y); its front (-z) faces -Y.
SIDES = {
    "front": ((0, -5, 0), (math.pi / 2, 0, 0)),
    "back": ((0, 5, 0), (math.pi / 2, 0, math.pi)),
    "top": ((0, 0, 5), (0, 0, 0)),
    "bottom": ((0, 0, -5), (math.pi, 0, 0)),
}
POINTS = [(x, y) for y in (0.125, 0.375, 0.625, 0.875) for x in (0.125, 0.375, 0.625, 0.875)]

seen = {}
for side, (location, rotation) in SIDES.items():
    camera.location = location
    camera.rotation_euler = rotation
    path = os.path.join(folder, side + ".png")
    scene.render.filepath = path
    bpy.ops.render.render(write_still=True)
    image = bpy.data.images.load(path)
    width, height = image.size
    pixels = numpy.array(image.pixels[:]).reshape(height, width, 4)
    colours = []
    for x, y in POINTS:
        # Blender's rows run from the bottom up.
        row = min(height - 1, int((1 - y) * height))
        column = min(width - 1, int(x * width))
        colours.append([round(float(c), 3) for c in pixels[row, column, :3]])
    seen[side] = {"points": POINTS, "colours": colours}

with open(report, "w") as out:
    json.dump(seen, out)
