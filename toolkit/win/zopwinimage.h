// Native bitmaps, icons and cursors made from image elements.
#ifndef ZOPWINIMAGE_H
#define ZOPWINIMAGE_H

#include <win32/gdi.h>
#include <win32/user.h>

struct Zhandle;

// A new bitmap of the image for the device context (the caller owns it): the transparent entry
// in the owner's BGCOLOR (black without owner), greyed while "_MAKE_INACTIVE" is set. NULL for
// no image, no device context or a failure.
HBITMAP zopwinImageBitmap(Zhandle* image, HDC dc, Zhandle* owner);
// The bitmap of the image of that name cached on the image (made for the first control that
// asks); the image owns it. NULL when the name is no image.
HBITMAP zopwinCachedBitmap(const char* name, Zhandle* control);
// A new icon (kind "ICON") or cursor ("CURSOR", hot spot from HOTSPOT) made from the image.
HICON zopwinImageIcon(Zhandle* image, HDC dc, const char* kind);
// A module resource of that name, else the icon or cursor cached on the image of that name
// (made on first use); NULL when there is neither.
HICON zopwinIconByName(const char* name, HWND window, const char* kind);

#endif
