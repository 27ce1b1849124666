"""Finding and running the suite's programs for the add-on's operators.

The add-on holds no format of its own: every model and track goes through
the programs, so what Blender opens and saves is exactly what they make of
the files. A program's messages are handed back as it printed them.
"""

import os
import shutil
import subprocess
import sys

EXECUTABLE_SUFFIX = ".exe" if sys.platform == "win32" else ""
# On Windows a console program started from Blender would open a console
# window of its own for the moment it runs.
_CREATION_FLAGS = getattr(subprocess, "CREATE_NO_WINDOW", 0)


class ProgramError(Exception):
    """A program is missing, could not start, or refused its files; the text
    is its own message (or says which program is missing and where it was
    looked for)."""


def holds_programs(folder, names=("zoexport", "zoimport")):
    """Whether the folder holds every one of the programs."""
    return bool(folder) and all(
        os.path.isfile(os.path.join(folder, name + EXECUTABLE_SUFFIX)) for name in names)


def find_program(name, folder):
    """The path of the program: in the folder when one is given, else on the
    PATH. Raises ProgramError naming where it looked."""
    if folder:
        path = os.path.join(bpy_abspath(folder), name + EXECUTABLE_SUFFIX)
        if os.path.isfile(path):
            return path
        raise ProgramError(
            "The program %s was not found in the programs folder '%s' (set in the "
            "zotools add-on's preferences)." % (name, folder))
    path = shutil.which(name)
    if path is None:
        raise ProgramError(
            "The program %s was not found on the PATH; install the zotools programs, or "
            "name their folder in the zotools add-on's preferences." % name)
    return path


def bpy_abspath(path):
    """A folder as Blender's file fields give it ('//' for the .blend's
    folder) as an ordinary path."""
    try:
        import bpy

        return bpy.path.abspath(path)
    except ImportError:
        return path


def _text(data):
    # The programs print UTF-8 on every system (a Windows manifest sets it).
    return data.decode("utf-8", errors="replace")


def run(name, folder, arguments):
    """Runs the program with the arguments; its standard output's lines when
    it succeeds. Raises ProgramError with everything it printed when it ends
    with another status than 0 or cannot be started."""
    path = find_program(name, folder)
    try:
        result = subprocess.run([path] + list(arguments), capture_output=True,
                                stdin=subprocess.DEVNULL, creationflags=_CREATION_FLAGS)
    except OSError as error:
        raise ProgramError("The program '%s' could not be started: %s" % (path, error)) from None
    output = _text(result.stdout).splitlines()
    if result.returncode != 0:
        lines = output + _text(result.stderr).splitlines()
        message = "\n".join(line for line in lines if line.strip())
        raise ProgramError(message or "%s ended with status %d and no message." %
                           (name, result.returncode))
    return output
