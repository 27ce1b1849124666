"""The game file library of zotools for scripts.

Mesh models (.prm, .i-p) and track files (.fin, .pan, .fan) are loaded and
saved by the same library as the zotools programs, byte for byte as they do;
their contents are NumPy structured arrays that are views of the library's
memory, so a script changes a file by writing into the arrays and saving:

    import zotools
    m = zotools.Mesh.load("car.prm")
    p = m.polygons
    p["color"][p["texture"] == zotools.TEXTURE_SOLID] = 0xFF00FF00
    m.save("car.prm")

Every file is also made from nothing, from arrays of its records, and
changed in size: Mesh(polygons, vertices), mesh.append_polygons(...),
PlacementFile(records), track.insert(at, records), PosNodeFile(count=12),
and so on (help() of each class).

Failures raise OSError (the system refused) or ValueError (the data or an
argument is wrong) with the message the programs print; warnings are
UserWarnings. The module prints nothing.
"""

import numpy as _numpy

from ._zotools import (
    AI_NODE_DTYPE,
    DOUBLE_SIDED,
    ENV_MAPPING_OFF,
    FILE_KINDS,
    PLACEMENT_DTYPE,
    POLYGON_DTYPE,
    POS_NODE_DTYPE,
    QUAD,
    TEXTURE_INVISIBLE,
    TEXTURE_SOLID,
    TRANSPARENT,
    VERTEX_DTYPE,
    AiNodeFile,
    Mesh,
    PlacementFile,
    PosNodeFile,
    remap,
)

__all__ = [
    "AI_NODE_DTYPE",
    "DOUBLE_SIDED",
    "ENV_MAPPING_OFF",
    "FILE_KINDS",
    "PLACEMENT_DTYPE",
    "POLYGON_DTYPE",
    "POS_NODE_DTYPE",
    "QUAD",
    "TEXTURE_INVISIBLE",
    "TEXTURE_SOLID",
    "TRANSPARENT",
    "VERTEX_DTYPE",
    "AiNodeFile",
    "Mesh",
    "PlacementFile",
    "PolygonArray",
    "PosNodeFile",
    "remap",
]

# The library keeps these two values of each polygon beside the records, in
# arrays of their own, so they are fields by name only.
_BESIDE_RECORDS = ("extra_value", "surface_type")


class PolygonArray(_numpy.ndarray):
    """A mesh's polygons: a structured array that is a view of the mesh's memory.

    Fields of each record: flags (uint16), texture (int16: the sheet from 0,
    or TEXTURE_SOLID, TEXTURE_INVISIBLE), vertex_index (4 x uint16), color
    (4 x uint32, one per corner: alpha, red, green, blue from the high byte
    down) and uv (4 x (u, v) float32). A polygon has four corners when its
    flags hold QUAD, else three; the fourth slot is kept but unused.

    Two more fields are reached by name on the whole array, and only there:
    extra_value (uint32) and surface_type (int32), the values an .i-p file
    stores behind each polygon (zero after loading a .prm). They are views
    too: p["surface_type"][:] = 3 sets every polygon's surface type.
    """

    def __array_finalize__(self, obj):
        # A slice, a selection or a field of the whole array is a plain
        # array; only the whole array reaches the values beside the records.
        self._beside = None

    def __getitem__(self, key):
        if isinstance(key, str) and key in _BESIDE_RECORDS:
            return self._beside_array(key)
        return self.view(_numpy.ndarray)[key]

    def __setitem__(self, key, value):
        if isinstance(key, str) and key in _BESIDE_RECORDS:
            self._beside_array(key)[...] = value
        else:
            self.view(_numpy.ndarray)[key] = value

    def _beside_array(self, key):
        if self._beside is None:
            raise ValueError(f"'{key}' is a field of a mesh's whole polygons array only")
        return self._beside[key]


def _polygons(mesh):
    array = mesh._records.view(PolygonArray)
    array._beside = {"extra_value": mesh._extra_value, "surface_type": mesh._surface_type}
    return array


Mesh.polygons = property(_polygons, doc=PolygonArray.__doc__)
