"""The worked scripts of the manual's Scripting chapter, taken from the
manual itself and run as the manual shows, on files that match its
examples."""

import os
import re
import subprocess
import sys
from pathlib import Path

from conftest import SAMPLE, run_tool

MANUAL = Path(os.environ.get("ZO_MANUAL", "ReadMe.txt"))


def manual_examples():
    """{script name: (source, command line, expected output lines)} from the
    chapter: a script is an indented block opening with "# NAME.py:", its
    run the indented block opening with "/usr/bin/python3 NAME.py"."""
    chapter = MANUAL.read_text().split("SCRIPTING - THE FILES FROM PYTHON", 1)[1]
    scripts, runs = {}, {}
    lines = chapter.splitlines()
    i = 0
    while i < len(lines):
        opening = re.match(r"  # (\w+\.py):", lines[i]) or re.match(r"  /usr/bin/python3 (\w+\.py) ", lines[i])
        if not opening:
            i += 1
            continue
        block = []
        while i < len(lines) and (lines[i].startswith("  ") or (lines[i] == "" and i + 1 < len(lines) and lines[i + 1].startswith("  ") and not lines[i + 1].startswith("  /usr/bin/python3 "))):
            block.append(lines[i][2:])
            i += 1
        if block[0].startswith("#"):
            scripts[opening.group(1)] = "\n".join(block) + "\n"
        else:
            runs[opening.group(1)] = (block[0].split()[1:], block[1:])
    return {name: (scripts[name], *runs[name]) for name in scripts}


EXAMPLES = manual_examples()


# The samples the chapter's examples run on, as chapter 0 and 19 give them.
SAMPLE_TRACK = SAMPLE.parent / "track.fin"


def run_example(name, folder):
    source, command, expected = EXAMPLES[name]
    (folder / name).write_text(source)
    done = subprocess.run([sys.executable, *command], cwd=folder, capture_output=True, text=True)
    assert (done.returncode, done.stderr) == (0, ""), done.stderr
    output = done.stdout.splitlines()
    if expected and expected[-1] == "...":
        expected = expected[:-1]
        output = output[: len(expected)]
    assert output == expected
    return command


def test_the_chapter_has_four_scripts():
    assert sorted(EXAMPLES) == ["build_track.py", "move_model.py", "placements.py", "recolour.py"]


def test_recolour_by_sheet(folder):
    (folder / "box.prm").write_bytes(SAMPLE.read_bytes())
    run_example("recolour.py", folder)
    import zotools

    polygons = zotools.Mesh.load(folder / "box.prm").polygons
    original = zotools.Mesh.load(SAMPLE).polygons
    for row, before in zip(polygons, original):
        rgb = {0: 0xFF0000, 1: 0x00FF00, -1: 0x3050FF}[int(before["texture"])]
        assert list(row["color"]) == [(c & 0xFF000000) | rgb for c in before["color"]]


def test_placements_as_csv(folder):
    (folder / "track.fin").write_bytes(SAMPLE_TRACK.read_bytes())
    run_example("placements.py", folder)
    # Every placement is listed, with the numbers zostart prints for it.
    done = subprocess.run([sys.executable, "placements.py", "track.fin"], cwd=folder, capture_output=True, text=True)
    _, listing, _ = run_tool("zostart", "track.fin", cwd=folder)
    listed = re.findall(r"^ *(\w+)\.prm at X (\S+), Y (\S+), Z (\S+)$", listing, re.MULTILINE)
    assert len(listed) == 13
    # zostart lists the start apart, in its start block.
    rows = done.stdout.splitlines()[1:]
    assert rows[0] == "startpos,10,0,0" and "STARTPOS        10 0 0" in listing
    assert rows[1:] == [",".join(row) for row in listed]


def test_move_every_placement_of_one_model(folder):
    original = SAMPLE_TRACK.read_bytes()
    (folder / "track.fin").write_bytes(original)
    (folder / "all.fin").write_bytes(original)
    command = run_example("move_model.py", folder)
    # The trees moved as zoshift moves everything; the others stayed.
    assert run_tool("zoshift", "all.fin", *command[3:], cwd=folder)[0] == 0
    moved = (folder / "track.fin").read_bytes()
    shifted = (folder / "all.fin").read_bytes()
    assert moved != original
    for at in range(4, len(original), 72):
        expected = shifted if original[at:].startswith(b"tree\0") else original
        assert moved[at : at + 72] == expected[at : at + 72]


def test_build_a_track_from_nothing(folder):
    # The manual shows the example script as it is in examples/.
    source = EXAMPLES["build_track.py"][0]
    assert source == (SAMPLE.parent / "build_track.py").read_text()
    run_example("build_track.py", folder)
    ring = folder / "ring"
    status, listing, _ = run_tool("zostart", "ring.fin", cwd=ring)
    assert status == 0
    assert listing.startswith("-----------------\nStartpos instance:\nSTARTPOS        0 0 25\n"
                              "STARTROT        0.25\n-----------------\n    post.prm at X 0, Y 0, Z 30\n")
    assert listing.count("post.prm at") == 12
    status, out, _ = run_tool("zoscene", "ring.fin", "ring.glb", cwd=ring)
    assert (status, out.splitlines()[-1]) == (
        0, "Scene of track 'ring.fin' written to 'ring.glb': 13 placements of 2 models.")
    assert run_tool("zocheck", "--track", "ring.fin", cwd=ring) == (
        0, "Checked 4 files: 0 errors, 0 warnings, 0 infos.\n", "")
