#!/usr/bin/env python3
""":"
# Run by a shell (bash tools/check_layers.py): hand over to python3.
exec python3 "$0" "$@"
":"""
"""Checks that every include of the library folders follows the layer table.

A file may include headers of its own layer and of the layers its row allows; of a layer that
lists public headers, only those (the others are internal to it). A violation is reported as
FILE:LINE with the header and the rule, and the check fails. The same table is in
ARCHITECTURE.md ("Layers and what each may include"); the check fails when the two differ.

Usage: check_layers.py [ROOT]   (ROOT defaults to the checkout holding this script)
"""
import os
import re
import sys

# layer: (folders, layers it may include, its public headers or None when every header is)
LAYERS = {
    "platform": (["platform"], [], ["platform/include/"]),
    "engine": (["engine"], [], None),
    "toolkit": (["toolkit"], [], None),
    "driver": (["toolkit/win"], ["toolkit", "platform"],
               ["toolkit/win/zopwinservices.h", "toolkit/win/zopgl.h"]),
    "drawing": (["drawing"], ["toolkit", "platform"], None),
    "cgm": (["drawing/cgm"], ["drawing", "toolkit", "platform"], None),
    "imaging": (["imaging"], ["toolkit", "platform"], None),
    "binding": (["zopkuv5"], ["engine", "toolkit", "driver", "platform"], None),
    "image binding": (["kuvimage5"], ["imaging", "binding", "engine", "toolkit"], None),
    "gl binding": (["kuvgl5"], ["binding", "engine", "toolkit", "driver", "platform"], None),
    "controls": (["controls"], ["drawing", "toolkit", "driver", "platform"], None),
    "controls binding": (["kuvcontrols5"], ["controls", "binding", "drawing", "engine",
                                            "toolkit", "platform"], None),
    "interpreter": (["interpreter"], ["controls binding", "gl binding", "image binding",
                                      "binding", "controls", "imaging", "drawing", "driver",
                                      "toolkit", "engine", "platform"], None),
}

# Folders searched for an include, after the including file's own folder (the include paths the
# build gives); platform/src only for the platform's own files.
INCLUDE_ROOTS = ["platform/include", "engine", "toolkit", "drawing", "drawing/cgm", "imaging",
                 "zopkuv5", "kuvimage5", "kuvgl5", "controls", "kuvcontrols5", "interpreter"]
PRIVATE_ROOTS = {"platform": ["platform/src"]}

SOURCE_SUFFIXES = (".c", ".cpp", ".h", ".hpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
DOC_HEADING = "## Layers and what each may include"


def layer_of(path):
    """The layer of the deepest folder holding the path, or None."""
    best, best_len = None, -1
    for name, (folders, _, _) in LAYERS.items():
        for folder in folders:
            if (path == folder or path.startswith(folder + "/")) and len(folder) > best_len:
                best, best_len = name, len(folder)
    return best


def is_public(path, layer):
    public = LAYERS[layer][2]
    return public is None or any(path == p or (p.endswith("/") and path.startswith(p))
                                 for p in public)


def resolve(root, source, quote, name):
    """The checkout path of an included header, or None for a system or generated one."""
    candidates = [os.path.join(os.path.dirname(source), name)] if quote == '"' else []
    candidates += [os.path.join(r, name) for r in PRIVATE_ROOTS.get(layer_of(source), [])]
    candidates += [os.path.join(r, name) for r in INCLUDE_ROOTS]
    for candidate in candidates:
        candidate = os.path.normpath(candidate)
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def check_file(root, source):
    own = layer_of(source)
    allowed = LAYERS[own][1]
    problems = []
    with open(os.path.join(root, source), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            header = resolve(root, source, m.group(1), m.group(2))
            target = layer_of(header) if header else None
            if target is None or target == own:
                continue
            if target not in allowed:
                problems.append(f"{source}:{number}: includes {header}: layer '{own}' may not "
                                f"include layer '{target}'")
            elif not is_public(header, target):
                problems.append(f"{source}:{number}: includes {header}: internal to layer "
                                f"'{target}'")
    return problems


def table_rows():
    rows = []
    for name, (folders, allowed, public) in LAYERS.items():
        rows.append((name, ", ".join(f"`{f}/`" for f in folders),
                     ", ".join(allowed) if allowed else "nothing",
                     ", ".join(f"`{p}`" for p in public) if public else "all"))
    return rows


def doc_problems(root):
    """Differences between the table above and ARCHITECTURE.md's."""
    path = os.path.join(root, "ARCHITECTURE.md")
    if not os.path.isfile(path):
        return [f"ARCHITECTURE.md: missing (the layer table belongs there)"]
    lines = open(path, encoding="utf-8").read().splitlines()
    if DOC_HEADING not in lines:
        return [f"ARCHITECTURE.md: no section '{DOC_HEADING}'"]
    start = lines.index(DOC_HEADING)
    found = []
    for line in lines[start + 1:]:
        if line.startswith("## "):
            break
        if line.startswith("|") and not line.startswith("| ---") and not line.startswith("| layer"):
            found.append(tuple(cell.strip() for cell in line.strip("|").split("|")))
    expected = table_rows()
    if found == expected:
        return []
    out = ["ARCHITECTURE.md: the layer table differs from tools/check_layers.py; it should read:"]
    out += ["| " + " | ".join(row) + " |" for row in expected]
    return out


def main(argv):
    root = os.path.abspath(argv[1] if len(argv) > 1 else
                           os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    problems = []
    for folders, _, _ in LAYERS.values():
        for folder in folders:
            for directory, _, files in os.walk(os.path.join(root, folder)):
                for file in sorted(files):
                    if not file.endswith(SOURCE_SUFFIXES):
                        continue
                    source = os.path.relpath(os.path.join(directory, file), root)
                    if layer_of(source) in LAYERS and source.startswith(folder + "/") and \
                            layer_of(source) == layer_of(folder):
                        problems += check_file(root, source)
    problems += doc_problems(root)
    for problem in problems:
        print(problem)
    if problems:
        print(f"check_layers: {len(problems)} problem(s)")
        return 1
    print("check_layers: every include follows the layer table")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
