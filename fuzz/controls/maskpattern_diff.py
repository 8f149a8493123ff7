#!/usr/bin/env python3
"""Differential run of the input-mask pattern engine against tclsh's regexp and pcre2test.

Random patterns without captures, negation markers or bytes above 127 are translated into the
peers' syntax (the same translation serves both); for each random text the longest match from
the start must agree: the whole text when the engine says it matches whole, the same prefix
length when it reports a shorter match, no match when it reports none. Incomplete results (the
text ends inside a possible match) are checked in that the peer must not match the whole text;
pcre2test must also report a partial match there (hard partial matching), except for the empty
text, which it never reports as partial. pcre2test's longest match comes from its DFA matcher.
The forced characters of incomplete results are checked with pcre2test too: any part of them
may follow the text, no other character may.

Options add what the engine's own rules decide otherwise than the peers, and count those cases
apart: --groups ("*" and "?" on groups the engine never skips), --anchors (a line-start anchor
after the start stays pending at the end of the text), --case (matching without regard to
case; a range folds its ends before comparing, so "[B-b]" holds only "b" and "B").
Run after building the probe (`cmake --build build-fuzz --target maskpattern_probe`):
    python3 fuzz/controls/maskpattern_diff.py [--anchors] [--groups] [--case]
            [build-fuzz/fuzz/maskpattern_probe] [cases]
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

ALPHABET = "ab1_ -."
# --anchors adds line anchors to the patterns; --groups adds "*" and "?" on groups, where the
# engine's own rules decide otherwise than the peers (see factor below).
ANCHORS = GROUPS = False
# --case matches without regard to letter case (the texts and literals then take capitals too).
CASE = False
CLASSES = {"w": r"\w", "W": r"\W", "d": r"\d", "D": r"\D", "s": r"[\t\n \xff]",
           "S": r"[^\t\n \xff]", "l": "[A-Za-z]", "L": "[^A-Za-z]"}


# Set while a pattern is made when it holds a "*" or "?" group that the engine never skips, and
# when it holds a range whose ends differ in case, which the engine folds before comparing.
UNSKIPPED = [False]
FOLDED = [False]
# Set when it holds a line-start anchor.
ANCHORED = [False]


def atom(rng, depth):
    """One factor as (ours, tcl, redirects): redirects when compiling it redirects the state
    before it (it begins with an alternation or a zero-repetition)."""
    k = rng.randrange(10)
    if k < 4:
        c = rng.choice("ab1AB" if CASE else "ab1")
        return c, c, False
    if k == 4:
        return ".", ".", False
    if k == 5:
        name = rng.choice(sorted(CLASSES))
        return "/" + name, CLASSES[name], False
    if k == 6:
        members = "".join(rng.sample("ab1-", rng.randrange(1, 3)))
        neg = rng.random() < 0.3
        ours = "[" + ("^" if neg else "") + members.replace("-", "/-") + "]"
        tcl = "[" + ("^" if neg else "") + members.replace("-", "\\-") + "]"
        return ours, tcl, False
    if k == 7:
        r = rng.choice(["[a-c]", "[A-C]", "[B-b]"] if CASE else ["[a-c]"])
        FOLDED[0] = FOLDED[0] or r == "[B-b]"
        return r, r, False
    if depth < 2:
        o, t, r = alternation(rng, depth + 1)
        return "(" + o + ")", "(?:" + t + ")", r
    return "a", "a", False


def factor(rng, depth):
    o, t, redirects = atom(rng, depth)
    op = rng.choice(["", "", "*", "+", "?"])
    if op in ("*", "?") and o.startswith("(") and redirects:
        # A zero-repetition redirects only the state before the group when that state still
        # points at the group's first state; an alternation or a zero-repetition at the start of
        # the group has already redirected it, so the group is then not skipped (by design).
        if GROUPS:
            UNSKIPPED[0] = True
        else:
            op = "+"
    return o + op, t + op, redirects or op in ("*", "?")


def sequence(rng, depth):
    parts = [factor(rng, depth) for _ in range(rng.randrange(1, 4))]
    if ANCHORS and rng.random() < 0.1:
        parts.insert(0, ("^", "^", False))
        ANCHORED[0] = True
    if ANCHORS and rng.random() < 0.1:
        parts.append(("$", "$", False))
    return "".join(p[0] for p in parts), "".join(p[1] for p in parts), parts[0][2]


def alternation(rng, depth):
    alts = [sequence(rng, depth) for _ in range(rng.randrange(1, 3))]
    return ("|".join(a[0] for a in alts), "|".join(a[1] for a in alts),
            len(alts) > 1 or alts[0][2])


def tcl_longest(pairs):
    script = ["fconfigure stdout -translation lf"]
    for tcl, text in pairs:
        script.append("if {[regexp %s-indices {^(?:%s)} {%s} m]} {puts [expr {[lindex $m 1] + 1}]} "
                      "else {puts -1}" % ("-nocase " if CASE else "", tcl, text))
    out = subprocess.run(["tclsh"], input="\n".join(script) + "\n", capture_output=True,
                         text=True, check=True).stdout.split()
    return [int(x) for x in out]


def pcre2_subject(text, modifiers):
    # Every byte escaped: pcre2test strips blanks around data lines and reads backslashes.
    return "".join("\\x%02x" % ord(c) for c in text) + "\\=" + modifiers


def pcre2_expected(pairs):
    """For each (pattern, text): ("whole", n), ("partial", None), ("prefix", n) or ("none", None)."""
    lines = []
    for pattern, text in pairs:
        flag = "i" if CASE else ""
        lines += ["/^(?:%s)$/%s" % (pattern, flag), pcre2_subject(text, "dfa"), "",
                  "/^(?:%s)/%s" % (pattern, flag), pcre2_subject(text, "dfa,ph"), ""]
    with tempfile.NamedTemporaryFile("w", suffix=".pcre", delete=False) as f:
        f.write("\n".join(lines) + "\n")
        name = f.name
    try:
        out = subprocess.run(["pcre2test", "-q", name], capture_output=True, text=True,
                             check=True).stdout.splitlines()
    finally:
        os.unlink(name)
    # The output echoes each pattern and subject line; a result line follows each subject.
    results = [line for line in out if line.startswith((" 0:", "No match", "Partial match"))]
    found = []
    for k in range(len(pairs)):
        whole, prefix = results[2 * k], results[2 * k + 1]
        if whole.startswith(" 0:"):
            found.append(("whole", len(pairs[k][1])))
        elif prefix.startswith("Partial"):
            found.append(("partial", None))
        elif prefix.startswith(" 0:"):
            found.append(("prefix", len(prefix) - 4))
        else:
            found.append(("none", None))
    return found


def pcre2_agrees(g, text, kind, n):
    if g == -4:
        return kind == "partial" or (kind != "whole" and text == "")
    if g == -1:
        return kind == "none"
    return n == g and kind in ("whole", "prefix") and (kind == "whole") == (g == len(text))


def autofill_differs(cases, got, fills, unskipped):
    """Checks the forced characters of incomplete results with pcre2test: the text followed by
    any part of them must still be a match or a beginning of one, and no other character may
    follow the text. Returns (differences, texts checked)."""
    queries, owners = [], []
    for k, ((ours, tcl, text), g, fill) in enumerate(zip(cases, got, fills)):
        # Skipped: patterns the engine's rules make differ anyway (see main).
        if g != "-4" or not fill or unskipped[k]:
            continue
        for n in range(1, len(fill) + 1):
            queries.append((tcl, text + fill[:n]))
            owners.append((k, "keeps"))
        for c in sorted(set(ALPHABET) - {fill[0], fill[0].lower() if CASE else fill[0]}):
            queries.append((tcl, text + c))
            owners.append((k, "refuses"))
    found = pcre2_expected(queries) if queries else []
    bad = set()
    for (k, want), (kind, n), (_, longer) in zip(owners, found, queries):
        alive = kind in ("whole", "partial")
        if (want == "keeps" and not alive) or (want == "refuses" and (
                alive or (kind == "prefix" and n > len(cases[k][2])))):
            if k not in bad:
                ours, tcl, text = cases[k]
                print("autofill differs: %r on %r: engine fills %r; pcre2 on %r: %s" % (
                    ours, text, fills[k], longer, kind))
            bad.add(k)
    return len(bad), len({k for k, _ in owners})


def main():
    global ANCHORS, GROUPS, CASE
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    ANCHORS = "--anchors" in sys.argv
    GROUPS = "--groups" in sys.argv
    CASE = "--case" in sys.argv
    probe = args[0] if args else "build-fuzz/fuzz/maskpattern_probe"
    count = int(args[1]) if len(args) > 1 else 2000
    rng = random.Random(1)
    cases = []
    unskipped, folded, anchored = [], [], []
    for _ in range(count):
        UNSKIPPED[0] = FOLDED[0] = ANCHORED[0] = False
        ours, tcl, _ = alternation(rng, 0)
        text = "".join(rng.choice(ALPHABET + ("AbC" if CASE else ""))
                       for _ in range(rng.randrange(0, 6)))
        cases.append((ours, tcl, text))
        unskipped.append(UNSKIPPED[0])
        folded.append(FOLDED[0])
        anchored.append(ANCHORED[0])
    flag = "\ti" if CASE else ""
    out = subprocess.run([probe], input="".join("%s\t%s%s\n" % (o, x, flag) for o, _, x in cases),
                         capture_output=True, text=True, check=True).stdout.splitlines()
    got = [line.split()[0] for line in out]
    fills = [bytes.fromhex(line.split()[1]).decode("latin-1") if " -" not in line and " " in line
             else "" for line in out]
    want = tcl_longest([(t, x) for _, t, x in cases])
    have_pcre2 = shutil.which("pcre2test") is not None
    if have_pcre2:
        pcre2 = pcre2_expected([(t, x) for _, t, x in cases])
    else:
        print("pcre2test is not installed (tools/setup.sh installs it): tclsh only")
        pcre2 = [None] * len(cases)
    # Differences that the engine's own rules explain: a "*" or "?" group it never skips, and
    # -4 at the end of the text while only a line-start anchor that cannot hold there is left.
    counts = {"tcl": 0, "pcre2": 0, "unskipped group": 0, "pending anchor": 0,
              "folded range": 0}
    for (ours, tcl, text), g, w, p, group, fold, anchor in zip(cases, got, want, pcre2,
                                                               unskipped, folded, anchored):
        if g.startswith("E"):
            print("compile error %s: %r" % (g, ours))
            counts["tcl"] += 1
            continue
        g = int(g)
        differs = []
        if not ((w != len(text)) if g == -4 else g == w):
            differs.append(("tcl", "tcl %d" % w))
        if p and not pcre2_agrees(g, text, *p):
            differs.append(("pcre2", "pcre2 %s %s" % p))
        if differs and group:
            counts["unskipped group"] += 1
            continue
        if differs and fold:
            counts["folded range"] += 1
            continue
        for peer, what in differs:
            if peer == "pcre2" and g == -4 and p[0] != "partial" and anchor:
                counts["pending anchor"] += 1
            else:
                counts[peer] += 1
                print("differ: %r on %r: engine %d, %s (%s)" % (ours, text, g, what, tcl))
    if have_pcre2:
        counts["autofill"], checked = autofill_differs(
            cases, got, fills, [any(t) for t in zip(unskipped, folded, anchored)])
    print("%d cases; unexplained differences: %d from tcl%s; cases that differ as the engine's "
          "rules say: %d with a group never skipped, %d with a pending line-start anchor, %d "
          "with a range folded by its ends" % (
              len(cases), counts["tcl"],
              ", %d from pcre2" % counts["pcre2"] if have_pcre2 else "",
              counts["unskipped group"], counts["pending anchor"], counts["folded range"]))
    if have_pcre2:
        print("autofill: %d texts with forced characters, %d differ from pcre2" % (
            checked, counts["autofill"]))
    return 1 if counts["tcl"] or counts["pcre2"] or counts.get("autofill") else 0

if __name__ == "__main__":
    sys.exit(main())
