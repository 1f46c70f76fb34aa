#!/usr/bin/env python3
"""Draws the padlock badge at the lower right of the password form's icon:
a 20 x 20 pixel, 24-bit bitmap (a 1254-byte BMP file), and writes it as the
Picture.Data of Image2 in zeldlgs/resources/TPasswordForm.zfm.

The picture is drawn opaque, with no colour set aside as transparent: a
framed square tile that reads as a badge on a light and on a dark button
face alike, and over the application's icon.

Standard library only:
  python3 scripts/draw-padlock.py            rewrites the picture in the .zfm
  python3 scripts/draw-padlock.py --show     prints the pixels as characters
"""
import os
import struct
import sys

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


def main():
    img = draw()
    if "--show" in sys.argv:
        names = {FRAME: "#", LIGHT_EDGE: "'", DARK_EDGE: ",", STEEL: "o", STEEL_EDGE: "O",
                 GOLD: "g", GOLD_LIGHT: "G", GOLD_EDGE: "%", KEYHOLE: "k"}
        for row in img:
            print("".join(names.get(c, ".") for c in row))
        return
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "zeldlgs", "resources", "TPasswordForm.zfm")
    write_picture(path, bmp(img), "object Image2: TImage")


if __name__ == "__main__":
    main()
