#!/usr/bin/env python3
"""Draws the text viewer's window icon: a page with a folded corner, two
blue heading lines and navy lines of text.

The 32 x 32 icon is the designed one, kept byte for byte as the Icon.Data
of zeldlgs/resources/TZELTextViewForm.zfm (a 766-byte icon file of 16
colours and a mask). Its pixels are set out below; the script checks that
they are the window description's and writes them, as the icon shows them
(masked pixels see-through), to zeldlgs/resources/textview-icon.png. The
same page drawn from its shapes at twice the size (64 x 64, antialiased,
the text lines broken into words) goes to textview-icon@2x.png: the package
pairs the two, so the window's icon is sharp where the screen has two device
pixels per pixel, and the window description stays as it is.

Standard library only:
  python3 scripts/draw-textview-icon.py          rewrites the two pictures
  python3 scripts/draw-textview-icon.py --show   prints the 2x drawing as characters
"""
import os
import struct
import sys

from draw_shapes import PALETTE16 as PALETTE, png, supersample
from zfm_picture import read_data

W = H = 32
BLACK, NAVY, SILVER, BLUE, WHITE = (PALETTE[i] for i in (0x0, 0x4, 0x7, 0xC, 0xF))

# The designed page, top row first: palette indices in hex; "." is masked
# out (see-through), everything else is shown.
ROWS = [
    "................................",
    "................................",
    "......0000000000000.............",
    "......0fffffffffff00............",
    "......0fffffffffff070...........",
    "......0fffffffffff0770..........",
    "......0fffffffffff07770.........",
    "......0ffccccccccf077770........",
    "......0fffffffffff0777770.......",
    "......0fffffffffff00000000......",
    "......0ffccccccccffffffff0......",
    "......0ffffffffffffffffff0......",
    "......0ffffffffffffffffff0......",
    "......0ff44444444444444ff0......",
    "......0ffffffffffffffffff0......",
    "......0ffffffffffffffffff0......",
    "......0ff44444444444444ff0......",
    "......0ffffffffffffffffff0......",
    "......0ffffffffffffffffff0......",
    "......0ff444444444fffffff0......",
    "......0ffffffffffffffffff0......",
    "......0ffffffffffffffffff0......",
    "......0ff44444444444444ff0......",
    "......0ffffffffffffffffff0......",
    "......0ffffffffffffffffff0......",
    "......0ff44444444444444ff0......",
    "......0ffffffffffffffffff0......",
    "......0ffffffffffffffffff0......",
    "......0ffffffffffffffffff0......",
    "......00000000000000000000......",
    "................................",
    "................................",
]


def designed():
    """RGBA rows of the designed icon."""
    return [[(0, 0, 0, 0) if c == "." else PALETTE[int(c, 16)] + (255,) for c in row] for row in ROWS]


def icon_pixels(data):
    """RGBA rows of a one-image 4-bit icon file with its mask."""
    count, = struct.unpack("<H", data[4:6])
    assert count == 1, count
    offset, = struct.unpack("<I", data[18:22])
    size, w, h2, _, bits = struct.unpack("<IiiHH", data[offset:offset + 16])
    assert (w, h2, bits) == (W, 2 * H, 4), (w, h2, bits)
    pal = [tuple(data[offset + size + 4 * i + 2 - j] for j in range(3)) for i in range(16)]
    xor = offset + size + 64
    mask = xor + W * H // 2
    rows = []
    for y in range(H - 1, -1, -1):
        row = []
        for x in range(W):
            b = data[xor + y * W // 2 + x // 2]
            index = b >> 4 if x % 2 == 0 else b & 15
            hidden = data[mask + y * 4 + x // 8] >> (7 - x % 8) & 1
            row.append((0, 0, 0, 0) if hidden else pal[index] + (255,))
        rows.append(row)
    return rows


# The page from its shapes in the designed pixels (pixel edges at whole
# numbers): the sheet's outline, the corner folded over, the lines.
LEFT, TOP, RIGHT, BOTTOM = 6.0, 2.0, 26.0, 30.0
FOLD = 7.0  # the folded corner's leg
EDGE = 1.0  # the outline's width
CUT_EDGE = 0.75  # across the cut corner's edge, as thin as the designed steps look
# The lines, each a pixel high from x = 9: two blue headings and navy text,
# its words given in 2x pixels from the line's start (the 2x drawing has the
# room to show where one word ends and the next begins).
LINES = [
    (7, BLUE, [(0, 7), (9, 16)]), (10, BLUE, [(0, 7), (9, 16)]),
    (13, NAVY, [(0, 9), (11, 20), (22, 28)]), (16, NAVY, [(0, 5), (7, 17), (19, 28)]),
    (19, NAVY, [(0, 7), (9, 18)]), (22, NAVY, [(0, 11), (13, 19), (21, 28)]),
    (25, NAVY, [(0, 6), (8, 15), (17, 28)]),
]


def inside_sheet(x, y):
    return LEFT <= x <= RIGHT and TOP <= y <= BOTTOM and (x - (RIGHT - FOLD)) - (y - TOP) <= 0


def colour_at(x, y):
    """(r, g, b) at (x, y), or None where the icon is see-through."""
    if not inside_sheet(x, y):
        return None
    fx, fy = RIGHT - FOLD, TOP + FOLD  # the fold's inner corner
    # Distance inside the outline, the cut edge included.
    diag = ((y - TOP) - (x - fx)) / 2 ** 0.5
    if min(x - LEFT, y - TOP, RIGHT - x, BOTTOM - y) < EDGE or diag < CUT_EDGE:
        return BLACK
    if x >= fx - EDGE and y <= fy + EDGE:
        # The flap: outlined along the fold, shaded from its crease.
        if x < fx or y > fy:
            return BLACK
        t = min(1.0, ((x - fx) + (fy - y)) / FOLD)
        return tuple(int(round(SILVER[i] + (WHITE[i] - SILVER[i]) * t * 0.45)) for i in range(3))
    for row, colour, words in LINES:
        if row <= y < row + 1 and any(9 + a / 2 <= x < 9 + b / 2 for a, b in words):
            return colour
    return WHITE


def draw_2x():
    return supersample(colour_at, W, H, 2, 6)


def main():
    rows = draw_2x()
    if "--show" in sys.argv:
        names = {BLACK: "#", NAVY: "n", BLUE: "b", WHITE: " ", SILVER: "s"}
        for row in rows:
            print("".join("." if px[3] == 0 else names.get(px[:3], "+") for px in row))
        return
    resources = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "zeldlgs", "resources")
    if icon_pixels(read_data(os.path.join(resources, "TZELTextViewForm.zfm"), "Icon.Data")) != designed():
        sys.exit("TZELTextViewForm.zfm: its icon is not the designed page; the 2x drawing would not pair")
    with open(os.path.join(resources, "textview-icon.png"), "wb") as f:
        f.write(png(designed()))
    with open(os.path.join(resources, "textview-icon@2x.png"), "wb") as f:
        f.write(png(rows))


if __name__ == "__main__":
    main()
