#!/usr/bin/env python3
"""Draws drovik.ico: a falling obstacle (white disc, light blue rim) over the player's mark on the
black playfield. 16 and 32 pixels in the standard 16-colour palette, 48 in true colour and 256 as
PNG, which is what Windows picks from for the window, the task bar and Explorer.

Run it from anywhere; it rewrites drovik.ico beside itself."""
import os
import struct
import zlib

# The standard 16-colour palette, as (red, green, blue).
PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
           (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
           (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
BLACK, WHITE, LIGHT_BLUE, LIGHT_MAGENTA = (0, 0, 0), (255, 255, 255), (0, 0, 255), (255, 0, 255)


def disc(pixels, size, cx, cy, radius, rim):
    """A white disc with a one-unit rim, as the game draws obstacles and marks."""
    rim_width = max(1.0, size / 24)
    for y in range(size):
        for x in range(size):
            d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
            if d <= radius:
                pixels[y][x] = rim if d > radius - rim_width else WHITE


def picture(size):
    pixels = [[BLACK] * size for _ in range(size)]
    disc(pixels, size, size * 0.60, size * 0.36, size * 0.30, LIGHT_BLUE)
    disc(pixels, size, size * 0.28, size * 0.78, size * 0.15, LIGHT_MAGENTA)
    return pixels


def and_mask(size):
    row = ((size + 31) // 32) * 4
    return bytes(row * size)  # every pixel opaque


def bmp_4bit(size):
    pixels = picture(size)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in PALETTE)
    row_bytes = ((size * 4 + 31) // 32) * 4
    rows = b''
    for y in reversed(range(size)):
        indices = [PALETTE.index(p) for p in pixels[y]]
        packed = bytes((indices[i] << 4) | indices[i + 1] for i in range(0, size, 2))
        rows += packed.ljust(row_bytes, b'\0')
    return header + palette + rows + and_mask(size), 16, 4


def bmp_32bit(size):
    pixels = picture(size)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = b''.join(
        struct.pack('<BBBB', b, g, r, 255) for y in reversed(range(size)) for r, g, b in pixels[y])
    return header + rows + and_mask(size), 0, 32


def png(size):
    pixels = picture(size)
    raw = b''.join(b'\0' + bytes(c for r, g, b in row for c in (r, g, b, 255)) for row in pixels)

    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data +
                struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF))

    ihdr = struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)
    data = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + chunk(b'IDAT', zlib.compress(raw, 9)) +
            chunk(b'IEND', b''))
    return data, 0, 32


def main():
    images = [(16, bmp_4bit(16)), (32, bmp_4bit(32)), (48, bmp_32bit(48)), (256, png(256))]
    directory = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b'', b''
    for size, (data, colours, bits) in images:
        entries += struct.pack('<BBBBHHII', size % 256, size % 256, colours, 0, 1, bits, len(data),
                               offset)
        blobs += data
        offset += len(data)
    target = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'drovik.ico')
    with open(target, 'wb') as out:
        out.write(directory + entries + blobs)


if __name__ == '__main__':
    main()
