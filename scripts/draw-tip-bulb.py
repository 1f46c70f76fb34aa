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
import struct
import sys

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


def draw_2x(scale=2, ss=4):
    """The bulb from its shapes, in 1x units, sampled ss x ss per output pixel."""
    import math
    n_w, n_h = W * scale, H * scale
    rgb = lambda i: PALETTE[i]
    out = []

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

    for oy in range(n_h):
        row = []
        for ox in range(n_w):
            acc = [0, 0, 0]
            for sy in range(ss):
                for sx in range(ss):
                    c = colour_at((ox + (sx + 0.5) / ss) / scale, (oy + (sy + 0.5) / ss) / scale)
                    acc[0] += c[0]; acc[1] += c[1]; acc[2] += c[2]
            k = ss * ss
            row.append(tuple(int(round(v / k)) for v in acc))
        out.append(row)
    return out


def png(rows):
    import zlib
    h, w = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in rows)
    chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def data_block(data, indent):
    """The form-file spelling: the graphic's class name, then its bytes, in hex."""
    payload = bytes([len(b"TBitmap")]) + b"TBitmap" + data
    text = payload.hex().upper()
    lines = [text[i:i + 64] for i in range(0, len(text), 64)]
    return [indent + "  " + line for line in lines[:-1]] + [indent + "  " + lines[-1] + "}"]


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
    path = os.path.join(resources, "TTipDialog.zfm")
    with open(path) as f:
        lines = f.read().split("\n")
    start = next(i for i, l in enumerate(lines) if l.strip() == "Picture.Data = {")
    end = next(i for i in range(start + 1, len(lines)) if lines[i].rstrip().endswith("}"))
    indent = lines[start][: len(lines[start]) - len(lines[start].lstrip())]
    lines[start + 1:end + 1] = data_block(bmp(img), indent)
    with open(path, "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
