#!/usr/bin/env python3
"""The statics count's search for the reason of a static or thread-local: the
"// Process-wide:" comment directly above its definition, whatever the form
of the definition, and nothing when the comment above is a plain one."""

import importlib.util
import os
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


if __name__ == "__main__":
    unittest.main()
