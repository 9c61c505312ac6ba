"""The catalogue of every file the game loads: name, kind, pixel size and the parameters its painter needs.

This table is the single source of the asset tree: the generator produces exactly these entries and the
asset tests walk the same list. Sizes are picture pixels (one design point is one pixel at quality "high").
"""
import json
import os

import themes

HERE = os.path.dirname(os.path.abspath(__file__))
ROOMS = range(1, 13)
W, H = 1280, 720

SYMBOL_CODES = ["1", "2", "3", "4", "5", "6", "7", "8", "9", "W", "S", "B"]
SYMBOL_SIZE = (146, 132)          # a face of a room played as 5 x 3
FOUR_ROW_ROOMS = {6}              # played as 5 x 4, as the local server's room table has it
SYMBOL_SIZE_4 = (146, 96)         # a four-row room's face, within its 110-point row pitch


def symbol_size(n):
    """The face size of room n: four-row rooms have flatter faces, so that rows do not overlap."""
    return SYMBOL_SIZE_4 if n in FOUR_ROW_ROOMS else SYMBOL_SIZE


WILD_SIZE = (146, 438)
WILD_FRAMES = 8                   # wild-a1 ... wild-a8, and the same for b and c
REEL_WINDOW_FRONT = (240, 140, 1040, 580)   # background.png, picture coordinates (y down)
REEL_WINDOW_PANEL = (40, 83, 840, 523)      # panel.png 880 x 540

FLAGS = {
    "us": dict(stripes=[(178, 34, 52), (255, 255, 255)] * 3 + [(178, 34, 52)]),
    "gb": dict(stripes=[(1, 33, 105), (200, 16, 46), (1, 33, 105)]),
    "ca": dict(stripes=[(216, 6, 33), (255, 255, 255), (216, 6, 33)], vertical=True),
    "au": dict(stripes=[(0, 0, 139)], disc=(255, 255, 255)),
    "de": dict(stripes=[(0, 0, 0), (221, 0, 0), (255, 206, 0)]),
    "fr": dict(stripes=[(0, 85, 164), (255, 255, 255), (239, 65, 53)], vertical=True),
    "es": dict(stripes=[(170, 21, 27), (241, 191, 0), (241, 191, 0), (170, 21, 27)]),
    "it": dict(stripes=[(0, 146, 70), (255, 255, 255), (206, 43, 55)], vertical=True),
    "br": dict(stripes=[(0, 156, 59)], disc=(255, 223, 0)),
    "jp": dict(stripes=[(255, 255, 255)], disc=(188, 0, 45)),
    "ph": dict(stripes=[(0, 56, 168), (206, 17, 38)]),
    "my": dict(stripes=[(204, 0, 1), (255, 255, 255)] * 3),
    "sg": dict(stripes=[(237, 41, 57), (255, 255, 255)]),
    "in": dict(stripes=[(255, 153, 51), (255, 255, 255), (19, 136, 8)], disc=(0, 0, 128)),
    "mx": dict(stripes=[(0, 104, 71), (255, 255, 255), (206, 17, 38)], vertical=True),
}
SCRATCH_VALUES = [10, 25, 50, 100]

FONTS = [
    # name, family, line height, outline, fill gradient (top, bottom)
    ("rockwell_text_40", "rockwell_text", 40, 2, None),
    ("rockwell_text_60", "rockwell_text", 60, 3, None),
    ("rockwell_text", "rockwell_text", 40, 2, None),
    ("rockwell_text_20", "rockwell_text", 20, 1, None),
    ("rockwell", "rockwell", 48, 2, None),
    ("rockwell_sm", "rockwell", 32, 2, None),
    ("stencil", "stencil", 60, 3, None),
    ("spicy_rice_60", "spicy_rice", 60, 3, None),
    ("spicy_rice_60w", "spicy_rice", 60, 3, None),
    ("spicy_rice_100", "spicy_rice", 100, 5, None),
    ("spicy_rice_200", "spicy_rice", 200, 8, None),
    ("spicy_rice_32_level", "spicy_rice", 32, 2, None),
    ("dalek_text_50", "dalek", 50, 3, None),
    ("nightclub_num_230", "nightclub", 230, 6, None),
    # the lettered variants are light colour variants that still take a tint
    ("nightclub_num_230a", "nightclub", 230, 6, ((255, 255, 255), (255, 225, 140))),
    ("nightclub_num_230b", "nightclub", 230, 6, ((255, 255, 255), (170, 255, 190))),
    ("nightclub_num_230c", "nightclub", 230, 6, ((255, 255, 230), (255, 255, 255))),
]


def load(name):
    with open(os.path.join(HERE, "data", name), encoding="utf-8") as f:
        return json.load(f)


def wheel_sectors(stem):
    w = load("wheels.json")["wheels"][stem]
    n = len(w["values"])
    moods = w.get("moods")
    out = []
    for k, v in enumerate(w["values"]):
        s = {"angle": str(k * 360 // n), "value": str(v)}
        if moods is not None:
            s["emotion"] = str(moods[k])
        out.append(s)
    return out, w["format"]


class Catalogue:
    def __init__(self):
        self.entries = []
        self._paths = set()

    def add(self, path, kind, size=None, **params):
        if path in self._paths:
            raise ValueError("duplicate catalogue entry " + path)
        self._paths.add(path)
        params.setdefault("name", path)
        self.entries.append({"path": path, "kind": kind, "size": list(size) if size else None, "params": params})

    # pictures -----------------------------------------------------------
    def pic(self, path, kind, size, **p):
        self.add(path, kind, size, **p)

    def button(self, normal, pressed, size, caption="", disabled=None, **p):
        self.add(normal, "button", size, caption=caption, state="normal", **p)
        if pressed:
            self.add(pressed, "button", size, caption=caption, state="pressed", **p)
        if disabled:
            self.add(disabled, "button", size, caption=caption, state="disabled", **p)

    def caption(self, path, size, text, **p):
        self.add(path, "caption", size, text=text, **p)

    def bg(self, path, size, title=None, **p):
        self.add(path, "bg", size, title=title, **p)

    def icon(self, path, size, shape, **p):
        self.add(path, "icon", size, shape=shape, **p)

    def frame9(self, path, size, insets, **p):
        self.add(path, "frame9", size, insets=insets, **p)

    def plate(self, path, size, text="", **p):
        self.add(path, "plate", size, text=text, **p)

    # other files ----------------------------------------------------------
    def sound(self, path, style, **p):
        self.add(path, "sound", None, style=style, **p)

    def data(self, path, what, **p):
        self.add(path, "data", None, what=what, **p)


# ------------------------------------------------------------------ the catalogue


def y_up(y, height=H):
    """Design y (origin bottom-left) to picture y (origin top-left)."""
    return height - y


def fonts(c):
    for name, family, lh, outline, fill in FONTS:
        c.add(name + ".fnt", "font", None, family=family, line_height=lh, outline=outline,
              fill=fill or ((255, 255, 255), (255, 255, 255)), page=name + ".png")
        c.add(name + ".png", "fontpage", None, font=name + ".fnt")


def foundation(c):
    c.button("close.png", "close-h.png", (80, 80), "X", shape="circle", colour=(200, 40, 40))
    c.frame9("golden_frame.png", (100, 100), [5, 7, 45], border=(250, 200, 60), border_width=4,
             fill=(20, 14, 30), fill_alpha=200)
    c.frame9("system_frame.png", (100, 100), [7, 15, 34, 45], border=(120, 170, 255), border_width=6,
             fill=(14, 26, 70))
    c.button("btn_retry.png", None, (160, 60), "RETRY", colour=(40, 150, 60))
    c.button("btn_cancel.png", "btn_cancel_h.png", (160, 60), "CANCEL", colour=(170, 40, 40))
    c.button("button.png", "button_h.png", (80, 32), "", colour=(50, 90, 200))
    band = (0, 20, 380, 70)
    c.pic("level-bar-bg.png", "bar", (380, 90), layer="back", band=band)
    c.pic("level-bar.png", "bar", (380, 90), layer="fill", band=band, colour=(60, 210, 90))
    c.pic("level-bar-mask2.png", "bar", (380, 90), layer="mask", band=band)
    c.icon("lightbulb_on.png", (60, 60), "bulb")
    c.icon("loading_wheel.png", (120, 120), "spinner", colour=(255, 255, 255))
    c.bg("panel-top2.png", (1280, 100), pattern="none", vignette=False, top=(60, 80, 170), bottom=(14, 20, 60),
         boxes=[((30, 25, 280, 80), ""), ((590, 22, 990, 78), "")])
    c.button("btn-buy-d.png", "btn-buy-h.png", (160, 50), "BUY", colour=(40, 160, 60))
    c.button("btn-back-d.png", "btn-back-h.png", (140, 50), "BACK", colour=(200, 110, 20))
    c.icon("fire.png", (48, 60), "flame")
    c.frame9("coins_frame.png", (120, 120), [34], border=(255, 200, 40), border_width=10, fill=(40, 20, 70))
    c.icon("coins_frame_paggie.png", (300, 200), "figure", colour=(255, 200, 150), colour2=(220, 60, 60),
           glyph="HI!", glyph_box=(110, 30, 190, 70))
    c.caption("coins_frame_text1.png", (900, 160), "NOT ENOUGH COINS\nBUY MORE!")
    c.caption("coins_frame_text2.png", (900, 120), "PURCHASE COMPLETE! YOU GOT")
    c.caption("coins_frame_text3.png", (900, 120), "FREE COINS REWARDED")
    for k, col in ((1, (255, 205, 40)), (2, (200, 200, 215)), (3, (205, 125, 50))):
        c.icon(f"share/rank{k}.png", (78, 100), "medal", colour=col, glyph=str(k), glyph_box=(20, 40, 58, 90))
    c.icon("share/rank100.png", (78, 100), "medal", colour=(90, 140, 230))
    for k, word in ((1, "BIG WIN"), (2, "HUGE WIN"), (3, "MEGA WIN")):
        c.caption(f"share/win-lv{k}.png", (300, 90), word, plate=True)
    c.caption("share/share_title.png", (600, 80), "SHARE YOUR WIN")
    c.icon("coin.png", (32, 32), "coin", colour=(255, 200, 30))
    c.pic("light-stripe.png", "rays", (512, 512))
    c.pic("render-test.png", "solid", (300, 300), colour=(255, 0, 0, 255))


def start_scene(c):
    c.bg("blue-galaxy.jpg", (W, H), pattern="stars", top=(20, 30, 90), bottom=(4, 6, 24))
    c.icon("Flower.png", (64, 64), "glow_petal")
    c.add("flower.plist", "particle", None, texture="Flower.png")
    c.bg("bonus_image.png", (800, 480), pattern="rays", top=(170, 50, 180), bottom=(60, 10, 80))
    c.add("bonus_image_wheel.png", "wheel_disc", (440, 440), sectors=[{"angle": str(a), "value": ""}
                                                                      for a in range(0, 360, 30)])
    c.caption("wildcolumn_image_text.png", (640, 120), "WILD COLUMN")
    c.plate("logo_vip.png", (200, 200), "VIP", colour=(120, 20, 120))
    c.button("btn_play_d.png", "btn_play_h.png", (400, 140), "PLAY", colour=(40, 170, 60))
    c.button("btn_exit_d.png", "btn_exit_h.png", (300, 140), "EXIT", colour=(180, 40, 40))
    c.button("btn_download.png", "btn_download_h.png", (300, 90), "DOWNLOAD", colour=(40, 120, 210))
    c.pic("loading-bar.png", "bar", (360, 40), layer="fill", colour=(90, 200, 255))


def slot_shared(c):
    c.bg("panel-bottom.png", (1280, 180), pattern="none", vignette=False, top=(50, 60, 130), bottom=(10, 12, 40),
         boxes=[((560, 60, 760, 150), ""), ((740, 40, 980, 150), "")])
    c.button("btn-spin-d.png", "btn-spin-h.png", (220, 150), "SPIN", colour=(30, 170, 50))
    c.button("btn-help-d.png", "btn-help-h.png", (100, 140), "?", colour=(60, 90, 200))
    # lines and bet: a dark window where the game writes the number (label at (76 | 68, 83) up from the bottom)
    c.button("btn-lines-d.png", "btn-lines-h.png", (140, 140), "LINES", colour=(160, 60, 190),
             plain=(24, 36, 124, 78), caption_box=(16, 88, 124, 126))
    c.button("btn-bet-d.png", "btn-bet-h.png", (140, 140), "BET", colour=(200, 120, 20),
             plain=(16, 36, 120, 78), caption_box=(16, 88, 124, 126))
    c.caption("lbl-total-bet.png", (180, 36), "TOTAL BET")
    c.caption("lbl-win.png", (180, 36), "WIN")
    c.pic("jackpot_layer.png", "tube", (120, 340))
    c.pic("jackpot_layer_gauge.png", "gauge", (120, 260))
    c.caption("jackpot_layer_title.png", (140, 60), "JACKPOT", plate=True)
    c.icon("jackpot_layer_icon.png", (90, 90), "star", colour=(255, 200, 30), glyph="JP")
    c.icon("jackpot_layer_icon_big.png", (360, 360), "star", colour=(255, 200, 30), glyph="JP")
    c.caption("jackpot_layer_text.png", (800, 140), "JACKPOT")
    c.button("btn-buy-big2-d.png", "btn-buy-big2-h.png", (360, 100), "BUY COINS", colour=(40, 160, 60))
    for k, word in ((1, "BIG WIN"), (2, "HUGE WIN"), (3, "MEGA WIN")):
        c.caption(f"bigwin-lv{k}.png", (700, 220), word)
    c.frame9("freegames_frame.png", (120, 120), [34, 45], border=(255, 120, 200), border_width=12,
             fill=(50, 10, 70))
    c.caption("5_in_a_row.png", (520, 110), "5 IN A ROW")
    c.caption("freegames_text1_new.png", (760, 360), "YOU WON", text_box=(40, 10, 720, 110),
              extra=[((40, 250, 720, 350), "FREE GAMES")])
    c.caption("freegames_text1_more.png", (760, 360), "YOU WON", text_box=(40, 10, 720, 110),
              extra=[((40, 250, 720, 350), "MORE FREE GAMES")])
    c.caption("freegames_text2.png", (700, 100), "FREE GAMES FEATURES")
    for key, word in (("credit", "EXTRA CREDIT"), ("column", "WILD COLUMN"), ("symbol", "WILD SYMBOL"),
                      ("multi", "MULTIPLIER")):
        c.caption(f"freegames_text_{key}.png", (600, 60), word)
    c.icon("freegames_dollar.png", (120, 120), "coin", colour=(80, 200, 90), glyph="x")
    c.caption("freegames_text_start.png", (700, 100), "PRESS START")
    c.button("freegames_button_start_d.png", "freegames_button_start_h.png", (320, 100), "START",
             colour=(40, 170, 60))
    c.caption("freegames_text_result.png", (700, 120), "FREE GAMES WIN")
    c.caption("bonus_image_text.png", (480, 100), "BONUS")
    c.add("slot-JP.png", "symbol", SYMBOL_SIZE, code="JP")
    c.data("lines.dat", "lines")


def wheel_files(c, stem, disc, rim, on_top, pointers, overlay, tip, pointer_size, colour, theme="app"):
    """The files of one wheel stem: layout, disc, rim and one overlay per pointer."""
    sectors, fmt = wheel_sectors(stem)
    palette = {
        "blue": [(30, 80, 200), (90, 160, 255), (20, 50, 140), (130, 200, 255)],
        "red": [(200, 30, 30), (255, 110, 90), (140, 10, 20), (255, 170, 60)],
        "yellow": [(230, 170, 0), (255, 230, 80), (190, 120, 0), (255, 250, 170)],
        "level": [(200, 40, 40), (250, 200, 40), (40, 120, 220), (60, 180, 80)],
    }[colour]
    c.data(stem + ".dat", "wheel", stem=stem)
    c.add(stem + ".png", "wheel_disc", (disc, disc), sectors=sectors, format=fmt, colours=palette, theme=theme)
    c.add(stem + "_border.png", "wheel_rim", (rim, rim), on_top=on_top, disc=disc)
    gem = {"blue": (60, 140, 255), "red": (255, 60, 60), "yellow": (255, 220, 40), "level": (255, 80, 160)}[colour]
    tx, ty = tip
    for i in range(1, pointers + 1):
        # pointer 1 marks the landing sector at 12 o'clock; pointers 2 and 3 are extra gems beside it
        x = tx + (0, -90, 90)[i - 1] if pointers > 1 else tx
        c.add(f"{stem}_diamond{i}.png", "pointer", overlay, tips=[(x, ty)], pointer=pointer_size, colour=gem)
    return sectors, fmt


def three_wheels(c):
    c.bg("start.png", (W, H), "PICK AN ENVELOPE", pattern="rays", theme=1, title_box=(300, 640, 980, 710))
    c.caption("bonus_pick_text.png", (500, 80), "PICKS LEFT", text_box=(210, 8, 490, 72))
    c.icon("envelop_sm.png", (220, 160), "envelope", colour=(240, 220, 180))
    c.icon("envelop_sm_d.png", (176, 128), "envelope", colour=(200, 185, 150), open=True)
    for colour, rgb in (("blue", (60, 140, 255)), ("red", (240, 50, 50)), ("yellow", (255, 215, 30))):
        c.icon(f"diamond_{colour}.png", (120, 120), "gem", colour=rgb)
        c.plate(f"pick_panel_{colour}.png", (500, 180), colour.upper(), colour=rgb, text_box=(20, 14, 480, 70))
        for n in range(1, 4):
            c.add(f"pick_diamond_{colour}{n}.png", "gems_row", (400, 120), count=n, colour=rgb)
    c.bg("game1/bonus-bg.jpg", (W, H), "SPIN THE WHEELS", pattern="rays", theme=1, title_box=(380, 650, 900, 712))
    c.bg("game1/bonus_result_bg.jpg", (W, H), "BONUS RESULT", pattern="dots", theme=1,
         title_box=(300, 20, 980, 110),
         captions=[(1000, y_up(524), "BLUE WHEEL"), (1000, y_up(456), "RED WHEEL"),
                   (1000, y_up(388), "MULTIPLIER"), (1000, y_up(320), "BET"), (820, y_up(106), "TOTAL WIN")])
    c.add("wheel_button_border.png", "wheel_rim", (240, 240), on_top=True, studs=12)
    c.icon("wheel_button.png", (240, 240), "gear", colour=(255, 200, 40))
    c.button("wheel_button_text.png", None, (240, 240), "SPIN", shape="circle", colour=(220, 40, 40))
    wheel_files(c, "wheel_blue", 760, 760, True, 3, (592, 400), (296, 400 - 310), (80, 90), "blue")
    wheel_files(c, "wheel_red", 1100, 1100, True, 3, (988, 240), (494, 240 - 74), (100, 110), "red")
    wheel_files(c, "wheel_yellow", 760, 760, True, 3, (772, 400), (386, 400 - 318), (80, 90), "yellow")


def level_wheels(c):
    c.bg("game4/bonus2-bg.jpg", (W, H), "WHEEL OF LEVELS", pattern="rays", theme=4, title_box=(380, 10, 900, 80))
    c.bg("bonus_result.png", (W, H), "", pattern="dots", theme=4, boxes=[((560, 60, 1240, 660), "")])
    for lv in (1, 2, 3):
        sectors, fmt = wheel_files(c, f"wheel_lv{lv}", 440, 480, False, 1, (120, 80), (60, 80), (110, 78),
                                   "level", theme=4)
        c.add(f"wheel_lv{lv}_whole.png", "wheel_whole", (480, 480), sectors=sectors, format=fmt, disc_size=440,
              colours=[(200, 40, 40), (250, 200, 40), (40, 120, 220), (60, 180, 80)])


def game5_gift_pick(c):
    c.bg("game5/bonus-bg.jpg", (W, 960), "PICK THE GIFTS", pattern="stars", theme=5, title_box=(340, 250, 940, 330))
    for k, col in ((1, (220, 40, 40)), (2, (40, 160, 70)), (3, (60, 110, 230))):
        c.icon(f"game5/gift{k}.png", (140, 120), "gift", colour=col)
    c.frame9("frame4.png", (100, 100), [34], border=(255, 255, 255), border_width=8, fill=(30, 60, 120))
    c.plate("game5/snowman.png", (248, 150), "", theme=5, plain=(60, 40, 188, 110))
    c.plate("game5/santa.png", (246, 150), "", theme=5, colour=(200, 30, 30))
    c.caption("game5/gameover.png", (200, 120), "BROKEN", plate=True, theme=5)
    c.add("game5/santa_popup.png", "popup", (900, 596), theme=5, title="SPIN THE\nWHEEL", wheel=(589, 596 - 264),
          radius=190)
    wheel_files(c, "game5/xmas_wheel", 360, 360, True, 1, (60, 70), (30, 70), (56, 60), "red", theme=5)
    c.plate("game5/frame.png", (550, 300), "", theme=5, plain=(40, 60, 510, 260))


def mega_bonus(c):
    c.bg("mega_bonus_bg.png", (W, H), "MEGA BONUS", pattern="rays", top=(120, 30, 140), bottom=(30, 0, 50),
         title_box=(340, 20, 940, 110))
    c.caption("mega_bonus_text.png", (600, 100), "PICK A BAG")
    c.caption("mega_bonus_text2.png", (600, 100), "SPIN THE WHEEL")
    for k, col in ((1, (200, 140, 60)), (2, (170, 110, 40)), (3, (220, 160, 80))):
        c.icon(f"gift{k}.png", (300, 300), "gift", colour=col, ribbon_colour=(220, 30, 30), glyph="$",
               glyph_box=(100, 140, 200, 260))
    c.icon("mega_bonus_wheel.png", (300, 300), "gear", colour=(255, 200, 40), glyph="WHEEL",
           glyph_box=(60, 120, 240, 180))
    c.pic("spotlight.png", "cone", (400, 600))
    c.icon("paggie2.png", (200, 260), "figure", colour=(255, 200, 150), colour2=(220, 60, 60))
    c.button("mega_bonus_stop.png", "mega_bonus_stop_h.png", (220, 120), "STOP", disabled="mega_bonus_stop_g.png",
             colour=(220, 40, 40))
    wheel_files(c, "wheel_daily", 400, 440, False, 1, (120, 80), (60, 80), (110, 78), "level")


def scratch_card(c):
    c.plate("daily-lotto.png", (1000, 640), "DAILY LOTTO", colour=(40, 120, 80), text_box=(200, 20, 800, 100))
    c.add("scratchcard-cover.png", "scratch_cover", (540, 380))
    c.bg("scratchcard.jpg", (540, 380), pattern="dots", top=(250, 240, 200), bottom=(230, 200, 120), vignette=False)
    c.pic("scratchcard-mask.png", "clear", (540, 380))
    c.caption("scratchcard/unlock-all.png", (300, 140), "ALL\nGAMES", plate=True)
    c.caption("scratchcard/unlock.png", (360, 70), "UNLOCKED")
    c.caption("scratchcard/exp.png", (300, 80), "XP")
    c.caption("scratchcard/win.png", (300, 80), "WIN")
    c.caption("scratchcard/booster.png", (360, 70), "BOOSTER")
    for v in SCRATCH_VALUES:
        c.caption(f"scratchcard/add{v}.png", (300, 70), f"+{v} %")


def big_event(c):
    c.bg("bigevent/register_bg.jpg", (W, H), "TREASURE HUNT", pattern="bricks", theme=9, title_box=(340, 60, 940, 150))
    c.bg("bigevent/event_bg.jpg", (W, H), "", pattern="bricks", theme=9)
    c.caption("bigevent/pick_title1.png", (500, 60), "PICK A KEY")
    c.icon("bigevent/treasure_box_close2.png", (400, 300), "chest")
    c.icon("bigevent/treasure_box_open2.png", (400, 300), "chest", open=True)
    for k in range(1, 10):
        c.icon(f"bigevent/key{k}.png", (200, 80), "key", colour=(255, 200, 40), glyph=str(k),
               glyph_box=(14, 22, 50, 58))
    c.icon("bigevent/darrow.png", (60, 60), "arrow", direction="down", colour=(60, 255, 90))
    c.caption("bigevent/winpop_bg.png", (320, 200), "WINNERS", plate=True, text_box=(20, 10, 300, 60))
    c.add("bigevent/result_win.png", "plate", (640, 360), text="YOU WIN", text_box=(150, 4, 490, 34),
          labels=[(20, 62, "PAY"), (20, 160, "BET"), (20, 240, "TOTAL")], colour=(40, 100, 60))
    c.caption("bigevent/result_lose.png", (640, 360), "BETTER LUCK\nNEXT TIME", plate=True)


def pinball_app(c):
    c.data("map/pinball3.tmx", "tmx")
    c.icon("map/metal_ball.png", (24, 24), "circle", colour=(190, 195, 205))


def lobby(c):
    c.button("settings_d.png", "settings_h.png", (140, 140), "", shape="circle", colour=(90, 100, 130), icon="gear",
             icon_colour=(230, 230, 240))
    c.plate("logo-linear.png", (480, 80), themes.title("app"), colour=(30, 50, 140))
    c.icon("arrow-left.png", (80, 120), "chevron", direction="left", colour=(255, 210, 60))
    c.icon("arrow-right.png", (80, 120), "chevron", direction="right", colour=(255, 210, 60))
    c.bg("lobby-panel-bottom.png", (1280, 170), pattern="none", vignette=False, top=(50, 60, 140),
         bottom=(12, 14, 44), boxes=[((70, 117, 186, 157), "")])
    c.add("btn-profile.jpg", "icon", (128, 140), shape="box", colour=(60, 80, 160), ribbon=False)
    c.button("fb-fanpage.png", "fb-fanpage_h.png", (110, 110), "FANS", colour=(60, 90, 180))
    for key, word, col in (("friends", "FRIENDS", (60, 160, 90)), ("ranking", "RANK", (200, 140, 30)),
                           ("freecoins", "FREE", (40, 170, 200)), ("dailylotto", "LOTTO", (200, 60, 140))):
        c.button(f"btn_{key}.png", f"btn_{key}_h.png", (100, 110), word, colour=col)
    c.caption("btn_featured.png", (100, 40), "FEATURED", plate=True)
    c.plate("btn-counting.png", (220, 100), "", colour=(40, 50, 110), plain=(90, 44, 214, 96))
    c.icon("dollar-dim.png", (70, 70), "coin", colour=(120, 120, 120), glyph="$")
    c.button("btn-collect2-d.png", "btn-collect2-h.png", (220, 100), "", colour=(40, 160, 60),
             plain=(96, 24, 210, 90))
    c.add("more-game.png", "plate", (300, 330), text="MORE GAMES\nCOMING SOON", colour=(80, 80, 100))
    c.icon("lock.png", (80, 90), "lock", colour=(230, 180, 40))
    c.caption("lobby-unlock.png", (278, 90), "WATCH TO UNLOCK", plate=True, text_box=(10, 6, 268, 46))
    c.caption("lobby-download.png", (278, 90), "WATCH TO DOWNLOAD", plate=True, text_box=(10, 6, 268, 46))
    c.frame9("frame5.png", (60, 60), [11], border=(255, 200, 60), border_width=6, fill=(20, 20, 50))
    c.button("btn-buy-big-d.png", "btn-buy-big-h.png", (300, 90), "BUY NOW", colour=(40, 160, 60))
    dollar = [(150, 200, 90), (90, 200, 230), (230, 170, 60), (230, 90, 200), (255, 200, 20)]
    for k in range(1, 6):
        c.icon(f"dollar-{k}.png", (70, 70), "coin", colour=dollar[k - 1], glyph="$" if k < 5 else "$$")


def ranking(c):
    c.add("ranking-line1.png", "columns", (1200, 40), columns=["RANK", "PLAYER", "COUNTRY", "BALANCE"])
    c.add("ranking-line2.png", "columns", (1200, 40), columns=["RANK", "PLAYER", "COUNTRY", "LEVEL"])
    c.add("ranking-myrank.png", "glow", (188, 40), colour=(80, 200, 255), alpha=160)
    c.icon("blue_circle.png", (44, 44), "circle", colour=(40, 100, 220))
    c.icon("arrow-list-back.png", (40, 100), "chevron", direction="left", colour=(255, 210, 60))
    c.icon("arrow-list-forth.png", (40, 100), "chevron", direction="right", colour=(255, 210, 60))
    c.button("arrow-left_60.png", "arrow-left_60-h.png", (60, 60), "<", shape="circle")
    c.button("arrow-right_60.png", "arrow-right_60-h.png", (60, 60), ">", shape="circle")
    for k, col in ((1, (255, 205, 40)), (2, (200, 200, 215)), (3, (205, 125, 50))):
        c.icon(f"rank_{k}.png", (100, 100), "star", colour=col, glyph=str(k))
    for code, flag in FLAGS.items():
        c.icon(f"flag/{code}.png", (40, 28), "flag", **flag)


def popups(c):
    c.caption("coins_buy_title.png", (700, 90), "COIN SHOP")
    c.icon("coins_buy_paggie.png", (200, 300), "figure", colour=(255, 200, 150), colour2=(60, 120, 220))
    c.add("coins_buy_table.png", "plate", (1100, 470), colour=(30, 40, 100),
          labels=[(x - 65 - 60, 12, word) for x, word in ((118, "COINS"), (337, "FREE"), (508, "BOOSTER"),
                                                          (675, "TOTAL"), (978, "PRICE"))])
    c.add("coins_buy_option_long.png", "plate", (1150, 64), colour=(50, 70, 150))
    c.icon("coins_buy_selection.png", (50, 50), "check", colour=(60, 255, 90))
    c.caption("lobby-unlock-title.png", (600, 80), "UNLOCK THIS GAME")
    c.button("lobby-unlock-button-d.png", "lobby-unlock-button-h.png", (400, 110), "WATCH TO UNLOCK",
             colour=(40, 160, 60))
    c.button("lobby-unlock-button2-d.png", "lobby-unlock-button2-h.png", (400, 110), "WATCH TO DOWNLOAD",
             colour=(40, 120, 210))
    c.bg("daily_bonus_collect.png", (1280, 640), "DAILY BONUS", pattern="rays", title_box=(340, 10, 940, 80),
         captions=[(560, y_up(531, 640), "DAILY BONUS"), (540, y_up(441, 640), "FRIEND BONUS"),
                   (740, y_up(441, 640), "x"), (560, y_up(351, 640), "EXTRA FRIEND CREDIT"),
                   (700, y_up(240, 640), "TOTAL")])
    c.caption("rateus_text.png", (700, 80), "ENJOYING THE GAME? RATE US!")
    c.caption("rateus_text2.png", (400, 30), "Don't ask again", family="rockwell_text", align="left",
              gradient=None)
    c.icon("rateus_checkbox.png", (22, 22), "box", colour=(240, 240, 240), ribbon=False)
    c.icon("rateus_checkbox_tick.png", (26, 26), "check", colour=(30, 180, 40))
    c.button("rateus_button_d.png", "rateus_button_h.png", (360, 100), "RATE NOW", colour=(200, 140, 20))
    c.frame9("frame2.png", (100, 100), [34], border=(120, 255, 160), border_width=8, fill=(20, 50, 40))
    c.button("btn-collect-d.png", "btn-collect-h.png", (250, 90), "COLLECT", colour=(40, 160, 60))
    c.caption("edit_profile_text.png", (500, 70), "EDIT PROFILE", plate=True)
    c.add("edit_profile_pframe.png", "cell", (300, 330), fill=(20, 30, 70, 255))
    c.add("text_edit.png", "text_edit", (60, 40))
    c.button("btn_confirm_d.png", "btn_confirm_h.png", (260, 90), "CONFIRM", colour=(40, 160, 60))
    c.button("btn_save_d.png", None, (260, 90), "SAVE", colour=(40, 120, 210))
    c.caption("settings_text.png", (500, 80), "SETTINGS")
    c.button("settings_option_d.png", "settings_option_h.png", (480, 100), "", colour=(50, 70, 150),
             plain=(98, 30, 456, 80))
    for key, shape, glyph, col in (("rateus", "star", "", (255, 200, 40)), ("tellafrd", "circle", "@", (60, 160, 255)),
                                   ("support", "circle", "?", (90, 200, 120)), ("logoff", "circle", "X", (220, 70, 60)),
                                   ("notification", "circle", "!", (255, 160, 40)),
                                   ("sound", "circle", "♪", (180, 100, 230))):
        c.icon(f"icon_{key}.png", (80, 80), shape, colour=col, glyph=glyph, family="rockwell_text")
    c.icon("icon_stop.png", (100, 100), "stop")
    c.frame9("levelup_frame.png", (120, 120), [34], border=(255, 220, 60), border_width=10, fill=(60, 20, 90))
    c.icon("levelup_star.png", (300, 300), "star", colour=(255, 200, 40))
    c.caption("levelup_text1.png", (600, 90), "LEVEL UP!")
    c.caption("levelup_text2a.png", (600, 80), "BONUS COINS")
    c.caption("levelup_text2b.png", (400, 60), "NEW DAILY BONUS")
    c.caption("levelup_text3.png", (600, 80), "NEW GAME UNLOCKED")
    c.icon("lock_open.png", (100, 120), "lock", colour=(230, 180, 40), open=True)
    c.frame9("frame3.png", (120, 120), [45], border=(120, 200, 255), border_width=12, fill=(20, 30, 80))
    c.caption("friends/title.png", (500, 80), "FRIENDS")
    c.caption("friends/desc.png", (700, 50), "Invite friends and get bonus coins every day", family="rockwell",
              align="left")
    c.add("friends/frame.png", "cell", (190, 220))
    c.add("friends/frame-add.png", "cell", (190, 220), fill=(40, 90, 60, 220))
    c.add("friends/frame-overlay.png", "glow", (190, 80), colour=(0, 0, 0), alpha=180)
    c.button("friends/btn-invite.png", "friends/btn-invite_h.png", (150, 50), "INVITE", colour=(40, 160, 60))
    c.pic("friends/bar.png", "bar", (1000, 12), layer="fill", colour=(255, 200, 40))
    c.caption("friends/lv1.png", (120, 30), "LEVEL 1", family="rockwell")
    c.caption("friends/lv2.png", (120, 30), "LEVEL 2", family="rockwell")


def avatars(c):
    cat = load("avatar.json")
    colours = {k["colorId"]: (k["name"], tuple(int(v) for v in k["value"].split(","))) for k in cat["colors"]}
    full, thumb = (276, 302), (60, 60)
    c.data("avatar.dat", "avatar")
    c.add("avatar/empty.png", "avatar", full, part="silhouette")
    c.add("avatar/avatar_null.png", "avatar", full, part="null")
    c.add("avatar/thumb/empty-60.png", "clear", thumb)
    c.add("avatar/thumb/avatar_null-60.png", "avatar", thumb, part="null")
    c.add("avatar/remove.png", "avatar", full, part="remove")
    c.add("avatar/mi.png", "cell", (120, 120))
    c.caption("avatar/editor/title.png", (500, 70), "AVATAR EDITOR")
    c.bg("avatar/editor/theme-boy.png", (1180, 660), pattern="dots", top=(40, 90, 170), bottom=(10, 30, 70))
    c.bg("avatar/editor/theme-girl.png", (1180, 660), pattern="dots", top=(190, 70, 140), bottom=(70, 10, 50))
    c.button("avatar/editor/mi-boy.png", "avatar/editor/mi-boy-s.png", (120, 70), "BOY", colour=(40, 100, 220))
    c.button("avatar/editor/mi-girl.png", "avatar/editor/mi-girl-s.png", (120, 70), "GIRL", colour=(220, 70, 160))
    c.pic("avatar/editor/selection.png", "bar", (300, 20), layer="fill", colour=(255, 220, 60))
    c.icon("avatar/editor/color-option.png", (48, 48), "box", colour=(255, 255, 255), ribbon=False)
    c.caption("avatar/editor/text-colors.png", (150, 40), "COLORS")
    frames = {1: [], 2: []}
    for gender, key in ((1, "boy"), (2, "girl")):
        for group, word in ((1, "BODY"), (2, "CLOTHES")):
            c.button(f"avatar/editor/{gender}/mi-group{group}.png", f"avatar/editor/{gender}/mi-group{group}-s.png",
                     (300, 60), word, colour=(60, 80, 170))
        for part in cat["avatarParts"][key]:
            prefix = part["prefix"]
            c.button(f"avatar/editor/{gender}/mi-{prefix}.png", f"avatar/editor/{gender}/mi-{prefix}-s.png",
                     (150, 60), part["name"].upper(), colour=(60, 80, 170))
            for item in range(1, cat["items"][prefix] + 1):
                variants = [(f"_{colours[cid][0]}", colours[cid][1]) for cid in part["colors"]] or [("", None)]
                for suffix, rgb in variants:
                    stem = f"{prefix}{item:02d}{suffix}"
                    params = dict(part=prefix, item=item, gender=gender)
                    if rgb:
                        params["colour"] = rgb
                    c.add(f"avatar/{gender}/{stem}.png", "avatar", full, **params)
                    frames[gender].append((f"{gender}_{stem}.png", params))
    for gender, sheet in ((1, "boy-60"), (2, "girl-60")):
        c.add(f"avatar/thumb/{sheet}.plist", "sheet", None, texture=f"{sheet}.pvr.ccz",
              page=f"avatar/thumb/{sheet}.png", frames=[
                  {"name": n, "painter": "avatar_thumb", "size": list(thumb), "params": p} for n, p in frames[gender]])
        c.add(f"avatar/thumb/{sheet}.png", "sheetpage", None, sheet=f"avatar/thumb/{sheet}.plist")


ROOM_RANKING = {1: "BLUE   RED   YELLOW   BET   WIN", 2: "BLUE   RED   YELLOW   BET   WIN",
                3: "BLUE   RED   YELLOW   BET   WIN", 4: "BET   WIN", 9: "BET   WIN", 10: "BET   WIN",
                5: "PICKS   BET   WIN", 7: "PICKS   BET   WIN", 8: "PICKS   BET   WIN",
                6: "SPINS   BET   WIN", 11: "SPINS   BET   WIN", 12: "SPINS   BET   WIN"}

PATTERNS = {1: "dots", 2: "stripes", 3: "rays", 4: "rays", 5: "stars", 6: "stripes", 7: "dots", 8: "stripes",
            9: "bricks", 10: "stars", 11: "stripes", 12: "dots"}


def room_common(c, n):
    g = f"game{n}/"
    title = themes.title(n)
    pat = PATTERNS[n]
    c.bg(g + "background.jpg", (800, 440), pattern=pat, theme=n, top=themes.mid(n), bottom=themes.dark(n))
    c.add(g + "background.png", "front", (W, H), theme=n, window=REEL_WINDOW_FRONT, pattern=pat,
          title=None, faces=["7", "W"])
    c.add(g + "panel.png", "front", (880, 540), theme=n, window=REEL_WINDOW_PANEL, pattern="none")
    c.plate(g + "logo-linear.png", (480, 80), title, theme=n, colour=themes.mid(n))
    sp = dict(theme=n, top=themes.SPECIAL_MID)
    c.bg(g + "theme_sp/background.jpg", (800, 440), pattern="rays", bottom=(60, 30, 0), **sp)
    c.add(g + "theme_sp/background.png", "front", (W, H), window=REEL_WINDOW_FRONT, pattern="rays",
          faces=["S", "W"], **sp)
    c.add(g + "theme_sp/panel.png", "front", (880, 540), window=REEL_WINDOW_PANEL, pattern="none", **sp)
    frames = []
    for code in SYMBOL_CODES:
        c.add(g + f"slot-{code}.png", "symbol", symbol_size(n), code=code, theme=n)
        frames.append({"name": f"slot-{code}.png", "painter": "symbol", "size": list(symbol_size(n)),
                       "params": {"code": code, "theme": n}})
    for letter in "abc":
        for k in range(1, WILD_FRAMES + 1):
            frames.append({"name": f"wild-{letter}{k}.png", "painter": "wild", "size": list(WILD_SIZE),
                           "params": {"grow": k / WILD_FRAMES, "theme": n, "style": letter}})
    c.add(g + "symbols.plist", "sheet", None, texture="symbols.pvr.ccz", page=g + "symbols.png", frames=frames)
    c.add(g + "symbols.png", "sheetpage", None, sheet=g + "symbols.plist")
    c.add(g + "slot-JP.png", "symbol", symbol_size(n), code="JP", theme=n)
    c.add(g + "slot-wild-column.png", "wild", WILD_SIZE, theme=n)
    c.frame9(g + "picknwin_frame.png", (120, 120), [45], theme=n, border=themes.accent(n), border_width=12,
             fill=themes.dark(n))
    c.caption(g + "picknwin_text.png", (700, 70), "PICK A BOX", theme=n)
    c.icon(g + "picknwin_box.png", (160, 140), "gift", colour=themes.mid(n), theme=n)
    c.add(g + "ranking-line.png", "columns", (1200, 40), theme=n, columns=["RANK", "PLAYER"] + ROOM_RANKING[n].split())
    for suffix, state in (("", "normal"), ("-h", "pressed")):
        c.add(g + f"game{n}{suffix}.png", "room_item", (300, 330), theme=n, state=state, room=n)
        c.add(g + f"game{n}_100{suffix}.png", "room_item", (100, 100), theme=n, state=state, room=n, small=True)
    c.sound(f"sfx/game{n}/spinning.mp3", "loop", seed=n, tempo=150, length=8.0)


def transition(c, g, n, text):
    c.bg(g + "bonus-transition.png", (W, H), text, pattern="rays", theme=n, title_box=(240, 260, 1040, 460))


def room_extras(c):
    # game 4
    c.plate("game4/bonus2_image.png", (800, 480), "WHEEL\nBONUS", theme=4)
    c.caption("game4/splash-logo.png", (600, 160), themes.title(4), theme=4)
    # game 5 (its bonus pictures are the literal game5/ names of the gift pick)
    c.plate("game5/bonus3_image.png", (800, 260), "WINTER BONUS", theme=5)
    c.add("game5/snowball-man.png", "motif", (200, 260), shape="snowman", colour=(250, 250, 255),
          colour2=(220, 40, 50))
    c.icon("game5/snowball-break.png", (160, 160), "star", colour=(230, 245, 255))
    c.icon("game5/snowball.png", (60, 60), "circle", colour=(240, 248, 255))
    for name in ("bonus3", "falling", "smash"):
        c.sound(f"sfx/game5/{name}.mp3", name_style(name), seed=5)
    c.sound("sfx/game5/bgm.mp3", "loop", seed=55, tempo=120, length=12.0)
    # game 6
    c.plate("game6/wild-transition.png", (640, 300), "WILD\nRACE", theme=6)
    c.sound("sfx/game6/wild-transition.mp3", "sweep_up", seed=6)
    # game 7
    g = "game7/"
    c.plate(g + "bonus3_image.png", (800, 260), "EASTER BONUS", theme=7)
    c.add(g + "bunny.png", "motif", (200, 260), shape="rabbit", colour=(250, 240, 250), colour2=(255, 150, 190))
    c.add(g + "bunny-egg.png", "motif", (80, 100), shape="egg", colour=(255, 140, 200), colour2=(255, 255, 255))
    c.bg(g + "bonus-bg.jpg", (W, 960), "EGG HUNT", pattern="dots", theme=7, title_box=(340, 250, 940, 330),
         boxes=[((880, 960 - 384 - 40, 1090, 960 - 384 + 40), "")])
    for k, col in ((1, (255, 120, 200)), (2, (120, 200, 255)), (3, (255, 220, 80))):
        c.icon(g + f"gift{k}.png", (140, 110), "gift", colour=col)
    c.plate(g + "plus.png", (180, 150), "", theme=7, plain=(20, 40, 160, 110))
    c.plate(g + "wheel.png", (176, 150), "", theme=7)
    wheel_files(c, g + "easter_wheel", 360, 360, True, 1, (60, 70), (30, 70), (56, 60), "level", theme=7)
    c.caption(g + "gameover.png", (160, 90), "BROKEN", plate=True, theme=7)
    c.add(g + "wheel_popup.png", "popup", (900, 596), theme=7, title="SPIN THE\nWHEEL", wheel=(589, 596 - 264),
          radius=190)
    c.caption(g + "banner.png", (850, 200), "HAPPY EASTER!", plate=True, theme=7)
    c.bg(g + "frame.jpg", (1100, 600), "BONUS WIN", pattern="dots", theme=7, title_box=(300, 20, 800, 110))
    for name in ("bonus3", "falling", "smash"):
        c.sound(f"sfx/game7/{name}.mp3", name_style(name), seed=7)
    c.sound("sfx/game7/bgm.mp3", "loop", seed=77, tempo=132, length=12.0)
    # game 8
    g = "game8/"
    c.plate(g + "bonus-t1.png", (300, 400), "BOX\nPARTY", theme=8)
    c.icon(g + "bonus-t2.png", (300, 300), "gift", colour=themes.mid(8))
    c.bg(g + "bonus-bg.jpg", (W, H), "CIRCUS BOXES", pattern="stripes", theme=8, title_box=(340, 10, 940, 70))
    c.pic(g + "lights1.png", "cone", (120, 200), colour=(255, 255, 200))
    c.pic(g + "lights2.png", "cone", (120, 200), colour=(255, 220, 255))
    c.icon(g + "star.png", (100, 100), "star", colour=(255, 220, 40))
    c.icon(g + "multi.png", (150, 110), "box", colour=(60, 160, 255), glyph="x2")
    c.icon(g + "joker.png", (150, 110), "box", colour=(140, 60, 180), glyph="JOKER")
    c.plate(g + "frame.png", (550, 300), "", theme=8, plain=(40, 40, 510, 260))
    c.caption(g + "multi_title.png", (574, 120), "MULTIPLIER", plate=True, theme=8)
    c.icon(g + "save.png", (100, 100), "balloon", colour=(255, 255, 255))
    c.add(g + "bonus_center_mask.png", "mask", (W, H), alpha=200)
    c.caption(g + "saver_title.png", (574, 120), "PICK SAVER", plate=True, theme=8)
    c.add(g + "jp_mask.png", "mask", (W, H), alpha=220)
    c.bg(g + "bonus-jackpot-bg.png", (W, H), "JACKPOT WHEEL", pattern="rays", theme=8, title_box=(340, 10, 940, 80))
    wheel_files(c, g + "jp_wheel", 420, 460, False, 1, (120, 80), (60, 80), (110, 78), "yellow", theme=8)
    c.button(g + "wheel_button_text.png", None, (240, 240), "STOP", shape="circle", colour=(220, 40, 40))
    c.caption(g + "splash-logo.png", (800, 400), themes.title(8), theme=8, plate=True)
    for k, col in ((1, (230, 60, 60)), (2, (60, 180, 90)), (3, (70, 120, 230))):
        c.icon(g + f"gift{k}.png", (150, 100), "gift", colour=col)
    for k, col in enumerate([(230, 60, 60), (255, 170, 30), (255, 230, 60), (70, 200, 90), (80, 140, 255)], 1):
        c.icon(g + f"balloon{k}.png", (96, 150), "balloon", colour=col, glyph=str(k), glyph_box=(24, 30, 72, 80))
    for name, style in (("bonus", "fanfare"), ("cool", "chime"), ("lucky2", "chime_down"), ("joker", "buzz"),
                        ("lucky", "fanfare"), ("star", "sparkle"), ("jp-chance", "fanfare_long")):
        c.sound(f"sfx/game8/{name}.mp3", style, seed=8)
    c.sound("sfx/game8/bgm.mp3", "loop", seed=88, tempo=140, length=12.0)
    # game 9
    g = "game9/"
    transition(c, g, 9, "TEMPLE BONUS")
    c.bg(g + "bonus-bg.jpg", (W, H), "", pattern="bricks", theme=9)
    for k, size in ((1, (130, 90)), (2, (124, 86)), (3, (118, 82)), (4, (112, 78))):
        c.icon(g + f"bonus_stone_lv{k}.png", size, "box", colour=themes.mix((150, 130, 100), (90, 200, 120), k / 5),
               ribbon=False, glyph=str(k))
    c.icon(g + "bonus_stone_lv5.png", (180, 120), "box", colour=(90, 220, 120), ribbon=False, glyph="5")
    c.pic(g + "bonus_stone_lv5_hl.png", "glow", (220, 160), colour=(160, 255, 170))
    c.caption(g + "bonus_stone_lv5_text.png", (500, 80), "FINAL LEVEL", theme=9)
    c.plate(g + "credit.png", (342, 104), "", theme=9, plain=(60, 22, 282, 82))
    c.caption(g + "bonus_pick_one.png", (120, 60), "PICK", theme=9)
    for k in (1, 2, 3):
        c.icon(g + f"bonus_ph{k}.png", (154, 100), "chest", glyph=str(k), glyph_box=(62, 30, 92, 70))
    c.plate(g + "plus.png", (180, 150), "", theme=9, plain=(20, 40, 160, 110))
    c.icon(g + "gold.png", (360, 280), "coin", colour=(255, 200, 30))
    c.icon(g + "treasure.png", (256, 256), "chest", open=True)
    c.caption(g + "bonus_collect_all.png", (180, 150), "COLLECT\nALL", plate=True, theme=9)
    c.plate(g + "frame.png", (550, 300), "", theme=9, plain=(40, 40, 510, 260))
    gem_room_sounds(c, 9, ("sp_hit1", "sp_hit2", "sp_hit3", "ding3", "bonus"))
    # game 10
    g = "game10/"
    transition(c, g, 10, "GEM BONUS")
    c.bg(g + "bonus-bg.png", (W, H), "", pattern="stars", theme=10,
         captions=[(1200, y_up(660), "JACKPOT")])
    c.icon(g + "box.png", (140, 108), "box", colour=themes.mid(10))
    level_panels(c, g, 10)
    c.plate(g + "frame.png", (1000, 560), "", theme=10, plain=(60, 60, 940, 500))
    gem_room_sounds(c, 10, ("sp_hit1", "sp_hit2", "sp_hit3", "bonus", "bonus-welcome", "bonus-jackpot"))
    # game 11
    g = "game11/"
    transition(c, g, 11, "THUNDER BONUS")
    c.bg(g + "bonus-bg.png", (W, H), "", pattern="stripes", theme=11)
    c.caption(g + "bonus_text_pick_one.png", (300, 60), "PICK ONE", theme=11)
    c.icon(g + "arrow_up.png", (80, 60), "arrow", direction="up", colour=(255, 240, 60))
    c.icon(g + "arrow_down.png", (80, 60), "arrow", direction="down", colour=(255, 240, 60))
    for k in (4, 5):
        c.plate(g + f"bonus_text_unlock{k}.png", (150, 440), f"STAGE\n{k}\nLOCKED", theme=11,
                colour=(70, 70, 90), text_box=(12, 60, 138, 380))
    stage_popup(c, g, 11)
    c.plate(g + "bonus_roll.png", (152, 150), "", theme=11, plain=(16, 30, 136, 90))
    for key, word in (("spin", "FREE SPINS"), ("credit", "CREDITS"), ("wild", "WILD COLUMN"), ("multi", "MULTIPLIER")):
        c.caption(g + f"bonus_rolltext_{key}.png", (140, 40), word, theme=11)
    c.caption(g + "splash-logo.png", (800, 400), themes.title(11), theme=11, plate=True)
    for name, style in (("bonus", "fanfare"), ("bonus_sub", "sweep_up"), ("thunder", "noise_burst"),
                        ("bonus_pick", "chime")):
        c.sound(f"sfx/game11/{name}.mp3", style, seed=11)
    c.sound("sfx/game11/bgm.mp3", "loop", seed=111, tempo=150, length=12.0)
    # game 12 (prize board, and the pinball's room pictures)
    g = "game12/"
    transition(c, g, 12, "FOREST BONUS")
    c.bg(g + "bonus-bg.png", (W, H), "", pattern="dots", theme=12)
    level_panels(c, g, 12)
    c.icon(g + "mushroom1.png", (380, 300), "mushroom")
    c.plate(g + "bonus_roll.png", (260, 150), "", theme=12)
    for key, word in (("spin", "SPINS"), ("wildsym", "WILD"), ("multi", "MULTI")):
        c.caption(g + f"bonus_rolltext_{key}.png", (90, 40), word, theme=12)
    stage_popup(c, g, 12)
    c.bg(g + "bonus-bg.jpg", (W, H), "", pattern="dots", theme=12, top=(30, 70, 40), bottom=(5, 20, 10))
    c.add(g + "tile.png", "tile", (10, 10), colour=(140, 100, 60))
    for side, col in (("l", (60, 120, 240)), ("r", (230, 60, 60))):
        c.icon(g + f"jp_block_{side}0.png", (80, 30), "box", colour=col, ribbon=False)
        c.icon(g + f"jp_block_{side}2.png", (80, 30), "box", colour=themes.mix(col, (0, 0, 0), 0.45), ribbon=False,
               glyph="/ /", glyph_colour=(20, 20, 20))
    c.icon(g + "lightbulb_off.png", (115, 115), "bulb_off")
    c.icon(g + "lightbulb_on.png", (115, 115), "bulb")
    for name, style in (("bonus", "fanfare"), ("bonus_sub", "sweep_up"), ("thunder", "noise_burst"),
                        ("bonus-welcome", "chime"), ("bonus-jackpot", "fanfare_long")):
        c.sound(f"sfx/game12/{name}.mp3", style, seed=12)
    c.sound("sfx/game12/bgm.mp3", "loop", seed=122, tempo=126, length=12.0)


def stage_popup(c, g, n):
    c.add(g + "popup_frame.png", "popup", (782, 480), theme=n, title="", wheel=None)
    c.pic(g + "bonus-pick-backlight.png", "glow", (220, 220), colour=themes.accent(n))
    c.caption(g + "bonus_text_result_title.png", (600, 80), "BONUS SUMMARY", theme=n)


def level_panels(c, g, n):
    lamp = [(255, 255, 255), (80, 255, 100), (0, 255, 255), (255, 255, 0), (255, 40, 40)]
    for k in range(1, 6):
        c.plate(g + f"panel-lv{k}.png", (560, 110), f"LEVEL {k}", theme=n, text_box=(20, 10, 260, 100),
                colour=themes.mix(themes.mid(n), lamp[k - 1], 0.3))
        c.icon(g + f"lv{k}.png", (130, 100), "gem", colour=lamp[k - 1], glyph="JP" if k == 5 else str(k),
               glyph_box=(40, 22, 90, 62))
    c.icon(g + "gem_off.png", (80, 80), "gem", colour=(70, 70, 80))
    c.icon(g + "gem_on.png", (80, 80), "gem", colour=(250, 250, 250))


def gem_room_sounds(c, n, names):
    for name in names:
        c.sound(f"sfx/game{n}/{name}.mp3", name_style(name), seed=n)
    c.sound(f"sfx/game{n}/bgm.mp3", "loop", seed=n * 11, tempo=128 + n, length=12.0)


# sound styles by name; anything unlisted is a short chime
SOUND_STYLES = {
    "applause": "applause", "applause3": "applause", "cheers": "applause", "bell": "bell", "dingdong": "bell",
    "ding3": "bell", "bgm": "loop", "exciting": "loop", "exciting2": "loop", "click": "click", "pick": "click",
    "wheel_tick": "tick", "bump": "thump", "smash": "noise_burst", "falling": "sweep_down", "gameover": "chime_down",
    "bonus2_miss": "chime_down", "bonus2_better_luck": "chime_down", "bonus2_hit": "fanfare",
    "congratulations": "fanfare_long", "bigwin01m": "fanfare_long", "power-up-classic": "sweep_up",
    "magicwand": "sparkle", "coins": "coins", "coins2": "coins", "daily_bonus": "coins", "chest_unlock": "thump",
    "jackpot_reach": "fanfare_long", "jackpot_step": "sparkle", "metro": "tick", "bonus_result": "fanfare",
    "great": "fanfare", "free-games": "fanfare", "more-free-games": "fanfare", "dada": "fanfare",
    "dada_megawheel": "fanfare_long", "sp_hit1": "chime", "sp_hit2": "chime", "sp_hit3": "chime",
    "come_on_big_money": "fanfare", "bonus3": "fanfare", "bonus": "fanfare", "bonus2": "fanfare",
}
LOOPS = {"bgm": 16.0, "exciting": 12.0, "exciting2": 12.0, "applause": 3.0}

APP_SOUNDS = ["applause", "applause3", "bell", "bgm", "bigevent_trykey", "bigwin01m", "bonus", "bonus2",
              "bonus2_better_luck", "bonus2_come_on", "bonus2_hit", "bonus2_miss", "bonus2_normal", "bonus_result",
              "bump", "cheers", "chest_unlock", "click", "coins", "coins2", "come_on_big_money", "congratulations",
              "dada", "dada_megawheel", "daily_bonus", "ding3", "dingdong", "exciting", "exciting2", "free-games",
              "gameover", "great", "jackpot_reach", "jackpot_step", "lets_spin", "magicwand", "metro",
              "more-free-games", "pick", "pickakey", "pickbox", "power-up-classic", "ready", "ready_scratchit",
              "select-an-envelope", "sp_hit1", "sp_hit2", "sp_hit3", "wheel_tick", "bonus2_lv2", "bonus2_lv3"]


def name_style(name):
    return SOUND_STYLES.get(name, "chime")


def app_sounds(c):
    for i, name in enumerate(APP_SOUNDS):
        style = name_style(name)
        if style == "loop":
            c.sound(f"sfx/{name}.mp3", "loop", seed=100 + i, tempo=110 + 4 * i % 40, length=LOOPS[name])
        else:
            c.sound(f"sfx/{name}.mp3", style, seed=100 + i)


def build():
    c = Catalogue()
    fonts(c)
    foundation(c)
    start_scene(c)
    slot_shared(c)
    three_wheels(c)
    level_wheels(c)
    game5_gift_pick(c)
    mega_bonus(c)
    scratch_card(c)
    big_event(c)
    pinball_app(c)
    lobby(c)
    ranking(c)
    popups(c)
    avatars(c)
    for n in ROOMS:
        room_common(c, n)
    room_extras(c)
    app_sounds(c)
    return c.entries


def files(entries=None):
    """Every file path of the tree, relative to the quality folder."""
    return [e["path"] for e in (entries or build())]


if __name__ == "__main__":
    es = build()
    print(len(es), "files")
