"""The zotools suite inside Blender: File > Import and File > Export of the
racing game's models (.prm, .i-p) and tracks (.fin), run through the suite's
own programs zoexport and zoimport, zoscene and zoplace, so that there is
one implementation of every format."""

bl_info = {
    "name": "zotools: game models and tracks",
    "author": "zotools developers",
    "version": (1, 0, 0),
    "blender": (3, 4, 0),
    "location": "File > Import, File > Export, File > Check Game Track",
    "description": "Import and export the racing game's models (.prm, .i-p) and tracks (.fin) "
    "with the zotools programs",
    "category": "Import-Export",
}

if "bpy" in locals():
    import importlib

    for _module in (programs, gltf_link, preferences, jobs, model, track, check):  # noqa: F821
        importlib.reload(_module)

import bpy

from . import check, gltf_link, jobs, model, preferences, programs, track  # noqa: F401 (all reloaded above)

_classes = preferences.classes + model.classes + track.classes + check.classes
_menus = ((bpy.types.TOPBAR_MT_file_import, (model.menu_import, track.menu_import)),
          (bpy.types.TOPBAR_MT_file_export, (model.menu_export, track.menu_export)),
          (bpy.types.TOPBAR_MT_file, (check.menu_check,)))


def register():
    for cls in _classes:
        bpy.utils.register_class(cls)
    for menu, entries in _menus:
        for entry in entries:
            menu.append(entry)
    preferences.take_install_folder()


def unregister():
    for menu, entries in _menus:
        for entry in entries:
            menu.remove(entry)
    for cls in reversed(_classes):
        bpy.utils.unregister_class(cls)
