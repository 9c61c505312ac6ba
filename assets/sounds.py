"""Sounds: short distinct tones made with sox and encoded to MP3 with lame.

Each style is a small recipe of notes; the name's checksum shifts the pitch so that no two sounds are alike.
Loops are whole bars of a steady pattern, so they repeat without a jump in rhythm.
"""
import os
import subprocess
import tempfile
import zlib

RATE = "44100"


def _note(path, length, freq, wave="sine", extra=(), gain=-6.0, second=None):
    cmd = ["sox", "-R", "-n", "-r", RATE, "-c", "1", "-b", "16", path, "synth", f"{length:.3f}", wave, f"{freq:.2f}"]
    if second:
        cmd += [wave, "mix", f"{second:.2f}"]
    cmd += list(extra) + ["fade", "0.005", f"{length:.3f}", f"{min(0.05, length / 3):.3f}", "gain", f"{gain}"]
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def _noise(path, length, colour="pinknoise", extra=(), gain=-10.0):
    cmd = ["sox", "-R", "-n", "-r", RATE, "-c", "1", "-b", "16", path, "synth", f"{length:.3f}", colour]
    cmd += list(extra) + ["fade", "0.01", f"{length:.3f}", f"{min(0.3, length / 3):.3f}", "gain", f"{gain}"]
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def _concat(parts, out):
    subprocess.run(["sox", "-R"] + parts + [out], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def semitone(base, n):
    return base * (2 ** (n / 12))


def recipe(style, base, tempo=120, length=8.0):
    """Returns a list of parts: ("note", len, freq, wave, second) or ("noise", len, colour, extra)."""
    beat = 60.0 / tempo
    if style == "tick":
        return [("note", 0.05, base * 4, "square", None)]
    if style == "click":
        return [("note", 0.09, base * 3, "triangle", None)]
    if style == "thump":
        return [("note", 0.25, base / 2, "sine", base / 3)]
    if style == "chime":
        return [("note", 0.12, semitone(base * 2, k), "triangle", None) for k in (0, 4, 7)]
    if style == "chime_down":
        return [("note", 0.22, semitone(base * 2, k), "sine", None) for k in (7, 3, 0, -5)]
    if style == "bell":
        return [("note", 0.6, base * 3, "sine", base * 3 * 2.76)]
    if style == "fanfare":
        return [("note", 0.15, semitone(base * 2, k), "square", None) for k in (0, 4, 7)] + \
               [("note", 0.5, semitone(base * 2, 12), "square", semitone(base * 2, 16))]
    if style == "fanfare_long":
        return [("note", 0.18, semitone(base * 2, k), "square", None) for k in (0, 4, 7, 12, 7, 12)] + \
               [("note", 1.0, semitone(base * 2, 12), "sawtooth", semitone(base * 2, 19))]
    if style == "sparkle":
        return [("note", 0.06, semitone(base * 4, k), "sine", None) for k in (0, 7, 12, 16, 19, 24)]
    if style == "coins":
        return [("note", 0.07, semitone(base * 4, (k * 5) % 12), "square", None) for k in range(8)]
    if style == "sweep_up":
        return [("sweep", 0.7, base, base * 6)]
    if style == "sweep_down":
        return [("sweep", 0.6, base * 6, base)]
    if style == "noise_burst":
        return [("noise", 0.35, "brownnoise", ())]
    if style == "applause":
        return [("noise", 3.0, "pinknoise", ("tremolo", "13", "60"))]
    if style == "buzz":
        return [("note", 0.4, base / 2, "sawtooth", base / 2 * 1.06)]
    if style == "loop":
        scale = [0, 2, 4, 7, 9, 12, 9, 7]
        bars = max(1, int(round(length / (beat * 8))))
        parts = []
        for bar in range(bars):
            root = (0, 5, 7, 0)[bar % 4]
            for k in range(8):
                parts.append(("note", beat, semitone(base, root + scale[(k + bar) % 8]), "triangle",
                              semitone(base / 2, root)))
        return parts
    raise ValueError("unknown sound style " + style)


def build(out_root, entry):
    p = entry["params"]
    path = os.path.join(out_root, entry["path"])
    checksum = zlib.crc32(entry["path"].encode())
    base = semitone(220.0, checksum % 12) * (1 + (p.get("seed", 0) % 3) * 0.02)
    parts = recipe(p["style"], base, p.get("tempo", 120), p.get("length", 8.0))
    with tempfile.TemporaryDirectory() as tmp:
        files = []
        for i, part in enumerate(parts):
            f = os.path.join(tmp, f"{i:03d}.wav")
            if part[0] == "note":
                _note(f, part[1], part[2], part[3], second=part[4])
            elif part[0] == "sweep":
                _note(f, part[1], part[2], "sine", extra=())
                subprocess.run(["sox", "-R", "-n", "-r", RATE, "-c", "1", "-b", "16", f, "synth", f"{part[1]}",
                                "sine", f"{part[2]:.1f}-{part[3]:.1f}", "fade", "0.01", f"{part[1]}", "0.1",
                                "gain", "-6"], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            else:
                _noise(f, part[1], part[2], part[3])
            files.append(f)
        wav = os.path.join(tmp, "all.wav")
        if len(files) == 1:
            wav = files[0]
        else:
            _concat(files, wav)
        subprocess.run(["lame", "--quiet", "-m", "m", "-b", "96", "--noreplaygain", wav, path], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
