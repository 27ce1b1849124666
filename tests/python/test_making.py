"""Files made from nothing and changed in size through the module: the bytes
they save, what each change keeps, the limits and the refusals, which leave
the file as it was, and arrays in use that hold a change of size off."""

import struct

import numpy
import pytest

import zotools
from conftest import mesh_bytes, track_bytes


def test_a_mesh_made_from_arrays_saves_the_bytes_of_its_records(folder):
    # The records of a file written apart from the library, read back as the
    # arrays a new mesh is made of: saving it gives back the same bytes.
    original = mesh_bytes("prm", polygons=7, vertices=5)
    polygons = numpy.frombuffer(original, zotools.POLYGON_DTYPE, 7, offset=4)
    vertices = numpy.frombuffer(original, zotools.VERTEX_DTYPE, 5, offset=4 + 60 * 7)
    mesh = zotools.Mesh(polygons, vertices)
    mesh.save("m.prm")
    assert (folder / "m.prm").read_bytes() == original
    mesh.save("m.i-p")
    assert zotools.Mesh.load("m.i-p").polygons["surface_type"].tolist() == [0] * 7


def test_a_mesh_grows_from_empty_and_removes_in_place(folder):
    mesh = zotools.Mesh()
    assert (mesh.polygon_count, mesh.vertex_count) == (0, 0)
    quad = (zotools.QUAD, -1, (0, 3, 4, 5), (0,) * 4, ((0, 0),) * 4)
    triangle = (0, 2, (5, 4, 0, 1), (0,) * 4, ((0, 0),) * 4)
    mesh.append_polygons([quad, triangle])
    mesh.append_vertices([((x, 0, 0), (0, -1, 0)) for x in range(6)])
    mesh.polygons["surface_type"] = [7, 8]
    # Vertices 1 and 2 are used by no corner (1 is a triangle's unused
    # fourth index): they go, and the indices past them move down.
    mesh.remove_vertices(1, 2)
    assert mesh.vertices["position"][:, 0].tolist() == [0, 3, 4, 5]
    assert mesh.polygons["vertex_index"].tolist() == [[0, 1, 2, 3], [3, 2, 0, 1]]
    mesh.remove_polygons(0)
    assert mesh.polygons["texture"].tolist() == [2]
    assert mesh.polygons["surface_type"].tolist() == [8]
    mesh.save("m.i-p")
    back = zotools.Mesh.load("m.i-p")
    assert back.polygons["vertex_index"].tolist() == [[3, 2, 0, 1]]
    assert back.polygons["surface_type"].tolist() == [8]


@pytest.mark.parametrize(
    "change, message",
    [
        (lambda m: m.append_polygons(numpy.zeros(65534, zotools.POLYGON_DTYPE)),
         "Error: A model holds at most 65535 polygons; this one would hold 65536."),
        (lambda m: m.append_vertices(numpy.zeros(65532, zotools.VERTEX_DTYPE)),
         "Error: A model holds at most 65535 vertices; this one would hold 65536."),
        (lambda m: m.remove_vertices(3), "Error: Vertex 3 is used by polygon 0; a vertex that "
         "polygons use is not removed."),
        (lambda m: m.remove_polygons(1, 2), "Error: Polygon 2 is not in the model; it holds 2."),
    ],
)
def test_refused_changes_of_a_mesh_leave_it_as_it_was(change, message):
    polygons = numpy.zeros(2, zotools.POLYGON_DTYPE)
    polygons["flags"] = zotools.QUAD
    polygons["vertex_index"] = (0, 1, 2, 3)
    mesh = zotools.Mesh(polygons, numpy.zeros(4, zotools.VERTEX_DTYPE))
    with pytest.raises(ValueError) as refused:
        change(mesh)
    assert str(refused.value) == message
    assert (mesh.polygon_count, mesh.vertex_count) == (2, 4)
    assert mesh.polygons["vertex_index"].tolist() == [[0, 1, 2, 3]] * 2


def test_arrays_in_use_hold_off_a_change_of_size():
    mesh = zotools.Mesh(numpy.zeros(1, zotools.POLYGON_DTYPE), numpy.zeros(3, zotools.VERTEX_DTYPE))
    kept = mesh.vertices[1:]  # a slice keeps the view it was cut from
    with pytest.raises(BufferError):
        mesh.append_vertices(numpy.zeros(1, zotools.VERTEX_DTYPE))
    assert mesh.vertex_count == 3
    del kept
    mesh.append_vertices(numpy.zeros(1, zotools.VERTEX_DTYPE))
    track = zotools.PlacementFile([(b"a", (0, 0, 0), numpy.eye(3))])
    names = track.records["name"]
    with pytest.raises(BufferError):
        track.remove(0)
    del names
    track.remove(0)
    assert track.count == 0


def placement(name, x):
    return name.ljust(24, b"\0") + struct.pack("<3f9f", x, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1)


def test_a_placement_file_is_made_and_records_appended_inserted_removed(folder):
    track = zotools.PlacementFile()
    track.append([(b"a", (1, 0, 0), numpy.eye(3)), (b"d", (4, 0, 0), numpy.eye(3))])
    track.insert(1, numpy.array([(b"b", (2, 0, 0), numpy.eye(3)), (b"c", (3, 0, 0), numpy.eye(3))],
                                zotools.PLACEMENT_DTYPE))
    track.remove(0)
    track.resize(4)
    assert track.names() == ["b", "c", "d", ""]
    track.remove(3)
    track.save("t.fin")
    expected = struct.pack("<I", 3) + placement(b"b", 2) + placement(b"c", 3) + placement(b"d", 4)
    assert (folder / "t.fin").read_bytes() == expected
    with pytest.raises(ValueError, match=r"^Error: Record 4 is not in the \.fin file; it holds 3\.$"):
        track.insert(4, [(b"e", (5, 0, 0), numpy.eye(3))])
    assert track.count == 3


@pytest.mark.parametrize("cls, kind, size", [(zotools.PosNodeFile, "pan", 48),
                                             (zotools.AiNodeFile, "fan", 76)])
def test_node_files_are_made_with_a_count_and_their_header_bytes(folder, cls, kind, size):
    nodes = cls(count=2, header_rest=b"0123456789")
    assert nodes.header_rest == b"0123456789"
    nodes.save(f"n.{kind}")
    assert (folder / f"n.{kind}").read_bytes() == b"\x02\x000123456789" + bytes(2 * size)
    # From nodes of a loaded file, with its header bytes: the same file.
    original = track_bytes(kind, count=5)
    (folder / f"o.{kind}").write_bytes(original)
    loaded = cls.load(f"o.{kind}")
    cls(loaded.nodes, header_rest=loaded.header_rest).save(f"copy.{kind}")
    assert (folder / f"copy.{kind}").read_bytes() == original
    with pytest.raises(ValueError, match=rf"^Error: A \.{kind} file holds at most 65535 records; "
                                         r"this one would hold 65536\.$"):
        cls(count=65536)
    with pytest.raises(ValueError, match="header_rest holds at most 10 bytes"):
        cls(header_rest=bytes(11))
    with pytest.raises(ValueError, match="count 3 given with 5 nodes"):
        cls(loaded.nodes, count=3)
