#!/usr/bin/env python3
"""Counts the writable statics of the libraries, read from their object files.

A writable static is a variable with static storage duration (namespace
scope, class static or function-local static) placed in a writable section
(.data or .bss) of a library's object file: whatever it holds lives as long
as the process, outside any owner. Thread-locals (.tdata/.tbss) are listed
apart, constant tables (.rodata, .data.rel.ro) are not counted, nor the
compiler's own objects (guard variables, vtables, type information, the
standard library's inline statics). Objects whose source file is gone (left
behind in the build folder by a moved file) are skipped.

A static or thread-local that stays process-wide on purpose says why in a
comment starting with "// Process-wide:" directly above its definition (the
comment may run over several lines). Per library the count splits into
statics without a reason, statics with one, and thread-locals (with how many
of them lack a reason); the total's "without a reason" counts both kinds.
--list prints the reason beside each.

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


REASON_MARK = "// Process-wide:"


def source_root(build):
    """The source folder the build was configured from (its CMakeCache)."""
    try:
        with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
            for line in cache:
                if line.startswith("CMAKE_HOME_DIRECTORY:"):
                    return line.split("=", 1)[1].strip()
    except OSError:
        pass
    return os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def object_files(build, library):
    """(object file, source path relative to the library) of the library's own objects."""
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
                path = os.path.join(dirpath, name)
                yield path, os.path.relpath(path, build).split(".dir/", 1)[-1][: -len(".o")]


def source_lines(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as source:
            return source.read().splitlines()
    except OSError:
        return None


def comment_reason(lines, i):
    """The `// Process-wide:` reason in the comment block right above line i."""
    j = i - 1
    block = []
    while j >= 0 and lines[j].strip().startswith("//"):
        block.insert(0, lines[j].strip())
        j -= 1
    for k, text in enumerate(block):
        if text.startswith(REASON_MARK):
            rest = [t[2:].strip() for t in block[k + 1 :]]
            return " ".join([text[len(REASON_MARK) :].strip()] + rest)
    return None


def reason_of(lines, name):
    """The reason above the definition of the static `name` (demangled), or None.

    A function's own static (`Fn()::var`) may also carry it above the function.
    """
    if not lines:
        return None
    var = re.split(r"::", name)[-1].strip()
    definition = re.compile(r"^[\w:<>,*&\[\] ]*\b" + re.escape(var) + r"\s*(\[[^]]*\]\s*)*(=|\{|;|\()")
    later = re.compile(r",\s*" + re.escape(var) + r"\s*(\[[^]]*\]\s*)*(=|\{|;|,)")
    candidates = []
    for i, line in enumerate(lines):
        code = re.sub(r"^alignas\([^)]*\)\s*", "", line.split("//", 1)[0].strip())
        if not code or code.startswith(("return", "#")):
            continue
        declared = code.startswith(("static ", "thread_local "))
        if definition.match(code) and (declared or line[:1].strip()):
            candidates.append(i)
        elif declared and later.search(code):
            candidates.append(i)  # a later declarator: `static int a = 0, var = 0;`
    owner = re.search(r"(\w+)\([^()]*\)(\s*const)?::[^:]+$", name)
    if owner:
        head = re.compile(r"\b" + re.escape(owner.group(1)) + r"\(.*\)\s*(const\s*)?\{\s*$")
        candidates += [i for i, line in enumerate(lines) if head.search(line.split("//", 1)[0])]
    for i in candidates:
        reason = comment_reason(lines, i)
        if reason:
            return reason
    return None


def class_header(sources, name):
    """The header `Class.h` of a class member `Class::var` (an inline static
    defined in its class), or None."""
    m = re.search(r"(\w+)::\w+$", name)
    if not m or "(" in name:
        return None
    wanted = m.group(1) + ".h"
    for library in LIBRARIES:
        for dirpath, _, files in os.walk(os.path.join(sources, library)):
            if wanted in files:
                return os.path.relpath(os.path.join(dirpath, wanted), sources)
    return None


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

    sources = source_root(args.build)
    total = collections.Counter()
    for library in args.lib:
        seen = set()
        for path, source in object_files(args.build, library):
            source_path = os.path.join(sources, library, source)
            lines = source_lines(source_path)
            if lines is None:
                continue  # a stale object: its source was moved or removed
            for kind, name in statics_of(path):
                where, where_lines = f"{library}/{source}", lines
                # An inline static of a class is emitted by every object that
                # uses it: it belongs to its class's header, counted once, by
                # the library that holds the header.
                header = class_header(sources, name) if not reason_of(lines, name) else None
                if header:
                    if not header.startswith(library + "/"):
                        continue
                    where, where_lines = header, source_lines(os.path.join(sources, header))
                key = (kind, where, name)
                if key in seen:
                    continue
                seen.add(key)
                reason = reason_of(where_lines, name)
                if reason:
                    kind = {"static": "reasoned", "thread": "thread-reasoned"}[kind]
                total[(library, kind)] += 1
                if args.list:
                    shown = kind.replace("-reasoned", "").replace("reasoned", "static")
                    line = f"{library:9} {shown:7} {where}: {name}"
                    print(f"{line}  [{reason}]" if reason else line)
    for library in args.lib:
        print(
            f"{library:9} writable statics {total[(library, 'static')] + total[(library, 'reasoned')]:4}"
            f"   without a reason {total[(library, 'static')]:4}"
            f"   with a reason {total[(library, 'reasoned')]:3}"
            f"   thread-locals {total[(library, 'thread')] + total[(library, 'thread-reasoned')]:3}"
            f"   without a reason {total[(library, 'thread')]:3}"
        )
    print(
        f"{'total':9} writable statics"
        f" {sum(v for (l, k), v in total.items() if k in ('static', 'reasoned')):4}"
        f"   without a reason {sum(v for (l, k), v in total.items() if k == 'static'):4}"
        f"   thread-locals {sum(v for (l, k), v in total.items() if k.startswith('thread')):3}"
        f"   without a reason {sum(v for (l, k), v in total.items() if k == 'thread'):3}"
    )
    return 0


if __name__ == "__main__":
    sys.exit(main())
