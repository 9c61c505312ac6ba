"""Data files: paylines, avatar catalogue, wheel layouts and the pinball table."""
import colorsys
import json
import os

import catalog

ROW_Y = {3: [365, 219, 73], 4: [385, 275, 165, 55]}
CELL_X = [80 + 160 * c for c in range(5)]


def payline_colour(k, n):
    r, g, b = colorsys.hsv_to_rgb((k * 0.618034) % 1.0, 0.75 + 0.25 * (k % 2), 1.0)
    return [int(r * 255), int(g * 255), int(b * 255)]


def line_rows(table, number):
    """The reel height a payline is drawn for: three rows, four from the table's "fourRowsFrom" on."""
    return 4 if number >= table["fourRowsFrom"] else 3


def lines():
    table = catalog.load("paylines.json")
    out = []
    for k, pattern in enumerate(table["patterns"]):
        ys = ROW_Y[line_rows(table, k + 1)]
        rows = [int(ch) for ch in pattern]
        vertex = [{"x": 0, "y": ys[rows[0]]}]
        vertex += [{"x": x, "y": ys[r]} for x, r in zip(CELL_X, rows)]
        vertex.append({"x": 800, "y": ys[rows[-1]]})
        out.append({"line": k + 1, "align": "L" if k % 2 == 0 else "R",
                    "color": payline_colour(k, len(table["patterns"])), "vertex": vertex})
    return {"lines": out}


def avatar():
    cat = catalog.load("avatar.json")
    return {k: cat[k] for k in ("defaultBoy", "defaultGirl", "colors", "avatarParts")}


def wheel(stem):
    sectors, _ = catalog.wheel_sectors(stem)
    return {"wheel": sectors}


# Pinball table: Tiled stores y from the top of the 1280 x 720 map.
PINBALL_OBJECTS = [
    # name, type, x, y, width, height, points
    ("wall", "polyline", 40, 40, 0, 0, [(0, 0), (1200, 0), (1200, 640), (0, 640), (0, 0)]),
    # The drains in the two lower corners.
    ("out", "rect", 60, 660, 120, 20, None),
    ("out", "rect", 1100, 660, 120, 20, None),
    # The blue target straight above the ball's rest, behind one block; the red one in the upper
    # right corner behind two.
    ("blue_jackpot", "rect", 580, 60, 120, 20, None),
    ("blue_jp_block", "rect", 600, 130, 80, 30, None),
    ("red_jackpot", "rect", 1100, 60, 120, 20, None),
    ("red_jp_block", "rect", 1120, 120, 80, 30, None),
    ("red_jp_block", "rect", 1120, 160, 80, 30, None),
    ("jumper", "circle", 400, 220, 80, 80, None),
    ("jumper", "circle", 800, 220, 80, 80, None),
    ("jumper", "circle", 400, 460, 70, 70, None),
    ("jumper", "circle", 810, 460, 70, 70, None),
    ("jumper", "circle", 140, 320, 60, 60, None),
    ("dyn_block", "rect", 250, 300, 100, 20, None),
    ("dyn_block", "rect", 930, 300, 100, 20, None),
    ("dyn_block", "rect", 130, 470, 100, 20, None),
    ("wall", "polygon", 200, 600, 0, 0, [(0, 0), (-60, 60), (60, 60)]),
    ("wall", "polygon", 1080, 600, 0, 0, [(0, 0), (-60, 60), (60, 60)]),
]


def tmx():
    objs = []
    for i, (name, kind, x, y, w, h, pts) in enumerate(PINBALL_OBJECTS, 1):
        attrs = f'id="{i}" name="{name}" type="{kind}" x="{x}" y="{y}"'
        if kind in ("rect", "circle"):
            attrs += f' width="{w}" height="{h}"'
        if kind == "circle":
            objs.append(f'  <object {attrs}>\n   <ellipse/>\n  </object>')
        elif pts:
            p = " ".join(f"{px},{py}" for px, py in pts)
            objs.append(f'  <object {attrs}>\n   <{kind} points="{p}"/>\n  </object>')
        else:
            objs.append(f'  <object {attrs}/>')
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<map version="1.2" orientation="orthogonal" renderorder="right-down" width="80" height="45" '
            'tilewidth="16" tileheight="16" infinite="0" nextobjectid="%d">\n' % (len(objs) + 1) +
            ' <objectgroup id="1" name="boundary">\n' + "\n".join(objs) + '\n </objectgroup>\n</map>\n')


def build(out_root, entry):
    what = entry["params"]["what"]
    path = os.path.join(out_root, entry["path"])
    if what == "tmx":
        text = tmx()
    else:
        doc = {"lines": lines, "avatar": avatar}.get(what)
        doc = doc() if doc else wheel(entry["params"]["stem"])
        text = json.dumps(doc, indent=1) + "\n"
    with open(path, "w", encoding="utf-8", newline="\n") as fh:
        fh.write(text)
