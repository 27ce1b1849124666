"""An edit through the module's arrays gives the same file, byte for byte, as
the program that makes that edit."""

import numpy
import pytest

import zotools
from conftest import mesh_bytes, run_tool


def corners_in_use(polygons):
    """A (polygons, 4) mask of the corners each polygon has."""
    quad = (polygons["flags"] & zotools.QUAD) != 0
    return numpy.arange(4) < numpy.where(quad, 4, 3)[:, None]


def tint(mesh, red, green, blue):
    p = mesh.polygons
    solid = (p["texture"] == zotools.TEXTURE_SOLID)[:, None] & corners_in_use(p)
    colors = p["color"]
    colors[solid] = (colors[solid] & 0xFF000000) | (red << 16 | green << 8 | blue)


def fade(mesh, level):
    p = mesh.polygons
    p["flags"] = (p["flags"] & ~numpy.uint16(0x0100)) | zotools.TRANSPARENT
    used = corners_in_use(p)
    colors = p["color"]
    colors[used] = (colors[used] & 0x00FFFFFF) | numpy.uint32(level << 24)


def ground(mesh, surface):
    mesh.polygons["surface_type"] = surface


EDITS = [
    # what the script does, the program's arguments after the file name, forms
    (lambda m: tint(m, 10, 200, 30), ["n", "10", "200", "30"], "zotint", ["prm", "i-p"]),
    (lambda m: fade(m, 90), ["90"], "zofade", ["prm", "i-p"]),
    (lambda m: fade(m, 0), ["0"], "zofade", ["i-p"]),
    (lambda m: ground(m, 17), ["17"], "zoground", ["i-p"]),
    (lambda m: ground(m, -3), ["-3"], "zoground", ["i-p"]),
]


@pytest.mark.parametrize(
    "edit, arguments, program, form",
    [(e, a, p, f) for e, a, p, forms in EDITS for f in forms],
    ids=[f"{p}-{' '.join(a)}-{f}" for e, a, p, forms in EDITS for f in forms],
)
def test_array_edit_equals_program(folder, edit, arguments, program, form):
    original = mesh_bytes(form, polygons=300, seed=7)
    (folder / f"script.{form}").write_bytes(original)
    (folder / f"program.{form}").write_bytes(original)
    mesh = zotools.Mesh.load(f"script.{form}")
    edit(mesh)
    mesh.save(f"script.{form}")
    status, out, err = run_tool(program, f"program.{form}", *arguments, cwd=folder)
    assert (status, err) == (0, ""), out
    changed = (folder / f"program.{form}").read_bytes()
    assert changed != original
    assert (folder / f"script.{form}").read_bytes() == changed


SKIN_SPECS = [
    ["a:*:*=b:*:*"],
    ["c:0,0:128x128=c:128,128:128x128", "d:*:*=e:*:*rot"],
    ["a:*:*=b:*:*", "b:*:*=a:*:*", "*:*:*=j:0,128:*rot"],
    ["*:*:*=*:0,0:64x64", "c:0,0:128x128=d:*:*rot"],
]


@pytest.mark.parametrize("specs", SKIN_SPECS, ids=[" ".join(s) for s in SKIN_SPECS])
@pytest.mark.parametrize("form", ["prm", "i-p"])
def test_remap_equals_zoskin(folder, specs, form):
    original = mesh_bytes(form, polygons=400, seed=11)
    (folder / f"script.{form}").write_bytes(original)
    (folder / f"program.{form}").write_bytes(original)
    mesh = zotools.Mesh.load(f"script.{form}")
    before = mesh.polygons.copy()
    moved = zotools.remap(mesh, specs)
    mesh.save(f"script.{form}")
    status, out, err = run_tool("zoskin", f"program.{form}", *specs, cwd=folder)
    assert (status, out, err) == (0, f"Instance file 'program.{form}' successfully modified.\n", "")
    assert (folder / f"script.{form}").read_bytes() == (folder / f"program.{form}").read_bytes()
    assert len(moved) == len(specs) and all(isinstance(n, int) for n in moved)
    assert sum(moved) > 0
    # A single specification moves exactly the polygons whose records changed
    # or that it caught without changing them; with one pair both are known.
    if len(specs) == 1:
        changed = (mesh.polygons.view(numpy.ndarray) != before).sum()
        assert moved[0] >= changed > 0


def test_remap_counts_each_specification(folder):
    # Four triangles on sheet A (0) in the top-left quarter, one solid one.
    p = numpy.zeros(5, zotools.POLYGON_DTYPE)
    p["texture"] = [0, 0, 0, 0, zotools.TEXTURE_SOLID]
    p["uv"][:, :3] = [[0.1, 0.1], [0.4, 0.1], [0.1, 0.4]]
    p["uv"][3, 1] = [0.9, 0.9]  # off the quarter: only a whole-sheet source catches it
    content = numpy.array([5, 3], "<u2").tobytes() + p.tobytes() + bytes(24 * 3)
    (folder / "q.prm").write_bytes(content)
    mesh = zotools.Mesh.load("q.prm")
    # Pair 1 takes the quarter's three to sheet B, pair 2 all of sheet B (the
    # three, chained) to C, pair 3 every polygon of sheet A left: the fourth.
    assert zotools.remap(mesh, ["a:0,0:128x128=b:*:*", "b:*:*=c:*:*", "a:*:*=d:*:*"]) == [3, 3, 1]
    assert list(mesh.polygons["texture"]) == [2, 2, 2, 3, zotools.TEXTURE_SOLID]


def test_remap_takes_a_list_or_tuple_never_one_string(folder):
    (folder / "m.prm").write_bytes(mesh_bytes("prm"))
    mesh = zotools.Mesh.load("m.prm")
    before = mesh.polygons.copy()
    for one in ("a:*:*=b:*:*", b"a:*:*=b:*:*"):
        with pytest.raises(TypeError) as raised:
            zotools.remap(mesh, one)
        kind = type(one).__name__
        assert str(raised.value) == ("remap() takes its specifications as a list or tuple of str, not one "
                                     f'{kind}: remap(mesh, ["a:*:*=b:*:*"])')
    assert (mesh.polygons.view(numpy.ndarray) == before).all()
    assert zotools.remap(mesh, ("a:*:*=b:*:*",)) == zotools.remap(zotools.Mesh.load("m.prm"), ["a:*:*=b:*:*"])


REFUSALS = [
    (["a:*:*"], "Error: Spec 'a:*:*' is malformatted, since it contains no '='"),
    (["a:*:*=b:*:*", "k:*:*=a:*:*"], "tex letter!"),
    (["a:*:*rot=b:*:*"], "Error: Spec 'a:*:*rot=b:*:*' specifies 'rot' for the source, not the target"),
    (["a:5:*=b:*:*"], "group has no sep 'top-left corner'!"),
    (["a:0,0:0x16=b:*:*"], "Error: 'a:0,0:0x16' has a too small size"),
]


@pytest.mark.parametrize("specs, message", REFUSALS)
def test_remap_refusal_is_zoskins_message(folder, capfd, specs, message):
    (folder / "m.prm").write_bytes(mesh_bytes("prm"))
    mesh = zotools.Mesh.load("m.prm")
    before = mesh.polygons.copy()
    with pytest.raises(ValueError) as raised:
        zotools.remap(mesh, specs)
    assert str(raised.value) == message
    assert (mesh.polygons.view(numpy.ndarray) == before).all()
    status, out, _ = run_tool("zoskin", "m.prm", *specs, cwd=folder)
    assert status == 1 and out == message + "\n"
    assert capfd.readouterr() == ("", "")


def test_remap_warnings_are_python_warnings(folder, capfd):
    (folder / "m.prm").write_bytes(mesh_bytes("prm"))
    mesh = zotools.Mesh.load("m.prm")
    with pytest.warns(UserWarning) as caught:
        zotools.remap(mesh, ["ab:*,5:*=b:*:*"])
    assert [str(w.message) for w in caught] == ["ignore tex-lett-trail!", "ignore trail in 'top-left corner'"]
    assert capfd.readouterr() == ("", "")
