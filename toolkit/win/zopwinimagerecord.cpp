// The native record of an image element: a device-independent bitmap (header, colour table and
// bottom-up pixel rows) with a transparency mask, built from the element's pixel indices and its
// colour attributes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "win/zopwinattr.h"
#include "win/zopwinimagerecord.h"
#include "win/zopwinservices.h"

namespace {

// Builds and frees the native record of an image element. zopwinCreateImage counts the colours,
// allocates the header with its table, the pixel rows and the mask, lets zopwinImagePalette fill
// the table and fillBits pack the pixels, and attaches the record last. The palette must come
// before the pixels, because fillBits sets the mask from the transparent index found there.
// Entries are stored blue first, so {0, 0, 128, 0} is a dark red.
constexpr RGBQUAD kStandardColours[16] = {
    {0, 0, 0, 0},       {0, 0, 128, 0},     {0, 128, 0, 0},     {0, 128, 128, 0},
    {128, 0, 0, 0},     {128, 0, 128, 0},   {128, 128, 0, 0},   {192, 192, 192, 0},
    {128, 128, 128, 0}, {0, 0, 255, 0},     {0, 255, 0, 0},     {0, 255, 255, 0},
    {255, 0, 0, 0},     {255, 0, 255, 0},   {255, 255, 0, 0},   {255, 255, 255, 0},
};

// The first 16 colours always count; further ones must be numbered without a gap. With "16" and
// "17" set but not "18" the result is 18. The limit of 256 fits one byte per pixel index.
int colourCount(Zhandle* image) {
  int count = 16;
  char name[12];
  while (count < 256) {
    std::snprintf(name, sizeof name, "%d", count);
    if (!zopAttribGetInherited(image, name)) break;
    ++count;
  }
  return count;
}

// Bitmap rows are padded to four bytes: 10 pixels at 4 bits need 5 bytes and take 8.
size_t rowBytes(int width, int bits) {
  size_t raw = (static_cast<size_t>(width) * bits + 7) / 8;
  return (raw + 3) & ~static_cast<size_t>(3);
}

// CreateBitmap wants rows padded to two bytes: 17 pixels need 3 bytes and take 4.
size_t maskRowBytes(int width) {
  size_t raw = (static_cast<size_t>(width) + 7) / 8;
  return (raw + 1) & ~static_cast<size_t>(1);
}

// Expects zeroed pixel and mask memory, since nibbles and mask bits are merged in with OR.
void fillBits(zopwinImageRecord* r, const unsigned char* pixels) {
  const int width = r->width, height = r->height, bits = r->info->bmiHeader.biBitCount;
  const size_t stride = rowBytes(width, bits), maskStride = maskRowBytes(width);
  for (int row = 0; row < height; ++row) {
    const unsigned char* source = pixels + static_cast<size_t>(row) * width;
    // A positive biHeight means the last row comes first, so source row 0 goes to the end. The
    // mask keeps the source order.
    unsigned char* target = r->bits + static_cast<size_t>(height - 1 - row) * stride;
    unsigned char* mask = r->mask + static_cast<size_t>(row) * maskStride;
    for (int col = 0; col < width; ++col) {
      unsigned char index = source[col];
      if (bits == 4) {
        unsigned char nibble = index & 0x0F;
        // The left pixel of a pair takes the high half: indices 3 and 10 make 0x3A.
        target[col / 2] |= (col % 2 == 0) ? static_cast<unsigned char>(nibble << 4) : nibble;
      } else {
        target[col] = index;
      }
      // The leftmost pixel is the highest bit: column 10 sets 0x20 in byte 1. A transparent index
      // of -1 matches no pixel and leaves the mask clear.
      if (index == r->transparent) mask[col / 8] |= static_cast<unsigned char>(0x80 >> (col % 8));
    }
  }
}

}  // namespace

// Answers 0 and leaves the outputs untouched for an index outside 0 to 15.
int zopwinImageStandardColour(int index, unsigned char* red, unsigned char* green, unsigned char* blue) {
  if (index < 0 || index >= 16) return 0;
  *red = kStandardColours[index].rgbRed, *green = kStandardColours[index].rgbGreen;
  *blue = kStandardColours[index].rgbBlue;
  return 1;
}

// Fills every entry up to count and returns the transparent index, or -1 when no attribute is
// "BGCOLOR".
int zopwinImagePalette(Zhandle* image, RGBQUAD* colours, int count) {
  int transparent = -1;
  char name[12];
  for (int i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "%d", i);
    const char* value = zopAttribGetInherited(image, name);
    unsigned red = 0, green = 0, blue = 0;
    bool read = false;
    if (value && std::strcmp(value, "BGCOLOR") == 0) {
      unsigned char r = 0, g = 0, b = 0;
      zopAttribGetRGB(image, "BGCOLOR", &r, &g, &b);
      red = r, green = g, blue = b;
      read = true;
      // The first "BGCOLOR" entry becomes the transparent one; later ones just receive the colour.
      if (transparent < 0) transparent = i;
    } else if (const char* p = zopReadUnsignedAt(value, &red)) {
      // All three numbers must be read; otherwise the entry as a whole falls back to its standard
      // colour.
      read = (p = zopReadUnsignedAt(p, &green)) && zopReadUnsignedAt(p, &blue);
    }
    if (read) {
      colours[i] = {static_cast<BYTE>(blue), static_cast<BYTE>(green), static_cast<BYTE>(red), 0};
    } else {
      // Unreadable entries above the standard sixteen are black.
      colours[i] = i < 16 ? kStandardColours[i] : RGBQUAD{0, 0, 0, 0};
    }
  }
  return transparent;
}

void zopwinCreateImage(Zhandle* image) {
  // An existing record is kept, so repeated calls do no harm.
  if (!image || image->nativeHandle) return;
  const unsigned char* pixels = static_cast<const unsigned char*>(image->data);
  int width = ZopGetInt(image, "WIDTH"), height = ZopGetInt(image, "HEIGHT");
  if (!pixels || width <= 0 || height <= 0) return;
  int count = colourCount(image);
  // 16 colours fit two pixels in a byte; from 17 on each pixel takes a full byte.
  int bits = count == 16 ? 4 : 8;

  auto* r = new (std::nothrow) zopwinImageRecord{};
  if (!r) return;
  r->width = width;
  r->height = height;
  // BITMAPINFO declares a single colour, so the size is worked out by hand: 40 + 16 * 4 = 104
  // bytes for 16 colours.
  size_t headerSize = sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * static_cast<size_t>(count);
  r->info = static_cast<BITMAPINFO*>(std::calloc(1, headerSize));
  r->bits = static_cast<unsigned char*>(std::calloc(rowBytes(width, bits), height));
  r->mask = static_cast<unsigned char*>(std::calloc(maskRowBytes(width), height));
  // A failed calloc gives null, which std::free ignores, so the usual release also handles a
  // half-built record.
  if (!r->info || !r->bits || !r->mask) {
    zopwinImageRecordFree(r);
    return;
  }
  r->colours = reinterpret_cast<RGBQUAD*>(reinterpret_cast<unsigned char*>(r->info) +
                                         sizeof(BITMAPINFOHEADER));
  BITMAPINFOHEADER& h = r->info->bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bits);
  h.biCompression = BI_RGB;
  // zopwinImageBitmap reads this back as the length of the colour table.
  h.biClrUsed = static_cast<DWORD>(count);

  r->transparent = zopwinImagePalette(image, r->colours, count);
  // An image with a hot spot needs transparency: without a "BGCOLOR" entry, index 0 is made
  // transparent and its colour replaced by black.
  if (ZopGetAttribute(image, "HOTSPOT") && r->transparent < 0) {
    r->transparent = 0;
    r->colours[0] = {0, 0, 0, 0};
  }
  ZopSetfAttribute(image, "_TRANSP_INDEX", "%d", r->transparent);
  fillBits(r, pixels);
  // Attached only when complete, so an earlier failure leaves the handle empty and a later call
  // can try again.
  zopSetNativeHandle(image, r);
}

// The colour table needs no release of its own, as it lies inside the info block.
void zopwinImageRecordFree(zopwinImageRecord* record) {
  if (!record) return;
  std::free(record->info);
  std::free(record->bits);
  std::free(record->mask);
  delete record;
}
