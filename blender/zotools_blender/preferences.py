"""The add-on's preferences: the folder of the programs, and how long one may
run."""

import os

import bpy
from bpy.props import IntProperty, StringProperty

from . import programs

# Blender's operators that install an add-on from a file: the legacy
# add-on install, and the extension install from disk (Blender 4.2 and later).
_INSTALL_OPERATORS = ("preferences.addon_install", "extensions.package_install_files")


class ZotoolsPreferences(bpy.types.AddonPreferences):
    bl_idname = __package__

    programs_folder: StringProperty(
        name="Programs folder",
        description="The folder of zoexport, zoimport, zoscene and zoplace. Empty: the "
        "programs on the PATH",
        subtype="DIR_PATH",
        default="",
    )

    time_limit: IntProperty(
        name="Time limit (seconds)",
        description="How long a program may run before it is stopped; 0: no limit. Escape "
        "stops a running program at any time",
        default=300,
        min=0,
    )

    def draw(self, context):
        self.layout.prop(self, "programs_folder")
        self.layout.prop(self, "time_limit")
        folder = self.programs_folder
        where = "in this folder" if folder else "on the PATH"
        for name in ("zoexport", "zoimport", "zoscene", "zoplace"):
            try:
                path = programs.find_program(name, folder)
                self.layout.label(text="%s: %s" % (name, path))
            except programs.ProgramError:
                self.layout.label(text="%s: not found %s" % (name, where), icon="ERROR")


def preferences_of(context):
    addon = context.preferences.addons.get(__package__)
    return addon.preferences if addon is not None else None


def programs_folder(context):
    """The folder set in the preferences; else the add-on's own folder when
    the programs lie in it; else none, and the programs are looked for on
    the PATH."""
    prefs = preferences_of(context)
    if prefs is not None and prefs.programs_folder:
        return prefs.programs_folder
    own = os.path.dirname(os.path.abspath(__file__))
    return own if programs.holds_programs(own) else ""


def time_limit(context):
    """The seconds a program may run, from the preferences (0: no limit)."""
    prefs = preferences_of(context)
    return prefs.time_limit if prefs is not None else 300


def take_install_folder():
    """The folder the add-on was just installed from, when it holds the
    programs (the Windows package has the add-on beside the .exe files),
    becomes the programs folder while none is set."""
    context = bpy.context
    prefs = preferences_of(context)
    if prefs is None or prefs.programs_folder:
        return
    manager = context.window_manager
    for name in _INSTALL_OPERATORS:
        try:
            last = manager.operator_properties_last(name)
        except (KeyError, RuntimeError, AttributeError):
            continue
        path = getattr(last, "filepath", "") if last is not None else ""
        folder = os.path.dirname(path) if path else ""
        if programs.holds_programs(folder):
            prefs.programs_folder = folder
            return


classes = (ZotoolsPreferences,)
