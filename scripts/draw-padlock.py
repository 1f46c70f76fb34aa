#!/usr/bin/env python3
"""Draws the padlock badge at the lower right of the password form's icon:
a 20 x 20 pixel, 24-bit bitmap (a 1254-byte BMP file), and writes it as the
Picture.Data of Image2 in zeldlgs/resources/TPasswordForm.zfm. The same
badge, drawn from its shapes at twice the size (40 x 40, antialiased), goes
to zeldlgs/resources/padlock@2x.png, and the 1x file beside it as
padlock.bmp: the package pairs the two, so screens with two device pixels
per pixel draw the sharp one.

The picture is drawn opaque, with no colour set aside as transparent: a
framed square tile that reads as a badge on a light and on a dark button
face alike, and over the application's icon.

Standard library only:
  python3 scripts/draw-padlock.py            rewrites the pictures
  python3 scripts/draw-padlock.py --show     prints the 1x pixels as characters
"""
import math
import os
import struct
import sys

from draw_shapes import png, supersample
from zfm_picture import write_picture

W = H = 20

FRAME = (0x14, 0x3C, 0x5A)       # the tile's dark outline
LIGHT_EDGE = (0x9C, 0xD2, 0xF2)  # its lit upper and left inner edge
DARK_EDGE = (0x1F, 0x5F, 0x8C)   # its shaded lower and right inner edge
TILE_TOP = (0x5A, 0xAE, 0xE6)    # the tile's fill, top to bottom
TILE_BOTTOM = (0x2C, 0x80, 0xBE)
STEEL = (0xE6, 0xEA, 0xEE)       # the shackle
STEEL_EDGE = (0x2A, 0x33, 0x3C)
GOLD = (0xF6, 0xB8, 0x3A)        # the lock's body
GOLD_LIGHT = (0xFC, 0xDC, 0x8A)
GOLD_EDGE = (0x5C, 0x3A, 0x06)
KEYHOLE = (0x30, 0x20, 0x06)

# The shackle above the body, row by row from row 2: O its outline, o steel.
SHACKLE = [
    "      OOOOOOOO      ",
    "     OooooooooO     ",
    "    OooOOOOOOooO    ",
    "    OooO    OooO    ",
    "    OooO    OooO    ",
    "    OooO    OooO    ",
    "    OooO    OooO    ",
]
BODY = (3, 9, 16, 17)  # x0, y0, x1, y1 of the body, inclusive
CX = 10.0  # the lock's vertical axis, between the two middle columns


def shackle(x, y):
    row = y - 2
    return SHACKLE[row][x] if 0 <= row < len(SHACKLE) else " "


def in_body(x, y):
    return BODY[0] <= x <= BODY[2] and BODY[1] <= y <= BODY[3]


def in_keyhole(x, y):
    # A round head two rows high, then a slot down to the body's lower part.
    half = {11: 1, 12: 2, 13: 2, 14: 1, 15: 1}.get(y, 0)
    return half > 0 and CX - half <= x + 0.5 <= CX + half


def edge(inside, x, y):
    return any(not inside(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def draw():
    img = [[mix(TILE_TOP, TILE_BOTTOM, y / (H - 1)) for _ in range(W)] for y in range(H)]
    for y in range(H):
        for x in range(W):
            if x in (0, W - 1) or y in (0, H - 1):
                img[y][x] = FRAME
            elif x == 1 or y == 1:
                img[y][x] = LIGHT_EDGE
            elif x == W - 2 or y == H - 2:
                img[y][x] = DARK_EDGE
    for y in range(2, H - 2):
        for x in range(2, W - 2):
            if in_body(x, y):
                if edge(in_body, x, y):
                    img[y][x] = GOLD_EDGE
                elif in_keyhole(x, y):
                    img[y][x] = KEYHOLE
                elif y == BODY[1] + 1 or x == BODY[0] + 1:
                    img[y][x] = GOLD_LIGHT
                else:
                    img[y][x] = GOLD
            elif shackle(x, y) != " ":
                img[y][x] = STEEL_EDGE if shackle(x, y) == "O" else STEEL
    return img


def bmp(img):
    row_bytes = (W * 3 + 3) // 4 * 4
    pixels = bytearray()
    for y in range(H - 1, -1, -1):  # bottom-up, blue first
        line = bytearray()
        for r, g, b in img[y]:
            line += bytes((b, g, r))
        line.extend(b"\0" * (row_bytes - len(line)))
        pixels.extend(line)
    offset = 14 + 40
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(pixels), 4883, 4883, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    data = header + info + bytes(pixels)
    assert len(data) == 1254, len(data)
    return data


def colour_at(x, y):
    """The badge from its shapes, in units of the 20-pixel design."""
    # The tile: a thin dark outline, lit and shaded inner edges, the fill.
    if x < 0.5 or y < 0.5 or x > W - 0.5 or y > H - 0.5:
        return FRAME
    if x < 1.0 or y < 1.0:
        return LIGHT_EDGE
    if x > W - 1.0 or y > H - 1.0:
        return DARK_EDGE
    c = mix(TILE_TOP, TILE_BOTTOM, y / H)
    # The shackle: a half ring over two legs, outlined on both sides.
    cx, top, r_out, r_in, line = CX, 7.5, 5.7, 2.3, 0.55
    if y <= top:
        d = math.hypot(x - cx, y - top)
    elif y <= BODY[1] + 0.5:
        d = r_in + (r_out - r_in) / 2 + abs(abs(x - cx) - (r_in + r_out) / 2)
    else:
        d = None
    if d is not None and r_in <= d <= r_out:
        c = STEEL_EDGE if d < r_in + line or d > r_out - line else STEEL
    # The body: a block with slightly rounded corners, lit along the top
    # and left, with a keyhole of a round head over a narrowing slot.
    x0, y0, x1, y1, rr = BODY[0], BODY[1], BODY[2] + 1, BODY[3] + 1, 0.7
    qx, qy = min(max(x, x0 + rr), x1 - rr), min(max(y, y0 + rr), y1 - rr)
    if x0 <= x <= x1 and y0 <= y <= y1 and (x - qx) ** 2 + (y - qy) ** 2 <= rr * rr:
        inset = min(x - x0, y - y0, x1 - x, y1 - y)
        if inset < 0.6:
            c = GOLD_EDGE
        elif y < y0 + 1.4 or x < x0 + 1.4:
            c = GOLD_LIGHT
        else:
            c = GOLD
        if math.hypot(x - cx, y - 12.6) <= 1.4 or (12.6 <= y <= 15.9 and abs(x - cx) <= 0.5 + (y - 12.6) * 0.15):
            c = KEYHOLE
    return c


def draw_2x(scale=2, ss=4):
    return supersample(colour_at, W, H, scale, ss)



def main():
    img = draw()
    if "--show" in sys.argv:
        names = {FRAME: "#", LIGHT_EDGE: "'", DARK_EDGE: ",", STEEL: "o", STEEL_EDGE: "O",
                 GOLD: "g", GOLD_LIGHT: "G", GOLD_EDGE: "%", KEYHOLE: "k"}
        for row in img:
            print("".join(names.get(c, ".") for c in row))
        return
    resources = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "zeldlgs", "resources")
    with open(os.path.join(resources, "padlock.bmp"), "wb") as f:
        f.write(bmp(img))
    with open(os.path.join(resources, "padlock@2x.png"), "wb") as f:
        f.write(png(draw_2x()))
    write_picture(os.path.join(resources, "TPasswordForm.zfm"), bmp(img), "object Image2: TImage")


if __name__ == "__main__":
    main()
