"""File > Import and File > Export of the game's models (.prm, .i-p),
through zoexport and zoimport."""

import hashlib
import os
import tempfile

import bpy
from bpy.props import BoolProperty, StringProperty
from bpy_extras.io_utils import ExportHelper, ImportHelper

from . import gltf_link, polygons, programs

MODEL_FILTER = "*.prm;*.i-p"


def programs_folder(context):
    from . import preferences

    return preferences.programs_folder(context)


def report_lines(operator, lines, result=None):
    """A program's warnings as Blender's warnings; then the result, by
    default the program's last other line (its one success line)."""
    for line in lines:
        if line.startswith("Warning:"):
            operator.report({"WARNING"}, line)
    done = [line for line in lines if line.strip() and not line.startswith("Warning:")]
    if result is None and done:
        result = done[-1]
    if result:
        operator.report({"INFO"}, result)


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


class ImportGameModel(bpy.types.Operator, ImportHelper):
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

    def execute(self, context):
        model = self.filepath
        folder = programs_folder(context)
        pattern = self.sheet_images
        if pattern:
            pattern = os.path.join(os.path.dirname(model), pattern)
        else:
            pattern = default_sheet_pattern(model)
        snapshot = gltf_link.Snapshot()
        try:
            with tempfile.TemporaryDirectory(prefix="zotools-") as work:
                # zoimport needs the file without pictures; Blender gets the
                # one with them.
                kept = os.path.join(work, "model.glb")
                lines = programs.run("zoexport", folder, [model, kept])
                shown = kept
                if pattern:
                    shown = os.path.join(work, "pictured.glb")
                    lines = programs.run("zoexport", folder, [model, shown, pattern])
                with open(kept, "rb") as f:
                    source = f.read()
                gltf_link.import_glb(shown)
                objects = snapshot.added_objects()
                # The glTF importer's objects and materials, with meshes of
                # the model's own polygons and their attributes.
                polygons.build_meshes(bpy, objects, polygons.read_model(source))
                name_objects(objects, model)
                written, _ = polygons.write_model(objects, context.evaluated_depsgraph_get())
                gltf_link.keep_source(objects, source, fingerprint(written))
        except programs.ProgramError as error:
            snapshot.remove_added()
            self.report({"ERROR"}, str(error))
            return {"CANCELLED"}
        except Exception as error:
            snapshot.remove_added()
            self.report({"ERROR"}, "Blender could not take in the model '%s': %s" % (model, error))
            return {"CANCELLED"}
        # zoexport's own success line names the temporary file.
        report_lines(self, lines, "Model '%s' imported." % model)
        return {"FINISHED"}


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


class ExportGameModel(bpy.types.Operator, ExportHelper):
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

    def execute(self, context):
        if self.use_selection:
            objects = [o for o in context.view_layer.objects if o.select_get()]
        else:
            objects = list(context.view_layer.objects)
        objects = [o for o in objects if o.type == "MESH"]
        if not objects:
            self.report({"ERROR"}, "There is no mesh to export%s." %
                        (" among the selected objects" if self.use_selection else ""))
            return {"CANCELLED"}
        folder = programs_folder(context)
        try:
            programs.find_program("zoimport", folder)
            written, kept_not = polygons.write_model(objects, context.evaluated_depsgraph_get())
            source = gltf_link.unedited_source(objects, fingerprint(written))
            with tempfile.TemporaryDirectory(prefix="zotools-") as work:
                exported = os.path.join(work, "model.glb")
                with open(exported, "wb") as f:
                    f.write(source if source is not None else written)
                lines = programs.run("zoimport", folder, [exported, self.filepath])
        except polygons.ModelError as error:
            self.report({"ERROR"}, str(error))
            return {"CANCELLED"}
        except programs.ProgramError as error:
            self.report({"ERROR"}, str(error))
            return {"CANCELLED"}
        except Exception as error:
            self.report({"ERROR"}, "Blender could not export the model '%s': %s" %
                        (self.filepath, error))
            return {"CANCELLED"}
        # What the model could not keep, in the report and the console.
        for line in kept_not:
            print("zotools: " + line)
        report_lines(self, kept_not + lines)
        from . import check

        check.check_after_export(self, context, [self.filepath])
        return {"FINISHED"}


def menu_import(self, context):
    self.layout.operator(ImportGameModel.bl_idname, text="Game model (.prm, .i-p)")


def menu_export(self, context):
    self.layout.operator(ExportGameModel.bl_idname, text="Game model (.prm, .i-p)")


classes = (ImportGameModel, ExportGameModel)
