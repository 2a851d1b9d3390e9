#!/usr/bin/python3
"""Draws the window icon: a round badge with a speech bubble, 256 x 256 RGBA, written as PNG."""
import math
import struct
import sys
import zlib

SIZE = 256


def coverage(d):
    # Distance to an edge (negative inside) to anti-aliased coverage.
    return max(0.0, min(1.0, 0.5 - d))


def pixel(x, y):
    cx = cy = SIZE / 2
    px, py = x + 0.5, y + 0.5
    disc = math.hypot(px - cx, py - cy) - 120
    a = coverage(disc)
    if a == 0:
        return (0, 0, 0, 0)
    # Background: violet to blue from top to bottom.
    t = py / SIZE
    r, g, b = 124 * (1 - t) + 78 * t, 92 * (1 - t) + 120 * t, 230 * (1 - t) + 235 * t
    # The bubble: a rounded box with a tail at the lower left.
    bx0, by0, bx1, by1, rad = 62, 70, 194, 160, 30
    qx = max(bx0 + rad - px, 0, px - (bx1 - rad))
    qy = max(by0 + rad - py, 0, py - (by1 - rad))
    box = math.hypot(qx, qy) - rad
    tail = max(px - 110, 150 - py, (py - 150) - (110 - px) * 0.9, 84 - px)
    w = max(coverage(box), coverage(tail))
    r, g, b = r + (255 - r) * w, g + (255 - g) * w, b + (255 - b) * w
    # Three dots inside the bubble.
    for dx in (96, 128, 160):
        d = coverage(math.hypot(px - dx, py - 115) - 11)
        r, g, b = r + (100 - r) * d, g + (96 - g) * d, b + (200 - b) * d
    return (round(r), round(g), round(b), round(255 * a))


def main(path):
    rows = bytearray()
    for y in range(SIZE):
        rows.append(0)
        for x in range(SIZE):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main(sys.argv[1])
