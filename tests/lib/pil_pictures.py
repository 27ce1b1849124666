"""Writes ordinary pictures with an image library of its own (Python's PIL),
for the test that the sheet-image reader takes every one of them.

Usage: pil_pictures.py <folder>. For each picture <name> it writes the file and
<name>.rgba, the picture's pixels as PIL reads them back, four bytes a pixel;
the list "pictures.txt" names one picture a line with its width, height and
whether it is lossy. Exits with 77 when PIL is missing (the test is skipped).
"""

import io
import random
import sys
from pathlib import Path

try:
    from PIL import Image, ImageDraw, ImageFile
except ImportError:
    print("PIL is missing (Debian package python3-pil)")
    sys.exit(77)

# PIL writes a progressive JPEG in one piece; a large one needs a large buffer.
ImageFile.MAXBLOCK = 1 << 26

PER_KIND = 40
SIDE = 256


def content(rng, mode, side):
    """A picture of one of the kinds a sheet holds: noise, a gradient, shapes
    on a flat ground, or a mix of them."""
    kind = rng.randrange(4)
    base = Image.new("RGBA", (side, side), tuple(rng.randrange(256) for _ in range(4)))
    if kind in (0, 3):
        noise = Image.frombytes("RGBA", (side, side), rng.randbytes(side * side * 4))
        base = noise if kind == 0 else Image.blend(base, noise, 0.3)
    if kind == 1:
        base = Image.linear_gradient("L").resize((side, side)).convert("RGBA")
    if kind in (2, 3):
        draw = ImageDraw.Draw(base)
        for _ in range(rng.randrange(3, 30)):
            box = sorted(rng.randrange(side) for _ in range(2)), sorted(rng.randrange(side) for _ in range(2))
            colour = tuple(rng.randrange(256) for _ in range(4))
            draw.rectangle((box[0][0], box[1][0], box[0][1], box[1][1]), fill=colour)
    if mode == "P":
        return base.convert("RGB").quantize(rng.choice([2, 16, 256]))
    return base.convert(mode)


def kinds(rng):
    """(extension, the modes it is written in, the options of each save, lossy)."""
    return [
        ("png", ["1", "L", "LA", "P", "RGB", "RGBA"], lambda: {"optimize": rng.random() < 0.5}, False),
        ("bmp", ["1", "L", "P", "RGB"], lambda: {}, False),
        ("tga", ["L", "LA", "P", "RGB", "RGBA"],
         lambda: {"compression": rng.choice([None, "tga_rle"]), "orientation": rng.choice([1, -1])}, False),
        ("jpg", ["L", "RGB"], lambda: {"quality": rng.choice([50, 75, 90, 100]),
                                       "subsampling": rng.choice([0, 1, 2]),
                                       "optimize": rng.random() < 0.5}, True),
        ("progressive.jpg", ["L", "RGB"], lambda: {"quality": rng.choice([50, 75, 90, 100]),
                                                   "subsampling": rng.choice([0, 1, 2]),
                                                   "progressive": True}, True),
    ]


def write(folder, name, picture, extension, options, lossy, listing):
    data = io.BytesIO()
    picture.save(data, "JPEG" if extension.endswith("jpg") else extension.upper(), **options)
    (folder / name).write_bytes(data.getvalue())
    back = Image.open(io.BytesIO(data.getvalue()))
    (folder / (name + ".rgba")).write_bytes(back.convert("RGBA").tobytes())
    listing.append(f"{name} {back.width} {back.height} {int(lossy)}")


def main():
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    rng = random.Random(20)
    listing = []
    for extension, modes, options, lossy in kinds(rng):
        for i in range(PER_KIND):
            mode = modes[i % len(modes)]
            write(folder, f"{i:02}-{mode}.{extension}", content(rng, mode, SIDE), extension, options(),
                  lossy, listing)
    # The largest side taken, of noise, whose compressed data hold every byte value.
    noise = Image.frombytes("RGB", (2048, 2048), rng.randbytes(2048 * 2048 * 3))
    write(folder, "noise-2048.png", noise, "png", {}, False, listing)
    write(folder, "noise-2048.progressive.jpg", noise, "progressive.jpg", {"progressive": True}, True, listing)
    (folder / "pictures.txt").write_text("\n".join(listing) + "\n")


main()
