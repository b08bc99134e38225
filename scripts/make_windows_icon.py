#!/usr/bin/env python3
"""Writes the Windows program icon src/gui_win32/tavzip.ico.

The picture is the one the Qt window draws for its icon: a sky-blue folder
with a navy outline and a navy zip band down its middle, at 16, 32 and 48
pixels, each a 32-bit image with an alpha channel (edges smoothed by 4 x 4
sampling). Run it again after changing the picture; the build uses the file.
"""
import struct
import sys

SKY = (0xA6, 0xCA, 0xF0)
NAVY = (0x00, 0x00, 0x80)
FOLDER = [(0.06, 0.25), (0.38, 0.25), (0.46, 0.34), (0.94, 0.34), (0.94, 0.86), (0.06, 0.86)]


def inside(x, y, polygon):
    result = False
    for i, (x1, y1) in enumerate(polygon):
        x2, y2 = polygon[i - 1]
        if (y1 > y) != (y2 > y) and x < (x2 - x1) * (y - y1) / (y2 - y1) + x1:
            result = not result
    return result


def shrink(polygon, d):
    """The folder outline moved inwards by d (the shape is convex enough)."""
    cx = sum(p[0] for p in polygon) / len(polygon)
    cy = sum(p[1] for p in polygon) / len(polygon)
    return [(x + (d if x < cx else -d), y + (d if y < cy else -d)) for x, y in polygon]


def pixel(size, px, py):
    """RGBA of one pixel, averaged over 4 x 4 samples."""
    line = max(1.0, size / 32.0 + 0.5) / size
    inner = shrink(FOLDER, line)
    r = g = b = a = 0.0
    for sy in range(4):
        for sx in range(4):
            x = (px + (sx + 0.5) / 4) / size
            y = (py + (sy + 0.5) / 4) / size
            if not inside(x, y, FOLDER):
                continue
            band = 0.45 <= x < 0.55 and 0.34 <= y < 0.86
            colour = NAVY if band or not inside(x, y, inner) else SKY
            r += colour[0]
            g += colour[1]
            b += colour[2]
            a += 255
    n = 16
    if a == 0:
        return (0, 0, 0, 0)
    cover = a / 255
    return (round(r / cover), round(g / cover), round(b / cover), round(a / n))


def image(size):
    rows = []
    for py in reversed(range(size)):  # bottom-up
        row = b""
        for px in range(size):
            r, g, b, a = pixel(size, px, py)
            row += bytes((b, g, r, a))
        rows.append(row)
    mask_stride = ((size + 31) // 32) * 4
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    return header + b"".join(rows) + bytes(mask_stride * size)


def main(path):
    sizes = [16, 32, 48]
    images = [image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "src/gui_win32/tavzip.ico")
