// Device-independent bitmaps: decoding (1, 4, 8, 16, 24, 32 bits; bottom-up or top-down;
// 4-byte rows) into surfaces, encoding surfaces back (GetDIBits), and the DIB entry points.
#include "blit.h"

#include <algorithm>
#include <cstring>

using namespace gdi;

namespace {

// Converts between packed DIB bytes and Surface pixels held as 0xRRGGBB integers. Each decoding
// entry point first has read_format check the caller's header and fill a DibFormat, which
// decode_into needs to place rows and dib_pixel to turn bits into colours. SetDIBits decodes
// straight into the bitmap's surface, and CreateDIBitmap goes through it; StretchDIBits and
// SetDIBitsToDevice decode into a temporary 32-bit surface and hand that to blit. GetDIBits runs
// the other way with its own encoder. Rows are padded to 4 bytes, so 10 pixels at 24 bits take 32
// bytes.
int row_bytes(int w, int bpp) { return ((w * bpp + 31) / 32) * 4; }

// Usable only after read_format returned true. The masks serve 16 and 32 bits, the table 8 bits
// and below; 24-bit pixels need neither.
struct DibFormat {
  int w = 0, h = 0;   // h > 0
  bool top_down = false;
  int bpp = 0;
  DWORD masks[3] = {0, 0, 0};
  std::vector<uint32_t> table;  // colour table as surface pixels
};

int shift_of(DWORD m) {
  int s = 0;
  while (m && !(m & 1)) {
    m >>= 1;
    s++;
  }
  return s;
}

// Stretches one masked channel to 0..255. With mask 0x03E0 the field has 5 bits, so 31 becomes 255
// and 16 becomes 16 * 255 / 31 = 131. A zero mask gives 0.
uint32_t scale(DWORD v, DWORD mask) {
  if (!mask) return 0;
  int s = shift_of(mask);
  DWORD m = mask >> s, x = (v & mask) >> s;
  return m ? (uint32_t)(x * 255 / m) : 0;
}

bool read_format(DC* dc, const BITMAPINFO* bmi, UINT usage, DibFormat* f) {
  if (!bmi) return false;
  const BITMAPINFOHEADER& h = bmi->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1) return false;
  f->w = h.biWidth;
  f->h = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  // Multiplied in 64 bits so that the product cannot wrap before the comparison; 8192 x 8192 is
  // just allowed.
  if ((int64_t)f->w * f->h > (1 << 26)) return false;
  f->top_down = h.biHeight < 0;
  f->bpp = h.biBitCount;
  const auto* after = reinterpret_cast<const BYTE*>(bmi) + h.biSize;
  switch (f->bpp) {
    case 1:
    case 4:
    case 8: {
      if (h.biCompression != BI_RGB) return false;
      // A zero biClrUsed means a full table, 16 entries at 4 bits; a count beyond what the depth
      // can index is cut to that size.
      unsigned n = h.biClrUsed ? std::min<unsigned>(h.biClrUsed, 1u << f->bpp) : 1u << f->bpp;
      for (unsigned i = 0; i < n; i++) {
        if (usage == DIB_PAL_COLORS) {
          WORD idx;
          // These entries are 16-bit indices into the DC's palette, not colours. Without a DC or
          // palette, or with an index past its end, black is still pushed so that later entries
          // keep their positions.
          std::memcpy(&idx, after + 2 * i, 2);
          auto pal = dc ? dc->st.palette : nullptr;
          uint32_t v = 0;
          if (pal && idx < pal->entries.size())
            v = ((uint32_t)pal->entries[idx].peRed << 16) | ((uint32_t)pal->entries[idx].peGreen << 8) |
                pal->entries[idx].peBlue;
          f->table.push_back(v);
        } else {
          RGBQUAD q;
          std::memcpy(&q, after + 4 * i, 4);
          f->table.push_back(((uint32_t)q.rgbRed << 16) | ((uint32_t)q.rgbGreen << 8) | q.rgbBlue);
        }
      }
      return true;
    }
    case 16:
    case 32:
      if (h.biCompression == BI_BITFIELDS) {
        std::memcpy(f->masks, after, sizeof f->masks);
      } else if (h.biCompression == BI_RGB) {
        if (f->bpp == 16) {
          f->masks[0] = 0x7C00;
          f->masks[1] = 0x03E0;
          f->masks[2] = 0x001F;
        } else {
          f->masks[0] = 0xFF0000;
          f->masks[1] = 0x00FF00;
          f->masks[2] = 0x0000FF;
        }
      } else {
        return false;
      }
      return true;
    case 24: return h.biCompression == BI_RGB;
    default: return false;
  }
}

uint32_t dib_pixel(const DibFormat& f, const BYTE* row, int x) {
  switch (f.bpp) {
    case 1:
    case 4:
    case 8: {
      int per = 8 / f.bpp;
      int byte = row[x / per];
      // The leftmost pixel sits in the highest bits: at 4 bits, x = 2 reads byte 1 with shift 4,
      // and x = 3 the same byte with shift 0.
      int shift = 8 - f.bpp * (x % per + 1);
      unsigned idx = (byte >> shift) & ((1u << f.bpp) - 1);
      // The table may be shorter than the depth allows, so an index past its end reads as black.
      return idx < f.table.size() ? f.table[idx] : 0;
    }
    case 16: {
      DWORD v = (DWORD)row[2 * x] | ((DWORD)row[2 * x + 1] << 8);
      return (scale(v, f.masks[0]) << 16) | (scale(v, f.masks[1]) << 8) | scale(v, f.masks[2]);
    }
    case 24: return ((uint32_t)row[3 * x + 2] << 16) | ((uint32_t)row[3 * x + 1] << 8) | row[3 * x];
    default: {
      DWORD v;
      std::memcpy(&v, row + 4 * x, 4);
      return (scale(v, f.masks[0]) << 16) | (scale(v, f.masks[1]) << 8) | scale(v, f.masks[2]);
    }
  }
}

// Decodes `lines` scanlines starting at DIB scanline `start` (counted from the bottom for
// bottom-up DIBs) into surface rows (top-down). Rows outside stay as they are.
void decode_into(const DibFormat& f, const void* bits, UINT start, UINT lines, Surface& s) {
  const BYTE* base = static_cast<const BYTE*>(bits);
  int rb = row_bytes(f.w, f.bpp);
  for (UINT k = 0; k < lines; k++) {
    // The buffer begins at scanline start, not at scanline 0: k steps through memory while line
    // gives the place in the image. For a bottom-up DIB of 10 rows with start 2, the first row in
    // memory lands on y = 7.
    UINT line = start + k;
    if (line >= (UINT)f.h) break;
    int y = f.top_down ? (int)line : f.h - 1 - (int)line;
    const BYTE* row = base + (size_t)k * rb;
    for (int x = 0; x < f.w && x < s.width; x++) {
      if (y >= s.height) continue;
      s.put(x, y, dib_pixel(f, row, x));  // a monochrome bitmap takes the nearer of black and white
    }
  }
}

}  // namespace

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* bih, DWORD init, const void* bits, const BITMAPINFO* bmi,
                       UINT usage) {
  auto dc = dc_of(hdc);
  if (!dc || !bih || bih->biWidth <= 0 || bih->biHeight == 0) return nullptr;
  int h = bih->biHeight < 0 ? -bih->biHeight : bih->biHeight;
  HBITMAP hb = CreateCompatibleBitmap(hdc, bih->biWidth, h);
  if (!hb) return nullptr;
  // The bitmap's size came from bih, but the layout of the bits is read from bmi.
  if ((init & CBM_INIT) && bits && bmi) SetDIBits(hdc, hb, 0, (UINT)h, bits, bmi, usage);
  return hb;
}

int SetDIBits(HDC hdc, HBITMAP hb, UINT start, UINT lines, const void* bits, const BITMAPINFO* bmi, UINT usage) {
  auto bm = lookup_as<Bitmap>((HGDIOBJ)hb, OBJ_BITMAP);
  // A null hdc is accepted here; DIB_PAL_COLORS entries then decode as black, as there is no
  // palette to look them up in.
  auto dc = hdc ? dc_of(hdc) : nullptr;
  DibFormat f;
  if (!bm || !bits || !read_format(dc.get(), bmi, usage, &f)) return 0;
  decode_into(f, bits, start, lines, *bm->surf);
  return (int)std::min<UINT>(lines, start < (UINT)f.h ? (UINT)f.h - start : 0);
}

int GetDIBits(HDC hdc, HBITMAP hb, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO bmi, UINT usage) {
  auto bm = lookup_as<Bitmap>((HGDIOBJ)hb, OBJ_BITMAP);
  if (!dc_of(hdc) || !bm || !bmi || bmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return 0;
  const Surface& s = *bm->surf;
  BITMAPINFOHEADER& h = bmi->bmiHeader;
  if (!bits && h.biBitCount == 0) {  // describe the bitmap
    h.biWidth = s.width;
    h.biHeight = s.height;
    h.biPlanes = 1;
    h.biBitCount = (WORD)s.bpp;
    h.biCompression = BI_RGB;
    h.biSizeImage = (DWORD)(row_bytes(s.width, s.bpp) * s.height);
    return s.height;
  }
  int bpp = h.biBitCount;
  if (bpp != 1 && bpp != 24 && bpp != 32) return 0;
  if (usage != DIB_RGB_COLORS) return 0;
  if (h.biCompression != BI_RGB) return 0;
  // The sign of the caller's biHeight chooses the row order and is kept when the header is
  // rewritten with the bitmap's real size.
  bool top_down = h.biHeight < 0;
  h.biWidth = s.width;
  h.biHeight = top_down ? -s.height : s.height;
  h.biPlanes = 1;
  h.biSizeImage = (DWORD)(row_bytes(s.width, bpp) * s.height);
  if (bpp == 1) {
    bmi->bmiColors[0] = RGBQUAD{0, 0, 0, 0};
    (&bmi->bmiColors[0])[1] = RGBQUAD{255, 255, 255, 0};
  }
  if (!bits) return s.height;
  auto* out = static_cast<BYTE*>(bits);
  int rb = row_bytes(s.width, bpp);
  int done = 0;
  for (UINT k = 0; k < lines; k++) {
    UINT line = start + k;
    if (line >= (UINT)s.height) break;
    int y = top_down ? (int)line : s.height - 1 - (int)line;
    BYTE* row = out + (size_t)k * rb;
    // Clearing first zeroes the row padding and the fourth byte of 32-bit pixels, and lets the
    // 1-bit case just OR in its white pixels.
    std::memset(row, 0, (size_t)rb);
    for (int x = 0; x < s.width; x++) {
      uint32_t v = s.get(x, y);
      if (bpp == 1) {
        if (Surface::to_mono(v)) row[x / 8] |= (BYTE)(0x80 >> (x % 8));
      } else {
        BYTE* p = row + (size_t)x * (bpp / 8);
        p[0] = v & 0xFF;
        p[1] = (v >> 8) & 0xFF;
        p[2] = (v >> 16) & 0xFF;
      }
    }
    done++;
  }
  return done;
}

int StretchDIBits(HDC hdc, int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs, const void* bits,
                  const BITMAPINFO* bmi, UINT usage, DWORD rop) {
  auto dc = dc_of(hdc);
  DibFormat f;
  if (!dc || !bits || !read_format(dc.get(), bmi, usage, &f)) return 0;
  Surface img(f.w, f.h, 32, 0);
  decode_into(f, bits, 0, (UINT)f.h, img);
  // Source y counts from the bottom row of a bottom-up DIB.
  int top = f.top_down ? ys : f.h - ys - hs;
  // For a bottom-up DIB of 100 rows, ys = 10 and hs = 20 give top = 100 - 10 - 20 = 70, counted
  // from the top of the decoded image.
  BlitSource src{&img, xs, top, ws, hs, 0xFFFFFF};
  if (hs < 0) src.y = f.top_down ? ys : f.h - ys;
  blit(*dc, dc->devx(xd), dc->devy(yd), wd, hd, &src, rop);
  return std::abs(hs);
}

int SetDIBitsToDevice(HDC hdc, int xd, int yd, DWORD w, DWORD h, int xs, int ys, UINT start, UINT lines,
                      const void* bits, const BITMAPINFO* bmi, UINT usage) {
  auto dc = dc_of(hdc);
  DibFormat f;
  if (!dc || !bits || !read_format(dc.get(), bmi, usage, &f)) return 0;
  Surface img(f.w, f.h, 32, 0);
  decode_into(f, bits, start, lines, img);
  int top = clamp_coord(f.top_down ? (long long)ys : (long long)f.h - ys - h);
  BlitSource src{&img, xs, top, (int)std::min<DWORD>(w, 1u << 27), (int)std::min<DWORD>(h, 1u << 27), 0xFFFFFF};
  // only the scanlines supplied are drawn
  int first = f.top_down ? (int)start : f.h - (int)(start + lines);
  int last = first + (int)lines;
  long long end = std::min<long long>((long long)top + h, last);
  for (long long sy = std::max(top, first); sy < end; sy++) {
    BlitSource row = src;
    row.y = (int)sy;
    row.h = 1;
    blit(*dc, dc->devx(xd), dc->devy(yd + (sy - top)), (int)std::min<DWORD>(w, 1u << 27), 1, &row, SRCCOPY);
  }
  return (int)lines;
}
