"""What the library says of the suite's files, as the build wrote it into
file_kinds.json beside this module (the page gets the same file): here the
layout of a placement record, which the add-on reads in the records'
bytes that zoscene and zoplace hand it. The add-on keeps no copy of these
numbers of its own."""

import json
import os


def _load():
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "file_kinds.json"),
              encoding="utf-8") as f:
        return json.load(f)


_FACTS = _load()

# A placement record of a .fin file: its bytes, and those of the model name
# at its start.
PLACEMENT_BYTES = _FACTS["records"]["fin"]["record"]
NAME_BYTES = _FACTS["records"]["fin"]["name"]