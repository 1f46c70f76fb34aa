#!/usr/bin/env python3
"""Draws the application's own icon, used until a program sets one: a white
Z on a blue rounded square, from its shapes at 16, 32 and 64 pixels
(antialiased; at 16 the shapes sit on whole pixels so the small one stays
crisp), and writes the three PNG files as byte arrays into
platform/vcl/qt/ApplicationIcon_p.h. The platform decodes them when the
application starts (decoding is cheap; drawing there would start Qt's thread
pool in every program); 32 is the icon's designed size, 16 and 64 are its
other sizes, for small window icons and for screens with two device pixels
per pixel.

Standard library only:
  python3 scripts/draw-app-emblem.py          rewrites the header
  python3 scripts/draw-app-emblem.py --show   prints the 16-pixel icon as characters
"""
import os
import sys

from draw_shapes import c_array, png, supersample

RIM = (0x1B, 0x3C, 0x73)         # the square's dark edge
FILL_TOP = (0x33, 0x6B, 0xC2)    # its fill, top to bottom
FILL_BOTTOM = (0x25, 0x55, 0xA3)
SHINE = (0x4A, 0x7E, 0xCF)       # a lit line inside the rim, along the top
WHITE = (0xFF, 0xFF, 0xFF)

# The shapes in the units of the 32-pixel design (pixel edges at whole
# numbers): the square's inset, corner radius and rim; the Z's two bars
# (x from, x to, y from, y to) and the width of its stroke along the bars.
DESIGN = {
    "inset": 1.25, "radius": 6.0, "rim": 1.25,
    "left": 8.0, "right": 24.0, "top": (8.0, 12.0), "bottom": (20.0, 24.0), "stroke": 5.0,
}
# Per size, the shapes in that size's pixels where plain scaling would put
# edges between pixels.
PER_SIZE = {
    16: {"inset": 0.0, "radius": 3.0, "rim": 1.0,
         "left": 4.0, "right": 12.0, "top": (4.0, 6.0), "bottom": (10.0, 12.0), "stroke": 3.5},
    64: {"rim": 2.0},
}


def geometry(size):
    k = size / 32
    g = {key: tuple(v * k for v in val) if isinstance(val, tuple) else val * k for key, val in DESIGN.items()}
    g.update(PER_SIZE.get(size, {}))
    return g


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def in_rounded(x, y, lo, hi, r):
    qx = min(max(x, lo + r), hi - r)
    qy = min(max(y, lo + r), hi - r)
    return (x - qx) ** 2 + (y - qy) ** 2 <= r * r


def in_z(x, y, g):
    if g["left"] <= x <= g["right"] and (g["top"][0] <= y <= g["top"][1] or g["bottom"][0] <= y <= g["bottom"][1]):
        return True
    # The diagonal: from the top bar's right end down to the bottom bar's
    # left end, as wide along a row as the stroke.
    y0, y1 = g["top"][1], g["bottom"][0]
    if not y0 <= y <= y1:
        return False
    t = (y - y0) / (y1 - y0)
    right = g["right"] + (g["left"] + g["stroke"] - g["right"]) * t
    return right - g["stroke"] <= x <= right


def colour_at(x, y, size, g):
    lo, hi = g["inset"], size - g["inset"]
    if not in_rounded(x, y, lo, hi, g["radius"]):
        return None
    rim = g["rim"]
    if not in_rounded(x, y, lo + rim, hi - rim, max(g["radius"] - rim, 0.0)):
        return RIM
    if in_z(x, y, g):
        return WHITE
    if y < lo + rim + max(1.0, size / 32):
        return SHINE
    return mix(FILL_TOP, FILL_BOTTOM, (y - lo) / (hi - lo))


def draw(size):
    g = geometry(size)
    return supersample(lambda x, y: colour_at(x, y, size, g), size, size, 1, 6)


HEADER = """#pragma once
// The application's own icon until the program sets one: a white Z on a
// blue rounded square, drawn by scripts/draw-app-emblem.py at 16, 32 (the
// designed size) and 64 pixels and kept as PNG files. Decoding them costs
// nothing worth counting; drawing them with antialiasing at start would
// start Qt's thread pool in every program.
namespace vcl::qt {

%s

%s

%s

}  // namespace vcl::qt
"""


def main():
    if "--show" in sys.argv:
        for row in draw(16):
            print("".join("." if a == 0 else "Z" if (r, g, b) == WHITE else "#" if a == 255 else "+"
                          for r, g, b, a in row))
        return
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "platform", "vcl", "qt",
                        "ApplicationIcon_p.h")
    with open(path, "w") as f:
        f.write(HEADER % (c_array("kApplicationIcon16Png", png(draw(16))), c_array("kApplicationIconPng", png(draw(32))),
                          c_array("kApplicationIcon64Png", png(draw(64)))))


if __name__ == "__main__":
    main()
