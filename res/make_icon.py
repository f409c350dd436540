#!/usr/bin/env python3
"""Writes the application icon from its picture in icon.txt.

usage: make_icon.py icon.txt stempix.ico

The result is an icon file with one 32 x 32 image in 16 colours (4 bits a
pixel, the standard Windows palette) and a transparency mask.
"""
import struct
import sys

# The 16 standard Windows colours, as (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
COLOURS = {'K': 0, 'M': 1, 'S': 7, 'G': 8, 'R': 9, 'W': 15}
SIZE = 32


def read_picture(path):
    with open(path, encoding='ascii') as f:
        rows = [line.rstrip('\n') for line in f if not line.startswith('#')]
    if len(rows) != SIZE or any(len(row) != SIZE for row in rows):
        sys.exit(f'{path}: the picture must be {SIZE} rows of {SIZE} pixels')
    for row in rows:
        for pixel in row:
            if pixel != '.' and pixel not in COLOURS:
                sys.exit(f'{path}: unknown pixel {pixel!r}')
    return rows


def icon(rows):
    pixels = b''
    mask = b''
    for row in reversed(rows):  # bitmaps run from the bottom up
        indices = [COLOURS.get(p, 0) for p in row]
        pixels += bytes((indices[i] << 4) | indices[i + 1]
                        for i in range(0, SIZE, 2))
        bits = 0
        for p in row:
            bits = (bits << 1) | (p == '.')
        mask += bits.to_bytes(SIZE // 8, 'big')
    palette = b''.join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    header = struct.pack('<IiiHHIIiiII', 40, SIZE, 2 * SIZE, 1, 4, 0,
                         len(pixels) + len(mask), 0, 0, 16, 0)
    image = header + palette + pixels + mask
    directory = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', SIZE, SIZE, 16, 0, 1, 4, len(image),
                        len(directory) + 16)
    return directory + entry + image


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[2])
    data = icon(read_picture(sys.argv[1]))
    with open(sys.argv[2], 'wb') as f:
        f.write(data)


if __name__ == '__main__':
    main()
