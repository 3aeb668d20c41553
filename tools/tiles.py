#!/usr/bin/env python3
"""Draws the tile faces of the client's pages as SVG files.

usage: tiles.py OUTDIR

Writes 1m..9m, 1p..9p, 1s..9s, 1z..7z (east, south, west, north, white,
green, red), 0m, 0p, 0s (the red fives) and back.svg. Every face is made of
plain shapes on a 60 x 80 box, with strokes thick enough to read at 24
pixels wide; no font is used, so the tiles look the same everywhere (the
honours' characters are drawn as strokes too).
"""
import os
import sys

W, H = 60, 80
INK = "#1d2b53"
RED = "#c8202c"
GREEN = "#1f7a3a"
BLUE = "#1f4fa0"


def face(body, back=False):
    if back:
        base = ('<rect x="1.5" y="1.5" width="57" height="77" rx="7" fill="#e2a13a" stroke="#7a5418" '
                'stroke-width="2"/><rect x="7" y="7" width="46" height="66" rx="4" fill="none" stroke="#fff4dc" '
                'stroke-width="2.5"/>')
    else:
        base = ('<rect x="1.5" y="1.5" width="57" height="77" rx="7" fill="#fbf8ef" stroke="#8a8578" '
                'stroke-width="2"/>')
    return ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 %d %d" width="%d" height="%d">%s%s</svg>\n'
            % (W, H, W, H, base, body))


def stroke(d, color, width=6):
    return ('<path d="%s" fill="none" stroke="%s" stroke-width="%g" stroke-linecap="round" '
            'stroke-linejoin="round"/>' % (d, color, width))


# Numerals of the character suit, drawn in the box x 18..42, y 8..38.
DIGITS = {
    1: "M25 14 L31 9 V37",
    2: "M20 15 Q30 3 40 14 Q42 22 20 37 H41",
    3: "M20 10 H40 L30 21 Q42 22 40 31 Q33 41 19 34",
    4: "M35 37 V9 L18 28 H42",
    5: "M40 10 H23 L21 22 Q40 16 40 28 Q38 39 19 34",
    6: "M38 10 Q22 12 21 28 Q22 37 30 37 Q39 36 39 28 Q38 20 30 20 Q23 21 21 27",
    7: "M20 10 H40 L27 37",
    8: "M30 22 Q21 19 22 14 Q24 9 30 9 Q36 9 38 14 Q39 19 30 22 Q20 25 20 30 Q21 37 30 37 Q39 37 40 30 "
       "Q40 25 30 22 Z",
    9: "M22 36 Q38 34 39 18 Q38 9 30 9 Q21 10 21 18 Q22 26 30 26 Q37 25 39 19",
}
# The mark of the character suit under the numeral.
CHARACTER_MARK = "M15 49 H45 M27 49 Q26 63 16 72 M27 59 H41 Q42 69 33 73"


def characters(n, red=False):
    return stroke(DIGITS[n], RED if red else INK, 6) + stroke(CHARACTER_MARK, RED, 5.5)


def circle(x, y, r, color):
    return ('<circle cx="%g" cy="%g" r="%g" fill="%s"/><circle cx="%g" cy="%g" r="%g" fill="#fbf8ef"/>'
            '<circle cx="%g" cy="%g" r="%g" fill="%s"/>' % (x, y, r, color, x, y, r * 0.62, x, y, r * 0.34, color))


CIRCLES = {
    1: [(30, 40, 19, RED)],
    2: [(30, 22, 11, GREEN), (30, 58, 11, BLUE)],
    3: [(16, 17, 9, BLUE), (30, 40, 9, RED), (44, 63, 9, GREEN)],
    4: [(18, 23, 10, BLUE), (42, 23, 10, GREEN), (18, 57, 10, GREEN), (42, 57, 10, BLUE)],
    5: [(17, 18, 9, BLUE), (43, 18, 9, GREEN), (30, 40, 9, RED), (17, 62, 9, GREEN), (43, 62, 9, BLUE)],
    6: [(18, 17, 8.5, GREEN), (42, 17, 8.5, GREEN), (18, 42, 8.5, RED), (42, 42, 8.5, RED), (18, 64, 8.5, RED),
        (42, 64, 8.5, RED)],
    7: [(14, 13, 7.5, GREEN), (30, 21, 7.5, GREEN), (46, 29, 7.5, GREEN), (18, 49, 7.5, RED), (42, 49, 7.5, RED),
        (18, 67, 7.5, RED), (42, 67, 7.5, RED)],
    8: [(x, y, 8, BLUE) for y in (14, 31, 49, 66) for x in (18, 42)],
    9: [(x, y, 8, c) for y, c in ((16, BLUE), (40, RED), (64, GREEN)) for x in (15, 30, 45)],
}


def circles(n, red=False):
    return "".join(circle(x, y, r, RED if red else c) for x, y, r, c in CIRCLES[n])


def stick(x, y, h, color):
    """A bamboo stick centred on x from y to y + h, with a joint in the middle."""
    return ('<rect x="%g" y="%g" width="7" height="%g" rx="3.5" fill="%s"/>'
            '<path d="M%g %g H%g" stroke="#fbf8ef" stroke-width="1.6"/>'
            % (x - 3.5, y, h, color, x - 3.5, y + h / 2, x + 3.5))


STICKS = {
    2: [(30, 9, 27, GREEN), (30, 44, 27, GREEN)],
    3: [(30, 9, 27, GREEN), (19, 44, 27, GREEN), (41, 44, 27, GREEN)],
    4: [(19, 9, 27, GREEN), (41, 9, 27, GREEN), (19, 44, 27, GREEN), (41, 44, 27, GREEN)],
    5: [(16, 9, 27, GREEN), (44, 9, 27, GREEN), (30, 26, 28, RED), (16, 44, 27, GREEN), (44, 44, 27, GREEN)],
    6: [(x, y, 27, GREEN) for y in (9, 44) for x in (15, 30, 45)],
    7: [(30, 7, 20, RED)] + [(x, y, 20, GREEN) for y in (31, 55) for x in (15, 30, 45)],
    8: [(x, y, 27, GREEN) for y in (9, 44) for x in (12, 24, 36, 48)],
    9: [(x, y, 20, RED if x == 30 else GREEN) for y in (7, 31, 55) for x in (15, 30, 45)],
}


def bamboo(n, red=False):
    if n == 1:
        # One tall stick crowned by a red knot, so that it is told apart at a glance.
        return ('<rect x="24" y="22" width="12" height="50" rx="6" fill="%s"/>'
                '<path d="M24 47 H36" stroke="#fbf8ef" stroke-width="2"/>'
                '<circle cx="30" cy="15" r="8" fill="%s"/><circle cx="30" cy="15" r="3" fill="#fbf8ef"/>'
                % (GREEN, RED))
    return "".join(stick(x, y, h, RED if red else c) for x, y, h, c in STICKS[n])


# The honours with their usual faces, the same in every language: the winds
# and the red dragon as their characters, the white dragon a blank framed
# face, the green dragon's character in green. Each character is a few
# strokes in the box x 10..50, y 8..74.
HONORS = {
    1: stroke("M13 21 H47 M30 9 V73 M18 29 H42 V50 H18 Z M18 39.5 H42 M27 52 L12 68 M33 52 L48 68",
              INK, 5),                                                     # east
    2: stroke("M13 17 H47 M30 8 V24 M16 73 V29 H44 V67 Q44 73 38 72 M23 34 L27 40 M37 34 L33 40 "
              "M21 45 H39 M20 55 H40 M30 45 V70", INK, 4.5),               # south
    3: stroke("M11 16 H49 M16 30 H44 V71 H16 Z M25 17 V41 Q24 51 17 55 M35 17 V50 Q36 55 43 55",
              INK, 5),                                                     # west
    4: stroke("M24 11 V71 M11 33 H24 M10 58 L24 50 M37 11 V63 Q37 71 45 71 H50 M37 38 L49 29",
              INK, 5.5),                                                   # north
    5: ('<rect x="12" y="13" width="36" height="54" rx="3" fill="none" stroke="%s" stroke-width="4.5"/>'
        % BLUE),                                                           # white
    6: stroke("M12 13 L21 21 M19 10 L25 17 M11 32 L26 22 M48 10 L38 23 M36 15 L49 27 M30 25 V31 "
              "M12 40 H26 V50 H14 V61 H27 Q28 72 20 72 M34 38 V47 Q34 53 29 56 M37 38 H45 V49 Q45 51 49 51 "
              "M31 58 H46 L32 73 M36 62 L49 73", GREEN, 4),                # green
    7: stroke("M15 25 H45 V52 H15 Z M30 10 V72", RED, 7),                  # red
}


def tiles():
    out = {}
    for suit, draw in (("m", characters), ("p", circles), ("s", bamboo)):
        for n in range(1, 10):
            out["%d%s" % (n, suit)] = face(draw(n))
        out["0" + suit] = face(draw(5, red=True))
    for n, body in HONORS.items():
        out["%dz" % n] = face(body)
    out["back"] = face("", back=True)
    return out


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    os.makedirs(sys.argv[1], exist_ok=True)
    for name, svg in tiles().items():
        path = os.path.join(sys.argv[1], name + ".svg")
        with open(path + ".part", "w") as f:
            f.write(svg)
        os.replace(path + ".part", path)


if __name__ == "__main__":
    main()
