"""The type stubs against the module: python/check_stubs.py finds no
difference in the stubs the build put beside the module, and finds each kind
of drift in a changed copy of them."""

import sys
from pathlib import Path

import pytest

import zotools
from conftest import SAMPLE

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "python"))
import check_stubs  # noqa: E402

STUBS = Path(zotools.__file__).with_name("__init__.pyi")
EXAMPLES = SAMPLE.resolve().parent


def test_the_stubs_match_the_module():
    assert (STUBS.parent / "py.typed").is_file()
    assert check_stubs.check(str(STUBS), str(EXAMPLES)) == []


# Each row: the stubs' text changed as the module might drift away from them,
# and the difference the check must name.
DRIFTS = [
    ("def remap(mesh: Mesh, specs: list[str] | tuple[str, ...]) -> list[int]: ...", "",
     "the stubs lack remap"),
    ("TEXTURE_SOLID: int\n", "TEXTURE_SOLID: int\nTEXTURE_HIDDEN: int\n",
     "the stubs have TEXTURE_HIDDEN, which the module does not export"),
    ("def load(path: _Path, form: _Form = None) -> Mesh: ...",
     "def load(filename: _Path, form: _Form = None) -> Mesh: ...",
     "Mesh.load: the stubs have the parameters"),
    ("def save(self, path: _Path, form: _Form = None) -> None: ...",
     "def save(self, path: _Path, form: _Form) -> None: ...",
     "Mesh.save: the stubs have the parameters"),
    ("    def names(self) -> list[str]: ...\n", "", "the stubs lack PlacementFile.names"),
    ("    def resize(self, count: int) -> None: ...\n", "", "the stubs lack AiNodeFile.resize"),
    ("    @property\n    def vertex_count(self) -> int: ...",
     "    def vertex_count(self) -> int: ...",
     "Mesh.vertex_count is a method in the stubs, a property in the module"),
    ("""Literal["flags"]) -> NDArray[numpy.uint16]""", """Literal["flags"]) -> NDArray[numpy.int16]""",
     "Mesh.polygons (PolygonArray): the field flags is int16 in the stubs, uint16 in the module"),
    ("""    @overload\n    def __getitem__(self, key: Literal["uv"]) -> NDArray[numpy.float32]: ...\n""",
     "", "Mesh.polygons (PolygonArray): the stubs lack the field uv"),
    ("""Literal["surface_type"]""", """Literal["surface"]""",
     "Mesh.polygons (PolygonArray): the module has no field surface"),
    ("""Literal["rest"]) -> NDArray[numpy.uint8]""", """Literal["rest"]) -> NDArray[numpy.int8]""",
     "PosNodeFile.nodes (PosNodeArray): the field rest is int8 in the stubs, uint8"),
    ("""Literal["tail"]""", """Literal["end"]""",
     "AiNodeFile.nodes (AiNodeArray): the stubs lack the field tail"),
]


@pytest.mark.parametrize("old, new, problem", DRIFTS, ids=[row[2][:40] for row in DRIFTS])
def test_a_drift_is_named(tmp_path, old, new, problem):
    text = STUBS.read_text(encoding="utf-8")
    assert text.count(old) == 1, "the row's text is not in the stubs once: " + old
    changed = tmp_path / "__init__.pyi"
    changed.write_text(text.replace(old, new), encoding="utf-8")
    problems = check_stubs.check(str(changed), str(EXAMPLES))
    assert any(problem in p for p in problems), problems
