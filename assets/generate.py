#!/usr/bin/env python3
"""Generates the game's asset tree from the catalogue: pictures, bitmap fonts, sprite sheets, the particle
definition, sounds and data files.

Usage: generate.py --out DIR [--stamp FILE] [--jobs N] [--only PREFIX ...] [--name-tags]
Writes every file under DIR/high/ (the app's search path) and the list of files to DIR/manifest.json.
--name-tags writes each picture's file name small in a corner (a debugging aid; off for the player).
"""
import argparse
import json
import multiprocessing
import os
import shutil
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import bmfont  # noqa: E402
import catalog  # noqa: E402
import gamedata  # noqa: E402
import paint  # noqa: E402
import sheets  # noqa: E402
import sounds  # noqa: E402

# files produced as a side product of another entry (a font's page, a sheet's texture)
SIDE_PRODUCTS = {"fontpage", "sheetpage"}
COST = {"sound": 3, "sheet": 3, "font": 2}


def save_picture(img, path):
    if path.endswith(".jpg"):
        flat = paint.new(img.size, (0, 0, 0, 255))
        flat.alpha_composite(img)
        flat.convert("RGB").save(path, quality=88)
    else:
        img.save(path, compress_level=6)


def show_names(on):
    paint.SHOW_NAMES = on


def run(args):
    try:
        return run_entry(*args), None
    except Exception as exc:  # reported with the file's name, then the run fails
        import traceback
        return args[1]["path"], traceback.format_exc(limit=-3) + repr(exc)


def run_entry(out_root, entry):
    kind, path = entry["kind"], entry["path"]
    full = os.path.join(out_root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    if kind == "font":
        spec = dict(entry["params"], name=os.path.basename(path)[:-4])
        bmfont.build(os.path.dirname(full), spec)
    elif kind == "sheet":
        sheets.build_sheet(out_root, entry)
    elif kind == "particle":
        sheets.build_particle(out_root, entry)
    elif kind == "data":
        gamedata.build(out_root, entry)
    elif kind == "sound":
        sounds.build(out_root, entry)
    else:
        size = tuple(entry["size"])
        img = paint.PAINTERS[kind](size, entry["params"])
        if img.size != size:
            raise RuntimeError(f"{path}: painted {img.size}, expected {size}")
        save_picture(img, full)
    return path


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", required=True)
    ap.add_argument("--stamp")
    ap.add_argument("--jobs", type=int, default=0)
    ap.add_argument("--only", nargs="*", help="generate only the entries whose path starts with one of these")
    ap.add_argument("--name-tags", action="store_true", help="write each picture's file name in a corner")
    a = ap.parse_args()

    started = time.time()
    entries = catalog.build()
    out_root = os.path.join(a.out, "high")
    selected = [e for e in entries if e["kind"] not in SIDE_PRODUCTS]
    if a.only:
        selected = [e for e in selected if any(e["path"].startswith(p) for p in a.only)]
    elif os.path.isdir(out_root):
        shutil.rmtree(out_root)
    os.makedirs(out_root, exist_ok=True)
    selected.sort(key=lambda e: -COST.get(e["kind"], 1))
    jobs = a.jobs or min(16, os.cpu_count() or 4)
    failures = []
    with multiprocessing.Pool(jobs, initializer=show_names, initargs=(a.name_tags,)) as pool:
        for path, error in pool.imap_unordered(run, [(out_root, e) for e in selected], chunksize=1):
            if error:
                failures.append((path, error))
    if failures:
        for path, error in sorted(failures):
            print(f"assets: FAILED {path}\n{error}", file=sys.stderr)
        print(f"assets: {len(failures)} of {len(selected)} entries failed", file=sys.stderr)
        sys.exit(1)

    manifest = [{"path": e["path"], "kind": e["kind"], "size": e["size"]} for e in entries]
    with open(os.path.join(a.out, "manifest.json"), "w", encoding="utf-8") as f:
        json.dump({"root": "high", "files": manifest}, f, indent=0)
    if a.stamp:
        with open(a.stamp, "w") as f:
            f.write("generated\n")
    print(f"assets: {len(selected)} entries, {len(entries)} files in {time.time() - started:.1f} s")


if __name__ == "__main__":
    main()
