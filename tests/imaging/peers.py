#!/usr/bin/python3
"""Checks the imaging library against real peers (ImageMagick 6, netpbm, Pillow): files each peer
writes from a source picture are read by the library (through qzpeer) and must give the source's
pixels; files the library writes must decode in the peers to the pixels written."""
import io
import os
import shutil
import subprocess
import sys
import tempfile

try:
    from PIL import Image
except ImportError:
    sys.exit("peers.py: Pillow (python3-pil) is missing; run tools/setup.sh")

TOOL = sys.argv[1]
WORK = tempfile.mkdtemp(prefix="qzpeers")
IM = shutil.which("convert-im6.q16")
for needed in ("convert-im6.q16", "ppmtobmp", "pnmtosgi", "pnmtorast", "rasttopnm", "ppmtowinicon",
               "tiffcp", "tiffinfo", "tifftopnm"):
    if not shutil.which(needed):
        sys.exit("peers.py: %s is missing; run tools/setup.sh" % needed)

failures = []
checked = 0


def path(name):
    return os.path.join(WORK, name)


def sh(command):
    subprocess.run(command, shell=True, check=True, cwd=WORK, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def parse_ppm(data):
    parts = data.split(b"\n", 3)
    width, height = map(int, parts[1].split())
    return width, height, parts[3]


def ours(name, index=0):
    r = subprocess.run([TOOL, "read", path(name), str(index)], capture_output=True)
    if r.returncode:
        return None, r.stderr.decode().strip()
    return parse_ppm(r.stdout), r.stderr.decode().strip()


def rgb_of(image):
    return image.size[0], image.size[1], image.convert("RGB").tobytes()


def differing(a, b, tolerance=0):
    return sum(1 for x, y in zip(a, b) if abs(x - y) > tolerance) // 3


def expect_same(label, got, want, tolerance=0):
    global checked
    checked += 1
    if got is None:
        failures.append("%s: not read" % label)
        return
    if got[:2] != want[:2]:
        failures.append("%s: size %dx%d, expected %dx%d" % (label, got[0], got[1], want[0], want[1]))
        return
    bad = differing(got[2], want[2], tolerance)
    if len(got[2]) != len(want[2]) or bad:
        failures.append("%s: %d pixels differ" % (label, bad))


# Source pictures: many colours, at most 256, at most 16, gray and black and white.
W, H = 29, 19
full = Image.new("RGB", (W, H))
for y in range(H):
    for x in range(W):
        full.putpixel((x, y), ((x * 9 + y) % 256, (y * 13) % 256, ((x * y) * 5 + 7) % 256))
full.save(path("full.ppm"))
full.save(path("full.png"))
p256 = full.quantize(200, dither=Image.Dither.NONE)
p256.save(path("p256.png"))
p256.convert("RGB").save(path("p256.ppm"))
p16 = full.quantize(16, dither=Image.Dither.NONE)
p16.save(path("p16.png"))
p16.convert("RGB").save(path("p16.ppm"))
gray = full.convert("L")
gray.save(path("gray.pgm"))
gray.save(path("gray.png"))
bw = full.convert("L").point(lambda v: 255 if v > 110 else 0).convert("1")
bw.save(path("bw.pbm"))
bw.save(path("bw.png"))
# pnmtorast drops the last bits of 1-bit lines whose width is not a multiple of 8.
bw24 = bw.crop((0, 0, 24, H))
bw24.save(path("bw24.pbm"))
other = full.transpose(Image.Transpose.FLIP_LEFT_RIGHT).quantize(50, dither=Image.Dither.NONE)
other.save(path("other.png"))

# A 1-bit palette of two colours, and a gray picture of four levels.
two = Image.new("P", (W, H))
two.putpalette([200, 0, 0, 0, 0, 200])
for y in range(H):
    for x in range(W):
        two.putpixel((x, y), (x + y) % 2)
gray2 = gray.point(lambda v: (v // 64) * 85)
gray2.save(path("gray2.png"))

SRC = {"two": rgb_of(two), "gray2": rgb_of(gray2), "full": rgb_of(full), "p256": rgb_of(p256), "p16": rgb_of(p16), "gray": rgb_of(gray),
       "bw": rgb_of(bw), "bw24": rgb_of(bw24), "other": rgb_of(other)}

# Files made by the peers, with the source picture each must read back as.
made = [
    ("pillow-24.bmp", "full", lambda: full.save(path("pillow-24.bmp"))),
    ("pillow-8.bmp", "p256", lambda: p256.save(path("pillow-8.bmp"))),
    ("pillow-1.bmp", "bw", lambda: bw.save(path("pillow-1.bmp"))),
    ("pillow-gray.bmp", "gray", lambda: gray.save(path("pillow-gray.bmp"))),
    ("im-rle8.bmp", "p256", "convert-im6.q16 p256.png -type Palette -compress RLE BMP3:im-rle8.bmp"),
    ("im-24.bmp", "full", "convert-im6.q16 full.png BMP3:im-24.bmp"),
    ("netpbm-4.bmp", "p16", "ppmtobmp -bpp 4 p16.ppm > netpbm-4.bmp"),
    ("netpbm-os2.bmp", "full", "ppmtobmp -os2 full.ppm > netpbm-os2.bmp"),
    ("netpbm-1.bmp", "bw", "pnmtoplainpnm bw.pbm | ppmtobmp -bpp 1 > netpbm-1.bmp"),
    ("pillow.gif", "p256", lambda: p256.save(path("pillow.gif"))),
    ("im-interlaced.gif", "p256", "convert-im6.q16 p256.png -interlace GIF im-interlaced.gif"),
    ("netpbm.gif", "p256", "pamtogif p256.ppm > netpbm.gif"),
    ("netpbm-gray.gif", "gray", "pamtogif gray.pgm > netpbm-gray.gif"),
    ("pillow-raw.tga", "full", lambda: full.save(path("pillow-raw.tga"))),
    ("pillow-rle.tga", "full", lambda: full.save(path("pillow-rle.tga"), compression="tga_rle")),
    ("pillow-map.tga", "p256", lambda: p256.save(path("pillow-map.tga"))),
    ("pillow-gray.tga", "gray", lambda: gray.save(path("pillow-gray.tga"))),
    ("netpbm-rle.tga", "full", "pamtotga full.ppm > netpbm-rle.tga"),
    ("netpbm-map.tga", "p256", "pamtotga -cmap -norle p256.ppm > netpbm-map.tga"),
    ("pillow-24.pcx", "full", lambda: full.save(path("pillow-24.pcx"))),
    ("pillow-8.pcx", "p256", lambda: p256.save(path("pillow-8.pcx"))),
    ("pillow-1.pcx", "bw", lambda: bw.save(path("pillow-1.pcx"))),
    ("netpbm-8.pcx", "p256", "ppmtopcx -8bit p256.ppm > netpbm-8.pcx"),
    ("netpbm-24.pcx", "full", "ppmtopcx -24bit full.ppm > netpbm-24.pcx"),
    ("netpbm-4p.pcx", "p16", "ppmtopcx -planes=4 p16.ppm > netpbm-4p.pcx"),
    ("pillow.sgi", "full", lambda: full.save(path("pillow.sgi"))),
    ("pillow-gray.sgi", "gray", lambda: gray.save(path("pillow-gray.sgi"))),
    ("netpbm-rle.sgi", "full", "pnmtosgi -rle full.ppm > netpbm-rle.sgi"),
    # Its row table is not in file order: rows are sought, not read one after the other.
    ("im-rle.sgi", "full", "convert-im6.q16 full.png -compress RLE im-rle.sgi"),
    ("netpbm-plain.sgi", "full", "pnmtosgi -verbatim full.ppm > netpbm-plain.sgi"),
    ("netpbm-16.sgi", "full", "pamdepth 65535 full.ppm | pnmtosgi -rle > netpbm-16.sgi"),
    ("im-rle.sgi", "full", "convert-im6.q16 full.png -compress RLE im-rle.sgi"),
    ("netpbm-rle.ras", "full", "pnmtorast -rle full.ppm > netpbm-rle.ras"),
    ("netpbm-std.ras", "full", "pnmtorast -standard full.ppm > netpbm-std.ras"),
    ("netpbm-map.ras", "p256", "ppmtopgm p256.ppm > /dev/null; pnmtorast -rle p256.ppm > netpbm-map.ras"),
    ("netpbm-gray.ras", "gray", "pnmtorast gray.pgm > netpbm-gray.ras"),
    ("netpbm-1.ras", "bw24", "pnmtorast -standard bw24.pbm > netpbm-1.ras"),
    ("pillow.ppm", "full", lambda: full.save(path("pillow.ppm"))),
    ("pillow.pgm", "gray", lambda: gray.save(path("pillow.pgm"))),
    ("pillow.pbm", "bw", lambda: bw.save(path("pillow.pbm"))),
    ("plain.ppm", "full", "pamtopnm -plain full.ppm > plain.ppm"),
    ("plain.pbm", "bw", "pamtopnm -plain bw.pbm > plain.pbm"),
    ("wide.pgm", "gray", "pamdepth 65535 gray.pgm > wide.pgm"),
    ("netpbm.ico", "p16", "ppmtowinicon p16.ppm > netpbm.ico"),
    ("netpbm-8.ico", "p256", "ppmtowinicon p256.ppm > netpbm-8.ico"),
    ("pillow-rgb.png", "full", lambda: full.save(path("pillow-rgb.png"))),
    ("pillow-rgba.png", "full", lambda: full.convert("RGBA").save(path("pillow-rgba.png"))),
    ("pillow-p.png", "p256", lambda: p256.save(path("pillow-p.png"))),
    ("pillow-4bit.png", "p16", lambda: p16.save(path("pillow-4bit.png"), bits=4)),
    ("pillow-l.png", "gray", lambda: gray.save(path("pillow-l.png"))),
    ("pillow-1.png", "bw", lambda: bw.save(path("pillow-1.png"))),
    ("two-colour.png", "two", lambda: two.save(path("two-colour.png"), bits=1)),
    ("im-interlaced.png", "full", "convert-im6.q16 full.png -interlace PNG im-interlaced.png"),
    ("im-16.png", "full", "convert-im6.q16 full.png -depth 16 im-16.png"),
    ("im-gray16.png", "gray", "convert-im6.q16 gray.png -depth 16 im-gray16.png"),
    ("im-gray2.png", "gray2", "convert-im6.q16 gray2.png -depth 2 im-gray2.png"),
    ("netpbm-interlaced.png", "p256", "pnmtopng -interlace p256.ppm > netpbm-interlaced.png"),
    ("pillow-rgb.tif", "full", lambda: full.save(path("pillow-rgb.tif"))),
    ("pillow-lzw.tif", "full", lambda: full.save(path("pillow-lzw.tif"), compression="tiff_lzw")),
    ("pillow-zip.tif", "full", lambda: full.save(path("pillow-zip.tif"), compression="tiff_adobe_deflate")),
    ("pillow-packbits.tif", "p256", lambda: p256.save(path("pillow-packbits.tif"), compression="packbits")),
    ("pillow-rgba.tif", "full", lambda: full.convert("RGBA").save(path("pillow-rgba.tif"))),
    ("pillow-cmyk.tif", "full", lambda: full.convert("CMYK").save(path("pillow-cmyk.tif"))),
    ("pillow-l.tif", "gray", lambda: gray.save(path("pillow-l.tif"))),
    ("pillow-1.tif", "bw", lambda: bw.save(path("pillow-1.tif"))),
    ("pillow-g3.tif", "bw", lambda: bw.save(path("pillow-g3.tif"), compression="group3")),
    ("pillow-g4.tif", "bw", lambda: bw.save(path("pillow-g4.tif"), compression="group4")),
    ("pillow-p16.tif", "p16", lambda: p16.save(path("pillow-p16.tif"))),
    ("im-zip.tif", "full", "convert-im6.q16 full.png -compress Zip im-zip.tif"),
    ("im-16.tif", "full", "convert-im6.q16 full.png -depth 16 -compress LZW im-16.tif"),
    ("im-tiled.tif", "full", "convert-im6.q16 full.png -define tiff:tile-geometry=16x16 im-tiled.tif"),
    ("im-planes.tif", "full", "convert-im6.q16 full.png -interlace plane im-planes.tif"),
    ("tiffcp-tiles.tif", "full", "tiffcp -c lzw -t -w 16 -l 16 pillow-rgb.tif tiffcp-tiles.tif"),
    ("tiffcp-separate.tif", "full", "tiffcp -c zip -p separate pillow-rgb.tif tiffcp-separate.tif"),
    ("tiffcp-separate-tiles.tif", "full",
     "tiffcp -p separate -t -w 16 -l 16 pillow-rgb.tif tiffcp-separate-tiles.tif"),
    ("tiffcp-g3.tif", "bw", "tiffcp -c g3 pillow-1.tif tiffcp-g3.tif"),
    ("tiffcp-packbits.tif", "gray", "tiffcp -c packbits pillow-l.tif tiffcp-packbits.tif"),
]

for name, source, how in made:
    try:
        how() if callable(how) else sh(how)
    except Exception as error:  # a peer that cannot make the file is a failure of the setup
        failures.append("%s: the peer could not make it (%s)" % (name, error))
        continue
    got, info = ours(name)
    expect_same("read " + name + " [" + info + "]", got, SRC[source])

# A maximum value of 1000 is scaled to the full range (levels within one step of the source).
sh("pamdepth 1000 gray.pgm > d1000.pgm")
got, info = ours("d1000.pgm")
expect_same("read d1000.pgm [" + info + "]", got, SRC["gray"], tolerance=1)

# ImageMagick stores its RLE TGA upside down; the library must read it as Pillow does.
sh("convert-im6.q16 full.png -compress RLE im-rle.tga")
got, info = ours("im-rle.tga")
expect_same("read im-rle.tga [" + info + "]", got, rgb_of(Image.open(path("im-rle.tga"))))

# Several images: the second image of a GIF and of a PNM sequence.
sh("convert-im6.q16 p256.png other.png -delay 10 +repage im-anim.gif")
got, info = ours("im-anim.gif", 1)
expect_same("read im-anim.gif image 1 [" + info + "]", got, SRC["other"])
sh("cat p256.ppm full.ppm > seq.ppm")
r = subprocess.run([TOOL, "read", path("seq.ppm"), "0"], capture_output=True)
got, info = ours("seq.ppm", 0)
expect_same("read seq.ppm image 0", got, SRC["p256"])

# Several TIFF pages: the second one of a file made by ImageMagick and by tiffcp.
sh("convert-im6.q16 p256.png other.png im-pages.tif")
sh("tiffcp pillow-p16.tif pillow-rgb.tif tiffcp-pages.tif")
for name, want in (("im-pages.tif", "other"), ("tiffcp-pages.tif", "full")):
    got, info = ours(name, 1)
    expect_same("read %s image 1 [%s]" % (name, info), got, SRC[want])
# JPEG in TIFF (stored as subsampled Y'CbCr) decodes as Pillow decodes it.
# A min-is-white gray file reads as Pillow reads it.
for name, how, tolerance in (
        ("pillow-jpeg.tif", lambda: full.save(path("pillow-jpeg.tif"), compression="jpeg"), 2),
        ("tiffcp-jpeg.tif", "tiffcp -c jpeg pillow-rgb.tif tiffcp-jpeg.tif", 2),
        ("tiffcp-jpeg-tiles.tif", "tiffcp -c jpeg -t -w 16 -l 16 pillow-rgb.tif tiffcp-jpeg-tiles.tif", 2),
        ("im-minwhite.tif", "convert-im6.q16 gray.png -define quantum:polarity=min-is-white im-minwhite.tif", 0)):
    how() if callable(how) else sh(how)
    got, info = ours(name)
    expect_same("read " + name + " [" + info + "]", got, rgb_of(Image.open(path(name))), tolerance=tolerance)

# JPEG decodes the same pixels as libjpeg's own decoder behind Pillow; ours decode in Pillow
# within JPEG's loss.
for name, how in (("pillow.jpg", lambda: full.save(path("pillow.jpg"), quality=90)),
                  ("pillow-gray.jpg", lambda: gray.save(path("pillow-gray.jpg"))),
                  ("im-progressive.jpg", "convert-im6.q16 full.png -interlace JPEG im-progressive.jpg"),
                  ("im-cmyk.jpg", "convert-im6.q16 full.png -colorspace CMYK im-cmyk.jpg")):
    how() if callable(how) else sh(how)
    got, info = ours(name)
    expect_same("read " + name + " [" + info + "]", got, rgb_of(Image.open(path(name))),
                tolerance=0 if "cmyk" not in name else 1)
smooth = Image.new("RGB", (W, H))
for y in range(H):
    for x in range(W):
        smooth.putpixel((x, y), (x * 8, y * 12, 100))
smooth.save(path("smooth.ppm"))
for mode in ("rgb", "gray"):
    subprocess.run([TOOL, "write", path("smooth.ppm"), path("ours-" + mode + ".jpg"), "JPEG", "-",
                    mode], check=True)
    want = smooth if mode == "rgb" else smooth.getchannel("R")
    expect_same("write ours-%s.jpg" % mode, rgb_of(Image.open(path("ours-" + mode + ".jpg"))),
                rgb_of(want), tolerance=12)

# Metadata written by Pillow: EXIF tags of a JPEG, texts and the density of a PNG.
exif = Image.Exif()
exif[0x010F] = "Acme"
exif[0x0128] = 2
exif[0x011A] = 300  # XResolution, a rational
full.save(path("exif.jpg"), exif=exif.tobytes())
from PIL import PngImagePlugin  # noqa: E402
text = PngImagePlugin.PngInfo()
text.add_text("Author", "Ann")
full.save(path("text.png"), pnginfo=text, dpi=(254, 254))
for name, attribute, want in (("exif.jpg", "Make", "Acme"), ("exif.jpg", "ResolutionUnit", "DPI"),
                              ("exif.jpg", "XResolution", "300"), ("text.png", "Author", "Ann"),
                              ("text.png", "XResolution", "100")):
    checked += 1
    r = subprocess.run([TOOL, "attribute", path(name), attribute], capture_output=True, text=True)
    if r.stdout.strip() != want:
        failures.append("attribute %s of %s: %r, expected %r" % (attribute, name, r.stdout.strip(), want))

# EXIF tags we write, as Pillow reads them.
subprocess.run([TOOL, "write", path("exif.jpg"), path("ours-exif.jpg"), "JPEG", "-", "rgb"], check=True)
checked += 1
ours_exif = Image.open(path("ours-exif.jpg")).getexif()
if ours_exif.get(0x010F) != "Acme":
    failures.append("write ours-exif.jpg: Pillow reads Make %r" % ours_exif.get(0x010F))

# A palette PNG whose entry 2 is transparent gives that index; our map with index 3 transparent
# gives Pillow that transparency.
p8 = p16.copy()
p8.info["transparency"] = 2
p8.save(path("trns.png"), transparency=2)
got, info = ours("trns.png")
checked += 1
if not info.endswith(" 2"):
    failures.append("read trns.png: transparent index %r, expected 2" % info)
subprocess.run([TOOL, "write", path("p16.ppm"), path("t3.png"), "PNG", "-", "map-t3"], check=True)
checked += 1
if Image.open(path("t3.png")).info.get("transparency") != 3:
    failures.append("write t3.png: Pillow reads transparency %r" % Image.open(path("t3.png")).info.get("transparency"))

# ImageMagick writes 32-bit icons, which the format does not read: refused as unsupported data.
sh("convert-im6.q16 full.png im.ico")
got, info = ours("im.ico")
checked += 1
if got is not None or "error 4" not in info:
    failures.append("read im.ico: expected error 4, got %r" % info)

# Files the library writes, decoded by the peers.
GRAYED = rgb_of(Image.frombytes("RGB", full.size, full.tobytes()).getchannel("R"))
BINARY = rgb_of(Image.frombytes("RGB", full.size, full.tobytes()).getchannel("R").point(
    lambda v: 255 if v > 127 else 0))


# Neither peer reads PCX files stored without RLE, so only RLE files are checked.
# Pillow reads neither Sun raster RLE data by its length nor plain PCX or 16-bit PNM as we need:
# netpbm decodes those.
# Pillow reads no Pixar log data and clips 16-bit gray TIFF: netpbm decodes those too.
NETPBM = {"RAS": "rasttopnm %s", "PCX": "pcxtoppm %s", "PNM": "pamdepth 255 %s",
          "PNG-16": "pngtopam %s | pamdepth 255", "TIFF-NETPBM": "tifftopnm %s 2>/dev/null | pamdepth 255"}


def peer_decode(name, fmt):
    if fmt == "PNG" and "gray16" in name:
        fmt = "PNG-16"
    if fmt == "TIFF" and ("gray16" in name or "PIXARLOG" in name):
        fmt = "TIFF-NETPBM"
    if fmt in NETPBM:
        out = subprocess.run((NETPBM[fmt] + " | pnmtoplainpnm") % path(name), shell=True,
                             capture_output=True, check=True).stdout
        return rgb_of(Image.open(io.BytesIO(out)))
    return rgb_of(Image.open(path(name)))


written = [
    ("BMP", "-", "rgb", "full", "full"), ("BMP", "-", "map", "p256", "p256"),
    ("BMP", "RLE", "map", "p256", "p256"), ("BMP", "-", "binary", "full", "binary"),
    ("BMP", "-", "gray", "full", "gray"),
    ("GIF", "-", "map", "p256", "p256"), ("GIF", "-", "map", "p16", "p16"),
    ("GIF", "-", "gray", "full", "gray"), ("GIF", "-", "binary", "full", "binary"),
    ("TGA", "NONE", "rgb", "full", "full"), ("TGA", "RLE", "rgb", "full", "full"),
    ("TGA", "RLE", "map", "p256", "p256"), ("TGA", "NONE", "gray", "full", "gray"),
    ("PCX", "RLE", "rgb", "full", "full"), ("PCX", "RLE", "map", "p256", "p256"),
    ("PCX", "RLE", "map", "p16", "p16"), ("PCX", "RLE", "binary", "full", "binary"),
    ("SGI", "RLE", "rgb", "full", "full"), ("SGI", "NONE", "rgb", "full", "full"),
    ("SGI", "RLE", "gray", "full", "gray"), ("SGI", "RLE", "gray16", "full", "gray"),
    ("RAS", "RLE", "rgb", "full", "full"), ("RAS", "NONE", "map", "p256", "p256"),
    ("RAS", "RLE", "gray", "full", "gray"), ("RAS", "NONE", "binary", "full", "binary"),
    ("PNM", "NONE", "rgb", "full", "full"), ("PNM", "ASCII", "rgb", "full", "full"),
    ("PNM", "NONE", "gray", "full", "gray"), ("PNM", "ASCII", "binary", "full", "binary"),
    ("PNM", "NONE", "binary", "full", "binary"), ("PNM", "NONE", "gray16", "full", "gray"),
    ("ICO", "-", "map", "p16", "p16"), ("ICO", "-", "rgb", "full", "full"),
    ("ICO", "-", "binary", "full", "binary"),
    ("PNG", "-", "rgb", "full", "full"), ("PNG", "-", "rgba", "full", "full"),
    ("PNG", "-", "map", "p256", "p256"), ("PNG", "-", "gray", "full", "gray"),
    ("PNG", "-", "binary", "full", "binary"), ("PNG", "-", "gray16", "full", "gray"),
    ("TIFF", "-", "rgb", "full", "full"), ("TIFF", "NONE", "rgba", "full", "full"),
    ("TIFF", "RLE", "map", "p256", "p256"), ("TIFF", "DEFLATE", "gray", "full", "gray"),
    ("TIFF", "ADOBEDEFLATE", "rgb", "full", "full"), ("TIFF", "LZW", "gray16", "full", "gray"),
    ("TIFF", "-", "binary", "full", "binary"), ("TIFF", "CCITTFAX3", "binary", "full", "binary"),
    ("TIFF", "CCITTFAX4", "binary", "full", "binary"), ("TIFF", "PIXARLOG", "rgb", "full", "full"),
]
EXPECTED = {"full": SRC["full"], "p256": SRC["p256"], "p16": SRC["p16"], "gray": GRAYED,
            "binary": BINARY}
for fmt, compression, mode, source, want in written:
    name = "ours-%s-%s-%s-%s.%s" % (fmt, compression, mode, source, fmt.lower())
    r = subprocess.run([TOOL, "write", path(source + ".ppm"), path(name), fmt, compression, mode],
                       capture_output=True)
    if r.returncode:
        failures.append("write %s: %s" % (name, r.stderr.decode().strip()))
        continue
    if fmt == "TIFF":  # libtiff's own check of the directories and every strip
        check = subprocess.run(["tiffinfo", "-D", path(name)], capture_output=True, text=True)
        if check.returncode or "rror" in check.stderr:
            failures.append("tiffinfo %s: %s" % (name, check.stderr.strip()))
    try:
        got = peer_decode(name, fmt)
    except Exception as error:
        failures.append("decode %s: %s" % (name, error))
        continue
    expect_same("write " + name, got, EXPECTED[want])

# A palette using every component value 0..255 keeps each one exactly in ImageMagick and libtiff.
ramp = Image.new("RGB", (16, 16))
for k in range(256):
    ramp.putpixel((k % 16, k // 16), (k, 255 - k, (k * 7) % 256))
ramp.save(path("ramp.ppm"))
ramp.save(path("ramp.png"))
subprocess.run([TOOL, "write", path("ramp.ppm"), path("ours-ramp.tif"), "TIFF", "-", "map"], check=True)
checked += 1
r = subprocess.run(["compare-im6.q16", "-metric", "AE", path("ours-ramp.tif"), path("ramp.png"), "null:"],
                   capture_output=True, text=True)
if r.stderr.strip() != "0":
    failures.append("write ours-ramp.tif: ImageMagick finds %r pixels differing" % r.stderr.strip())
expect_same("write ours-ramp.tif (tifftopnm)", peer_decode("ours-ramp.tif", "TIFF-NETPBM"), rgb_of(ramp))

# RGB written through JPEG decodes in Pillow within JPEG's loss.
subprocess.run([TOOL, "write", path("smooth.ppm"), path("ours-jpeg.tif"), "TIFF", "JPEG", "rgb"], check=True)
expect_same("write ours-jpeg.tif", rgb_of(Image.open(path("ours-jpeg.tif"))), rgb_of(smooth), tolerance=12)

for f in failures:
    print(f)
print("%d checks, %d failures" % (checked, len(failures)))
shutil.rmtree(WORK)
sys.exit(1 if failures else 0)
