"""File > Import and File > Export of the game's tracks (.fin), through
zoscene and zoplace: every placement an object of its model, the objects of
one model sharing its mesh."""

import os

import bpy
from bpy.props import BoolProperty, StringProperty
from bpy_extras.io_utils import ExportHelper, ImportHelper

from . import check, gltf_link, jobs, programs

TRACK_FILTER = "*.fin"


class ImportGameTrack(jobs.ProgramOperator, bpy.types.Operator, ImportHelper):
    """Open a track of the game (.fin, with its models) with zoscene"""

    bl_idname = "import_scene.zotools_track"
    bl_label = "Import Game Track"
    bl_options = {"REGISTER", "UNDO"}

    filename_ext = ".fin"
    filter_glob: StringProperty(default=TRACK_FILTER, options={"HIDDEN"})
    models_folder: jobs.models_folder_property()
    pos_nodes: StringProperty(
        name="Pos nodes",
        description="The track's pos-node file (.pan), shown as points. Empty: none",
        subtype="FILE_PATH",
        default="",
    )
    ai_nodes: StringProperty(
        name="AI nodes",
        description="The track's AI-node file (.fan), shown as lines. Empty: none",
        subtype="FILE_PATH",
        default="",
    )
    sheet_images: StringProperty(
        name="Sheet pictures",
        description="The texture sheets' pictures, %c standing for the sheet's letter in small "
        "letters and %C in capitals (track%c.bmp: tracka.bmp, ...), relative to the track's "
        "folder. Empty: none",
        default="",
    )

    def failure(self):
        return "Blender could not take in the track '%s'" % self.filepath

    def steps(self, context, work):
        track = self.filepath
        arguments = []
        for option, value in (("--models", self.models_folder), ("--pos-nodes", self.pos_nodes),
                              ("--ai-nodes", self.ai_nodes)):
            if value:
                arguments += [option, bpy.path.abspath(value)]
        if self.sheet_images:
            arguments += ["--sheet-images",
                          os.path.join(os.path.dirname(track), self.sheet_images)]
        snapshot = gltf_link.Snapshot()
        try:
            scene = os.path.join(work, "track.glb")
            output = yield "zoscene", [track, scene] + arguments
            gltf_link.import_glb(scene)
        except BaseException:
            snapshot.remove_added()
            raise
        return output, "Track '%s' imported." % track


class ExportGameTrack(jobs.ProgramOperator, bpy.types.Operator, ExportHelper):
    """Save the scene's placements into a track of the game (.fin) with zoplace"""

    bl_idname = "export_scene.zotools_track"
    bl_label = "Export Game Track"

    filename_ext = ".fin"
    filter_glob: StringProperty(default=TRACK_FILTER, options={"HIDDEN"})
    use_selection: BoolProperty(
        name="Selected only",
        description="Export the selected objects; off: every object of the scene. A placement "
        "that is not exported is removed from the track",
        default=False,
    )

    def failure(self):
        return "Blender could not export the track '%s'" % self.filepath

    def steps(self, context, work):
        if self.use_selection:
            objects = [o for o in context.view_layer.objects if o.select_get()]
        else:
            objects = list(context.view_layer.objects)
        if not objects:
            raise programs.ProgramError("There is nothing to export%s." % (
                " among the selected objects" if self.use_selection else ""))
        programs.find_program("zoplace", jobs.programs_folder(context))
        scene = os.path.join(work, "track.glb")
        # The placements' own bytes go out in the objects' custom properties,
        # which zoscene wrote as the nodes' extras.
        gltf_link.export_glb(objects, scene, extras=True)
        # zoplace's totals line, in the status bar.
        output = yield "zoplace", [scene, self.filepath]
        check.check_after_export(self, context, ["--track", self.filepath])
        return output, None


def menu_import(self, context):
    self.layout.operator(ImportGameTrack.bl_idname, text="Game track (.fin)")


def menu_export(self, context):
    self.layout.operator(ExportGameTrack.bl_idname, text="Game track (.fin)")


classes = (ImportGameTrack, ExportGameTrack)
