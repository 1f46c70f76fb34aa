#!/usr/bin/env python3
"""Draws the light bulb in the top band of the tip window: a 40 x 43 pixel,
16-colour bitmap (a 978-byte BMP file), and writes it as the Picture.Data of
Image1 in zeldlgs/resources/TTipDialog.zfm.

Standard library only:
  python3 scripts/draw-tip-bulb.py            rewrites the picture in the .zfm
  python3 scripts/draw-tip-bulb.py --show     prints the pixels as characters
"""
import os
import struct
import sys

from zfm_picture import write_picture

W, H = 40, 43

# The 16 standard colours, by index.
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, MAROON, OLIVE, SILVER, GREY, RED, YELLOW, WHITE = 0, 1, 3, 7, 8, 9, 11, 15

CX, CY, R = 19.5, 14.5, 11.0  # the glass globe


def inside_glass(x, y):
    px, py = x + 0.5, y + 0.5
    if (px - CX) ** 2 + (py - CY) ** 2 <= R * R:
        return True
    # The neck narrows from the globe down to the screw base.
    if 22 <= y <= 28:
        half = 7.0 - (y - 22) * (2.0 / 6.0)
        return abs(px - CX) <= half
    return False


def draw():
    img = [[WHITE] * W for _ in range(H)]
    # Rays around the globe.
    rays = [
        [(19, 0), (20, 0), (19, 1), (20, 1)],
        [(2, 14), (3, 14), (4, 14), (2, 15), (3, 15), (4, 15)],
        [(35, 14), (36, 14), (37, 14), (35, 15), (36, 15), (37, 15)],
        [(5, 2), (6, 3), (7, 4)],
        [(34, 2), (33, 3), (32, 4)],
        [(5, 27), (6, 26), (7, 25)],
        [(34, 27), (33, 26), (32, 25)],
    ]
    for ray in rays:
        for x, y in ray:
            img[y][x] = OLIVE
    # The glass, outlined where a neighbour lies outside.
    for y in range(H):
        for x in range(W):
            if not inside_glass(x, y):
                continue
            edge = any(
                not (0 <= x + dx < W and 0 <= y + dy < H) or not inside_glass(x + dx, y + dy)
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))
            )
            img[y][x] = BLACK if edge else YELLOW
    # A highlight on the upper left of the globe.
    for x, y in [(13, 8), (12, 9), (12, 10), (11, 11), (11, 12), (14, 7), (15, 6), (16, 6)]:
        img[y][x] = WHITE
    # The filament: two posts and a zigzag between them.
    for y in range(18, 28):
        img[y][17] = GREY
        img[y][22] = GREY
    for x, y in [(17, 17), (18, 16), (19, 17), (20, 16), (21, 17), (22, 17), (18, 15), (20, 15)]:
        img[y][x] = RED
    for x, y in [(19, 14), (18, 14), (20, 14), (21, 15)]:
        img[y][x] = MAROON
    # The screw base: grey and silver bands, then the contact.
    for y in range(29, 37):
        band = GREY if y % 2 else SILVER
        for x in range(14, 26):
            img[y][x] = BLACK if x in (14, 25) else band
    for x in range(14, 26):
        img[37][x] = BLACK
    for y in (38, 39):
        for x in range(17, 23):
            img[y][x] = BLACK if y == 39 or x in (17, 22) else GREY
    return img


def bmp(img):
    row_bytes = (W * 4 + 31) // 32 * 4
    pixels = bytearray()
    for y in range(H - 1, -1, -1):  # bottom-up
        row = img[y]
        line = bytearray()
        for x in range(0, W, 2):
            hi = row[x]
            lo = row[x + 1] if x + 1 < W else 0
            line.append(hi << 4 | lo)
        line.extend(b"\0" * (row_bytes - len(line)))
        pixels.extend(line)
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 4, 0, len(pixels), 3780, 3780, 16, 0)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    data = header + info + palette + bytes(pixels)
    assert len(data) == 978, len(data)
    return data


def main():
    img = draw()
    if "--show" in sys.argv:
        chars = "#m.o..-:=R..Y...  "
        for row in img:
            print("".join(" " if c == WHITE else chars[c] for c in row))
        return
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "zeldlgs", "resources", "TTipDialog.zfm")
    write_picture(path, bmp(img))


if __name__ == "__main__":
    main()
