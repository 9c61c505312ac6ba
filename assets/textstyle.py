"""Type faces of the game's texts: one table shared by the bitmap fonts and the captions painted on pictures."""
from PIL import ImageFont

DEJAVU = "/usr/share/fonts/truetype/dejavu/"

# family -> (TrueType file, horizontal squeeze applied after rendering)
FAMILIES = {
    "rockwell": ("DejaVuSerif-Bold.ttf", 1.0),      # slab-like serif
    "rockwell_text": ("DejaVuSerif-Bold.ttf", 1.0),
    "spicy_rice": ("DejaVuSans-Bold.ttf", 1.0),     # rounded bold display
    "stencil": ("DejaVuSansCondensed-Bold.ttf", 0.92),  # condensed bold
    "nightclub": ("DejaVuSansCondensed-Bold.ttf", 0.80),  # narrow digits
    "dalek": ("DejaVuSansMono-Bold.ttf", 1.0),      # display face
}

_cache = {}


def font_file(family):
    return DEJAVU + FAMILIES[family][0]


def squeeze(family):
    return FAMILIES[family][1]


def truetype(family, size):
    key = (family, size)
    f = _cache.get(key)
    if f is None:
        f = ImageFont.truetype(font_file(family), size)
        _cache[key] = f
    return f


def size_for_line_height(family, line_height):
    """Largest em size whose ascent + descent fits the line height."""
    size = max(4, int(line_height * 0.86))
    while size > 4:
        asc, desc = truetype(family, size).getmetrics()
        if asc + desc <= line_height:
            return size
        size -= 1
    return size
