"""Property lists: sprite sheets (format 2 frames/metadata) and the particle definition."""
import os
from xml.sax.saxutils import escape

from PIL import Image

import paint

GAP = 2


def _value(v, indent):
    pad = "\t" * indent
    if isinstance(v, bool):
        return f"{pad}<{'true' if v else 'false'}/>"
    if isinstance(v, int):
        return f"{pad}<integer>{v}</integer>"
    if isinstance(v, float):
        return f"{pad}<real>{v:g}</real>"
    if isinstance(v, dict):
        lines = [f"{pad}<dict>"]
        for k, sub in v.items():
            lines.append(f"{pad}\t<key>{escape(k)}</key>")
            lines.append(_value(sub, indent + 1))
        lines.append(f"{pad}</dict>")
        return "\n".join(lines)
    return f"{pad}<string>{escape(str(v))}</string>"


def plist_text(root):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
            '<plist version="1.0">\n' + _value(root, 0) + "\n</plist>\n")


def pack(sizes, max_width=2048):
    """Shelf packing of frame sizes (in order, tallest first); returns (page size, positions)."""
    order = sorted(range(len(sizes)), key=lambda i: (-sizes[i][1], i))
    x = y = shelf = 0
    pos = [None] * len(sizes)
    used_w = 0
    for i in order:
        w, h = sizes[i]
        if x + w > max_width:
            x, y, shelf = 0, y + shelf + GAP, 0
        pos[i] = (x, y)
        x += w + GAP
        used_w = max(used_w, x)
        shelf = max(shelf, h)
    pw = ph = 64
    while pw < used_w:
        pw *= 2
    while ph < y + shelf:
        ph *= 2
    return (pw, ph), pos


def build_sheet(out_root, entry):
    """Paints every frame, packs them into one page and writes the plist beside it."""
    p = entry["params"]
    frames = p["frames"]
    sizes = [tuple(f["size"]) for f in frames]
    (pw, ph), pos = pack(sizes)
    page = Image.new("RGBA", (pw, ph), (0, 0, 0, 0))
    frame_dict = {}
    for f, (x, y) in zip(frames, pos):
        w, h = f["size"]
        img = paint.FRAME_PAINTERS[f["painter"]]((w, h), dict(f["params"], name=f["name"]))
        page.paste(img, (x, y))
        frame_dict[f["name"]] = {
            "frame": f"{{{{{x},{y}}},{{{w},{h}}}}}",
            "offset": "{0,0}",
            "rotated": False,
            "sourceColorRect": f"{{{{0,0}},{{{w},{h}}}}}",
            "sourceSize": f"{{{w},{h}}}",
        }
    root = {"frames": frame_dict,
            "metadata": {"format": 2, "realTextureFileName": p["texture"], "size": f"{{{pw},{ph}}}",
                         "smartupdate": "", "textureFileName": p["texture"]}}
    plist_path = os.path.join(out_root, entry["path"])
    with open(plist_path, "w", encoding="utf-8", newline="\n") as fh:
        fh.write(plist_text(root))
    page.save(os.path.join(out_root, p["page"]))


# The particle definition supplies what the code does not set: emitter type, particle count, colours,
# spin, blending and the texture; the remaining values are sensible defaults that the code overrides.
FLOWER = {
    "emitterType": 0, "maxParticles": 100, "duration": -1.0, "particleLifespan": 1.0,
    "particleLifespanVariance": 0.3, "angle": 90.0, "angleVariance": 360.0, "speed": 160.0,
    "speedVariance": 20.0, "gravityx": 0.0, "gravityy": 0.0, "radialAcceleration": -120.0,
    "radialAccelVariance": 0.0, "tangentialAcceleration": 30.0, "tangentialAccelVariance": 0.0,
    "sourcePositionx": 0.0, "sourcePositiony": 0.0, "sourcePositionVariancex": 200.0,
    "sourcePositionVariancey": 200.0, "startParticleSize": 40.0, "startParticleSizeVariance": 20.0,
    "finishParticleSize": -1.0, "finishParticleSizeVariance": 0.0,
    "startColorRed": 1.0, "startColorGreen": 0.8, "startColorBlue": 0.9, "startColorAlpha": 1.0,
    "startColorVarianceRed": 0.2, "startColorVarianceGreen": 0.2, "startColorVarianceBlue": 0.2,
    "startColorVarianceAlpha": 0.0,
    "finishColorRed": 1.0, "finishColorGreen": 1.0, "finishColorBlue": 1.0, "finishColorAlpha": 0.0,
    "finishColorVarianceRed": 0.0, "finishColorVarianceGreen": 0.0, "finishColorVarianceBlue": 0.0,
    "finishColorVarianceAlpha": 0.0,
    "rotationStart": 0.0, "rotationStartVariance": 180.0, "rotationEnd": 360.0, "rotationEndVariance": 180.0,
    "blendFuncSource": 770, "blendFuncDestination": 1,
    "maxRadius": 0.0, "maxRadiusVariance": 0.0, "minRadius": 0.0, "rotatePerSecond": 0.0,
    "rotatePerSecondVariance": 0.0, "emissionRate": 100.0,
}


def build_particle(out_root, entry):
    root = {k: (float(v) if isinstance(v, float) else v) for k, v in FLOWER.items()}
    root["textureFileName"] = entry["params"]["texture"]
    with open(os.path.join(out_root, entry["path"]), "w", encoding="utf-8", newline="\n") as fh:
        fh.write(plist_text(root))
