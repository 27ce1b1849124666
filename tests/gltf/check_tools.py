#!/usr/bin/python3
"""Checks zoexport's files with the tools users open them in.

    check_tools.py validator BIN_DIR CASES_PROGRAM SAMPLE
    check_tools.py blender   BIN_DIR SAMPLE
    check_tools.py assimp    BIN_DIR CASES_PROGRAM SAMPLE

validator: every export (.glb, and .gltf with its buffer and pictures beside
  it) of the sample, the largest model and generated models passes the
  Khronos glTF validator with no error and no warning (node, and the
  node_modules of the tests' tools step, named by ZO_GLTF_NPM, or of
  tests/gltf).
blender: Blender imports the sample's export, .glb and .gltf, with the
  expected faces and materials, upright (the game's up, -y, at Blender's +Z);
  Blender's own export of it in the same container (a .gltf with its buffer
  in a .bin beside it), imported by zoimport, gives the same triangles, their
  corners turning as they did, positions and normals within 1e-5, sheets and
  colours.
assimp: `assimp info` reads every export.
render: the sample's export with its sheet pictures (boxa.bmp, boxb.bmp
  beside it), rendered by Blender from in front of each textured side, shows
  each picture upright: its red top-left corner at the side's top-left, and
  the side's own sheet.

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

HERE = os.path.dirname(os.path.abspath(__file__))
SKIP = 77
# The step that installs the node packages; the build itself never does.
TOOLS_STEP = ("the tests' tools step installs it with npm (`cmake --workflow --preset tools`; "
              "for another build folder its target test_tools)")


def skip(message):
    print("SKIPPED: " + message)
    sys.exit(SKIP)


def run(command, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        sys.exit("failed: %s\n%s%s" % (" ".join(command), result.stdout, result.stderr))
    return result


def export_all(bin_dir, cases_program, sample, folder):
    """Writes the models and exports each as .glb and .gltf; the exports."""
    models = os.path.join(folder, "models")
    os.mkdir(models)
    shutil.copy(sample, os.path.join(models, "box.prm"))
    run([cases_program, models])
    exports = []
    for name in sorted(os.listdir(models)):
        data = open(os.path.join(models, name), "rb").read()
        polygons = struct.unpack_from("<H", data, 16 if name.endswith(".i-p") else 0)[0]
        stem = os.path.splitext(name)[0] + ("_ip" if name.endswith(".i-p") else "")
        for extension in (".glb", ".gltf"):
            out = os.path.join(folder, stem + extension)
            run([os.path.join(bin_dir, "zoexport"), os.path.join(models, name), out])
            if extension == ".gltf":
                check_buffer_beside(out)
            exports.append((out, polygons))
    # The sample once more with a picture for its sheet A, embedded in the
    # .glb and beside the .gltf.
    picture = os.path.join(folder, "sheetA.bmp")
    write_bmp(picture)
    for extension in (".glb", ".gltf"):
        out = os.path.join(folder, "pictured" + extension)
        run([os.path.join(bin_dir, "zoexport"), sample, out, os.path.join(folder, "sheet%C.bmp")])
        exports.append((out, 1))
    return exports


def check_buffer_beside(gltf):
    """A .gltf export names its buffer, if it has one, as <stem>.bin beside it."""
    buffers = json.load(open(gltf)).get("buffers", [])
    stem = os.path.splitext(os.path.basename(gltf))[0]
    if buffers and (buffers[0].get("uri") != stem + ".bin" or
                    os.path.getsize(os.path.join(os.path.dirname(gltf), stem + ".bin")) !=
                    buffers[0]["byteLength"]):
        sys.exit("%s does not name its buffer %s.bin beside it: %s" %
                 (gltf, stem, str(buffers[0])[:200]))


def write_bmp(path):
    """A 4 x 4 picture of 24-bit pixels in stripes."""
    pixels = b"".join(bytes((40 * x, 60 * y, 200)) for y in range(4) for x in range(4))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, 4, 4, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + pixels)


def check_validator(bin_dir, cases_program, sample):
    node = shutil.which("node")
    if node is None:
        skip("node is not installed (Debian package nodejs)")
    # The tests' tools step (target test_tools) puts it beside the build's
    # tests; an `npm ci --prefix tests/gltf` by hand, here.
    modules = [os.path.join(folder, "node_modules") for folder in
               (os.environ.get("ZO_GLTF_NPM"), HERE) if folder]
    modules = [path for path in modules if os.path.isdir(os.path.join(path, "gltf-validator"))]
    if not modules:
        skip("the glTF validator is not installed: " + TOOLS_STEP)
    environment = dict(os.environ, NODE_PATH=modules[0])
    with tempfile.TemporaryDirectory() as folder:
        exports = [out for out, _ in export_all(bin_dir, cases_program, sample, folder)]
        # One node process per few hundred files: it starts slowly.
        for first in range(0, len(exports), 500):
            result = subprocess.run([node, os.path.join(HERE, "validate.js")] +
                                    exports[first:first + 500], capture_output=True, text=True,
                                    env=environment)
            if result.returncode != 0:
                bad = [line for line in result.stdout.splitlines()
                       if " 0 errors, 0 warnings," not in line]
                sys.exit("the validator found errors or warnings:\n" + "\n".join(bad[:40]) +
                         result.stderr)
        print("%d exports: 0 errors, 0 warnings" % len(exports))


def check_assimp(bin_dir, cases_program, sample):
    assimp = shutil.which("assimp")
    if assimp is None:
        skip("assimp is not installed (apt-get install assimp-utils)")
    with tempfile.TemporaryDirectory() as folder:
        exports = export_all(bin_dir, cases_program, sample, folder)
        # assimp refuses any scene without a mesh ("No materials remaining"),
        # whoever wrote it: models without polygons are left out.
        exports = [out for out, polygons in exports if polygons > 0]
        for out in exports:
            result = subprocess.run([assimp, "info", out], capture_output=True, text=True)
            if result.returncode != 0 or "Importing file ...                   OK" not in result.stdout:
                sys.exit("assimp cannot read %s:\n%s%s" % (out, result.stdout[-2000:],
                                                           result.stderr[-2000:]))
        print("%d exports read by assimp" % len(exports))


# --- The game's model, read here independently of the library.

def read_prm(path):
    data = open(path, "rb").read()
    polygons, vertices = struct.unpack_from("<HH", data, 0)
    out = []
    vertex_at = 4 + 60 * polygons
    verts = [struct.unpack_from("<6f", data, vertex_at + 24 * i) for i in range(vertices)]
    for i in range(polygons):
        flags, texture, *rest = struct.unpack_from("<Hh4H4I8f", data, 4 + 60 * i)
        index, color, uv = rest[0:4], rest[4:8], rest[8:16]
        corners = [(verts[index[k]][0:3], verts[index[k]][3:6], color[k], uv[2 * k:2 * k + 2])
                   for k in range(4 if flags & 1 else 3)]
        out.append((flags, texture, corners))
    return out


def triangles(model):
    """Each polygon's triangles, a quad split along its first diagonal."""
    out = []
    for flags, texture, corners in model:
        parts = [(0, 1, 2), (0, 2, 3)] if len(corners) == 4 else [(0, 1, 2)]
        for part in parts:
            out.append((flags & 0x6, texture, [corners[k] for k in part]))
    return out


def close(a, b, tolerance=1e-5):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def same_color(a, b):
    # Blender keeps vertex colours as 8-bit sRGB, so a channel that glTF
    # carries linear may come back one step off.
    return all(abs((a >> shift & 0xFF) - (b >> shift & 0xFF)) <= 1 for shift in (0, 8, 16, 24))


def same_corner(a, b):
    return (close(a[0], b[0]) and close(a[1], b[1]) and same_color(a[2], b[2]) and
            close(a[3], b[3]))


def same_triangle(a, b):
    if a[0] != b[0] or a[1] != b[1]:
        return False
    # Any corner may come first, but they turn as they did: zoimport gives a
    # foreign triangle the model's order, the one zoexport took as the front.
    for order in ([0, 1, 2], [1, 2, 0], [2, 0, 1]):
        if all(same_corner(a[2][k], b[2][order[k]]) for k in range(3)):
            return True
    return False


def to_blender(p):
    """The game's (x, y, z), y down, where Blender puts it: (x, z, -y)."""
    return (p[0], p[2], -p[1])


def check_blender(bin_dir, sample):
    blender = shutil.which("blender")
    if blender is None:
        skip("Blender is not installed (apt-get install blender python3-numpy)")
    # Both containers, each way: the .gltf with its buffer beside it.
    for extension in (".glb", ".gltf"):
        check_blender_container(bin_dir, sample, blender, extension)


def check_blender_container(bin_dir, sample, blender, extension):
    with tempfile.TemporaryDirectory() as folder:
        exported = os.path.join(folder, "box" + extension)
        run([os.path.join(bin_dir, "zoexport"), sample, exported])
        report = os.path.join(folder, "report.json")
        again = os.path.join(folder, "again" + extension)
        run([blender, "-b", "--factory-startup", "--python",
             os.path.join(HERE, "blender_round.py"), "--", exported, report, again])
        seen = json.load(open(report))
        model = read_prm(sample)
        expected = triangles(model)
        problems = []
        if len(seen["faces"]) != len(expected):
            problems.append("Blender has %d faces, the model %d triangles" %
                            (len(seen["faces"]), len(expected)))
        names = sorted({"sheet %s" % chr(65 + t) if t >= 0 else "solid" for _, t, _ in expected} |
                       {"solid double-sided transparent"})
        if seen["materials"] != names:
            problems.append("Blender's materials %s, expected %s" % (seen["materials"], names))
        # Every face lies where the game's triangle lies, turned upright, and
        # faces the way the triangle's normals point.
        for flags, texture, corners in expected:
            where = sorted(to_blender(c[0]) for c in corners)
            normal = to_blender(corners[0][1])
            match = [f for f in seen["faces"]
                     if len(f["corners"]) == 3 and
                     all(close(a, b) for a, b in zip(sorted(map(tuple, f["corners"])), where)) and
                     close(f["normal"], normal)]
            if not match:
                problems.append("no Blender face at %s facing %s" % (where, normal))
        # The game's up is -y: the model's face whose normal is (0, -1, 0)
        # must face Blender's +Z and lie at its top.
        tops = [f for f in seen["faces"] if close(f["normal"], (0, 0, 1))]
        highest = max(c[2] for f in seen["faces"] for c in f["corners"])
        if not tops or any(abs(c[2] - highest) > 1e-5 for f in tops for c in f["corners"]):
            problems.append("the box's top is not at Blender's +Z")

        back = os.path.join(folder, "back.prm")
        run([os.path.join(bin_dir, "zoimport"), again, back])
        returned = triangles(read_prm(back))
        if len(returned) != len(expected):
            problems.append("zoimport of Blender's export has %d polygons, expected %d" %
                            (len(returned), len(expected)))
        unmatched = list(returned)
        for triangle in expected:
            found = next((t for t in unmatched if same_triangle(triangle, t)), None)
            if found is None:
                problems.append("Blender's export lost the triangle %s" % (triangle,))
            else:
                unmatched.remove(found)
        if problems:
            sys.exit("%s:\n%s" % (extension, "\n".join(problems)))
        print("Blender, %s: %d faces, materials %s; its export came back the same" %
              (extension, len(seen["faces"]), ", ".join(seen["materials"])))


# The sheet of each textured side, and the part of its picture it shows
# from the top-left (the bottom takes the top-left quarter of sheet A). The
# pictures are red in their top-left sixteenth (a quarter across and down).
SIDE_SHEETS = {"top": ("a", 1.0), "bottom": ("a", 0.5), "front": ("b", 1.0), "back": ("b", 1.0)}
RED_CORNER = 0.25


def is_red(colour):
    r, g, b = colour
    return r > 0.35 and r > 2 * g and r > 2 * b


def check_render(bin_dir, sample):
    blender = shutil.which("blender")
    if blender is None:
        skip("Blender is not installed (apt-get install blender python3-numpy)")
    stem = os.path.splitext(sample)[0]
    pictures = {sheet: stem + sheet + ".bmp" for sheet in "ab"}
    missing = [path for path in pictures.values() if not os.path.exists(path)]
    if missing:
        sys.exit("the sample's sheet pictures are missing: %s" % ", ".join(missing))
    with tempfile.TemporaryDirectory() as folder:
        exported = os.path.join(folder, "box.glb")
        run([os.path.join(bin_dir, "zoexport"), sample, exported, stem + "%c.bmp"])
        report = os.path.join(folder, "render.json")
        run([blender, "-b", "--factory-startup", "--python",
             os.path.join(HERE, "blender_render.py"), "--", exported, report, folder])
        seen = json.load(open(report))
        problems = []
        for side, (sheet, part) in SIDE_SHEETS.items():
            colours = seen[side]["colours"]
            corner = [x * part < RED_CORNER and y * part < RED_CORNER for x, y in seen[side]["points"]]
            if not is_red(colours[0]):
                problems.append("%s: the picture's top-left corner is not at the top-left: %s there" %
                                (side, colours[0]))
            others = [colour for at, colour in enumerate(colours) if not corner[at]]
            red = [seen[side]["points"][at] for at, colour in enumerate(colours)
                   if not corner[at] and is_red(colour)]
            if red:
                problems.append("%s: red where the picture has none, at %s" % (side, red))
            pale = [seen[side]["points"][at] for at, colour in enumerate(colours) if corner[at] and not is_red(colour)]
            if pale:
                problems.append("%s: not red where the picture's corner is, at %s" % (side, pale))
            # Sheet A's picture is blue, sheet B's orange.
            bluer = sum(colour[2] - colour[0] for colour in others) > 0
            if bluer != (sheet == "a"):
                problems.append("%s does not show sheet %s's picture: %s" % (side, sheet.upper(), others))
        if problems:
            sys.exit("the rendered box:\n" + "\n".join(problems))
        print("Blender's render of the sample: every textured side shows its sheet upright (%s)" %
              ", ".join(SIDE_SHEETS))


def main():
    check, arguments = sys.argv[1], sys.argv[2:]
    {"validator": check_validator, "blender": check_blender, "assimp": check_assimp,
     "render": check_render}[check](
        *arguments)


if __name__ == "__main__":
    main()
