#!/usr/bin/python3
"""Checks zoscene's scenes and zoplace with the tools users use.

    scene_tools.py validator BIN_DIR SAMPLE_DIR
    scene_tools.py blender   BIN_DIR SAMPLE_DIR

validator: zoscene's scenes of the sample track (.glb; .gltf with its
  buffer beside it; with pos and AI nodes) and of a track whose matrices are
  no rotations (sheared, singular, zero, mirrored, arbitrary) pass the
  Khronos glTF validator with no error and no warning.
blender: Blender imports the sample track's scene; the objects of one model
  share one mesh; a placement whose third row is (1, 0, 0) points the
  ramp's nose (at +z) along the game's +x; Blender's export of the untouched
  scene, through zoplace, gives the .fin back byte for byte; and after a
  move, a quarter turn, a linked duplicate and a deletion, zoplace reports
  exactly those and zostart's listing shows them in the game's axes.

A tool that is not installed makes the check end with status 77, which CTest
reports as skipped, after a line that says what is missing.
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

from check_tools import TOOLS_STEP, run, skip  # one runner and skip rule for both checks

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE_FILES = ["box.prm", "tree.prm", "cone.prm", "ramp.prm", "track.fin", "track.pan",
                "track.fan"]


def sample_copy(sample_dir, folder):
    for name in SAMPLE_FILES:
        shutil.copy(os.path.join(sample_dir, name), folder)


def fin_bytes(records):
    """A .fin of (name, position, rotation rows) records."""
    out = struct.pack("<I", len(records))
    for name, position, rotation in records:
        out += name.encode().ljust(24, b"\0") + struct.pack("<3f", *position)
        out += struct.pack("<9f", *rotation)
    return out


def records_of(data):
    count = struct.unpack_from("<I", data)[0]
    return [data[4 + 72 * i:4 + 72 * (i + 1)] for i in range(count)]


def check_validator(bin_dir, sample_dir):
    node = shutil.which("node")
    if node is None:
        skip("node is not installed (apt-get install nodejs npm)")
    # The tests' tools step (target test_tools) puts it beside the build's
    # tests; an `npm ci --prefix tests/gltf` by hand, here.
    modules = [os.path.join(folder, "node_modules") for folder in
               (os.environ.get("ZO_GLTF_NPM"), HERE) if folder]
    modules = [path for path in modules if os.path.isdir(os.path.join(path, "gltf-validator"))]
    if not modules:
        skip("the glTF validator is not installed: " + TOOLS_STEP)
    environment = dict(os.environ, NODE_PATH=modules[0])
    with tempfile.TemporaryDirectory() as folder:
        sample_copy(sample_dir, folder)
        with open(os.path.join(folder, "matrices.fin"), "wb") as out:
            out.write(fin_bytes([
                ("box", (1, 2, 3), (1, 0.5, 0, 0, 1, 0, 0, 0, 1)),     # sheared
                ("box", (0, 0, 0), (1, 0, 0, 0, 1, 0, 0, 0, 0)),       # singular
                ("box", (0, 0, 0), (0, 0, 0, 0, 0, 0, 0, 0, 0)),       # nothing at all
                ("box", (0, 0, 0), (-1, 0, 0, 0, 1, 0, 0, 0, 1)),      # mirrored
                ("box", (5, 5, 5), (3, 1, 4, 1, 5, 9, 2, 6, 5)),       # anything
                ("box", (1e30, -1e30, 3e38), (2, 0, 0, 0, 2, 0, 0, 0, 2)),  # far and scaled
                ("lamp", (0, 0, 0), (0, 1, 0, 1, 0, 0, 0, 0, 1)),      # a marker, mirrored
            ]))
        scenes = []
        nodes = ["--pos-nodes", "track.pan", "--ai-nodes", "track.fan"]
        for track, name, extra in (("track.fin", "track.glb", nodes),
                                   ("track.fin", "track.gltf", nodes),
                                   ("track.fin", "plain.glb", []),
                                   ("matrices.fin", "matrices.glb", []),
                                   ("matrices.fin", "matrices.gltf", [])):
            run([os.path.join(bin_dir, "zoscene"), track, name] + extra, cwd=folder)
            scenes.append(os.path.join(folder, name))
        result = subprocess.run([node, os.path.join(HERE, "validate.js")] + scenes,
                                capture_output=True, text=True, env=environment)
        print(result.stdout, end="")
        if result.returncode != 0:
            sys.exit("the validator found errors or warnings\n" + result.stderr)
        # The matrices come back untouched, byte for byte.
        for scene in ("matrices.glb", "matrices.gltf"):
            shutil.copy(os.path.join(folder, "matrices.fin"), os.path.join(folder, "again.fin"))
            run([os.path.join(bin_dir, "zoplace"), scene, "again.fin"], cwd=folder)
            if open(os.path.join(folder, "again.fin"), "rb").read() != \
                    open(os.path.join(folder, "matrices.fin"), "rb").read():
                sys.exit("zoplace did not give the matrices of %s back" % scene)
        print("%d scenes: 0 errors, 0 warnings; the matrices come back byte for byte" %
              len(scenes))


def game_to_blender(p):
    """The game's axes (y down) in Blender's (z up): glTF is (x, -y, -z) of the
    game, Blender (x, -z, y) of glTF."""
    return (p[0], p[2], -p[1])


def near(a, b, tolerance=1e-4):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def check_blender(bin_dir, sample_dir):
    blender = shutil.which("blender")
    if blender is None:
        skip("Blender is not installed (apt-get install blender python3-numpy)")
    zoscene = os.path.join(bin_dir, "zoscene")
    zoplace = os.path.join(bin_dir, "zoplace")
    zostart = os.path.join(bin_dir, "zostart")
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        sample_copy(sample_dir, folder)
        original = open(os.path.join(folder, "track.fin"), "rb").read()
        run([zoscene, "track.fin", "track.glb", "--pos-nodes", "track.pan", "--ai-nodes",
             "track.fan"], cwd=folder)
        # The nose: a ramp whose third row is (1, 0, 0), at (10, 0, 30).
        with open(os.path.join(folder, "nose.fin"), "wb") as out:
            out.write(fin_bytes([("ramp", (10, 0, 30), (0, 0, -1, 0, 1, 0, 1, 0, 0))]))
        run([zoscene, "nose.fin", "nose.glb"], cwd=folder)

        report = os.path.join(folder, "report.json")
        run([blender, "-b", "--factory-startup", "--python",
             os.path.join(HERE, "blender_scene.py"), "--", os.path.join(folder, "track.glb"),
             report, os.path.join(folder, "untouched.glb"), os.path.join(folder, "edited.glb")])
        objects = json.load(open(report))["objects"]

        # (c) one mesh per model, shared by its objects.
        for model, count in (("box", 3), ("tree", 5), ("cone", 4), ("ramp", 1)):
            placed = {name: o for name, o in objects.items() if name.startswith(model + " #")}
            data = {o["data"] for o in placed.values()}
            if len(placed) != count or len(data) != 1:
                failures.append("%s: %d objects sharing %s" % (model, len(placed), sorted(data)))
        # The sample's ramp points along -x: its nose (0, 0, 4) lies 4 to the
        # -x of its position (0, 0, 28).
        if not any(near(v, game_to_blender((-4, 0, 28))) for v in objects["ramp #12"]["vertices"]):
            failures.append("ramp #12's nose is not at the game's (-4, 0, 28)")

        nose = blender_vertices(blender, folder, "nose.glb")
        if not any(near(v, game_to_blender((14, 0, 30))) for v in nose):
            failures.append("the nose of a ramp whose third row is (1, 0, 0) is not at +x: %s" %
                            nose)

        # (a) untouched: the .fin comes back byte for byte.
        result = run([zoplace, "untouched.glb", "track.fin"], cwd=folder)
        if result.stdout != "Placements of 'track.fin': 14 kept, 0 moved, 0 added, 0 removed.\n":
            failures.append("untouched: " + result.stdout)
        if open(os.path.join(folder, "track.fin"), "rb").read() != original:
            failures.append("the untouched scene did not give track.fin back byte for byte")

        # (b) the edits.
        before = run([zostart, "track.fin"], cwd=folder).stdout.splitlines()
        result = run([zoplace, "edited.glb", "track.fin"], cwd=folder)
        if result.stdout != "Placements of 'track.fin': 11 kept, 2 moved, 1 added, 1 removed ('tree #14').\n":
            failures.append("edited: " + result.stdout + result.stderr)
        after = run([zostart, "track.fin"], cwd=folder).stdout.splitlines()
        # The listing: the start block (5 lines), then one line per placement.
        want = list(before)
        want[5 + 0] = "     box.prm at X 2, Y -1, Z 0"
        del want[5 + 12]  # tree #14
        want.append(before[5 + 6])  # the cone's duplicate, where cone #8 is
        if after != want:
            failures.append("zostart's listing after the edits:\n" + "\n".join(after))
        records = records_of(open(os.path.join(folder, "track.fin"), "rb").read())
        old = records_of(original)
        for i in (0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12):
            if records[i] != old[i]:
                failures.append("record %d changed" % (i + 1))
        rotation = struct.unpack_from("<9f", records[11], 36)
        if not near(rotation, (-1, 0, 0, 0, 1, 0, 0, 0, -1), 1e-6):
            failures.append("ramp #12's rotation after a quarter turn: %s" % (rotation,))
        if records[13][:24] != old[7][:24]:
            failures.append("the duplicate does not carry cone #8's name bytes")
    if failures:
        sys.exit("\n".join(failures))
    print("Blender: one mesh per model; the nose along +x; untouched byte for byte; the edits "
          "as made")


def blender_vertices(blender, folder, scene):
    """The world positions of the vertices of the meshes Blender makes of `scene`."""
    script = os.path.join(folder, "vertices.py")
    with open(script, "w") as out:
        out.write("import json, sys, numpy\nnumpy.bool = bool\nimport bpy\n"
                  "bpy.ops.wm.read_factory_settings(use_empty=True)\n"
                  "bpy.ops.import_scene.gltf(filepath=sys.argv[-2])\n"
                  "json.dump([list(o.matrix_world @ v.co) for o in bpy.context.scene.objects"
                  " if o.type == 'MESH' for v in o.data.vertices], open(sys.argv[-1], 'w'))\n")
    out = os.path.join(folder, scene + ".json")
    run([blender, "-b", "--factory-startup", "--python", script, "--",
         os.path.join(folder, scene), out])
    return json.load(open(out))


def main():
    check = sys.argv[1]
    bin_dir, sample_dir = (os.path.abspath(p) for p in sys.argv[2:4])
    {"validator": check_validator, "blender": check_blender}[check](bin_dir, sample_dir)


if __name__ == "__main__":
    main()
