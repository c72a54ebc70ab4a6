#!/usr/bin/env python3
"""The statics count's search for the reason of a static or thread-local: the
"// Process-wide:" comment directly above its definition, whatever the form
of the definition, and nothing when the comment above is a plain one. And
the count itself, on a small build tree compiled here: a static that several
object files hold a copy of is one, every library of a folder counts but not
its programs, and the ceiling fails the check."""

import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "scripts", "count_statics.py")
spec = importlib.util.spec_from_file_location("count_statics", SCRIPT)
count = importlib.util.module_from_spec(spec)
spec.loader.exec_module(count)

SOURCE = """\
namespace {
// Process-wide: each thread's own error.
thread_local int lastError = 0;
// A plain comment says nothing.
thread_local int plain = 0;
}

void fill(int packed) {
    // Process-wide: a per-thread pattern,
    // over two lines.
    alignas(64) static thread_local int pattern[16];
    // Process-wide: what the pattern holds.
    static thread_local int held = 0, filled = 0;
    thread_local int bare = 0;
}

// Process-wide: the whole function's own.
int& counter() {
    static int n = 0;
    return n;
}
""".splitlines()


class ReasonTest(unittest.TestCase):
    def test_reasons_by_form_of_definition(self):
        cases = [
            ("(anonymous namespace)::lastError", "each thread's own error."),
            ("(anonymous namespace)::plain", None),
            ("fill(int)::pattern", "a per-thread pattern, over two lines."),
            ("fill(int)::held", "what the pattern holds."),
            ("fill(int)::filled", "what the pattern holds."),
            ("fill(int)::bare", None),
            ("counter()::n", "the whole function's own."),
            ("(anonymous namespace)::missing", None),
        ]
        for name, reason in cases:
            with self.subTest(name=name):
                self.assertEqual(count.reason_of(SOURCE, name), reason)


# Two libraries' sources: the engine's header holds inline functions' statics
# (one with a reason, one without) and a helper template's static member (not
# named after the header, one object per type) that three object files, the
# game's too, get a copy of; each engine file has an unnamed-namespace static
# of the same name, two objects. The engine's folder also builds a second,
# split-off library (its statics count) and a program (they do not).
TREE = {
    "engine/Shared.h": """\
#pragma once
// Process-wide: one count for the whole program.
inline int& Shared() {
    static int count = 0;
    return count;
}
inline int& Plain() {
    static int n = 0;
    return n;
}
template <class T> struct Tally {
    // Process-wide: one tally per type.
    static inline int total = 0;
};
""",
    "engine/a.cpp": """\
#include "Shared.h"
namespace { int local = 0; }
int A() { return ++Shared() + ++Plain() + ++local + ++Tally<int>::total; }
""",
    "engine/b.cpp": """\
#include "Shared.h"
namespace { int local = 0; }
int B() { return ++Shared() + ++Plain() + ++local + ++Tally<char>::total; }
""",
    "game/c.cpp": """\
#include "../engine/Shared.h"
int C() { return ++Shared() + ++Plain() + ++Tally<int>::total; }
""",
    "engine/split.cpp": """\
namespace { int flag = 0; }
int Split() { return ++flag; }
""",
    "engine/tool.cpp": """\
namespace { int calls = 0; }
int main() { return ++calls; }
""",
}
# The target each source is compiled into, when not its folder's library; a
# program's target has no library file.
TARGETS = {"engine/split.cpp": "engine_split", "engine/tool.cpp": "tool"}
PROGRAMS = {"tool"}


def compiler():
    for name in (os.environ.get("CXX"), "c++", "g++", "clang++"):
        if name and shutil.which(name):
            return name
    return None


@unittest.skipUnless(compiler() and shutil.which("objdump"), "needs a C++ compiler and objdump")
class CountTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp()
        sources, cls.build = os.path.join(cls.root, "src"), os.path.join(cls.root, "build")
        os.makedirs(cls.build)
        with open(os.path.join(cls.build, "CMakeCache.txt"), "w") as cache:
            cache.write(f"CMAKE_HOME_DIRECTORY:INTERNAL={sources}\n")
        for name, text in TREE.items():
            path = os.path.join(sources, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as source:
                source.write(text)
            if name.endswith(".cpp"):
                library, file = name.split("/")
                target = TARGETS.get(name, library)
                objects = os.path.join(cls.build, library, "CMakeFiles", target + ".dir")
                os.makedirs(objects, exist_ok=True)
                subprocess.run([compiler(), "-std=c++17", "-O0", "-c", path,
                                "-o", os.path.join(objects, file + ".o")], check=True)
                if target not in PROGRAMS:
                    open(os.path.join(cls.build, library, f"lib{target}.a"), "w").close()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root)

    def run_script(self, *args):
        return subprocess.run([sys.executable, SCRIPT, *args], capture_output=True, text=True)

    def test_a_copied_static_is_one_object_of_its_headers_library(self):
        total, rows, objects = count.count(self.build, ["engine", "game"])
        self.assertEqual(objects, 4)
        listed = sorted((library, where, name, reason) for library, _, where, name, reason in rows)
        self.assertEqual(listed, [
            ("engine", "engine/Shared.h", "Plain()::n", None),
            ("engine", "engine/Shared.h", "Shared()::count", "one count for the whole program."),
            ("engine", "engine/Shared.h", "Tally<char>::total", "one tally per type."),
            ("engine", "engine/Shared.h", "Tally<int>::total", "one tally per type."),
            ("engine", "engine/a.cpp", "(anonymous namespace)::local", None),
            ("engine", "engine/b.cpp", "(anonymous namespace)::local", None),
            ("engine", "engine/split.cpp", "(anonymous namespace)::flag", None),
        ])
        self.assertEqual(total[("engine", "static")], 4)
        self.assertEqual(total[("engine", "reasoned")], 3)
        self.assertEqual(sum(v for (library, _), v in total.items() if library == "game"), 0)

    def test_ceiling_and_missing_objects(self):
        empty = os.path.join(self.root, "empty")
        os.makedirs(empty, exist_ok=True)
        cases = [
            ((self.build, "--max-without-reason", "4"), 0, ""),
            ((self.build,), 0, ""),
            ((self.build, "--max-without-reason", "3"), 1,
             "4 writable statics and thread-locals have no reason, more than the 3 allowed"),
            ((empty, "--max-without-reason", "0"), 1, "no object files"),
        ]
        for args, status, message in cases:
            with self.subTest(args=args):
                done = self.run_script(*args)
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertIn(message, done.stderr)
        self.assertIn("total     writable statics    7   without a reason    4",
                      self.run_script(self.build).stdout)


if __name__ == "__main__":
    unittest.main()
