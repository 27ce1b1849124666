"""File > Import and File > Export of the game's models (.prm, .i-p),
through zoexport and zoimport."""

import hashlib
import os

import bpy
from bpy.props import BoolProperty, StringProperty
from bpy_extras.io_utils import ExportHelper, ImportHelper

from . import gltf_link, jobs, polygons, programs

MODEL_FILTER = "*.prm;*.i-p"


def default_sheet_pattern(model):
    """The pictures that belong to a model by its name, as the game names
    them: car.prm's sheets A, B, ... are cara.bmp, carb.bmp, ... beside it.
    None when there is no such picture for any sheet."""
    folder, name = os.path.split(model)
    stem = os.path.splitext(name)[0]
    if not any(os.path.isfile(os.path.join(folder, stem + letter + ".bmp"))
               for letter in "abcdefghij"):
        return None
    return os.path.join(folder, stem.replace("%", "%%") + "%c.bmp")


class ImportGameModel(jobs.ProgramOperator, bpy.types.Operator, ImportHelper):
    """Open a model of the game (.prm, or the intermediate form .i-p) with zoexport"""

    bl_idname = "import_scene.zotools_model"
    bl_label = "Import Game Model"
    bl_options = {"REGISTER", "UNDO"}

    filename_ext = ".prm"
    filter_glob: StringProperty(default=MODEL_FILTER, options={"HIDDEN"})
    sheet_images: StringProperty(
        name="Sheet pictures",
        description="The texture sheets' pictures, %c standing for the sheet's letter in small "
        "letters and %C in capitals (car%c.bmp: cara.bmp, carb.bmp, ...), relative to the "
        "model's folder. Empty: the model's own name, as car.prm's cara.bmp, carb.bmp, ...",
        default="",
    )

    def failure(self):
        return "Blender could not take in the model '%s'" % self.filepath

    def steps(self, context, work):
        model = self.filepath
        pattern = self.sheet_images
        if pattern:
            pattern = os.path.join(os.path.dirname(model), pattern)
        else:
            pattern = default_sheet_pattern(model)
        snapshot = gltf_link.Snapshot()
        try:
            # zoimport needs the file without pictures; Blender gets the one
            # with them.
            kept = os.path.join(work, "model.glb")
            output = yield "zoexport", [model, kept]
            shown = kept
            if pattern:
                shown = os.path.join(work, "pictured.glb")
                output = yield "zoexport", [model, shown, pattern]
            with open(kept, "rb") as f:
                source = f.read()
            gltf_link.import_glb(shown)
            objects = snapshot.added_objects()
            # The glTF importer's objects and materials, with meshes of the
            # model's own polygons and their attributes.
            polygons.build_meshes(bpy, objects, polygons.read_model(source))
            name_objects(objects, model)
            written, _ = polygons.write_model(objects, context.evaluated_depsgraph_get())
            gltf_link.keep_source(objects, source, fingerprint(written))
        except BaseException:
            snapshot.remove_added()
            raise
        # zoexport's own success line names the temporary file.
        return output, "Model '%s' imported." % model


def fingerprint(written):
    """What the export makes of the objects, to tell later whether anything
    of them was edited since."""
    return hashlib.sha256(written).hexdigest()


def name_objects(objects, model):
    """The model's own node named after its file; the node of its invisible
    polygons keeps the name zoimport knows it by."""
    name = os.path.splitext(os.path.basename(model))[0]
    for obj in objects:
        if obj.name == "model":
            obj.name = free_name(bpy.data.objects, name)
            if obj.type == "MESH":
                obj.data.name = free_name(bpy.data.meshes, name)


def free_name(collection, name):
    """The name, or with .001, .002, ... after it the first one no other
    holds: given a name already taken, Blender may rename the one that
    holds it instead, an object the user already had."""
    candidate, number = name, 0
    while candidate in collection:
        number += 1
        candidate = "%s.%03d" % (name, number)
    return candidate


class ExportGameModel(jobs.ProgramOperator, bpy.types.Operator, ExportHelper):
    """Save the selected objects (or all) as a model of the game with zoimport"""

    bl_idname = "export_scene.zotools_model"
    bl_label = "Export Game Model"

    filename_ext = ".prm"
    # .prm or .i-p, as the user names it: zoimport chooses the form.
    check_extension = None
    filter_glob: StringProperty(default=MODEL_FILTER, options={"HIDDEN"})
    use_selection: BoolProperty(
        name="Selected only",
        description="Export the selected objects; off: every object of the scene",
        default=True,
    )

    def failure(self):
        return "Blender could not export the model '%s'" % self.filepath

    def steps(self, context, work):
        if self.use_selection:
            objects = [o for o in context.view_layer.objects if o.select_get()]
        else:
            objects = list(context.view_layer.objects)
        objects = [o for o in objects if o.type == "MESH"]
        if not objects:
            raise programs.ProgramError("There is no mesh to export%s." % (
                " among the selected objects" if self.use_selection else ""))
        programs.find_program("zoimport", jobs.programs_folder(context))
        try:
            written, kept_not = polygons.write_model(objects, context.evaluated_depsgraph_get())
        except polygons.ModelError as error:
            raise programs.ProgramError(str(error))
        source = gltf_link.unedited_source(objects, fingerprint(written))
        exported = os.path.join(work, "model.glb")
        with open(exported, "wb") as f:
            f.write(source if source is not None else written)
        output = yield "zoimport", [exported, self.filepath]
        # What the model could not keep, in the report and the console.
        for line in kept_not:
            print("zotools: " + line)
            jobs.report(self, "WARNING", line)
        from . import check

        check.check_after_export(self, context, [self.filepath])
        return output, None


def menu_import(self, context):
    self.layout.operator(ImportGameModel.bl_idname, text="Game model (.prm, .i-p)")


def menu_export(self, context):
    self.layout.operator(ExportGameModel.bl_idname, text="Game model (.prm, .i-p)")


classes = (ImportGameModel, ExportGameModel)
