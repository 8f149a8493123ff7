#!/usr/bin/env python3
"""Authoring script of the built-in stroke font "Simplex II".

Each glyph is drawn here from lines, elliptic arcs and a few composition
rules (accents over base letters, box-drawing cells that join their
neighbours, filled blocks as snakes); the script writes the font once in the
library's vector-font text format:

    python3 tools/simplex2_font.py > drawing/fonts/simplex2.vfn

Metrics: height 28, top 28, middle 14, bottom -7; capitals and digits stand
21 units on the baseline, the x-height is 14, descenders reach -7.  Codes
128-254 follow code page 850.
"""
import math
import sys

CAP, XH, DESC, TOP = 21, 14, -7, 28


def rnd(v):
    return int(math.floor(v + 0.5))


def ell(cx, cy, rx, ry, a0=0.0, a1=360.0, steps=None):
    """Points of an elliptic arc from a0 to a1 degrees (counter-clockwise when a1 > a0)."""
    if steps is None:
        steps = max(4, int(abs(a1 - a0) / 360.0 * (12 + 2 * max(rx, ry))))
    pts = []
    for i in range(steps + 1):
        a = math.radians(a0 + (a1 - a0) * i / steps)
        p = (rnd(cx + rx * math.cos(a)), rnd(cy + ry * math.sin(a)))
        if not pts or pts[-1] != p:
            pts.append(p)
    return pts


def dot(x, y):
    """A small diamond centred on (x, y), like the full stop."""
    return [(x, y + 1), (x - 1, y), (x, y - 1), (x + 1, y), (x, y + 1)]


def shift(paths, dx=0, dy=0):
    return [[(x + dx, y + dy) for x, y in p] for p in paths]


def scale(paths, s, dx=0, dy=0):
    out = []
    for p in paths:
        q = []
        for x, y in p:
            pt = (rnd(x * s) + dx, rnd(y * s) + dy)
            if not q or q[-1] != pt:
                q.append(pt)
        if len(q) == 1:
            q.append(q[0])
        out.append(q)
    return out


def mirror_x(paths, w):
    return [[(w - x, y) for x, y in p] for p in paths]


def rot180(paths, w, h, dy=0):
    return [[(w - x, h - y + dy) for x, y in p] for p in paths]


G = {}  # code -> (advance, [polyline, ...])


def g(ch, adv, *paths):
    code = ord(ch) if isinstance(ch, str) else ch
    G[code] = (adv, [list(p) for p in paths])


# Capitals (21 high).
g('A', 19, [(16, 0), (8, 21), (0, 0)], [(3, 7), (13, 7)])
g('B', 17, [(0, 0), (0, 21)] + ell(8, 16, 5, 5, 90, -90)[:-1] + [(8, 11), (0, 11)],
  [(8, 11)] + ell(8, 5.5, 5, 5.5, 90, -90)[1:] + [(0, 0)])
g('C', 18, ell(8, 10.5, 8, 10.5, 40, 320))
g('D', 18, [(6, 0), (0, 0), (0, 21), (6, 21)] + ell(6, 10.5, 8, 10.5, 90, -90)[1:])
g('E', 16, [(13, 21), (0, 21), (0, 0), (13, 0)], [(0, 11), (8, 11)])
g('F', 15, [(13, 21), (0, 21), (0, 0)], [(0, 11), (8, 11)])
g('G', 19, ell(8, 10.5, 8, 10.5, 40, 360) + [(16, 9), (10, 9)])
g('H', 18, [(0, 0), (0, 21)], [(14, 0), (14, 21)], [(0, 11), (14, 11)])
g('I', 4, [(0, 0), (0, 21)])
g('J', 14, [(10, 21)] + ell(5, 5, 5, 5, 0, -180))
g('K', 17, [(0, 0), (0, 21)], [(14, 21), (0, 7)], [(5, 12), (14, 0)])
g('L', 14, [(0, 21), (0, 0), (12, 0)])
g('M', 20, [(0, 0), (0, 21), (8, 0), (16, 21), (16, 0)])
g('N', 18, [(0, 0), (0, 21), (14, 0), (14, 21)])
g('O', 20, ell(8, 10.5, 8, 10.5))
PBOWL = [(0, 0), (0, 21), (8, 21)] + ell(8, 15.5, 5, 5.5, 90, -90)[1:] + [(0, 10)]
g('P', 17, PBOWL)
g('Q', 20, ell(8, 10.5, 8, 10.5), [(10, 4), (16, -2)])
g('R', 17, PBOWL, [(8, 10), (14, 0)])
g('S', 16, [(13, 18), (11, 20), (8, 21), (5, 21), (2, 20), (0, 18), (0, 15), (2, 13), (5, 12),
            (9, 11), (11, 10), (13, 8), (13, 4), (11, 1), (8, 0), (5, 0), (2, 1), (0, 3)])
g('T', 16, [(0, 21), (14, 21)], [(7, 21), (7, 0)])
g('U', 18, [(0, 21)] + ell(7, 7, 7, 7, 180, 360) + [(14, 21)])
g('V', 18, [(0, 21), (8, 0), (16, 21)])
g('W', 24, [(0, 21), (5, 0), (10, 21), (15, 0), (20, 21)])
g('X', 16, [(0, 21), (14, 0)], [(14, 21), (0, 0)])
g('Y', 18, [(0, 21), (8, 11), (16, 21)], [(8, 11), (8, 0)])
g('Z', 16, [(0, 21), (14, 21), (0, 0), (14, 0)])

# Small letters (x-height 14).
ABOWL = ell(6, 7, 6, 7, 30, 330)
g('a', 16, [(12, 14), (12, 0)], ABOWL)
g('b', 16, [(0, 21), (0, 0)], ell(6, 7, 6, 7, 150, -150))
g('c', 15, ell(6, 7, 6, 7, 40, 320))
g('d', 16, [(12, 21), (12, 0)], ABOWL)
g('e', 15, [(0, 7), (12, 7)] + ell(6, 7, 6, 7, 0, 320)[1:])
g('f', 10, [(9, 21), (7, 21), (5, 20), (4, 17), (4, 0)], [(1, 14), (8, 14)])
g('g', 16, [(12, 14), (12, -2)] + ell(6, -2, 6, 5, 0, -160)[1:], ABOWL)
HUMP = [(0, 10), (3, 13), (6, 14), (9, 13), (11, 11), (11, 0)]
g('h', 15, [(0, 21), (0, 0)], HUMP)
g('i', 4, [(0, 14), (0, 0)], dot(0, 20))
g('j', 5, [(1, 14), (1, -4), (0, -6), (-1, -7)], dot(1, 20))
g('k', 13, [(0, 21), (0, 0)], [(10, 14), (0, 4)], [(4, 8), (11, 0)])
g('l', 4, [(0, 21), (0, 0)])
g('m', 22, [(0, 14), (0, 0)], [(0, 10), (3, 13), (6, 14), (8, 13), (9, 11), (9, 0)],
  [(9, 10), (12, 13), (15, 14), (17, 13), (18, 11), (18, 0)])
g('n', 15, [(0, 14), (0, 0)], HUMP)
g('o', 16, ell(6, 7, 6, 7))
g('p', 16, [(0, 14), (0, -7)], ell(6, 7, 6, 7, 150, -150))
g('q', 16, [(12, 14), (12, -7)], ABOWL)
g('r', 10, [(0, 14), (0, 0)], [(0, 8), (2, 12), (5, 14), (8, 14)])
g('s', 14, [(11, 12), (9, 14), (4, 14), (1, 13), (0, 11), (1, 9), (4, 8), (8, 7), (10, 6),
            (11, 4), (11, 3), (10, 1), (7, 0), (3, 0), (1, 1), (0, 2)])
g('t', 11, [(4, 21), (4, 3), (5, 1), (7, 0), (9, 0)], [(1, 14), (8, 14)])
g('u', 15, [(0, 14), (0, 4), (1, 1), (4, 0), (7, 0), (10, 2), (11, 4)], [(11, 14), (11, 0)])
g('v', 15, [(0, 14), (6, 0), (12, 14)])
g('w', 19, [(0, 14), (4, 0), (8, 14), (12, 0), (16, 14)])
g('x', 14, [(0, 14), (11, 0)], [(11, 14), (0, 0)])
g('y', 15, [(0, 14), (6, 0)], [(12, 14), (6, 0), (4, -4), (2, -6), (0, -7)])
g('z', 14, [(0, 14), (11, 14), (0, 0), (11, 0)])

# Digits (advance 14).
D = {}
D['0'] = [ell(5, 10.5, 5, 10.5)]
D['1'] = [[(0, 17), (2, 18), (5, 21), (5, 0)]]
D['2'] = [[(0, 16), (1, 19), (3, 21), (7, 21), (9, 19), (10, 16), (10, 14), (9, 12), (0, 0), (10, 0)]]
D['3'] = [[(0, 21), (10, 21), (4, 13), (7, 13), (9, 12), (10, 10), (10, 4), (8, 1), (5, 0),
           (2, 0), (0, 2)]]
D['4'] = [[(8, 0), (8, 21), (0, 6), (11, 6)]]
D['5'] = [[(10, 21), (1, 21), (0, 12), (3, 13), (6, 13), (9, 12), (10, 10), (10, 4), (9, 1),
           (6, 0), (3, 0), (0, 2)]]
D['6'] = [[(9, 20), (7, 21), (4, 21), (1, 19), (0, 15), (0, 5), (1, 1), (4, 0), (6, 0), (9, 1),
           (10, 4), (10, 7), (9, 10), (6, 11), (4, 11), (1, 10), (0, 7)]]
D['7'] = [[(0, 21), (10, 21), (3, 0)]]
D['8'] = [ell(5, 16, 4, 5), ell(5, 5.5, 5, 5.5)]
D['9'] = rot180(D['6'], 10, 21)
for ch, paths in D.items():
    g(ch, 14, *paths)

# ASCII punctuation and symbols.
g('!', 6, [(1, 21), (1, 7)], [(1, 2), (0, 1), (1, 0), (2, 1), (1, 2)])
g('"', 9, [(1, 21), (1, 15)], [(5, 21), (5, 15)])
g('#', 16, [(5, 21), (3, 0)], [(11, 21), (9, 0)], [(1, 14), (13, 14)], [(0, 7), (12, 7)])
g('$', 16, *scale(G[ord('S')][1], 0.9, 0, 1), [(6, 24), (6, -3)])
g('%', 19, [(16, 21), (0, 0)], ell(3, 18, 3, 3), ell(13, 3, 3, 3))
g('&', 19, [(16, 0), (5, 12), (3, 14), (2, 17), (3, 20), (5, 21), (7, 20), (8, 17), (7, 14),
            (0, 7), (0, 3), (2, 1), (5, 0), (8, 0), (11, 2), (15, 7)])
g("'", 5, [(1, 21), (1, 15)])
PAREN = [(6, 25), (3, 21), (1, 16), (0, 10), (1, 4), (3, -1), (6, -5)]
g('(', 9, PAREN)
g(')', 9, *mirror_x([PAREN], 6))
g('*', 13, [(5, 21), (5, 9)], [(0, 18), (10, 12)], [(10, 18), (0, 12)])
g('+', 20, [(8, 18), (8, 0)], [(0, 9), (16, 9)])
COMMA = [(1, 2), (0, 1), (1, 0), (2, 1), (2, -1), (1, -3), (0, -4)]
g(',', 6, COMMA)
g('-', 22, [(0, 9), (18, 9)])
g('.', 6, [(1, 2), (0, 1), (1, 0), (2, 1), (1, 2)])
g('/', 16, [(14, 25), (0, -4)])
g(':', 6, dot(1, 13), dot(1, 1))
g(';', 6, dot(1, 13), COMMA)
g('<', 20, [(16, 18), (0, 9), (16, 0)])
g('=', 20, [(0, 12), (16, 12)], [(0, 6), (16, 6)])
g('>', 20, [(0, 18), (16, 9), (0, 0)])
QUEST = [(0, 16), (1, 19), (3, 21), (8, 21), (10, 19), (11, 17), (11, 15), (10, 13), (6, 10), (6, 7)]
g('?', 15, QUEST, dot(6, 1))
g('@', 22, ell(9, 9, 4, 4), [(13, 13), (13, 6), (15, 4), (17, 5), (18, 8), (18, 11), (17, 15),
                             (14, 18), (10, 19), (6, 18), (3, 15), (2, 11), (2, 7), (3, 3), (6, 1),
                             (10, 0), (14, 1)])
g('[', 10, [(7, 25), (0, 25), (0, -7), (7, -7)])
g('\\', 16, [(0, 25), (14, -4)])
g(']', 10, [(0, 25), (7, 25), (7, -7), (0, -7)])
g('^', 16, [(0, 14), (6, 21), (12, 14)])
g('_', 20, [(0, -7), (18, -7)])
g('`', 7, [(0, 21), (4, 17)])
BRACE = [(7, 25), (4, 24), (3, 22), (3, 13), (2, 11), (0, 9), (2, 7), (3, 5), (3, -4), (4, -6), (7, -7)]
g('{', 10, BRACE)
g('|', 5, [(1, 25), (1, -7)])
g('}', 10, *mirror_x([BRACE], 7))
g('~', 22, [(0, 8), (2, 10), (5, 11), (8, 10), (11, 8), (14, 7), (17, 8), (19, 10)])
g(127, 15, [(0, 0), (0, 10), (6, 16), (12, 10), (12, 0), (0, 0)])

# Accents, placed over the centre cx of the base; y0 is the accent's foot.
def acute(cx, y0):
    return [[(cx - 1, y0), (cx + 2, y0 + 4)]]


def grave(cx, y0):
    return [[(cx - 2, y0 + 4), (cx + 1, y0)]]


def circ(cx, y0):
    return [[(cx - 3, y0), (cx, y0 + 4), (cx + 3, y0)]]


def diaer(cx, y0):
    return [dot(cx - 3, y0 + 2), dot(cx + 3, y0 + 2)]


def tilde(cx, y0):
    return [[(cx - 4, y0 + 1), (cx - 2, y0 + 3), (cx + 1, y0 + 1), (cx + 3, y0 + 3)]]


def ring(cx, y0):
    return [ell(cx, y0 + 2, 2, 2, steps=8)]


def cedilla(cx):
    return [[(cx, 0), (cx, -2), (cx + 2, -3), (cx + 2, -5), (cx, -6)]]


ACC = {'acute': acute, 'grave': grave, 'circ': circ, 'diaer': diaer, 'tilde': tilde, 'ring': ring}
CENTRE = {'A': 8, 'E': 6, 'I': 0, 'O': 8, 'U': 7, 'N': 7, 'Y': 8, 'C': 8,
          'a': 6, 'e': 6, 'i': 0, 'o': 6, 'u': 6, 'n': 6, 'y': 6, 'c': 6}


def accented(code, base, accent):
    adv, paths = G[ord(base)]
    if base == 'i':
        paths = [[(0, 14), (0, 0)]]  # the dotless stem
    cx, dx = CENTRE[base], 0
    if base in 'iI':
        # A stem is narrower than its accents: both move right and the advance grows.
        cx, dx, adv = 3, 3, adv + 6
        paths = shift(paths, dx)
    if accent == 'cedilla':
        extra = cedilla(cx)
    else:
        y0 = 23 if base.isupper() else 16
        extra = ACC[accent](cx, y0)
    G[code] = (adv, [list(p) for p in paths] + extra)


for code, base, accent in [
        (128, 'C', 'cedilla'), (129, 'u', 'diaer'), (130, 'e', 'acute'), (131, 'a', 'circ'),
        (132, 'a', 'diaer'), (133, 'a', 'grave'), (134, 'a', 'ring'), (135, 'c', 'cedilla'),
        (136, 'e', 'circ'), (137, 'e', 'diaer'), (138, 'e', 'grave'), (139, 'i', 'diaer'),
        (140, 'i', 'circ'), (141, 'i', 'grave'), (142, 'A', 'diaer'), (143, 'A', 'ring'),
        (144, 'E', 'acute'), (147, 'o', 'circ'), (148, 'o', 'diaer'), (149, 'o', 'grave'),
        (150, 'u', 'circ'), (151, 'u', 'grave'), (152, 'y', 'diaer'), (153, 'O', 'diaer'),
        (154, 'U', 'diaer'), (160, 'a', 'acute'), (161, 'i', 'acute'), (162, 'o', 'acute'),
        (163, 'u', 'acute'), (164, 'n', 'tilde'), (165, 'N', 'tilde'), (181, 'A', 'acute'),
        (182, 'A', 'circ'), (183, 'A', 'grave'), (198, 'a', 'tilde'), (199, 'A', 'tilde'),
        (210, 'E', 'circ'), (211, 'E', 'diaer'), (212, 'E', 'grave'), (214, 'I', 'acute'),
        (215, 'I', 'circ'), (216, 'I', 'diaer'), (222, 'I', 'grave'), (224, 'O', 'acute'),
        (226, 'O', 'circ'), (227, 'O', 'grave'), (228, 'o', 'tilde'), (229, 'O', 'tilde'),
        (233, 'U', 'acute'), (234, 'U', 'circ'), (235, 'U', 'grave'), (236, 'y', 'acute'),
        (237, 'Y', 'acute')]:
    accented(code, base, accent)

# Other letters and signs of the upper half.
ebowl = G[ord('e')][1]
g(145, 27, [(12, 14), (12, 0)], ABOWL, *shift(ebowl, 12))
g(146, 23, [(0, 0), (9, 21), (20, 21)], [(9, 21), (9, 0), (20, 0)], [(9, 11), (17, 11)],
  [(3, 7), (9, 7)])
g(155, 16, ell(6, 7, 6, 7), [(0, -1), (12, 15)])
g(156, 17, [(12, 18), (11, 20), (9, 21), (7, 21), (5, 19), (4, 16), (4, 0)], [(0, 0), (14, 0)],
  [(0, 10), (9, 10)])
g(157, 20, ell(8, 10.5, 8, 10.5), [(0, -1), (16, 22)])
g(158, 16, [(0, 16), (12, 4)], [(12, 16), (0, 4)])
g(159, 12, [(10, 21), (8, 21), (6, 19), (5, 14), (3, -4), (1, -7), (-1, -7)], [(1, 12), (9, 12)])
g(166, 12, ell(4, 17, 4, 4, 30, 330), [(8, 21), (8, 13)], [(0, 10), (8, 10)])
g(167, 12, ell(4, 17, 4, 4), [(0, 10), (8, 10)])
g(168, 15, *rot180([QUEST, dot(6, 1)], 11, 21, -7))
g(169, 24, ell(10, 10.5, 10, 10.5),
  [(6, 5), (6, 16), (11, 16), (13, 15), (14, 13), (13, 11), (11, 10), (6, 10)], [(10, 10), (14, 5)])
g(170, 18, [(0, 10), (14, 10), (14, 5)])
SMALL1 = [[(1, 19), (3, 21), (3, 11)]]
g(171, 19, *SMALL1, [(14, 21), (2, 0)],
  [(10, 8), (11, 10), (13, 10), (15, 9), (15, 7), (10, 0), (16, 0)])
g(172, 20, *SMALL1, [(14, 21), (2, 0)], [(15, 0), (15, 10), (10, 3), (17, 3)])
g(173, 6, [(1, -7), (1, 7)], dot(1, 13))
g(174, 16, [(6, 12), (0, 7), (6, 2)], [(13, 12), (7, 7), (13, 2)])
g(175, 16, [(0, 12), (6, 7), (0, 2)], [(7, 12), (13, 7), (7, 2)])
g(184, 24, ell(10, 10.5, 10, 10.5), ell(10, 10.5, 5, 6, 40, 320))
g(189, 15, ell(6, 7, 6, 7, 40, 320), [(6, 17), (6, -3)])
g(190, 18, [(0, 21), (8, 11), (16, 21)], [(8, 11), (8, 0)], [(3, 8), (13, 8)], [(3, 4), (13, 4)])
g(207, 17, ell(7, 10, 4, 4), [(2, 15), (4, 13)], [(12, 15), (10, 13)], [(2, 5), (4, 7)],
  [(12, 5), (10, 7)])
g(208, 16, ell(6, 7, 6, 7), [(12, 8), (11, 14), (8, 19), (5, 21)], [(4, 16), (10, 20)])
g(209, 18, *G[ord('D')][1], [(-1, 11), (5, 11)])
g(213, 4, [(0, 14), (0, 0)])
g(221, 5, [(1, 25), (1, 13)], [(1, 5), (1, -7)])
g(225, 16, [(0, 0), (0, 17), (1, 20), (4, 21), (7, 21), (9, 20), (10, 18), (10, 16), (8, 13),
            (5, 12), (9, 11), (11, 9), (12, 6), (12, 4), (11, 2), (9, 0), (6, 0)])
g(230, 15, [(0, 14), (0, -7)], [(0, 4), (1, 1), (4, 0), (7, 0), (10, 2), (11, 4)],
  [(11, 14), (11, 0)])
g(231, 16, [(0, 21), (0, -7)], ell(6, 7, 6, 7, 150, -150))
g(232, 17, [(0, 0), (0, 21)], [(0, 16), (9, 16)] + ell(9, 10.5, 5, 5.5, 90, -90)[1:] + [(0, 5)])
g(238, 14, [(0, 24), (12, 24)])
g(239, 7, [(1, 17), (4, 21)])
g(240, 14, [(0, 9), (10, 9)])
g(241, 20, [(8, 18), (8, 4)], [(0, 11), (16, 11)], [(0, 0), (16, 0)])
g(242, 20, [(0, -7), (16, -7)], [(0, -4), (16, -4)])
g(243, 20, *scale(D['3'], 0.5, 0, 11), [(14, 21), (2, 0)], [(15, 0), (15, 10), (10, 3), (17, 3)])
g(244, 17, [(13, -7), (13, 21), (6, 21), (3, 20), (1, 18), (0, 15), (1, 12), (3, 11), (6, 10),
            (9, 10)], [(9, 21), (9, -7)])
g(245, 14, [(10, 19), (8, 21), (4, 21), (2, 19), (2, 17), (4, 15), (8, 13), (10, 11), (10, 8), (8, 6)],
  [(4, 15), (2, 13), (2, 10), (4, 8), (8, 6), (10, 4), (10, 2), (8, 0), (4, 0), (2, 2)])
g(246, 20, [(0, 9), (16, 9)], dot(8, 15), dot(8, 3))
g(247, 7, cedilla(2)[0])
g(248, 11, ell(4, 17, 4, 4))
g(249, 11, *diaer(4, 17))
g(250, 6, dot(1, 9))
g(251, 8, *scale(D['1'], 0.5, 0, 11))
g(252, 8, *scale(D['3'], 0.5, 0, 11))
g(253, 8, *scale(D['2'], 0.5, 0, 11))

# Box-drawing cells: x 0..16 with advance 15, so that with the character
# spacing of 1 neighbouring cells touch; y from the bottom (-7) to the top (28).
BW, BX, BY = 15, 8, 10
L, R, B, T = 0, 16, DESC, TOP


def light(*arms):
    ends = {'l': (L, BY), 'r': (R, BY), 'u': (BX, T), 'd': (BX, B)}
    return [[(BX, BY), ends[a]] for a in arms]


def box(code, paths):
    G[code] = (BW, paths)


box(179, [[(BX, B), (BX, T)]])
box(196, [[(L, BY), (R, BY)]])
box(180, [[(BX, B), (BX, T)], [(L, BY), (BX, BY)]])
box(195, [[(BX, B), (BX, T)], [(BX, BY), (R, BY)]])
box(193, [[(L, BY), (R, BY)], [(BX, BY), (BX, T)]])
box(194, [[(L, BY), (R, BY)], [(BX, BY), (BX, B)]])
box(197, [[(L, BY), (R, BY)], [(BX, B), (BX, T)]])
box(191, light('l', 'd'))
box(192, light('u', 'r'))
box(217, light('u', 'l'))
box(218, light('d', 'r'))
# Double lines: verticals at x 6 and 10, horizontals at y 8 and 12.
XL, XR, YB, YT = BX - 2, BX + 2, BY - 2, BY + 2
box(186, [[(XL, B), (XL, T)], [(XR, B), (XR, T)]])
box(205, [[(L, YB), (R, YB)], [(L, YT), (R, YT)]])
box(187, [[(L, YT), (XR, YT), (XR, B)], [(L, YB), (XL, YB), (XL, B)]])   # down and left
box(188, [[(L, YB), (XR, YB), (XR, T)], [(L, YT), (XL, YT), (XL, T)]])   # up and left
box(200, [[(R, YB), (XL, YB), (XL, T)], [(R, YT), (XR, YT), (XR, T)]])   # up and right
box(201, [[(R, YT), (XL, YT), (XL, B)], [(R, YB), (XR, YB), (XR, B)]])   # down and right
box(185, [[(XR, B), (XR, T)], [(L, YT), (XL, YT), (XL, T)], [(L, YB), (XL, YB), (XL, B)]])
box(204, [[(XL, B), (XL, T)], [(R, YT), (XR, YT), (XR, T)], [(R, YB), (XR, YB), (XR, B)]])
box(202, [[(L, YB), (R, YB)], [(L, YT), (XL, YT), (XL, T)], [(R, YT), (XR, YT), (XR, T)]])
box(203, [[(L, YT), (R, YT)], [(L, YB), (XL, YB), (XL, B)], [(R, YB), (XR, YB), (XR, B)]])
box(206, [[(L, YT), (XL, YT), (XL, T)], [(R, YT), (XR, YT), (XR, T)],
          [(L, YB), (XL, YB), (XL, B)], [(R, YB), (XR, YB), (XR, B)]])


def shade(gap):
    """Diagonal hatching of the cell, lines x - y = k for every gap-th k."""
    paths = []
    for k in range(L - T, R - B + 1):
        if (k - (L - T)) % gap:
            continue
        pts = []
        for x in range(L, R + 1):
            y = x - k
            if B <= y <= T:
                pts.append((x, y))
        if len(pts) >= 2:
            paths.append([pts[0], pts[-1]])
    return paths


def snake(x0, x1, y0, y1, step=2):
    pts = []
    y, left = y0, True
    while y <= y1:
        pts += [(x0, y), (x1, y)] if left else [(x1, y), (x0, y)]
        left = not left
        y += step
    return [pts]


box(176, shade(8))
box(177, shade(5))
box(178, shade(3))
box(219, snake(L, R, B, T))
box(220, snake(L, R, B, BY))
box(223, snake(L, R, BY, T))
G[254] = (15, snake(2, 12, 2, 12))


def write(out):
    out.write("Simplex II\n%d %d %d %d\n" % (TOP, TOP, XH, DESC))
    out.write("32 12 6 0\n")
    for code in sorted(G):
        adv, paths = G[code]
        strokes = []
        for p in paths:
            for i, (x, y) in enumerate(p):
                assert -128 <= x <= 127 and -128 <= y <= 127
                strokes.append(('m' if i == 0 else 'l', x, y))
        out.write("%d %d %d %d\n" % (code, adv, adv // 2, len(strokes)))
        for op, x, y in strokes:
            out.write("%s %d %d\n" % (op, x, y))


missing = [c for c in range(33, 255) if c not in G]
if missing:
    sys.exit("glyphs missing: %s" % missing)
write(sys.stdout)
