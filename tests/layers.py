#!/usr/bin/env python3
"""Fails when a folder of src/ includes a folder above it in the stack, or when a backend
includes anything of the game: the layers stay a stack without a circle."""
import pathlib
import re
import sys

# Bottom first. A folder may include itself and any folder before it.
STACK = ["platform", "replay", "text", "drawing", "scoring", "storage", "play", "results", "game",
         "app", "tools"]
# Backends live inside platform/ and see only the contract.
BACKENDS = ("platform/qt", "platform/win32", "platform/posix", "platform/web")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/', re.MULTILINE)


def main(src: pathlib.Path) -> int:
    wrong = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        relative = path.relative_to(src).as_posix()
        folder = relative.split("/")[0]
        if folder not in STACK:
            wrong.append(f"{relative}: {folder}/ is not a layer of the stack")
            continue
        allowed = set(STACK[: STACK.index(folder) + 1])
        if relative.startswith(BACKENDS):
            allowed = {"platform"}
        for used in INCLUDE.findall(path.read_text(encoding="utf-8")):
            if used in STACK and used not in allowed:
                wrong.append(f"{relative} includes {used}/, which is not below {folder}/")
    for line in wrong:
        print(line)
    print(f"{len(wrong)} include(s) against the layers")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
