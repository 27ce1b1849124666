"""Finding and running the suite's programs for the add-on's operators.

The add-on holds no format of its own: every model and track goes through
the programs, so what Blender opens and saves is exactly what they make of
the files. A program's messages are handed back as it printed them, as many
as a person can read: the first lines of a flood of them, and a count.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

EXECUTABLE_SUFFIX = ".exe" if sys.platform == "win32" else ""
# On Windows a console program started from Blender would open a console
# window of its own for the moment it runs.
_CREATION_FLAGS = getattr(subprocess, "CREATE_NO_WINDOW", 0)

# Of a program's output, the first lines are kept, each up to a length.
LINES_KEPT = 20
LINE_LENGTH_KEPT = 1000
# How long a stopped program has to end on its own (removing its temporary
# files) before it is killed.
_STOP_GRACE = 2.0


class ProgramError(Exception):
    """A program is missing, could not start, refused its files or was
    stopped; the text is its own message (or says which program is missing
    and where it was looked for, or why it was stopped)."""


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


class Output:
    """What a program printed on one stream, read back from its file in
    bounded memory: the first LINES_KEPT lines that are not blank (each cut
    at LINE_LENGTH_KEPT characters), the last such line, and how many there
    were in all."""

    def __init__(self, path):
        self.first, self.last, self.count = [], None, 0
        with open(path, "rb") as stream:
            while True:
                line = stream.readline(LINE_LENGTH_KEPT)
                if not line:
                    break
                # The rest of a longer line is passed over.
                while not line.endswith(b"\n"):
                    rest = stream.readline(1 << 16)
                    if not rest:
                        break
                    if rest.endswith(b"\n"):
                        line += b"\n"
                        break
                text = _text(line).rstrip("\r\n")
                if not text.strip():
                    continue
                self.count += 1
                self.last = text
                if len(self.first) < LINES_KEPT:
                    self.first.append(text)

    @property
    def left_out(self):
        """How many lines are not among the first ones."""
        return self.count - len(self.first)


class Running:
    """A program started with the arguments, its output going to files in
    the folder `work`, so that however much it prints neither it nor Blender
    waits on the other."""

    def __init__(self, name, folder, arguments, work):
        path = find_program(name, folder)
        self.name = name
        out, self._out_path = tempfile.mkstemp(prefix=name + "-", suffix=".out", dir=work)
        err, self._err_path = tempfile.mkstemp(prefix=name + "-", suffix=".err", dir=work)
        try:
            self.process = subprocess.Popen(
                [path] + list(arguments), stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                creationflags=_CREATION_FLAGS)
        except OSError as error:
            raise ProgramError("The program '%s' could not be started: %s" %
                               (path, error)) from None
        finally:
            os.close(out)
            os.close(err)
        self.started = time.monotonic()

    def ended(self):
        return self.process.poll() is not None

    def elapsed(self):
        return time.monotonic() - self.started

    def wait(self, seconds):
        """Waits until the program ends, at most `seconds` (None: no limit);
        whether it ended."""
        try:
            self.process.wait(timeout=seconds)
            return True
        except subprocess.TimeoutExpired:
            return False

    def stop(self):
        """Ends the program if it still runs: asked to stop first (on Linux
        it then removes its temporary files), killed when it does not."""
        if self.ended():
            return
        self.process.terminate()
        if not self.wait(_STOP_GRACE):
            self.process.kill()
            self.process.wait()

    def result(self):
        """The Output of the ended program's standard output when it
        succeeded. Raises ProgramError with what it printed (both streams,
        their first lines and a count of the others) when it ended with
        another status."""
        out = Output(self._out_path)
        if self.process.returncode == 0:
            return out
        err = Output(self._err_path)
        lines = out.first + err.first
        left_out = out.left_out + err.left_out
        if left_out:
            lines.append("(and %d more lines)" % left_out)
        raise ProgramError("\n".join(lines) or "%s ended with status %d and no message." %
                           (self.name, self.process.returncode))


def time_limit_error(name, seconds):
    return ProgramError(
        "%s did not end within %d seconds, the time limit set in the zotools add-on's "
        "preferences; it was stopped." % (name, seconds))


def run(name, folder, arguments, work, time_limit=0):
    """Runs the program with the arguments, its output in files in the
    folder `work`, until it ends or the time limit (seconds; 0: none) is
    over; the Output of its standard output when it succeeds. Raises
    ProgramError as Running.result does, or when it is stopped at the time
    limit or cannot be started."""
    running = Running(name, folder, arguments, work)
    try:
        if not running.wait(time_limit or None):
            raise time_limit_error(name, time_limit)
    finally:
        running.stop()
    return running.result()
