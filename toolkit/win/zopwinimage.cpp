// Image elements turned into the native objects controls show: device-dependent bitmaps (the
// transparent entry in the owner's background, optionally greyed), the bitmap cached on the
// image for all its controls, and icons and cursors with their mask and hot spot.
#include <win32/gdi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "win/zopwinattr.h"
#include "win/zopwinimage.h"
#include "win/zopwinimagerecord.h"

namespace {

// Converts image elements into bitmaps for a device context and wraps these as icons or cursors.
// zopwinImageBitmap takes the record in the image's nativeHandle, building it when absent, and
// patches its colour table for one conversion. The functions that take a name keep their results
// as attributes on the image and return the same handle again, while those that take the image
// make a new object for the caller to delete. RGBQUAD stores blue first, hence the swapped order
// here.
RGBQUAD quad(unsigned char r, unsigned char g, unsigned char b) { return {b, g, r, 0}; }

// The image element of a name: only an element of class image is one.
Zhandle* imageNamed(const char* name) {
  Zhandle* e = name ? ZopGetHandle(name) : nullptr;
  return e && e->className == zopClassName.image ? e : nullptr;
}

// Near-white entries and those close to the background vanish into it; the rest become half the
// background. On 192,192,192 a black entry has distance 576 and turns into 96,96,96.
void greyTable(RGBQUAD* colours, int count, RGBQUAD background) {
  const RGBQUAD half = {static_cast<BYTE>(background.rgbBlue / 2),
                        static_cast<BYTE>(background.rgbGreen / 2),
                        static_cast<BYTE>(background.rgbRed / 2), 0};
  for (int i = 0; i < count; ++i) {
    const RGBQUAD c = colours[i];
    int brightness = (c.rgbRed + c.rgbGreen + c.rgbBlue) / 3;
    int distance = std::abs(c.rgbRed - background.rgbRed) +
                   std::abs(c.rgbGreen - background.rgbGreen) +
                   std::abs(c.rgbBlue - background.rgbBlue);
    colours[i] = brightness > 250 || distance < 9 ? background : half;
  }
}

// Reads "x:y" (y alone missing gives 0), each clamped into the image.
void hotSpot(Zhandle* image, int width, int height, DWORD* x, DWORD* y) {
  // Zeros stand in for numbers that are missing. In a 32x32 image "40:-1" becomes 31,0.
  int hx = 0, hy = 0;
  if (const char* text = ZopGetAttribute(image, "HOTSPOT")) std::sscanf(text, "%d:%d", &hx, &hy);
  hx = hx < 0 ? 0 : hx >= width ? width - 1 : hx;
  hy = hy < 0 ? 0 : hy >= height ? height - 1 : hy;
  *x = static_cast<DWORD>(hx);
  *y = static_cast<DWORD>(hy);
}

}  // namespace

HBITMAP zopwinImageBitmap(Zhandle* image, HDC dc, Zhandle* owner) {
  // The class check protects the cast below, since other classes keep something else in
  // nativeHandle.
  if (!image || !dc || image->className != zopClassName.image) return nullptr;
  // Building can fail, for instance without pixels, so the record is tested again afterwards.
  if (!image->nativeHandle) zopwinCreateImage(image);
  auto* r = static_cast<zopwinImageRecord*>(image->nativeHandle);
  if (!r) return nullptr;
  HBITMAP bitmap = CreateCompatibleBitmap(dc, r->width, r->height);
  if (!bitmap) return nullptr;
  const int count = static_cast<int>(r->info->bmiHeader.biClrUsed);
  // The table belongs to the shared record. Without the restore below, the next bitmap would start
  // from this owner's background and be greyed twice.
  std::vector<RGBQUAD> saved(r->colours, r->colours + count);
  unsigned char red = 0, green = 0, blue = 0;
  if (r->transparent >= 0 && r->transparent < count) {
    if (owner) zopAttribGetRGB(owner, "BGCOLOR", &red, &green, &blue);
    r->colours[r->transparent] = quad(red, green, blue);
  }
  // Greying comes after the transparent entry is set, so that entry matches the background and
  // stays unchanged.
  if (ZopGetInt(image, "_MAKE_INACTIVE") != 0) {
    unsigned char br = 0, bg = 0, bb = 0;
    zopAttribGetRGB(owner ? owner : image, "BGCOLOR", &br, &bg, &bb);
    greyTable(r->colours, count, quad(br, bg, bb));
  }
  // The patched colours take effect because r->colours points into r->info.
  SetDIBits(dc, bitmap, 0, static_cast<UINT>(r->height), r->bits, r->info, DIB_RGB_COLORS);
  std::memcpy(r->colours, saved.data(), saved.size() * sizeof(RGBQUAD));
  return bitmap;
}

HBITMAP zopwinCachedBitmap(const char* name, Zhandle* control) {
  Zhandle* image = imageNamed(name);
  if (!image) return nullptr;
  // Separate slots let the normal and the greyed bitmap exist side by side.
  const char* slot = ZopGetInt(image, "_MAKE_INACTIVE") != 0 ? "ZOPWIN_HBITMAP_INACTIVE"
                                                              : "ZOPWIN_HBITMAP";
  if (void* cached = zopAttribGetLocal(image, slot)) return static_cast<HBITMAP>(cached);
  HWND window = zopwinWindowOf(control);
  HDC dc = GetDC(window);
  HBITMAP bitmap = zopwinImageBitmap(image, dc, control);
  ReleaseDC(window, dc);
  // A failure is not remembered, so the next call tries again.
  if (bitmap) ZopSetAttribute(image, slot, bitmap);
  return bitmap;
}

HICON zopwinImageIcon(Zhandle* image, HDC dc, const char* kind) {
  // No owner makes the transparent pixels black, as icons need where the mask is set: any other
  // colour would be mixed into the screen.
  HBITMAP colour = zopwinImageBitmap(image, dc, nullptr);
  if (!colour) return nullptr;
  auto* r = static_cast<zopwinImageRecord*>(image->nativeHandle);
  // The mask rows are padded to two bytes and run top-down, the layout CreateBitmap expects.
  HBITMAP mask = CreateBitmap(r->width, r->height, 1, 1, r->mask);
  ICONINFO info;
  std::memset(&info, 0, sizeof info);
  info.fIcon = std::strcmp(kind, "CURSOR") == 0 ? FALSE : TRUE;
  if (!info.fIcon) hotSpot(image, r->width, r->height, &info.xHotspot, &info.yHotspot);
  info.hbmMask = mask;
  info.hbmColor = colour;
  HICON icon = mask ? CreateIconIndirect(&info) : nullptr;
  // CreateIconIndirect copies both bitmaps, so they are deleted whether or not it succeeded.
  DeleteObject(colour);
  if (mask) DeleteObject(mask);
  return icon;
}

HICON zopwinIconByName(const char* name, HWND window, const char* kind) {
  if (!name) return nullptr;
  // A module resource takes precedence over an image element of the same name.
  if (HICON resource = LoadIconA(zopwinInstance, name)) return resource;
  Zhandle* image = imageNamed(name);
  if (!image) return nullptr;
  // Any kind other than "CURSOR" is treated as an icon, here and in zopwinImageIcon.
  const bool cursor = std::strcmp(kind, "CURSOR") == 0;
  const char* slot = cursor ? "ZOPWIN_HICON_CURSOR" : "ZOPWIN_HICON_ICON";
  if (void* cached = zopAttribGetLocal(image, slot)) return static_cast<HICON>(cached);
  HDC dc = GetDC(window);
  HICON icon = zopwinImageIcon(image, dc, cursor ? "CURSOR" : "ICON");
  ReleaseDC(window, dc);
  if (icon) ZopSetAttribute(image, slot, icon);
  return icon;
}
