"""Writes a drawn bitmap into a form file as the Picture.Data of one of its
images, in the form-file spelling: the graphic's class name, then its
bytes, in hex, 64 digits a line; and reads the bytes of a form file's binary
property. Used by the drawing scripts beside it."""
import re


def data_block(data, indent):
    payload = bytes([len(b"TBitmap")]) + b"TBitmap" + data
    text = payload.hex().upper()
    lines = [text[i:i + 64] for i in range(0, len(text), 64)]
    return [indent + "  " + line for line in lines[:-1]] + [indent + "  " + lines[-1] + "}"]


def write_picture(path, data, owner=None):
    """Replaces the Picture.Data of the object declared by the line `owner`
    (the file's first picture when None) with the bytes of a BMP file."""
    with open(path) as f:
        lines = f.read().split("\n")
    first = 0 if owner is None else next(i for i, l in enumerate(lines) if l.strip() == owner)
    start = next(i for i in range(first, len(lines)) if lines[i].strip() == "Picture.Data = {")
    end = next(i for i in range(start + 1, len(lines)) if lines[i].rstrip().endswith("}"))
    indent = lines[start][: len(lines[start]) - len(lines[start].lstrip())]
    lines[start + 1:end + 1] = data_block(data, indent)
    with open(path, "w") as f:
        f.write("\n".join(lines))


def read_data(path, prop):
    """The bytes of the first `prop = {...}` block (Glyph.Data, Icon.Data) of a form file."""
    with open(path) as f:
        text = f.read()
    block = re.search(re.escape(prop) + r" = \{([0-9A-Fa-f\s]*)\}", text)
    if block is None:
        raise SystemExit(path + ": no " + prop)
    return bytes.fromhex("".join(block.group(1).split()))
