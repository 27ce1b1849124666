#!/usr/bin/python3
"""The Blender add-on, tested in a headless Blender.

    run_addon_test.py [--window] ADDON_ZIP BIN_DIR SAMPLE

Checks the extension manifest in the zip (which only Blender 4.2 and later
read) against the fields those versions require, then installs the built
add-on into a Blender of its own (user folders in a
temporary folder, so that nothing of this machine's Blender setup takes
part), from a folder that holds the programs, and runs addon_cases.py in it.
Without Blender the test ends with status 77, which CTest reports as
skipped, after a line that says what is missing.

With --window, Blender runs with a window on a virtual display (xvfb-run,
Debian's xvfb; skipped without it) and runs window_cases.py, which press
Escape on the add-on's running operators as a person would.
"""
import ast
import os
import shutil
import subprocess
import sys
import tempfile
import tomllib
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ALIAS_LINE = "zotools: NumPy "
# A program's "Warning: " or "Error: " left before Blender's own.
DOUBLED_PREFIXES = ("Warning: Warning:", "Error: Error:", "Error: Warning:", "Warning: Error:")


# What Blender 4.2's extension installer requires of blender_manifest.toml.
REQUIRED = ("schema_version", "id", "version", "name", "tagline", "maintainer", "type",
            "blender_version_min", "license")


def check_manifest(addon_zip):
    with zipfile.ZipFile(addon_zip) as archive:
        names = archive.namelist()
        folders = {name.split("/")[0] for name in names}
        if len(folders) != 1:
            sys.exit("%s holds more than one folder: %s" % (addon_zip, sorted(folders)))
        folder = folders.pop()
        manifest = tomllib.loads(archive.read(folder + "/blender_manifest.toml").decode("utf-8"))
        init = archive.read(folder + "/__init__.py").decode("utf-8")
    problems = ["the manifest lacks %s" % key for key in REQUIRED if key not in manifest]
    if manifest.get("id") != folder:
        problems.append("the manifest's id %r is not the add-on's folder %r" %
                        (manifest.get("id"), folder))
    version = '"version": (%s)' % ", ".join(manifest.get("version", "").split("."))
    if version not in init:
        problems.append("bl_info does not hold the manifest's version (%s)" % version)
    for key in ("tagline",):
        text = manifest.get(key, "")
        if len(text) > 64 or text[-1:] in ".!?,;:":
            problems.append("the manifest's %s is longer than 64 or ends in punctuation" % key)
    for key, text in manifest.get("permissions", {}).items():
        if len(text) > 64 or text[-1:] in ".!?,;:":
            problems.append("the permission %s is longer than 64 or ends in punctuation" % key)
    if problems:
        sys.exit("%s:\n%s" % (addon_zip, "\n".join(problems)))


# Blender 3.4 under a virtual display now and then dies of a segmentation
# fault of its own while it starts or draws (its crash report names its
# window code, not the add-on); a run that ends so is made again, at most
# this many times in all, and each crash is shown.
WINDOW_ATTEMPTS = 3


def run_window(blender, addon_zip, bin_dir, sample):
    xvfb = shutil.which("xvfb-run")
    if xvfb is None:
        print("SKIPPED: no virtual display for Blender's window (apt-get install xvfb)")
        sys.exit(77)
    for attempt in range(1, WINDOW_ATTEMPTS + 1):
        status, output, crash = run_window_once(xvfb, blender, addon_zip, bin_dir, sample)
        if crash is None or attempt == WINDOW_ATTEMPTS:
            break
        print("Blender crashed (status %d) in run %d of at most %d; its report:\n%s" %
              (status, attempt, WINDOW_ATTEMPTS, crash))
    cases = [line for line in output.splitlines() if line.startswith("case ")]
    if status != 0 or not cases:
        sys.exit("Blender's window cases failed (status %d):\n%s%s" %
                 (status, output[-6000:], "\n" + crash if crash else ""))
    print("\n".join(cases))


def blender_environment(work):
    """Blender's environment for a run in `work`: its user folders there, and
    its temporary folder (in which the cases look for the add-on's own, so
    that no other run's can be among them). Also that folder."""
    environment = dict(os.environ)
    for name in ("SCRIPTS", "CONFIG", "DATAFILES", "EXTENSIONS"):
        os.mkdir(os.path.join(work, name.lower()))
        environment["BLENDER_USER_" + name] = os.path.join(work, name.lower())
    temporary = os.path.join(work, "tmp")
    os.mkdir(temporary)
    environment["TMPDIR"] = temporary
    return environment, temporary


def run_window_once(xvfb, blender, addon_zip, bin_dir, sample):
    """Blender's status and output, and its crash report when it crashed."""
    with tempfile.TemporaryDirectory() as work:
        environment, temporary = blender_environment(work)
        result = subprocess.run(
            [xvfb, "-a", blender, "--factory-startup", "--enable-event-simulate", "--python",
             os.path.join(HERE, "window_cases.py"), "--", addon_zip, bin_dir, sample, work],
            capture_output=True, text=True, env=environment, timeout=300)
        crash = None
        crash_file = os.path.join(temporary, "blender.crash.txt")
        if result.returncode in (139, -11) and os.path.exists(crash_file):
            with open(crash_file, errors="replace") as f:
                crash = f.read()
        return result.returncode, result.stdout + result.stderr, crash


def main():
    window = sys.argv[1:2] == ["--window"]
    addon_zip, bin_dir, sample = sys.argv[2:5] if window else sys.argv[1:4]
    check_manifest(addon_zip)
    blender = shutil.which("blender")
    if blender is None:
        print("SKIPPED: Blender is not installed (apt-get install blender python3-numpy)")
        sys.exit(77)
    if window:
        return run_window(blender, addon_zip, bin_dir, sample)
    with tempfile.TemporaryDirectory() as work:
        environment, temporary = blender_environment(work)
        result = subprocess.run(
            [blender, "-b", "--factory-startup", "--python-exit-code", "1", "--python",
             os.path.join(HERE, "addon_cases.py"), "--", addon_zip, bin_dir, sample, work],
            capture_output=True, text=True, env=environment, timeout=900)
        output = result.stdout + result.stderr
        if result.returncode != 0:
            sys.exit("Blender's run of the add-on's cases failed (status %d):\n%s" %
                     (result.returncode, output[-6000:]))
        # The reports the cases expect, each a whole line of the console.
        lines = set(output.splitlines())
        prefix = "expect in console: "
        for line in output.splitlines():
            if line.startswith(prefix) and ast.literal_eval(line[len(prefix):]) not in lines:
                sys.exit("the console lacks the line %s:\n%s" % (line[len(prefix):],
                                                                   output[-6000:]))
        # Blender says what a report is: no program's line says it again.
        twice = [line for line in output.splitlines()
                 if any(said in line for said in DOUBLED_PREFIXES)]
        if twice:
            sys.exit("reports that say their kind twice:\n%s" % "\n".join(twice[:10]))
        # The NumPy alias is said once when it was given, never when it was not.
        said = output.count(ALIAS_LINE)
        expected = 1 if "numpy lacked bool" in output else 0
        if said != expected:
            sys.exit("the console says the NumPy alias %d times, expected %d:\n%s" %
                     (said, expected, output[-6000:]))
        print("\n".join(line for line in output.splitlines() if line.startswith("case ")))


if __name__ == "__main__":
    main()
