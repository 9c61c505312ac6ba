"""Colour themes: one for the app's own screens and one per room, so every machine reads as its own."""

# key -> (title, dark, mid, light, accent); a room's reel faces are in SYMBOLS below
THEMES = {
    "app": ("MARQUETTO SLOTS", (18, 24, 72), (40, 70, 170), (120, 170, 255), (255, 200, 40)),
    1: ("FRUIT CLASSIC", (70, 10, 20), (180, 30, 40), (255, 120, 110), (255, 220, 60)),
    2: ("DIAMOND RUSH", (10, 40, 60), (20, 120, 160), (140, 230, 255), (255, 255, 255)),
    3: ("LUCKY SEVENS", (40, 0, 50), (120, 20, 150), (220, 140, 255), (255, 210, 0)),
    4: ("WHEEL OF LEVELS", (60, 30, 0), (190, 100, 10), (255, 200, 120), (255, 255, 160)),
    5: ("WINTER WONDER", (10, 40, 80), (60, 130, 200), (210, 235, 255), (255, 255, 255)),
    6: ("SPEED CARS", (30, 30, 30), (200, 60, 0), (255, 170, 80), (255, 240, 0)),
    7: ("EASTER HUNT", (40, 80, 20), (120, 190, 60), (230, 255, 170), (255, 120, 200)),
    8: ("CIRCUS BOXES", (80, 0, 40), (210, 30, 90), (255, 160, 200), (255, 230, 0)),
    9: ("TEMPLE STONES", (40, 30, 10), (130, 100, 50), (220, 200, 140), (120, 255, 140)),
    10: ("GEM BOARD", (20, 10, 60), (70, 40, 180), (190, 160, 255), (0, 255, 200)),
    11: ("THUNDER STRIKE", (10, 10, 30), (50, 60, 120), (160, 200, 255), (255, 240, 60)),
    12: ("MUSHROOM FOREST", (20, 50, 20), (60, 130, 50), (200, 240, 150), (255, 90, 60)),
}

# Each room's nine plain reel faces, "1" to "9": (word, motif, colour, detail colour[, motif options]).
# The words are written under the motifs, which motifs.py draws.
RED, GOLD, GREEN, BLUE, PURPLE = (220, 40, 50), (250, 195, 40), (70, 170, 60), (50, 110, 230), (150, 60, 200)
LEAF = (60, 150, 50)
SYMBOLS = {
    1: [("CHERRY", "cherry", RED, LEAF), ("LEMON", "lemon", (250, 225, 50), LEAF),
        ("ORANGE", "orange", (250, 140, 30), LEAF), ("PLUM", "orange", (130, 50, 150), LEAF),
        ("GRAPE", "grapes", (120, 60, 170), LEAF), ("MELON", "melon", (240, 70, 80), (60, 160, 60)),
        ("BELL", "bell", GOLD, (200, 130, 20)), ("BAR", "bar", (30, 30, 40), (255, 255, 255), {"count": 1}),
        ("SEVEN", "seven", RED, GOLD)],
    2: [("RUBY", "gem", (220, 30, 60), GOLD), ("TOPAZ", "gem", (250, 170, 40), GOLD),
        ("JADE", "hexgem", (40, 170, 110), GOLD), ("SAPPHIRE", "gem", (40, 90, 230), GOLD),
        ("AMETHYST", "hexgem", (160, 70, 220), GOLD), ("EMERALD", "gem", (30, 190, 90), GOLD),
        ("PEARL", "pearl", (245, 240, 250), (240, 150, 170)), ("CROWN", "crown", GOLD, (220, 30, 60)),
        ("DIAMOND", "gem", (190, 240, 255), GOLD)],
    3: [("BAR", "bar", (40, 40, 50), GOLD, {"count": 1}), ("2 BAR", "bar", BLUE, (255, 255, 255), {"count": 2}),
        ("3 BAR", "bar", RED, (255, 255, 255), {"count": 3}), ("CHERRY", "cherry", RED, LEAF),
        ("BELL", "bell", GOLD, (200, 130, 20)), ("STAR", "star", (250, 230, 60), RED),
        ("CLOVER", "clover", (50, 180, 70), GOLD), ("RED 7", "seven", RED, GOLD),
        ("GOLD 7", "seven", GOLD, RED)],
    4: [("TEN", "letter", BLUE, RED, {"letter": "10"}), ("JACK", "letter", GREEN, RED, {"letter": "J"}),
        ("QUEEN", "letter", PURPLE, RED, {"letter": "Q"}), ("KING", "letter", RED, BLUE, {"letter": "K"}),
        ("ACE", "letter", (30, 30, 40), RED, {"letter": "A"}), ("COIN", "coin", GOLD, (150, 90, 0)),
        ("CHEST", "chest", (160, 95, 30), GOLD), ("CROWN", "crown", GOLD, RED),
        ("WHEEL", "wheel", (230, 60, 50), GOLD)],
    5: [("MITTEN", "mitten", (220, 50, 60), (250, 250, 250)), ("SLED", "sled", (200, 60, 40), (90, 90, 110)),
        ("SNOWFLAKE", "snowflake", (90, 160, 230), (200, 235, 255)), ("TREE", "tree", (40, 150, 70), GOLD),
        ("STAR", "star", GOLD, RED), ("BELL", "bell", GOLD, RED), ("DEER", "deer", (170, 110, 60), (110, 70, 30)),
        ("SNOWMAN", "snowman", (250, 250, 255), (220, 40, 50)), ("SANTA", "hat", (220, 30, 40), (255, 255, 255))],
    6: [("TYRE", "tyre", (200, 200, 210), (90, 90, 100)), ("FLAG", "flag", (20, 20, 20), (255, 255, 255)),
        ("CONE", "cone", (250, 120, 20), (255, 255, 255)), ("HELMET", "helmet", (230, 40, 30), (60, 70, 90)),
        ("ENGINE", "engine", (160, 165, 175), (80, 80, 90)), ("NITRO", "bolt", (60, 160, 255), GOLD),
        ("TROPHY", "trophy", GOLD, (120, 70, 20)), ("RACER", "car", (230, 40, 30), (150, 200, 255)),
        ("CHAMP", "car", GOLD, (150, 200, 255))],
    7: [("TULIP", "tulip", (240, 80, 150), LEAF), ("CARROT", "carrot", (250, 130, 30), LEAF),
        ("CHICK", "chick", (255, 225, 60), (250, 140, 30)), ("BASKET", "basket", (190, 130, 60), (120, 200, 255)),
        ("EGG", "egg", (130, 200, 255), (255, 255, 255)), ("LAMB", "lamb", (250, 250, 245), (60, 50, 50)),
        ("BELL", "bell", (255, 190, 220), (230, 100, 160)), ("RABBIT", "rabbit", (240, 235, 240), (255, 150, 190)),
        ("GOLD EGG", "egg", GOLD, (255, 255, 255))],
    8: [("BALL", "ball", RED, (255, 255, 255)), ("HOOP", "hoop", GOLD, RED), ("DRUM", "drum", RED, GOLD),
        ("HAT", "tophat", (40, 40, 50), RED), ("TICKET", "ticket", GOLD, RED), ("STAR", "star", GOLD, RED),
        ("TENT", "tent", RED, (255, 255, 255)), ("JOKER", "jester", PURPLE, GOLD),
        ("RINGMASTER", "tophat", RED, GOLD)],
    9: [("MASK", "mask", (190, 150, 80), (60, 200, 120)), ("IDOL", "idol", (150, 140, 120), (60, 200, 120)),
        ("SCROLL", "scroll", (230, 210, 160), (120, 80, 40)), ("URN", "urn", (190, 100, 50), GOLD),
        ("JADE", "hexgem", (60, 190, 110), GOLD), ("TORCH", "flame", (250, 130, 30), (255, 230, 80)),
        ("KEY", "key", GOLD, (120, 80, 20)), ("CHEST", "chest", (150, 90, 30), GOLD), ("SUN", "sun", GOLD, (250, 130, 30))],
    10: [("QUARTZ", "hexgem", (230, 220, 240), (255, 255, 255)), ("OPAL", "round_gem", (120, 230, 220), GOLD),
         ("ONYX", "gem", (60, 60, 80), GOLD), ("GARNET", "round_gem", (170, 20, 50), GOLD),
         ("AMBER", "drop", (240, 160, 30), GOLD), ("TOPAZ", "hexgem", (250, 190, 60), GOLD),
         ("RUBY", "gem", (230, 30, 70), GOLD), ("EMERALD", "hexgem", (30, 200, 100), GOLD),
         ("STAR GEM", "star", (0, 240, 200), (255, 255, 255))],
    11: [("CLOUD", "cloud", (200, 210, 230), GOLD), ("RAIN", "rain", (170, 185, 215), (90, 160, 255)),
         ("MOON", "moon", (240, 235, 200), GOLD), ("HAMMER", "hammer", (170, 175, 190), (90, 90, 100)),
         ("SHIELD", "shield", (60, 90, 170), GOLD), ("HORN", "horn", (230, 210, 170), (120, 80, 40)),
         ("HELM", "helmet", (170, 175, 190), (60, 70, 90)), ("BOLT", "bolt", (255, 240, 60), GOLD),
         ("STORM", "storm", (110, 120, 150), (255, 240, 60))],
    12: [("ACORN", "acorn", (180, 120, 50), (120, 80, 30)), ("LEAF", "leaf", (90, 180, 60), (40, 100, 30)),
         ("FLOWER", "flower", (250, 120, 170), GOLD), ("SNAIL", "snail", (200, 140, 80), (150, 200, 120)),
         ("OWL", "owl", (150, 110, 70), GOLD), ("FOX", "fox", (240, 120, 40), (255, 255, 255)),
         ("TOAD", "toad", (110, 170, 60), (80, 120, 40)), ("FAIRY", "fairy", (250, 150, 220), (180, 220, 255)),
         ("MUSHROOM", "mushroom", (220, 40, 40), (255, 255, 255))],
}

# Each room's reel-face tile: its outline shape and whether the tile is drawn light (motifs on a pale card).
TILES = {1: ("round", False), 2: ("octagon", False), 3: ("round", False), 4: ("card", True),
         5: ("round", True), 6: ("octagon", False), 7: ("round", True), 8: ("round", False),
         9: ("octagon", False), 10: ("octagon", False), 11: ("round", False), 12: ("round", False)}

# colours of the free-games look (theme_sp) replace the room's own mid colour
SPECIAL_MID = (200, 150, 20)


def theme(key):
    return THEMES[key if key in THEMES else "app"]


def dark(key):
    return theme(key)[1]


def mid(key):
    return theme(key)[2]


def light(key):
    return theme(key)[3]


def accent(key):
    return theme(key)[4]


def title(key):
    return theme(key)[0]


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))
