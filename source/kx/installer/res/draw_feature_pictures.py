#!/usr/bin/env python3
"""Draws the pictures of the feature page into pictures/ beside this script.

The feature page's requirement icons by size class (QVGA 16, VGA class 32, IC 24 pixels): a globe with a green
arrow (needs the internet), a globe with a red cross (update server unreachable) and a shield (needs
administrative rights). The background is the dialogs' white. Run it again after a change and
commit the pictures.
"""
import math

from draw_pictures import bmp_bytes, write

WHITE = (255, 255, 255)
INK = (32, 32, 40)
YELLOW = (240, 190, 30)
BLUE = (40, 110, 200)
LIGHT_BLUE = (150, 190, 235)
GREEN = (30, 150, 60)
RED = (200, 30, 30)
SHIELD = (70, 90, 130)


def globe(x, y):
    d = math.hypot(x - 0.42, y - 0.42)
    if d > 0.38:
        return 0
    if abs(x - 0.42) < 0.03 or abs(y - 0.42) < 0.03 or abs(d - 0.2) < 0.03:
        return 2
    return 1


def globe_arrow(x, y):
    if x > 0.55 and y > 0.55 and (abs((x - 0.55) - (y - 0.55)) < 0.08 or (x > 0.82 and y > 0.62) or
                                  (y > 0.82 and x > 0.62)):
        return 3
    return globe(x, y)


def globe_cross(x, y):
    if x > 0.55 and y > 0.55 and (abs(x - y) < 0.08 or abs(x + y - 1.55) < 0.08):
        return 4
    return globe(x, y)


def shield(x, y):
    half = 0.38 if y < 0.55 else 0.38 * (1 - (y - 0.55) / 0.37)
    if y < 0.08 or y > 0.92 or abs(x - 0.5) > half:
        return 0
    return 5 if abs(x - 0.5) < 0.05 or abs(y - 0.4) < 0.05 else 6


COLOURS = {0: WHITE, 1: YELLOW, 2: INK, 3: GREEN, 4: RED, 5: WHITE, 6: SHIELD}
GLOBE_COLOURS = {**COLOURS, 1: LIGHT_BLUE, 2: BLUE}


def picture(size, shape, colours):
    step = 1.0 / size
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            row.append(colours[shape((px + 0.5) * step, (py + 0.5) * step)])
        rows.append(row)
    return rows


def main():
    # The destination page's warning icon, 223, is drawn with the prerequisite rows' (draw_row_icons.py).
    # Requirement icons as QVGA, VGA class, IC.
    for ids, shape in (((225, 227, 226), globe_arrow), ((232, 233, 231), globe_cross), ((239, 240, 228), shield)):
        for picture_id, size in zip(ids, (16, 32, 24)):
            write("%d.bmp" % picture_id, bmp_bytes(picture(size, shape, GLOBE_COLOURS)))


if __name__ == "__main__":
    main()
