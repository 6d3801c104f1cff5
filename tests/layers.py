#!/usr/bin/env python3
"""Fails when a folder of src/ includes a folder above it in the stack, or when a backend
includes anything of the game: the layers stay a stack without a circle.

Every include is followed to the file it names, the way the compiler finds it: a quoted name
first beside the including file, then, like an angled one, from src/ (the one include folder the
targets share). So "../game/game.h", <results/game_over.h> and "game/game.h" are all seen as
the game/ folder. A name that finds no file under src/ is a system or library header and is not
ours to check, unless it starts with the name of a layer: a header generated into the build
folder still belongs to the layer it names.

Usage: layers.py [SRC]   (SRC defaults to the src/ folder beside this script's folder)"""
import os
import pathlib
import re
import sys

# Bottom first. A folder may include itself and any folder before it.
STACK = ["platform", "replay", "text", "drawing", "scoring", "storage", "play", "results", "game",
         "app", "tools"]
# Backends live inside platform/ and see only the contract.
BACKENDS = ("platform/qt", "platform/win32", "platform/posix", "platform/web")
SOURCES = (".h", ".hpp", ".c", ".cc", ".cpp", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)', re.MULTILINE)


def included_folder(src: pathlib.Path, including: pathlib.Path, name: str, quoted: bool):
    """The folder of src/ that an include reaches, or None for a header from outside src/."""
    places = [including.parent, src] if quoted else [src]
    for place in places:
        # normpath, not resolve: "../" is taken as the compiler takes it, symbolic links and all.
        found = pathlib.Path(os.path.normpath(place / name))
        if found.is_file():
            try:
                return found.relative_to(src).parts[0]
            except ValueError:
                return None  # a file reached outside src/
    first = pathlib.PurePosixPath(name).parts[0]
    return first if first in STACK else None


def check(src: pathlib.Path) -> list:
    src = pathlib.Path(os.path.normpath(src.absolute()))
    wrong = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in SOURCES or not path.is_file():
            continue
        relative = path.relative_to(src).as_posix()
        folder = relative.split("/")[0]
        if folder not in STACK:
            wrong.append(f"{relative}: {folder}/ is not a layer of the stack")
            continue
        allowed = set(STACK[: STACK.index(folder) + 1])
        if relative.startswith(BACKENDS):
            allowed = {"platform"}
        for quoted_name, angled_name in INCLUDE.findall(path.read_text(encoding="utf-8")):
            name = quoted_name or angled_name
            used = included_folder(src, path, name, bool(quoted_name))
            if used is None or used in allowed:
                continue
            shown = f'"{name}"' if quoted_name else f"<{name}>"
            if used not in STACK:
                wrong.append(f"{relative} includes {shown}, from {used}, outside the layers")
            elif relative.startswith(BACKENDS):
                wrong.append(f"{relative} includes {shown}, from {used}/: a backend sees only "
                             "platform/")
            else:
                wrong.append(f"{relative} includes {shown}, from {used}/, which is not below "
                             f"{folder}/")
    return wrong


def main(argv: list) -> int:
    if len(argv) > 2:
        print("usage: layers.py [SRC]", file=sys.stderr)
        return 2
    src = pathlib.Path(argv[1]) if len(argv) == 2 else pathlib.Path(__file__).parent.parent / "src"
    if not src.is_dir():
        print(f"layers.py: {src} is not a folder", file=sys.stderr)
        return 2
    wrong = check(src)
    for line in wrong:
        print(line)
    print(f"{len(wrong)} include(s) against the layers")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
