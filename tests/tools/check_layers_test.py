#!/usr/bin/env python3
"""tools/check_layers.py on small trees: what it rejects (with file and line), what it lets
through, the table kept in step with ARCHITECTURE.md, and the checkout itself."""
import os
import subprocess
import sys
import tempfile
import unittest

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")
sys.path.insert(0, TOOLS)
import check_layers  # noqa: E402

SCRIPT = os.path.join(TOOLS, "check_layers.py")


def doc(rows=None):
    rows = check_layers.table_rows() if rows is None else rows
    lines = ["# Architecture", "", check_layers.DOC_HEADING, "",
             "| layer | folders | may include | public headers |", "| --- | --- | --- | --- |"]
    return "\n".join(lines + ["| " + " | ".join(r) + " |" for r in rows]) + "\n"


class Tree:
    def __init__(self, files, architecture=None):
        self.dir = tempfile.TemporaryDirectory()
        files = dict(files)
        files.setdefault("ARCHITECTURE.md", doc() if architecture is None else architecture)
        files.setdefault("toolkit/zop.h", "")
        files.setdefault("toolkit/win/zopwin.h", '#include "zop.h"\n')
        files.setdefault("toolkit/win/zopwinservices.h", '#include "zop.h"\n')
        files.setdefault("platform/include/win32/user.h", "")
        files.setdefault("platform/src/user/queue.h", "")
        for path, text in files.items():
            full = os.path.join(self.dir.name, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)

    def run(self):
        r = subprocess.run([sys.executable, SCRIPT, self.dir.name], capture_output=True, text=True)
        self.dir.cleanup()
        return r.returncode, r.stdout


class CheckLayers(unittest.TestCase):
    def test_rejected_includes_name_file_and_line(self):
        cases = [
            ("the core including its driver", "toolkit/zopattrib.cpp",
             '#include <cstdio>\n#include "win/zopwin.h"\n', "toolkit/zopattrib.cpp:2:",
             "layer 'toolkit' may not include layer 'driver'"),
            ("a driver-internal header from the controls", "controls/zoptabs.cpp",
             '#include "win/zopwin.h"\n', "controls/zoptabs.cpp:1:", "internal to layer 'driver'"),
            ("a layer above", "drawing/vekwin.cpp", '\n\n#include "zoptabs.h"\n',
             "drawing/vekwin.cpp:3:", "layer 'drawing' may not include layer 'controls'"),
            ("the platform's private headers", "toolkit/win/zopwinloop.cpp",
             '#include "../../platform/src/user/queue.h"\n', "toolkit/win/zopwinloop.cpp:1:",
             "internal to layer 'platform'"),
            ("a platform header in the engine", "engine/kgc.cpp", "#include <win32/user.h>\n",
             "engine/kgc.cpp:1:", "layer 'engine' may not include layer 'platform'"),
        ]
        for name, path, text, where, why in cases:
            with self.subTest(name):
                files = {path: text, "controls/zoptabs.h": ""}
                status, out = Tree(files).run()
                self.assertEqual(status, 1, out)
                line = [l for l in out.splitlines() if l.startswith(where)]
                self.assertEqual(len(line), 1, out)
                self.assertIn(why, line[0])

    def test_allowed_includes_pass(self):
        files = {
            "controls/zoptree.cpp": '#include "win/zopwinservices.h"\n#include <win32/user.h>\n'
                                    '#include "zop.h"\n#include <vector>\n#include "zoptree.h"\n',
            "controls/zoptree.h": "",
            "toolkit/win/zopwinset.cpp": '#include "win/zopwin.h"\n#include <win32/user.h>\n',
            "platform/src/user/queue.cpp": '#include "user/queue.h"\n',
        }
        status, out = Tree(files).run()
        self.assertEqual(status, 0, out)

    def test_table_differing_from_architecture_fails(self):
        rows = check_layers.table_rows()
        rows[2] = ("toolkit", "`toolkit/`", "driver", "all")
        status, out = Tree({}, architecture=doc(rows)).run()
        self.assertEqual(status, 1, out)
        self.assertIn("ARCHITECTURE.md: the layer table differs", out)
        status, out = Tree({}, architecture="# Architecture\n").run()
        self.assertEqual(status, 1, out)
        self.assertIn("no section", out)

    def test_the_checkout_follows_the_table(self):
        r = subprocess.run([sys.executable, SCRIPT], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout)


if __name__ == "__main__":
    unittest.main()
