"""File > Import and File > Export of the game's tracks (.fin), through
zoscene and zoplace: every placement an object of its model, the objects of
one model sharing its mesh."""

import os

import bpy
from bpy.props import BoolProperty, StringProperty
from bpy_extras.io_utils import ExportHelper, ImportHelper

from . import check, gltf_link, jobs, placements, programs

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
        description="The track's pos-node file (.pan), shown as the vertices of one mesh, "
        "which Edit Mode moves. Filled in with the .pan of the track's name beside it. "
        "Empty: none",
        subtype="FILE_PATH",
        default="",
        # Each track's own, filled in anew for every import.
        options={"SKIP_SAVE"},
    )
    ai_nodes: StringProperty(
        name="AI nodes",
        description="The track's AI-node file (.fan), shown as the edges of one mesh, each "
        "node's two points, which Edit Mode moves. Filled in with the .fan of the track's "
        "name beside it. Empty: none",
        subtype="FILE_PATH",
        default="",
        options={"SKIP_SAVE"},
    )
    # The node files check() filled in, for the track chosen then.
    filled_for: StringProperty(options={"HIDDEN", "SKIP_SAVE"}, default="")
    sheet_images: StringProperty(
        name="Sheet pictures",
        description="The texture sheets' pictures, %c standing for the sheet's letter in small "
        "letters and %C in capitals (track%c.bmp: tracka.bmp, ...), relative to the track's "
        "folder. Empty: none",
        default="",
    )

    def check(self, context):
        """The node files beside the track the file browser shows, while the
        user has given none of their own."""
        if self.filepath == self.filled_for:
            return False
        for field, extension in (("pos_nodes", ".pan"), ("ai_nodes", ".fan")):
            previous = placements.file_beside(self.filled_for, extension) if self.filled_for else ""
            if getattr(self, field) in ("", previous):
                setattr(self, field, placements.file_beside(self.filepath, extension))
        self.filled_for = self.filepath
        return True

    temporary_shown = "the scene Blender takes in"

    def failure(self):
        return "Blender could not take in the track '%s'" % self.filepath

    def steps(self, context, work):
        track = self.filepath
        self.check(context)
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
            self.temporary = [scene]
            output = yield "zoscene", [track, scene] + arguments
            gltf_link.import_glb(scene)
            taken_in(context, snapshot.added_objects(), track, self.models_folder,
                     self.pos_nodes, self.ai_nodes)
        except BaseException:
            snapshot.remove_added()
            raise
        return output, "Track '%s' imported." % track


def taken_in(context, objects, track, models_folder, pos_nodes, ai_nodes):
    """The imported objects as a modder edits them: rotations as XYZ Euler
    angles in degrees, as Blender users type them; each placement's mesh
    with its shape, so that an edit of it is seen; the node objects with the
    file each shows."""
    for obj in objects:
        if obj.parent is None:
            obj.rotation_mode = "XYZ"
    placements.remember_shapes(objects)
    for obj in objects:
        if obj.name.startswith(placements.POS_NODES) and pos_nodes:
            obj[placements.NODE_FILE] = bpy.path.abspath(pos_nodes)
        elif obj.name.startswith(placements.AI_NODES) and ai_nodes:
            obj[placements.NODE_FILE] = bpy.path.abspath(ai_nodes)
    context.scene["zotools_models_folder"] = (bpy.path.abspath(models_folder) if models_folder
                                              else os.path.dirname(os.path.abspath(track)))


def node_file_arguments(operator, obj):
    """zoplace's option for the node file beside the track written (same
    name, letter case ignored), which gets the moved nodes; without one
    there, a warning says that the nodes are not written."""
    shown = obj[placements.NODE_FILE]
    extension = os.path.splitext(shown)[1].lower()
    target = placements.file_beside(operator.filepath, extension)
    if not target:
        jobs.report(operator, "WARNING", "The %s of '%s' are not written: there is no %s file "
                    "of the name of '%s' beside it." %
                    ("pos nodes" if extension == ".pan" else "AI nodes", obj.name, extension,
                     operator.filepath))
        return []
    return ["--pos-nodes" if extension == ".pan" else "--ai-nodes", target]


class ExportGameTrack(jobs.ProgramOperator, bpy.types.Operator, ExportHelper):
    """Save the scene's placements into a track of the game (.fin) with zoplace"""

    bl_idname = "export_scene.zotools_track"
    bl_label = "Export Game Track"
    # The objects are renamed for the file written: one step of Undo.
    bl_options = {"REGISTER", "UNDO"}

    filename_ext = ".fin"
    filter_glob: StringProperty(default=TRACK_FILTER, options={"HIDDEN"})
    use_selection: BoolProperty(
        name="Selected only",
        description="Write the changes of the selected placements only; every other record "
        "stays as it is. Off: every placement of the scene, hidden ones and those of hidden "
        "or excluded collections too; a record whose object was deleted is removed",
        default=False,
    )
    models_folder: StringProperty(
        name="Models folder",
        description="Where the models are (<name>.prm): an object whose mesh is named for "
        "one of them becomes a placement of it. Empty: the folder the track was imported "
        "with, else the track's own",
        subtype="DIR_PATH",
        default="",
    )

    def failure(self):
        return "Blender could not export the track '%s'" % self.filepath

    def _failed(self, error):
        text = str(error)
        if isinstance(error, programs.ProgramError) and "holds no placement node" in text:
            text = "\n".join(line for line in text.splitlines()
                             if "holds no placement node" not in line and
                             "places no model of the track" not in line)
            text += ("\nNone of %s places a model: an object places one when it came from a "
                     "track, from File > Import > Game model, or its mesh is named for a model "
                     "file in '%s'." % (placements.few_names(self.objects), self.models))
            error = programs.ProgramError(text)
        return super()._failed(error)

    def steps(self, context, work):
        scene = context.scene
        # The objects' world transforms as they stand after the last edit.
        context.view_layer.update()
        objects = placements.candidates(scene)
        if self.use_selection:
            objects = [o for o in objects if o.select_get()]
        self.objects = objects
        self.models = (bpy.path.abspath(self.models_folder) if self.models_folder else
                       scene.get("zotools_models_folder") or
                       os.path.dirname(os.path.abspath(self.filepath)))
        if not objects:
            raise programs.ProgramError(
                "There is no placement to export%s: an object places a model when it came from "
                "a track, from File > Import > Game model, or its mesh is named for a model "
                "file in '%s'." % (" among the selected objects" if self.use_selection else "",
                                   self.models))
        edited = placements.edited_placements(objects)
        if edited:
            raise programs.ProgramError(
                "The %s of %s %s changed (Apply Scale or Edit Mode): a placement always shows "
                "its model as the model file holds it. Undo the change and scale or turn the "
                "object instead, or export the model through File > Export > Game model to "
                "change the model file." %
                ("mesh" if len(edited) == 1 else "meshes", placements.few_names(edited),
                 "was" if len(edited) == 1 else "were"))
        node_objects = [o for o in scene.objects
                        if placements.is_view_object(o) and o.type == "MESH"
                        and placements.NODE_FILE in o]
        programs.find_program("zoplace", jobs.programs_folder(context))
        placed = os.path.join(work, "track.gltf")
        records = os.path.join(work, "records.json")
        self.temporary = [placed]
        left_out = placements.write_scene(placed, objects, self.models, node_objects)
        arguments = [placed, self.filepath, "--node-records", records]
        if self.use_selection:
            arguments.append("--keep-others")
        for obj in node_objects:
            arguments += node_file_arguments(self, obj)
        # zoplace's warnings and totals line, in the status bar.
        output = yield "zoplace", arguments
        placements.agree_with_file(objects, records)
        placements.remember_shapes(objects)
        if left_out:
            jobs.report(self, "WARNING", "%s place no model and are left out." %
                        placements.few_names(left_out))
        check.check_after_export(self, context, ["--track", self.filepath])
        return output, None


def menu_import(self, context):
    self.layout.operator(ImportGameTrack.bl_idname, text="Game track (.fin)")


def menu_export(self, context):
    self.layout.operator(ExportGameTrack.bl_idname, text="Game track (.fin)")


classes = (ImportGameTrack, ExportGameTrack) + placements.classes
