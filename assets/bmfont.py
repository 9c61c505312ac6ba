"""Bitmap fonts: a text .fnt (info/common/page/chars/char/kernings/kerning lines) and one PNG page each.

Glyphs are rendered from a TrueType face through FreeType, white (or a light gradient) with a dark outline,
so that the game can tint labels by multiplying a colour into them.
"""
import os
from PIL import Image, ImageDraw

import textstyle

FIRST_CHAR, LAST_CHAR = 32, 126
PAD = 2          # transparent pixels around every glyph in the page
SPACING = 1


def _glyph_fill(style, height):
    """A vertical fill strip for the glyph body: white, or a light two-colour gradient."""
    top, bottom = style.get("fill", ((255, 255, 255), (255, 255, 255)))
    strip = Image.new("RGBA", (1, max(1, height)))
    for y in range(strip.height):
        t = y / max(1, strip.height - 1)
        strip.putpixel((0, y), tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3)) + (255,))
    return strip


def _render_glyph(font, ch, outline, outline_colour, style, squeeze):
    """Returns (image or None, xoffset, yoffset, xadvance) relative to the line top and pen position."""
    advance = font.getlength(ch)
    box = font.getbbox(ch, stroke_width=outline, anchor="la")
    w, h = box[2] - box[0], box[3] - box[1]
    if ch == " " or w <= 0 or h <= 0:
        return None, 0, 0, round(advance * squeeze)
    mask = Image.new("L", (w, h), 0)
    ImageDraw.Draw(mask).text((-box[0], -box[1]), ch, font=font, fill=255, anchor="la")
    full = Image.new("L", (w, h), 0)
    ImageDraw.Draw(full).text((-box[0], -box[1]), ch, font=font, fill=255, anchor="la",
                              stroke_width=outline, stroke_fill=255)
    img = Image.new("RGBA", (w, h), outline_colour + (0,))
    img.putalpha(full)
    body = _glyph_fill(style, h).resize((w, h))
    img.paste(body, (0, 0), mask)
    if squeeze != 1.0:
        img = img.resize((max(1, round(w * squeeze)), h), Image.LANCZOS)
    return img, round(box[0] * squeeze), box[1], round(advance * squeeze)


def _pack(glyphs):
    """Shelf packing into a power-of-two page; returns (width, height, positions)."""
    area = sum((g.width + PAD * 2 + SPACING) * (g.height + PAD * 2 + SPACING) for g in glyphs.values())
    width = 64
    while width * width < area * 1.3:
        width *= 2
    while True:
        x = y = shelf = 0
        pos = {}
        for code in sorted(glyphs, key=lambda c: (-glyphs[c].height, c)):
            g = glyphs[code]
            gw, gh = g.width + PAD * 2, g.height + PAD * 2
            if x + gw > width:
                x, y, shelf = 0, y + shelf + SPACING, 0
            pos[code] = (x + PAD, y + PAD)
            x += gw + SPACING
            shelf = max(shelf, gh)
        height = 64
        while height < y + shelf:
            height *= 2
        if height <= width:
            return width, height, pos
        width *= 2


def build(out_dir, spec):
    """Writes <name>.fnt and <name>.png into out_dir. spec: name, family, line_height, outline, style."""
    name, family, line_height = spec["name"], spec["family"], spec["line_height"]
    size = textstyle.size_for_line_height(family, line_height - 2 * spec.get("outline", 0))
    font = textstyle.truetype(family, size)
    ascent, descent = font.getmetrics()
    outline = spec.get("outline", 0)
    outline_colour = tuple(spec.get("outline_colour", (20, 20, 30)))
    squeeze = textstyle.squeeze(family)
    top_margin = (line_height - (ascent + descent)) // 2

    chars = {}
    glyphs = {}
    for code in range(FIRST_CHAR, LAST_CHAR + 1):
        img, xo, yo, adv = _render_glyph(font, chr(code), outline, outline_colour, spec, squeeze)
        chars[code] = [xo, yo + top_margin, adv]
        if img is not None:
            glyphs[code] = img
    pw, ph, pos = _pack(glyphs)
    page = Image.new("RGBA", (pw, ph), (255, 255, 255, 0))
    for code, img in glyphs.items():
        page.paste(img, pos[code])

    kernings = []
    printable = [chr(c) for c in range(33, LAST_CHAR + 1)]
    letters = [c for c in printable if c.isalnum() or c in ".,'\"-"]
    for a in letters:
        la = font.getlength(a)
        for b in letters:
            amount = round((font.getlength(a + b) - la - font.getlength(b)) * squeeze)
            if amount:
                kernings.append((ord(a), ord(b), amount))

    lines = [
        f'info face="{name}" size={line_height} bold=1 italic=0 charset="" unicode=1 stretchH=100 smooth=1 '
        f'aa=1 padding=0,0,0,0 spacing={SPACING},{SPACING} outline={outline}',
        f"common lineHeight={line_height} base={ascent + top_margin} scaleW={pw} scaleH={ph} pages=1 packed=0 "
        f"alphaChnl=0 redChnl=4 greenChnl=4 blueChnl=4",
        f'page id=0 file="{name}.png"',
        f"chars count={len(chars)}",
    ]
    for code in sorted(chars):
        xo, yo, adv = chars[code]
        if code in glyphs:
            x, y = pos[code]
            w, h = glyphs[code].size
        else:
            x = y = w = h = 0
        lines.append(f"char id={code} x={x} y={y} width={w} height={h} xoffset={xo} yoffset={yo} "
                     f"xadvance={adv} page=0 chnl=15")
    lines.append(f"kernings count={len(kernings)}")
    for a, b, amount in kernings:
        lines.append(f"kerning first={a} second={b} amount={amount}")
    with open(os.path.join(out_dir, name + ".fnt"), "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    page.save(os.path.join(out_dir, name + ".png"), optimize=False)
    return [name + ".fnt", name + ".png"]
