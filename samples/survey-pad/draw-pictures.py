#!/usr/bin/env python3
"""Draws Survey Pad's installer pictures as 24-bit BMP files into the folder given.

    draw-pictures.py FOLDER

make-installer.sh runs it before the payload builder, which packs the files under the entry names
they carry (the file name without ".bmp"):

- Theme, Theme_ppc, Theme_ppc_wide, Theme_ic: the pages' backgrounds for the QVGA, PPC, PPC Wide
  and IC screens. Every text of the pages lies on them, so they stay dark and quiet: a near-black
  blue-grey that darkens downwards, with faint contour lines around the bottom-right corner.
- Welcome_qvga, Welcome_ppcV, Welcome_ppcH, Welcome_pc: the band down the welcome page's left side,
  the size of the band on each screen type: hills at dusk under the last light, in the greys and
  the amber of the wizard's dark colours.
- Banners/0_qvga, Banners/0_ppcV, Banners/0_ppcH, Banners/0_pc (as Banners/0_*.bmp): the strip over
  the installation page's progress, the same landscape in its width, with a surveyor's tripod.

The smaller backgrounds are stretched by the wizard over larger screens of their type, which a
picture without sharp detail survives; the welcome band and the strip are drawn at the size of their
window, which shows a larger picture from its top-left corner and centres a smaller one.
"""
import math
import os
import sys

# The BMP writer of the installer's own pictures, read without leaving compiled files in the sources.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "source", "kx", "installer",
                                "res"))
from draw_pictures import bmp_bytes  # noqa: E402

# The wizard's dark colours: black pages, white text, amber accents.
TOP = (18, 21, 26)
BOTTOM = (6, 7, 9)
CONTOUR = (30, 35, 42)
SKY_TOP = (10, 13, 19)
SKY_GLOW = (92, 58, 20)
SUN = (230, 173, 79)
HILLS = ((44, 38, 34), (27, 25, 24), (13, 13, 14))
HILL_LINE = (40, 34, 26)
TRIPOD = (8, 8, 9)

# Picture sizes by screen type. The backgrounds: QVGA 320 x 240, PPC 480 x 640, PPC Wide 640 x 480,
# IC 640 x 400 (stretched over 1280 x 800). The welcome band and the installation strip: their
# window on the page of each screen type, on PPC Wide the 800 x 480 screen's (the 640 x 480 one
# shows the band's left 154 and the strip's left 613 columns); IC's, a screen the device never
# reports, from its template's proportions.
BACKGROUNDS = {"Theme": (320, 240), "Theme_ppc": (480, 640), "Theme_ppc_wide": (640, 480), "Theme_ic": (640, 400)}
WELCOME = {"_qvga": (77, 144), "_ppcV": (105, 448), "_ppcH": (193, 288), "_pc": (284, 550)}
STRIP = {"_qvga": (306, 63), "_ppcV": (452, 210), "_ppcH": (766, 126), "_pc": (1230, 260)}


def mix(a, b, t):
    t = min(max(t, 0.0), 1.0)
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


def background(width, height):
    """Rows of RGB: the quiet page background."""
    shorter = min(width, height)
    spacing = shorter / 11.0
    reach = shorter * 0.9
    cx, cy = width * 1.04, height * 1.08
    rows = []
    for y in range(height):
        base = mix(TOP, BOTTOM, y / max(height - 1, 1))
        dy = y + 0.5 - cy
        # Only the columns within reach of the corner's centre carry contours.
        first = width if abs(dy) >= reach else min(width, max(0, int(cx - math.sqrt(reach * reach - dy * dy))))
        row = [base] * first
        for x in range(first, width):
            dx = x + 0.5 - cx
            r = math.hypot(dx, dy)
            angle = math.atan2(dy, dx)
            # Rings that wobble like a hillside's contours, fading outwards.
            wobbled = r * (1 + 0.05 * math.sin(3 * angle + 0.7) + 0.03 * math.sin(7 * angle))
            offset = wobbled % spacing
            fade = max(0.0, 1 - r / reach)
            row.append(mix(base, CONTOUR, coverage(min(offset, spacing - offset), 0.6) * min(1.0, fade * 2.5)))
        rows.append(row)
    return rows


def coverage(distance, half_width):
    """The share of a pixel that a line of the half width covers, its centre the distance away."""
    return min(max(half_width + 0.5 - distance, 0.0), 1.0)


def ridges(width, height, horizon):
    """The tops of the three hill layers (far to near) at each column's centre, in pixels from the
    top. The waves are measured on the picture's longer side, so a narrow band gets gentle slopes."""
    scale = max(width, height)
    tops = []
    for phase, length, lift, amplitude in ((0.3, 0.55, 0.0, 0.05), (1.9, 0.42, 0.12, 0.06), (4.0, 0.33, 0.26, 0.05)):
        layer = []
        for x in range(width):
            u = (x + 0.5) / scale
            wave = math.sin(u / length * math.pi + phase) + 0.35 * math.sin(2.3 * u / length * math.pi + 2 * phase)
            layer.append(horizon + lift * (height - horizon) - amplitude * height * (1 + wave) / 2)
        tops.append(layer)
    return tops


def tripod_cover(x, y, foot_x, foot_y, size):
    """How much of the pixel a surveyor's tripod standing at the foot point covers."""
    head_y = foot_y - size
    if y > foot_y + 1 or y < head_y - size * 0.25 - 1:
        return 0.0
    half = max(size * 0.03, 0.5)
    if y < head_y:  # the instrument, a small body on the head
        return coverage(abs(x - foot_x), size * 0.1) * coverage(head_y - size * 0.22 - y, 0.0)
    t = (y - head_y) / size
    spread = size * 0.4 * t
    return max(coverage(abs(x - (foot_x + leg * spread)), half) for leg in (-1, 0, 1))


def landscape(width, height, with_tripod):
    """Rows of RGB: hills at dusk under a setting sun, contour lines on the nearest hill."""
    horizon = height * (0.56 if height > width else 0.45)
    sun_x, sun_r = width * 0.68, min(width, height) * 0.1
    sun_y = horizon - 0.04 * height
    tops = ridges(width, height, horizon)
    line_gap = max(height * 0.045, 4.0)
    foot_x = width * 0.22
    foot_y = tops[1][int(foot_x)] + 1
    rows = []
    for py in range(height):
        y = py + 0.5
        glow = min(y / horizon, 1.0) ** 2.2
        row = []
        for px in range(width):
            x = px + 0.5
            warmth = 0.65 + 0.35 * max(0.0, 1 - abs(x - sun_x) / width)
            colour = mix(SKY_TOP, SKY_GLOW, glow * warmth)
            colour = mix(colour, SUN, coverage(math.hypot(x - sun_x, y - sun_y), sun_r - 0.5))
            for layer in range(3):
                top = tops[layer][px]
                colour = mix(colour, HILLS[layer], y - top + 0.5)
            depth = y - tops[2][px]
            if depth > line_gap * 0.6:
                offset = depth % line_gap
                colour = mix(colour, HILL_LINE, coverage(min(offset, line_gap - offset), 0.35))
            if with_tripod:
                colour = mix(colour, TRIPOD, tripod_cover(x, y, foot_x, foot_y, height * 0.2))
            row.append(colour)
        rows.append(row)
    return rows


def write(folder, name, rows):
    path = os.path.join(folder, name + ".bmp")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(bmp_bytes(rows))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: draw-pictures.py FOLDER")
    folder = sys.argv[1]
    for name, (width, height) in BACKGROUNDS.items():
        write(folder, name, background(width, height))
    for suffix, (width, height) in WELCOME.items():
        write(folder, "Welcome" + suffix, landscape(width, height, False))
    for suffix, (width, height) in STRIP.items():
        write(folder, "Banners/0" + suffix, landscape(width, height, True))


if __name__ == "__main__":
    main()
