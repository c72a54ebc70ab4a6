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

Each static is counted once. A static the linker merges by name (an inline
function's, a class's inline member, an inline variable) is one object
however many object files hold a copy: it belongs to the header that defines
it and is counted by the library that holds that header. A static of one
source file's own (`static`, an unnamed namespace) is its file's, even when
another file has one of the same name.

A static or thread-local that stays process-wide on purpose says why in a
comment starting with "// Process-wide:" directly above its definition, or
above the function that holds it (the comment may run over several lines).
Per library the count splits into statics without a reason, statics with
one, and thread-locals (with how many of them lack a reason). --list prints
the reason beside each.

--max-without-reason N ends with status 1 and says so when more than N
statics and thread-locals together have no reason (`make test` checks the
project's number); so does a build folder without the libraries' objects.

usage: scripts/count_statics.py [BUILD_DIR] [--list] [--lib NAME ...]
                                [--max-without-reason N]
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


def library_targets(build, library):
    """The static libraries the library's folder builds (its own and any it
    splits off, such as the platform's process part), not its programs."""
    root = os.path.join(build, library, "CMakeFiles")
    if not os.path.isdir(root):
        return []
    return sorted(
        name[: -len(".dir")]
        for name in os.listdir(root)
        if name.endswith(".dir")
        and os.path.isfile(os.path.join(build, library, f"lib{name[: -len('.dir')]}.a"))
    )


def object_files(build, library):
    """(object file, source path relative to the library) of the library's own objects."""
    root = os.path.join(build, library, "CMakeFiles")
    targets = tuple(target + ".dir" for target in library_targets(build, library))
    for dirpath, _, files in os.walk(root):
        rel = os.path.relpath(dirpath, root)
        if rel.split(os.sep, 1)[0] not in targets:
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


def without_template_arguments(name):
    while True:
        plain = re.sub(r"<[^<>]*>", "", name)
        if plain == name:
            return plain
        name = plain


class Headers:
    """The libraries' headers (path relative to the sources, lines), read once
    when first asked for."""

    def __init__(self, sources):
        self.sources = sources
        self.files = None

    def all(self):
        if self.files is None:
            self.files = []
            for library in LIBRARIES:
                for dirpath, dirs, files in os.walk(os.path.join(self.sources, library)):
                    dirs.sort()
                    for name in sorted(files):
                        if name.endswith(".h"):
                            path = os.path.join(dirpath, name)
                            lines = source_lines(path)
                            if lines is not None:
                                self.files.append((os.path.relpath(path, self.sources), lines))
        return self.files

    def named(self, file_name):
        return [(path, lines) for path, lines in self.all() if os.path.basename(path) == file_name]


def class_header(headers, cls, var):
    """The header of a class that is not named after it (a helper beside
    another class) whose static member `var` it defines: in the class
    (`static inline`) or after it (`Class<...>::var = ...`)."""
    declares = re.compile(r"^\s*(template\s*<.*>\s*)?(class|struct)\s+" + re.escape(cls) + r"\b[^;]*$")
    tail = r"\s*(\[[^]]*\]\s*)*(=|\{|;)"
    defines = re.compile(
        r"\bstatic\s+inline\b.*\b" + re.escape(var) + tail
        + r"|\b" + re.escape(cls) + r"\s*(<[^;]*>)?::" + re.escape(var) + tail
    )
    for path, lines in headers.all():
        code = [line.split("//", 1)[0] for line in lines]
        if any(declares.match(c) for c in code) and any(defines.search(c) for c in code):
            return path
    return None


def defining_header(headers, name):
    """The header that defines the merged static `name`: the header of its
    class (`Class::var`, `Class::Fn()::var`) or the one holding the inline
    function (`Fn()::var`) or inline variable that owns it; or None."""
    plain = without_template_arguments(name)
    owner = re.search(r"(?:(\w+)::)?(\w+)\([^()]*\)(\s*const)?::\w+$", plain)
    if owner:
        cls, function = owner.group(1), owner.group(2)
        # A definition's head, not a call: nothing but a return type before it.
        head = re.compile(
            r"^[\w:<>,*&\s]*\b" + re.escape(function) + r"\([^;]*\)\s*(const\s*)?(noexcept\s*)?\{"
        )
        candidates = (headers.named(cls + ".h") if cls else []) + headers.all()
        call = function + "("
        holds = lambda lines: any(
            call in line and head.match(line.split("//", 1)[0]) for line in lines
        )
    else:
        member = re.search(r"(\w+)::(\w+)$", plain)
        if member:
            found = headers.named(member.group(1) + ".h")
            return found[0][0] if found else class_header(headers, *member.groups())
        var = plain.split("::")[-1].strip()
        definition = re.compile(
            r"^\s*(static\s+)?inline\b.*\b" + re.escape(var) + r"\s*(\[[^]]*\]\s*)*(=|\{|;)"
        )
        candidates = headers.all()
        holds = lambda lines: any(
            var in line and definition.match(line.split("//", 1)[0]) for line in lines
        )
    for path, lines in candidates:
        if holds(lines):
            return path
    return None


def statics_of(paths):
    """{object file: [(kind, name, merged)]}, read by one objdump run.

    `merged`: a global, unique or weak symbol, which the linker makes one
    object of, however many object files define it."""
    out = subprocess.run(
        ["objdump", "-t", "-C", "-w", *paths], capture_output=True, text=True, check=True
    ).stdout
    found = {path: [] for path in paths}
    current = []
    for line in out.splitlines():
        header = re.match(r"^(.*):\s+file format ", line)
        if header:
            current = found.setdefault(header.group(1), [])
            continue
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
        current.append((kind, name, flags[0] in "gu" or flags[1] == "w"))
    return found


def count(build, libraries):
    """(counts per (library, kind), rows of the listing, object files read)."""
    sources = source_root(build)
    headers = Headers(sources)
    total = collections.Counter()
    rows = []
    seen = set()
    objects = 0
    for library in libraries:
        own = []
        for path, source in object_files(build, library):
            lines = source_lines(os.path.join(sources, library, source))
            if lines is not None:  # else a stale object: its source was moved or removed
                own.append((path, source, lines))
        objects += len(own)
        symbols = statics_of([path for path, _, _ in own]) if own else {}
        for path, source, lines in own:
            for kind, name, merged in symbols.get(path, []):
                owner, where, where_lines = library, f"{library}/{source}", lines
                key = (kind, name) if merged else (kind, where, name)
                if key in seen:
                    continue
                seen.add(key)
                if merged and not reason_of(lines, name):
                    header = defining_header(headers, name)
                    if header:
                        owner, where = header.split("/", 1)[0], header
                        where_lines = source_lines(os.path.join(sources, header))
                if owner not in libraries:
                    continue  # counted with its own library, when that is asked for
                reason = reason_of(where_lines, name)
                if reason:
                    kind = {"static": "reasoned", "thread": "thread-reasoned"}[kind]
                total[(owner, kind)] += 1
                shown = kind.replace("-reasoned", "").replace("reasoned", "static")
                rows.append((owner, shown, where, name, reason))
    return total, rows, objects


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build", nargs="?", default="build")
    ap.add_argument("--list", action="store_true", help="list every static")
    ap.add_argument("--lib", nargs="*", default=LIBRARIES)
    ap.add_argument("--max-without-reason", type=int, metavar="N",
                    help="fail when more than N statics and thread-locals have no reason")
    args = ap.parse_args()

    total, rows, objects = count(args.build, args.lib)
    if objects == 0:
        print(f"count_statics: no object files of {', '.join(args.lib)} under {args.build}:"
              " build the libraries first", file=sys.stderr)
        return 1
    if args.list:
        for library, shown, where, name, reason in rows:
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
    unreasoned = sum(v for (l, k), v in total.items() if k in ("static", "thread"))
    if args.max_without_reason is not None and unreasoned > args.max_without_reason:
        print(
            f"count_statics: {unreasoned} writable statics and thread-locals have no reason,"
            f" more than the {args.max_without_reason} allowed. Keep the new state in an owner"
            " (an engine part), or say above its definition why it is process-wide"
            f' ("{REASON_MARK} ..."); --list names them.',
            file=sys.stderr,
        )
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
