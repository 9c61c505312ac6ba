"""Symbol art: small drawn motifs (fruit, gems, bells, crowns, bolts ...) that the reel faces carry.

draw(shape, size, colour, colour2) returns an RGBA square picture of the motif, drawn at four times the
size and scaled down so the edges are smooth. Shapes are named by what they show; each takes a main colour
and a second colour for its details.
"""
import math

from PIL import Image, ImageDraw

import textstyle

SUPER = 4
INK = (25, 20, 35, 255)


def _rgba(c, a=255):
    return tuple(c[:3]) + (a,)


def _mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def _light(c, t=0.45):
    return _mix(c, (255, 255, 255), t)


def _dark(c, t=0.45):
    return _mix(c, (0, 0, 0), t)


class Pen:
    """Drawing in unit coordinates (0..1 across the motif square) with an outline of the ink colour."""

    def __init__(self, img):
        self.s = img.width
        self.d = ImageDraw.Draw(img)
        self.w = max(2, self.s // 40)

    def p(self, x, y):
        return (x * self.s, y * self.s)

    def box(self, x0, y0, x1, y1):
        return (x0 * self.s, y0 * self.s, x1 * self.s, y1 * self.s)

    def ellipse(self, x0, y0, x1, y1, fill, outline=True):
        self.d.ellipse(self.box(x0, y0, x1, y1), fill=_rgba(fill), outline=INK if outline else None,
                       width=self.w if outline else 0)

    def circle(self, cx, cy, r, fill, outline=True):
        self.ellipse(cx - r, cy - r, cx + r, cy + r, fill, outline)

    def poly(self, pts, fill, outline=True):
        self.d.polygon([self.p(x, y) for x, y in pts], fill=_rgba(fill), outline=INK if outline else None,
                       width=self.w if outline else 0)

    def rect(self, x0, y0, x1, y1, fill, radius=0.0, outline=True):
        self.d.rounded_rectangle(self.box(x0, y0, x1, y1), int(radius * self.s), fill=_rgba(fill),
                                 outline=INK if outline else None, width=self.w if outline else 0)

    def line(self, pts, colour, width=0.04):
        self.d.line([self.p(x, y) for x, y in pts], fill=_rgba(colour), width=max(1, int(width * self.s)),
                    joint="curve")

    def shine(self, cx, cy, r):
        self.d.ellipse(self.box(cx - r, cy - r * 0.7, cx + r, cy + r * 0.7), fill=(255, 255, 255, 150))

    def text(self, text, cx, cy, height, fill, family="spicy_rice"):
        font = textstyle.truetype(family, max(8, int(height * self.s)))
        sw = max(2, int(height * self.s * 0.08))
        self.d.text(self.p(cx, cy), text, font=font, fill=_rgba(fill), anchor="mm", stroke_width=sw,
                    stroke_fill=INK)


def star_points(cx, cy, r_out, r_in, n=5, rot=-90):
    """The corners of an n-pointed star, the first point up (rot -90)."""
    pts = []
    for i in range(n * 2):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


# ---------------------------------------------------------------- the motifs

def m_cherry(p, c, c2):
    p.line([(0.33, 0.62), (0.5, 0.18), (0.7, 0.58)], (60, 120, 40), 0.05)
    p.poly([(0.5, 0.18), (0.72, 0.1), (0.62, 0.26)], c2)
    p.circle(0.32, 0.7, 0.18, c)
    p.circle(0.68, 0.66, 0.18, c)
    p.shine(0.27, 0.63, 0.05)
    p.shine(0.63, 0.59, 0.05)


def m_lemon(p, c, c2):
    p.ellipse(0.12, 0.24, 0.88, 0.8, c)
    p.poly([(0.86, 0.52), (0.96, 0.45), (0.96, 0.58)], c)
    p.poly([(0.14, 0.52), (0.04, 0.45), (0.04, 0.58)], c)
    p.shine(0.38, 0.38, 0.1)


def m_orange(p, c, c2):
    p.circle(0.5, 0.56, 0.36, c)
    p.poly([(0.5, 0.22), (0.7, 0.08), (0.78, 0.2), (0.56, 0.26)], c2)
    for k in range(6):
        a = k * math.pi / 3
        p.circle(0.5 + 0.18 * math.cos(a), 0.56 + 0.18 * math.sin(a), 0.02, _dark(c, 0.2), False)
    p.shine(0.38, 0.42, 0.09)


def m_grapes(p, c, c2):
    p.line([(0.5, 0.2), (0.55, 0.06)], (90, 60, 30), 0.05)
    p.poly([(0.52, 0.16), (0.8, 0.06), (0.74, 0.24)], c2)
    for row, n in enumerate((4, 3, 2, 1)):
        for k in range(n):
            cx = 0.5 + (k - (n - 1) / 2) * 0.17
            p.circle(cx, 0.3 + row * 0.15, 0.1, c)
            p.shine(cx - 0.03, 0.27 + row * 0.15, 0.025)


def m_melon(p, c, c2):
    p.d.pieslice(p.box(0.06, -0.2, 0.94, 0.86), 20, 160, fill=_rgba(c2), outline=INK, width=p.w)
    p.d.pieslice(p.box(0.13, -0.12, 0.87, 0.78), 20, 160, fill=_rgba(c), outline=None)
    for k in range(5):
        a = math.radians(40 + k * 25)
        p.ellipse(0.5 + 0.22 * math.cos(a) - 0.02, 0.33 + 0.22 * math.sin(a) - 0.03,
                  0.5 + 0.22 * math.cos(a) + 0.02, 0.33 + 0.22 * math.sin(a) + 0.03, (30, 20, 20), False)


def m_bell(p, c, c2):
    pts = [(0.5, 0.1)]
    for k in range(1, 10):
        t = k / 9
        pts.append((0.5 + (0.12 + 0.26 * t ** 1.6), 0.14 + 0.62 * t))
    pts += [(0.92, 0.8), (0.08, 0.8)]
    pts += [(1 - x, y) for x, y in reversed(pts[1:10])]
    p.poly(pts, c)
    p.circle(0.5, 0.86, 0.08, c2)
    p.circle(0.5, 0.1, 0.05, c2)
    p.line([(0.38, 0.3), (0.32, 0.64)], _light(c, 0.6), 0.05)


def m_bar(p, c, c2, count=1):
    h = 0.34 if count == 1 else 0.2
    top = 0.5 - (count * h + (count - 1) * 0.05) / 2
    for k in range(count):
        y = top + k * (h + 0.05)
        p.rect(0.06, y, 0.94, y + h, c, 0.04)
        p.text("BAR", 0.5, y + h / 2, h * 0.8, c2)


def m_seven(p, c, c2):
    p.text("7", 0.5, 0.52, 0.95, c)


def m_letter(p, c, c2, letter="A"):
    p.rect(0.14, 0.06, 0.86, 0.94, (250, 248, 240), 0.08)
    p.text(letter, 0.5, 0.52, 0.62 if len(letter) == 1 else 0.5, c)
    p.circle(0.26, 0.18, 0.05, c2, False)
    p.circle(0.74, 0.82, 0.05, c2, False)


def m_gem(p, c, c2):
    pts = [(0.5, 0.92), (0.06, 0.38), (0.26, 0.12), (0.74, 0.12), (0.94, 0.38)]
    p.poly(pts, c)
    p.poly([(0.26, 0.12), (0.74, 0.12), (0.64, 0.38), (0.36, 0.38)], _light(c), False)
    p.poly([(0.36, 0.38), (0.64, 0.38), (0.5, 0.92)], _dark(c, 0.2), False)
    p.line([(0.06, 0.38), (0.94, 0.38)], INK, 0.02)
    p.d.polygon([p.p(x, y) for x, y in pts], outline=INK, width=p.w)


def m_hexgem(p, c, c2):
    outer = [(0.5 + 0.44 * math.cos(math.radians(a)), 0.5 + 0.44 * math.sin(math.radians(a)))
             for a in range(-90, 270, 60)]
    inner = [(0.5 + 0.24 * math.cos(math.radians(a)), 0.5 + 0.24 * math.sin(math.radians(a)))
             for a in range(-90, 270, 60)]
    p.poly(outer, _dark(c, 0.2))
    p.poly(inner, _light(c, 0.3), False)
    for (x0, y0), (x1, y1) in zip(outer, inner):
        p.line([(x0, y0), (x1, y1)], _light(c, 0.5), 0.015)


def m_pearl(p, c, c2):
    p.d.pieslice(p.box(0.08, 0.4, 0.92, 1.1), 180, 360, fill=_rgba(c2), outline=INK, width=p.w)
    p.circle(0.5, 0.46, 0.26, c)
    p.shine(0.42, 0.38, 0.09)


def m_crown(p, c, c2):
    p.poly([(0.1, 0.78), (0.06, 0.28), (0.3, 0.5), (0.5, 0.2), (0.7, 0.5), (0.94, 0.28), (0.9, 0.78)], c)
    p.rect(0.1, 0.74, 0.9, 0.88, _dark(c, 0.15), 0.02)
    for x, y in ((0.06, 0.28), (0.5, 0.2), (0.94, 0.28)):
        p.circle(x, y, 0.05, c2)
    p.circle(0.5, 0.6, 0.07, c2)


def m_star(p, c, c2):
    p.poly(star_points(0.5, 0.53, 0.46, 0.2), c)
    p.poly(star_points(0.5, 0.53, 0.24, 0.1), _light(c, 0.5), False)


def m_clover(p, c, c2):
    p.line([(0.5, 0.55), (0.62, 0.95)], _dark(c, 0.3), 0.06)
    for cx, cy in ((0.5, 0.28), (0.28, 0.5), (0.72, 0.5), (0.5, 0.5)):
        p.circle(cx, cy, 0.19, c)
    p.circle(0.5, 0.45, 0.06, _light(c), False)


def m_coin(p, c, c2):
    p.circle(0.5, 0.5, 0.42, c)
    p.circle(0.5, 0.5, 0.3, _light(c, 0.25))
    p.text("$", 0.5, 0.52, 0.42, c2)


def m_chest(p, c, c2):
    p.rect(0.08, 0.42, 0.92, 0.88, c, 0.04)
    p.d.chord(p.box(0.08, 0.14, 0.92, 0.7), 180, 360, fill=_rgba(_light(c, 0.15)), outline=INK, width=p.w)
    p.rect(0.08, 0.4, 0.92, 0.48, c2, 0.0)
    p.rect(0.42, 0.36, 0.58, 0.6, c2, 0.03)


def m_wheel(p, c, c2):
    p.circle(0.5, 0.5, 0.44, c2)
    for k in range(8):
        a0, a1 = k * 45, k * 45 + 45
        col = c if k % 2 == 0 else _light(c, 0.5)
        p.d.pieslice(p.box(0.12, 0.12, 0.88, 0.88), a0, a1, fill=_rgba(col))
    p.circle(0.5, 0.5, 0.09, c2)
    p.poly([(0.44, 0.02), (0.56, 0.02), (0.5, 0.16)], (230, 40, 40))


def m_tree(p, c, c2):
    p.rect(0.43, 0.78, 0.57, 0.96, (110, 70, 30), 0.01)
    for k, (y0, y1, half) in enumerate(((0.06, 0.38, 0.24), (0.22, 0.6, 0.34), (0.4, 0.82, 0.44))):
        p.poly([(0.5, y0), (0.5 + half, y1), (0.5 - half, y1)], c)
    p.poly(star_points(0.5, 0.08, 0.08, 0.035), c2, False)
    for x, y in ((0.42, 0.5), (0.6, 0.66), (0.36, 0.74)):
        p.circle(x, y, 0.035, c2, False)


def m_snowflake(p, c, c2):
    for k in range(6):
        a = math.radians(k * 60)
        x1, y1 = 0.5 + 0.42 * math.cos(a), 0.5 + 0.42 * math.sin(a)
        p.line([(0.5, 0.5), (x1, y1)], c, 0.07)
        for side in (-1, 1):
            b = a + side * math.radians(40)
            mx, my = 0.5 + 0.26 * math.cos(a), 0.5 + 0.26 * math.sin(a)
            p.line([(mx, my), (mx + 0.12 * math.cos(b), my + 0.12 * math.sin(b))], c, 0.05)
    p.circle(0.5, 0.5, 0.07, c2)


def m_snowman(p, c, c2):
    p.circle(0.5, 0.7, 0.24, c)
    p.circle(0.5, 0.34, 0.17, c)
    p.rect(0.34, 0.04, 0.66, 0.2, (30, 30, 40), 0.02)
    p.rect(0.26, 0.18, 0.74, 0.23, (30, 30, 40), 0.01)
    p.poly([(0.5, 0.36), (0.66, 0.4), (0.5, 0.41)], (250, 130, 30), False)
    p.rect(0.32, 0.47, 0.68, 0.53, c2, 0.02)


def m_hat(p, c, c2):
    p.poly([(0.2, 0.78), (0.58, 0.08), (0.86, 0.78)], c)
    p.rect(0.12, 0.72, 0.92, 0.9, c2, 0.06)
    p.circle(0.58, 0.1, 0.09, c2)


def m_mitten(p, c, c2):
    p.rect(0.26, 0.12, 0.74, 0.74, c, 0.22)
    p.ellipse(0.1, 0.34, 0.42, 0.6, c)
    p.rect(0.22, 0.7, 0.78, 0.9, c2, 0.04)


def m_tyre(p, c, c2):
    p.circle(0.5, 0.5, 0.44, (35, 35, 40))
    p.circle(0.5, 0.5, 0.24, c)
    for k in range(5):
        a = math.radians(k * 72 - 90)
        p.line([(0.5, 0.5), (0.5 + 0.22 * math.cos(a), 0.5 + 0.22 * math.sin(a))], c2, 0.05)
    p.circle(0.5, 0.5, 0.06, c2)


def m_flag(p, c, c2):
    p.line([(0.14, 0.06), (0.14, 0.96)], (90, 90, 100), 0.05)
    for row in range(4):
        for col in range(5):
            fill = c if (row + col) % 2 == 0 else c2
            x0, y0 = 0.17 + col * 0.15, 0.1 + row * 0.12
            p.rect(x0, y0, x0 + 0.15, y0 + 0.12, fill, 0, False)
    p.d.rectangle(p.box(0.17, 0.1, 0.92, 0.58), outline=INK, width=p.w)


def m_cone(p, c, c2):
    p.poly([(0.5, 0.06), (0.78, 0.82), (0.22, 0.82)], c)
    p.poly([(0.42, 0.3), (0.58, 0.3), (0.64, 0.46), (0.36, 0.46)], c2, False)
    p.poly([(0.33, 0.56), (0.67, 0.56), (0.72, 0.7), (0.28, 0.7)], c2, False)
    p.rect(0.12, 0.8, 0.88, 0.92, _dark(c, 0.2), 0.02)


def m_helmet(p, c, c2):
    p.d.chord(p.box(0.08, 0.12, 0.92, 0.96), 180, 360, fill=_rgba(c), outline=INK, width=p.w)
    p.rect(0.08, 0.5, 0.92, 0.68, c, 0.04)
    p.rect(0.44, 0.32, 0.9, 0.52, c2, 0.06)
    p.line([(0.2, 0.3), (0.5, 0.16)], _light(c, 0.6), 0.05)


def m_trophy(p, c, c2):
    p.d.chord(p.box(0.2, -0.2, 0.8, 0.62), 0, 180, fill=_rgba(c), outline=INK, width=p.w)
    p.d.arc(p.box(0.06, 0.1, 0.34, 0.42), 90, 270, fill=INK, width=p.w * 2)
    p.d.arc(p.box(0.66, 0.1, 0.94, 0.42), 270, 90, fill=INK, width=p.w * 2)
    p.rect(0.44, 0.6, 0.56, 0.78, c, 0.0)
    p.rect(0.28, 0.78, 0.72, 0.92, c2, 0.03)
    p.poly(star_points(0.5, 0.3, 0.1, 0.045), _light(c, 0.6), False)


def m_bolt(p, c, c2):
    p.poly([(0.58, 0.04), (0.2, 0.56), (0.46, 0.56), (0.36, 0.96), (0.8, 0.4), (0.54, 0.4), (0.68, 0.04)], c)


def m_car(p, c, c2):
    p.poly([(0.04, 0.66), (0.1, 0.5), (0.32, 0.46), (0.44, 0.3), (0.7, 0.3), (0.84, 0.46), (0.96, 0.52),
            (0.96, 0.66)], c)
    p.poly([(0.48, 0.35), (0.66, 0.35), (0.76, 0.46), (0.42, 0.46)], c2, False)
    for x in (0.26, 0.76):
        p.circle(x, 0.68, 0.11, (35, 35, 40))
        p.circle(x, 0.68, 0.04, (200, 200, 210), False)


def m_tulip(p, c, c2):
    p.line([(0.5, 0.5), (0.5, 0.96)], (60, 140, 50), 0.06)
    p.poly([(0.5, 0.78), (0.22, 0.6), (0.34, 0.84)], (70, 160, 60))
    p.poly([(0.22, 0.16), (0.36, 0.28), (0.5, 0.1), (0.64, 0.28), (0.78, 0.16), (0.76, 0.44), (0.5, 0.58),
            (0.24, 0.44)], c)


def m_carrot(p, c, c2):
    p.poly([(0.3, 0.3), (0.62, 0.22), (0.76, 0.92)], c)
    for k in range(3):
        y = 0.38 + k * 0.14
        p.line([(0.38 + k * 0.03, y), (0.5 + k * 0.03, y - 0.02)], _dark(c, 0.3), 0.02)
    for a in (-0.2, 0, 0.2):
        p.poly([(0.44, 0.26), (0.3 + a, 0.04), (0.5 + a, 0.06)], c2)


def m_chick(p, c, c2):
    p.ellipse(0.16, 0.36, 0.84, 0.92, c)
    p.circle(0.5, 0.32, 0.2, c)
    p.poly([(0.6, 0.32), (0.76, 0.36), (0.6, 0.4)], c2)
    p.circle(0.56, 0.26, 0.035, INK[:3], False)
    p.poly([(0.22, 0.6), (0.06, 0.5), (0.2, 0.72)], _dark(c, 0.1))


def m_basket(p, c, c2):
    p.d.arc(p.box(0.2, 0.08, 0.8, 0.8), 180, 360, fill=INK, width=p.w * 3)
    p.poly([(0.08, 0.44), (0.92, 0.44), (0.8, 0.9), (0.2, 0.9)], c)
    for k in range(3):
        y = 0.56 + k * 0.11
        p.line([(0.14 + k * 0.02, y), (0.86 - k * 0.02, y)], _dark(c, 0.3), 0.025)
    p.ellipse(0.3, 0.3, 0.5, 0.5, c2)
    p.ellipse(0.5, 0.28, 0.7, 0.48, _light(c2, 0.3))


def m_egg(p, c, c2):
    p.ellipse(0.2, 0.06, 0.8, 0.94, c)
    p.line([(0.22, 0.5), (0.34, 0.42), (0.46, 0.52), (0.58, 0.42), (0.7, 0.52), (0.78, 0.46)], c2, 0.06)
    for x in (0.36, 0.5, 0.64):
        p.circle(x, 0.7, 0.04, c2, False)
    p.shine(0.4, 0.24, 0.08)


def m_rabbit(p, c, c2):
    for x in (0.36, 0.64):
        p.ellipse(x - 0.1, 0.02, x + 0.1, 0.5, c)
        p.ellipse(x - 0.05, 0.08, x + 0.05, 0.42, c2, False)
    p.circle(0.5, 0.62, 0.3, c)
    for x in (0.4, 0.6):
        p.circle(x, 0.56, 0.04, INK[:3], False)
    p.circle(0.5, 0.68, 0.04, c2, False)


def m_lamb(p, c, c2):
    for cx, cy in ((0.32, 0.42), (0.5, 0.36), (0.68, 0.42), (0.3, 0.6), (0.5, 0.64), (0.7, 0.6)):
        p.circle(cx, cy, 0.16, c)
    p.ellipse(0.62, 0.3, 0.9, 0.56, c2)
    for x in (0.36, 0.62):
        p.rect(x, 0.74, x + 0.07, 0.94, c2, 0.02)


def m_ball(p, c, c2):
    p.circle(0.5, 0.5, 0.42, c)
    p.d.chord(p.box(0.08, 0.08, 0.92, 0.92), 200, 340, fill=_rgba(c2))
    p.d.chord(p.box(0.08, 0.08, 0.92, 0.92), 20, 160, fill=_rgba(c2))
    p.d.ellipse(p.box(0.08, 0.08, 0.92, 0.92), outline=INK, width=p.w)
    p.shine(0.36, 0.3, 0.08)


def m_hoop(p, c, c2):
    p.d.ellipse(p.box(0.08, 0.08, 0.92, 0.92), outline=_rgba(c), width=int(p.s * 0.12))
    for k in range(8):
        a = math.radians(k * 45)
        p.circle(0.5 + 0.36 * math.cos(a), 0.5 + 0.36 * math.sin(a), 0.035, c2, False)


def m_drum(p, c, c2):
    p.rect(0.14, 0.3, 0.86, 0.82, c, 0.04)
    p.ellipse(0.14, 0.18, 0.86, 0.42, _light(c2, 0.5))
    for k in range(4):
        x0 = 0.14 + k * 0.18
        p.line([(x0, 0.36), (x0 + 0.18, 0.78)], c2, 0.03)
    p.line([(0.3, 0.18), (0.62, 0.02)], (120, 80, 40), 0.04)
    p.line([(0.7, 0.18), (0.4, 0.02)], (120, 80, 40), 0.04)


def m_tophat(p, c, c2):
    p.rect(0.26, 0.08, 0.74, 0.74, c, 0.03)
    p.rect(0.26, 0.54, 0.74, 0.66, c2, 0.0)
    p.ellipse(0.06, 0.68, 0.94, 0.88, c)


def m_tent(p, c, c2):
    p.poly([(0.5, 0.08), (0.94, 0.88), (0.06, 0.88)], c)
    for k in (-2, 0, 2):
        p.poly([(0.5, 0.08), (0.5 + k * 0.11 + 0.06, 0.88), (0.5 + k * 0.11 - 0.06, 0.88)], c2, False)
    p.poly([(0.5, 0.6), (0.62, 0.88), (0.38, 0.88)], INK[:3], False)
    p.poly([(0.5, 0.08), (0.5, -0.02), (0.64, 0.02)], c2, False)


def m_ticket(p, c, c2):
    p.rect(0.06, 0.26, 0.94, 0.74, c, 0.06)
    p.circle(0.06, 0.5, 0.08, (0, 0, 0), False)
    p.circle(0.94, 0.5, 0.08, (0, 0, 0), False)
    p.text("ADMIT", 0.5, 0.5, 0.2, c2)


def m_jester(p, c, c2):
    p.poly([(0.5, 0.56), (0.1, 0.12), (0.3, 0.56)], c)
    p.poly([(0.5, 0.56), (0.9, 0.12), (0.7, 0.56)], c2)
    p.poly([(0.5, 0.56), (0.5, 0.02), (0.38, 0.56)], c2)
    p.poly([(0.5, 0.56), (0.5, 0.02), (0.62, 0.56)], c)
    for x, y in ((0.1, 0.12), (0.5, 0.02), (0.9, 0.12)):
        p.circle(x, y, 0.05, (255, 220, 40))
    p.ellipse(0.26, 0.5, 0.74, 0.96, (250, 225, 200))
    p.poly([(0.4, 0.76), (0.6, 0.76), (0.5, 0.84)], (220, 40, 40), False)


def m_mask(p, c, c2):
    p.poly([(0.5, 0.04), (0.9, 0.18), (0.86, 0.62), (0.5, 0.96), (0.14, 0.62), (0.1, 0.18)], c)
    for x in (0.34, 0.66):
        p.poly([(x - 0.12, 0.4), (x + 0.12, 0.36), (x + 0.06, 0.48), (x - 0.1, 0.48)], INK[:3], False)
    p.rect(0.38, 0.66, 0.62, 0.74, c2, 0.02)
    p.poly([(0.5, 0.06), (0.56, 0.3), (0.44, 0.3)], c2, False)


def m_idol(p, c, c2):
    p.rect(0.3, 0.1, 0.7, 0.5, c, 0.05)
    p.rect(0.22, 0.48, 0.78, 0.9, c, 0.04)
    for x in (0.4, 0.6):
        p.circle(x, 0.28, 0.05, c2, False)
    p.rect(0.42, 0.38, 0.58, 0.44, c2, 0.01, False)
    p.rect(0.14, 0.86, 0.86, 0.96, _dark(c, 0.3), 0.01)


def m_scroll(p, c, c2):
    p.rect(0.16, 0.16, 0.84, 0.84, c, 0.02)
    for y in (0.16, 0.84):
        p.ellipse(0.08, y - 0.07, 0.92, y + 0.07, _dark(c, 0.2))
    for k in range(4):
        y = 0.32 + k * 0.12
        p.line([(0.28, y), (0.72 - (k % 2) * 0.12, y)], c2, 0.03)


def m_urn(p, c, c2):
    p.ellipse(0.16, 0.3, 0.84, 0.88, c)
    p.rect(0.34, 0.12, 0.66, 0.34, c, 0.02)
    p.rect(0.28, 0.06, 0.72, 0.14, _dark(c, 0.2), 0.02)
    p.line([(0.2, 0.56), (0.8, 0.56)], c2, 0.05)
    p.line([(0.22, 0.66), (0.78, 0.66)], c2, 0.03)


def m_flame(p, c, c2):
    pts = []
    for i in range(25):
        a = math.pi * 2 * i / 24
        r = 0.3 + 0.1 * math.cos(a * 3)
        y = 0.6 - r * math.cos(a) * (1.6 if math.cos(a) > 0 else 0.9)
        pts.append((0.5 + r * math.sin(a), y))
    p.poly(pts, c)
    p.ellipse(0.38, 0.5, 0.62, 0.86, c2, False)


def m_sun(p, c, c2):
    for k in range(12):
        a = math.radians(k * 30)
        b = math.radians(k * 30 + 15)
        p.poly([(0.5 + 0.3 * math.cos(a - 0.2), 0.5 + 0.3 * math.sin(a - 0.2)),
                (0.5 + 0.48 * math.cos(b - 0.13), 0.5 + 0.48 * math.sin(b - 0.13)),
                (0.5 + 0.3 * math.cos(a + 0.35), 0.5 + 0.3 * math.sin(a + 0.35))], c2)
    p.circle(0.5, 0.5, 0.3, c)
    p.shine(0.42, 0.42, 0.08)


def m_key(p, c, c2):
    p.circle(0.3, 0.34, 0.22, c)
    p.circle(0.3, 0.34, 0.09, (0, 0, 0), False)
    p.poly([(0.42, 0.46), (0.9, 0.86), (0.82, 0.94), (0.36, 0.54)], c)
    p.poly([(0.7, 0.7), (0.6, 0.82), (0.66, 0.86), (0.76, 0.74)], c)


def m_drop(p, c, c2):
    p.poly([(0.5, 0.04)] + [(0.5 + 0.34 * math.cos(math.radians(a)), 0.62 + 0.32 * math.sin(math.radians(a)))
                            for a in range(-30, 211, 15)], c)
    p.shine(0.4, 0.6, 0.08)


def m_round_gem(p, c, c2):
    p.circle(0.5, 0.5, 0.42, _dark(c, 0.15))
    p.circle(0.5, 0.5, 0.28, c, False)
    for k in range(8):
        a = math.radians(k * 45 + 22)
        p.line([(0.5 + 0.28 * math.cos(a), 0.5 + 0.28 * math.sin(a)),
                (0.5 + 0.42 * math.cos(a), 0.5 + 0.42 * math.sin(a))], _light(c, 0.4), 0.02)
    p.shine(0.42, 0.4, 0.1)


def m_cloud(p, c, c2):
    for cx, cy, r in ((0.3, 0.56, 0.18), (0.5, 0.42, 0.24), (0.72, 0.54, 0.2), (0.5, 0.62, 0.18)):
        p.circle(cx, cy, r, c)
    p.rect(0.14, 0.58, 0.88, 0.76, c, 0.08, False)


def m_rain(p, c, c2):
    m_cloud(p, c, c2)
    for x in (0.3, 0.5, 0.7):
        p.line([(x, 0.8), (x - 0.06, 0.96)], c2, 0.05)


def m_storm(p, c, c2):
    for cx, cy, r in ((0.3, 0.4, 0.17), (0.5, 0.3, 0.22), (0.72, 0.4, 0.18)):
        p.circle(cx, cy, r, c)
    p.poly([(0.52, 0.44), (0.34, 0.74), (0.48, 0.74), (0.4, 0.98), (0.68, 0.64), (0.54, 0.64), (0.64, 0.44)], c2)


def m_moon(p, c, c2):
    p.circle(0.5, 0.5, 0.4, c)
    p.d.ellipse(p.box(0.36, 0.04, 1.0, 0.8), fill=(0, 0, 0, 0))
    p.poly(star_points(0.78, 0.74, 0.12, 0.05), c2)


def m_hammer(p, c, c2):
    p.poly([(0.44, 0.36), (0.56, 0.36), (0.6, 0.96), (0.4, 0.96)], (140, 90, 40))
    p.rect(0.1, 0.1, 0.9, 0.4, c, 0.06)
    p.rect(0.1, 0.2, 0.9, 0.3, c2, 0.0, False)


def m_shield(p, c, c2):
    p.poly([(0.5, 0.04), (0.9, 0.16), (0.84, 0.6), (0.5, 0.96), (0.16, 0.6), (0.1, 0.16)], c)
    p.poly([(0.5, 0.04), (0.5, 0.96), (0.16, 0.6), (0.1, 0.16)], _dark(c, 0.2), False)
    p.poly(star_points(0.5, 0.46, 0.2, 0.09), c2)


def m_horn(p, c, c2):
    p.poly([(0.1, 0.24), (0.24, 0.14), (0.6, 0.5), (0.9, 0.6), (0.92, 0.9), (0.6, 0.76), (0.3, 0.5)], c)
    p.line([(0.42, 0.34), (0.34, 0.46)], c2, 0.04)
    p.line([(0.58, 0.5), (0.48, 0.62)], c2, 0.04)


def m_acorn(p, c, c2):
    p.ellipse(0.22, 0.3, 0.78, 0.94, c)
    p.d.chord(p.box(0.14, 0.12, 0.86, 0.6), 180, 360, fill=_rgba(c2), outline=INK, width=p.w)
    p.rect(0.14, 0.34, 0.86, 0.42, c2, 0.02)
    p.line([(0.5, 0.14), (0.56, 0.02)], (90, 60, 30), 0.05)


def m_leaf(p, c, c2):
    ts = [k / 12 for k in range(13)]
    side = [(0.12 + 0.76 * t + 0.2 * math.sin(math.pi * t), 0.88 - 0.76 * t + 0.2 * math.sin(math.pi * t))
            for t in ts]
    other = [(0.12 + 0.76 * t - 0.2 * math.sin(math.pi * t), 0.88 - 0.76 * t - 0.2 * math.sin(math.pi * t))
             for t in reversed(ts)]
    p.poly(side + other, c)
    p.line([(0.08, 0.92), (0.84, 0.16)], c2, 0.03)
    for t in (0.35, 0.55, 0.75):
        x, y = 0.12 + 0.76 * t, 0.88 - 0.76 * t
        p.line([(x, y), (x + 0.1, y + 0.08)], c2, 0.02)
        p.line([(x, y), (x - 0.08, y - 0.1)], c2, 0.02)


def m_flower(p, c, c2):
    for k in range(6):
        a = math.radians(k * 60)
        p.circle(0.5 + 0.24 * math.cos(a), 0.5 + 0.24 * math.sin(a), 0.17, c)
    p.circle(0.5, 0.5, 0.15, c2)


def m_snail(p, c, c2):
    p.poly([(0.06, 0.86), (0.94, 0.86), (0.86, 0.72), (0.12, 0.72)], c2)
    p.circle(0.5, 0.5, 0.3, c)
    p.d.arc(p.box(0.34, 0.34, 0.66, 0.66), 0, 300, fill=INK, width=p.w)
    p.line([(0.82, 0.72), (0.9, 0.44)], c2, 0.04)
    p.circle(0.9, 0.42, 0.04, INK[:3], False)


def m_owl(p, c, c2):
    p.ellipse(0.16, 0.14, 0.84, 0.94, c)
    p.poly([(0.18, 0.22), (0.28, 0.04), (0.38, 0.2)], c)
    p.poly([(0.62, 0.2), (0.72, 0.04), (0.82, 0.22)], c)
    for x in (0.36, 0.64):
        p.circle(x, 0.38, 0.13, (250, 250, 240))
        p.circle(x, 0.38, 0.05, INK[:3], False)
    p.poly([(0.46, 0.5), (0.54, 0.5), (0.5, 0.6)], c2)


def m_fox(p, c, c2):
    p.poly([(0.1, 0.1), (0.36, 0.3), (0.64, 0.3), (0.9, 0.1), (0.84, 0.56), (0.5, 0.92), (0.16, 0.56)], c)
    p.poly([(0.5, 0.92), (0.3, 0.62), (0.7, 0.62)], (250, 245, 235), False)
    for x in (0.34, 0.66):
        p.circle(x, 0.46, 0.04, INK[:3], False)
    p.circle(0.5, 0.86, 0.04, INK[:3], False)


def m_toad(p, c, c2):
    p.ellipse(0.1, 0.36, 0.9, 0.9, c)
    for x in (0.3, 0.7):
        p.circle(x, 0.34, 0.13, c)
        p.circle(x, 0.34, 0.06, INK[:3], False)
    p.d.arc(p.box(0.3, 0.5, 0.7, 0.74), 20, 160, fill=INK, width=p.w)
    p.circle(0.3, 0.7, 0.04, c2, False)
    p.circle(0.64, 0.76, 0.05, c2, False)


def m_fairy(p, c, c2):
    p.ellipse(0.06, 0.2, 0.46, 0.56, _light(c2, 0.5))
    p.ellipse(0.54, 0.2, 0.94, 0.56, _light(c2, 0.5))
    p.ellipse(0.14, 0.5, 0.44, 0.78, _light(c2, 0.3))
    p.ellipse(0.56, 0.5, 0.86, 0.78, _light(c2, 0.3))
    p.ellipse(0.42, 0.3, 0.58, 0.86, c)
    p.circle(0.5, 0.22, 0.1, (250, 225, 200))
    p.poly(star_points(0.5, 0.08, 0.07, 0.03), (255, 230, 60), False)


def m_mushroom(p, c, c2):
    p.rect(0.38, 0.46, 0.62, 0.92, (245, 235, 210), 0.06)
    p.d.chord(p.box(0.06, 0.06, 0.94, 0.9), 180, 360, fill=_rgba(c), outline=INK, width=p.w)
    for fx, fy, fr in ((0.3, 0.32, 0.06), (0.52, 0.18, 0.06), (0.72, 0.34, 0.07), (0.46, 0.38, 0.04)):
        p.circle(fx, fy, fr, c2, False)


def m_deer(p, c, c2):
    for side in (-1, 1):
        x = 0.5 + side * 0.14
        p.line([(x, 0.34), (x + side * 0.18, 0.08)], c2, 0.05)
        p.line([(x + side * 0.09, 0.2), (x + side * 0.26, 0.2)], c2, 0.04)
    p.ellipse(0.3, 0.26, 0.7, 0.86, c)
    p.circle(0.5, 0.82, 0.07, (220, 30, 30))
    for x in (0.42, 0.58):
        p.circle(x, 0.48, 0.035, INK[:3], False)


def m_sled(p, c, c2):
    p.rect(0.1, 0.36, 0.9, 0.56, c, 0.04)
    for x in (0.22, 0.5, 0.78):
        p.line([(x, 0.56), (x, 0.74)], c2, 0.04)
    p.line([(0.06, 0.76), (0.86, 0.76), (0.96, 0.64)], c2, 0.05)


def m_gift(p, c, c2):
    p.rect(0.12, 0.4, 0.88, 0.92, c, 0.03)
    p.rect(0.06, 0.26, 0.94, 0.42, _light(c, 0.2), 0.03)
    p.rect(0.44, 0.26, 0.56, 0.92, c2, 0.0, False)
    p.d.ellipse(p.box(0.26, 0.06, 0.5, 0.28), outline=_rgba(c2), width=p.w * 2)
    p.d.ellipse(p.box(0.5, 0.06, 0.74, 0.28), outline=_rgba(c2), width=p.w * 2)


def m_engine(p, c, c2):
    cx, cy, R = 0.5, 0.5, 0.44
    pts = []
    for i in range(48):
        a = math.radians(i * 7.5)
        r = R if (i // 3) % 2 == 0 else R * 0.78
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    p.poly(pts, c)
    p.circle(0.5, 0.5, 0.16, c2)


MOTIFS = {name[2:]: f for name, f in globals().items() if name.startswith("m_")}


def draw(shape, size, colour, colour2=(255, 255, 255), **kw):
    """The motif `shape` in a square of `size` pixels; extra keywords go to the motif (bar count, letter)."""
    big = Image.new("RGBA", (size * SUPER, size * SUPER), (0, 0, 0, 0))
    MOTIFS[shape](Pen(big), tuple(colour), tuple(colour2), **kw)
    return big.resize((size, size), Image.LANCZOS)
