#!/usr/bin/python3
"""Sums a linker map's code and data by the library (or object) they came from.

    footprint_by_library.py program.elf.map [count]

Prints the input sections that reached the program, grouped by archive (the
object file for objects linked directly), largest first: flash (text, rodata,
data's load image) and RAM (data, bss) in bytes.
"""
import collections
import re
import sys

SECTION = re.compile(r"^\s*(\.\S+)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S+)$")


def owner(path):
    match = re.match(r"(.*/)?([^/]+\.a)\((.*)\)$", path)
    if match:
        return match.group(2)
    return path.rsplit("/", 1)[-1]


def main():
    path = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    flash = collections.Counter()
    ram = collections.Counter()
    in_map = False
    pending = None
    with open(path) as lines:
        for line in lines:
            if line.startswith("Linker script and memory map"):
                in_map = True
                continue
            if not in_map or line.startswith("LOAD ") or line.startswith("OUTPUT("):
                continue
            stripped = line.rstrip("\n")
            # A long section name stands on its own line, its address on the next.
            if re.match(r"^ (\.\S+)$", stripped):
                pending = stripped.strip()
                continue
            match = SECTION.match(stripped)
            if not match:
                pending = None
                continue
            name = match.group(1) or pending or ""
            pending = None
            size = int(match.group(3), 16)
            address = int(match.group(2), 16)
            if size == 0 or address == 0 and not name.startswith(".vectors"):
                continue
            library = owner(match.group(4))
            if name.startswith((".text", ".rodata", ".ARM", ".vectors", ".init", ".fini")):
                flash[library] += size
            elif name.startswith(".data"):
                flash[library] += size
                ram[library] += size
            elif name.startswith((".bss", "COMMON")):
                ram[library] += size
    print(f"{'from':40} {'flash':>8} {'ram':>8}")
    for library, size in flash.most_common(count):
        print(f"{library:40} {size:8} {ram[library]:8}")


if __name__ == "__main__":
    main()
