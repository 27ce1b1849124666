# Types of the module zotools for editors and type checkers. The build
# checks them against the built module (python/check_stubs.py): every name,
# every signature and every field of the record arrays.
from os import PathLike
from typing import Any, Literal, Sequence, overload, type_check_only

import numpy
from numpy.typing import NDArray

_Path = str | bytes | PathLike[str] | PathLike[bytes]
_Form = Literal["prm", "i-p"] | None
# Records given to a file: an array of the file's record type, or anything
# NumPy makes one of (a list of tuples, say).
_Records = NDArray[numpy.void] | Sequence[Any] | None

# Polygon flags.
QUAD: int
DOUBLE_SIDED: int
TRANSPARENT: int
ENV_MAPPING_OFF: int
# Polygon texture values besides the sheets (0 for A, 1 for B, ...).
TEXTURE_SOLID: int
TEXTURE_INVISIBLE: int

# The record types of the arrays.
POLYGON_DTYPE: numpy.dtype[numpy.void]
VERTEX_DTYPE: numpy.dtype[numpy.void]
PLACEMENT_DTYPE: numpy.dtype[numpy.void]
POS_NODE_DTYPE: numpy.dtype[numpy.void]
AI_NODE_DTYPE: numpy.dtype[numpy.void]

# Each file extension the suite knows (lower case, without the '.'), and its
# family: "model", "track", "gltf", "image" or "picture".
FILE_KINDS: dict[str, str]

class PolygonArray(numpy.ndarray[Any, numpy.dtype[numpy.void]]):
    """A mesh's polygons, a view of the mesh's memory. Fields: flags, texture,
    vertex_index (4 a polygon), color (4 a polygon: alpha, red, green, blue
    from the high byte down), uv (4 x (u, v)); and, on the whole array only,
    extra_value and surface_type (the .i-p values of each polygon)."""

    @overload  # type: ignore[override]
    def __getitem__(self, key: Literal["flags"]) -> NDArray[numpy.uint16]: ...
    @overload
    def __getitem__(self, key: Literal["texture"]) -> NDArray[numpy.int16]: ...
    @overload
    def __getitem__(self, key: Literal["vertex_index"]) -> NDArray[numpy.uint16]: ...
    @overload
    def __getitem__(self, key: Literal["color"]) -> NDArray[numpy.uint32]: ...
    @overload
    def __getitem__(self, key: Literal["uv"]) -> NDArray[numpy.float32]: ...
    @overload
    def __getitem__(self, key: Literal["extra_value"]) -> NDArray[numpy.uint32]: ...
    @overload
    def __getitem__(self, key: Literal["surface_type"]) -> NDArray[numpy.int32]: ...
    @overload
    def __getitem__(self, key: Any) -> Any: ...
    def __setitem__(self, key: Any, value: Any) -> None: ...

@type_check_only
class VertexArray(numpy.ndarray[Any, numpy.dtype[numpy.void]]):
    """A mesh's vertices, a view of the mesh's memory: position and normal,
    three numbers each."""

    @overload  # type: ignore[override]
    def __getitem__(self, key: Literal["position"]) -> NDArray[numpy.float32]: ...
    @overload
    def __getitem__(self, key: Literal["normal"]) -> NDArray[numpy.float32]: ...
    @overload
    def __getitem__(self, key: Any) -> Any: ...

@type_check_only
class PlacementArray(numpy.ndarray[Any, numpy.dtype[numpy.void]]):
    """A placement file's records, a view of the file's memory: name (the 24
    bytes as stored), position (x, y, z), rotation (3 x 3, row after row)."""

    @overload  # type: ignore[override]
    def __getitem__(self, key: Literal["name"]) -> NDArray[numpy.bytes_]: ...
    @overload
    def __getitem__(self, key: Literal["position"]) -> NDArray[numpy.float32]: ...
    @overload
    def __getitem__(self, key: Literal["rotation"]) -> NDArray[numpy.float32]: ...
    @overload
    def __getitem__(self, key: Any) -> Any: ...

@type_check_only
class PosNodeArray(numpy.ndarray[Any, numpy.dtype[numpy.void]]):
    """A pos-node file's nodes, a view of the file's memory: position
    (x, y, z) and rest (the bytes carried unchanged)."""

    @overload  # type: ignore[override]
    def __getitem__(self, key: Literal["position"]) -> NDArray[numpy.float32]: ...
    @overload
    def __getitem__(self, key: Literal["rest"]) -> NDArray[numpy.uint8]: ...
    @overload
    def __getitem__(self, key: Any) -> Any: ...

@type_check_only
class AiNodeArray(numpy.ndarray[Any, numpy.dtype[numpy.void]]):
    """An AI-node file's nodes, a view of the file's memory: first_point and
    second_point (x, y, z each) and the bytes around them carried unchanged
    (lead, between, tail)."""

    @overload  # type: ignore[override]
    def __getitem__(self, key: Literal["lead"]) -> NDArray[numpy.uint8]: ...
    @overload
    def __getitem__(self, key: Literal["first_point"]) -> NDArray[numpy.float32]: ...
    @overload
    def __getitem__(self, key: Literal["between"]) -> NDArray[numpy.uint8]: ...
    @overload
    def __getitem__(self, key: Literal["second_point"]) -> NDArray[numpy.float32]: ...
    @overload
    def __getitem__(self, key: Literal["tail"]) -> NDArray[numpy.uint8]: ...
    @overload
    def __getitem__(self, key: Any) -> Any: ...

class Mesh:
    """A mesh model in memory, made by Mesh.load or from arrays."""

    def __init__(self, polygons: _Records = None, vertices: _Records = None) -> None: ...
    def append_polygons(self, polygons: _Records) -> None: ...
    def append_vertices(self, vertices: _Records) -> None: ...
    def remove_polygons(self, first: int, count: int = 1) -> None: ...
    def remove_vertices(self, first: int, count: int = 1) -> None: ...
    @staticmethod
    def load(path: _Path, form: _Form = None) -> Mesh: ...
    def save(self, path: _Path, form: _Form = None) -> None: ...
    @property
    def polygon_count(self) -> int: ...
    @property
    def vertex_count(self) -> int: ...
    @property
    def polygons(self) -> PolygonArray: ...
    @property
    def vertices(self) -> VertexArray: ...

@type_check_only
class _TrackFile:
    """What every track file has: its records changed, saved, moved and
    counted."""

    def append(self, records: _Records) -> None: ...
    def insert(self, at: int, records: _Records) -> None: ...
    def remove(self, first: int, count: int = 1) -> None: ...
    def resize(self, count: int) -> None: ...
    def save(self, path: _Path) -> None: ...
    def translate(self, offset: Sequence[float]) -> None: ...
    @property
    def count(self) -> int: ...

class PlacementFile(_TrackFile):
    """A track's placement file (.fin): the models placed on the track."""

    def __init__(self, records: _Records = None) -> None: ...
    @staticmethod
    def load(path: _Path) -> PlacementFile: ...
    @property
    def records(self) -> PlacementArray: ...
    def names(self) -> list[str]: ...

@type_check_only
class _NodeFile(_TrackFile):
    """What a node file has besides: made of nodes or a count, behind the
    ten header bytes it shows."""

    def __init__(
        self, nodes: _Records = None, count: int | None = None, header_rest: bytes = b""
    ) -> None: ...
    @property
    def header_rest(self) -> bytes: ...

class PosNodeFile(_NodeFile):
    """A track's pos-node file (.pan)."""

    @staticmethod
    def load(path: _Path) -> PosNodeFile: ...
    @property
    def nodes(self) -> PosNodeArray: ...

class AiNodeFile(_NodeFile):
    """A track's AI-node file (.fan)."""

    @staticmethod
    def load(path: _Path) -> AiNodeFile: ...
    @property
    def nodes(self) -> AiNodeArray: ...

def remap(mesh: Mesh, specs: list[str] | tuple[str, ...]) -> list[int]: ...
