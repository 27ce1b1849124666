#!/usr/bin/python3
"""The picture of the sample model, with a specification, in a real browser:
headless Chromium opens the SVG that zolayout wrote; the screenshot is not
blank and the legend's text is in the page. The picture of a model with
corners near the limits of a float, infinite and NaN gives no console error.

Usage: browser_test.py PROGRAM_DIR SAMPLE_MODEL
Exits with 77 (counted as skipped) when Chromium, its driver or Selenium is
missing.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

SKIPPED = 77
SPEC = "a:*:*=b:*:*rot"
LEGEND = "spec 1: " + SPEC + " moves 2 polygons"



def far_model():
    """A .prm model of triangles on sheet A with corners near the largest
    float, infinite and NaN."""
    far, inf, nan = 2.89e38 / 256, float("inf"), float("nan")
    corners = [[-far, 0.2, 0.5, far, 0.9, 0.1], [0.1, 0.1, far, 0.1, far, far],
               [0.1, 0.1, inf, 0.1, 0.1, 0.4], [nan, 0.1, -inf, 0.1, 0.1, 0.4]]
    polygons = [struct.pack("<Hh4H4I8f", 0, 0, 0, 1, 2, 3, 0, 0, 0, 0, *uv, 0.0, 0.0)
                for uv in corners]
    return struct.pack("<HH", len(polygons), 3) + b"".join(polygons) + bytes(72)


FAR_MODEL = far_model()


def skip(why):
    print("skipped: " + why)
    sys.exit(SKIPPED)


def png_rows(data):
    """The rows of an 8-bit RGB or RGBA PNG without interlace, as bytes."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, chunks, header = 8, [], None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, header
    step = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(chunks))
    stride = width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - step] if x >= step else 0
            up = previous[x]
            corner = previous[x - step] if x >= step else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(line))
        previous = line
    return width, step, rows


def main():
    tools, model = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    chromium = shutil.which("chromium")
    driver_path = shutil.which("chromedriver")
    if chromium is None or driver_path is None:
        skip("chromium or chromium-driver is missing (Debian packages chromium, chromium-driver)")
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        from selenium.webdriver.common.by import By
    except ImportError:
        skip("Selenium is missing (Debian package python3-selenium)")

    with tempfile.TemporaryDirectory() as folder:
        shutil.copy(model, os.path.join(folder, "box.prm"))
        run = subprocess.run([os.path.join(tools, "zolayout"), "box.prm", "box-layout.svg", SPEC],
                             cwd=folder, capture_output=True, text=True)
        assert run.returncode == 0, run.stdout + run.stderr
        assert run.stdout.startswith(LEGEND + "\n"), run.stdout

        # A model whose texture coordinates reach the limits of a float, or
        # are no finite number: its picture must give the browser no error.
        with open(os.path.join(folder, "far.prm"), "wb") as f:
            f.write(FAR_MODEL)
        run = subprocess.run([os.path.join(tools, "zolayout"), "far.prm", "far.svg", SPEC],
                             cwd=folder, capture_output=True, text=True)
        assert run.returncode == 0, run.stdout + run.stderr

        options = webdriver.ChromeOptions()
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        options.binary_location = chromium
        for flag in ("--headless", "--disable-gpu", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--user-data-dir=" + os.path.join(folder, "profile"),
                     "--window-size=1400,900"):
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        browser = webdriver.Chrome(service=Service(driver_path), options=options)
        try:
            browser.get("file://" + os.path.join(folder, "box-layout.svg"))
            legend = [e.text for e in browser.find_elements(By.CSS_SELECTOR, "text.spec")]
            assert legend == [LEGEND], legend
            assert LEGEND in browser.page_source
            width, step, rows = png_rows(browser.get_screenshot_as_png())
            errors = [e for e in browser.get_log("browser") if e["level"] == "SEVERE"]
            assert errors == [], errors
            browser.get("file://" + os.path.join(folder, "far.svg"))
            assert browser.find_elements(By.CSS_SELECTOR, "polygon"), "nothing drawn"
            errors = [e for e in browser.get_log("browser") if e["level"] == "SEVERE"]
            assert errors == [], errors
        finally:
            browser.quit()

    # Not blank: many pixels that are not the background, in more than a few colours.
    colours, inked = set(), 0
    for row in rows[::4]:
        for x in range(0, width * step, 4 * step):
            pixel = row[x:x + 3]
            colours.add(pixel)
            inked += pixel != b"\xff\xff\xff"
    assert inked > 1000 and len(colours) > 20, (inked, len(colours))
    print("legend found; %d inked samples in %d colours" % (inked, len(colours)))


if __name__ == "__main__":
    main()
