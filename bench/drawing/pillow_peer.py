#!/usr/bin/python3
"""The peer of vekbench: the same work with Pillow's ImageDraw, ImageFont, resize and quantize
on a 1024 x 768 RGB image. With --per-call it prints Python's own cost of the calls apart
(the same loop drawing nothing).

    pillow_peer.py ROW [FONTFILE] [--per-call]
"""
import sys
import time

from PIL import Image, ImageDraw, ImageFont

W, H = 1024, 768


class Lcg:
    def __init__(self):
        self.s = 12345

    def next(self, n):
        self.s = (self.s * 6364136223846793005 + 1442695040888963407) & 0xFFFFFFFFFFFF
        return (self.s >> 16) % n


def photo(w, h):
    # The photograph vekbench draws from, written by "vekbench photo".
    return Image.open('/tmp/vekbench_photo_%dx%d.ppm' % (w, h)).convert('RGB')


def main():
    args = [a for a in sys.argv[1:] if not a.startswith('--')]
    dry = '--per-call' in sys.argv
    row = args[0]
    im = Image.new('RGB', (W, H), 'white')
    d = ImageDraw.Draw(im)
    rng = Lcg()
    start = time.perf_counter()

    def call(f, *a, **k):
        if not dry:
            f(*a, **k)
    if row == 'lines':
        for _ in range(100000):
            a, b, c, e = rng.next(W), rng.next(H), rng.next(W), rng.next(H)
            call(d.line, [(a, b), (c, e)], fill=0)
    elif row == 'triangles':
        for _ in range(10000):
            x, y = rng.next(W - 100), rng.next(H - 100)
            pts = [(x + rng.next(100), y + rng.next(100)) for _ in range(3)]
            call(d.polygon, pts, fill=0)
    elif row == 'stars':
        for _ in range(100):
            call(d.polygon, [(rng.next(W), rng.next(H)) for _ in range(100)], fill=0)
    elif row in ('arcs', 'sectors'):
        f = d.arc if row == 'arcs' else d.pieslice
        for _ in range(10000):
            x, y, r = rng.next(W), rng.next(H), 5 + rng.next(196)
            a1, a2 = rng.next(360), rng.next(360)
            # Pillow's angles run clockwise on its y-down image: the same sector mirrored.
            call(f, [x - r, y - r, x + r, y + r], -a2, -a1, fill=0)
    elif row == 'zoom':
        src = photo(512, 512)
        start = time.perf_counter()
        for _ in range(50):
            call(lambda: im.paste(src.resize((W, H), Image.NEAREST)))
    elif row == 'rgbtomap':
        src = photo(W, H)
        start = time.perf_counter()
        call(src.quantize, 256, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.FLOYDSTEINBERG)
    elif row == 'truetype':
        font = ImageFont.truetype(args[1] if len(args) > 1 else 'LiberationSans-Regular.ttf', 16)
        for _ in range(10000):
            x, y = rng.next(W - 200), rng.next(H - 20)
            call(d.text, (x, y), 'The quick brown fox.', font=font, fill=0)
    else:
        sys.exit('unknown row ' + row)
    print(row, '%.3f s%s' % (time.perf_counter() - start, ' (calls only)' if dry else ''))


main()
