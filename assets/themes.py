"""Colour themes: one for the app's own screens and one per room, so every machine reads as its own."""

# key -> (title, dark, mid, light, accent, symbol glyphs for the nine plain faces)
THEMES = {
    "app": ("MARQUETTO SLOTS", (18, 24, 72), (40, 70, 170), (120, 170, 255), (255, 200, 40), None),
    1: ("FRUIT CLASSIC", (70, 10, 20), (180, 30, 40), (255, 120, 110), (255, 220, 60),
        ["CHERRY", "LEMON", "ORANGE", "PLUM", "GRAPE", "MELON", "BELL", "BAR", "SEVEN"]),
    2: ("DIAMOND RUSH", (10, 40, 60), (20, 120, 160), (140, 230, 255), (255, 255, 255),
        ["RUBY", "TOPAZ", "JADE", "SAPPHIRE", "AMETHYST", "EMERALD", "PEARL", "CROWN", "DIAMOND"]),
    3: ("LUCKY SEVENS", (40, 0, 50), (120, 20, 150), (220, 140, 255), (255, 210, 0),
        ["BAR", "2 BAR", "3 BAR", "CHERRY", "BELL", "STAR", "CLOVER", "RED 7", "GOLD 7"]),
    4: ("WHEEL OF LEVELS", (60, 30, 0), (190, 100, 10), (255, 200, 120), (255, 255, 160),
        ["TEN", "JACK", "QUEEN", "KING", "ACE", "COIN", "CHEST", "CROWN", "WHEEL"]),
    5: ("WINTER WONDER", (10, 40, 80), (60, 130, 200), (210, 235, 255), (255, 255, 255),
        ["MITTEN", "SCARF", "SLED", "TREE", "STAR", "BELL", "DEER", "SNOWMAN", "SANTA"]),
    6: ("SPEED CARS", (30, 30, 30), (200, 60, 0), (255, 170, 80), (255, 240, 0),
        ["TYRE", "FLAG", "CONE", "HELMET", "ENGINE", "TROPHY", "RACER", "TRUCK", "CHAMP"]),
    7: ("EASTER HUNT", (40, 80, 20), (120, 190, 60), (230, 255, 170), (255, 120, 200),
        ["TULIP", "CARROT", "CHICK", "BASKET", "EGG", "LAMB", "BELL", "RABBIT", "GOLD EGG"]),
    8: ("CIRCUS BOXES", (80, 0, 40), (210, 30, 90), (255, 160, 200), (255, 230, 0),
        ["BALL", "HOOP", "DRUM", "HAT", "SEAL", "LION", "CANNON", "JOKER", "RINGMASTER"]),
    9: ("TEMPLE STONES", (40, 30, 10), (130, 100, 50), (220, 200, 140), (120, 255, 140),
        ["MASK", "IDOL", "SCROLL", "URN", "JADE", "TORCH", "SNAKE", "JAGUAR", "SUN"]),
    10: ("GEM BOARD", (20, 10, 60), (70, 40, 180), (190, 160, 255), (0, 255, 200),
         ["QUARTZ", "OPAL", "ONYX", "GARNET", "AMBER", "TOPAZ", "RUBY", "EMERALD", "STAR GEM"]),
    11: ("THUNDER STRIKE", (10, 10, 30), (50, 60, 120), (160, 200, 255), (255, 240, 60),
         ["CLOUD", "RAIN", "WIND", "HAMMER", "SHIELD", "EAGLE", "HORN", "BOLT", "STORM"]),
    12: ("MUSHROOM FOREST", (20, 50, 20), (60, 130, 50), (200, 240, 150), (255, 90, 60),
         ["ACORN", "LEAF", "FERN", "SNAIL", "OWL", "FOX", "TOAD", "FAIRY", "MUSHROOM"]),
}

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
