"""Painters: one function per kind of picture, each drawing from the parameters of a catalogue entry.

Every painter takes (size, params) and returns an RGBA image of exactly that size. params always holds
"name" (the file name; with SHOW_NAMES set it is written small in a corner, a debugging aid that tells on a
screenshot which picture is where) and "theme" (a key of themes).
"""
import math
import random

from PIL import Image, ImageDraw, ImageFilter

import motifs
import textstyle
import themes

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
OUTLINE = (20, 16, 30)


# ---------------------------------------------------------------- basic helpers

def new(size, colour=(0, 0, 0, 0)):
    return Image.new("RGBA", tuple(size), colour)


class BlendDraw:
    """Drawing that blends translucent colours over what is already there (ImageDraw replaces the pixels of
    an RGBA picture). Opaque shapes are drawn directly; translucent ones go through a layer composited over
    the touched area."""

    def __init__(self, img):
        self.img = img
        self.direct = ImageDraw.Draw(img)
        self.layer = None

    @staticmethod
    def _translucent(kw):
        return any(isinstance(c, tuple) and len(c) == 4 and c[3] < 255 for c in (kw.get("fill"), kw.get("outline")))

    def __getattr__(self, name):
        def call(*args, **kw):
            if not self._translucent(kw):
                return getattr(self.direct, name)(*args, **kw)
            if self.layer is None:
                self.layer = Image.new("RGBA", self.img.size, (0, 0, 0, 0))
            getattr(ImageDraw.Draw(self.layer), name)(*args, **kw)
            box = self.layer.getbbox()
            if box:
                self.img.alpha_composite(self.layer.crop(box), box[:2])
                ImageDraw.Draw(self.layer).rectangle((box[0], box[1], box[2] - 1, box[3] - 1), fill=(0, 0, 0, 0))
        return call


def draw(img):
    return BlendDraw(img)


def punch(img, box, shape="rectangle"):
    """Makes an area fully transparent (a window in a frame)."""
    getattr(ImageDraw.Draw(img), shape)(box, fill=(0, 0, 0, 0))


def vgrad(size, top, bottom, alpha=255):
    strip = Image.new("RGBA", (1, 256))
    for y in range(256):
        strip.putpixel((0, y), themes.mix(top, bottom, y / 255) + (alpha,))
    return strip.resize(tuple(size), Image.BILINEAR)


def radial(size, inner, outer, alpha_in=255, alpha_out=255):
    """A radial gradient from the centre (inner) to the corners (outer)."""
    n = 128
    img = Image.new("RGBA", (n, n))
    for y in range(n):
        for x in range(n):
            d = min(1.0, math.hypot(x - n / 2 + 0.5, y - n / 2 + 0.5) / (n / 2))
            img.putpixel((x, y), themes.mix(inner, outer, d) + (int(alpha_in + (alpha_out - alpha_in) * d),))
    return img.resize(tuple(size), Image.BILINEAR)


def darker(img, factor=0.7):
    r, g, b, a = img.split()
    r, g, b = (c.point(lambda v: int(v * factor)) for c in (r, g, b))
    return Image.merge("RGBA", (r, g, b, a))


def greyed(img):
    r, g, b, a = img.split()
    grey = Image.merge("RGB", (r, g, b)).convert("L").point(lambda v: 90 + v // 3)
    return Image.merge("RGBA", (grey, grey, grey, a))


def shifted(img, dx, dy):
    out = new(img.size)
    out.paste(img, (dx, dy))
    return out


def text_size(font, text, stroke=0):
    box = ImageDraw.Draw(new((1, 1))).multiline_textbbox((0, 0), text, font=font, stroke_width=stroke,
                                                          align="center", spacing=0)
    box = [int(math.floor(box[0])), int(math.floor(box[1])), int(math.ceil(box[2])), int(math.ceil(box[3]))]
    return box[2] - box[0], box[3] - box[1], box


def fit_font(family, text, width, height, stroke_ratio=0.08, max_size=400):
    """Largest size at which the text (possibly several lines) fits the box."""
    lo, hi = 4, max(5, min(max_size, int(height * 1.2)))
    best = lo
    while lo <= hi:
        mid = (lo + hi) // 2
        font = textstyle.truetype(family, mid)
        w, h, _ = text_size(font, text, max(1, int(mid * stroke_ratio)))
        if w * textstyle.squeeze(family) <= width and h <= height:
            best, lo = mid, mid + 1
        else:
            hi = mid - 1
    return best


def draw_text(img, box, text, family="spicy_rice", fill=WHITE, stroke=OUTLINE, stroke_ratio=0.08,
              gradient=None, max_size=400, align="center", shadow=True):
    """Draws text fitted and centred in box (x0, y0, x1, y1) of img; returns the size used."""
    if not text:
        return 0
    x0, y0, x1, y1 = [int(round(v)) for v in box]
    bw, bh = x1 - x0, y1 - y0
    if bw <= 2 or bh <= 2:
        return 0
    size = fit_font(family, text, bw, bh, stroke_ratio, max_size)
    font = textstyle.truetype(family, size)
    sw = max(1, int(size * stroke_ratio)) if stroke else 0
    w, h, tb = text_size(font, text, sw)
    layer = new((w + 8, h + 8))
    d = ImageDraw.Draw(layer)
    origin = (4 - tb[0], 4 - tb[1])
    if shadow and stroke:
        d.multiline_text((origin[0] + max(1, sw // 2), origin[1] + max(1, sw // 2)), text, font=font,
                         fill=(0, 0, 0, 140), stroke_width=sw, stroke_fill=(0, 0, 0, 140), align=align, spacing=0)
    d.multiline_text(origin, text, font=font, fill=fill + (255,) if len(fill) == 3 else fill,
                     stroke_width=sw, stroke_fill=(stroke + (255,)) if stroke else None, align=align, spacing=0)
    if gradient:
        mask = new(layer.size)
        # Laid out with the outline's width, as the text above, so that every line lines up; the
        # outline itself stays out of the mask.
        ImageDraw.Draw(mask).multiline_text(origin, text, font=font, fill=WHITE + (255,), align=align, spacing=0,
                                            stroke_width=sw, stroke_fill=(0, 0, 0, 0))
        layer.paste(vgrad(layer.size, gradient[0], gradient[1]), (0, 0), mask.split()[3])
    sq = textstyle.squeeze(family)
    if sq != 1.0:
        layer = layer.resize((max(1, int(layer.width * sq)), layer.height), Image.LANCZOS)
    if align == "left":
        px = x0
    elif align == "right":
        px = x1 - layer.width
    else:
        px = x0 + (bw - layer.width) // 2
    img.alpha_composite(layer, (int(px), int(y0 + (bh - layer.height) // 2)))
    return size


# The player never sees file names: the generator's --name-tags option turns them on for debugging.
SHOW_NAMES = False


def name_tag(img, name, corner="br", colour=(255, 255, 255, 150)):
    """The file name in small text in a corner, when SHOW_NAMES is set."""
    if not SHOW_NAMES or img.width < 90 or img.height < 40:
        return
    size = max(9, min(12, img.height // 12))
    font = textstyle.truetype("rockwell_text", size)
    label = name.split("/")[-1]
    w, h, tb = text_size(font, label)
    if w > img.width - 8:
        return
    x = img.width - w - 5 if corner[1] == "r" else 5
    y = img.height - h - 5 if corner[0] == "b" else 4
    draw(img).text((x - tb[0], y - tb[1]), label, font=font, fill=colour)


def rounded_panel(img, box, radius, top, bottom, border=None, width=3, alpha=255):
    x0, y0, x1, y1 = [int(v) for v in box]
    if x1 - x0 < 2 or y1 - y0 < 2:
        return
    radius = max(0, min(radius, (x1 - x0) // 2, (y1 - y0) // 2))
    mask = Image.new("L", (x1 - x0, y1 - y0), 0)
    ImageDraw.Draw(mask).rounded_rectangle((0, 0, x1 - x0 - 1, y1 - y0 - 1), radius, fill=alpha)
    img.paste(vgrad((x1 - x0, y1 - y0), top, bottom), (x0, y0), mask)
    if border:
        draw(img).rounded_rectangle((x0, y0, x1 - 1, y1 - 1), radius, outline=border + (255,),
                                              width=width)
    # a soft highlight on the upper half
    hl = Image.new("L", (x1 - x0, (y1 - y0) // 2), 0)
    ImageDraw.Draw(hl).rounded_rectangle((width + 2, width + 1, x1 - x0 - width - 3, (y1 - y0) // 2),
                                         max(0, radius - width), fill=45)
    if hl.width > 0 and hl.height > 0:
        img.paste(Image.new("RGBA", hl.size, WHITE + (255,)), (x0, y0),
                  Image.composite(hl, Image.new("L", hl.size, 0), hl))


def margin_box(size, frac=0.05):
    w, h = size
    mx, my = max(1, int(w * frac)), max(1, int(h * frac))
    return mx, my, w - mx, h - my


star_points = motifs.star_points


def rng(params):
    return random.Random(params["name"])


# ---------------------------------------------------------------- painters

def p_button(size, p):
    """Button face with a caption; pressed darker and shifted 2 px, disabled greyed. 5 % margin for pulsing."""
    t = p.get("theme", "app")
    img = new(size)
    box = margin_box(size)
    base = p.get("colour", themes.mid(t))
    shape = p.get("shape", "round")
    if shape == "circle":
        d = draw(img)
        d.ellipse(box, fill=themes.mix(base, BLACK, 0.3) + (255,), outline=themes.accent(t) + (255,),
                  width=max(2, size[0] // 25))
        inner = (box[0] + size[0] // 10, box[1] + size[1] // 10, box[2] - size[0] // 10, box[3] - size[1] // 10)
        d.ellipse(inner, fill=base + (255,))
    else:
        radius = min(size) // (2 if shape == "pill" else 5)
        rounded_panel(img, box, radius, themes.mix(base, WHITE, 0.35), themes.mix(base, BLACK, 0.35),
                      border=p.get("border", themes.accent(t)), width=max(2, min(size) // 22))
    if p.get("icon"):
        s = int(min(size) * 0.6)
        ico = p_icon((s, s), {"shape": p["icon"], "colour": p.get("icon_colour", WHITE), "name": ""})
        img.alpha_composite(ico, ((size[0] - s) // 2, (size[1] - s) // 2))
    plain = p.get("plain")  # (x0, y0, x1, y1) left free for a label drawn by the game
    if plain:
        draw(img).rounded_rectangle(plain, 6, fill=(0, 0, 0, 150), outline=(255, 255, 255, 120))
    cap_box = p.get("caption_box")
    if cap_box is None:
        inset = max(4, min(size) // 7)
        cap_box = (box[0] + inset, box[1] + inset, box[2] - inset, box[3] - inset)
    if p.get("caption"):
        draw_text(img, cap_box, p["caption"], p.get("family", "spicy_rice"), fill=p.get("text", WHITE))
    state = p.get("state", "normal")
    if state == "pressed":
        img = shifted(darker(img, 0.72), 2, 2)
    elif state == "disabled":
        img = greyed(img)
    return img


def p_frame9(size, p):
    """Nine-slice frame: decoration inside the smallest inset, uniform band and filled interior."""
    t = p.get("theme", "app")
    smallest = min(p["insets"])
    img = new(size)
    fill = p.get("fill", themes.dark(t)) + (p.get("fill_alpha", 255),)
    draw(img).rectangle((0, 0, size[0] - 1, size[1] - 1), fill=fill)
    border = p.get("border", themes.accent(t))
    bw = max(1, min(p.get("border_width", 7), smallest - 1))
    d = draw(img)
    for i in range(bw):
        c = themes.mix(border, WHITE, 0.4) if i == bw // 2 else themes.mix(border, BLACK, 0.25 * (i % 2))
        d.rectangle((i, i, size[0] - 1 - i, size[1] - 1 - i), outline=c + (255,))
    return img


def p_bg(size, p):
    """Backgrounds: theme gradient, a pattern, a title and painted captions (x, y, text) in picture points."""
    t = p.get("theme", "app")
    top = p.get("top", themes.mid(t))
    bottom = p.get("bottom", themes.dark(t))
    img = vgrad(size, top, bottom)
    r = rng(p)
    d = draw(img)
    pattern = p.get("pattern", "dots")
    w, h = size
    if pattern == "stars":
        for _ in range(w * h // 900):
            x, y, s = r.randrange(w), r.randrange(h), r.choice((1, 1, 1, 2, 3))
            c = r.choice(((255, 255, 255), (200, 220, 255), (255, 240, 200)))
            d.ellipse((x, y, x + s, y + s), fill=c + (r.randrange(120, 256),))
    elif pattern == "stripes":
        for x in range(-h, w, 80):
            d.polygon([(x, h), (x + 40, h), (x + 40 + h, 0), (x + h, 0)], fill=themes.light(t) + (28,))
    elif pattern == "rays":
        cx, cy = w / 2, h * 0.45
        for i in range(24):
            a0, a1 = math.radians(i * 15), math.radians(i * 15 + 7)
            R = max(w, h)
            d.polygon([(cx, cy), (cx + R * math.cos(a0), cy + R * math.sin(a0)),
                       (cx + R * math.cos(a1), cy + R * math.sin(a1))], fill=themes.light(t) + (30,))
    elif pattern == "bricks":
        for y in range(0, h, 48):
            off = 0 if (y // 48) % 2 == 0 else 48
            for x in range(-off, w, 96):
                d.rectangle((x + 2, y + 2, x + 94, y + 46), outline=themes.light(t) + (40,), width=2)
    elif pattern == "dots":
        for y in range(20, h, 60):
            for x in range(20 + (y // 60 % 2) * 30, w, 60):
                d.ellipse((x - 4, y - 4, x + 4, y + 4), fill=themes.light(t) + (40,))
    if p.get("vignette", True):
        vg = radial((w, h), BLACK, BLACK, 0, 110)
        img.alpha_composite(vg)
    if p.get("title"):
        tb = p.get("title_box", (w * 0.1, h * 0.04, w * 0.9, h * 0.2))
        draw_text(img, tb, p["title"], fill=themes.accent(t), gradient=(WHITE, themes.accent(t)))
    for x, y, text in p.get("captions", []):
        # a caption ends at x (right-aligned) and is centred on line y
        ch = p.get("caption_height", 36)
        draw_text(img, (x - 420, y - ch // 2, x, y + ch // 2), text, "rockwell", fill=themes.accent(t),
                  align="right", max_size=ch)
    for box, text in p.get("boxes", []):
        draw(img).rounded_rectangle(box, 12, fill=(0, 0, 0, 110), outline=themes.accent(t) + (200,),
                                              width=3)
        if text:
            draw_text(img, (box[0] + 10, box[1] + 6, box[2] - 10, box[1] + 46), text, "rockwell",
                      fill=themes.accent(t), max_size=36)
    name_tag(img, p["name"])
    return img


def p_caption(size, p):
    """A caption picture: large stroked text on transparency, optionally on a plate."""
    t = p.get("theme", "app")
    img = new(size)
    w, h = size
    if p.get("plate", False):
        rounded_panel(img, (2, 2, w - 2, h - 2), min(w, h) // 4, themes.mid(t), themes.dark(t),
                      border=themes.accent(t), width=max(2, h // 18), alpha=p.get("plate_alpha", 230))
    pad = p.get("pad", max(2, h // 10))
    box = p.get("text_box", (pad, pad, w - pad, h - pad))
    grad = p.get("gradient", (WHITE, themes.accent(t)))
    draw_text(img, box, p["text"], p.get("family", "spicy_rice"), fill=p.get("fill", WHITE), gradient=grad,
              align=p.get("align", "center"))
    for box2, text2 in p.get("extra", []):
        draw_text(img, box2, text2, p.get("family", "spicy_rice"), gradient=grad)
    return img


def p_plate(size, p):
    """A framed picture with a title strip and an optional plain (dark) area left for the game's labels."""
    t = p.get("theme", "app")
    img = new(size)
    w, h = size
    top = p.get("colour", themes.mid(t))
    rounded_panel(img, (1, 1, w - 1, h - 1), min(w, h) // 8, themes.mix(top, WHITE, 0.2),
                  themes.mix(top, BLACK, 0.45), border=themes.accent(t), width=max(2, min(w, h) // 30))
    if p.get("plain"):
        draw(img).rounded_rectangle(p["plain"], 8, fill=(0, 0, 0, 140),
                                              outline=themes.accent(t) + (160,), width=2)
    if p.get("text"):
        tb = p.get("text_box", (w * 0.08, h * 0.08, w * 0.92, h * (0.34 if p.get("plain") else 0.92)))
        draw_text(img, tb, p["text"], p.get("family", "spicy_rice"), gradient=(WHITE, themes.accent(t)))
    for x, y, text in p.get("labels", []):
        draw_text(img, (x, y, x + 120, y + 30), text, "rockwell", fill=themes.accent(t), max_size=26)
    name_tag(img, p["name"], "br")
    return img


def p_icon(size, p):
    """Icons drawn from a small set of shapes, with an optional glyph on top."""
    t = p.get("theme", "app")
    w, h = size
    img = new(size)
    d = draw(img)
    col = p.get("colour", themes.accent(t))
    shape = p.get("shape", "circle")
    m = max(1, int(min(w, h) * 0.06))
    hi = themes.mix(col, WHITE, 0.45) + (255,)
    lo = themes.mix(col, BLACK, 0.4) + (255,)
    ow = max(1, min(w, h) // 20)
    if shape == "circle" or shape == "coin":
        d.ellipse((m, m, w - m - 1, h - m - 1), fill=col + (255,), outline=lo, width=ow)
        if shape == "coin":
            d.ellipse((w * 0.22, h * 0.22, w * 0.78, h * 0.78), outline=hi, width=max(1, ow))
    elif shape == "star":
        d.polygon(star_points(w / 2, h / 2 + h * 0.03, min(w, h) / 2 - m, min(w, h) / 4.6), fill=col + (255,),
                  outline=lo)
    elif shape == "gem":
        pts = [(w * 0.5, h - m), (m, h * 0.38), (w * 0.25, m * 2), (w * 0.75, m * 2), (w - m, h * 0.38)]
        d.polygon(pts, fill=col + (255,), outline=lo)
        d.polygon([(w * 0.25, m * 2), (w * 0.75, m * 2), (w * 0.62, h * 0.38), (w * 0.38, h * 0.38)], fill=hi)
        d.line([(m, h * 0.38), (w - m, h * 0.38)], fill=lo, width=ow)
    elif shape == "medal":
        d.polygon([(w * 0.25, 0), (w * 0.45, h * 0.4), (w * 0.55, h * 0.4), (w * 0.75, 0)],
                  fill=(200, 30, 40, 255))
        d.ellipse((m, h * 0.3, w - m, h * 0.3 + (w - 2 * m)), fill=col + (255,), outline=lo, width=ow)
    elif shape == "box":
        d.rounded_rectangle((m, m, w - m, h - m), min(w, h) // 8, fill=col + (255,), outline=lo, width=ow)
        if p.get("ribbon", True):
            d.rectangle((w * 0.44, m, w * 0.56, h - m), fill=hi)
            d.rectangle((m, h * 0.4, w - m, h * 0.5), fill=hi)
    elif shape == "gift":
        d.rectangle((w * 0.12, h * 0.35, w * 0.88, h - m), fill=col + (255,), outline=lo, width=ow)
        d.rectangle((w * 0.06, h * 0.22, w * 0.94, h * 0.38), fill=themes.mix(col, WHITE, 0.2) + (255,),
                    outline=lo, width=ow)
        rib = p.get("ribbon_colour", (255, 230, 60))
        d.rectangle((w * 0.44, h * 0.22, w * 0.56, h - m), fill=rib + (255,))
        d.ellipse((w * 0.28, h * 0.05, w * 0.5, h * 0.24), outline=rib + (255,), width=max(2, ow * 2))
        d.ellipse((w * 0.5, h * 0.05, w * 0.72, h * 0.24), outline=rib + (255,), width=max(2, ow * 2))
    elif shape == "balloon":
        d.line([(w / 2, h * 0.72), (w / 2 + 6, h - 1)], fill=(240, 240, 240, 255), width=2)
        d.ellipse((m, m, w - m, h * 0.72), fill=col + (255,), outline=lo, width=ow)
        d.ellipse((w * 0.25, h * 0.1, w * 0.42, h * 0.22), fill=hi)
    elif shape == "key":
        d.ellipse((m, h * 0.15, h * 0.7 + m, h * 0.85), fill=col + (255,), outline=lo, width=ow)
        punch(img, (m + h * 0.18, h * 0.33, h * 0.52 + m, h * 0.67), "ellipse")
        d.rectangle((h * 0.65, h * 0.4, w - m, h * 0.6), fill=col + (255,), outline=lo)
        for k in range(2):
            x = w - m - 12 - k * 22
            d.rectangle((x - 8, h * 0.6, x, h * 0.82), fill=col + (255,), outline=lo)
    elif shape == "arrow":
        direction = p.get("direction", "right")
        pts = [(m, h * 0.3), (w * 0.55, h * 0.3), (w * 0.55, m), (w - m, h / 2), (w * 0.55, h - m),
               (w * 0.55, h * 0.7), (m, h * 0.7)]
        d.polygon(pts, fill=col + (255,), outline=lo)
        rot = {"right": 0, "up": 90, "left": 180, "down": 270}[direction]
        if rot:
            img = img.rotate(rot, resample=Image.BICUBIC, expand=False)
            if direction in ("up", "down") and w != h:
                img = img.resize(size)
            d = draw(img)
    elif shape == "chevron":
        left = p.get("direction", "right") == "left"
        pts = [(w * 0.2, m), (w - m, h / 2), (w * 0.2, h - m), (m, h - m - h * 0.1), (w * 0.62, h / 2),
               (m, m + h * 0.1)]
        if left:
            pts = [(w - x, y) for x, y in pts]
        d.polygon(pts, fill=col + (255,), outline=lo)
    elif shape == "check":
        d.line([(w * 0.15, h * 0.55), (w * 0.42, h * 0.8), (w * 0.88, h * 0.18)], fill=col + (255,),
               width=max(3, w // 6), joint="curve")
    elif shape == "cross":
        lw = max(3, w // 8)
        d.line([(w * 0.2, h * 0.2), (w * 0.8, h * 0.8)], fill=col + (255,), width=lw)
        d.line([(w * 0.8, h * 0.2), (w * 0.2, h * 0.8)], fill=col + (255,), width=lw)
    elif shape == "stop":
        pts = [(w / 2 + (w / 2 - m) * math.cos(math.radians(22.5 + 45 * i)),
                h / 2 + (h / 2 - m) * math.sin(math.radians(22.5 + 45 * i))) for i in range(8)]
        d.polygon(pts, fill=(210, 20, 30, 255), outline=(255, 255, 255, 255))
    elif shape == "lock":
        open_ = p.get("open", False)
        d.arc((w * 0.2, h * (0.02 if not open_ else -0.1), w * 0.8, h * 0.6 - (0.1 * h if open_ else 0)),
              180, 0 if not open_ else -40, fill=(200, 200, 210, 255), width=max(3, w // 9))
        d.rounded_rectangle((m, h * 0.4, w - m, h - m), w // 10, fill=col + (255,), outline=lo, width=ow)
        d.ellipse((w * 0.43, h * 0.58, w * 0.57, h * 0.72), fill=lo)
    elif shape == "flame":
        pts = [(w * 0.5, m)]
        for i in range(1, 12):
            a = math.pi * i / 12
            pts.append((w * 0.5 + (w * 0.45) * math.sin(a) * (1 - 0.3 * math.cos(a * 3)),
                        h * 0.5 - (h * 0.45) * math.cos(a) * (0.9 if a < math.pi / 2 else 1.05)))
        pts += [(w - x, y) for x, y in reversed(pts[1:])]
        d.polygon(pts, fill=(255, 110, 10, 255))
        inner = [(w / 2 + (x - w / 2) * 0.55, h * 0.35 + (y - h * 0.35) * 0.6 + h * 0.15) for x, y in pts]
        d.polygon(inner, fill=(255, 230, 80, 255))
    elif shape == "bulb":
        glow = radial((w, h), (255, 255, 200), (255, 200, 40), 255, 0)
        img.alpha_composite(glow)
        d = draw(img)
        d.ellipse((w * 0.3, h * 0.3, w * 0.7, h * 0.7), fill=(255, 255, 230, 255))
    elif shape == "bulb_off":
        d.ellipse((m, m, w - m, h - m), fill=(90, 80, 60, 255), outline=(40, 30, 20, 255), width=ow * 2)
        d.ellipse((w * 0.3, h * 0.25, w * 0.5, h * 0.45), fill=(160, 150, 120, 255))
    elif shape == "flag":
        stripes = p.get("stripes", [(200, 0, 0), (255, 255, 255), (0, 0, 160)])
        vertical = p.get("vertical", False)
        n = len(stripes)
        for i, c in enumerate(stripes):
            if vertical:
                d.rectangle((w * i / n, 0, w * (i + 1) / n, h), fill=c + (255,))
            else:
                d.rectangle((0, h * i / n, w, h * (i + 1) / n), fill=c + (255,))
        if p.get("disc"):
            d.ellipse((w * 0.35, h * 0.25, w * 0.65, h * 0.75), fill=p["disc"] + (255,))
        d.rectangle((0, 0, w - 1, h - 1), outline=(40, 40, 40, 255))
    elif shape == "gear":
        cx, cy, R = w / 2, h / 2, min(w, h) / 2 - m
        pts = []
        for i in range(48):
            a = math.radians(i * 7.5)
            r = R if (i // 3) % 2 == 0 else R * 0.78
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        d.polygon(pts, fill=col + (255,), outline=lo)
        d.ellipse((cx - R * 0.32, cy - R * 0.32, cx + R * 0.32, cy + R * 0.32), fill=lo)
    elif shape == "spinner":
        cx, cy, R = w / 2, h / 2, min(w, h) / 2 - m
        for i in range(12):
            a = math.radians(i * 30)
            c = themes.mix(col, BLACK, i / 14) + (255 - i * 16,)
            d.line([(cx + R * 0.45 * math.cos(a), cy + R * 0.45 * math.sin(a)),
                    (cx + R * math.cos(a), cy + R * math.sin(a))], fill=c, width=max(3, w // 12))
    elif shape == "envelope":
        d.rectangle((m, h * 0.15, w - m, h - m), fill=col + (255,), outline=lo, width=ow)
        if p.get("open"):
            d.polygon([(m, h * 0.15), (w / 2, m - h * 0.1 if m > h * 0.1 else 0), (w - m, h * 0.15)], fill=hi,
                      outline=lo)
            d.rectangle((w * 0.2, h * 0.05, w * 0.8, h * 0.5), fill=(255, 255, 255, 255), outline=lo)
        else:
            d.polygon([(m, h * 0.15), (w / 2, h * 0.6), (w - m, h * 0.15)], fill=hi, outline=lo)
    elif shape == "chest":
        open_ = p.get("open", False)
        d.rounded_rectangle((m, h * 0.45, w - m, h - m), 12, fill=(140, 80, 20, 255), outline=(60, 30, 0, 255),
                            width=ow * 2)
        if open_:
            d.rectangle((m, h * 0.05, w - m, h * 0.35), fill=(110, 60, 15, 255), outline=(60, 30, 0, 255),
                        width=ow * 2)
            glow = radial((int(w * 0.8), int(h * 0.4)), (255, 255, 180), (255, 200, 0), 255, 0)
            img.alpha_composite(glow, (int(w * 0.1), int(h * 0.3)))
            for i in range(7):
                x = w * 0.2 + i * w * 0.09
                d.ellipse((x, h * 0.38, x + w * 0.1, h * 0.48), fill=(255, 210, 40, 255), outline=lo)
        else:
            d.rounded_rectangle((m, h * 0.18, w - m, h * 0.47), 20, fill=(170, 100, 30, 255),
                                outline=(60, 30, 0, 255), width=ow * 2)
        d.rectangle((w * 0.44, h * 0.4, w * 0.56, h * 0.6), fill=(255, 210, 40, 255), outline=lo)
    elif shape == "glow_petal":
        petal = Image.new("L", size, 0)
        ImageDraw.Draw(petal).ellipse((w * 0.2, m, w * 0.8, h - m), fill=255)
        petal = petal.filter(ImageFilter.GaussianBlur(max(1, w // 12)))
        img = Image.new("RGBA", size, (255, 235, 245, 255))
        img.putalpha(petal)
        d = draw(img)
    elif shape == "mushroom":
        d.rectangle((w * 0.38, h * 0.45, w * 0.62, h - m), fill=(245, 235, 210, 255), outline=(120, 100, 70, 255),
                    width=ow)
        d.chord((m, m, w - m, h * 0.9), 180, 360, fill=(220, 40, 40, 255), outline=(110, 20, 20, 255), width=ow)
        for fx, fy, fr in ((0.3, 0.2, 0.07), (0.55, 0.12, 0.06), (0.72, 0.3, 0.07), (0.45, 0.33, 0.05)):
            d.ellipse((w * (fx - fr), h * (fy - fr), w * (fx + fr), h * (fy + fr)), fill=(255, 255, 255, 255))
    elif shape == "figure":
        col2 = p.get("colour2", (90, 90, 110))
        d.ellipse((w * 0.32, h * 0.06, w * 0.68, h * 0.42), fill=col + (255,))
        d.rounded_rectangle((w * 0.18, h * 0.45, w * 0.82, h - m), int(w * 0.18), fill=col2 + (255,))
    if p.get("glyph"):
        gb = p.get("glyph_box", (w * 0.18, h * 0.2, w * 0.82, h * 0.8))
        draw_text(img, gb, p["glyph"], p.get("family", "spicy_rice"), fill=p.get("glyph_colour", WHITE))
    return img


def p_solid(size, p):
    return new(size, tuple(p["colour"]))


def p_clear(size, p):
    return new(size)


def p_mask(size, p):
    """A dark, see-through overlay with a soft centre."""
    alpha = p.get("alpha", 200)
    img = radial(size, (0, 0, 0), (0, 0, 0), alpha // 2, alpha)
    return img


def p_rays(size, p):
    w, h = size
    img = new(size)
    d = draw(img)
    cx, cy, R = w / 2, h / 2, math.hypot(w, h)
    n = p.get("rays", 16)
    for i in range(n):
        a0 = math.radians(i * 360 / n)
        a1 = math.radians(i * 360 / n + 180 / n)
        d.polygon([(cx, cy), (cx + R * math.cos(a0), cy + R * math.sin(a0)),
                   (cx + R * math.cos(a1), cy + R * math.sin(a1))], fill=p.get("colour", (255, 240, 180)) + (255,))
    fade = radial(size, WHITE, WHITE, 255, 0).split()[3]
    a = Image.composite(img.split()[3], Image.new("L", size, 0), fade)
    img.putalpha(Image.eval(Image.merge("L", (a,)).split()[0], lambda v: v * 3 // 4))
    return img


def p_glow(size, p):
    c = p.get("colour", (255, 255, 200))
    return radial(size, c, c, p.get("alpha", 230), 0)


def p_cone(size, p):
    """A light cone, bright at the top (narrow) and fading towards the wide bottom."""
    w, h = size
    mask = Image.new("L", size, 0)
    ImageDraw.Draw(mask).polygon([(w * 0.4, 0), (w * 0.6, 0), (w, h), (0, h)], fill=255)
    fade = vgrad(size, (255, 255, 255), (0, 0, 0)).convert("L")
    alpha = Image.composite(fade, Image.new("L", size, 0), mask).filter(ImageFilter.GaussianBlur(max(1, w // 20)))
    img = Image.new("RGBA", size, p.get("colour", (255, 255, 220)) + (255,))
    img.putalpha(alpha)
    return img


def p_front(size, p):
    """A room's front frame: themed decoration, transparent window over the reels."""
    t = p.get("theme", "app")
    img = p_bg(size, dict(p, title=None, vignette=False, pattern=p.get("pattern", "stripes"),
                          top=p.get("top", themes.mid(t))))
    hx0, hy0, hx1, hy1 = p["window"]
    d = draw(img)
    for i in range(10, 0, -1):
        d.rounded_rectangle((hx0 - i * 2, hy0 - i * 2, hx1 + i * 2, hy1 + i * 2), 18,
                            fill=themes.mix(themes.accent(t), BLACK, i / 12) + (255,))
    punch(img, (hx0, hy0, hx1 - 1, hy1 - 1))
    side = hx0 - 20
    if p.get("faces") and side > 100:
        for code, cx in zip(p["faces"], (hx0 / 2, (hx1 + size[0]) / 2)):
            fw = int(side * 0.85)
            face = p_symbol((146, 132), {"code": code, "theme": t, "name": ""}).resize((fw, int(fw * 132 / 146)),
                                                                                      Image.LANCZOS)
            img.alpha_composite(face, (int(cx - fw / 2), int((hy0 + hy1) / 2 - face.height / 2)))
    if p.get("title"):
        draw_text(img, p.get("title_box", (hx0 + 40, 8, hx1 - 40, hy0 - 24)), p["title"],
                  gradient=(WHITE, themes.accent(t)))
    name_tag(img, p["name"], "tr")
    return img


def symbol_tile(img, box, shape, top, bottom, border, width=3):
    """A reel-face tile: rounded, cut-cornered (octagon) or a pale playing card, with a border."""
    x0, y0, x1, y1 = box
    if shape == "round":
        rounded_panel(img, box, 16, top, bottom, border=border, width=width)
        return
    cut = 22 if shape == "octagon" else 10
    pts = [(x0 + cut, y0), (x1 - cut, y0), (x1, y0 + cut), (x1, y1 - cut), (x1 - cut, y1), (x0 + cut, y1),
           (x0, y1 - cut), (x0, y0 + cut)] if shape == "octagon" else None
    mask = Image.new("L", img.size, 0)
    md = ImageDraw.Draw(mask)
    if pts:
        md.polygon(pts, fill=255)
    else:
        md.rounded_rectangle(box, cut, fill=255)
    grad = new(img.size)
    grad.paste(vgrad((x1 - x0, y1 - y0), top, bottom), (x0, y0))
    img.paste(grad, (0, 0), mask)
    d = draw(img)
    if pts:
        d.polygon(pts, outline=border + (255,), width=width)
    else:
        d.rounded_rectangle(box, cut, outline=border + (255,), width=width)


def p_symbol(size, p):
    """A reel face in the room's own look: its tile, the symbol's drawn motif and its name below; the wild,
    scatter and bonus faces in the room's colours with their word."""
    t = p.get("theme", "app")
    room = t if t in themes.SYMBOLS else 1
    w, h = size
    code = p["code"]
    img = new(size)
    if code == "JP":
        col = (255, 40, 40)
        d = draw(img)
        d.rounded_rectangle((2, 2, w - 3, h - 3), 14, outline=col + (255,), width=5)
        draw_text(img, (w * 0.1, h * 0.68, w * 0.9, h * 0.95), "JACKPOT", fill=(255, 255, 255))
        return img
    shape, pale = themes.TILES[room]
    box = (3, 3, w - 4, h - 4)
    motif_size = int(h * 0.66)
    motif_at = ((w - motif_size) // 2, int(h * 0.05))
    if code in ("W", "S", "B"):
        # the room's colours under the word, and one of its own top faces behind the letter
        top = {"W": themes.mix(themes.accent(room), themes.mid(room), 0.5),
               "S": themes.mix(themes.light(room), (0, 190, 255), 0.35),
               "B": themes.mix(themes.mid(room), (255, 40, 150), 0.4)}[code]
        symbol_tile(img, box, shape, themes.mix(top, WHITE, 0.3), themes.mix(top, themes.dark(room), 0.7),
                    themes.mix(top, WHITE, 0.6), width=4)
        entry = themes.SYMBOLS[room][{"W": 8, "S": 6, "B": 7}[code]]
        emblem = int(motif_size * 0.85)
        face = motifs.draw(entry[1], emblem, entry[2], entry[3], **(entry[4] if len(entry) > 4 else {}))
        img.alpha_composite(face, (int(w * 0.06), int(h * 0.05)))
        word = {"W": "WILD", "S": "SCATTER", "B": "BONUS"}[code]
        draw_text(img, (w * 0.5, h * 0.08, w * 0.94, h * 0.66), code, fill=WHITE,
                  gradient=(WHITE, themes.mix(top, WHITE, 0.3)))
        draw_text(img, (w * 0.06, h * 0.7, w * 0.94, h * 0.94), word, "rockwell", fill=WHITE)
        return img
    k = int(code)
    entry = themes.SYMBOLS[room][k - 1]
    word, motif, colour, detail = entry[:4]
    options = entry[4] if len(entry) > 4 else {}
    if pale:
        top, bottom = themes.mix(themes.light(room), WHITE, 0.5), themes.light(room)
    else:
        top, bottom = themes.mid(room), themes.dark(room)
    # the higher the face, the richer its tile: the top three carry the room's accent
    border = themes.accent(room) if k >= 7 else themes.mix(themes.mid(room), BLACK, 0.5)
    symbol_tile(img, box, shape, top, bottom, border, width=4 if k >= 7 else 3)
    img.alpha_composite(motifs.draw(motif, motif_size, colour, detail, **options), motif_at)
    draw_text(img, (w * 0.06, h * 0.72, w * 0.94, h * 0.95), word, "rockwell", fill=WHITE)
    return img


def p_motif(size, p):
    """One drawn motif (motifs.py) as large as the picture allows, centred, on a clear ground."""
    w, h = size
    side = min(w, h)
    img = new(size)
    face = motifs.draw(p["shape"], side, p.get("colour", WHITE), p.get("colour2", WHITE))
    img.alpha_composite(face, ((w - side) // 2, h - side))
    return img


def p_wild_column(size, p):
    """A whole reel turned wild; 'grow' (0..1) draws one frame of the expanding animation."""
    t = p.get("theme", "app")
    w, h = size
    grow = p.get("grow", 1.0)
    img = new(size)
    ch = max(8, int(h * grow))
    y0 = (h - ch) // 2
    rounded_panel(img, (2, y0, w - 2, y0 + ch), 14, (255, 235, 120), themes.mix(themes.accent(t), BLACK, 0.4),
                  border=(255, 255, 255), width=3)
    if ch > 60:
        draw_text(img, (w * 0.1, y0 + ch * 0.1, w * 0.9, y0 + ch * 0.9), "W\nI\nL\nD", fill=WHITE,
                  stroke_ratio=0.06)
    return img


def _sector_colours(p):
    cols = p.get("colours") or [(200, 40, 40), (250, 200, 40), (40, 120, 220), (60, 180, 80)]
    return cols


def wheel_label(value, fmt):
    if fmt == "x":
        return f"{value}x"
    if fmt == "coins":
        return value if int(value) > 0 else "-"
    if fmt == "level":
        return value if int(value) > 0 else "NEXT"
    return value


def p_wheel_disc(size, p):
    """Wheel disc: the sector whose angle is a is drawn a degrees counter-clockwise from 12 o'clock."""
    w, h = size
    inner = p.get("disc_inset", 0)
    img = new(size)
    d = draw(img)
    sectors = p["sectors"]
    n = len(sectors)
    half = 180.0 / n
    cols = _sector_colours(p)
    box = (inner, inner, w - 1 - inner, h - 1 - inner)
    for k, s in enumerate(sectors):
        a = float(s["angle"])
        centre = -90 - a
        d.pieslice(box, centre - half, centre + half, fill=cols[k % len(cols)] + (255,), outline=(30, 20, 10, 255),
                   width=max(1, w // 200))
    R = (w - 2 * inner) / 2
    cx, cy = w / 2, h / 2
    for k, s in enumerate(sectors):
        a = float(s["angle"])
        text = wheel_label(s["value"], p.get("format", "plain"))
        tw, th = int(R * 0.5), int(2 * R * math.sin(math.radians(half)) * 0.55)
        label = new((tw, max(8, th)))
        draw_text(label, (0, 0, tw, label.height), text, "spicy_rice", fill=WHITE)
        label = label.rotate(90, expand=True)  # reads from the rim towards the centre
        label = label.rotate(a, resample=Image.BICUBIC, expand=True)
        theta = math.radians(-90 - a)
        lx = cx + R * 0.64 * math.cos(theta) - label.width / 2
        ly = cy + R * 0.64 * math.sin(theta) - label.height / 2
        img.alpha_composite(label, (int(lx), int(ly)))
    hub = R * 0.16
    d = draw(img)
    d.ellipse((cx - hub, cy - hub, cx + hub, cy + hub), fill=(255, 215, 60, 255), outline=(90, 60, 0, 255),
              width=max(2, w // 120))
    return img


def p_wheel_rim(size, p):
    """Rim on top: a ring with a transparent centre; rim below: a back plate larger than the disc."""
    w, h = size
    img = new(size)
    d = draw(img)
    ring = max(6, w // 22)
    gold, darkgold = (250, 205, 60), (150, 100, 10)
    if p.get("on_top", True):
        d.ellipse((0, 0, w - 1, h - 1), outline=darkgold + (255,), width=ring)
        d.ellipse((ring // 3, ring // 3, w - 1 - ring // 3, h - 1 - ring // 3), outline=gold + (255,),
                  width=max(2, ring // 2))
    else:
        d.ellipse((0, 0, w - 1, h - 1), fill=darkgold + (255,))
        d.ellipse((ring // 2, ring // 2, w - 1 - ring // 2, h - 1 - ring // 2), fill=gold + (255,))
        disc = p.get("disc", w)
        off = (w - disc) / 2
        d.ellipse((off - 2, off - 2, w - off + 1, h - off + 1), fill=(60, 40, 10, 255))
    n = p.get("studs", 24)
    R = w / 2 - ring / 2
    for i in range(n):
        a = math.radians(i * 360 / n)
        x, y = w / 2 + R * math.cos(a), h / 2 + R * math.sin(a)
        r = max(2, ring // 3)
        d.ellipse((x - r, y - r, x + r, y + r), fill=(255, 255, 230, 255))
    return img


def p_pointer(size, p):
    """Pointer overlays: a gem pointing down with its tip at the given picture point (y down)."""
    img = new(size)
    d = draw(img)
    col = p.get("colour", (255, 60, 60))
    tips = p["tips"]
    pw, ph = p.get("pointer", (min(size[0], 80), min(size[1], 80)))
    for tx, ty in tips:
        top = ty - ph
        pts = [(tx, ty), (tx - pw / 2, top + ph * 0.35), (tx - pw * 0.3, top), (tx + pw * 0.3, top),
               (tx + pw / 2, top + ph * 0.35)]
        d.polygon(pts, fill=col + (255,), outline=(30, 10, 10, 255))
        d.polygon([(tx - pw * 0.3, top), (tx + pw * 0.3, top), (tx + pw * 0.18, top + ph * 0.35),
                   (tx - pw * 0.18, top + ph * 0.35)], fill=themes.mix(col, WHITE, 0.5) + (255,))
    return img


def p_wheel_whole(size, p):
    """The complete level wheel: back plate, then the disc with the same sectors, no pointer."""
    w, h = size
    img = p_wheel_rim(size, dict(p, on_top=False, disc=p["disc_size"]))
    disc = p_wheel_disc((p["disc_size"],) * 2, p)
    img.alpha_composite(disc, ((w - disc.width) // 2, (h - disc.height) // 2))
    return img


def p_bar(size, p):
    """Level-bar layers: 'back' a dark trough, 'fill' a bright bar, 'mask' a gloss with a frame."""
    w, h = size
    img = new(size)
    layer = p["layer"]
    band = p.get("band", (0, 0, w, h))
    x0, y0, x1, y1 = band
    col = p.get("colour", (60, 220, 90))
    if layer == "back":
        rounded_panel(img, band, (y1 - y0) // 2, (20, 20, 40), (50, 50, 80), border=(10, 10, 20), width=2)
    elif layer == "fill":
        rounded_panel(img, (x0 + 3, y0 + 3, x1 - 3, y1 - 3), (y1 - y0) // 2 - 3, themes.mix(col, WHITE, 0.4),
                      themes.mix(col, BLACK, 0.3))
    else:
        d = draw(img)
        d.rounded_rectangle((x0, y0, x1 - 1, y1 - 1), (y1 - y0) // 2, outline=(255, 215, 80, 255), width=3)
        d.rounded_rectangle((x0 + 8, y0 + 4, x1 - 8, y0 + (y1 - y0) // 3), (y1 - y0) // 6, fill=(255, 255, 255, 70))
    return img


def p_gauge(size, p):
    """The jackpot gauge's fill: two halves side by side, normal on the left and highlighted on the right."""
    w, h = size
    img = new(size)
    half = w // 2
    for i, (top, bottom) in enumerate((((255, 140, 40), (200, 30, 0)), ((255, 255, 150), (255, 160, 0)))):
        rounded_panel(img, (i * half + 6, 2, (i + 1) * half - 6, h - 2), half // 2 - 6, top, bottom)
    return img


def p_tube(size, p):
    """The jackpot bar's tube: glass with a gold frame, hollow where the gauge fills."""
    w, h = size
    img = new(size)
    d = draw(img)
    d.rounded_rectangle((18, 10, w - 18, h - 10), (w - 36) // 2, fill=(20, 20, 50, 200), outline=(255, 210, 60, 255),
                        width=5)
    d.rounded_rectangle((28, 20, w - 28, h - 20), (w - 56) // 2, outline=(255, 255, 255, 60), width=2)
    return img


def p_avatar(size, p):
    """Avatar layers, all the size of the base picture so they stack at (0, 0)."""
    w, h = size
    img = new(size)
    d = draw(img)
    part = p["part"]
    col = tuple(p.get("colour", (200, 200, 200)))
    item = p.get("item", 1)
    girl = p.get("gender", 1) == 2
    lo = themes.mix(col, BLACK, 0.45) + (255,)
    cx = w / 2
    head = (cx - w * 0.19, h * 0.16, cx + w * 0.19, h * 0.5)
    if part == "silhouette":
        d.ellipse(head, fill=(255, 255, 255, 30))
        d.rounded_rectangle((w * 0.18, h * 0.52, w * 0.82, h - 2), 40, fill=(255, 255, 255, 30))
    elif part == "null":
        d.ellipse(head, fill=(150, 150, 170, 255))
        d.rounded_rectangle((w * 0.18, h * 0.52, w * 0.82, h - 2), 40, fill=(110, 110, 130, 255))
        draw_text(img, (cx - w * 0.1, h * 0.16, cx + w * 0.1, h * 0.44), "?", fill=WHITE)
    elif part == "body":
        shoulders = 0.14 if item == 1 else 0.1
        d.rounded_rectangle((w * shoulders, h * 0.5, w * (1 - shoulders), h + 40), 50, fill=col + (255,),
                            outline=lo, width=2)
        d.rectangle((cx - w * 0.07, h * 0.42, cx + w * 0.07, h * 0.56), fill=col + (255,))
        d.ellipse(head, fill=col + (255,), outline=lo, width=2)
        d.ellipse((head[0] - 10, h * 0.27, head[0] + 12, h * 0.35), fill=col + (255,), outline=lo)
        d.ellipse((head[2] - 12, h * 0.27, head[2] + 10, h * 0.35), fill=col + (255,), outline=lo)
    elif part == "face":
        ey = h * 0.28
        eye_w = [10, 12, 8, 14, 10, 12][(item - 1) % 6]
        for sx in (-1, 1):
            ex = cx + sx * w * 0.075
            d.ellipse((ex - eye_w / 2, ey - eye_w / 2, ex + eye_w / 2, ey + eye_w / 2), fill=(255, 255, 255, 255),
                      outline=(40, 40, 40, 255))
            d.ellipse((ex - 3, ey - 3, ex + 3, ey + 3), fill=(30, 30, 60, 255))
            if girl:
                d.line([(ex - eye_w / 2, ey - eye_w / 2 - 2), (ex + eye_w / 2, ey - eye_w / 2 - 5)],
                       fill=(30, 30, 30, 255), width=2)
        my = h * 0.4
        mood = (item - 1) % 3
        if mood == 0:
            d.arc((cx - 22, my - 16, cx + 22, my + 8), 20, 160, fill=(150, 30, 40, 255), width=4)
        elif mood == 1:
            d.ellipse((cx - 10, my - 6, cx + 10, my + 8), fill=(150, 30, 40, 255))
        else:
            d.line([(cx - 16, my), (cx + 16, my - 4)], fill=(150, 30, 40, 255), width=4)
        if item > 3:
            d.rectangle((cx - w * 0.14, ey - 9, cx + w * 0.14, ey - 6), fill=(60, 40, 20, 255))
    elif part == "hair":
        style = (item - 1) % 6
        top = (head[0] - 6, head[1] - 12, head[2] + 6, head[1] + 70)
        d.chord(top, 180, 360, fill=col + (255,), outline=lo, width=2)
        if girl or style >= 3:
            d.rounded_rectangle((head[0] - 8, h * 0.2, head[0] + 18, h * (0.55 + 0.05 * style)), 10,
                                fill=col + (255,), outline=lo)
            d.rounded_rectangle((head[2] - 18, h * 0.2, head[2] + 8, h * (0.55 + 0.05 * style)), 10,
                                fill=col + (255,), outline=lo)
        for k in range(style + 2):
            x = head[0] + (head[2] - head[0]) * (k + 0.5) / (style + 2)
            d.polygon([(x - 14, h * 0.18), (x + 14, h * 0.18), (x, h * 0.25 + (k % 2) * 8)], fill=col + (255,))
    elif part == "top":
        style = (item - 1) % 6
        d.rounded_rectangle((w * 0.12, h * 0.58, w * 0.88, h - 1), 40, fill=col + (255,), outline=lo, width=2)
        if style in (1, 4):
            for y in range(int(h * 0.65), h, 22):
                d.rectangle((w * 0.14, y, w * 0.86, y + 8), fill=themes.mix(col, WHITE, 0.5) + (255,))
        if style in (2, 5):
            d.polygon([(cx - 26, h * 0.58), (cx, h * 0.7), (cx + 26, h * 0.58)], fill=(255, 255, 255, 255))
        if style == 3:
            draw_text(img, (cx - 40, h * 0.72, cx + 40, h * 0.9), "7", fill=WHITE)
    elif part == "bottom":
        style = (item - 1) % 4
        d.rectangle((w * 0.2, h * 0.88, w * 0.8, h - 1), fill=col + (255,), outline=lo, width=2)
        if style % 2:
            d.rectangle((w * 0.2, h * 0.88, w * 0.8, h * 0.91), fill=(60, 40, 20, 255))
        if style >= 2:
            d.line([(cx, h * 0.9), (cx, h - 1)], fill=lo, width=3)
    elif part == "hat":
        style = (item - 1) % 4
        hc = [(200, 30, 30), (30, 30, 30), (250, 210, 60), (60, 120, 220)][style]
        if style == 0:
            d.chord((head[0] - 4, head[1] - 20, head[2] + 4, head[1] + 40), 180, 360, fill=hc + (255,))
            d.rectangle((head[0] - 4, head[1] + 8, head[2] + 40, head[1] + 17), fill=hc + (255,))
        elif style == 1:
            d.rectangle((cx - w * 0.14, head[1] - 40, cx + w * 0.14, head[1] + 8), fill=hc + (255,))
            d.rectangle((cx - w * 0.26, head[1] + 4, cx + w * 0.26, head[1] + 13), fill=hc + (255,))
        elif style == 2:
            d.polygon([(head[0], head[1] + 14), (head[0] + 10, head[1] - 34), (cx, head[1] - 8),
                       (head[2] - 10, head[1] - 34), (head[2], head[1] + 14)], fill=hc + (255,), outline=(120, 80, 0, 255))
        else:
            d.polygon([(cx, head[1] - 34), (head[0] + 5, head[1] + 14), (head[2] - 5, head[1] + 14)], fill=hc + (255,))
            d.ellipse((cx - 10, head[1] - 46, cx + 10, head[1] - 26), fill=(255, 255, 255, 255))
    elif part == "remove":
        d.ellipse((w * 0.25, h * 0.3, w * 0.75, h * 0.75), outline=(220, 40, 40, 255), width=14)
        d.line([(w * 0.32, h * 0.68), (w * 0.68, h * 0.37)], fill=(220, 40, 40, 255), width=14)
    return img


def p_cell(size, p):
    """A square item cell with a light border (avatar editor items, thumbnails frames)."""
    w, h = size
    img = new(size)
    draw(img).rounded_rectangle((2, 2, w - 3, h - 3), min(w, h) // 8, fill=p.get("fill", (30, 40, 90, 220)),
                                          outline=(255, 255, 255, 200), width=3)
    return img


def p_tile(size, p):
    w, h = size
    img = new(size, p.get("colour", (120, 90, 60)) + (255,))
    draw(img).rectangle((0, 0, w - 1, h - 1), outline=(60, 40, 20, 255))
    return img


def p_columns(size, p):
    """Column captions of a list header: each word centred on its column."""
    t = p.get("theme", "app")
    w, h = size
    img = new(size)
    draw(img).rounded_rectangle((0, 0, w - 1, h - 1), h // 2, fill=themes.dark(t) + (200,))
    cols = p["columns"]
    for i, word in enumerate(cols):
        x0, x1 = w * i / len(cols), w * (i + 1) / len(cols)
        draw_text(img, (x0 + 6, 4, x1 - 6, h - 4), word, "rockwell", fill=themes.accent(t), max_size=h - 10)
    return img


def p_gems_row(size, p):
    """n diamonds in a row (an overlay drawn over the pick panel)."""
    w, h = size
    img = new(size)
    gem = p_icon((h, h), dict(p, shape="gem", glyph=None))
    for i in range(p["count"]):
        img.alpha_composite(gem, (int(10 + i * (h + 10)), 0))
    return img


def p_popup(size, p):
    """A popup picture: themed plate, a title at the left and, when asked, a dark disc where a wheel sits."""
    t = p.get("theme", "app")
    w, h = size
    img = p_plate(size, dict(p, text=""))
    if p.get("wheel"):
        x, y = p["wheel"]
        r = p.get("radius", 190)
        draw(img).ellipse((x - r, y - r, x + r, y + r), fill=(0, 0, 0, 120),
                                    outline=themes.accent(t) + (255,), width=4)
        draw_text(img, (30, h * 0.3, x - r - 20, h * 0.7), p.get("title", ""), gradient=(WHITE, themes.accent(t)))
    else:
        draw(img).rounded_rectangle((60, 110, w - 60, h - 40), 16, fill=(0, 0, 0, 110))
    return img


def p_room_item(size, p):
    """A lobby room item: the room's colours, its title and number; pressed darker."""
    n = p["room"]
    w, h = size
    img = new(size)
    rounded_panel(img, (4, 4, w - 4, h - 4), min(w, h) // 8, themes.mid(n), themes.dark(n),
                  border=themes.accent(n), width=max(3, w // 50))
    if p.get("small"):
        draw_text(img, (12, 10, w - 12, h - 30), str(n), gradient=(WHITE, themes.accent(n)))
        draw_text(img, (8, h - 30, w - 8, h - 10), themes.title(n), "rockwell")
    else:
        draw_text(img, (20, 16, w - 20, 90), themes.title(n).replace(" ", "\n", 1), gradient=(WHITE, themes.accent(n)))
        face = p_symbol((146, 132), {"code": "7", "theme": n, "name": ""})
        img.alpha_composite(face, ((w - 146) // 2, 100))
        name_tag(img, p["name"], "tr")
    if p.get("state") == "pressed":
        img = shifted(darker(img, 0.72), 2, 2)
    return img


def p_scratch_cover(size, p):
    """The silver cover the player rubs away."""
    w, h = size
    img = vgrad(size, (215, 215, 225), (150, 150, 165))
    d = draw(img)
    r = rng(p)
    for _ in range(400):
        x, y = r.randrange(w), r.randrange(h)
        d.point((x, y), fill=(255, 255, 255, 255))
    draw_text(img, (40, h * 0.35, w - 40, h * 0.65), "SCRATCH HERE", fill=(90, 90, 110), stroke=(240, 240, 250))
    return img


def p_text_edit(size, p):
    w, h = size
    img = new(size)
    draw(img).rounded_rectangle((0, 0, w - 1, h - 1), 10, fill=(255, 255, 255, 255),
                                          outline=(90, 110, 160, 255), width=2)
    return img


PAINTERS = {
    "button": p_button, "frame9": p_frame9, "bg": p_bg, "caption": p_caption, "plate": p_plate, "icon": p_icon,
    "solid": p_solid, "clear": p_clear, "mask": p_mask, "rays": p_rays, "glow": p_glow, "cone": p_cone,
    "front": p_front, "symbol": p_symbol, "motif": p_motif, "wild": p_wild_column, "wheel_disc": p_wheel_disc,
    "wheel_rim": p_wheel_rim, "pointer": p_pointer, "wheel_whole": p_wheel_whole, "bar": p_bar,
    "gauge": p_gauge, "tube": p_tube, "avatar": p_avatar, "cell": p_cell, "tile": p_tile,
    "gems_row": p_gems_row, "popup": p_popup, "room_item": p_room_item, "scratch_cover": p_scratch_cover,
    "text_edit": p_text_edit, "columns": p_columns,
}


def avatar_thumb(size, p):
    """The small version of a full-size avatar part, fitted into the thumbnail square."""
    full = p_avatar((276, 302), dict(p, name=""))
    scale = size[1] / 302
    small = full.resize((max(1, round(276 * scale)), size[1]), Image.LANCZOS)
    img = new(size)
    img.alpha_composite(small, ((size[0] - small.width) // 2, 0))
    return img


FRAME_PAINTERS = {"symbol": p_symbol, "wild": p_wild_column, "avatar_thumb": avatar_thumb}
