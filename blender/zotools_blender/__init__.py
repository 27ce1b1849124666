"""The zotools suite inside Blender: File > Import and File > Export of the
racing game's models (.prm, .i-p), run through the suite's own programs
zoexport and zoimport, so that there is one implementation of every format."""

bl_info = {
    "name": "zotools: game models",
    "author": "zotools developers",
    "version": (1, 0, 0),
    "blender": (3, 4, 0),
    "location": "File > Import, File > Export",
    "description": "Import and export the racing game's models (.prm, .i-p) with the zotools programs",
    "category": "Import-Export",
}

if "bpy" in locals():
    import importlib

    for _module in (programs, gltf_link, preferences, model):  # noqa: F821
        importlib.reload(_module)

import bpy

from . import gltf_link, model, preferences, programs


def register():
    for cls in preferences.classes + model.classes:
        bpy.utils.register_class(cls)
    bpy.types.TOPBAR_MT_file_import.append(model.menu_import)
    bpy.types.TOPBAR_MT_file_export.append(model.menu_export)
    preferences.take_install_folder()


def unregister():
    bpy.types.TOPBAR_MT_file_export.remove(model.menu_export)
    bpy.types.TOPBAR_MT_file_import.remove(model.menu_import)
    for cls in reversed(preferences.classes + model.classes):
        bpy.utils.unregister_class(cls)
