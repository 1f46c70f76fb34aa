#!/usr/bin/env python3
"""Draws the light bulb in the top band of the tip window: a 40 x 43 pixel,
16-colour bitmap (a 978-byte BMP file), and writes it as the Picture.Data of
Image1 in zeldlgs/resources/TTipDialog.zfm. The same bulb, drawn from its
shapes at twice the size (80 x 86, antialiased, on white), goes to
zeldlgs/resources/tip-bulb@2x.png, and the 1x file beside it as
tip-bulb.bmp: the package pairs the two, so screens with two device pixels
per pixel draw the sharp one.

Standard library only:
  python3 scripts/draw-tip-bulb.py            rewrites the picture in the .zfm
  python3 scripts/draw-tip-bulb.py --show     prints the pixels as characters
"""
import os
import sys

from draw_shapes import PALETTE16 as PALETTE, bmp4, png, supersample
from zfm_picture import write_picture

W, H = 40, 43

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
    data = bmp4(img)
    assert len(data) == 978, len(data)
    return data


def draw_2x(scale=2, ss=4):
    """The bulb from its shapes, in 1x units, sampled ss x ss per output pixel."""
    import math
    rgb = lambda i: PALETTE[i]

    def colour_at(x, y):
        # Later shapes paint over earlier ones, as in draw().
        c = rgb(WHITE)
        # Rays: short strokes pointing away from the globe.
        for (xa, ya, xb, yb) in [(19.9, 0.2, 19.9, 1.9), (2.2, 15.0, 4.8, 15.0), (35.2, 15.0, 37.8, 15.0),
                                 (5.3, 2.3, 7.7, 4.7), (34.7, 2.3, 32.3, 4.7), (5.3, 27.7, 7.7, 25.3),
                                 (34.7, 27.7, 32.3, 25.3)]:
            dx, dy = xb - xa, yb - ya
            t = max(0.0, min(1.0, ((x - xa) * dx + (y - ya) * dy) / (dx * dx + dy * dy)))
            if math.hypot(x - (xa + t * dx), y - (ya + t * dy)) <= 0.9:
                c = rgb(OLIVE)

        def glass(px, py):
            if (px - CX) ** 2 + (py - CY) ** 2 <= R * R:
                return True
            if 22 <= py <= 29:
                half = 7.0 - (py - 22) * (2.0 / 6.0)
                return abs(px - CX) <= half
            return False
        if glass(x, y):
            inner = glass(x + 0.9, y) and glass(x - 0.9, y) and glass(x, y + 0.9) and glass(x, y - 0.9)
            c = rgb(YELLOW) if inner else rgb(BLACK)
            # The highlight: an arc on the upper left of the globe.
            d = math.hypot(x - CX, y - CY)
            ang = math.degrees(math.atan2(y - CY, x - CX))
            if 6.2 <= d <= 7.6 and -150 <= ang <= -95:
                c = rgb(WHITE)
        # The filament posts and the zigzag.
        if 18 <= y <= 28 and (17.1 <= x <= 17.9 or 22.1 <= x <= 22.9):
            c = rgb(GREY)
        zig = [(17.5, 17.5), (18.5, 15.2), (19.5, 17.5), (20.5, 15.2), (21.5, 17.5), (22.5, 17.5)]
        for (xa, ya), (xb, yb) in zip(zig, zig[1:]):
            dx, dy = xb - xa, yb - ya
            t = max(0.0, min(1.0, ((x - xa) * dx + (y - ya) * dy) / (dx * dx + dy * dy)))
            if math.hypot(x - (xa + t * dx), y - (ya + t * dy)) <= 0.45:
                c = rgb(RED)
        # The screw base: bands with an outline, then the contact.
        if 29 <= y < 38 and 14 <= x < 26:
            if x < 14.8 or x >= 25.2 or y >= 37.2:
                c = rgb(BLACK)
            else:
                c = rgb(GREY) if int((y - 29) * 2) % 4 < 2 else rgb(SILVER)
                if int((y - 29) * 2) % 2 == 1 and abs(((y - 29) * 2) % 1 - 0.5) < 0.25:
                    c = rgb(BLACK)  # the thread between the bands
        if 38 <= y < 40 and 17 <= x < 23:
            c = rgb(BLACK) if (y >= 39.3 or x < 17.7 or x >= 22.3) else rgb(GREY)
        return c

    return supersample(colour_at, W, H, scale, ss)



def main():
    img = draw()
    if "--show" in sys.argv:
        chars = "#m.o..-:=R..Y...  "
        for row in img:
            print("".join(" " if c == WHITE else chars[c] for c in row))
        return
    resources = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "zeldlgs", "resources")
    with open(os.path.join(resources, "tip-bulb.bmp"), "wb") as f:
        f.write(bmp(img))
    with open(os.path.join(resources, "tip-bulb@2x.png"), "wb") as f:
        f.write(png(draw_2x()))
    write_picture(os.path.join(resources, "TTipDialog.zfm"), bmp(img))


if __name__ == "__main__":
    main()
