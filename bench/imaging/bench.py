#!/usr/bin/python3
"""Decode and encode speed of the imaging library's formats on a 2048 x 2048 picture, and the
whole zop.LoadImage road (decode, reduction to 256 colours, the image element), against Pillow
(timed in-process) and ImageMagick's convert (timed as a process). For PNG, JPEG and TIFF, whose
heavy work is done by the same libraries in all three, the same files are also loaded and saved
by whole processes: our qzpeer (PPM in or out) against convert doing the same job. Medians of 5
runs. The in-process rows are timed in ROUNDS rounds (default 1), ours then Pillow's in each, and
the ratio is the median of the rounds' ratios, so that a change of the machine's load between the
two figures of a round moves it little.
Usage: [ROUNDS=n] bench.py BUILD_DIR"""
import io
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from PIL import Image

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
QZBENCH = os.path.join(BUILD, "bench", "qzbench")
QZPEER = os.path.join(BUILD, "tests", "qzpeer")
ZOPKUV5 = os.path.join(BUILD, "bin", "zopkuv5")
WORK = tempfile.mkdtemp(prefix="qzbench")
SIDE = 2048
ROUNDS = int(os.environ.get("ROUNDS", "1"))


def path(name):
    return os.path.join(WORK, name)


def median_ms(work, runs=5):
    work()
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        work()
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times)


def process_ms(command):
    return median_ms(lambda: subprocess.run(command, check=True, stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL, cwd=WORK))


def ours(*args):
    out = subprocess.run([QZBENCH, *args], check=True, capture_output=True, text=True).stdout
    return float(out.split()[1])


# A photo-like picture: smooth gradients with noise, many colours.
noise = Image.effect_noise((SIDE, SIDE), 40).convert("L")
base = Image.merge("RGB", [Image.linear_gradient("L").resize((SIDE, SIDE)),
                           Image.radial_gradient("L").resize((SIDE, SIDE)), noise])
base.save(path("full.ppm"))
mapped = base.quantize(256)

CASES = [  # format, compression, mode, Pillow's format and options
    ("BMP", "NONE", "rgb", "BMP", {}), ("BMP", "RLE", "map", None, {}),
    ("GIF", "-", "map", "GIF", {}), ("TGA", "RLE", "rgb", "TGA", {"compression": "tga_rle"}),
    ("PCX", "RLE", "rgb", "PCX", {}), ("SGI", "RLE", "rgb", "SGI", {}),
    ("RAS", "RLE", "rgb", None, {}), ("PNM", "NONE", "rgb", "PPM", {}),
    ("PNM", "ASCII", "rgb", None, {}),
    ("PNG", "-", "rgb", "PNG", {}), ("JPEG", "-", "rgb", "JPEG", {"quality": 75}),
    ("TIFF", "NONE", "rgb", "TIFF", {"compression": "raw"}),
    ("TIFF", "LZW", "rgb", "TIFF", {"compression": "tiff_lzw"}),
    ("TIFF", "DEFLATE", "rgb", "TIFF", {"compression": "tiff_deflate"}),
    ("TIFF", "RLE", "rgb", "TIFF", {"compression": "packbits"}),
    ("TIFF", "JPEG", "rgb", "TIFF", {"compression": "jpeg", "quality": 75}),
]
# ImageMagick's names of the same compressions (its JPEG quality is set to the libraries' 75).
IM_OPTIONS = {("PNG", "-"): [], ("JPEG", "-"): ["-quality", "75"], ("TIFF", "NONE"): ["-compress", "None"],
              ("TIFF", "LZW"): ["-compress", "LZW"], ("TIFF", "DEFLATE"): ["-compress", "Zip"],
              ("TIFF", "RLE"): ["-compress", "RLE"], ("TIFF", "JPEG"): ["-compress", "JPEG", "-quality", "75"]}
def paired(mine, peer):
    """Medians of our and the peer's figures over the rounds, and the median of their ratios."""
    a, b = [], []
    for _ in range(ROUNDS):
        a.append(mine())
        b.append(peer())
    ratios = [x / y for x, y in zip(a, b) if y == y]
    return (statistics.median(a), statistics.median(b),
            statistics.median(ratios) if ratios else float("nan"))


def nothing():
    return float("nan")


print("%-10s %-6s %-4s %8s %8s %6s %8s %8s %6s" % ("format", "compr", "mode", "dec ms", "Pillow",
                                                 "ratio", "enc ms", "Pillow", "ratio"))
for fmt, compression, mode, pillow, options in CASES:
    name = "x-%s-%s.%s" % (fmt, compression, fmt.lower())
    subprocess.run([QZPEER, "write", path("full.ppm"), path(name), fmt, compression, mode], check=True)
    source = mapped if mode == "map" else base
    pdec = penc = nothing
    if pillow:
        try:
            Image.open(path(name)).load()
            pdec = lambda: median_ms(lambda: Image.open(path(name)).load())
        except Exception:
            pass
        penc = lambda: median_ms(lambda: source.save(io.BytesIO(), pillow, **options))
    dec = paired(lambda: ours("decode", path(name)), pdec)
    enc = paired(lambda: ours("encode", path("full.ppm"), fmt, compression, mode), penc)
    print("%-10s %-6s %-4s %8.1f %8.1f %6.2f %8.1f %8.1f %6.2f" % (fmt, compression, mode, *dec, *enc))

# Whole processes on the same files: load to a PPM, and save from the PPM.
print("\n%-10s %-6s %9s %9s %6s %9s %9s %6s" % ("format", "compr", "load ours", "convert", "ratio",
                                               "save ours", "convert", "ratio"))
for fmt, compression, mode, pillow, options in CASES:
    if (fmt, compression) not in IM_OPTIONS:
        continue
    name = "x-%s-%s.%s" % (fmt, compression, fmt.lower())
    load = paired(lambda: process_ms([QZPEER, "read", path(name)]),
                  lambda: process_ms(["convert-im6.q16", path(name), "ppm:-"]))
    save = paired(lambda: process_ms([QZPEER, "write", path("full.ppm"), path("o-" + name), fmt,
                                      compression, mode]),
                  lambda: process_ms(["convert-im6.q16", path("full.ppm"),
                                      *IM_OPTIONS[(fmt, compression)], path("im-" + name)]))
    print("%-10s %-6s %9.1f %9.1f %6.2f %9.1f %9.1f %6.2f" % (fmt, compression, *load, *save))

# The whole road of zop.LoadImage: a 24-bit BMP reduced to 256 colours with dithering.
base.save(path("photo.bmp"))
q = ours("quantize", path("photo.bmp"))
pq = median_ms(lambda: base.quantize(256, Image.Quantize.MEDIANCUT, dither=Image.Dither.FLOYDSTEINBERG))
print("\nreduction to 256 colours alone: ours %.1f ms, Pillow median cut %.1f ms" % (q, pq))
load = process_ms([ZOPKUV5, "-e", "zop.LoadImage('photo.bmp')"])
start = process_ms([ZOPKUV5, "-e", "local x = 1"])
im = process_ms(["convert-im6.q16", "photo.bmp", "-colors", "256", "-dither", "FloydSteinberg",
                 "gif:/dev/null"])
pil = process_ms(["/usr/bin/python3", "-c",
                  "from PIL import Image; Image.open('photo.bmp').convert('RGB').quantize(256, "
                  "Image.Quantize.MEDIANCUT, dither=Image.Dither.FLOYDSTEINBERG)"])
pstart = process_ms(["/usr/bin/python3", "-c", "from PIL import Image"])
print("zop.LoadImage road (processes): ours %.1f ms (start-up %.1f), convert %.1f ms, "
      "Pillow %.1f ms (start-up %.1f)" % (load, start, im, pil, pstart))
shutil.rmtree(WORK)
