#!/usr/bin/env python3
"""Draws the padlock of the password form at twice its size. The designed
picture is the 20 x 20, 24-bit bitmap in Image2's Picture.Data of
zeldlgs/resources/TPasswordForm.zfm (magenta is its transparent colour); this
script copies it to zeldlgs/resources/padlock.bmp and draws the same padlock
from its shapes at 40 x 40 (antialiased, see-through background) into
padlock@2x.png. The package pairs the two, so screens with two device pixels
per pixel draw the sharp one.

Standard library only:  python3 scripts/draw-padlock.py
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.join(HERE, "..", "zeldlgs", "resources")

STEEL_DARK = (96, 96, 104, 255)
STEEL_LIGHT = (176, 176, 184, 255)
GOLD = (232, 176, 32, 255)
GOLD_LIGHT = (252, 222, 120, 255)
GOLD_DARK = (150, 100, 10, 255)
KEYHOLE = (40, 24, 8, 255)
CLEAR = (0, 0, 0, 0)


def designed_bitmap():
    with open(os.path.join(RESOURCES, "TPasswordForm.zfm")) as f:
        lines = f.read().split("\n")
    start = next(i for i, l in enumerate(lines) if l.strip() == "object Image2: TImage")
    start = next(i for i in range(start, len(lines)) if lines[i].strip() == "Picture.Data = {")
    text = ""
    for line in lines[start + 1:]:
        text += line.strip().rstrip("}")
        if line.rstrip().endswith("}"):
            break
    data = bytes.fromhex(text)
    return data[1 + data[0]:]  # after the class name


def colour_at(x, y):
    """The padlock in units of the 20-pixel design."""
    c = CLEAR
    # The shackle: a half ring over two legs, dark outside, light inside.
    cx, top, r = 10.0, 6.0, 3.6
    if y <= top:
        d = math.hypot(x - cx, y - top)
    elif y <= 9.5:
        d = min(abs(x - (cx - r)), abs(x - (cx + r))) + r
    else:
        d = None
    if d is not None:
        if r - 0.4 <= d <= r + 0.55:
            c = STEEL_LIGHT
        elif r + 0.55 < d <= r + 1.4 or r - 1.2 <= d < r - 0.4:
            c = STEEL_DARK
    # The body: a rounded block, lit along the top and left, shaded below.
    x0, y0, x1, y1, rr = 2.0, 9.0, 18.0, 19.0, 0.8
    qx = min(max(x, x0 + rr), x1 - rr)
    qy = min(max(y, y0 + rr), y1 - rr)
    if x0 <= x < x1 and y0 <= y < y1 and (x - qx) ** 2 + (y - qy) ** 2 <= rr * rr:
        if y < y0 + 0.9 or x < x0 + 0.9:
            c = GOLD_LIGHT
        elif y > y1 - 0.9 or x > x1 - 0.9:
            c = GOLD_DARK
        else:
            c = GOLD
        # The keyhole: a round hole over a narrowing slot.
        if math.hypot(x - 10.0, y - 13.3) <= 1.35 or (13.3 <= y <= 16.8 and abs(x - 10.0) <= 0.55 + (y - 13.3) * 0.1):
            c = KEYHOLE
    return c


def draw_2x(scale=2, ss=4):
    size = 20 * scale
    rows = []
    for oy in range(size):
        row = []
        for ox in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(ss):
                for sx in range(ss):
                    r, g, b, a = colour_at((ox + (sx + 0.5) / ss) / scale, (oy + (sy + 0.5) / ss) / scale)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            if acc[3] == 0:
                row.append(CLEAR)
            else:
                row.append((int(acc[0] / acc[3]), int(acc[1] / acc[3]), int(acc[2] / acc[3]),
                            int(round(acc[3] / (ss * ss)))))
        rows.append(row)
    return rows


def png(rows):
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in rows)
    chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    with open(os.path.join(RESOURCES, "padlock.bmp"), "wb") as f:
        f.write(designed_bitmap())
    with open(os.path.join(RESOURCES, "padlock@2x.png"), "wb") as f:
        f.write(png(draw_2x()))


if __name__ == "__main__":
    main()
