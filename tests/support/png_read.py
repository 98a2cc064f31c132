"""Reads the PNGs the tests compare: the bench's shots, the server's stills,
the browser's canvases and screenshots."""
import struct
import zlib


def read_png(path_or_bytes):
    """Width, height and rows of RGB(A) tuples of an 8-bit, non-interlaced PNG."""
    data = path_or_bytes if isinstance(path_or_bytes, bytes) else open(path_or_bytes, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunk)
            assert depth == 8 and colour in (2, 6) and interlace == 0, "unexpected PNG layout"
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, channels, rows


def rgb_rows(png):
    """Rows of (r, g, b) tuples of a read PNG."""
    width, _height, channels, rows = png
    return [[tuple(line[x * channels:x * channels + 3]) for x in range(width)] for line in rows]


def differ_outside_texts(canvas, shot, texts):
    """The pixels (x, y) where a browser's canvas differs from the bench's
    shot of the same frame outside the boxes of the texts the browser wrote
    (widened by the few pixels a typeface's widths differ between the two)."""
    a, b = rgb_rows(canvas), rgb_rows(shot)
    boxes = [(t["x"] - 6, t["y"] - 2, t["x"] + t["width"] + 6, t["y"] + t["height"] + 2) for t in texts]
    inside = lambda x, y: any(x0 <= x < x1 and y0 <= y < y1 for x0, y0, x1, y1 in boxes)  # noqa: E731
    return [(x, y) for y in range(240) for x in range(320) if a[y][x] != b[y][x] and not inside(x, y)]
