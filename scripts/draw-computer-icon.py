#!/usr/bin/env python3
"""Draws the about box's default icon, shown where a program passes none: a
monitor on its stand, from its shapes at 32 pixels (the icon's slot) and 64
(screens with two device pixels per pixel), antialiased, and writes the two
PNG files as byte arrays into platform/win/qt/ComputerIcon_p.h.

Standard library only:
  python3 scripts/draw-computer-icon.py          rewrites the header
  python3 scripts/draw-computer-icon.py --show   prints the 32-pixel icon as characters
"""
import os
import sys

from draw_shapes import c_array, png, supersample

BEZEL = (0x3A, 0x3F, 0x47)        # the monitor's case
BEZEL_EDGE = (0x22, 0x26, 0x2B)   # its outline
SCREEN_TOP = (0x5B, 0x9F, 0xE3)   # the screen, top to bottom
SCREEN_BOTTOM = (0x23, 0x5A, 0xA6)
SHINE = (0x8C, 0xC0, 0xF0)        # a pale band across the screen's upper left
NECK = (0x70, 0x77, 0x81)
BASE = (0x55, 0x5B, 0x64)

# In the units of the 32-pixel design, pixel edges at whole numbers:
# (left, top, right, bottom[, corner radius]).
CASE = (2.0, 4.0, 30.0, 23.0, 2.5)
EDGE = 1.0
SCREEN = (4.5, 6.5, 27.5, 20.5)
NECK_BOX = (13.0, 23.0, 19.0, 26.5)
BASE_BOX = (8.0, 26.0, 24.0, 29.0, 1.5)


def in_rounded(x, y, box):
    left, top, right, bottom, r = box
    if not (left <= x <= right and top <= y <= bottom):
        return False
    qx = min(max(x, left + r), right - r)
    qy = min(max(y, top + r), bottom - r)
    return (x - qx) ** 2 + (y - qy) ** 2 <= r * r


def inside(x, y, box):
    left, top, right, bottom = box[:4]
    return left <= x <= right and top <= y <= bottom


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def colour_at(x, y):
    """The design's colour at (x, y) in 32-pixel units, None where clear."""
    if inside(x, y, SCREEN):
        left, top, right, bottom = SCREEN
        # The shine: a band between two diagonals over the upper left.
        d = (x - left) + (y - top)
        if 6.0 <= d <= 9.0:
            return mix(SHINE, SCREEN_TOP, (y - top) / (bottom - top))
        return mix(SCREEN_TOP, SCREEN_BOTTOM, (y - top) / (bottom - top))
    if in_rounded(x, y, CASE):
        left, top, right, bottom, r = CASE
        inner = (left + EDGE, top + EDGE, right - EDGE, bottom - EDGE, max(r - EDGE, 0.0))
        return BEZEL if in_rounded(x, y, inner) else BEZEL_EDGE
    if in_rounded(x, y, BASE_BOX):
        return BASE
    if inside(x, y, NECK_BOX):
        return NECK
    return None


def draw(size):
    return supersample(colour_at, 32, 32, size // 32, 6)


HEADER = """#pragma once
// The about box's default icon, where a program passes none: a monitor on
// its stand, drawn by scripts/draw-computer-icon.py at 32 pixels (its slot)
// and 64 (two device pixels per pixel) and kept as PNG files.
namespace win::qt {

%s

%s

}  // namespace win::qt
"""


def main():
    if "--show" in sys.argv:
        for row in draw(32):
            print("".join("." if len(px) == 4 and px[3] == 0 else "#" for px in row))
        return
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "platform", "win", "qt",
                        "ComputerIcon_p.h")
    with open(path, "w") as f:
        f.write(HEADER % (c_array("kComputerIconPng", png(draw(32))), c_array("kComputerIcon64Png", png(draw(64)))))


if __name__ == "__main__":
    main()
