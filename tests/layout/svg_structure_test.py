#!/usr/bin/python3
"""zolayout's picture read with an XML parser: a well-formed SVG 1.1 document
with one panel per sheet in order, a title on every drawn polygon, the legend
lines zolayout prints, the notes, and nothing it refers to outside itself;
also for names and specifications full of characters XML reserves.

Usage: svg_structure_test.py PROGRAM_DIR
"""
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

NS = {"svg": "http://www.w3.org/2000/svg"}
XLINK = "{http://www.w3.org/1999/xlink}href"
ZOLAYOUT = os.path.abspath(os.path.join(sys.argv[1] if len(sys.argv) > 1 else "build/default/bin", "zolayout"))


def polygon(sheet, uv, quad=False):
    uv = list(uv) + [0.0] * (8 - len(uv))
    return struct.pack("<Hh4H4I8f", 1 if quad else 0, sheet, 0, 1, 2, 3, 0, 0, 0, 0, *uv)


def prm(polygons):
    return struct.pack("<HH", len(polygons), 3) + b"".join(polygons) + bytes(72)


# Sheet A: a triangle and a quad; sheet D: a triangle; a solid one; one on
# sheet number 12; one with a corner beyond the sheet (C).
MESH = prm([
    polygon(0, [0.1, 0.1, 0.4, 0.1, 0.1, 0.4]),
    polygon(0, [0.5, 0.5, 0.9, 0.5, 0.9, 0.9, 0.5, 0.9], quad=True),
    polygon(3, [0.2, 0.2, 0.3, 0.2, 0.2, 0.3]),
    polygon(-1, [0.1, 0.1, 0.2, 0.1, 0.1, 0.2]),
    polygon(12, [0.1, 0.1, 0.2, 0.1, 0.1, 0.2]),
    polygon(2, [0.5, 0.5, 1.5, 0.5, 0.5, 0.6]),
])


def run(folder, model, specs, mesh=MESH):
    with open(os.path.join(folder, model), "wb") as f:
        f.write(mesh)
    result = subprocess.run([ZOLAYOUT, model, "out.svg", *specs], cwd=folder,
                            capture_output=True)
    if result.returncode != 0:
        raise AssertionError(result.stdout.decode(errors="replace"))
    return result.stdout.decode("utf-8", errors="surrogateescape"), ET.parse(
        os.path.join(folder, "out.svg")).getroot()


def text_of(element):
    return "".join(element.itertext())


class Structure(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def test_panels_titles_legend_and_notes(self):
        specs = ["a:0,0:128x128=b:*:*", "d:*:*=e:*:*rot", "*:*:*=*:*:*"]
        out, root = run(self.dir.name, "car.prm", specs)
        self.assertEqual(root.tag, "{http://www.w3.org/2000/svg}svg")
        self.assertEqual(root.get("version"), "1.1")
        self.assertEqual(text_of(root.find("svg:title", NS)), "Texture layout of car.prm")

        panels = root.findall("svg:g[@class='panel']", NS)
        self.assertEqual([p.get("id") for p in panels],
                         ["sheet-A", "sheet-B", "sheet-C", "sheet-D", "sheet-E"])
        for panel in panels:
            self.assertEqual(text_of(panel.find("svg:text[@class='sheet-title']", NS)),
                             panel.get("id")[-1])

        titles = {}
        for panel in panels:
            for element in panel.iter("{http://www.w3.org/2000/svg}polygon"):
                title = element.find("svg:title", NS)
                self.assertIsNotNone(title, "a polygon without a title")
                titles.setdefault(panel.get("id"), []).append(text_of(title))
        self.assertEqual(titles["sheet-A"], [
            "polygon 2: quad, sheet A",
            "polygon 1: triangle, sheet A, before specs 1, 3",
        ])
        self.assertEqual(titles["sheet-B"],
                         ["polygon 1: triangle, sheet B, moved from sheet A by specs 1, 3"])
        self.assertEqual(titles["sheet-C"], ["polygon 6: triangle, sheet C"])
        self.assertEqual(titles["sheet-D"], ["polygon 3: triangle, sheet D, before specs 2, 3"])
        self.assertEqual(titles["sheet-E"],
                         ["polygon 3: triangle, sheet E, moved from sheet D by specs 2, 3"])

        legend = root.find("svg:g[@id='legend']", NS)
        lines = [text_of(t) for t in legend.findall("svg:text[@class='spec']", NS)]
        self.assertEqual([line + "\n" for line in lines], out.splitlines(True)[:3])
        self.assertEqual(lines[2], "spec 3: *:*:*=*:*:* moves 5 polygons")
        notes = [text_of(t) for t in legend.findall("svg:text[@class='note']", NS)]
        self.assertEqual(notes, [
            "1 polygon with corners beyond the sheet, drawn where they fall and cut off at "
            "the panel's margin.",
            "Sheet numbers beyond J, not drawn: 12 (1 polygon).",
            "1 polygon without a texture sheet (sheet number below 0), not drawn.",
        ])

        # Self-contained: every reference is to the document itself.
        for element in root.iter():
            href = element.get(XLINK) or element.get("href")
            if href is not None:
                self.assertTrue(href.startswith("data:image/png;base64,"), href)
            clip = element.get("clip-path")
            if clip is not None:
                target = clip[len("url(#"):-1]
                self.assertIsNotNone(root.find(f".//*[@id='{target}']"), clip)

    def test_reserved_and_broken_characters_stay_well_formed(self):
        model = "a<b>&'\"\u00e9.prm"
        spec = "a<&>\"'\x01:*:*=b:*:*"  # a sheet field with a trail: accepted, warned
        broken = b"a\xff\xc3(:*:*=c:*:*"
        out, root = run(self.dir.name, model, [spec, os.fsdecode(broken)])
        self.assertEqual(text_of(root.find("svg:title", NS)), "Texture layout of " + model)
        lines = [text_of(t) for t in root.findall(".//svg:text[@class='spec']", NS)]
        self.assertEqual(lines[0], "spec 1: a<&>\"'\ufffd:*:*=b:*:* moves 2 polygons")
        self.assertEqual(lines[1], "spec 2: a\ufffd\ufffd(:*:*=c:*:* moves 0 polygons")
        self.assertIn("spec 1: " + spec + " moves 2 polygons\n", out)

    def test_every_number_is_finite_short_and_near_the_picture(self):
        far, inf, nan = 2.89e38 / 256, float("inf"), float("nan")
        mesh = prm([
            polygon(0, [-far, 0.2, 0.5, far, 0.9, 0.1]),
            polygon(0, [0.1, 0.1, far, 0.1, far, far, 0.1, far], quad=True),
            polygon(1, [far, far, far, -far, far / 2, 0]),
            polygon(1, [0.1, 0.1, inf, 0.1, 0.1, 0.4]),
            polygon(1, [0.1, 0.1, -inf, 0.1, 0.1, 0.4]),
            polygon(1, [nan, 0.1, 0.4, 0.1, 0.1, 0.4]),
        ])
        _, root = run(self.dir.name, "far.prm", ["a:*:*=b:*:*"], mesh)
        width, height = float(root.get("width")), float(root.get("height"))
        number = re.compile(r"[-+]?(?:[0-9]*\.)?[0-9]+(?:[eE][-+]?[0-9]+)?")
        plain = re.compile(r"-?[0-9]+(?:\.[0-9]{1,2})?")
        seen = 0
        for element in root.iter():
            for name in ("points", "d", "x", "y", "width", "height", "viewBox"):
                value = element.get(name)
                if value is None or value.endswith("%"):
                    continue
                for text in number.findall(value):
                    seen += 1
                    self.assertIsNotNone(plain.fullmatch(text), f"{name}={value!r}")
                    self.assertTrue(-100 <= float(text) <= max(width, height) + 100,
                                    f"{name}={value!r}")
        self.assertGreater(seen, 100)

        # The far triangle and the quad are drawn on A (the remap catches
        # neither: they reach beyond the sheet); the triangle wholly beyond
        # B's sheet and the three without finite corners nowhere.
        titles = [text_of(t) for t in root.iter("{http://www.w3.org/2000/svg}title")
                  if text_of(t).startswith("polygon")]
        self.assertEqual(titles, [
            "polygon 1: triangle, sheet A",
            "polygon 2: quad, sheet A",
        ])
        notes = [text_of(t) for t in root.findall(".//svg:text[@class='note']", NS)]
        self.assertEqual(notes, [
            "3 polygons with corners beyond the sheet, drawn where they fall and cut off at "
            "the panel's margin.",
            "3 polygons with a texture coordinate that is no finite number, not drawn.",
        ])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
