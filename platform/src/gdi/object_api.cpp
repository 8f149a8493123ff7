// Creating, inspecting and deleting pens, brushes, bitmaps and palettes; stock objects.
#include "dc.h"

#include <algorithm>
#include <cstring>

using namespace gdi;

namespace {

// Backs the calls that make, query and delete GDI objects. A creator checks its arguments, fills a
// shared object and hands it to make, which registers it and gives back the handle the caller
// receives; rejected arguments yield null. Queries run the other way: lookup turns a handle into
// the shared object, and its type field decides which cast is valid. Bitmap pixels sit in a
// Surface as one 32-bit value per pixel, even at 1 bit depth, so GetBitmapBits and SetBitmapBits
// convert between that and packed rows.
template <class T>
auto make(std::shared_ptr<T> o) {
  return register_object(std::move(o));
}

// A width of 1 gives 2 bytes, 16 still gives 2, and 17 gives 4.
int mono_row_bytes(int w) { return ((w + 15) / 16) * 2; }  // word-aligned rows

}  // namespace

HGDIOBJ GetStockObject(int index) {
  auto o = stock(index);
  return o ? o->handle : nullptr;
}

DWORD GetObjectType(HGDIOBJ obj) {
  auto o = lookup(obj);
  return o ? o->type : 0;
}

// DCs are refused here, and stock objects report success while staying registered. For the rest
// the handle dies at once, but the object lives on while a DC or another holder still shares it.
BOOL DeleteObject(HGDIOBJ obj) {
  auto o = lookup(obj);
  if (!o || o->type == OBJ_DC || o->type == OBJ_MEMDC) return FALSE;
  if (o->stock) return TRUE;
  // The recorded DC handle may have gone stale, so dc_of checks it again; a bitmap whose DC no
  // longer exists can be deleted.
  if (o->type == OBJ_BITMAP && std::static_pointer_cast<Bitmap>(o)->selected_in) {
    if (dc_of(std::static_pointer_cast<Bitmap>(o)->selected_in)) return FALSE;  // still in a DC
  }
  unregister_object(obj);
  return TRUE;
}

BOOL UnrealizeObject(HGDIOBJ obj) { return lookup(obj) ? TRUE : FALSE; }

int GetObjectA(HGDIOBJ obj, int size, LPVOID out) {
  auto o = lookup(obj);
  if (!o) return 0;
  // With a null out pointer the caller learns the size needed. Otherwise the result is cut to the
  // caller's size, so a short buffer gets the leading bytes and the count actually written.
  auto copy = [&](const void* src, int n) {
    if (!out) return n;
    if (size < n) n = size;
    if (n <= 0) return 0;
    std::memcpy(out, src, (size_t)n);
    return n;
  };
  switch (o->type) {
    case OBJ_PEN:
    case OBJ_EXTPEN: {
      auto p = std::static_pointer_cast<Pen>(o);
      if (p->ext) {
        // EXTLOGPEN already has room for one style entry, so three dashes add just two more
        // DWORDs, 8 bytes. The vector starts zeroed, which leaves the fields not set below at 0.
        size_t n = sizeof(EXTLOGPEN) + (p->dashes.size() > 1 ? (p->dashes.size() - 1) * sizeof(DWORD) : 0);
        std::vector<unsigned char> buf(n);
        auto* e = reinterpret_cast<EXTLOGPEN*>(buf.data());
        e->elpPenStyle = p->style;
        e->elpWidth = (DWORD)p->width;
        e->elpBrushStyle = BS_SOLID;
        e->elpColor = p->color;
        e->elpNumEntries = (DWORD)p->dashes.size();
        if (!p->dashes.empty()) std::memcpy(e->elpStyleEntry, p->dashes.data(), p->dashes.size() * sizeof(DWORD));
        return copy(buf.data(), (int)n);
      }
      LOGPEN lp{p->style, POINT{p->width, 0}, p->color};
      return copy(&lp, sizeof lp);
    }
    case OBJ_BRUSH: {
      auto b = std::static_pointer_cast<Brush>(o);
      LOGBRUSH lb{b->style, b->color, (ULONG_PTR)b->hatch};
      return copy(&lb, sizeof lb);
    }
    case OBJ_FONT: return copy(&std::static_pointer_cast<Font>(o)->lf, sizeof(LOGFONTA));
    case OBJ_BITMAP: {
      auto b = std::static_pointer_cast<Bitmap>(o);
      const Surface& s = *b->surf;
      // A 20-pixel row reports 4 bytes at 1 bit and 80 bytes at 32 bits. The pixel pointer is null
      // because the surface's storage isn't exposed; callers go through GetBitmapBits.
      BITMAP bm{0, s.width, s.height, s.bpp == 1 ? mono_row_bytes(s.width) : s.width * 4, 1,
                (WORD)s.bpp, nullptr};
      return copy(&bm, sizeof bm);
    }
    case OBJ_PAL: {
      // A palette answers with its entry count alone, as one WORD; the colours come from
      // GetPaletteEntries.
      WORD n = (WORD)std::static_pointer_cast<Palette>(o)->entries.size();
      return copy(&n, sizeof n);
    }
    default: return 0;
  }
}

// ---- pens -------------------------------------------------------------------------------------

HPEN CreatePen(int style, int width, COLORREF color) {
  // The range ends at PS_INSIDEFRAME, so PS_USERSTYLE and PS_ALTERNATE are left to ExtCreatePen.
  if (style < PS_SOLID || style > PS_INSIDEFRAME) return nullptr;
  auto p = std::make_shared<Pen>();
  p->style = (DWORD)style;
  // Widths of 0 or less become one pixel, so a pen's width is at least 1.
  p->width = std::max(width, 1);
  p->color = color;
  if (width > 1 && style != PS_NULL && style != PS_INSIDEFRAME) p->style = PS_SOLID;  // wide pens draw solid
  return (HPEN)make(p);
}

HPEN CreatePenIndirect(const LOGPEN* lp) {
  if (!lp) return nullptr;
  return CreatePen((int)lp->lopnStyle, lp->lopnWidth.x, lp->lopnColor);
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* lb, DWORD count, const DWORD* dashes) {
  if (!lb) return nullptr;
  DWORD kind = style & PS_STYLE_MASK;
  bool geometric = (style & PS_TYPE_MASK) == PS_GEOMETRIC;
  if (kind > PS_ALTERNATE) return nullptr;
  if (!geometric && width != 1) return nullptr;  // cosmetic pens are one pixel wide
  // A dash array goes with PS_USERSTYLE and nothing else: that style needs 1 to 16 entries, and
  // other styles must pass a count of 0 and a null pointer.
  if (kind == PS_USERSTYLE) {
    if (count == 0 || count > 16 || !dashes) return nullptr;
  } else if (count != 0 || dashes) {
    return nullptr;
  }
  auto p = std::make_shared<Pen>();
  p->type = OBJ_EXTPEN;
  p->ext = true;
  // The whole style word is kept, since Pen::kind and Pen::geometric mask their own parts out of
  // it later.
  p->style = style;
  p->width = (int)std::max<DWORD>(width, 1);
  p->color = lb->lbStyle == BS_SOLID || lb->lbStyle == BS_HATCHED ? lb->lbColor : 0;
  // A null brush turns the pen into PS_NULL by swapping the style bits alone; type, cap and join
  // bits survive.
  if (lb->lbStyle == BS_NULL) {
    p->style = (style & ~PS_STYLE_MASK) | PS_NULL;
  }
  // The dashes are copied, so the caller's array may go away after the call.
  if (kind == PS_USERSTYLE) p->dashes.assign(dashes, dashes + count);
  return (HPEN)make(p);
}

// ---- brushes ----------------------------------------------------------------------------------

HBRUSH CreateSolidBrush(COLORREF color) {
  auto b = std::make_shared<Brush>();
  b->color = color;
  return (HBRUSH)make(b);
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
  auto b = std::make_shared<Brush>();
  b->style = BS_HATCHED;
  b->color = color;
  b->hatch = hatch;
  return (HBRUSH)make(b);
}

HBRUSH CreatePatternBrush(HBITMAP bm) {
  auto src = lookup_as<Bitmap>((HGDIOBJ)bm, OBJ_BITMAP);
  if (!src) return nullptr;
  auto b = std::make_shared<Brush>();
  b->style = BS_PATTERN;
  b->pattern = std::make_shared<Surface>(*src->surf);  // the brush keeps its own copy
  return (HBRUSH)make(b);
}

// The meaning of lbHatch depends on the style: a hatch index for BS_HATCHED, a bitmap handle for
// BS_PATTERN. BS_NULL returns the shared stock brush rather than a new object, which is harmless
// to the caller because DeleteObject leaves stock objects alone.
HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
  if (!lb) return nullptr;
  switch (lb->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lb->lbColor);
    case BS_NULL: return (HBRUSH)GetStockObject(NULL_BRUSH);
    case BS_HATCHED: return CreateHatchBrush((int)lb->lbHatch, lb->lbColor);
    case BS_PATTERN: return CreatePatternBrush((HBITMAP)lb->lbHatch);
    default: return nullptr;
  }
}

// ---- device-dependent bitmaps -----------------------------------------------------------------

HBITMAP CreateBitmap(int w, int h, UINT planes, UINT bpp, const void* bits) {
  if (w < 0 || h < 0 || planes != 1 || (bpp != 1 && bpp != 32 && bpp != 24 && bpp != 16 && bpp != 8))
    return nullptr;
  // An empty size gives the shared 1x1 stock bitmap, so two such calls return the same handle.
  if (w == 0 || h == 0) return (HBITMAP)default_bitmap()->handle;
  // The product is taken in 64 bits so that it can't overflow before the test. The cap of
  // 67,108,864 pixels lets 8192 x 8192 through and keeps w * h * 4 at or below 268,435,456, which
  // fits an int.
  if ((int64_t)w * h > (1 << 26)) return nullptr;
  int depth = bpp == 1 ? 1 : 32;
  auto b = std::make_shared<Bitmap>(w, h, depth);
  b->surf->px.assign(b->surf->px.size(), 0);
  HBITMAP hb = (HBITMAP)make(b);
  // SetBitmapBits finds the bitmap by its handle, so this has to come after make has registered
  // it.
  if (bits) SetBitmapBits(hb, (DWORD)(depth == 1 ? mono_row_bytes(w) * h : w * h * 4), bits);
  return hb;
}

HBITMAP CreateBitmapIndirect(const BITMAP* bm) {
  if (!bm) return nullptr;
  return CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int w, int h) {
  auto dc = dc_of(hdc);
  if (!dc || w < 0 || h < 0) return nullptr;
  if ((int64_t)w * h > (1 << 26)) return nullptr;
  if (w == 0 || h == 0) {
    auto b = default_bitmap();
    return (HBITMAP)b->handle;
  }
  auto b = std::make_shared<Bitmap>(w, h, dc->mono() ? 1 : 32);
  return (HBITMAP)make(b);
}

// Copies whole units: full rows at 1 bit, full pixels at 32. With a size of 10, a 20-pixel-wide
// monochrome bitmap yields two 4-byte rows and a 32-bit one yields two pixels, so both return 8.
LONG GetBitmapBits(HBITMAP hb, LONG size, LPVOID bits) {
  auto b = lookup_as<Bitmap>((HGDIOBJ)hb, OBJ_BITMAP);
  if (!b || !bits || size <= 0) return 0;
  const Surface& s = *b->surf;
  auto* out = static_cast<BYTE*>(bits);
  LONG n = 0;
  if (s.bpp == 1) {
    int rb = mono_row_bytes(s.width);
    for (int y = 0; y < s.height && n + rb <= size; y++, n += rb) {
      // The loop below just sets bits, so the row must be cleared first; this also makes the
      // padding bits zero.
      std::memset(out + n, 0, (size_t)rb);
      // The leftmost pixel is the top bit of its byte: x = 10 lands in byte 1 under mask 0x20.
      for (int x = 0; x < s.width; x++)
        if (s.get(x, y)) out[n + x / 8] |= (BYTE)(0x80 >> (x % 8));
    }
  } else {
    for (size_t i = 0; i < s.px.size() && n + 4 <= size; i++, n += 4) {
      uint32_t v = s.px[i];
      // Pixels hold red in bits 16-23 and blue in the low byte, so the bytes come out as blue,
      // green, red and a zero.
      out[n] = v & 0xFF;
      out[n + 1] = (v >> 8) & 0xFF;
      out[n + 2] = (v >> 16) & 0xFF;
      out[n + 3] = 0;
    }
  }
  return n;
}

// The mirror of GetBitmapBits, with the same whole-row and whole-pixel stepping. If the input is
// short, the pixels beyond it keep their old values, and the result is the number of bytes
// consumed.
LONG SetBitmapBits(HBITMAP hb, DWORD size, const void* bits) {
  auto b = lookup_as<Bitmap>((HGDIOBJ)hb, OBJ_BITMAP);
  if (!b || !bits) return 0;
  Surface& s = *b->surf;
  auto* in = static_cast<const BYTE*>(bits);
  LONG n = 0;
  if (s.bpp == 1) {
    int rb = mono_row_bytes(s.width);
    for (int y = 0; y < s.height && (DWORD)(n + rb) <= size; y++, n += rb)
      for (int x = 0; x < s.width; x++)
        s.put(x, y, (in[n + x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFF : 0);
  } else {
    // Bytes 0x10, 0x20, 0x30 become pixel 0x302010. The fourth byte is dropped, which keeps the
    // top 8 bits of the pixel zero.
    for (size_t i = 0; i < s.px.size() && (DWORD)(n + 4) <= size; i++, n += 4)
      s.px[i] = (uint32_t)in[n] | ((uint32_t)in[n + 1] << 8) | ((uint32_t)in[n + 2] << 16);
  }
  return n;
}
