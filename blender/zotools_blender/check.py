"""zocheck in Blender: File > Check Game Track, and a check of every model
and track the add-on exports, its findings in Blender's report."""

import json
import subprocess

import bpy
from bpy.props import StringProperty
from bpy_extras.io_utils import ImportHelper

from . import jobs, programs

# The most findings shown one by one; zocheck itself lists at most 20 of a
# kind in a file and counts the rest.
SHOWN = 50


def run_zocheck(context, arguments):
    """zocheck's report (its JSON document) for the arguments. Raises
    ProgramError when zocheck is missing, cannot start, passes the
    preferences' time limit or refuses its command line."""
    path = programs.find_program("zocheck", jobs.programs_folder(context))
    limit = jobs.time_limit(context)
    try:
        result = subprocess.run([path, "--json"] + list(arguments), capture_output=True,
                                stdin=subprocess.DEVNULL, timeout=limit or None,
                                creationflags=programs._CREATION_FLAGS)
    except subprocess.TimeoutExpired:
        raise programs.time_limit_error("zocheck", limit) from None
    except OSError as error:
        raise programs.ProgramError("The program '%s' could not be started: %s" %
                                    (path, error)) from None
    text = result.stdout.decode("utf-8", errors="replace")
    if result.returncode not in (0, 1):
        raise programs.ProgramError(text.strip() or "zocheck ended with status %d." %
                                    result.returncode)
    return json.loads(text)


def finding_lines(report):
    """(severity, line) for each finding, as zocheck prints them, then the
    findings left unlisted and the totals."""
    out = []
    for entry in report["files"]:
        for finding in entry["findings"]:
            place = finding["place"] + ": " if finding["place"] else ""
            out.append((finding["severity"], "%s: %s%s: %s [%s]" % (
                entry["file"], place, finding["severity"], finding["message"], finding["code"])))
        for more in entry["notListed"]:
            out.append((more["severity"], "%s: %s: and %s more [%s]" % (
                entry["file"], more["severity"], format(more["count"], ","), more["code"])))
    return out


def totals_line(report):
    def counted(n, one):
        return "%s %s%s" % (format(n, ","), one, "" if n == 1 else "s")

    return "zocheck: %s, %s, %s." % (counted(report["numErrors"], "error"),
                                     counted(report["numWarnings"], "warning"),
                                     counted(report["numInfos"], "info"))


def report_findings(operator, report, errors_as="ERROR"):
    """The findings in the operator's report: errors as `errors_as`,
    warnings as warnings, infos as infos; then the totals."""
    kinds = {"error": errors_as, "warning": "WARNING", "info": "INFO"}
    lines = finding_lines(report)
    for severity, line in lines[:SHOWN]:
        jobs.report(operator, kinds[severity], line)
    if len(lines) > SHOWN:
        jobs.report(operator, "INFO", "zocheck: %d more lines not shown." % (len(lines) - SHOWN))
    jobs.report(operator, "INFO", totals_line(report))


def check_after_export(operator, context, arguments):
    """Runs zocheck on a file just exported and shows its findings, every
    one as a warning: the export itself has succeeded. Without zocheck the
    file is not checked, which a warning says."""
    try:
        report = run_zocheck(context, arguments)
    except (programs.ProgramError, ValueError) as error:
        jobs.report(operator, "WARNING", "The file was not checked: %s" % error)
        return
    report_findings(operator, report, errors_as="WARNING")


class CheckGameTrack(bpy.types.Operator, ImportHelper):
    """Check a track of the game (.fin), its models and its nodes, with zocheck"""

    bl_idname = "wm.zotools_check_track"
    bl_label = "Check Game Track"

    filename_ext = ".fin"
    filter_glob: StringProperty(default="*.fin", options={"HIDDEN"})
    models_folder: jobs.models_folder_property()

    def failure(self):
        return "zocheck could not check the track '%s'" % self.filepath

    def execute(self, context):
        arguments = ["--track", self.filepath]
        if self.models_folder:
            arguments += ["--models", bpy.path.abspath(self.models_folder)]
        try:
            report = run_zocheck(context, arguments)
        except (programs.ProgramError, ValueError) as error:
            jobs.report_program_error(self, str(error))
            return {"CANCELLED"}
        report_findings(self, report)
        return {"FINISHED"}


def menu_check(self, context):
    self.layout.operator(CheckGameTrack.bl_idname, text="Check Game Track (.fin)")


classes = (CheckGameTrack,)
