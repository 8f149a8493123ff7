#!/usr/bin/python3
"""Compile and match times of the input masks' pattern engine against Python's re (timed here,
in-process) and Tcl's regexp (peer.tcl, timed in tclsh), on the rows of `maskbench cases`: the
same patterns, texts and counts. Medians of five runs; ratios are ours / peer.
Usage: engines.py BUILD_DIR"""
import os
import re
import statistics
import subprocess
import sys
import time

try:
    from re import _compiler as compiler  # Python 3.11 and later
except ImportError:
    import sre_compile as compiler

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
MASKBENCH = os.path.join(BUILD, "bench", "maskbench")
HERE = os.path.dirname(os.path.abspath(__file__))


def median_us(work, count):
    work()
    runs = []
    for _ in range(5):
        start = time.perf_counter()
        work()
        runs.append((time.perf_counter() - start) * 1e6 / count)
    return statistics.median(runs)


def python_row(peer, text, count):
    # The compiler itself, past re's cache of compiled patterns.
    variants = ["%02d%s" % (k, peer) for k in range(40)]
    compiles = 2000

    def compile_all():
        for k in range(compiles):
            compiler.compile(variants[k % 40], 0)

    pattern = re.compile("(?:%s)" % peer)
    found = [None]

    def match_all():
        match = pattern.match
        for _ in range(count):
            found[0] = match(text)

    c = median_us(compile_all, compiles)
    m = median_us(match_all, count)
    return c, m, found[0].end() if found[0] else -1


def main():
    cases = subprocess.run([MASKBENCH, "cases"], check=True, capture_output=True,
                           text=True).stdout
    rows = [line.split("\t") for line in cases.splitlines()]
    ours = {}
    for line in subprocess.run([MASKBENCH, "engine"], check=True, capture_output=True,
                               text=True).stdout.splitlines()[1:]:
        name, c, m, r = line.split()
        ours[name] = (float(c), float(m), int(r))
    tcl = {}
    out = subprocess.run(["tclsh", os.path.join(HERE, "peer.tcl")], input=cases, check=True,
                         capture_output=True, text=True).stdout
    for line in out.splitlines():
        name, c, m, r = line.split()
        tcl[name] = (float(c), float(m), int(r))
    print("%-12s %10s %10s %10s %8s %8s | %10s %10s %10s %8s %8s" % (
        "row", "compile us", "python", "tcl", "/py", "/tcl", "match us", "python", "tcl", "/py",
        "/tcl"))
    differ = 0
    for name, _, peer, text, count in rows:
        py = python_row(peer, text, int(count))
        o, t = ours[name], tcl[name]
        if not (o[2] == py[2] == t[2]):
            differ += 1
            print("%s: the engines disagree on the match: ours %d, python %d, tcl %d" % (
                name, o[2], py[2], t[2]))
        print("%-12s %10.3f %10.3f %10.3f %8.2f %8.2f | %10.3f %10.3f %10.3f %8.2f %8.2f" % (
            name, o[0], py[0], t[0], o[0] / py[0], o[0] / t[0], o[1], py[1], t[1], o[1] / py[1],
            o[1] / t[1]))
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
