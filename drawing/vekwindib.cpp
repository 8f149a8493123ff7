// DIB routines of the GDI driver: bottom-up 8- and 24-bit device-independent bitmaps made from
// the library's planes (RGB, indexed, blended RGBA) and read back into planes.
#include <win32/kernel.h>

#include <cstdlib>
#include <cstring>

#include "vekwin.h"

namespace {

// Each DIB here is one memory block: a header, an optional 256-entry colour table, then the pixel
// rows. The caller sets width, height and indexed first, a create routine sizes and clears the
// block, and the encode, blend and decode routines then work on the bits. Rows are copied without
// flipping, so the first row of a plane becomes the bottom row of the picture. A block from
// vekwinDibCreate belongs to the DIB and is released by vekwinDibKill, while a cached one stays
// with whoever passed the buffer.
constexpr size_t kHeader = sizeof(BITMAPINFOHEADER);

// Bytes of header, colour table and bits; 0 when the size is not representable.
size_t dibBytes(const vekwinDib* dib) {
  // The width limit keeps the line size well inside an int.
  if (dib->width <= 0 || dib->height <= 0 || dib->width > (1 << 24)) return 0;
  size_t line = size_t(vekwinDibLineSize(dib->width, dib->indexed ? 8 : 24));
  size_t bits = line * size_t(dib->height);
  // Dividing back detects a product that wrapped where size_t is 32 bits. A 5 by 3 RGB image has
  // 16-byte lines, so 48 bytes of bits and 88 bytes with the header.
  if (bits / size_t(dib->height) != line || bits > (size_t(1) << 31)) return 0;
  return kHeader + (dib->indexed ? 256 * sizeof(RGBQUAD) : 0) + bits;
}

// Relies on width, height and indexed being set and on the block holding dibBytes bytes. It clears
// the header alone; the create routines have already zeroed the rest.
void describe(vekwinDib* dib, unsigned char* block) {
  dib->block = block;
  dib->info = reinterpret_cast<BITMAPINFO*>(block);
  dib->header = &dib->info->bmiHeader;
  // Without a colour table this address equals that of the bits, so colors must not be written for
  // a 24-bit DIB.
  dib->colors = reinterpret_cast<RGBQUAD*>(block + kHeader);
  dib->bits = block + kHeader + (dib->indexed ? 256 * sizeof(RGBQUAD) : 0);
  BITMAPINFOHEADER* h = dib->header;
  memset(h, 0, kHeader);
  h->biSize = 40;
  h->biWidth = dib->width;
  // A positive height marks the rows as bottom-up.
  h->biHeight = dib->height;
  h->biPlanes = 1;
  h->biBitCount = dib->indexed ? 8 : 24;
  h->biCompression = BI_RGB;
  h->biClrUsed = dib->indexed ? 256 : 0;
  h->biClrImportant = dib->indexed ? 256 : 0;
}

// Going through double avoids int overflow in j * num. The half rounds to nearest: 1 * 3 / 2 is
// 1.5 and gives 2.
int roundDiv(int j, int num, int den) { return int(double(j) * num / den + 0.5); }

// Alpha 255 yields the source and 0 the destination, both exactly. Source 200 over 100 at alpha
// 128 is (25600 + 12700) / 255, cut to 150.
unsigned char blend(int src, int alpha, int dst) {
  return static_cast<unsigned char>((src * alpha + dst * (255 - alpha)) / 255);
}

}  // namespace

int vekwinDibLineSize(int width, int bits) {
  // Rows are padded to a multiple of four bytes, as GDI expects. Five 24-bit pixels are 120 bits,
  // which round up to four 32-bit words, or 16 bytes.
  return int(((int64_t(width) * bits + 31) / 32) * 4);
}

// Takes red from bits 16 to 23, green from 8 to 15 and blue from the low byte, ignoring higher
// bits: 0x123456 gives red 0x12, green 0x34, blue 0x56.
RGBQUAD vekwinColorToQuad(vekColor color) {
  RGBQUAD q;
  q.rgbBlue = static_cast<BYTE>(color & 0xFF);
  q.rgbGreen = static_cast<BYTE>((color >> 8) & 0xFF);
  q.rgbRed = static_cast<BYTE>((color >> 16) & 0xFF);
  q.rgbReserved = 0;
  return q;
}

// On failure the DIB's pointers are left as they were. On success the caller owns the block and
// must hand it to vekwinDibKill.
bool vekwinDibCreate(vekwinDib* dib) {
  size_t n = dibBytes(dib);
  if (n == 0) return false;
  auto* block = static_cast<unsigned char*>(calloc(1, n));
  if (!block) return false;
  describe(dib, block);
  return true;
}

// The buffer grows when needed and is not shrunk, so repeated transfers reuse it. The DIB merely
// borrows it: killing that DIB would free the buffer under its owner. A later call may also move
// or clear the buffer, so use one cached DIB at a time.
bool vekwinDibCreateCached(vekwinDib* dib, unsigned char** buffer, size_t* buffer_size) {
  size_t n = dibBytes(dib);
  if (n == 0) return false;
  if (!*buffer || *buffer_size < n) {
    auto* grown = static_cast<unsigned char*>(realloc(*buffer, n));
    if (!grown) return false;  // the old buffer and its size stay
    *buffer = grown;
    *buffer_size = n;
  }
  // Clears what the previous image left, including row padding and colour entries the encoder does
  // not fill.
  memset(*buffer, 0, n);
  describe(dib, *buffer);
  return true;
}

void vekwinDibKill(vekwinDib* dib) {
  free(dib->block);
  // With the block null a second kill does nothing, and a DIB made by vekwinDibFromPacked, whose
  // block is null, leaves the packed memory alone. The other pointers are not reset and must not
  // be used after a kill.
  dib->block = nullptr;
}

// Copies the DIB-sized rectangle at (x, y) out of planes that are image_width wide. There are no
// bounds checks, so the rectangle must lie inside the planes.
void vekwinDibEncodeRgbRect(vekwinDib* dib, const unsigned char* r, const unsigned char* g,
                            const unsigned char* b, int x, int y, int image_width) {
  int line = vekwinDibLineSize(dib->width, 24);
  for (int i = 0; i < dib->height; i++) {
    unsigned char* row = dib->bits + size_t(i) * size_t(line);
    // With image_width 10, x 2 and y 3 the first source index is 32.
    size_t s = size_t(y + i) * size_t(image_width) + size_t(x);
    for (int j = 0; j < dib->width; j++, s++) {
      // DIB pixels are stored blue, green, red.
      row[3 * j] = b[s];
      row[3 * j + 1] = g[s];
      row[3 * j + 2] = r[s];
    }
  }
}

void vekwinDibEncodeMapRect(vekwinDib* dib, const unsigned char* index, const vekColor* colors,
                            int x, int y, int image_width) {
  int line = vekwinDibLineSize(dib->width, 8);
  // Tracks the highest index used, so the caller's colour table needs to reach no further than
  // that. Indices 0, 3 and 5 cause entries 0 to 5 to be read.
  int largest = 0;
  for (int i = 0; i < dib->height; i++) {
    unsigned char* row = dib->bits + size_t(i) * size_t(line);
    const unsigned char* src = index + size_t(y + i) * size_t(image_width) + size_t(x);
    for (int j = 0; j < dib->width; j++) {
      row[j] = src[j];
      if (src[j] > largest) largest = src[j];
    }
  }
  for (int k = 0; k <= largest; k++) dib->colors[k] = vekwinColorToQuad(colors[k]);
}

// Blends the w by h source rectangle over pixels the DIB already holds, so the background must be
// loaded first. When sizes differ the nearest source pixel is taken.
void vekwinDibBlendRgbaRect(vekwinDib* dib, const unsigned char* r, const unsigned char* g,
                            const unsigned char* b, const unsigned char* a, int image_width,
                            int x, int y, int w, int h) {
  int line = vekwinDibLineSize(dib->width, 24);
  bool same = w == dib->width && h == dib->height;
  for (int i = 0; i < dib->height; i++) {
    // A one-pixel axis maps to the source start.
    int si = same ? i : (dib->height > 1 ? roundDiv(i, h - 1, dib->height - 1) : 0);
    unsigned char* row = dib->bits + size_t(i) * size_t(line);
    for (int j = 0; j < dib->width; j++) {
      // First and last pixels map to first and last. Stretching 3 source pixels over 5 picks
      // columns 0, 1, 1, 2, 2.
      int sj = same ? j : (dib->width > 1 ? roundDiv(j, w - 1, dib->width - 1) : 0);
      size_t s = size_t(y + si) * size_t(image_width) + size_t(x + sj);
      int alpha = a[s];
      row[3 * j] = blend(b[s], alpha, row[3 * j]);
      row[3 * j + 1] = blend(g[s], alpha, row[3 * j + 1]);
      row[3 * j + 2] = blend(r[s], alpha, row[3 * j + 2]);
    }
  }
}

// Handles 16, 24 and 32 bits; at other depths the planes stay untouched. Each plane needs width
// times height bytes.
void vekwinDibDecodeRgb(const vekwinDib* dib, unsigned char* r, unsigned char* g, unsigned char* b) {
  const BITMAPINFOHEADER* h = dib->header;
  int bits = h->biBitCount, width = dib->width;
  int line = vekwinDibLineSize(width, bits);
  // Default masks for 16-bit pixels, five bits per channel; a bit-field DIB carries its own masks
  // right after the header.
  DWORD masks[3] = {0x7C00, 0x03E0, 0x001F};
  if (bits == 16 && h->biCompression == BI_BITFIELDS)
    memcpy(masks, reinterpret_cast<const unsigned char*>(h) + h->biSize, sizeof masks);
  int shifts[3] = {0, 0, 0};
  // Finds the lowest set bit of each mask. Testing the mask itself keeps an empty one from looping
  // forever.
  for (int k = 0; k < 3; k++)
    while (masks[k] && !((masks[k] >> shifts[k]) & 1)) shifts[k]++;
  for (int i = 0; i < dib->height; i++) {
    const unsigned char* row = dib->bits + size_t(i) * size_t(line);
    size_t d = size_t(i) * size_t(width);
    for (int j = 0; j < width; j++, d++) {
      if (bits == 24 || bits == 32) {
        const unsigned char* p = row + j * (bits / 8);
        r[d] = p[2];
        g[d] = p[1];
        b[d] = p[0];
      } else if (bits == 16) {
        unsigned v = row[2 * j] | (unsigned(row[2 * j + 1]) << 8);
        unsigned char* out[3] = {r + d, g + d, b + d};
        for (int k = 0; k < 3; k++) {
          // The shifted mask is the channel's largest value, used to scale to 0..255: with five
          // bits, 31 becomes 255 and 16 becomes 131.
          DWORD m = masks[k] >> shifts[k];
          *out[k] = m ? static_cast<unsigned char>(((v & masks[k]) >> shifts[k]) * 255 / m) : 0;
        }
      }
    }
  }
}

// Builds a packed DIB, with header, table and bits back to back, in movable global memory. The
// caller owns the returned handle; null means allocation or locking failed.
HGLOBAL vekwinDibToGlobal(const vekwinDib* dib) {
  const BITMAPINFOHEADER* h = dib->header;
  size_t colors = h->biClrUsed;
  if (!colors && h->biBitCount <= 8) colors = size_t(1) << h->biBitCount;
  // Three DWORD masks take the table's place and have the size of three RGBQUADs.
  if (h->biCompression == BI_BITFIELDS) colors = 3;
  size_t bits = size_t(vekwinDibLineSize(dib->width, h->biBitCount)) * size_t(dib->height);
  size_t table = colors * sizeof(RGBQUAD);
  HGLOBAL mem = GlobalAlloc(GHND, kHeader + table + bits);
  if (!mem) return nullptr;
  auto* p = static_cast<unsigned char*>(GlobalLock(mem));
  if (!p) {
    GlobalFree(mem);
    return nullptr;
  }
  memcpy(p, h, kHeader);
  memcpy(p + kHeader, dib->colors, table);
  memcpy(p + kHeader + table, dib->bits, bits);
  GlobalUnlock(mem);
  return mem;
}

// Sets the DIB to point into the packed memory without copying, so that memory must outlive it.
// Top-down images, which have a negative height, are refused.
bool vekwinDibFromPacked(vekwinDib* dib, void* packed) {
  if (!packed) return false;
  auto* p = static_cast<unsigned char*>(packed);
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(p);
  if (h->biSize < kHeader || h->biWidth <= 0 || h->biHeight <= 0) return false;
  size_t colors = h->biClrUsed;
  // A zero count means a full table for the depth: 2 entries at 1 bit, 256 at 8.
  if (!colors && h->biBitCount <= 8) colors = size_t(1) << h->biBitCount;
  if (h->biCompression == BI_BITFIELDS) colors = 3;
  dib->block = nullptr;
  dib->info = reinterpret_cast<BITMAPINFO*>(p);
  dib->header = h;
  dib->colors = reinterpret_cast<RGBQUAD*>(p + h->biSize);
  dib->bits = p + h->biSize + colors * sizeof(RGBQUAD);
  dib->width = h->biWidth;
  dib->height = h->biHeight;
  dib->indexed = h->biBitCount == 8;
  return true;
}

// The DIB's width serves as the stride, so the planes must be exactly as wide as the DIB.
void vekwinDibEncodeRgb(vekwinDib* dib, const unsigned char* r, const unsigned char* g,
                        const unsigned char* b) {
  vekwinDibEncodeRgbRect(dib, r, g, b, 0, 0, dib->width);
}

void vekwinDibEncodeMap(vekwinDib* dib, const unsigned char* index, const vekColor* colors) {
  vekwinDibEncodeMapRect(dib, index, colors, 0, 0, dib->width);
}

// Unlike the rectangle form, this steps by the ratio of the sizes, and the planes' stride is w.
void vekwinDibBlendRgba(vekwinDib* dib, const unsigned char* r, const unsigned char* g,
                        const unsigned char* b, const unsigned char* a, int w, int h) {
  int line = vekwinDibLineSize(dib->width, 24);
  for (int i = 0; i < dib->height; i++) {
    int si = int(i * (double(h) / dib->height) + 0.5);
    // Rounding can step past the end, hence the clamp. From 2 source pixels to 4, the columns come
    // out as 0, 1, 1 and 2, the last cut to 1.
    if (si >= h) si = h - 1;
    unsigned char* row = dib->bits + size_t(i) * size_t(line);
    for (int j = 0; j < dib->width; j++) {
      int sj = int(j * (double(w) / dib->width) + 0.5);
      if (sj >= w) sj = w - 1;
      size_t s = size_t(si) * size_t(w) + size_t(sj);
      row[3 * j] = blend(b[s], a[s], row[3 * j]);
      row[3 * j + 1] = blend(g[s], a[s], row[3 * j + 1]);
      row[3 * j + 2] = blend(r[s], a[s], row[3 * j + 2]);
    }
  }
}

void vekwinDibDecodeMap(const vekwinDib* dib, unsigned char* index, vekColor* colors) {
  int bits = dib->header->biBitCount;
  if (bits != 1 && bits != 4 && bits != 8) return;
  int line = vekwinDibLineSize(dib->width, bits), perByte = 8 / bits, mask = (1 << bits) - 1;
  for (int i = 0; i < dib->height; i++) {
    const unsigned char* row = dib->bits + size_t(i) * size_t(line);
    for (int j = 0; j < dib->width; j++) {
      // The leftmost pixel sits in the highest bits. At 4 bits, pixel 0 is shifted by 4 and pixel
      // 1 by 0.
      int byte = row[j / perByte], shift = 8 - bits * (j % perByte + 1);
      index[size_t(i) * size_t(dib->width) + size_t(j)] = static_cast<unsigned char>((byte >> shift) & mask);
    }
  }
  size_t n = dib->header->biClrUsed ? dib->header->biClrUsed : (size_t(1) << bits);
  // The caller's colour array must hold as many entries as are decoded, at most 256.
  if (n > 256) n = 256;
  for (size_t k = 0; k < n; k++)
    colors[k] = vekEncodeColor(dib->colors[k].rgbRed, dib->colors[k].rgbGreen, dib->colors[k].rgbBlue);
}

// Reads 256 colours, so the DIB needs a full colour table. The caller deletes the palette.
HPALETTE vekwinDibPalette(const vekwinDib* dib) {
  // LOGPALETTE already contains one entry, so 255 more are added.
  auto* lp = static_cast<LOGPALETTE*>(malloc(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY)));
  if (!lp) return nullptr;
  lp->palVersion = 0x300;
  lp->palNumEntries = 256;
  for (int k = 0; k < 256; k++) {
    lp->palPalEntry[k].peRed = dib->colors[k].rgbRed;
    lp->palPalEntry[k].peGreen = dib->colors[k].rgbGreen;
    lp->palPalEntry[k].peBlue = dib->colors[k].rgbBlue;
    lp->palPalEntry[k].peFlags = PC_NOCOLLAPSE;
  }
  HPALETTE pal = CreatePalette(lp);
  free(lp);
  return pal;
}
