# Run inside Blender by run_addon_test.py (blender -b --factory-startup
# --python addon_cases.py -- ADDON_ZIP BIN_DIR SAMPLE WORK): installs and
# enables the add-on, then opens and saves the game's models with it. The
# programs come from a folder beside the add-on's zip, as in the Windows
# package; the PATH holds none of them.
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
for name in ("zoexport", "zoimport", "zoscene", "zoplace"):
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
    triangles = sum(corners - 2 for _, _, corners in model_faces)
    assert len(mesh.polygons) == triangles, (len(mesh.polygons), triangles)
    wanted = sorted({material_name(flags, texture) for flags, texture, _ in model_faces})
    assert sorted(m.name for m in mesh.materials) == wanted, [m.name for m in mesh.materials]
    # Every face carries the material of its polygon: as many faces per
    # material as the model has triangles of it.
    per_material = {}
    for polygon in mesh.polygons:
        name = mesh.materials[polygon.material_index].name
        per_material[name] = per_material.get(name, 0) + 1
    expected = {}
    for flags, texture, corners in model_faces:
        name = material_name(flags, texture)
        expected[name] = expected.get(name, 0) + corners - 2
    assert per_material == expected, (per_material, expected)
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
    # Blender's triangles, each a polygon of its own, as zoimport reads a
    # modeller's file.
    triangles = sum(corners - 2 for _, _, corners in model_faces)
    assert "Number of polygons:         %d\n" % triangles in report, report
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
    first_invisible = model_faces[0][2] - 2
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
