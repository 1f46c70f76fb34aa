"""What the drawing scripts beside it share: the 16 standard colours, the
BMP and PNG files they write, and sampling a picture drawn from shapes.
Standard library only."""
import math
import struct
import zlib

# The 16 standard colours, by index (R, G, B).
PALETTE16 = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]


def bmp4(img):
    """A 16-colour BMP file of rows of PALETTE16 indices, top row first."""
    w, h = len(img[0]), len(img)
    row_bytes = (w * 4 + 31) // 32 * 4
    pixels = bytearray()
    for row in reversed(img):  # bottom-up
        line = bytearray()
        for x in range(0, w, 2):
            line.append(row[x] << 4 | (row[x + 1] if x + 1 < w else 0))
        line.extend(b"\0" * (row_bytes - len(line)))
        pixels.extend(line)
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE16)
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 4, 0, len(pixels), 3780, 3780, 16, 0)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return header + info + palette + bytes(pixels)


def png(rows):
    """A PNG file of rows of (R, G, B) or (R, G, B, A) pixels, top row first."""
    h, w = len(rows), len(rows[0])
    channels = len(rows[0][0])
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in rows)
    chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    colour_type = 6 if channels == 4 else 2
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, colour_type, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def supersample(colour_at, w, h, scale, ss):
    """A picture of w x h design pixels drawn at `scale` device pixels per
    pixel: each device pixel averages ss x ss samples of colour_at(x, y), in
    design pixels. Where colour_at gives None the picture is see-through, and
    the pixels are (R, G, B, A), coverage in A; a picture that is never
    see-through gives (R, G, B)."""
    rows = []
    opaque = True
    for oy in range(h * scale):
        row = []
        for ox in range(w * scale):
            acc = [0, 0, 0]
            n = 0
            for sy in range(ss):
                for sx in range(ss):
                    c = colour_at((ox + (sx + 0.5) / ss) / scale, (oy + (sy + 0.5) / ss) / scale)
                    if c is not None:
                        n += 1
                        for i in range(3):
                            acc[i] += c[i]
            if n == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(int(round(v / n)) for v in acc) + (int(round(255 * n / (ss * ss))),))
            opaque = opaque and row[-1][3] == 255
        rows.append(row)
    return [[px[:3] for px in row] for row in rows] if opaque else rows


def segment_distance(p, a, b):
    """How far the point p lies from the line segment a-b."""
    (px, py), (ax, ay), (bx, by) = p, a, b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def c_array(name, data):
    """The bytes as a C++ array named name, 16 a line."""
    lines = ["inline constexpr unsigned char %s[] = {" % name]
    for i in range(0, len(data), 16):
        lines.append("    " + " ".join("0x%02x," % b for b in data[i:i + 16]))
    lines.append("};")
    return "\n".join(lines)
