# Run inside Blender with a window (on a virtual display) by run_addon_test.py
# --window: blender --factory-startup --enable-event-simulate --python
# window_cases.py -- ADDON_ZIP BIN_DIR SAMPLE WORK. The add-on's operators run
# their programs modally there; the cases press Escape as a person would and
# look at Blender between the steps, which a timer takes one by one.
import os
import shutil
import sys
import tempfile
import traceback

import bpy

addon_zip, bin_dir, sample, work = sys.argv[sys.argv.index("--") + 1:]
results = []

programs = os.path.join(work, "programs")
os.mkdir(programs)
for name in ("zoexport", "zoimport", "zoscene", "zoplace"):
    shutil.copy2(os.path.join(bin_dir, name), programs)
pid_file = os.path.join(work, "endless.pid")
endless = os.path.join(work, "endless")
os.mkdir(endless)
with open(os.path.join(endless, "zoexport"), "w") as f:
    f.write('#!/bin/sh\nPATH=/usr/bin:/bin\necho $$ > "%s"\nexec sleep 60\n' % pid_file)
os.chmod(os.path.join(endless, "zoexport"), 0o755)

bpy.ops.preferences.addon_install(filepath=addon_zip)
bpy.ops.preferences.addon_enable(module="zotools_blender")
preferences = bpy.context.preferences.addons["zotools_blender"].preferences


def window():
    return bpy.context.window_manager.windows[0]


def in_the_3d_view(operator, how):
    win = window()
    area = next(a for a in win.screen.areas if a.type == "VIEW_3D")
    with bpy.context.temp_override(window=win, screen=win.screen, area=area):
        return operator(how, filepath=sample)


def import_model():
    """The import as a person starts it: File > Import opens the file
    browser, which Return confirms. Yields while Blender takes the events."""
    assert in_the_3d_view(bpy.ops.import_scene.zotools_model, "INVOKE_DEFAULT") == \
        {"RUNNING_MODAL"}
    yield 0.5
    browser = bpy.context.window_manager.windows[-1]
    assert [a.type for a in browser.screen.areas] == ["FILE_BROWSER"], "no file browser"
    browser.event_simulate(type="RET", value="PRESS")
    browser.event_simulate(type="RET", value="RELEASE")
    yield 0.5


def leftovers():
    return [n for n in os.listdir(tempfile.gettempdir()) if n.startswith("zotools-")]


def endless_pid():
    """The endless program's process number, once it has started."""
    with open(pid_file) as f:
        return int(f.read())


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    return True


def meshes():
    return [obj.name for obj in bpy.data.objects if obj.type == "MESH"]


def escape_stops_the_program():
    before = meshes()
    preferences.programs_folder = endless
    yield from import_model()
    yield 0.5  # Blender goes on meanwhile: this timer runs
    pid = endless_pid()
    assert alive(pid) and leftovers(), "the program is not running"
    window().event_simulate(type="ESC", value="PRESS")
    window().event_simulate(type="ESC", value="RELEASE")
    yield 0.5
    assert not alive(pid), "the program still runs after Escape"
    assert not leftovers(), leftovers()
    assert meshes() == before, meshes()


def the_time_limit_stops_the_program():
    before = meshes()
    preferences.programs_folder = endless
    preferences.time_limit = 1
    yield from import_model()
    pid = endless_pid()
    yield 2.0
    preferences.time_limit = 300
    assert not alive(pid), "the program still runs past the time limit"
    assert not leftovers(), leftovers()
    assert meshes() == before, meshes()


def a_model_comes_in_while_blender_goes_on():
    preferences.programs_folder = programs
    yield from import_model()
    for _ in range(100):
        yield 0.1
        if "box" in meshes():
            break
    assert "box" in meshes(), meshes()
    assert not leftovers(), leftovers()


def a_script_gets_the_model_at_once():
    # Called by a script in Blender's window, the import runs to its end.
    preferences.programs_folder = programs
    assert in_the_3d_view(bpy.ops.import_scene.zotools_model, "EXEC_DEFAULT") == {"FINISHED"}
    assert "box" in meshes(), meshes()
    assert not leftovers(), leftovers()
    yield 0.1


def empty_scene():
    """Every object and what it used taken out. Not by loading an empty
    file: Blender 3.4 may crash when a timer's callback loads a file while
    its window draws."""
    for collection in (bpy.data.objects, bpy.data.meshes, bpy.data.materials,
                       bpy.data.images, bpy.data.textures):
        for item in list(collection):
            collection.remove(item)
    for child in list(bpy.context.scene.collection.children):
        bpy.data.collections.remove(child)


def cases():
    for case in (escape_stops_the_program, the_time_limit_stops_the_program,
                 a_model_comes_in_while_blender_goes_on, a_script_gets_the_model_at_once):
        empty_scene()
        if os.path.exists(pid_file):
            os.remove(pid_file)
        try:
            yield from case()
            results.append("case %s: passed" % case.__name__)
        except Exception:
            results.append("case %s: FAILED\n%s" % (case.__name__, traceback.format_exc()))


steps = cases()


def next_step():
    try:
        return next(steps)
    except StopIteration:
        print("\n".join(results))
        sys.stdout.flush()
        os._exit(1 if any("FAILED" in line for line in results) else 0)


bpy.app.timers.register(next_step, first_interval=1.0, persistent=True)
