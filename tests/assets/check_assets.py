#!/usr/bin/env python3
"""Checks the generated asset tree.

Usage: check_assets.py --assets BUILD/assets --source SRC/assets [--manifest-doc assets.md]

Walks the generator's catalogue (the same table the generator reads) and the manifest file it wrote,
cross-checks the names against the manifest document's complete file list, and checks picture sizes,
transparency where the layout needs it, bitmap fonts, sprite sheets, the particle definition, the data
files and the sounds. Prints one line per failed check and a closing "N passed, N failed" line.
"""
import argparse
import json
import os
import plistlib
import re
import sys
import xml.etree.ElementTree as ET

from PIL import Image

FAILURES = []
PASSED = [0]


def check(cond, message):
    if cond:
        PASSED[0] += 1
    else:
        FAILURES.append(message)
    return cond


class Tree:
    def __init__(self, assets_dir, source_dir):
        self.dir = os.path.join(assets_dir, "high")
        sys.path.insert(0, source_dir)
        import catalog  # the generator's own table
        self.catalog = catalog
        self.entries = catalog.build()
        with open(os.path.join(assets_dir, "manifest.json"), encoding="utf-8") as f:
            self.manifest = json.load(f)

    def path(self, name):
        return os.path.join(self.dir, name)

    def exists(self, name):
        return os.path.isfile(self.path(name))

    def image(self, name):
        return Image.open(self.path(name))


# ------------------------------------------------------------------ names

def check_names(t):
    listed = [f["path"] for f in t.manifest["files"]]
    check(listed == [e["path"] for e in t.entries], "manifest.json differs from the catalogue")
    for e in t.entries:
        p = t.path(e["path"])
        check(os.path.isfile(p) and os.path.getsize(p) > 0, f"missing or empty: {e['path']}")


def names_from_doc(doc_path):
    """The complete file list of the manifest document, expanded to paths under the quality folder."""
    text = open(doc_path, encoding="utf-8").read()
    start = text.index("## 17.")
    section = text[start:text.index("## 18.", start)]
    names = set()
    for line in section.splitlines():
        if not line.startswith("**"):
            continue
        head = line.split("**")[1]
        body = line.split("**", 2)[2]
        m_every = re.match(r"Every room N = 1 … 12, images", head)
        m_sounds = re.match(r"Every room, sounds", head)
        m_room = re.match(r"Room (\d+) extras", head)
        if m_every or m_sounds:
            folder = "game{n}/" if m_every else "sfx/game{n}/"
            for n in range(1, 13):
                for name in re.findall(r"`([^`]+)`", body):
                    if name in ("gameN/", "sfx/gameN/"):
                        continue
                    names.add(folder.format(n=n) + name.replace("gameN", f"game{n}"))
        elif m_room:
            n = m_room.group(1)
            body = re.sub(r"^ \([^)]*\)", "", body)  # the count and its remarks
            images, _, sound_part = body.partition("; sounds")
            for name in re.findall(r"`([^`]+)`", images):
                names.add(f"game{n}/{name}")
            for name in re.findall(r"`([^`]+)`", sound_part):
                names.add(f"sfx/game{n}/{name}")
        else:
            names.update(re.findall(r"`([^`]+)`", body))
    # the engine serves a sheet's ".pvr.ccz" texture from the PNG page of the same stem
    return {n[:-len(".pvr.ccz")] + ".png" if n.endswith(".pvr.ccz") else n for n in names}


def check_against_doc(t, doc_path):
    if not doc_path or not os.path.isfile(doc_path):
        print(f"note: manifest document not found ({doc_path}); name cross-check skipped")
        return
    expected = names_from_doc(doc_path)
    generated = {e["path"] for e in t.entries}
    check(len(expected) > 1000, f"manifest document list looks truncated ({len(expected)} names)")
    for name in sorted(expected - generated):
        check(False, f"named by the manifest document but not generated: {name}")
    for name in sorted(generated - expected):
        check(False, f"generated but not in the manifest document's list: {name}")
    check(expected == generated, "generated names equal the manifest document's list")


# ------------------------------------------------------------------ pictures

# sizes that the layout fixes (stated or implied by positions and scales), independent of the catalogue
FIXED_SIZES = {
    "render-test.png": (300, 300), "blue-galaxy.jpg": (1280, 720), "start.png": (1280, 720),
    "game1/bonus-bg.jpg": (1280, 720), "game1/bonus_result_bg.jpg": (1280, 720),
    "game4/bonus2-bg.jpg": (1280, 720), "bonus_result.png": (1280, 720), "mega_bonus_bg.png": (1280, 720),
    "bigevent/register_bg.jpg": (1280, 720), "bigevent/event_bg.jpg": (1280, 720),
    "game8/bonus-bg.jpg": (1280, 720), "game10/bonus-bg.png": (1280, 720), "game12/bonus-bg.png": (1280, 720),
    "game8/bonus_center_mask.png": (1280, 720), "game8/jp_mask.png": (1280, 720),
    "daily_bonus_collect.png": (1280, 640), "game12/tile.png": (10, 10), "game12/lightbulb_off.png": (115, 115),
    "game12/lightbulb_on.png": (115, 115), "btn-profile.jpg": (128, 140), "game7/wheel_popup.png": (900, 596),
    "game5/santa_popup.png": (900, 596), "panel-top2.png": (1280, 100), "panel-bottom.png": (1280, 180),
    "jackpot_layer.png": (120, 340), "avatar/empty.png": (276, 302), "avatar/thumb/empty-60.png": (60, 60),
    "avatar/mi.png": (120, 120), "ranking-myrank.png": (188, 40),
}
for _n in range(1, 13):
    FIXED_SIZES[f"game{_n}/background.png"] = (1280, 720)
    FIXED_SIZES[f"game{_n}/game{_n}_100.png"] = (100, 100)
    FIXED_SIZES[f"game{_n}/game{_n}_100-h.png"] = (100, 100)
    for _t in ("bonus-transition.png",):
        if _n in (9, 10, 11, 12):
            FIXED_SIZES[f"game{_n}/{_t}"] = (1280, 720)

TINTED = ["game10/gem_on.png", "game12/gem_on.png", "game8/save.png", "avatar/editor/color-option.png"]


def alpha_at(img, box):
    """Largest alpha inside box."""
    return img.convert("RGBA").crop(box).getchannel("A").getextrema()[1]


def check_pictures(t):
    for e in t.entries:
        if not e["size"] or not t.exists(e["path"]):
            continue
        with t.image(e["path"]) as img:
            check(list(img.size) == e["size"], f"{e['path']}: size {img.size}, catalogue {tuple(e['size'])}")
            if e["kind"] == "frame9":
                largest = max(e["params"]["insets"])
                check(img.width > 2 * largest and img.height > 2 * largest,
                      f"{e['path']}: must be larger than twice its largest inset {largest}")
                centre = img.convert("RGBA").getpixel((img.width // 2, img.height // 2))
                check(centre[3] > 0, f"{e['path']}: nine-slice centre must be filled")
    for name, size in FIXED_SIZES.items():
        if check(t.exists(name), f"missing {name}"):
            with t.image(name) as img:
                check(img.size == size, f"{name}: size {img.size}, the layout needs {size}")
    # every avatar layer has the size of its base picture
    with t.image("avatar/empty.png") as base:
        for e in t.entries:
            if re.match(r"avatar/[12]/", e["path"]):
                check(tuple(e["size"]) == base.size, f"{e['path']}: avatar part not the size of avatar/empty.png")
    # transparent windows over the reels
    for n in range(1, 13):
        for folder in (f"game{n}/", f"game{n}/theme_sp/"):
            with t.image(folder + "background.png") as img:
                check(alpha_at(img, (240, 140, 1040, 580)) == 0, f"{folder}background.png: reel window not clear")
            with t.image(folder + "panel.png") as img:
                check(alpha_at(img, (40, 83, 840, 523)) == 0, f"{folder}panel.png: reel window not clear")
    with t.image("scratchcard-mask.png") as img:
        check(img.convert("RGBA").getchannel("A").getextrema()[1] == 0, "scratchcard-mask.png must be clear")
    with t.image("scratchcard-cover.png") as cover, t.image("scratchcard.jpg") as card:
        check(cover.size == card.size, "scratchcard.jpg must have the cover's size")
        check(cover.width >= 510 and cover.height >= 360, "scratch card smaller than its checkpoints need")
    with t.image("render-test.png") as img:
        rgba = img.convert("RGBA")
        check(all(rgba.getpixel((i, i))[0] >= 250 and rgba.getpixel((i, i))[3] == 255 for i in range(300)),
              "render-test.png diagonal must be opaque red")
    for name in TINTED:
        with t.image(name) as img:
            rgba = img.convert("RGBA")
            px = [p for p in rgba.getdata() if p[3] > 200]
            light = sum(1 for p in px if min(p[:3]) >= 170)
            check(px and light >= len(px) * 0.6, f"{name}: a tinted picture must be drawn light")
    for n in range(1, 13):
        for code in t.catalog.SYMBOL_CODES:
            if not t.exists(f"game{n}/slot-{code}.png"):
                continue  # reported by check_names
            with t.image(f"game{n}/slot-{code}.png") as img:
                check(img.size == t.catalog.symbol_size(n), f"game{n}/slot-{code}.png: not the symbol frame size")
    check_rooms_look_distinct(t)


def check_rooms_look_distinct(t):
    """Every room's machine has its own look: the same face, and the reel frame, differ from room to room."""
    from PIL import ImageChops, ImageStat
    for name in [f"slot-{code}.png" for code in t.catalog.SYMBOL_CODES] + ["background.png", "bonus-transition.png"]:
        pictures = {}
        for n in range(1, 13):
            if t.exists(f"game{n}/{name}"):
                with t.image(f"game{n}/{name}") as img:
                    pictures[n] = img.convert("RGBA").copy()
        rooms = sorted(pictures)
        for i, a in enumerate(rooms):
            for b in rooms[i + 1:]:
                if pictures[a].size != pictures[b].size:
                    continue
                diff = ImageStat.Stat(ImageChops.difference(pictures[a], pictures[b])).mean
                check(sum(diff[:3]) / 3 > 8, f"game{a}/{name} and game{b}/{name} look alike")


# ------------------------------------------------------------------ fonts

def parse_fnt(path):
    """Returns a list of (tag, {key: value}) with quoted values unquoted and numbers kept as text."""
    out = []
    for line in open(path, encoding="ascii").read().splitlines():
        if not line.strip():
            continue
        tag, _, rest = line.partition(" ")
        pairs = dict(re.findall(r'(\w+)=("[^"]*"|\S+)', rest))
        out.append((tag, {k: v.strip('"') for k, v in pairs.items()}))
    return out


def check_no_name_tags(t):
    """By default no picture carries its file name: painting without the name tag changes nothing."""
    import paint
    backgrounds = [e for e in t.entries if e["kind"] == "bg"][:3]
    check(backgrounds, "no background picture to paint")
    tag = paint.name_tag
    for e in backgrounds:
        size, params = tuple(e["size"]), dict(e["params"])
        default = paint.PAINTERS["bg"](size, params).tobytes()
        paint.name_tag = lambda *args, **kwargs: None
        untagged = paint.PAINTERS["bg"](size, params).tobytes()
        paint.name_tag = tag
        check(default == untagged, f"{e['path']}: its file name is painted on it")


def check_fonts(t):
    for e in t.entries:
        if e["kind"] != "font":
            continue
        name = e["path"]
        lines = parse_fnt(t.path(name))
        tags = [tag for tag, _ in lines]
        check(tags[:4] == ["info", "common", "page", "chars"], f"{name}: header lines out of order: {tags[:4]}")
        common = dict(lines[1][1])
        page = lines[2][1]
        check(page.get("file") == os.path.basename(name)[:-4] + ".png", f"{name}: page file {page.get('file')}")
        page_path = os.path.join(os.path.dirname(t.path(name)), page.get("file", ""))
        if not check(os.path.isfile(page_path), f"{name}: page missing"):
            continue
        with Image.open(page_path) as img:
            pw, ph = img.size
            rgba = img.convert("RGBA")
        check((int(common["scaleW"]), int(common["scaleH"])) == (pw, ph), f"{name}: scaleW/scaleH differ from page")
        number = re.search(r"_(\d+)[a-z]?(?:_level)?$", os.path.basename(name)[:-4])
        if number:
            check(int(common["lineHeight"]) == int(number.group(1)),
                  f"{name}: lineHeight {common['lineHeight']} differs from the name's size")
        check(0 < int(common["base"]) <= int(common["lineHeight"]), f"{name}: base outside the line")
        chars = [kv for tag, kv in lines if tag == "char"]
        declared = int(lines[3][1]["count"])
        check(declared == len(chars), f"{name}: chars count {declared}, {len(chars)} char lines")
        ids = {int(c["id"]) for c in chars}
        check(set(range(32, 127)) <= ids, f"{name}: printable ASCII incomplete")
        bright = 0
        for c in chars:
            x, y, w, h = (int(c[k]) for k in ("x", "y", "width", "height"))
            check(x >= 0 and y >= 0 and x + w <= pw and y + h <= ph, f"{name}: glyph {c['id']} outside its page")
            check(int(c["xadvance"]) > 0, f"{name}: glyph {c['id']} has no advance")
            if w and h:
                top = max(rgba.crop((x, y, x + w, y + h)).getdata(), key=lambda p: (p[3] > 200, sum(p[:3])))
                bright += min(top[:3]) >= 200
        check(bright >= 90, f"{name}: glyph bodies must be light so labels can be tinted ({bright} light)")
        kern = [kv for tag, kv in lines if tag == "kerning"]
        counts = [kv for tag, kv in lines if tag == "kernings"]
        check(len(counts) == 1 and int(counts[0]["count"]) == len(kern), f"{name}: kernings count mismatch")
        check(all(int(k["first"]) in ids and int(k["second"]) in ids for k in kern), f"{name}: kerning of unknown glyph")
        if "nightclub" in name:
            advance = {int(c["id"]): int(c["xadvance"]) for c in chars}
            check(90 <= advance[ord("0")] <= 130, f"{name}: digits should be narrow (advance {advance[ord('0')]})")


# ------------------------------------------------------------------ sheets and particles

def parse_rect(text):
    nums = [int(float(v)) for v in re.findall(r"-?\d+(?:\.\d+)?", text)]
    return nums


def check_sheets(t):
    for e in t.entries:
        if e["kind"] != "sheet":
            continue
        name = e["path"]
        with open(t.path(name), "rb") as f:
            try:
                pl = plistlib.load(f)
            except Exception as exc:  # a malformed sheet is a failure, not a crash of the check
                check(False, f"{name}: not a property list ({exc})")
                continue
        meta = pl.get("metadata", {})
        check(meta.get("format") == 2, f"{name}: metadata format must be 2")
        tex = meta.get("textureFileName", "")
        check(tex == e["params"]["texture"] and tex.endswith(".pvr.ccz"), f"{name}: texture name {tex}")
        page = os.path.join(os.path.dirname(name), tex[:-len(".pvr.ccz")] + ".png")
        if not check(t.exists(page), f"{name}: PNG page {page} missing"):
            continue
        with t.image(page) as img:
            pw, ph = img.size
        check(parse_rect(meta.get("size", "")) == [pw, ph], f"{name}: metadata size differs from the page")
        frames = pl.get("frames", {})
        for fname, fr in frames.items():
            x, y, w, h = parse_rect(fr["frame"])
            check(x >= 0 and y >= 0 and x + w <= pw and y + h <= ph, f"{name}: frame {fname} outside the texture")
            check(parse_rect(fr["sourceSize"]) == [w, h] and fr["rotated"] is False, f"{name}: frame {fname} shape")
            check(parse_rect(fr["sourceColorRect"]) == [0, 0, w, h] and parse_rect(fr["offset"]) == [0, 0],
                  f"{name}: frame {fname} trimming")
        expected = [f["name"] for f in e["params"]["frames"]]
        check(sorted(frames) == sorted(expected), f"{name}: frame names differ from the catalogue")
        if name.endswith("symbols.plist"):
            for code in t.catalog.SYMBOL_CODES:
                check(f"slot-{code}.png" in frames, f"{name}: face slot-{code}.png missing")
            for letter in "abc":
                nums = sorted(int(m.group(1)) for f in frames if (m := re.match(rf"wild-{letter}(\d+)\.png$", f)))
                check(nums == list(range(1, len(nums) + 1)) and nums, f"{name}: wild-{letter} frames not 1..n")
        else:
            gender = "1" if "boy" in name else "2"
            pictures = sorted(p["path"] for p in t.entries if p["path"].startswith(f"avatar/{gender}/"))
            wanted = sorted(f"{gender}_" + os.path.basename(p) for p in pictures)
            check(sorted(frames) == wanted, f"{name}: one thumbnail frame per full-size part picture")
            for fname, fr in frames.items():
                check(parse_rect(fr["frame"])[2:] == [60, 60], f"{name}: {fname} not the thumbnail size")


def check_particle(t):
    with open(t.path("flower.plist"), "rb") as f:
        pl = plistlib.load(f)
    for key in ("emitterType", "maxParticles", "startColorRed", "startColorAlpha", "finishColorAlpha",
                "startColorVarianceRed", "blendFuncSource", "blendFuncDestination", "rotationStart",
                "rotationEnd", "textureFileName", "particleLifespan", "duration"):
        check(key in pl, f"flower.plist: key {key} missing")
    check(pl.get("emitterType") == 0, "flower.plist: emitter type must be gravity (0)")
    check(pl.get("textureFileName") == "Flower.png" and t.exists("Flower.png"), "flower.plist: texture Flower.png")


# ------------------------------------------------------------------ data files

def is_int_text(v):
    return isinstance(v, str) and re.fullmatch(r"-?\d+", v) is not None


def check_lines(t):
    doc = json.load(open(t.path("lines.dat"), encoding="utf-8"))
    lines = doc["lines"]
    table = t.catalog.load("paylines.json")
    check(0 < len(lines) <= 50, f"lines.dat: {len(lines)} lines, at most 50 are read")
    # Lines 1 to 25 serve three-row rooms, 26 to 50 four-row rooms: distinct within each, each drawn
    # through the cell centres of its own reel height (row pitch 146 or 110).
    first_four = table["fourRowsFrom"]
    for group in (table["patterns"][:first_four - 1], table["patterns"][first_four - 1:]):
        check(len(set(group)) == len(group), "paylines.json: patterns must be distinct for one reel height")
    rows_y = {3: [365, 219, 73], 4: [385, 275, 165, 55]}
    for k, line in enumerate(lines):
        tag = f"lines.dat line {k + 1}"
        check(line.get("line") == k + 1 and isinstance(line["line"], int), f"{tag}: number")
        check(isinstance(line.get("align"), str) and line["align"][:1] in ("L", "R"), f"{tag}: align")
        col = line.get("color")
        check(isinstance(col, list) and len(col) == 3 and all(isinstance(c, int) and 0 <= c <= 255 for c in col),
              f"{tag}: color must be three integers 0-255")
        vs = line.get("vertex", [])
        check(len(vs) >= 2 and all(isinstance(v.get("x"), int) and isinstance(v.get("y"), int) for v in vs),
              f"{tag}: vertices must be at least two integer points")
        check(all(0 <= v["x"] <= 800 and 0 <= v["y"] <= 440 for v in vs), f"{tag}: vertex outside the reel area")
        # the cell centres follow the pattern the server reports as "seq"
        centres = [(v["x"], v["y"]) for v in vs[1:-1]]
        ys = rows_y[4 if k + 1 >= first_four else 3]
        check(all(int(r) < len(ys) for r in table["patterns"][k]), f"{tag}: a row outside its reel height")
        want = [(80 + 160 * c, ys[int(r)]) for c, r in enumerate(table["patterns"][k]) if int(r) < len(ys)]
        check(centres == want, f"{tag}: cell centres differ from pattern {table['patterns'][k]}")
    colours = [tuple(line["color"]) for line in lines]
    check(len(set(colours)) == len(colours), "lines.dat: colours must be distinct")


def check_avatar(t):
    doc = json.load(open(t.path("avatar.dat"), encoding="utf-8"))
    check(set(doc) == {"defaultBoy", "defaultGirl", "colors", "avatarParts"}, "avatar.dat: top-level keys")
    colours = {}
    for c in doc["colors"]:
        ok = isinstance(c["colorId"], int) and re.fullmatch(r"[a-z0-9]+", c["name"]) and \
            re.fullmatch(r"\d{1,3},\d{1,3},\d{1,3}", c["value"]) and \
            all(0 <= int(v) <= 255 for v in c["value"].split(","))
        check(bool(ok), f"avatar.dat: colour {c}")
        colours[c["colorId"]] = c["name"]
    check(1 in colours, "avatar.dat: colour id 1 must be defined")
    items = t.catalog.load("avatar.json")["items"]
    for gender, key, default in ((1, "boy", doc["defaultBoy"]), (2, "girl", doc["defaultGirl"])):
        parts = doc["avatarParts"][key]
        check([p["partId"] for p in parts] == list(range(1, len(parts) + 1)) and len(parts) <= 10,
              f"avatar.dat {key}: part ids must be 1..n, at most 10")
        check({1, 2} <= {p["group"] for p in parts}, f"avatar.dat {key}: groups 1 and 2 both needed")
        for p in parts:
            check(isinstance(p["smartZoom"], bool) and isinstance(p["optional"], bool) and
                  isinstance(p["group"], int) and isinstance(p["pPrefix"], str) and
                  all(isinstance(c, int) and c in colours for c in p["colors"]) and len(p["colors"]) <= 15 and
                  re.fullmatch(r"[a-z0-9]+", p["prefix"]), f"avatar.dat {key}: part {p['name']}")
            prefix = p["prefix"]
            for suffix in ("", "-s"):
                check(t.exists(f"avatar/editor/{gender}/mi-{prefix}{suffix}.png"), f"editor button {prefix}{suffix}")
            for item in range(1, items[prefix] + 1):
                names = [f"{prefix}{item:02d}_{colours[c]}" for c in p["colors"]] or [f"{prefix}{item:02d}"]
                for stem in names:
                    check(t.exists(f"avatar/{gender}/{stem}.png"), f"avatar picture {gender}/{stem}.png missing")
        entries = default.split(",")
        check(entries[0] == str(gender) and len(entries) == len(parts) + 1, f"avatar.dat: default {key} {default}")
        for part, entry in zip(parts, entries[1:]):
            item, _, colour = entry.partition("-")
            check(item.isdigit() and (int(item) == 0 and part["optional"] or 1 <= int(item) <= items[part["prefix"]]),
                  f"avatar.dat: default {key} item {entry} of {part['name']}")
            if colour:
                check(int(colour) in part["colors"], f"avatar.dat: default {key} colour {entry} of {part['name']}")


def check_wheels(t):
    wheels = t.catalog.load("wheels.json")["wheels"]
    for stem, spec in wheels.items():
        doc = json.load(open(t.path(stem + ".dat"), encoding="utf-8"))
        sectors = doc["wheel"]
        n = len(sectors)
        check(n > 0 and 180 % n == 0, f"{stem}.dat: {n} sectors; the count must divide 180")
        angles = [float(s["angle"]) for s in sectors]
        check(all(isinstance(s["angle"], str) and isinstance(s["value"], str) for s in sectors),
              f"{stem}.dat: angle and value must be strings")
        check(angles == sorted(angles) and all(0 <= a < 360 for a in angles), f"{stem}.dat: angles ascending in [0,360)")
        check(angles == [k * 360 / n for k in range(n)], f"{stem}.dat: equal sectors at k*360/n")
        check(all(is_int_text(s["value"]) for s in sectors), f"{stem}.dat: values must be integers as text")
        check(all(s.get("emotion", "0") in ("", "0", "1", "-1") for s in sectors), f"{stem}.dat: emotion codes")
        check([int(s["value"]) for s in sectors] == spec["values"], f"{stem}.dat: values differ from wheels.json")
        for suffix in (".png", "_border.png", "_diamond1.png"):
            check(t.exists(stem + suffix), f"{stem}{suffix} missing")
    for lv in ("wheel_lv1", "wheel_lv2"):
        check(0 in wheels[lv]["values"], f"{lv}: needs sectors of 0 that move on to the next level")
    check({10, 100} <= set(wheels["wheel_daily"]["values"]), "wheel_daily: must hold 10 and 100")
    # A wheel's value is paid per line of the bonus bet, and the client counts wins in 32 bits: even
    # the largest bet per line on every line of its room (the local server's rooms 4 and 8) must fit.
    for stem, bet, lines in (("wheel_lv1", 1000, 20), ("wheel_lv2", 1000, 20), ("wheel_lv3", 1000, 20),
                             ("game8/jp_wheel", 5000, 25)):
        top = max(wheels[stem]["values"])
        check(top * bet * lines <= 2147483647, f"{stem}: {top} x {bet} x {lines} passes a 32-bit win")
    for colour in ("blue", "red", "yellow"):
        for i in (1, 2, 3):
            check(t.exists(f"wheel_{colour}_diamond{i}.png"), f"wheel_{colour}_diamond{i}.png missing")


def check_tmx(t):
    root = ET.parse(t.path("map/pinball3.tmx")).getroot()
    width = int(root.get("width")) * int(root.get("tilewidth"))
    height = int(root.get("height")) * int(root.get("tileheight"))
    check((width, height) == (1280, 720), f"pinball3.tmx covers {width}x{height}, not the design area")
    groups = [g for g in root.findall("objectgroup") if g.get("name") == "boundary"]
    if not check(len(groups) == 1, "pinball3.tmx: one object group 'boundary'"):
        return
    names = set()
    with t.image("game12/jp_block_l0.png") as img:
        block = img.size
    for obj in groups[0].findall("object"):
        name, kind = obj.get("name"), obj.get("type")
        names.add(name)
        check(kind in ("rect", "polygon", "polyline", "circle"), f"pinball3.tmx: object type {kind}")
        if kind == "polygon":
            pts = obj.find("polygon").get("points").split()
            check(3 <= len(pts) <= 8, f"pinball3.tmx: polygon with {len(pts)} points")
        if kind == "polyline":
            check(len(obj.find("polyline").get("points").split()) >= 2, "pinball3.tmx: polyline points")
        if kind == "circle":
            check(obj.get("width") == obj.get("height"), "pinball3.tmx: circle width is its diameter")
        if name in ("blue_jp_block", "red_jp_block"):
            check((int(obj.get("width")), int(obj.get("height"))) == block,
                  "pinball3.tmx: jackpot blocks must match their pictures")
    for name in ("jumper", "dyn_block", "blue_jp_block", "red_jp_block", "blue_jackpot", "red_jackpot", "out"):
        check(name in names, f"pinball3.tmx: no object named {name}")


def check_sounds(t):
    for e in t.entries:
        if e["kind"] != "sound":
            continue
        with open(t.path(e["path"]), "rb") as f:
            head = f.read(4)
        frame_sync = len(head) == 4 and head[0] == 0xFF and head[1] & 0xE0 == 0xE0
        check(head[:3] == b"ID3" or frame_sync, f"{e['path']}: not MP3 data")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--assets", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--manifest-doc")
    a = ap.parse_args()
    t = Tree(a.assets, a.source)
    for step in (check_names, check_pictures, check_no_name_tags, check_fonts, check_sheets, check_particle, check_lines,
                 check_avatar, check_wheels, check_tmx, check_sounds,
                 lambda tree: check_against_doc(tree, a.manifest_doc)):
        try:
            step(t)
        except Exception as exc:  # one broken file must not hide the other checks
            check(False, f"{getattr(step, '__name__', 'check')}: {type(exc).__name__}: {exc}")
    for message in FAILURES:
        print("FAIL:", message)
    print(f"assets: {PASSED[0]} passed, {len(FAILURES)} failed")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
