#!/usr/bin/env python3
"""Counts the writable statics of the libraries, read from their object files.

A writable static is a variable with static storage duration (namespace
scope, class static or function-local static) placed in a writable section
(.data or .bss) of a library's object file: whatever it holds lives as long
as the process, outside any owner. Thread-locals (.tdata/.tbss) are listed
apart, constant tables (.rodata, .data.rel.ro) are not counted, nor the
compiler's own objects (guard variables, vtables, type information, the
standard library's inline statics).

usage: scripts/count_statics.py [BUILD_DIR] [--list] [--lib NAME ...]
"""

import argparse
import collections
import os
import re
import subprocess
import sys

LIBRARIES = ["platform", "graphics", "engine", "world", "game", "lua"]

# Objects the compiler or the standard library places, not ours.
IGNORED = re.compile(
    r"^(guard variable for |vtable for |typeinfo for |typeinfo name for |VTT for "
    r"|construction vtable|DW\.ref\.|\.hidden |std::|__gnu_cxx::|__cxx|"
    r"completed\.|__tls_guard|\.L)"
)


def object_files(build, library):
    root = os.path.join(build, library, "CMakeFiles")
    if not os.path.isdir(root):
        return
    for dirpath, _, files in os.walk(root):
        # Only the library's own objects, not its test or tool programs.
        rel = os.path.relpath(dirpath, root)
        if not rel.startswith(library + ".dir"):
            continue
        for name in sorted(files):
            if name.endswith(".o"):
                yield os.path.join(dirpath, name)


def statics_of(path):
    out = subprocess.run(
        ["objdump", "-t", "-C", "-w", path], capture_output=True, text=True, check=True
    ).stdout
    found = []
    for line in out.splitlines():
        # address, seven flag columns, section, size, name
        m = re.match(r"^[0-9a-f]+ (.{7}) (\S+)\s+[0-9a-f]+\s+(.*)$", line)
        if not m:
            continue
        flags, section, name = m.groups()
        thread = section.startswith((".tbss", ".tdata"))
        if "O" not in flags and not (thread and "d" not in flags):
            continue
        if IGNORED.match(name):
            continue
        if thread:
            kind = "thread"
        elif section.startswith(".data.rel.ro"):
            continue
        elif section.startswith((".bss", ".data")):
            kind = "static"
        else:
            continue
        found.append((kind, name))
    return found


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build", nargs="?", default="build")
    ap.add_argument("--list", action="store_true", help="list every static")
    ap.add_argument("--lib", nargs="*", default=LIBRARIES)
    args = ap.parse_args()

    total = collections.Counter()
    for library in args.lib:
        seen = set()
        for path in object_files(args.build, library):
            source = os.path.relpath(path, args.build).split(".dir/", 1)[-1][: -len(".o")]
            for kind, name in statics_of(path):
                key = (kind, source, name)
                if key in seen:
                    continue
                seen.add(key)
                total[(library, kind)] += 1
                if args.list:
                    print(f"{library:9} {kind:7} {library}/{source}: {name}")
    for library in args.lib:
        print(
            f"{library:9} writable statics {total[(library, 'static')]:4}"
            f"   thread-locals {total[(library, 'thread')]:3}"
        )
    print(f"{'total':9} writable statics {sum(v for (l, k), v in total.items() if k == 'static'):4}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
