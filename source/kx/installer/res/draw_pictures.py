#!/usr/bin/env python3
"""Draws the installer's product pictures into pictures/ beside this script.

The emblem is a tray with an arrow pointing down into it. The logos are the emblem in white on a
blue tile; the title bar's menu-button pictures are the emblem in dark ink on magenta (the top-left
pixel is the transparent colour, as for the toolkit's title-bar buttons); the icons are the tile
with round corners and an alpha channel. Run it again after a change and commit the pictures.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "pictures")
SAMPLES = 4  # sub-pixels per pixel edge for smooth edges

BLUE_TOP = (40, 110, 200)
BLUE_BOTTOM = (18, 62, 140)
WHITE = (255, 255, 255)
INK = (32, 32, 40)
MAGENTA = (255, 0, 255)


def emblem_cover(x, y):
    """Whether the point (unit square coordinates) lies on the emblem."""
    # The arrow: a shaft and a head, centred, pointing down.
    if 0.43 <= x <= 0.57 and 0.14 <= y <= 0.46:
        return True
    if 0.46 <= y <= 0.64 and abs(x - 0.5) <= (0.64 - y) * 1.1:
        return True
    # The tray: a U open at the top under the arrow.
    if 0.70 <= y <= 0.84 and 0.16 <= x <= 0.84:
        return True
    if 0.54 <= y <= 0.84 and (0.16 <= x <= 0.28 or 0.72 <= x <= 0.84):
        return True
    return False


def tile_cover(x, y, radius):
    """Whether the point lies in the unit tile with corners of the radius (0: square)."""
    if radius <= 0:
        return True
    cx = min(max(x, radius), 1 - radius)
    cy = min(max(y, radius), 1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def sample(width, height, inside):
    """The share of each pixel that `inside` covers, rows from the top."""
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            hits = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    hits += inside((px + (sx + 0.5) / SAMPLES) / width, (py + (sy + 0.5) / SAMPLES) / height)
            row.append(hits / (SAMPLES * SAMPLES))
        rows.append(row)
    return rows


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


def tile_pixels(size, radius):
    """RGBA rows: the emblem in white on the blue tile."""
    tile = sample(size, size, lambda x, y: tile_cover(x, y, radius))
    mark = sample(size, size, emblem_cover)
    rows = []
    for py in range(size):
        back = mix(BLUE_TOP, BLUE_BOTTOM, py / max(size - 1, 1))
        rows.append([mix(back, WHITE, mark[py][px]) + (round(255 * tile[py][px]),) for px in range(size)])
    return rows


def ink_pixels(width, height):
    """RGB rows: the emblem in dark ink on magenta, kept square in the middle of the picture."""
    side = min(width, height)
    left = (width - side) // 2
    top = (height - side) // 2
    mark = sample(side, side, emblem_cover)
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            x, y = px - left, py - top
            on = 0 <= x < side and 0 <= y < side and mark[y][x] >= 0.5
            row.append(INK if on else MAGENTA)
        rows.append(row)
    return rows


def bmp_bytes(rows):
    """A 24-bit bottom-up BMP file of RGB(A) rows (alpha dropped)."""
    height, width = len(rows), len(rows[0])
    stride = (width * 3 + 3) & ~3
    body = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for p in row:
            line += bytes((p[2], p[1], p[0]))
        body += line + bytes(stride - len(line))
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(header) + len(body), 0, 0, 14 + len(header)) + header + body


def ico_bytes(rows):
    """An icon file of one 32-bit picture with its alpha and a mask from it."""
    size = len(rows)
    colour = bytearray()
    for row in reversed(rows):
        for p in row:
            colour += bytes((p[2], p[1], p[0], p[3]))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for px, p in enumerate(row):
            if p[3] < 128:
                bits[px // 8] |= 0x80 >> (px % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    image = header + colour + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32,
                                                         len(image), 6 + 16)
    return directory + image


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as out:
        out.write(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    # Product logos: QVGA, VGA class (PPC and PPC Wide), IC.
    for picture_id, size in ((234, 32), (235, 64), (230, 48)):
        write("%d.bmp" % picture_id, bmp_bytes(tile_pixels(size, 0)))
    # The title bar's application-menu button, at the sizes of the toolkit's title-bar buttons:
    # QVGA 18 x 16, VGA class 36 x 32, IC 27 x 24.
    for picture_id, width, height in ((213, 18, 16), (214, 36, 32), (215, 27, 24)):
        write("%d.bmp" % picture_id, bmp_bytes(ink_pixels(width, height)))
    # The wizard's icon and the small one of the About box.
    write("190.ico", ico_bytes(tile_pixels(32, 0.2)))
    write("236.ico", ico_bytes(tile_pixels(16, 0.2)))


if __name__ == "__main__":
    main()
