#!/usr/bin/python3
"""zoscene's map read with an XML parser: a well-formed SVG 1.1 document that
says its orientation, draws every placement (an outline, or an arrow for the
start and for a model without a file) with zostart's line as its title, every
pos node and AI node, a labelled grid and a scale bar, and refers to nothing
outside itself; also for a track whose names hold characters XML reserves
and bytes that are no UTF-8.

Usage: map_structure_test.py PROGRAM_DIR SAMPLE_DIR
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

NS = {"svg": "http://www.w3.org/2000/svg"}
BIN = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/default/bin")
SAMPLE = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "examples")
TRACK_FILES = ["box.prm", "tree.prm", "cone.prm", "ramp.prm", "track.fin", "track.pan", "track.fan"]


def run(folder, *args):
    result = subprocess.run([os.path.join(BIN, args[0])] + list(args[1:]), cwd=folder,
                            capture_output=True)
    if result.returncode != 0:
        raise AssertionError(result.stdout.decode(errors="replace"))
    return result.stdout


class SampleMap(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp()
        for name in TRACK_FILES:
            shutil.copy(os.path.join(SAMPLE, name), cls.folder)
        run(cls.folder, "zoscene", "track.fin", "map.svg", "--pos-nodes", "track.pan",
            "--ai-nodes", "track.fan")
        cls.root = ET.parse(os.path.join(cls.folder, "map.svg")).getroot()
        cls.listing = run(cls.folder, "zostart", "track.fin").decode()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def test_document(self):
        self.assertEqual(self.root.tag, "{http://www.w3.org/2000/svg}svg")
        self.assertEqual(self.root.get("version"), "1.1")
        self.assertTrue(self.root.get("viewBox"))
        heading = [t.text for t in self.root.findall("svg:text", NS)]
        self.assertIn("Track 'track.fin', seen from above: x to the right, z up the page", heading)
        for element in self.root.iter():
            for name, value in element.attrib.items():
                self.assertNotIn("href", name)
                self.assertNotIn("url(", value)

    def test_every_placement_with_zostart_line(self):
        lines = self.listing.splitlines()
        start_block = "\n".join(lines[1:4])
        placed = lines[5:]
        for number in range(1, 15):
            element = self.root.find(".//*[@id='placement-%d']" % number)
            self.assertIsNotNone(element, number)
            title = element.find("svg:title", NS).text
            if number == 1:
                self.assertEqual(title, "-----------------\n" + start_block + "\n-----------------")
                self.assertEqual(element.tag, "{http://www.w3.org/2000/svg}polygon")
            else:
                self.assertEqual(title, placed[number - 2])
                self.assertEqual(len(element.get("points").split()), 4)

    def test_one_colour_per_model_name(self):
        # The same models placed in the reverse order, one of them in
        # capitals: each name keeps its colour, and the four differ.
        records = open(os.path.join(self.folder, "track.fin"), "rb").read()
        count = struct.unpack_from("<I", records)[0]
        placed = [records[4 + 72 * i:4 + 72 * (i + 1)] for i in range(count)]
        placed = [record.replace(b"tree\0", b"TREE\0", 1) for record in reversed(placed)]
        with open(os.path.join(self.folder, "reversed.fin"), "wb") as out:
            out.write(struct.pack("<I", count) + b"".join(placed))
        run(self.folder, "zoscene", "reversed.fin", "reversed.svg")
        reversed_root = ET.parse(os.path.join(self.folder, "reversed.svg")).getroot()

        def colours(root):
            found = {}
            for number in range(1, count + 1):
                element = root.find(".//*[@id='placement-%d']" % number)
                model = element.find("svg:title", NS).text.split(".prm")[0].strip().lower()
                if element.get("fill-opacity") != "1" and not model.startswith("-"):
                    found.setdefault(model, set()).add(element.get("fill"))
            return found
        forwards, backwards = colours(self.root), colours(reversed_root)
        self.assertEqual(sorted(forwards), ["box", "cone", "ramp", "tree"])
        self.assertEqual(forwards, backwards)
        self.assertTrue(all(len(fills) == 1 for fills in forwards.values()), forwards)
        self.assertEqual(len({fills.pop() for fills in forwards.values()}), 4)

    def test_nodes_grid_and_scale(self):
        self.assertEqual(len(self.root.findall("svg:g[@id='pos-nodes']/svg:circle", NS)), 8)
        self.assertEqual(len(self.root.findall("svg:g[@id='ai-nodes']/svg:line", NS)), 8)
        labels = [t.text for t in self.root.findall("svg:g[@id='grid']/svg:text", NS)]
        self.assertIn("-20", labels)
        self.assertIn("30", labels)
        scale = self.root.find("svg:g[@id='scale']/svg:text", NS).text
        self.assertEqual(scale, "10 units")


class OddNames(unittest.TestCase):
    def test_reserved_characters_and_bytes(self):
        folder = tempfile.mkdtemp()
        try:
            names = [b"<&\"'>", b"caf\xe9", b"x\x01y"]
            records = b"".join(name.ljust(24, b"\0") + struct.pack("<3f", i, 0, i) +
                               struct.pack("<9f", 1, 0, 0, 0, 1, 0, 0, 0, 1)
                               for i, name in enumerate(names))
            with open(os.path.join(folder, "odd <&>.fin"), "wb") as out:
                out.write(struct.pack("<I", len(names)) + records)
            run(folder, "zoscene", "odd <&>.fin", "odd.svg")
            root = ET.parse(os.path.join(folder, "odd.svg")).getroot()
            self.assertEqual(root.find("svg:title", NS).text, "Map of track 'odd <&>.fin'")
            titles = [root.find(".//*[@id='placement-%d']/svg:title" % n, NS).text
                      for n in (1, 2, 3)]
            self.assertEqual(titles[0], "   <&\"'>.prm at X 0, Y 0, Z 0")
            self.assertEqual(titles[1], "    caf\ufffd.prm at X 1, Y 0, Z 1")
            self.assertEqual(titles[2], "     x\ufffdy.prm at X 2, Y 0, Z 2")
        finally:
            shutil.rmtree(folder)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
