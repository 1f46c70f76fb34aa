#!/usr/bin/env python3
"""Draws the check mark of the database image and memo viewers' speed
button: a green tick outlined in black on the silver that the button makes
see-through.

The 16 x 16 glyph is the designed one, kept byte for byte in the viewers'
window descriptions (zeldlgs/resources/TZELImageViewForm.zfm and
TZELMemoViewForm.zfm, a 246-byte BMP file of 16 colours): its pixels are
set out below, and the script checks that it writes exactly those bytes and
that both window descriptions hold them. It writes them to
zeldlgs/resources/check-glyph.bmp, and the same tick drawn from its shapes at
twice the size (32 x 32, antialiased) to check-glyph@2x.png: the package
pairs the two, so screens with two device pixels per pixel draw the sharp
one while the window descriptions stay as they are.

Standard library only:
  python3 scripts/draw-check-glyph.py          rewrites the two pictures
  python3 scripts/draw-check-glyph.py --show   prints the 2x coverage as characters
"""
import os
import sys

from draw_shapes import PALETTE16 as PALETTE, bmp4, png, segment_distance, supersample
from zfm_picture import read_data

W = H = 16

OUTLINE, GREEN, BACK = 0x0, 0xA, 0x7  # black, lime, silver (see-through)

# The designed tick, top row first: palette indices in hex.
ROWS = [
    "7777777777777777",
    "7777777777777777",
    "7777777777770777",
    "777777777770a077",
    "77777777770aa077",
    "7777777770aaa077",
    "770777770aaa0777",
    "70a07770aaa07777",
    "70aa070aaa077777",
    "770aa0aaa0777777",
    "7770aaaaa0777777",
    "77770aaa07777777",
    "777770a077777777",
    "7777770777777777",
    "7777777777777777",
    "7777777777777777",
]

# The tick's shapes in the designed pixels (x right, y down, pixel edges at
# whole numbers): two strokes that meet at the bottom, each a green band
# with a black rim, their centre lines fitted to the designed rows.
VERTEX = (5.85, 11.2)
LONG_END = (12.55, 4.45)   # up and to the right
SHORT_END = (2.45, 7.85)   # up and to the left
LONG_GREEN, SHORT_GREEN = 1.10, 0.72  # half widths of the green bands
RIM = 0.72                             # the black rim around each


def bmp():
    """The designed glyph as the 4-bit BMP file the window descriptions hold."""
    data = bmp4([[int(c, 16) for c in row] for row in ROWS])
    assert len(data) == 246, len(data)
    return data


def colour_at(x, y):
    """The colour at (x, y) of the design, None off the tick."""
    d_long = segment_distance((x, y), VERTEX, LONG_END)
    d_short = segment_distance((x, y), VERTEX, SHORT_END)
    if d_long <= LONG_GREEN or d_short <= SHORT_GREEN:
        return PALETTE[GREEN]
    if d_long <= LONG_GREEN + RIM or d_short <= SHORT_GREEN + RIM:
        return PALETTE[OUTLINE]
    return None


def draw_2x():
    """RGBA rows: the tick antialiased over see-through; pixels the tick does
    not touch are the designed silver, which the button makes see-through."""
    rows = supersample(colour_at, W, H, 2, 6)
    for row in rows:
        for x, px in enumerate(row):
            if px[3] == 0:
                row[x] = PALETTE[BACK] + (255,)
            assert px[3] in (0, 255) or px[:3] != PALETTE[BACK]
    return rows


def main():
    rows = draw_2x()
    if "--show" in sys.argv:
        for row in rows:
            print("".join("." if px[:3] == PALETTE[BACK] and px[3] == 255 else
                          ("g" if px[1] > 0x80 else "#") if px[3] == 255 else "+" for px in row))
        return
    resources = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "zeldlgs", "resources")
    designed = bmp()
    for form in ("TZELImageViewForm.zfm", "TZELMemoViewForm.zfm"):
        if read_data(os.path.join(resources, form), "Glyph.Data") != designed:
            sys.exit(form + ": its speed button glyph is not the designed tick; the 2x drawing would not pair")
    with open(os.path.join(resources, "check-glyph.bmp"), "wb") as f:
        f.write(designed)
    with open(os.path.join(resources, "check-glyph@2x.png"), "wb") as f:
        f.write(png(rows))


if __name__ == "__main__":
    main()
