"""Loading and saving every file kind through the module: exact round trips,
errors as exceptions with the library's message, arrays that are views."""

import gc
import os
import warnings

import numpy
import pytest

import zotools
from conftest import SAMPLE, mesh_bytes, track_bytes

TRACK_KINDS = [
    ("fin", zotools.PlacementFile, "records"),
    ("pan", zotools.PosNodeFile, "nodes"),
    ("fan", zotools.AiNodeFile, "nodes"),
]


@pytest.mark.parametrize("form", ["prm", "i-p"])
def test_mesh_round_trips_byte_for_byte(folder, form):
    original = mesh_bytes(form)
    (folder / f"m.{form}").write_bytes(original)
    mesh = zotools.Mesh.load(f"m.{form}")
    assert (mesh.polygon_count, mesh.vertex_count) == (40, 30)
    mesh.save(folder / f"copy.{form}")
    assert (folder / f"copy.{form}").read_bytes() == original


def test_sample_round_trips_and_converts_as_the_converter(folder):
    mesh = zotools.Mesh.load(SAMPLE)
    mesh.save("box.prm")
    assert (folder / "box.prm").read_bytes() == SAMPLE.read_bytes()
    mesh.save("box.i-p")
    (folder / "sample.prm").write_bytes(SAMPLE.read_bytes())
    from conftest import run_tool

    assert run_tool("zoexpand", "sample.prm", cwd=folder)[0] == 0
    assert (folder / "box.i-p").read_bytes() == (folder / "sample.i-p").read_bytes()


def test_form_is_given_or_taken_from_the_name(folder):
    (folder / "m.bin").write_bytes(mesh_bytes("i-p"))
    mesh = zotools.Mesh.load("m.bin", form="i-p")
    mesh.save("out.data", form="i-p")
    assert (folder / "out.data").read_bytes() == mesh_bytes("i-p")
    with pytest.raises(ValueError, match=r"^Error: File 'm.bin' is no instance. \(Neither \*.prm nor \*.i-p\)$"):
        zotools.Mesh.load("m.bin")
    with pytest.raises(ValueError, match="^Error: File 'out.data' is no instance"):
        mesh.save("out.data")
    with pytest.raises(ValueError, match="form must be"):
        zotools.Mesh.load("m.bin", form="obj")


@pytest.mark.parametrize("kind, cls, field", TRACK_KINDS)
def test_track_file_round_trips_byte_for_byte(folder, kind, cls, field):
    original = track_bytes(kind)
    (folder / f"t.{kind}").write_bytes(original)
    track = cls.load(f"t.{kind}")
    assert track.count == 25 and len(getattr(track, field)) == 25
    track.save(f"copy.{kind}")
    assert (folder / f"copy.{kind}").read_bytes() == original


@pytest.mark.parametrize("kind, cls, field", TRACK_KINDS)
def test_translate_equals_zoshift(folder, kind, cls, field):
    from conftest import run_tool

    (folder / f"a.{kind}").write_bytes(track_bytes(kind))
    (folder / f"b.{kind}").write_bytes(track_bytes(kind))
    track = cls.load(f"a.{kind}")
    # zoshift takes the height last, counted upwards: the track's x, -z, y.
    track.translate((1.5, 20.25, -3.0))
    track.save(f"a.{kind}")
    assert run_tool("zoshift", f"b.{kind}", "1.5", "-3", "-20.25", cwd=folder)[0] == 0
    assert (folder / f"a.{kind}").read_bytes() == (folder / f"b.{kind}").read_bytes()


def test_placement_fields(folder):
    (folder / "t.fin").write_bytes(track_bytes("fin"))
    records = zotools.PlacementFile.load("t.fin").records
    assert records["name"][0].startswith(b"house\0") and records["name"][1].startswith(b"tree\0")
    assert zotools.PlacementFile.load("t.fin").names()[:4] == ["house", "tree", "tree", "house"]
    assert records["position"].shape == (25, 3) and records["rotation"].shape == (25, 3, 3)


BAD_FILES = [
    # name, bytes, exception, message
    ("short.prm", mesh_bytes("prm")[:-1], ValueError, "File 'short.prm' is truncated or corrupt."),
    ("short.i-p", mesh_bytes("i-p")[:10], ValueError, "File 'short.i-p' is truncated or corrupt."),
    ("short.fin", track_bytes("fin")[:-5], ValueError, "File 'short.fin' is truncated or corrupt."),
    ("short.pan", track_bytes("pan")[:12], ValueError, "File 'short.pan' is truncated or corrupt."),
    ("short.fan", b"\1", ValueError, "File 'short.fan' is truncated or corrupt."),
    ("huge.fin", b"\xff\xff\xff\x7f", ValueError, "File 'huge.fin' is truncated or corrupt."),
]


@pytest.mark.parametrize("name, content, error, message", BAD_FILES)
def test_bad_file_raises_with_the_library_message_and_stays(folder, capfd, name, content, error, message):
    (folder / name).write_bytes(content)
    loader = {
        "prm": zotools.Mesh.load,
        "i-p": zotools.Mesh.load,
        "fin": zotools.PlacementFile.load,
        "pan": zotools.PosNodeFile.load,
        "fan": zotools.AiNodeFile.load,
    }[name.rsplit(".", 1)[1]]
    with pytest.raises(error) as raised:
        loader(name)
    assert str(raised.value) == message
    assert (folder / name).read_bytes() == content
    assert capfd.readouterr() == ("", "")


def test_wrong_kind_and_missing_files(folder, capfd):
    cases = [
        (zotools.PlacementFile.load, "t.pan", ValueError, "Error: File 't.pan' is not instance file (.fin)."),
        (zotools.PosNodeFile.load, "t.fin", ValueError, "Error: File 't.fin' is not Pos Node file (.pan)."),
        (zotools.AiNodeFile.load, "t.fin", ValueError, "Error: File 't.fin' is not AI Node file (.fan)."),
        (zotools.PlacementFile.load, "none.fin", FileNotFoundError, None),
        # The mesh reader's message names no file: the exception does, as open()'s.
        (zotools.Mesh.load, "none.prm", FileNotFoundError, "[Errno 2] No such file or directory: 'none.prm'"),
        (zotools.AiNodeFile.load, "none.fan", OSError, "Cant read file 'none.fan': No such file or directory"),
    ]
    for load, name, error, message in cases:
        with pytest.raises(OSError if error is FileNotFoundError else error) as raised:
            load(name)
        if message is not None:
            assert str(raised.value) == message
        if error is FileNotFoundError:
            assert isinstance(raised.value, FileNotFoundError) and raised.value.errno == 2
        if message and message.startswith("[Errno"):
            assert (raised.value.strerror, raised.value.filename) == ("No such file or directory", name)
    assert capfd.readouterr() == ("", "")


def test_names_with_a_nul_are_refused_as_open_refuses_them(folder, capfd):
    # The system would see each name only up to its NUL: a real file to load,
    # or a name without the extension to write.
    (folder / "real.prm").write_bytes(mesh_bytes("prm"))
    (folder / "real.fin").write_bytes(track_bytes("fin"))
    mesh = zotools.Mesh.load("real.prm")
    track = zotools.PlacementFile.load("real.fin")
    calls = [
        lambda name: zotools.Mesh.load(name),
        lambda name: zotools.PlacementFile.load(name),
        lambda name: mesh.save(name),
        lambda name: track.save(name),
    ]
    for call in calls:
        for name in ["real.prm\0.other.prm", b"real.fin\0.fin", "noext\0.prm", folder / "noext\0.fin"]:
            with pytest.raises(ValueError) as raised:
                call(name)
            assert str(raised.value) == "embedded null byte"
    assert sorted(p.name for p in folder.iterdir()) == ["real.fin", "real.prm"]
    assert capfd.readouterr() == ("", "")


def test_failed_save_raises_and_leaves_the_old_file(folder, capfd):
    (folder / "m.prm").write_bytes(mesh_bytes("prm"))
    mesh = zotools.Mesh.load("m.prm")
    mesh.polygons["texture"] = 3
    (folder / "dir.prm").mkdir()
    with pytest.raises(OSError, match="^Cant write file 'dir.prm': "):
        mesh.save("dir.prm")
    with pytest.raises(FileNotFoundError, match=r"^Cant write file 'none/m.prm': No such file or directory$"):
        mesh.save("none/m.prm")
    assert sorted(os.listdir(folder)) == ["dir.prm", "m.prm"]
    assert os.listdir(folder / "dir.prm") == []
    assert (folder / "m.prm").read_bytes() == mesh_bytes("prm")
    assert capfd.readouterr() == ("", "")


def test_improper_header_is_a_warning(folder, capfd):
    content = b"\1" + mesh_bytes("i-p")[1:]
    (folder / "w.i-p").write_bytes(content)
    with pytest.warns(UserWarning) as caught:
        mesh = zotools.Mesh.load("w.i-p")
    assert [str(w.message) for w in caught] == [
        "Warning: Intermediate file 'w.i-p' has improper header. May be a corrupt file."
    ]
    assert mesh.polygon_count == 40
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(UserWarning):
            zotools.Mesh.load("w.i-p")
    assert capfd.readouterr() == ("", "")


def test_arrays_are_views_of_the_file(folder):
    (folder / "m.i-p").write_bytes(mesh_bytes("i-p"))
    mesh = zotools.Mesh.load("m.i-p")
    polygons = mesh.polygons
    assert polygons["color"].base is not None and not polygons.flags["OWNDATA"]
    polygons["texture"][:5] = 7
    polygons["surface_type"][1] = -9
    polygons["extra_value"] = 0x12345678
    assert list(mesh.polygons["texture"][:5]) == [7] * 5
    assert mesh.polygons["surface_type"][1] == -9
    mesh.save("m.i-p")
    reread = zotools.Mesh.load("m.i-p").polygons
    assert list(reread["texture"][:5]) == [7] * 5 and reread["surface_type"][1] == -9
    assert (reread["extra_value"] == 0x12345678).all()
    # The values beside the records are fields of the whole array only.
    with pytest.raises(ValueError, match="no field of name surface_type"):
        polygons[2:4]["surface_type"]
    assert isinstance(polygons[2:4], numpy.ndarray) and polygons[2]["texture"] == 7


@pytest.mark.parametrize("make", [
    lambda folder: zotools.Mesh.load(SAMPLE),
    lambda folder: zotools.PlacementFile.load(folder / "t.fin"),
    lambda folder: zotools.AiNodeFile.load(folder / "t.fan"),
])
def test_views_keep_their_file_alive(folder, make):
    (folder / "t.fin").write_bytes(track_bytes("fin"))
    (folder / "t.fan").write_bytes(track_bytes("fan"))
    owner = make(folder)
    views = [getattr(owner, name) for name in ("polygons", "vertices", "records", "nodes") if hasattr(owner, name)]
    copies = [view.copy() for view in views]
    del owner, make
    gc.collect()
    # Memory freed by a dangling view's owner would be reused by these.
    clutter = [bytearray(b"\xab" * 4096) for _ in range(1000)]
    for view, copy in zip(views, copies):
        assert view.tobytes() == copy.tobytes()
    del clutter


def test_a_new_object_is_an_empty_file_of_its_kind(folder):
    empty = {"m.prm": (zotools.Mesh, bytes(4)), "t.fin": (zotools.PlacementFile, bytes(4)),
             "t.pan": (zotools.PosNodeFile, bytes(12)), "t.fan": (zotools.AiNodeFile, bytes(12))}
    for name, (cls, expected) in empty.items():
        cls().save(name)
        assert (folder / name).read_bytes() == expected


def test_constants():
    assert (zotools.QUAD, zotools.DOUBLE_SIDED, zotools.TRANSPARENT, zotools.ENV_MAPPING_OFF) == (1, 2, 4, 0x400)
    assert (zotools.TEXTURE_SOLID, zotools.TEXTURE_INVISIBLE) == (-1, -2)
    assert zotools.POLYGON_DTYPE.itemsize == 60 and zotools.VERTEX_DTYPE.itemsize == 24
    sizes = (zotools.PLACEMENT_DTYPE.itemsize, zotools.POS_NODE_DTYPE.itemsize, zotools.AI_NODE_DTYPE.itemsize)
    assert sizes == (72, 48, 76)
    assert {ext for ext, family in zotools.FILE_KINDS.items() if family == "model"} == {"prm", "i-p"}
    assert {ext for ext, family in zotools.FILE_KINDS.items() if family == "track"} == {"fin", "pan", "fan"}


def test_everything_public_has_a_docstring():
    for name in zotools.__all__:
        item = getattr(zotools, name)
        if isinstance(item, type) or callable(item):
            assert item.__doc__, name
            for member, value in vars(item).items() if isinstance(item, type) else []:
                if not member.startswith("_"):
                    assert value.__doc__, f"{name}.{member}"
