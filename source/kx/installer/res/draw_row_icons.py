#!/usr/bin/env python3
"""Draws the row icons of the prerequisites page into pictures/ beside this script.

Passed is a green check mark, failed a red cross, warning a yellow triangle with an exclamation
mark, each on the page's white background, in three sizes: QVGA, the VGA class (PPC and PPC Wide)
and IC. Run it again after a change and commit the pictures.
"""
import math

from draw_pictures import OUT, SAMPLES, bmp_bytes, write

WHITE = (255, 255, 255)
GREEN = (30, 150, 50)
RED = (200, 30, 30)
YELLOW = (240, 190, 20)
INK = (32, 32, 40)


def segment_distance(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


def check_mark(x, y):
    return min(segment_distance(x, y, 0.15, 0.52, 0.40, 0.78), segment_distance(x, y, 0.40, 0.78, 0.86, 0.20)) < 0.09


def cross(x, y):
    return min(segment_distance(x, y, 0.18, 0.18, 0.82, 0.82), segment_distance(x, y, 0.82, 0.18, 0.18, 0.82)) < 0.09


def triangle(x, y):
    return 0.10 <= y <= 0.90 and abs(x - 0.5) <= (y - 0.10) * 0.5 / 0.8


def exclamation(x, y):
    return abs(x - 0.5) <= 0.05 and (0.34 <= y <= 0.64 or 0.71 <= y <= 0.80)


def pixels(size, layers):
    """Rows of RGB pixels: each layer (cover, colour) painted over the white ground in turn."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            colour = list(WHITE)
            for cover, ink in layers:
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        hits += cover((px + (sx + 0.5) / SAMPLES) / size, (py + (sy + 0.5) / SAMPLES) / size)
                share = hits / (SAMPLES * SAMPLES)
                colour = [round(c + (i - c) * share) for c, i in zip(colour, ink)]
            row.append(tuple(colour))
        rows.append(row)
    return rows


def main():
    # Sizes by screen type: QVGA, VGA class, IC.
    sizes = (14, 28, 21)
    kinds = (
        ((221, 219, 217), [(check_mark, GREEN)]),
        ((220, 218, 216), [(cross, RED)]),
        ((223, 222, 224), [(triangle, YELLOW), (exclamation, INK)]),
    )
    for ids, layers in kinds:
        for picture_id, size in zip(ids, sizes):
            write("%d.bmp" % picture_id, bmp_bytes(pixels(size, layers)))


if __name__ == "__main__":
    main()
