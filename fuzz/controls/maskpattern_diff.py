#!/usr/bin/env python3
"""Differential run of the input-mask pattern engine against tclsh's regexp.

Random patterns without captures, negation markers or bytes above 127 are translated into Tcl's
syntax; for each random text the longest match from the start must agree: the whole text when
the engine says it matches whole, the same prefix length when it reports a shorter match, no match
when it reports none. Incomplete results (the text ends inside a possible match) are checked only
in that Tcl must not match the whole text. Run after `bash tools/fuzz.sh 1` (which builds the probe):
    python3 fuzz/controls/maskpattern_diff.py [build-fuzz/fuzz/maskpattern_probe] [cases]
"""
import random
import subprocess
import sys

ALPHABET = "ab1_ -."
CLASSES = {"w": r"\w", "W": r"\W", "d": r"\d", "D": r"\D", "s": r"[\t\n \xff]",
           "S": r"[^\t\n \xff]", "l": "[A-Za-z]", "L": "[^A-Za-z]"}


def atom(rng, depth):
    """One factor as (ours, tcl)."""
    k = rng.randrange(10)
    if k < 4:
        c = rng.choice("ab1")
        return c, c
    if k == 4:
        return ".", "."
    if k == 5:
        name = rng.choice(sorted(CLASSES))
        return "/" + name, CLASSES[name]
    if k == 6:
        members = "".join(rng.sample("ab1-", rng.randrange(1, 3)))
        neg = rng.random() < 0.3
        ours = "[" + ("^" if neg else "") + members.replace("-", "/-") + "]"
        tcl = "[" + ("^" if neg else "") + members.replace("-", "\\-") + "]"
        return ours, tcl
    if k == 7:
        return "[a-c]", "[a-c]"
    if depth < 2:
        o, t = alternation(rng, depth + 1)
        return "(" + o + ")", "(?:" + t + ")"
    return "a", "a"


def factor(rng, depth):
    o, t = atom(rng, depth)
    op = rng.choice(["", "", "*", "+", "?"])
    if op in ("*", "?") and o.startswith("("):
        # A zero-repetition redirects only the state before the group when that state still
        # points at the group's first state; an alternation or a zero-repetition at the start of
        # the group has already redirected it, so the group is then not skipped (by design).
        op = "+"
    return o + op, t + op


def sequence(rng, depth):
    parts = [factor(rng, depth) for _ in range(rng.randrange(1, 4))]
    return "".join(p[0] for p in parts), "".join(p[1] for p in parts)


def alternation(rng, depth):
    alts = [sequence(rng, depth) for _ in range(rng.randrange(1, 3))]
    return "|".join(a[0] for a in alts), "|".join(a[1] for a in alts)


def tcl_longest(pairs):
    script = ["fconfigure stdout -translation lf"]
    for tcl, text in pairs:
        script.append("if {[regexp -indices {^(?:%s)} {%s} m]} {puts [expr {[lindex $m 1] + 1}]} "
                      "else {puts -1}" % (tcl, text))
    out = subprocess.run(["tclsh"], input="\n".join(script) + "\n", capture_output=True,
                         text=True, check=True).stdout.split()
    return [int(x) for x in out]


def main():
    probe = sys.argv[1] if len(sys.argv) > 1 else "build-fuzz/fuzz/maskpattern_probe"
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
    rng = random.Random(1)
    cases = []
    for _ in range(count):
        ours, tcl = alternation(rng, 0)
        text = "".join(rng.choice(ALPHABET) for _ in range(rng.randrange(0, 6)))
        cases.append((ours, tcl, text))
    got = subprocess.run([probe], input="".join("%s\t%s\n" % (o, x) for o, _, x in cases),
                         capture_output=True, text=True, check=True).stdout.split()
    want = tcl_longest([(t, x) for _, t, x in cases])
    bad = 0
    for (ours, tcl, text), g, w in zip(cases, got, want):
        if g.startswith("E"):
            print("compile error %s: %r" % (g, ours))
            bad += 1
            continue
        g = int(g)
        ok = (w != len(text)) if g == -4 else g == w
        if not ok:
            bad += 1
            print("differ: %r on %r: engine %d, tcl %d (%s)" % (ours, text, g, w, tcl))
    print("%d cases, %d differ" % (len(cases), bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
