#!/usr/bin/env python3
"""Writes a listing like the unpacker's: one path per line, folders separated by '/'.

The paths are 2 to 7 parts deep, folder names repeat across branches as they do in game
resources, letter case varies, and one folder holds a very large number of files.
Usage: make_listing.py OUTPUT [LINES] [BIG_FOLDER_FILES] [ORDER] [SHAPE]
ORDER is "shuffled" (the default: no order for any sort to profit from) or "sorted" (byte
order, as a tool that sorts its own listing would write it).
SHAPE is "flat" (the default: the files share a pool of folders, about 1.04 nodes per line)
or "deep" (every file gets a folder path of its own drawing, so most lines add folders too:
about 2.45 nodes per line).
"""
import random
import sys

TOP = ["gui", "textures", "sounds", "models", "scripts", "levels", "fonts", "shaders",
       "effects", "anims", "configs", "maps", "music", "locale", "ui", "terrain"]
WORDS = ["common", "default", "hud", "menu", "icons", "buttons", "skins", "units", "tanks",
         "aircraft", "ships", "buildings", "props", "weather", "water", "trees", "rocks",
         "vehicles", "weapons", "decals", "particles", "lights", "sky", "roads", "inventory",
         "dialogs", "loading", "Russian", "English", "German", "Old", "new", "hi_res", "lo_res",
         "damage", "tracks", "wheels", "crew", "engines", "ambient", "voice", "fx", "misc"]
EXTS = [".dds", ".png", ".xml", ".wav", ".ogg", ".model", ".anim", ".lua", ".txt", ".fx",
        ".json", ".ttf", ".bin", ".cfg"]
SYLLABLES = ["ka", "lo", "mi", "tr", "ex", "ob", "un", "ze", "qu", "ar", "st", "ne", "po",
             "ri", "va", "do", "gh", "il"]


def file_name(rng):
    stem = "".join(rng.choice(SYLLABLES) for _ in range(rng.randint(2, 5)))
    if rng.random() < 0.3:
        stem += "_" + str(rng.randint(0, 999))
    if rng.random() < 0.1:
        stem = stem.capitalize()
    return stem + rng.choice(EXTS)


def folder_path(rng, depth, suffixed=0.2):
    parts = [rng.choice(TOP)]
    while len(parts) < depth:
        word = rng.choice(WORDS)
        if rng.random() < suffixed:
            word += "_" + str(rng.randint(1, 40))
        parts.append(word)
    return "/".join(parts)


def main():
    output = sys.argv[1]
    total = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
    big = int(sys.argv[3]) if len(sys.argv) > 3 else 100_000
    order = sys.argv[4] if len(sys.argv) > 4 else "shuffled"
    shape = sys.argv[5] if len(sys.argv) > 5 else "flat"
    rng = random.Random(20240611)
    lines = set()
    big_folder = "textures/terrain/atlas/tiles"
    while len(lines) < min(big, total):
        lines.add(big_folder + "/" + file_name(rng))
    if shape == "deep":
        def next_folder():
            return folder_path(rng, rng.randint(1, 6), 0.6)
    else:
        folders = [folder_path(rng, rng.randint(1, 6)) for _ in range(max(1, total // 40))]

        def next_folder():
            return rng.choice(folders)
    while len(lines) < total:
        lines.add(next_folder() + "/" + file_name(rng))
    ordered = sorted(lines)
    if order == "shuffled":
        rng.shuffle(ordered)
    with open(output, "w", newline="") as out:
        out.write("".join(line + "\r\n" for line in ordered))


if __name__ == "__main__":
    main()
