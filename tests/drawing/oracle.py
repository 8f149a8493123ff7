#!/usr/bin/env python3
"""Exact oracle of the software drawing rules.

A second, independent model of the edge-table fill and its spans, the thin-line walk, the
arc and sector walks, the rectangle segment clip, point in polygon, the zoom routines and the
exact palette.  It makes random cases with a fixed seed, runs them through the image-RGB
canvas (oracle_runner) and compares every pixel, table and palette.

    oracle.py RUNNER [--cases N] [--seed S]
"""
import math
import random
import struct
import subprocess
import sys
from fractions import Fraction

W, H = 48, 40
WHITE = 0xFFFFFF


def f32(v):
    return struct.unpack('f', struct.pack('f', v))[0]


def nearest(v):
    return math.floor(v + 0.5)


# ---------------------------------------------------------------- the canvas model

class Canvas:
    def __init__(self):
        self.px = {}
        self.fg = 0
        self.bg = WHITE
        self.style = 0
        self.opaque = False
        self.interior = 0
        self.hatch = 0
        self.pattern = None   # (w, h, colours)
        self.stipple = None   # (w, h, bytes)
        self.clip_mode = 0
        self.clip = (0, W - 1, 0, H - 1)   # xmin, xmax, ymin, ymax
        self.poly = None      # closed clip polygon: list of (x, y)

    # The driver's own limit: the clip rectangle in rectangle mode, else the whole planes.
    def limit(self):
        return self.clip if self.clip_mode == 1 else (0, W - 1, 0, H - 1)

    def pixel(self, x, y, c):
        xmin, xmax, ymin, ymax = self.limit()
        if xmin <= x <= xmax and ymin <= y <= ymax:
            self.px[(x, y)] = c

    def run(self, x1, x2, y, c):
        for x in range(x1, x2 + 1):
            self.pixel(x, y, c)

    # ---- thin lines
    def thin_line(self, x1, y1, x2, y2):
        if self.clip_mode == 1:
            r = clip_segment(self.clip, x1, y1, x2, y2)
            if r is None:
                return
            x1, y1, x2, y2 = r
        mask = [0xFFFF, 0x0707, 0x1111, 0x0C3F, 0x111F][self.style]

        def plot(x, y, m):
            if m & 1:
                self.pixel(x, y, self.fg)
            elif self.opaque:
                self.pixel(x, y, self.bg)
        dx, dy = abs(x2 - x1), abs(y2 - y1)
        sx = (x2 > x1) - (x2 < x1)
        sy = (y2 > y1) - (y2 < y1)
        x, y = x1, y1
        plot(x, y, mask)
        if dx > dy:
            err = dx // 2
            for _ in range(dx):
                x += sx
                err += dy
                if err > dx:
                    y += sy
                    err -= dx
                mask = ((mask << 1) | (mask >> 15)) & 0xFFFF
                plot(x, y, mask)
        else:
            err = (dy + 1) // 2
            for _ in range(dy):
                y += sy
                err += dx
                if err > dy:
                    x += sx
                    err -= dy
                mask = ((mask << 1) | (mask >> 15)) & 0xFFFF
                plot(x, y, mask)

    # ---- spans with the interior styles
    def span(self, x1, y, x2):
        if x1 > x2:
            x1, x2 = x2, x1
        if self.clip_mode == 1:
            xmin, xmax, ymin, ymax = self.clip
            if x1 > xmax or x2 < xmin or y < ymin or y > ymax:
                return
            x1, x2 = max(x1, xmin), min(x2, xmax)
        self.fill_span(x1, y, x2)

    def fill_span(self, x1, y, x2):
        it = self.interior
        if it == 4:
            return
        if it == 1:
            row = HATCH[self.hatch][y % 8]
            for x in range(x1, x2 + 1):
                bit = (row >> (7 - x % 8)) & 1
                if bit:
                    self.pixel(x, y, self.fg)
                elif self.opaque:
                    self.pixel(x, y, self.bg)
            return
        if it == 2 and self.stipple:
            w, h, data = self.stipple
            r = y % h
            for x in range(x1, x2 + 1):
                if data[r * w + x % w]:
                    self.pixel(x, y, self.fg)
                elif self.opaque:
                    self.pixel(x, y, self.bg)
            return
        if it == 3 and self.pattern:
            w, h, data = self.pattern
            r = y % h
            for x in range(x1, x2 + 1):
                self.pixel(x, y, data[r * w + x % w])
            return
        self.run(x1, x2, y, self.fg)

    # ---- edge-table fill
    def fill(self, pts):
        n = len(pts)
        edges = []
        ymax = ymin = pts[0][1]
        for i in range(n):
            (xa, ya), (xb, yb) = pts[i], pts[(i + 1) % n]
            if ya == yb:
                continue
            slope = f32(f32(xb - xa) / f32(yb - ya))
            top = (xa, ya) if ya > yb else (xb, yb)
            edges.append([max(ya, yb), min(ya, yb), f32(top[0]), slope])
            ymax = max(ymax, max(ya, yb))
            ymin = min(ymin, min(ya, yb))
        ymin = max(ymin, 0)
        y = ymax
        while y >= ymin:
            cross = []
            i = 0
            while i < len(edges):
                e = edges[i]
                if e[1] > y:
                    edges[i] = edges[-1]
                    edges.pop()
                    continue
                if e[1] <= y < e[0]:
                    e[2] = f32(e[2] - e[3])
                    cross.append(nearest(e[2]))
                elif e[0] == y == ymax:
                    cross.append(int(e[2]))
                i += 1
            if y <= H:
                cross.sort()
                for k in range(0, len(cross) - 1, 2):
                    if cross[k + 1] > cross[k]:
                        self.span(cross[k], y, cross[k + 1])
            y -= 1

    def box(self, xmin, xmax, ymin, ymax):
        for y in range(ymin, ymax + 1):
            self.span(xmin, y, xmax)

    # ---- per-point clipping of arcs
    def arc_point(self, x, y):
        if self.clip_mode == 1:
            xmin, xmax, ymin, ymax = self.clip
            if not (xmin <= x <= xmax and ymin <= y <= ymax):
                return
        if self.clip_mode == 2 and self.poly and not point_in_polygon(self.poly, x, y):
            return
        self.pixel(x, y, self.fg)


HATCH = [
    [0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00],
    [0x10] * 8,
    [0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80],
    [0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01],
    [0x10, 0x10, 0x10, 0xFF, 0x10, 0x10, 0x10, 0x10],
    [0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81],
]


# ---------------------------------------------------------------- clipping

def clip_segment(rect, x1, y1, x2, y2):
    """The visible part of a segment, clipped from the first endpoint (reversed when only the
    first endpoint is inside), new coordinates on the crossed edge line as floor(v + 0.5)."""
    xmin, xmax, ymin, ymax = rect
    if xmin > xmax or ymin > ymax:
        return None

    def inside(x, y):
        return xmin <= x <= xmax and ymin <= y <= ymax
    in1, in2 = inside(x1, y1), inside(x2, y2)
    if in1 and in2:
        return (x1, y1, x2, y2)
    if in1:
        x1, y1, x2, y2 = x2, y2, x1, y1
        in1, in2 = False, True
    dx, dy = x2 - x1, y2 - y1
    # Exact parameters of the line meeting each edge line.
    lo, lo_edge = Fraction(0), None
    hi, hi_edge = Fraction(1), None
    for edge, p, q in (('L', -dx, x1 - xmin), ('R', dx, xmax - x1),
                       ('B', -dy, y1 - ymin), ('T', dy, ymax - y1)):
        if p == 0:
            if q < 0:
                return None
            continue
        t = Fraction(q, p)
        if p < 0:
            if t > lo:
                lo, lo_edge = t, edge
        else:
            if t < hi:
                hi, hi_edge = t, edge
    if lo > hi:
        return None

    def to_edge(edge, fx, fy):
        if edge in 'LR':
            ex = xmin if edge == 'L' else xmax
            return ex, nearest(fy + float(dy) * (float(ex) - fx) / float(dx))
        ey = ymin if edge == 'B' else ymax
        return nearest(fx + float(dx) * (float(ey) - fy) / float(dy)), ey
    nx1, ny1 = (x1, y1) if lo_edge is None else to_edge(lo_edge, x1, y1)
    nx2, ny2 = x2, y2
    if not in2 and hi_edge is not None:
        nx2, ny2 = to_edge(hi_edge, nx1, ny1)
    return (nx1, ny1, nx2, ny2)


def point_in_polygon(poly, px, py):
    """Crossing count to the left of the point over the closed point list."""
    n = len(poly)
    edges = n - 1
    count = 0

    def above(i):
        return poly[i][1] >= py
    for i in range(edges):
        (xa, ya), (xb, yb) = poly[i], poly[i + 1]
        a_on, b_on = ya == py, yb == py
        prev = edges - 1 if i == 0 else i - 1
        if not a_on and not b_on:
            if (ya < py) != (yb < py):
                x = nearest(xa + (xb - xa) * (py - ya) / (yb - ya))
                if x < px:
                    count += 1
        elif a_on and not b_on:
            if poly[prev][1] == py:
                continue
            if xa < px and above(prev) != above(i + 1):
                count += 1
        elif a_on and b_on:
            after = (i + 2) % edges
            differ = above(prev) != above(after)
            if max(xa, xb) < px:
                if differ:
                    count += 1
            elif min(xa, xb) < px < max(xa, xb):
                if not differ:
                    count += 1
    return count % 2 == 1


# ---------------------------------------------------------------- arcs and sectors

def reduce(a):
    q = a / 360.0
    return a - 360.0 * math.trunc(q) if q >= 0 else a + 360.0 * (math.trunc(q) + 1)


class Wedge:
    def __init__(self, a, b, ang1, ang2):
        r1, r2 = reduce(ang1), reduce(ang2)
        diff = reduce(ang2 - ang1)
        self.inverted = diff > 180.0 or r1 == r2
        if self.inverted:
            r1, r2 = r2, r1
        self.p1 = (a * math.cos(r1 / 57.296), b * math.sin(r1 / 57.296))
        self.p2 = (a * math.cos(r2 / 57.296), b * math.sin(r2 / 57.296))

    def test(self, x, y):
        c1 = self.p1[0] * y - self.p1[1] * x
        c2 = self.p2[0] * y - self.p2[1] * x
        return ((c1 > 0 and c2 < 0) != self.inverted) or (c1 == 0 and c2 == 0)


def front_angles(a1, a2):
    a1, a2 = math.fmod(a1, 360.0), math.fmod(a2, 360.0)
    if a2 <= a1:
        a2 += 360.0
    return a1, a2


def arc(cv, xc, yc, w, h, ang1, ang2):
    if ang1 == ang2 or w == 0 or h == 0:
        return
    ang1, ang2 = front_angles(ang1, ang2)
    a, b = abs(int(w / 2)), abs(int(h / 2))
    wedge = Wedge(a, b, ang1, ang2)

    def pt(x, y):
        if wedge.test(x, y):
            cv.arc_point(xc + x, yc + y)

    def four(x, y):
        pt(x, y); pt(-x, y); pt(-x, -y); pt(x, -y)
    A2, B2 = a * a, b * b
    if b > a:
        x, y = 0, b
        pt(0, b); pt(0, -b)
        d = 4 * B2 - 4 * A2 * b + A2
        while 2 * B2 * (x + 1) < A2 * (2 * y - 1):
            if d > 0:
                y -= 1
                d += -8 * A2 * y
            x += 1
            d += 8 * B2 * x
            four(x, y)
        d = B2 * (2 * x + 1) ** 2 + 4 * A2 * (y - 1) ** 2 - 4 * A2 * B2
        while y > 1:
            if d < 0:
                x += 1
                d += 8 * B2 * x
            y -= 1
            d += 4 * A2 - 8 * A2 * y
            if x == 0:
                pt(0, y); pt(0, -y)
            else:
                four(x, y)
        if d < 0:
            x += 1
        if x == 0:
            pt(0, 0)
        else:
            pt(x, 0); pt(-x, 0)
    else:
        y, x = 0, a
        pt(a, 0); pt(-a, 0)
        d = 4 * A2 - 4 * a * B2 + B2
        while 2 * A2 * (y + 1) < B2 * (2 * x - 1):
            if d > 0:
                x -= 1
                d += -8 * B2 * x
            y += 1
            d += 8 * A2 * y + 4 * A2
            four(x, y)
        d = A2 * (2 * y + 1) ** 2 + 4 * B2 * (x - 1) ** 2 - 4 * A2 * B2
        while x > 1:
            if d < 0:
                y += 1
                d += 8 * A2 * y
            x -= 1
            d += 4 * B2 - 8 * B2 * x
            if y == 0:
                pt(x, 0); pt(-x, 0)
            else:
                four(x, y)
        if d < 0:
            y += 1
        if y == 0:
            pt(0, 0)
        else:
            pt(0, y); pt(0, -y)


def sector(cv, xc, yc, w, h, ang1, ang2):
    if ang1 == ang2 or w == 0 or h == 0:
        return
    if cv.interior == 4:
        return arc(cv, xc, yc, w, h, ang1, ang2)
    ang1, ang2 = front_angles(ang1, ang2)
    a, b = abs(int(w / 2)), abs(int(h / 2))
    wd = Wedge(a, b, ang1, ang2)

    def ray_x(k, Y, top):
        # Crossing of ray k with the row at offset Y, None when the ray does not reach it.
        px, py = wd.p1 if k == 1 else wd.p2
        if py == 0 or (py > 0) != top:
            return None
        return xc + math.trunc(Y * px / py)

    def row(Y, top, x, x_arrive):
        L, R = xc - x, xc + x
        lp, rp = wd.test(-x, Y), wd.test(x, Y)
        X1, X2 = ray_x(1, Y, top), ray_x(2, Y, top)

        def crossed(v):
            return v is not None and xc - x_arrive < v < xc + x_arrive
        both = crossed(X1) and crossed(X2)
        # For more than 180 degrees the rays were exchanged: the bounding ray of a row that
        # passes at one end only is the other one.
        first, second = (X2, X1) if wd.inverted else (X1, X2)
        first = xc if first is None else first
        second = xc if second is None else second
        y = yc + Y
        if lp and rp:
            if both:
                cv.span(L, y, min(X1, X2))
                cv.span(max(X1, X2), y, R)
            else:
                cv.span(L, y, R)
        elif rp:
            cv.span(second if top else first, y, R)
        elif lp:
            cv.span(L, y, first if top else second)
        elif both:
            cv.span(X1, y, X2)

    def apex(Y):
        if wd.test(0, Y):
            cv.arc_point(xc, yc + Y)
    A2, B2 = a * a, b * b
    x, y = 0, b
    apex(b); apex(-b)
    x_arrive = 0
    d = 4 * B2 - 4 * A2 * b + A2
    while 2 * B2 * (x + 1) < A2 * (2 * y - 1):
        if d > 0:
            row(y, True, x, x_arrive)
            row(-y, False, x, x_arrive)
            y -= 1
            d += -8 * A2 * y
            x_arrive = x
        x += 1
        d += 8 * B2 * x
    row(y, True, x, x_arrive)
    row(-y, False, x, x_arrive)
    d = B2 * (2 * x + 1) ** 2 + 4 * A2 * (y - 1) ** 2 - 4 * A2 * B2
    while y > 1:
        if d < 0:
            x += 1
            d += 8 * B2 * x
        y -= 1
        d += 4 * A2 - 8 * A2 * y
        row(y, True, x, x)
        row(-y, False, x, x)
    half = max(x - 1, 0)
    ty = 2 if d < 0 else 1
    if wd.test(half, ty):
        cv.span(xc, yc, xc + half)
    if wd.test(-half, ty):
        cv.span(xc - half, yc, xc)


# ---------------------------------------------------------------- zoom and palette

def zoom_table(n, m):
    q, e, out = n // m, 0, []
    for j in range(m):
        e += 2 * (n % m)
        run = q
        if e >= m:
            run += 1
            e -= 2 * m
        out += [j] * run
    return out[:n]


def zoom_clip(extent, pos, length, s, slen, forward):
    # f is held in single precision; the products and quotients with it are taken exactly.
    f = f32(f32(slen) / f32(length))
    op, ol = pos, length
    if length > 0:
        if pos >= extent or pos + length < 0:
            return None
        if pos < 0:
            k = math.trunc(math.ceil(math.trunc(math.ceil(pos * f)) / f))
            op -= k
            ol += k
        if op + ol > extent:
            over = op + ol - extent
            ol -= math.trunc(math.trunc(over * f) / f)
    else:
        if pos + length >= extent or pos < 0:
            return None
        if pos >= extent:
            op = extent - 1
            ol = pos - (extent - 1) + length
        if pos + length < 0:
            ol = -(op + 1)
    osl = math.trunc(ol * f + 0.5)
    os_ = s
    if forward and op != pos:
        os_ += math.trunc((op - pos) * f)
    if not forward and (pos + length) != (op + ol):
        os_ += math.trunc(((pos + length) - (op + ol)) * f)
    return (op, ol, os_, osl)


def exact_palette(pixels, n):
    colours = sorted(set((r << 16) | (g << 8) | b for r, g, b in pixels))
    if len(colours) > n:
        return None
    pos = {c: i for i, c in enumerate(colours)}
    pal = colours + [0] * (n - len(colours))
    return pal, [pos[(r << 16) | (g << 8) | b] for r, g, b in pixels]


# ---------------------------------------------------------------- cases

def rand_colour(rng):
    return rng.randrange(0, 255), rng.randrange(0, 256), rng.randrange(0, 256)


def hexc(c):
    return '%06x' % c


def make_cases(rng, count):
    """Each case: (commands, model function returning the expected output line, label)."""
    cases = []
    kinds = ['fill', 'line', 'arc', 'sector', 'clipline', 'polyarc', 'box', 'zoom', 'palette']
    for i in range(count):
        kind = kinds[i % len(kinds)]
        cmds = ['reset']
        cv = Canvas()

        def coord(lo=-12, hi=None):
            return rng.randint(lo, (hi if hi is not None else W + 12))
        # Interiors and colours shared by the fills.
        if kind in ('fill', 'box', 'sector') and rng.random() < 0.5:
            style = rng.choice([1, 2, 3])
            if rng.random() < 0.5:
                cmds.append('opacity 0'); cv.opaque = True
                bgc = rand_colour(rng)
                cmds.append('bg %d %d %d' % bgc); cv.bg = (bgc[0] << 16) | (bgc[1] << 8) | bgc[2]
            if style == 1:
                h = rng.randrange(6)
                cmds.append('hatch %d' % h); cv.hatch = h; cv.interior = 1
            elif style == 2:
                w, h = rng.randint(1, 5), rng.randint(1, 5)
                data = [rng.randrange(2) * rng.randint(1, 255) for _ in range(w * h)]
                cmds.append('stipple %d %d %s' % (w, h, ' '.join(map(str, data))))
                cv.stipple = (w, h, data); cv.interior = 2
            else:
                w, h = rng.randint(1, 4), rng.randint(1, 4)
                cols = [rand_colour(rng) for _ in range(w * h)]
                cmds.append('pattern %d %d %s' % (w, h, ' '.join('%d %d %d' % c for c in cols)))
                cv.pattern = (w, h, [(r << 16) | (g << 8) | b for r, g, b in cols]); cv.interior = 3
        if kind in ('fill', 'box', 'sector', 'line') and rng.random() < 0.3:
            xa, xb = sorted((rng.randint(-5, W + 5), rng.randint(-5, W + 5)))
            ya, yb = sorted((rng.randint(-5, H + 5), rng.randint(-5, H + 5)))
            cmds.append('cliparea %d %d %d %d' % (xa, xb, ya, yb))
            cmds.append('clip 1')
            cv.clip = (max(0, min(xa, W - 1)), max(0, min(xb, W - 1)),
                       max(0, min(ya, H - 1)), max(0, min(yb, H - 1)))
            cv.clip_mode = 1
        if kind == 'fill':
            n = rng.randint(3, 8)
            pts = [(coord(), rng.randint(-12, H + 12)) for _ in range(n)]
            cmds.append('fill %d %s' % (n, ' '.join('%d %d' % p for p in pts)))
            cv.fill(pts)
        elif kind == 'box':
            xa, xb = sorted((coord(), coord()))
            ya, yb = sorted((rng.randint(-10, H + 10), rng.randint(-10, H + 10)))
            cmds.append('box %d %d %d %d' % (xa, xb, ya, yb))
            cv.box(xa, xb, ya, yb)
        elif kind == 'line':
            style = rng.randrange(5)
            cmds.append('style %d' % style); cv.style = style
            if rng.random() < 0.5:
                cmds.append('opacity 0'); cv.opaque = True
                cmds.append('bg 0 200 0'); cv.bg = 0x00C800
            x1, y1, x2, y2 = coord(), rng.randint(-12, H + 12), coord(), rng.randint(-12, H + 12)
            cmds.append('line %d %d %d %d' % (x1, y1, x2, y2))
            if (x1, y1) == (x2, y2):
                cv.pixel(x1, y1, cv.fg)
            else:
                cv.thin_line(x1, y1, x2, y2)
        elif kind == 'clipline':
            xa, xb = sorted((rng.randint(0, W - 1), rng.randint(0, W - 1)))
            ya, yb = sorted((rng.randint(0, H - 1), rng.randint(0, H - 1)))
            cmds += ['cliparea %d %d %d %d' % (xa, xb, ya, yb), 'clip 1']
            cv.clip, cv.clip_mode = (xa, xb, ya, yb), 1
            for _ in range(4):
                x1, y1 = rng.randint(-30, W + 30), rng.randint(-30, H + 30)
                x2, y2 = rng.randint(-30, W + 30), rng.randint(-30, H + 30)
                if (x1, y1) == (x2, y2):
                    continue
                cmds.append('line %d %d %d %d' % (x1, y1, x2, y2))
                cv.thin_line(x1, y1, x2, y2)
        elif kind in ('arc', 'sector'):
            xc, yc = rng.randint(-5, W + 5), rng.randint(-5, H + 5)
            w, h = rng.randint(1, 60), rng.randint(1, 50)
            if rng.random() < 0.2:
                a1, a2 = 0.0, 360.0
            else:
                a1 = rng.choice([rng.uniform(-400, 400), float(rng.randrange(-8, 9) * 45)])
                a2 = rng.choice([rng.uniform(-400, 400), float(rng.randrange(-8, 9) * 45)])
            cmds.append('%s %d %d %d %d %.17g %.17g' % (kind, xc, yc, w, h, a1, a2))
            (arc if kind == 'arc' else sector)(cv, xc, yc, w, h, a1, a2)
        elif kind == 'polyarc':
            n = rng.randint(3, 7)
            pts = [(rng.randint(0, W - 1), rng.randint(0, H - 1)) for _ in range(n)]
            if rng.random() < 0.5:  # axis-aligned vertices exercise the vertex rules
                pts = [(rng.randrange(0, W, 6), rng.randrange(0, H, 5)) for _ in range(n)]
            cmds.append('clippoly %d %s' % (n, ' '.join('%d %d' % p for p in pts)))
            cmds.append('clip 2')
            cv.poly = pts + [pts[0]]
            cv.clip_mode = 2
            for r in range(2, 60, 2):
                cmds.append('arc %d %d %d %d 0 360' % (W // 2, H // 2, r, r * 3 // 4 + 1))
                arc(cv, W // 2, H // 2, r, r * 3 // 4 + 1, 0.0, 360.0)
        elif kind == 'zoom':
            if rng.random() < 0.5:
                n, m = rng.randint(1, 40), rng.randint(1, 40)
                cases.append((['zoomtable %d %d' % (n, m)],
                              'table' + ''.join(' %d' % v for v in zoom_table(n, m)), kind))
            else:
                extent = rng.randint(1, 60)
                length = rng.choice([rng.randint(1, 80), -rng.randint(0, 80)])
                pos = rng.randint(-80, 120)
                s, slen = rng.randint(0, 20), rng.randint(1, 80)
                fwd = rng.randrange(2)
                if length == 0:
                    length = 1
                r = zoom_clip(extent, pos, length, s, slen, fwd)
                want = 'clip 0' if r is None else 'clip 1 %d %d %d %d' % r
                cases.append((['zoomclip %d %d %d %d %d %d' % (extent, pos, length, s, slen, fwd)],
                              want, kind))
            continue
        elif kind == 'palette':
            w, h = rng.randint(1, 12), rng.randint(1, 12)
            n = rng.choice([rng.randint(1, 20), 256, 0, 300])
            k = rng.randint(1, 24)
            base = [rand_colour(rng) for _ in range(k)]
            pixels = [rng.choice(base) for _ in range(w * h)]
            slots = n if 1 <= n <= 256 else 256
            r = exact_palette(pixels, slots)
            if r is None:
                continue
            pal, idx = r
            cmd = 'rgbtomap %d %d %d %s' % (w, h, n, ' '.join('%d %d %d' % p for p in pixels))
            cases.append(([cmd], 'map' + ''.join(' ' + hexc(c) for c in pal) + ' |' +
                           ''.join(' %d' % v for v in idx), kind))
            continue
        cmds.append('dump')
        want = 'pixels' + ''.join(' %d,%d,%s' % (x, y, hexc(c)) for (x, y), c in
                                  sorted(cv.px.items(), key=lambda kv: (kv[0][1], kv[0][0])))
        cases.append((cmds, want, kind))
    return cases


def main():
    args = sys.argv[1:]
    if not args:
        sys.exit(__doc__)
    runner = args[0]
    count = int(args[args.index('--cases') + 1]) if '--cases' in args else 3000
    seed = int(args[args.index('--seed') + 1]) if '--seed' in args else 20041
    rng = random.Random(seed)
    cases = make_cases(rng, count)
    script = ['canvas %d %d' % (W, H)]
    for cmds, _, _ in cases:
        script += cmds
    proc = subprocess.run([runner], input='\n'.join(script) + '\n', capture_output=True,
                          text=True, timeout=240)
    if proc.returncode != 0:
        sys.exit('runner failed (%d): %s' % (proc.returncode, proc.stderr))
    got = proc.stdout.splitlines()
    if len(got) != len(cases):
        sys.exit('runner answered %d of %d cases' % (len(got), len(cases)))
    bad = 0
    by_kind = {}
    for (cmds, want, kind), line in zip(cases, got):
        by_kind[kind] = by_kind.get(kind, 0) + 1
        if line != want:
            bad += 1
            if bad <= 5:
                print('MISMATCH (%s):\n  commands: %s\n  expected: %s\n  got:      %s'
                      % (kind, ' ; '.join(cmds), want[:600], line[:600]))
    print('%d cases (%s), %d mismatches' %
          (len(cases), ', '.join('%s %d' % kv for kv in sorted(by_kind.items())), bad))
    sys.exit(1 if bad else 0)


if __name__ == '__main__':
    main()
