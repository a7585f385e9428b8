#!/usr/bin/env python3
"""Draws Quillon's icons (a sheet of lines with a quill across it) as 16-colour
.ico files beside this script: quillon.ico (32x32 and 16x16) and small.ico
(16x16). Runs from any folder; the output is the same on every run."""
import os
import struct

# The standard 16-colour palette, as (r, g, b).
PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
           (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
           (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
BLACK, NAVY, GREY, SILVER, BLUE, TEAL, WHITE = 0, 4, 8, 7, 12, 6, 15
CLEAR = None


def draw(size):
    """Rows top-down of palette indices, CLEAR where transparent."""
    s = size / 32.0
    px = [[CLEAR] * size for _ in range(size)]
    left, right, top, bottom = round(5 * s), round(24 * s), round(2 * s), round(29 * s)
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            edge = x in (left, right) or y in (top, bottom)
            px[y][x] = GREY if edge else WHITE
    for line in range(6):
        y = round((8 + 4 * line) * s)
        if y < bottom - 1:
            for x in range(left + max(2, round(3 * s)), right - max(1, round(2 * s))):
                px[y][x] = BLUE if line % 2 == 0 else TEAL
    # The quill: a diagonal shaft from the lower left to the upper right,
    # with a vane on its upper side.
    for t in range(size * 4):
        f = t / (size * 4.0)
        x = round((3 + 26 * f) * s)
        y = round((29 - 27 * f) * s)
        if 0 <= x < size and 0 <= y < size:
            px[y][x] = BLACK
            if f > 0.35:
                for d in range(1, max(2, round(4 * s * (f - 0.25) * 2)) + 1):
                    if 0 <= y - d < size and 0 <= x - d // 2 < size and px[y - d][x - d // 2] != BLACK:
                        px[y - d][x - d // 2] = NAVY if d % 2 else SILVER
    return px


def image(size):
    px = draw(size)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in PALETTE)
    xor = b''
    mask = b''
    for row in reversed(px):
        nibbles = [0 if c is CLEAR else c for c in row]
        bits = bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, size, 2))
        xor += bits + b'\0' * (-len(bits) % 4)
        m = 0
        mbytes = b''
        for i, c in enumerate(row):
            m = (m << 1) | (1 if c is CLEAR else 0)
            if i % 8 == 7:
                mbytes += bytes([m])
                m = 0
        mask += mbytes + b'\0' * (-len(mbytes) % 4)
    return header + palette + xor + mask


def icon(sizes):
    images = [image(s) for s in sizes]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, data in zip(sizes, images):
        out += struct.pack('<BBBBHHII', s, s, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    return out + b''.join(images)


if __name__ == '__main__':
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, 'quillon.ico'), 'wb') as f:
        f.write(icon([32, 16]))
    with open(os.path.join(here, 'small.ico'), 'wb') as f:
        f.write(icon([16]))
