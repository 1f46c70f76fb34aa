#!/usr/bin/env python3
"""Draws the palette images of the package's components: one 24 x 24 PNG
with at most 256 colours per component class, named after the class in
capitals (TZELPASSWORDDLG.png), into zeldlgs/resources/, and the same shapes
at twice the size (48 x 48, TZELPASSWORDDLG@2x.png) for screens with two
device pixels per pixel. The gallery shows
them beside each component and the design-time palette uses the same files.

Standard library only:  python3 apps/gallery/draw-palette-images.py [OUTDIR]
"""
import math
import os
import struct
import sys
import zlib

SIZE = 24
SS = 4  # supersampling factor for smooth edges


class Canvas:
    """An RGBA canvas drawn at SS times the final size (times scale), in
    units of the 24-pixel design."""

    def __init__(self, scale=1):
        self.scale = scale
        self.ss = SS * scale  # subpixels per design unit
        self.n = SIZE * self.ss
        self.px = [[(0, 0, 0, 0)] * self.n for _ in range(self.n)]

    def _blend(self, x, y, c):
        if not (0 <= x < self.n and 0 <= y < self.n):
            return
        r, g, b, a = c
        if a == 255:
            self.px[y][x] = c
            return
        dr, dg, db, da = self.px[y][x]
        fa = a / 255.0
        oa = fa + (da / 255.0) * (1 - fa)
        if oa <= 0:
            return
        mix = lambda s, d: int(round((s * fa + d * (da / 255.0) * (1 - fa)) / oa))
        self.px[y][x] = (mix(r, dr), mix(g, dg), mix(b, db), int(round(oa * 255)))

    def fill(self, inside, c, box=(0, 0, SIZE, SIZE)):
        """Paints every subpixel whose centre satisfies inside(x, y)."""
        x0, y0, x1, y1 = (max(0, int(math.floor(v * self.ss))) for v in box)
        for sy in range(y0, min(self.n, y1 + 1)):
            for sx in range(x0, min(self.n, x1 + 1)):
                if inside((sx + 0.5) / self.ss, (sy + 0.5) / self.ss):
                    self._blend(sx, sy, c)

    def rect(self, x0, y0, x1, y1, c):
        self.fill(lambda x, y: x0 <= x < x1 and y0 <= y < y1, c, (x0, y0, x1, y1))

    def frame(self, x0, y0, x1, y1, c, w=1.0):
        self.fill(lambda x, y: x0 <= x < x1 and y0 <= y < y1 and not (
            x0 + w <= x < x1 - w and y0 + w <= y < y1 - w), c, (x0, y0, x1, y1))

    def rrect(self, x0, y0, x1, y1, r, c):
        def inside(x, y):
            if not (x0 <= x < x1 and y0 <= y < y1):
                return False
            cx = min(max(x, x0 + r), x1 - r)
            cy = min(max(y, y0 + r), y1 - r)
            return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
        self.fill(inside, c, (x0, y0, x1, y1))

    def ellipse(self, cx, cy, rx, ry, c):
        self.fill(lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1, c,
                  (cx - rx, cy - ry, cx + rx, cy + ry))

    def ring(self, cx, cy, r, w, c, start=0.0, end=360.0):
        def inside(x, y):
            d = math.hypot(x - cx, y - cy)
            if not (r - w / 2 <= d <= r + w / 2):
                return False
            ang = math.degrees(math.atan2(-(y - cy), x - cx)) % 360
            return start <= ang <= end
        self.fill(inside, c, (cx - r - w, cy - r - w, cx + r + w, cy + r + w))

    def line(self, xa, ya, xb, yb, w, c):
        dx, dy = xb - xa, yb - ya
        ll = dx * dx + dy * dy or 1e-9
        def inside(x, y):
            t = max(0.0, min(1.0, ((x - xa) * dx + (y - ya) * dy) / ll))
            return math.hypot(x - (xa + t * dx), y - (ya + t * dy)) <= w / 2
        self.fill(inside, c, (min(xa, xb) - w, min(ya, yb) - w, max(xa, xb) + w, max(ya, yb) + w))

    def polygon(self, pts, c):
        def inside(x, y):
            hit = False
            j = len(pts) - 1
            for i in range(len(pts)):
                (xi, yi), (xj, yj) = pts[i], pts[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    hit = not hit
                j = i
            return hit
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        self.fill(inside, c, (min(xs), min(ys), max(xs), max(ys)))

    def image(self):
        """Averages the subpixels into the final RGBA pixels (24 x 24 times scale)."""
        out = []
        for y in range(SIZE * self.scale):
            row = []
            for x in range(SIZE * self.scale):
                acc = [0.0, 0.0, 0.0, 0.0]
                for sy in range(SS):
                    for sx in range(SS):
                        r, g, b, a = self.px[y * SS + sy][x * SS + sx]
                        acc[0] += r * a
                        acc[1] += g * a
                        acc[2] += b * a
                        acc[3] += a
                n = SS * SS
                a = acc[3] / n
                if a < 8:
                    row.append((0, 0, 0, 0))
                else:
                    row.append((int(acc[0] / acc[3]), int(acc[1] / acc[3]), int(acc[2] / acc[3]),
                                min(255, int(round(a)))))
            out.append(row)
        return out


def quantize(pixels):
    """Maps the pixels onto at most 256 palette entries (RGBA)."""
    shift = 0
    while True:
        mask = (0xFF << shift) & 0xFF
        q = lambda p: (0, 0, 0, 0) if p[3] == 0 else tuple(v & mask for v in p)
        colours = sorted({q(p) for row in pixels for p in row})
        if len(colours) <= 256:
            index = {c: i for i, c in enumerate(colours)}
            return colours, [[index[q(p)] for p in row] for row in pixels]
        shift += 1


def write_png(path, pixels):
    palette, rows = quantize(pixels)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 3, 0, 0, 0))
    png += chunk(b"PLTE", b"".join(bytes(c[:3]) for c in palette))
    png += chunk(b"tRNS", bytes(c[3] for c in palette))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# ---- colours ----
INK = (40, 44, 52, 255)
WHITE = (255, 255, 255, 255)
PAPER = (250, 250, 246, 255)
FACE = (222, 224, 228, 255)
TITLE = (42, 93, 176, 255)
TITLE_DARK = (27, 60, 115, 255)
GOLD = (236, 178, 38, 255)
GOLD_DARK = (168, 116, 14, 255)
FOLDER = (244, 196, 72, 255)
FOLDER_DARK = (190, 138, 30, 255)
GREEN = (64, 160, 86, 255)
RED = (204, 62, 52, 255)
GREY = (128, 132, 140, 255)
LIGHT = (190, 194, 200, 255)
DB = (96, 132, 190, 255)
DB_TOP = (150, 180, 226, 255)
DB_DARK = (52, 78, 126, 255)
SKY = (120, 176, 232, 255)
HILL = (80, 160, 90, 255)


def window(c, x0, y0, x1, y1):
    """A small dialog window: frame, title bar, face."""
    c.rect(x0, y0, x1, y1, TITLE_DARK)
    c.rect(x0 + 1, y0 + 1, x1 - 1, y0 + 5, TITLE)
    c.rect(x0 + 1, y0 + 5, x1 - 1, y1 - 1, FACE)
    c.rect(x1 - 4, y0 + 2, x1 - 2, y0 + 4, WHITE)


def padlock(c, x, y, s=1.0):
    """A padlock whose body's top left corner is at x, y."""
    c.ring(x + 4 * s, y, 2.6 * s, 1.4 * s, GREY, 0, 180)
    c.rect(x + 1.4 * s - 0.7 * s, y, x + 1.4 * s + 0.7 * s, y + 1, GREY)
    c.rect(x + 6.6 * s - 0.7 * s, y, x + 6.6 * s + 0.7 * s, y + 1, GREY)
    c.rrect(x, y, x + 8 * s, y + 6.5 * s, 1, GOLD_DARK)
    c.rrect(x + 0.8, y + 0.8, x + 8 * s - 0.8, y + 6.5 * s - 0.8, 0.6, GOLD)
    c.ellipse(x + 4 * s, y + 2.6 * s, 1.0 * s, 1.0 * s, INK)
    c.rect(x + 3.6 * s, y + 2.6 * s, x + 4.4 * s, y + 4.8 * s, INK)


def cylinder(c, x0, y0, x1, y1):
    """A database drum."""
    rx = (x1 - x0) / 2
    cx = x0 + rx
    c.ellipse(cx, y1 - 2, rx, 2, DB_DARK)
    c.rect(x0, y0 + 2, x1, y1 - 2, DB)
    c.line(x0 + 1, y0 + 2 + (y1 - y0 - 4) / 2, x1 - 1, y0 + 2 + (y1 - y0 - 4) / 2, 0.6, DB_DARK)
    c.ellipse(cx, y0 + 2, rx, 2, DB_DARK)
    c.ellipse(cx, y0 + 2, rx - 0.7, 1.4, DB_TOP)


def text_lines(c, x0, y0, x1, n, gap=2.2, colour=INK):
    for i in range(n):
        y = y0 + i * gap
        end = x1 if i % 3 != 2 else x0 + (x1 - x0) * 0.6
        c.rect(x0, y, end, y + 0.9, colour)


def page(c, x0, y0, x1, y1, fold=4):
    c.polygon([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)], INK)
    c.polygon([(x0 + 1, y0 + 1), (x1 - fold - 0.4, y0 + 1), (x1 - 1, y0 + fold + 0.4), (x1 - 1, y1 - 1),
               (x0 + 1, y1 - 1)], PAPER)
    c.polygon([(x1 - fold, y0), (x1, y0 + fold), (x1 - fold, y0 + fold)], LIGHT)


def password_dlg(c):
    window(c, 1, 3, 23, 20)
    c.rect(3, 11, 21, 16, INK)
    c.rect(4, 12, 20, 15, WHITE)
    for i in range(4):
        c.ellipse(6.5 + i * 3.2, 13.5, 1.0, 1.0, INK)
    padlock(c, 14, 16.5, 0.9)


def query_access(c):
    # A key before a keypad-like code field.
    c.rrect(2, 3, 22, 11, 2, TITLE_DARK)
    c.rrect(3, 4, 21, 10, 1.5, WHITE)
    for i, x in enumerate((6, 10, 14, 18)):
        c.ellipse(x, 7, 1.1, 1.1, INK if i < 3 else LIGHT)
    c.ring(7, 17, 3.4, 1.8, GOLD_DARK)
    c.ring(7, 17, 3.4, 0.9, GOLD)
    c.line(10.2, 17, 21, 17, 2.0, GOLD_DARK)
    c.line(10.2, 17, 21, 17, 1.0, GOLD)
    c.rect(16, 17, 17.5, 20.5, GOLD_DARK)
    c.rect(19, 17, 20.5, 19.5, GOLD_DARK)


def folder_browser(c):
    c.polygon([(2, 6), (8, 6), (10, 8), (20, 8), (20, 19), (2, 19)], FOLDER_DARK)
    c.polygon([(3, 10), (21, 10), (19, 19), (2.5, 19)], FOLDER)
    c.ring(16, 15, 3.6, 1.6, INK)
    c.ellipse(16, 15, 2.8, 2.8, (200, 225, 250, 200))
    c.line(18.6, 17.6, 22.2, 21.2, 2.2, INK)


def page_setup(c):
    page(c, 4, 2, 20, 22)
    c.frame(7, 6, 17, 19, GREY, 0.6)
    text_lines(c, 8, 8, 16, 5)


def shell_about(c):
    c.ellipse(12, 12, 10, 10, TITLE_DARK)
    c.ellipse(12, 12, 9, 9, TITLE)
    c.ellipse(12, 7, 1.6, 1.6, WHITE)
    c.rect(10.6, 10, 13.4, 18, WHITE)
    c.rect(9.4, 10, 13.4, 11.2, WHITE)
    c.rect(9.4, 16.8, 14.6, 18, WHITE)


def tip_tricks(c):
    c.ellipse(12, 9, 6.5, 6.5, GOLD_DARK)
    c.ellipse(12, 9, 5.6, 5.6, (255, 226, 110, 255))
    c.ellipse(10, 7, 1.6, 1.6, (255, 248, 210, 255))
    c.polygon([(9, 14), (15, 14), (14.4, 17), (9.6, 17)], (255, 226, 110, 255))
    c.rect(9.4, 17, 14.6, 21, GREY)
    c.line(9.4, 18.3, 14.6, 18.3, 0.6, LIGHT)
    c.line(9.4, 19.8, 14.6, 19.8, 0.6, LIGHT)
    c.rect(10.6, 21, 13.4, 22.4, INK)


def text_file_view(c):
    page(c, 3, 2, 19, 22)
    text_lines(c, 6, 7, 16, 6)
    c.line(15, 21, 21.5, 14.5, 2.6, INK)
    c.line(15.4, 20.6, 21.1, 14.9, 1.4, GOLD)
    c.polygon([(13.6, 22.4), (14.4, 19.8), (16.2, 21.6)], INK)


def db_image_view(c):
    cylinder(c, 2, 2, 12, 13)
    c.rect(8, 10, 22, 21, INK)
    c.rect(9, 11, 21, 20, SKY)
    c.polygon([(9, 20), (13, 15), (16, 18), (18, 16), (21, 20)], HILL)
    c.ellipse(18.5, 13.2, 1.3, 1.3, GOLD)


def db_memo_view(c):
    cylinder(c, 2, 2, 12, 13)
    page(c, 9, 8, 22, 22, 3)
    text_lines(c, 11, 12, 20, 4)


def db_password_dlg(c):
    cylinder(c, 3, 2, 15, 14)
    window(c, 8, 11, 23, 22)
    c.rect(10, 16, 21, 20, INK)
    c.rect(10.8, 16.8, 20.2, 19.2, WHITE)
    for i in range(3):
        c.ellipse(12.8 + i * 3, 18, 0.9, 0.9, INK)


IMAGES = {
    "TZELPASSWORDDLG": password_dlg,
    "TZELFOLDERBROWSER": folder_browser,
    "TZELPAGESETUPDIALOG": page_setup,
    "TZELQUERYACCESS": query_access,
    "TZELSHELLABOUT": shell_about,
    "TZELTIPTRICKS": tip_tricks,
    "TZELTEXTFILEVIEW": text_file_view,
    "TZELDBIMAGEVIEW": db_image_view,
    "TZELDBMEMOVIEW": db_memo_view,
    "TZELDBPASSWORDDLG": db_password_dlg,
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "zeldlgs", "resources")
    os.makedirs(out, exist_ok=True)
    for name, draw in IMAGES.items():
        for scale, suffix in ((1, ""), (2, "@2x")):
            c = Canvas(scale)
            draw(c)
            path = os.path.join(out, name + suffix + ".png")
            write_png(path, c.image())
            print(os.path.normpath(path))


if __name__ == "__main__":
    main()
