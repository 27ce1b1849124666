# Run inside Blender by run_addon_test.py (blender -b --factory-startup
# --python addon_cases.py -- ADDON_ZIP BIN_DIR SAMPLE WORK): installs and
# enables the add-on, then opens and saves the game's models with it. The
# programs come from a folder beside the add-on's zip, as in the Windows
# package; the PATH holds none of them.
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import traceback
import warnings

import bpy

addon_zip, bin_dir, sample, work = sys.argv[sys.argv.index("--") + 1:]
suffix = ".exe" if sys.platform == "win32" else ""
failures = []


def case(function):
    """Runs one case on an empty scene; a failure is kept and the next runs."""
    bpy.ops.wm.read_homefile(use_empty=True)
    try:
        function()
        print("case %s: passed" % function.__name__)
    except Exception:
        failures.append(function.__name__)
        print("case %s: FAILED\n%s" % (function.__name__, traceback.format_exc()))
    return function


def program(name):
    return os.path.join(bin_dir, name + suffix)


def run(name, *arguments):
    """The program's status and what it printed, both streams."""
    result = subprocess.run([program(name)] + list(arguments), capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def read_prm(path):
    """Polygons (flags, texture, corner count) and vertex positions of a .prm."""
    data = read_bytes(path)
    polygons, vertices = struct.unpack_from("<HH", data, 0)
    faces = [struct.unpack_from("<Hh", data, 4 + 60 * i) for i in range(polygons)]
    at = 4 + 60 * polygons
    positions = [struct.unpack_from("<3f", data, at + 24 * i) for i in range(vertices)]
    return [(flags, texture, 4 if flags & 1 else 3) for flags, texture in faces], positions


def material_name(flags, texture):
    name = "solid" if texture == -1 else "invisible" if texture == -2 else "sheet %c" % (65 + texture)
    return name + (" double-sided" if flags & 2 else "") + (" transparent" if flags & 4 else "")


def scene_meshes():
    return [obj for obj in bpy.context.scene.objects if obj.type == "MESH"]


def import_model(path, **options):
    return bpy.ops.import_scene.zotools_model(filepath=path, **options)


def export_model(path, **options):
    return bpy.ops.export_scene.zotools_model(filepath=path, **options)


def expect_error(call, text):
    """The operator is cancelled with an error whose message holds the text."""
    try:
        call()
    except RuntimeError as error:
        assert text in str(error), "the error %r lacks %r" % (str(error), text)
        return str(error)
    raise AssertionError("no error; expected one with %r" % text)


def check_no_temporary_files():
    left = [n for n in os.listdir(tempfile.gettempdir()) if n.startswith("zotools-")]
    assert not left, "temporary files left behind: %s" % left


# --- Installing: from a folder that holds the programs, which becomes the
# programs folder.
programs = os.path.join(work, "programs")
os.mkdir(programs)
for name in ("zoexport", "zoimport", "zoscene", "zoplace", "zocheck"):
    shutil.copy2(program(name), programs)
installed_zip = os.path.join(programs, os.path.basename(addon_zip))
shutil.copy2(addon_zip, installed_zip)
empty = os.path.join(work, "no-programs")
os.mkdir(empty)
os.environ["PATH"] = empty

import numpy  # noqa: E402

with warnings.catch_warnings():
    warnings.simplefilter("ignore")
    if not hasattr(numpy, "bool"):
        print("numpy lacked bool")

bpy.ops.preferences.addon_install(filepath=installed_zip)
# Blender's file browser records the file it installed from; a script's
# call of the operator does not, so the test records it as the browser does.
bpy.context.window_manager.operator_properties_last("preferences.addon_install").filepath = \
    installed_zip
bpy.ops.preferences.addon_enable(module="zotools_blender")
preferences = bpy.context.preferences.addons["zotools_blender"].preferences
assert os.path.samefile(preferences.programs_folder, programs), preferences.programs_folder

model_faces, model_positions = read_prm(sample)
work_models = os.path.join(work, "models")
os.mkdir(work_models)


@case
def imports_the_sample():
    assert import_model(sample) == {"FINISHED"}
    meshes = scene_meshes()
    assert [obj.name for obj in meshes] == [os.path.splitext(os.path.basename(sample))[0]], meshes
    mesh = meshes[0].data
    # One face per polygon, a quad a quad, and one Blender vertex per game
    # vertex; what glTF cannot say in attributes by name.
    assert [len(p.vertices) for p in mesh.polygons] == [c for _, _, c in model_faces]
    assert len(mesh.vertices) == len(model_positions), len(mesh.vertices)
    names = {a.name for a in mesh.attributes}
    assert {"zo_flags", "zo_texture", "zo_surface", "zo_extra", "zo_uv"} <= names, names
    wanted = sorted({material_name(flags, texture) for flags, texture, _ in model_faces})
    assert sorted(m.name for m in mesh.materials) == wanted, [m.name for m in mesh.materials]
    # Every face carries the material of its polygon.
    per_material = {}
    for polygon in mesh.polygons:
        name = mesh.materials[polygon.material_index].name
        per_material[name] = per_material.get(name, 0) + 1
    expected = {}
    for flags, texture, corners in model_faces:
        name = material_name(flags, texture)
        expected[name] = expected.get(name, 0) + 1
    assert per_material == expected, (per_material, expected)
    # Solid shading shows a solid material in its polygons' colour, not
    # Blender's grey.
    for material in mesh.materials:
        if material.name.startswith("solid"):
            assert tuple(material.diffuse_color)[:3] != (0.8, 0.8, 0.8), material.name
    check_no_temporary_files()


@case
def unedited_comes_back_byte_for_byte():
    # Both forms: the sample model, and its intermediate form from zoexpand,
    # each through a saved and reopened .blend as well.
    intermediate = os.path.join(work_models, "box.i-p")
    status, output = run("zoexpand", sample, intermediate)
    assert status == 0, output
    for original, extension in ((sample, ".prm"), (intermediate, ".i-p")):
        bpy.ops.wm.read_homefile(use_empty=True)
        assert import_model(original) == {"FINISHED"}
        back = os.path.join(work_models, "back" + extension)
        assert export_model(back) == {"FINISHED"}
        assert read_bytes(back) == read_bytes(original), "%s came back changed" % original
        blend = os.path.join(work, "model.blend")
        bpy.ops.wm.save_as_mainfile(filepath=blend)
        bpy.ops.wm.open_mainfile(filepath=blend)
        bpy.ops.object.select_all(action="SELECT")
        again = os.path.join(work_models, "again" + extension)
        assert export_model(again) == {"FINISHED"}
        assert read_bytes(again) == read_bytes(original), "%s came back changed from .blend" % original
    check_no_temporary_files()


@case
def an_edit_comes_back_as_zoimport_makes_it():
    assert import_model(sample) == {"FINISHED"}
    obj = scene_meshes()[0]
    vertex = obj.data.vertices[0]
    before = tuple(vertex.co)
    vertex.co.x += 0.5
    edited = os.path.join(work_models, "edited.prm")
    assert export_model(edited, use_selection=False) == {"FINISHED"}
    assert read_bytes(edited) != read_bytes(sample)
    status, report = run("zocount", edited)
    assert status == 0, report
    # The model's polygons, quads still quads.
    assert "Number of polygons:         %d\n" % len(model_faces) in report, report
    # Blender's (x, y, z) is the game's (x, -z, y).
    _, positions = read_prm(edited)
    moved = (before[0] + 0.5, -before[2], before[1])
    unmoved = (before[0], -before[2], before[1])

    def near(a, b):
        return all(abs(p - q) < 1e-5 for p, q in zip(a, b))

    assert any(near(p, moved) for p in positions), "no vertex at %s" % (moved,)
    assert any(near(p, unmoved) for p in model_positions)
    check_no_temporary_files()


@case
def two_models_in_one_file_keep_their_invisible_polygons():
    # The first polygon made invisible; the second import's objects are
    # named apart by Blender (hidden.001, invisible.001).
    data = bytearray(read_bytes(sample))
    struct.pack_into("<h", data, 4 + 2, -2)
    hidden = os.path.join(work_models, "hidden.prm")
    with open(hidden, "wb") as f:
        f.write(data)
    first_invisible = 1
    for _ in range(2):
        assert import_model(hidden) == {"FINISHED"}
    names = sorted(obj.name for obj in scene_meshes())
    assert names == ["hidden", "hidden.001", "invisible", "invisible.001"], names
    for obj in scene_meshes():
        obj.select_set(obj.name.endswith(".001"))
    bpy.data.objects["hidden.001"].data.vertices[0].co.z += 1.0
    edited = os.path.join(work_models, "hidden-edited.prm")
    assert export_model(edited) == {"FINISHED"}
    faces, _ = read_prm(edited)
    assert sum(1 for _, texture, _ in faces if texture == -2) == first_invisible, faces
    # The first model, untouched, is still saved as it was opened.
    for obj in scene_meshes():
        obj.select_set(not obj.name.endswith(".001"))
    again = os.path.join(work_models, "hidden-again.prm")
    assert export_model(again) == {"FINISHED"}
    assert read_bytes(again) == bytes(data)


def write_bmp(path):
    """A 4 x 4 picture of 24-bit pixels."""
    pixels = b"".join(bytes((40 * x, 60 * y, 200)) for y in range(4) for x in range(4))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, 4, 4, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + pixels)


@case
def sheet_pictures_are_found_by_name_or_pattern():
    # The first sheet the sample uses, by the model's name (carX.prm: carXa.bmp)
    # and by a pattern of the user's, relative to the model's folder.
    sheet = min(texture for _, texture, _ in model_faces if texture >= 0)
    folder = os.path.join(work, "pictured")
    os.makedirs(os.path.join(folder, "pics"))
    model = os.path.join(folder, "car.prm")
    shutil.copy2(sample, model)
    write_bmp(os.path.join(folder, "car%c.bmp" % (97 + sheet)))
    write_bmp(os.path.join(folder, "pics", "sheet-%c.bmp" % (65 + sheet)))
    for options in ({}, {"sheet_images": os.path.join("pics", "sheet-%C.bmp")}):
        bpy.ops.wm.read_homefile(use_empty=True)
        assert import_model(model, **options) == {"FINISHED"}
        material = bpy.data.materials["sheet %c" % (65 + sheet)]
        pictures = [n.image for n in material.node_tree.nodes if n.type == "TEX_IMAGE" and n.image]
        assert [tuple(p.size) for p in pictures] == [(4, 4)], (options, pictures)
        back = os.path.join(folder, "back.prm")
        assert export_model(back) == {"FINISHED"}
        assert read_bytes(back) == read_bytes(sample)
    # Without pictures of its name, none is looked for: no warning. (The
    # bundled sample has its own pictures beside it: a copy alone.)
    alone = os.path.join(work, "alone")
    os.makedirs(alone, exist_ok=True)
    shutil.copy2(sample, os.path.join(alone, "box.prm"))
    bpy.ops.wm.read_homefile(use_empty=True)
    assert import_model(os.path.join(alone, "box.prm")) == {"FINISHED"}
    assert not bpy.data.images


@case
def a_damaged_model_is_refused_with_its_message():
    damaged = os.path.join(work_models, "damaged.prm")
    with open(damaged, "wb") as f:
        f.write(read_bytes(sample)[:100])
    status, message = run("zocount", damaged)
    assert status == 1 and message.strip(), message
    counts = len(bpy.data.objects), len(bpy.data.meshes), len(bpy.data.materials)
    expect_error(lambda: import_model(damaged), message.strip())
    assert (len(bpy.data.objects), len(bpy.data.meshes), len(bpy.data.materials)) == counts
    check_no_temporary_files()


@case
def a_refused_save_is_reported_and_writes_nothing():
    assert import_model(sample) == {"FINISHED"}
    wrong = os.path.join(work_models, "box.obj")
    expect_error(lambda: export_model(wrong), "Error: Output file must be a .prm or .i-p file")
    assert not os.path.exists(wrong)
    # A model that is there stays as it was when zoimport cannot write.
    locked = os.path.join(work, "locked")
    os.mkdir(locked)
    target = os.path.join(locked, "box.prm")
    with open(target, "wb") as f:
        f.write(b"kept")
    os.chmod(locked, 0o500)
    try:
        if not os.access(locked, os.W_OK):  # root may write anyway
            expect_error(lambda: export_model(target), "Cant write file '%s'" % target)
            assert read_bytes(target) == b"kept"
    finally:
        os.chmod(locked, 0o700)
    check_no_temporary_files()


@case
def missing_programs_are_named():
    preferences.programs_folder = empty
    expect_error(lambda: import_model(sample),
                 "The program zoexport was not found in the programs folder '%s'" % empty)
    assert not scene_meshes()
    preferences.programs_folder = ""
    expect_error(lambda: import_model(sample), "The program zoexport was not found on the PATH")
    preferences.programs_folder = programs
    assert import_model(sample) == {"FINISHED"}
    os.remove(os.path.join(programs, "zoimport" + suffix))
    target = os.path.join(work_models, "nowhere.prm")
    expect_error(lambda: export_model(target), "The program zoimport was not found")
    assert not os.path.exists(target)
    shutil.copy2(program("zoimport"), programs)
    check_no_temporary_files()


def expect_in_console(line):
    """The line must be one of the console's lines: run_addon_test.py checks
    for it there (Blender prints an operator's reports, not the script)."""
    print("expect in console: %r" % line)


@case
def a_programs_lines_are_reported_with_one_prefix():
    # Blender puts "Warning: " or "Error: " before a report itself: the
    # programs' own goes (run_addon_test.py also refuses any console line
    # that says it twice).
    sheet = min(texture for _, texture, _ in model_faces if texture >= 0)
    folder = os.path.join(work, "unpictured")
    os.makedirs(folder)
    model = os.path.join(folder, "car.prm")
    shutil.copy2(sample, model)
    assert import_model(model, sheet_images="none-%c.bmp") == {"FINISHED"}
    expect_in_console("Warning: Sheet image '%s' cannot be read: No such file or directory; "
                      "sheet %c goes out without it" %
                      (os.path.join(folder, "none-%c.bmp" % (97 + sheet)), 65 + sheet))
    message = expect_error(lambda: export_model(os.path.join(folder, "car.obj")),
                           "Error: Output file must be a .prm or .i-p file")
    assert "Error: Error" not in message, message


def placement_names(path):
    """The model names of a .fin file's records, in order."""
    data = read_bytes(path)
    count = struct.unpack_from("<I", data, 0)[0]
    return [data[4 + 72 * i:4 + 72 * i + 24].split(b"\0")[0].decode("latin-1")
            for i in range(count)]


track_folder = os.path.dirname(os.path.abspath(sample))
sample_track = os.path.join(track_folder, "track.fin")


def import_track(path, **options):
    return bpy.ops.import_scene.zotools_track(filepath=path, **options)


def export_track(path, **options):
    return bpy.ops.export_scene.zotools_track(filepath=path, **options)


def track_copy():
    """The sample track in a folder of the test's own, its models where they
    are (the models folder option)."""
    folder = os.path.join(work, "track")
    os.makedirs(folder, exist_ok=True)
    copy = os.path.join(folder, "track.fin")
    shutil.copy2(sample_track, copy)
    return copy


@case
def imports_the_sample_track():
    names = placement_names(sample_track)
    assert import_track(sample_track, pos_nodes=os.path.join(track_folder, "track.pan"),
                        ai_nodes=os.path.join(track_folder, "track.fan")) == {"FINISHED"}
    placed = sorted((obj for obj in bpy.context.scene.objects if "record" in obj),
                    key=lambda obj: obj["record"])
    assert [obj["record"] for obj in placed] == list(range(1, len(names) + 1)), placed
    # One mesh per model, shared by all its placements.
    mesh_of = {}
    for obj, name in zip(placed, names):
        assert obj.type == "MESH", obj
        assert mesh_of.setdefault(name, obj.data) == obj.data, "%s has a mesh of its own" % obj.name
    assert len({m.name for m in mesh_of.values()}) == len(set(names))
    assert {"pos nodes", "ai nodes"} <= {obj.name for obj in bpy.context.scene.objects}
    check_no_temporary_files()


@case
def a_track_comes_back_with_its_moves():
    copy = track_copy()
    count = len(placement_names(copy))
    assert import_track(copy, models_folder=track_folder) == {"FINISHED"}
    assert export_track(copy) == {"FINISHED"}
    assert read_bytes(copy) == read_bytes(sample_track)
    expect_in_console("Info: Placements of '%s': %d kept, 0 moved, 0 added, 0 removed." %
                      (copy, count))
    status, before = run("zostart", copy)
    assert status == 0, before
    moved = sorted((obj for obj in bpy.context.scene.objects if "record" in obj),
                   key=lambda obj: obj["record"])[-1]
    moved.location.x += 3.0
    assert export_track(copy) == {"FINISHED"}
    expect_in_console("Info: Placements of '%s': %d kept, 1 moved, 0 added, 0 removed." %
                      (copy, count - 1))
    status, after = run("zostart", copy)
    assert status == 0, after
    changed = [(a, b) for a, b in zip(before.splitlines(), after.splitlines()) if a != b]
    assert len(changed) == 1 and len(before.splitlines()) == len(after.splitlines()), changed
    check_no_temporary_files()


@case
def a_damaged_track_is_refused_with_its_message():
    damaged = os.path.join(work, "track", "damaged.fin")
    os.makedirs(os.path.dirname(damaged), exist_ok=True)
    with open(damaged, "wb") as f:
        f.write(read_bytes(sample_track)[:40])
    status, message = run("zostart", damaged)
    assert status == 1 and message.strip(), message
    expect_error(lambda: import_track(damaged, models_folder=track_folder), message.strip())
    assert not bpy.data.objects and not bpy.data.meshes
    check_no_temporary_files()


# --- Edits that survive: a table of edits on the sample models and on a
# model made in Blender, each export compared polygon by polygon with the
# model it was opened from.

examples = os.path.dirname(os.path.abspath(sample))


def read_model(path):
    """The polygons of a .prm or .i-p: flags, texture, surface type, extra
    value and the corners (position, colour, (u, v)) in the model's order."""
    data = read_bytes(path)
    intermediate = path.endswith(".i-p")
    at = 16 if intermediate else 0
    count, vertex_count = struct.unpack_from("<HH", data, at)
    at += 4
    records = []
    for _ in range(count):
        flags, texture, *rest = struct.unpack_from("<Hh4H4I8f", data, at)
        at += 60
        extra, surface = struct.unpack_from("<Ii", data, at) if intermediate else (0, 0)
        at += 8 if intermediate else 0
        records.append((flags, texture, surface, extra, rest))
    positions = [struct.unpack_from("<3f", data, at + 24 * i) for i in range(vertex_count)]
    polygons = []
    for flags, texture, surface, extra, rest in records:
        index, colour, uv = rest[0:4], rest[4:8], rest[8:16]
        corners = [(positions[index[k]], colour[k], (uv[2 * k], uv[2 * k + 1]))
                   for k in range(4 if flags & 1 else 3)]
        polygons.append({"flags": flags, "texture": texture, "surface": surface,
                         "extra": extra, "corners": corners})
    return polygons


def key_of(positions):
    return tuple(tuple(round(c, 4) + 0.0 for c in p) for p in positions)


def polygon_key(polygon, move=None):
    return key_of([move(p) if move else p for p, _, _ in polygon["corners"]])


def same_fields(a, b):
    """Every field but the positions, each corner's colour and texture
    coordinate exactly."""
    return (a["flags"] == b["flags"] and a["texture"] == b["texture"] and
            a["surface"] == b["surface"] and a["extra"] == b["extra"] and
            [c[1:] for c in a["corners"]] == [c[1:] for c in b["corners"]])


def find(polygons, key):
    return [p for p in polygons if polygon_key(p) == key]


def face_key(obj, face):
    """A Blender face's key as the model's polygon: its corners in the
    model's order (the first first, then the others the other way round),
    in the game's space."""
    mesh = obj.data
    loops = list(face.vertices)
    order = [loops[0]] + loops[:0:-1]
    return key_of([(mesh.vertices[v].co.x, -mesh.vertices[v].co.z, mesh.vertices[v].co.y)
                   for v in order])


def model_object():
    return [obj for obj in scene_meshes() if not obj.name.startswith("invisible")][0]


def first_face(obj):
    return obj.data.polygons[0]


def edit_rename(obj, original):
    obj.name = "renamed"
    return {"untouched": original}


def edit_move_vertex(obj, original):
    index = first_face(obj).vertices[0]
    faces = [f for f in obj.data.polygons if index in f.vertices]
    before = [face_key(obj, f) for f in faces]
    obj.data.vertices[index].co.x += 0.25
    after = dict(zip(before, (face_key(obj, f) for f in faces)))

    def check(out):
        # The polygons at the vertex keep every field where it went.
        assert len(out) == len(original), (len(out), len(original))
        for key, moved in after.items():
            [source] = find(original, key)
            assert [q for q in find(out, moved) if same_fields(source, q)], source
    return {"untouched": [p for p in original if polygon_key(p) not in after], "check": check}


def edit_extrude(obj, original):
    import bmesh
    key = face_key(obj, first_face(obj))
    source = find(original, key)[0]
    bm = bmesh.new()
    bm.from_mesh(obj.data)
    bm.faces.ensure_lookup_table()
    face = bm.faces[0]
    made = bmesh.ops.extrude_face_region(bm, geom=[face])
    moved = [e for e in made["geom"] if isinstance(e, bmesh.types.BMVert)]
    bmesh.ops.translate(bm, verts=moved, vec=face.normal * 0.5)
    bmesh.ops.delete(bm, geom=[face], context="FACES_ONLY")
    bm.to_mesh(obj.data)
    bm.free()
    obj.data.update()
    corners = len(source["corners"])

    def check(out):
        # The side faces are made of the extruded face: its flags, sheet,
        # surface type and extra value.
        assert len(out) == len(original) + corners, (len(out), len(original))
        new = [p for p in out if not find(original, polygon_key(p))]
        assert len(new) == corners + 1, new
        for p in new:
            assert (p["flags"], p["texture"], p["surface"], p["extra"]) == (
                source["flags"], source["texture"], source["surface"], source["extra"]), (p, source)
    return {"untouched": [p for p in original if polygon_key(p) != key], "check": check}


def edit_halve_uvs(obj, original):
    face = first_face(obj)
    key = face_key(obj, face)
    uv = obj.data.uv_layers.active.data
    for loop in face.loop_indices:
        uv[loop].uv = uv[loop].uv * 0.5
    order = [face.loop_indices[0]] + list(face.loop_indices)[:0:-1]
    wanted = [(uv[i].uv[0], 1.0 - uv[i].uv[1]) for i in order]

    def check(out):
        [p] = find(out, key)
        got = [c[2] for c in p["corners"]]
        assert all(abs(a - b) < 1e-6 for g, w in zip(got, wanted) for a, b in zip(g, w)), (got, wanted)
        [source] = find(original, key)
        assert (p["flags"], p["texture"]) == (source["flags"], source["texture"])
        assert [c[1] for c in p["corners"]] == [c[1] for c in source["corners"]]
    return {"untouched": [p for p in original if polygon_key(p) != key], "check": check}


def edit_other_sheet(obj, original):
    face = first_face(obj)
    key = face_key(obj, face)
    material = bpy.data.materials.new("sheet C")
    obj.data.materials.append(material)
    face.material_index = len(obj.data.materials) - 1

    def check(out):
        [p] = find(out, key)
        [source] = find(original, key)
        assert p["texture"] == 2, p
        # Single-sided and opaque, as the new material's name says.
        assert p["flags"] == source["flags"] & ~6, (p, source)
        assert [c[1:] for c in p["corners"]] == [c[1:] for c in source["corners"]]
        assert (p["surface"], p["extra"]) == (source["surface"], source["extra"])
    return {"untouched": [p for p in original if polygon_key(p) != key], "check": check}


def edit_paint_corner(obj, original):
    face = first_face(obj)
    key = face_key(obj, face)
    colours = obj.data.color_attributes[obj.data.color_attributes.render_color_index]
    # Blender's second corner is the model's last.
    colours.data[face.loop_indices[1]].color_srgb = (1.0, 0.0, 0.0, 1.0)

    def check(out):
        [p] = find(out, key)
        [source] = find(original, key)
        wanted = [c[1] for c in source["corners"]]
        wanted[-1] = 0xFFFF0000
        assert [c[1] for c in p["corners"]] == wanted, ([hex(c[1]) for c in p["corners"]], wanted)
        assert (p["flags"], p["texture"]) == (source["flags"], source["texture"])
    return {"untouched": [p for p in original if polygon_key(p) != key], "check": check}


def edit_join(obj, original):
    tree = os.path.join(examples, "tree.prm")
    assert import_model(tree) == {"FINISHED"}
    joined = [o for o in scene_meshes() if o != obj]
    for o in scene_meshes():
        o.select_set(True)
    bpy.context.view_layer.objects.active = obj
    bpy.ops.object.join()
    assert [o.name for o in scene_meshes()] == [obj.name], joined
    return {"untouched": original + read_model(tree)}


EDITS = [("rename", edit_rename), ("move one vertex", edit_move_vertex),
         ("extrude one face", edit_extrude), ("halve one face's UVs", edit_halve_uvs),
         ("move a face to another sheet", edit_other_sheet),
         ("paint one corner", edit_paint_corner), ("join two models", edit_join)]


def intermediate_with_values():
    """The sample as .i-p, each polygon with a surface type and an extra
    value of its own (the extra value with its top bit set)."""
    path = os.path.join(work_models, "valued.i-p")
    status, output = run("zoexpand", sample, path)
    assert status == 0, output
    data = bytearray(read_bytes(path))
    count = struct.unpack_from("<H", data, 16)[0]
    for i in range(count):
        struct.pack_into("<Ii", data, 20 + 68 * i + 60, 0x80000000 + 17 * i, 7 + i)
    with open(path, "wb") as f:
        f.write(data)
    return path


def made_in_blender():
    """A cube made in Blender: Blender's default material (backface culling
    off), painted red on top and blue on one side in a face-corner byte
    colour attribute, as Vertex Paint paints; saved through the add-on."""
    import bmesh
    bpy.ops.wm.read_homefile(use_empty=True)
    mesh = bpy.data.meshes.new("cube")
    bm = bmesh.new()
    bmesh.ops.create_cube(bm, size=2.0)
    bm.to_mesh(mesh)
    bm.free()
    obj = bpy.data.objects.new("cube", mesh)
    bpy.context.scene.collection.objects.link(obj)
    mesh.materials.append(bpy.data.materials.new("Material"))
    colours = mesh.color_attributes.new("Color", "BYTE_COLOR", "CORNER")
    # What the model must be: single-sided, opaque, solid quads, the corners
    # as painted (no UV map: each at (0, 1) of the game's).
    expected = []
    for face in mesh.polygons:
        z = face.normal.z
        colour = (1, 0, 0, 1) if z > 0.5 else (0, 0, 1, 1) if face.normal.x > 0.5 else (1, 1, 1, 1)
        for loop in face.loop_indices:
            colours.data[loop].color_srgb = colour
        word = 0xFF000000 | round(colour[0] * 255) << 16 | round(colour[2] * 255)
        word |= round(colour[1] * 255) << 8
        vertices = list(face.vertices)
        corners = [(tuple(mesh.vertices[v].co), word, (0.0, 1.0))
                   for v in [vertices[0]] + vertices[:0:-1]]
        expected.append({"flags": 1, "texture": -1, "surface": 0, "extra": 0, "corners": [
            ((co[0], -co[2], co[1]), w, uv) for co, w, uv in corners]})
    obj.select_set(True)
    path = os.path.join(work_models, "made.prm")
    assert export_model(path) == {"FINISHED"}
    return path, expected


@case
def a_model_made_in_blender_keeps_its_colours_and_sides():
    path, expected = made_in_blender()
    polygons = read_model(path)
    assert len(polygons) == len(expected) == 6, polygons
    for p in expected:
        assert [q for q in find(polygons, polygon_key(p)) if same_fields(p, q)], (p, polygons)
    # Colours of the vertices, in floats; a material named double-sided.
    bpy.ops.wm.read_homefile(use_empty=True)
    bpy.ops.mesh.primitive_plane_add()
    obj = bpy.context.active_object
    mesh = obj.data
    mesh.materials.append(bpy.data.materials.new("leaf double-sided"))
    colours = mesh.color_attributes.new("Color", "FLOAT_COLOR", "POINT")
    for i, item in enumerate(colours.data):
        item.color_srgb = (46 / 255, 139 / 255, 58 / 255, 1.0) if i == 0 else (1, 1, 1, 0.5)
    path = os.path.join(work_models, "plane.prm")
    assert export_model(path) == {"FINISHED"}
    [polygon] = read_model(path)
    assert polygon["flags"] == 1 | 2, polygon
    words = sorted(c[1] for c in polygon["corners"])
    assert words == [0x80FFFFFF] * 3 + [0xFF2E8B3A], [hex(w) for w in words]
    # Blender's own glTF export of it, whose COLOR_0 is linear, comes back to
    # the same bytes through zoimport.
    glb = os.path.join(work_models, "plane.glb")
    bpy.ops.export_scene.gltf(filepath=glb, export_format="GLB", export_colors=True)
    back = os.path.join(work_models, "plane-gltf.prm")
    status, output = run("zoimport", glb, back)
    assert status == 0, output
    # (Blender's triangles, each a polygon of its own.)
    words = [c[1] for p in read_model(back) for c in p["corners"]]
    assert len(words) == 6 and set(words) == {0x80FFFFFF, 0xFF2E8B3A}, [hex(w) for w in words]


@case
def untouched_polygons_survive_each_edit():
    models = [(path, read_model(path)) for path in
              (sample, os.path.join(examples, "tree.prm"), intermediate_with_values())]
    models.append(made_in_blender())
    rows = []
    for path, original in models:
        for name, edit in EDITS:
            bpy.ops.wm.read_homefile(use_empty=True)
            try:
                assert import_model(path) == {"FINISHED"}
                expected = edit(model_object(), original)
                for o in scene_meshes():
                    o.select_set(True)
                out_path = os.path.join(work_models, "edited" + os.path.splitext(path)[1])
                if os.path.exists(out_path):
                    os.remove(out_path)
                assert export_model(out_path) == {"FINISHED"}
                out = read_model(out_path)
                for p in expected["untouched"]:
                    matches = [q for q in find(out, polygon_key(p)) if same_fields(p, q)]
                    assert matches, "polygon %s is not kept" % (p,)
                if "check" in expected:
                    expected["check"](out)
            except Exception as error:
                rows.append("%s, %s: %s: %s" % (os.path.basename(path), name,
                                                type(error).__name__, str(error)[:60]))
    assert not rows, "\n".join(rows)
    check_no_temporary_files()


def fake_programs(name, script):
    """A programs folder of its own whose zoexport is the shell script (with
    the system's tools: the add-on's PATH holds no programs)."""
    folder = os.path.join(work, name)
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "zoexport")
    with open(path, "w") as f:
        f.write("#!/bin/sh\nPATH=/usr/bin:/bin\n" + script)
    os.chmod(path, 0o755)
    return folder


def endless_program(pid_file):
    """A zoexport that never ends (for a minute), its process number in the file."""
    if os.path.exists(pid_file):
        os.remove(pid_file)
    return fake_programs("endless", 'echo $$ > "%s"\nexec sleep 60\n' % pid_file)


def process_alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    return True


@case
def a_program_that_does_not_end_is_stopped_at_the_time_limit():
    pid_file = os.path.join(work, "endless.pid")
    preferences.programs_folder = endless_program(pid_file)
    preferences.time_limit = 1
    try:
        started = time.monotonic()
        expect_error(lambda: import_model(sample),
                     "zoexport did not end within 1 seconds, the time limit set in the zotools "
                     "add-on's preferences; it was stopped.")
        assert time.monotonic() - started < 10, "the program was not stopped in time"
    finally:
        preferences.programs_folder = programs
        preferences.time_limit = 300
    assert not process_alive(int(read_bytes(pid_file))), "the program still runs"
    assert not scene_meshes()
    check_no_temporary_files()


@case
def what_an_export_cannot_keep_is_said():
    import bmesh
    assert import_model(sample) == {"FINISHED"}
    obj = model_object()
    bm = bmesh.new()
    bm.from_mesh(obj.data)
    bm.faces.ensure_lookup_table()
    bmesh.ops.triangulate(bm, faces=[bm.faces[0]])
    points = [bm.verts.new((3 + math.cos(a * 1.2566), math.sin(a * 1.2566), 0)) for a in range(5)]
    bm.faces.new(points)
    bm.to_mesh(obj.data)
    bm.free()
    path = os.path.join(work_models, "kept-not.prm")
    assert export_model(path) == {"FINISHED"}
    assert len(read_model(path)) == len(model_faces) + 1 + 3
    expect_in_console("zotools: Warning: 1 polygon of more than four corners was split into "
                      "3 triangles.")
    expect_in_console("zotools: Warning: 2 polygons that were quads are triangles now; their "
                      "quad flag is cleared.")


def every_colour_model(path):
    """64 quads of their own 4 vertices each, corner v of colour bytes
    (alpha v, red v, green 255 - v, blue v ^ 0x5A): every byte value in
    every channel."""
    out = struct.pack("<HH", 64, 256)
    for q in range(64):
        colours = []
        for k in range(4):
            v = 4 * q + k
            colours.append(v << 24 | v << 16 | (255 - v) << 8 | (v ^ 0x5A))
        out += struct.pack("<Hh4H4I8f", 1, -1, *[4 * q + k for k in range(4)], *colours,
                           0, 0, 1, 0, 1, 1, 0, 1)
    for q in range(64):
        x, y = q % 8 * 2.0, q // 8 * 2.0
        for dx, dy in ((0, 0), (0, 1), (1, 1), (1, 0)):
            out += struct.pack("<6f", x + dx, y + dy, 0, 0, 0, -1)
    with open(path, "wb") as f:
        f.write(out)


@case
def every_colour_byte_comes_back_through_blender():
    path = os.path.join(work_models, "colours.prm")
    every_colour_model(path)
    original = read_model(path)
    assert import_model(path) == {"FINISHED"}
    obj = model_object()
    # An edit elsewhere, so that the model goes out from Blender's data.
    obj.data.vertices[0].co.z += 0.5
    back = os.path.join(work_models, "colours-back.prm")
    assert export_model(back) == {"FINISHED"}
    out = read_model(back)
    assert len(out) == 64
    got = sorted(c[1] for p in out for c in p["corners"])
    wanted = sorted(c[1] for p in original for c in p["corners"])
    assert got == wanted, [(hex(a), hex(b)) for a, b in zip(got, wanted) if a != b][:8]
    # Blender shows the bytes as they are: the colour attribute holds them.
    colours = obj.data.color_attributes[obj.data.color_attributes.render_color_index]
    assert colours.data_type == "BYTE_COLOR" and colours.domain == "CORNER"
    shown = sorted(round(colours.data[i].color_srgb[0] * 255) for i in range(256))
    assert shown == list(range(256)), shown[:8]


@case
def a_track_placement_goes_out_in_the_model_space():
    assert import_track(sample_track, models_folder=track_folder) == {"FINISHED"}
    placed = [obj for obj in bpy.context.scene.objects
              if "record" in obj and obj.type == "MESH" and obj.data.name.startswith("tree")]
    assert placed and placed[0].matrix_world.translation.length > 1, placed
    for obj in bpy.context.scene.objects:
        obj.select_set(obj == placed[0])
    path = os.path.join(work_models, "placed-tree.prm")
    assert export_model(path) == {"FINISHED"}
    tree = read_model(os.path.join(examples, "tree.prm"))

    def extent(polygons):
        points = [c[0] for p in polygons for c in p["corners"]]
        return [(round(min(p[k] for p in points), 3), round(max(p[k] for p in points), 3))
                for k in range(3)]
    assert extent(read_model(path)) == extent(tree), (extent(read_model(path)), extent(tree))
    # Two objects placed apart are refused by name.
    for obj in bpy.context.scene.objects:
        obj.select_set(obj in placed[:2])
    expect_error(lambda: export_model(path), "is placed apart from")


def check_track(path, **options):
    return bpy.ops.wm.zotools_check_track(filepath=path, **options)


@case
def checks_the_sample_track():
    assert check_track(sample_track) == {"FINISHED"}
    expect_in_console("Info: zocheck: 0 errors, 0 warnings, 0 infos.")


@case
def a_track_check_shows_zochecks_findings():
    # The copy's folder holds none of its models.
    copy = track_copy()
    status, out = run("zocheck", "--track", copy)
    assert status == 1, out
    first = out.splitlines()[0]
    assert first.endswith("[track-model-missing]"), out
    expect_error(lambda: check_track(copy), first)
    assert check_track(copy, models_folder=track_folder) == {"FINISHED"}


@case
def exports_are_checked():
    assert import_model(sample) == {"FINISHED"}
    exported = os.path.join(work_models, "checked.prm")
    assert export_model(exported) == {"FINISHED"}
    expect_in_console("Info: zocheck: 0 errors, 0 warnings, 0 infos.")
    # A track exported where its models are not: the export succeeds, and
    # zocheck's errors come as warnings.
    bpy.ops.wm.read_homefile(use_empty=True)
    copy = track_copy()
    assert import_track(copy, models_folder=track_folder) == {"FINISHED"}
    assert export_track(copy) == {"FINISHED"}
    _, out = run("zocheck", "--track", copy)
    expect_in_console("Warning: " + out.splitlines()[0])

# --- Track edits that survive: every edit of a session comes back, nothing
# else changes.

def placed_objects():
    return sorted((obj for obj in bpy.context.scene.objects if "record" in obj),
                  key=lambda obj: obj["record"])


def records(path):
    """The .fin's records, 72 bytes each."""
    data = read_bytes(path)
    return [data[4 + 72 * i:4 + 72 * (i + 1)] for i in range(struct.unpack_from("<I", data, 0)[0])]


def session(name="session", shift=None, fin_bytes=None):
    """A fresh copy of the sample track, its pos and AI nodes beside it (the
    names in capitals: letter case is ignored), imported with nothing but
    its models folder given."""
    folder = os.path.join(work, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    copy = os.path.join(folder, "circuit.fin")
    if fin_bytes is None:
        shutil.copy2(sample_track, copy)
    else:
        with open(copy, "wb") as f:
            f.write(fin_bytes)
    shutil.copy2(os.path.join(track_folder, "track.pan"), os.path.join(folder, "CIRCUIT.PAN"))
    shutil.copy2(os.path.join(track_folder, "track.fan"), os.path.join(folder, "Circuit.fan"))
    if shift is not None:
        for name in ("circuit.fin", "CIRCUIT.PAN", "Circuit.fan"):
            status, output = run("zoshift", os.path.join(folder, name), *map(str, shift))
            assert status == 0, output
    bpy.ops.wm.read_homefile(use_empty=True)
    assert import_track(copy, models_folder=track_folder) == {"FINISHED"}
    return copy


def totals(path, kept, moved, added, removed, names="", nodes=(0, 0)):
    """zoplace's totals line; for a session's track, with its nodes'."""
    line = "Info: Placements of '%s': %d kept, %d moved, %d added, %d removed%s" % (
        path, kept, moved, added, removed, names)
    folder = os.path.dirname(path)
    if os.path.basename(path) == "circuit.fin":
        line += "; pos nodes of '%s': %d moved; AI nodes of '%s': %d moved" % (
            os.path.join(folder, "CIRCUIT.PAN"), nodes[0], os.path.join(folder, "Circuit.fan"),
            nodes[1])
    return line + "."


def kept_line(path, count):
    return totals(path, count, 0, 0, 0)


def clean_error(call, text):
    """An error naming the user's files: no temporary file, no warning
    reported as an error."""
    message = expect_error(call, text)
    assert "zotools-" not in message and "Error: Warning" not in message, message
    return message


@case
def rounds_after_a_deletion_and_a_duplication_lose_nothing():
    copy = session()
    before = records(copy)
    objects = placed_objects()
    # Record 2 (a box) goes; record 5 (a tree) is duplicated and moved.
    bpy.data.objects.remove(objects[1])
    duplicate = objects[4].copy()
    bpy.context.scene.collection.objects.link(duplicate)
    duplicate.location.x += 5.0
    assert export_track(copy) == {"FINISHED"}
    expect_in_console(totals(copy, 13, 0, 1, 1, " ('box #2')"))
    after = records(copy)
    assert after == before[:1] + before[2:] + [after[-1]], "the records are not the intended ones"
    assert after[-1][:24] == before[4][:24] and after[-1][24:28] != before[4][24:28]
    # Round two, without importing again: an edit comes back alone, then an
    # export of the same scene keeps every record.
    placed_objects()[-1].location.y += 1.0
    assert export_track(copy) == {"FINISHED"}
    expect_in_console(totals(copy, 13, 1, 0, 0))
    assert export_track(copy) == {"FINISHED"}
    expect_in_console(kept_line(copy, 14))
    assert [r[:24] for r in records(copy)[:-1]] == [r[:24] for r in after[:-1]], "models swapped"
    names = [obj.name for obj in placed_objects()]
    assert names[1] == "box #2" and names[-1] == "tree #14", names
    check_no_temporary_files()


@case
def hidden_excluded_and_unselected_placements_stay():
    copy = session()
    before = read_bytes(copy)
    objects = placed_objects()
    objects[0].hide_set(True)
    hidden = bpy.data.collections.new("hidden")
    bpy.context.scene.collection.children.link(hidden)
    for obj in objects[1:3]:
        for collection in obj.users_collection:
            collection.objects.unlink(obj)
        hidden.objects.link(obj)
    bpy.context.view_layer.layer_collection.children["hidden"].exclude = True
    objects[3].hide_viewport = True
    assert export_track(copy) == {"FINISHED"}
    assert read_bytes(copy) == before
    expect_in_console(kept_line(copy, len(objects)))
    # Selected only: the selected placement's move, every other record kept.
    bpy.context.view_layer.layer_collection.children["hidden"].exclude = False
    for obj in bpy.context.view_layer.objects:
        obj.select_set(False)
    objects[5].select_set(True)
    objects[5].location.x += 1.0
    objects[6].location.x += 1.0  # not selected: stays
    assert export_track(copy, use_selection=True) == {"FINISHED"}
    expect_in_console(totals(copy, len(objects) - 1, 1, 0, 0))
    changed = [i for i, (a, b) in enumerate(zip(records(copy), records(sample_track))) if a != b]
    assert changed == [5], changed


@case
def far_moves_are_seen():
    for offset in (20000, -20000, 1e6, -1e6):
        # Along x only: Blender holds a location in single precision, where
        # 1e6 + 0.01 is 1e6.
        copy = session("far", shift=(offset, 0, 0))
        before = read_bytes(copy)
        before_copy = copy + ".before.fin"
        shutil.copy2(copy, before_copy)
        assert export_track(copy) == {"FINISHED"}
        assert read_bytes(copy) == before, offset
        # One placement 0.01 up (Blender's z), another 0.01 along x where
        # single precision holds it (its step at 1e6 is 0.0625).
        up, along = placed_objects()[2], placed_objects()[5]
        up.location.z += 0.01
        along.location.x += 0.01 if abs(offset) < 1e5 else 0.0625
        assert export_track(copy) == {"FINISHED"}
        expect_in_console(totals(copy, 12, 2, 0, 0))
        changed = [i for i, (a, b) in enumerate(zip(records(copy), records(before_copy)))
                   if a != b]
        assert changed == [2, 5], (offset, changed)
        # The height alone changed of the one, x alone of the other.
        assert records(copy)[2][24:28] == records(before_copy)[2][24:28]
        assert records(copy)[5][28:] == records(before_copy)[5][28:]


def apply_scale(obj):
    """Ctrl A > Scale: the object's mesh becomes a copy of its own, scaled."""
    obj.scale = (2.0, 2.0, 2.0)
    bpy.ops.object.select_all(action="DESELECT")
    obj.select_set(True)
    bpy.context.view_layer.objects.active = obj
    bpy.ops.object.transform_apply(location=False, rotation=False, scale=True,
                                   isolate_users=True)
    assert obj.data.name != placed_objects()[2].data.name
    return [obj]


def edit_shared_mesh(obj):
    """A vertex of the mesh all boxes share moved: every box is edited."""
    obj.data.vertices[0].co.x += 1.0
    return [o for o in placed_objects() if o.data == obj.data]


@case
def an_edited_placement_mesh_is_named():
    for edit in (apply_scale, edit_shared_mesh):
        copy = session()
        before = read_bytes(copy)
        edited = edit(placed_objects()[1])
        clean_error(lambda: export_track(copy), "of '%s'" % "', '".join(o.name for o in edited))
        assert read_bytes(copy) == before, edit.__name__


@case
def no_base_gives_the_track_back_with_each_spelling():
    data = bytearray(read_bytes(sample_track))
    data[4 + 72 * 4:4 + 72 * 4 + 4] = b"TREE"  # record 5, of the same model as record 4
    copy = session(fin_bytes=bytes(data))
    new = os.path.join(os.path.dirname(copy), "new.fin")
    assert export_track(new) == {"FINISHED"}
    assert read_bytes(new) == bytes(data)
    expect_in_console(totals(new, 0, 0, 14, 0))


def imported_model(name):
    """The sample model under another name, imported through Game model."""
    path = os.path.join(work_models, name + ".prm")
    shutil.copy2(sample, path)
    assert import_model(path) == {"FINISHED"}
    return bpy.data.objects[name]


@case
def a_new_model_is_placed_and_a_new_track_made():
    copy = session()
    arch = imported_model("arch")
    arch.location = (3.0, 4.0, 0.5)
    assert export_track(copy) == {"FINISHED"}
    expect_in_console(totals(copy, 14, 0, 1, 0))
    assert placement_names(copy)[-1] == "arch"
    assert arch.name == "arch #15" and arch["record"] == 15
    assert export_track(copy) == {"FINISHED"}
    expect_in_console(kept_line(copy, 15))
    # A track of nothing but imported models.
    bpy.ops.wm.read_homefile(use_empty=True)
    imported_model("arch")
    fresh = os.path.join(work, "fresh.fin")
    assert export_track(fresh) == {"FINISHED"}
    assert placement_names(fresh) == ["arch"]
    # A model whose name the record cannot hold.
    bpy.ops.wm.read_homefile(use_empty=True)
    imported_model("an_arch_of_twenty_five_ch")
    clean_error(lambda: export_track(os.path.join(work, "long.fin")),
                "node 'an_arch_of_twenty_five_ch' places the model 'an_arch_of_twenty_five_ch', "
                "whose name is longer than the 24 bytes of a placement's name")
    # Nothing to place: said so, naming no temporary file.
    bpy.ops.wm.read_homefile(use_empty=True)
    bpy.ops.mesh.primitive_cube_add()
    clean_error(lambda: export_track(os.path.join(work, "none.fin")), "Cube")


@case
def pos_and_ai_nodes_are_found_moved_and_counted():
    copy = session()
    folder = os.path.dirname(copy)
    pan, fan = os.path.join(folder, "CIRCUIT.PAN"), os.path.join(folder, "Circuit.fan")
    pos, ai = bpy.data.objects["pos nodes"], bpy.data.objects["ai nodes"]
    pan_before, fan_before = read_bytes(pan), read_bytes(fan)
    assert export_track(copy) == {"FINISHED"}
    assert read_bytes(pan) == pan_before and read_bytes(fan) == fan_before
    # Pos node 2 up by 1 (Blender's z is the game's -y); AI node 3's second
    # point along x.
    pos.data.vertices[1].co.z += 1.0
    ai.data.vertices[5].co.x += 2.0
    assert export_track(copy) == {"FINISHED"}
    pan_after, fan_after = read_bytes(pan), read_bytes(fan)
    at = 12 + 48 * 1 + 4
    assert pan_after[:at] == pan_before[:at] and pan_after[at + 4:] == pan_before[at + 4:]
    y = struct.unpack_from("<f", pan_before, at)[0]
    assert struct.unpack_from("<f", pan_after, at)[0] == numpy.float32(y - 1.0)
    at = 12 + 76 * 2 + 56
    assert fan_after[:at] == fan_before[:at] and fan_after[at + 4:] == fan_before[at + 4:]
    # A node deleted: refused, saying why; nothing written.
    import bmesh

    mesh = bmesh.new()
    mesh.from_mesh(pos.data)
    mesh.verts.ensure_lookup_table()
    bmesh.ops.delete(mesh, geom=[mesh.verts[0]], context="VERTS")
    mesh.to_mesh(pos.data)
    clean_error(lambda: export_track(copy), "pos nodes cannot be added or deleted")
    assert read_bytes(pan) == pan_after


@case
def placements_turn_in_degrees_and_show_in_the_games_axes():
    session()
    assert {obj.rotation_mode for obj in placed_objects()} == {"XYZ"}
    from zotools_blender import placements

    # The sidebar's numbers are the record's: the ramp (record 12) at
    # (0, 0, 28), pointing along -x.
    ramp = placed_objects()[11]
    record = bytes.fromhex(ramp["placement"])
    position = struct.unpack_from("<3f", record, 24)
    rows = struct.unpack_from("<9f", record, 36)
    assert all(abs(a - b) < 1e-4 for a, b in zip(placements.game_position(ramp), position))
    shown = [v for row in placements.game_rotation(ramp) for v in row]
    assert all(abs(a - b) < 1e-5 for a, b in zip(shown, rows)), (shown, rows)


@case
def a_stopped_program_ends_and_its_work_is_taken_back():
    # What Escape does to the running import: the program ends, the steps
    # see the stop where they wait for it, and the temporary folder goes.
    from zotools_blender import jobs

    pid_file = os.path.join(work, "endless.pid")
    folder = endless_program(pid_file)
    taken_back = []

    def steps(job_work):
        try:
            yield "zoexport", [sample, os.path.join(job_work, "model.glb")]
        except GeneratorExit:
            taken_back.append(job_work)
            raise
        raise AssertionError("the steps went on after the stop")

    job = jobs.ProgramJob(steps, folder, 0)
    for _ in range(500):
        if os.path.exists(pid_file) and os.path.getsize(pid_file):
            break
        time.sleep(0.01)
    assert not job.poll(), "the endless program has ended"
    running = job.running
    job.cancel()
    assert running.process.returncode is not None
    assert not process_alive(int(read_bytes(pid_file))), "the program still runs"
    assert taken_back == [job.work], taken_back
    assert not os.path.exists(job.work)
    check_no_temporary_files()


@case
def a_flood_of_output_is_reported_by_its_first_lines_and_a_count():
    # 30 MB of lines, then a failure.
    size = 30 * 1024 * 1024
    line = "Error: the same line again"
    preferences.programs_folder = fake_programs(
        "flood", 'yes "%s" | head -c %d\nexit 1\n' % (line, size))
    try:
        message = expect_error(lambda: import_model(sample), line)
    finally:
        preferences.programs_folder = programs
    lines = -(-size // (len(line) + 1))
    assert "(and %d more lines)" % (lines - 20) in message, message[-300:]
    assert message.count(line) <= 21 and len(message) < 4000, len(message)
    check_no_temporary_files()


if failures:
    print("failed cases: %s" % ", ".join(failures))
    sys.exit(1)
