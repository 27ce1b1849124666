"""What the add-on's operators share: the programs folder and time limit
from the preferences, the reports of a program's output, and the running of
an operator's programs while Blender stays responsive.

An operator's work is a generator of steps: it yields each program to run,
as (name, arguments), gets back the Output of the program's standard output,
and returns the Output to report and the line that says it is done (None:
the program's own last line). Its files go into a temporary folder, which
goes when the work ends, however it ends. In Blender's window the programs
run while Blender takes its events (a modal operator on a timer, with the
program and its time in the status bar): Escape stops the program and takes
back what the work added. In the background, or called by a script, each
runs to its end in turn. Either way a program past the preferences' time limit is
stopped.
"""

import shutil
import tempfile

import bpy
from bpy.props import StringProperty

from . import programs

# How often a running program is looked at, in seconds.
_POLL_INTERVAL = 0.1


def programs_folder(context):
    from . import preferences

    return preferences.programs_folder(context)


def time_limit(context):
    from . import preferences

    return preferences.time_limit(context)


def models_folder_property():
    """The option of a track's operators that names where its models are."""
    return StringProperty(
        name="Models folder",
        description="The folder of the models the track places (<name>.prm). Empty: the "
        "track's own folder",
        subtype="DIR_PATH",
        default="",
    )


# What Blender puts before a report of each kind itself.
_OWN_PREFIXES = ("Warning: ", "Error: ")


def without_prefix(line):
    """A program's line as a report shows it: without its own "Warning: " or
    "Error: ", which Blender puts before the report itself."""
    for prefix in _OWN_PREFIXES:
        if line.startswith(prefix):
            return line[len(prefix):]
    return line


def report(operator, kind, line):
    """One line, of a program's or of the add-on's, as Blender's report of
    the kind ("WARNING", "ERROR", "INFO"): the one way lines reach
    operator.report, so that none reads "Warning: Warning:"."""
    operator.report({kind}, without_prefix(line))


def report_lines(operator, output, result=None):
    """A program's Output as Blender's reports: its warnings as warnings,
    lines beyond the first ones counted, then the result, by default the
    program's last other line (its one success line)."""
    lines = output.first if output is not None else []
    done = []
    for line in lines:
        if line.startswith("Warning:"):
            report(operator, "WARNING", line)
        else:
            done.append(line)
    if output is not None and output.left_out:
        report(operator, "WARNING", "(and %d more lines)" % output.left_out)
    if result is None and output is not None:
        last = output.last
        result = last if last is not None and not last.startswith("Warning:") else (
            done[-1] if done else None)
    if result:
        report(operator, "INFO", result)


def report_program_error(operator, text, temporary=(), shown="the objects of Blender's scene"):
    """A program's refusal as Blender's reports: its warnings as warnings,
    its other lines as one error, a temporary file of the work named as
    what it stands for (`shown`)."""
    lines = [line for line in text.splitlines() if line.strip()]
    for path in temporary:
        lines = [line.replace("'%s'" % path, shown).replace(path, shown) for line in lines]
    errors = []
    for line in lines:
        if line.startswith("Warning:"):
            report(operator, "WARNING", line)
        else:
            errors.append(without_prefix(line))
    report(operator, "ERROR", "\n".join(errors) or "%s." % operator.failure())


class ProgramJob:
    """One operator's work: its steps (a function of the temporary folder
    that makes the generator), the programs folder and the time limit
    (seconds; 0: none)."""

    def __init__(self, steps, folder, limit):
        self.work = tempfile.mkdtemp(prefix="zotools-")
        self.folder, self.limit = folder, limit
        self.running = None
        self.finished = False
        self.outcome = None  # what the steps returned
        try:
            self._steps = steps(self.work)
            self._advance(None)
        except BaseException:
            self.cancel()
            raise

    def _advance(self, value):
        try:
            name, arguments = self._steps.send(value)
        except StopIteration as end:
            self.running = None
            self.finished = True
            self.outcome = end.value
            self._remove_work()
            return
        self.running = programs.Running(name, self.folder, arguments, self.work)

    def poll(self):
        """True once every step is done. A program that has ended hands its
        output to the next step; one past the time limit is stopped. Raises
        what a step or a program raised, the work taken back."""
        try:
            running = self.running
            if not running.ended():
                if self.limit and running.elapsed() > self.limit:
                    running.stop()
                    raise programs.time_limit_error(running.name, self.limit)
                return False
            self._advance(running.result())
            return self.finished
        except BaseException:
            self.cancel()
            raise

    def run(self):
        """Every step, each program waited for to its end or the time limit."""
        while not self.finished:
            remaining = None
            if self.limit:
                remaining = max(0.0, self.limit - self.running.elapsed()) + _POLL_INTERVAL
            self.running.wait(remaining)
            self.poll()
        return self.outcome

    def cancel(self):
        """Stops the running program, takes back what the steps did (they
        see GeneratorExit at their yield) and removes the temporary folder."""
        if self.running is not None:
            self.running.stop()
            self.running = None
        steps = getattr(self, "_steps", None)
        if steps is not None:
            steps.close()
        self._remove_work()

    def _remove_work(self):
        shutil.rmtree(self.work, ignore_errors=True)


class ProgramOperator:
    """The part of an operator that runs its programs: execute() runs the
    generator self.steps(context, work); self.failure(), the text before an
    unexpected error's (e.g. "Blender could not take in the model 'x'")."""

    _job = None
    _timer = None
    # The work's temporary files a program's messages may name (set by the
    # steps), and what they stand for in the reports.
    temporary = ()
    temporary_shown = "the objects of Blender's scene"

    def execute(self, context):
        try:
            job = ProgramJob(lambda work: self.steps(context, work), programs_folder(context),
                             time_limit(context))
            if not self._interactive(context):
                job.run()
                return self._done(job)
        except Exception as error:
            return self._failed(error)
        if job.finished:
            return self._done(job)
        self._job = job
        manager = context.window_manager
        self._timer = manager.event_timer_add(_POLL_INTERVAL, window=context.window)
        manager.modal_handler_add(self)
        self._show(context)
        return {"RUNNING_MODAL"}

    def _interactive(self, context):
        # Started by a person (through the file browser) in Blender's
        # window; a script's call runs to its end, so that the script sees
        # the result.
        return self.options.is_invoke and context.window is not None and not bpy.app.background

    def modal(self, context, event):
        job = self._job
        if event.type == "ESC" and event.value == "PRESS":
            name = job.running.name if job.running else "The program"
            job.cancel()
            self._end_modal(context)
            report(self, "WARNING", "%s was stopped; nothing was changed." % name)
            return {"CANCELLED"}
        if event.type != "TIMER":
            return {"PASS_THROUGH"}
        try:
            finished = job.poll()
        except Exception as error:
            self._end_modal(context)
            return self._failed(error)
        if not finished:
            self._show(context)
            return {"PASS_THROUGH"}
        self._end_modal(context)
        return self._done(job)

    def cancel(self, context):
        # Blender ends the modal operator (its window closes, say).
        if self._job is not None:
            self._job.cancel()
        self._end_modal(context)

    def _show(self, context):
        running = self._job.running
        if running is not None and context.workspace is not None:
            context.workspace.status_text_set(
                "%s is running (%d s); Esc stops it" % (running.name, running.elapsed()))

    def _end_modal(self, context):
        if self._timer is not None:
            context.window_manager.event_timer_remove(self._timer)
            self._timer = None
        if context.workspace is not None:
            context.workspace.status_text_set(None)
        self._job = None

    def _done(self, job):
        output, result = job.outcome
        report_lines(self, output, result)
        return {"FINISHED"}

    def _failed(self, error):
        if isinstance(error, programs.ProgramError):
            report_program_error(self, str(error), self.temporary, self.temporary_shown)
        else:
            report(self, "ERROR", "%s: %s" % (self.failure(), error))
        return {"CANCELLED"}
