// Logical palettes, the system palette and the 8-bit display mode, in which colours drawn on
// window and screen DCs snap to the realised palette and the static colours.
#include "paint.h"

#include <algorithm>
#include <climits>

using namespace gdi;

namespace gdi {

namespace {
// Chooses the colours shown in 8-bit mode and serves the palette calls. The screen depth set here
// is a process-wide switch: at 32 palette_snap returns pixels unchanged, at 8 it picks the nearest
// static or logical palette colour for DCs that aren't memory DCs. A DC shares its selected
// palette, so edits to the entries show up in the next snap without being realised again. Pixels
// already drawn stay as they are.
int g_screen_bpp = 32;

uint32_t entry_pixel(const PALETTEENTRY& e) {
  return ((uint32_t)e.peRed << 16) | ((uint32_t)e.peGreen << 8) | e.peBlue;
}

// Squared distance is enough for comparing, and its largest value, 3 * 255 * 255 = 195,075, fits
// easily in an int.
int distance(uint32_t a, uint32_t b) {
  int dr = (int)((a >> 16) & 0xFF) - (int)((b >> 16) & 0xFF);
  int dg = (int)((a >> 8) & 0xFF) - (int)((b >> 8) & 0xFF);
  int db = (int)(a & 0xFF) - (int)(b & 0xFF);
  return dr * dr + dg * dg + db * db;
}

// The 20 static colours: the default palette's first ten at 0-9 and last ten at 246-255.
const std::vector<PALETTEENTRY>& statics() {
  // The temporary pointer ends here, but the registry keeps its own reference, so the returned
  // entries stay valid until objects_reset.
  return std::static_pointer_cast<Palette>(stock(DEFAULT_PALETTE))->entries;
}

}  // namespace

// Any depth other than 8 selects the 32-bit mode.
void set_screen_bpp(int bpp) { g_screen_bpp = bpp == 8 ? 8 : 32; }
int screen_bpp() { return g_screen_bpp; }

uint32_t palette_snap(DC& dc, uint32_t px) {
  if (g_screen_bpp != 8 || dc.kind == DcKind::Memory) return px;
  uint32_t best = px;
  int bd = INT_MAX;
  auto consider = [&](const PALETTEENTRY& e) {
    int d = distance(px, entry_pixel(e));
    // The strict comparison lets the first of two equally near colours win, so static colours,
    // tried first, beat the logical palette on a tie.
    if (d < bd) {
      bd = d;
      best = entry_pixel(e);
    }
  };
  for (const PALETTEENTRY& e : statics()) consider(e);
  // A stock palette is skipped because it holds no colours beyond the static ones already tried.
  if (dc.st.palette && !dc.st.palette->stock)
    for (const PALETTEENTRY& e : dc.st.palette->entries) consider(e);
  return best;
}

}  // namespace gdi

namespace {
std::shared_ptr<Palette> pal_of(HPALETTE h) { return lookup_as<Palette>((HGDIOBJ)h, OBJ_PAL); }
}  // namespace

HPALETTE CreatePalette(const LOGPALETTE* lp) {
  if (!lp || lp->palVersion != 0x300 || lp->palNumEntries == 0 || lp->palNumEntries > 1024) return nullptr;
  auto p = std::make_shared<Palette>();
  p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
  return (HPALETTE)register_object(p);
}

// The last parameter is ignored. The DC takes a shared reference, so a palette deleted while
// selected goes on supplying colours, though the handle returned for it later no longer resolves.
HPALETTE SelectPalette(HDC hdc, HPALETTE pal, BOOL) {
  auto dc = dc_of(hdc);
  auto p = pal_of(pal);
  if (!dc || !p) return nullptr;
  HGDIOBJ prev = dc->st.palette->handle;
  dc->st.palette = p;
  return (HPALETTE)prev;
}

UINT RealizePalette(HDC hdc) {
  auto dc = dc_of(hdc);
  if (!dc) return GDI_ERROR;
  if (g_screen_bpp != 8 || dc->st.palette->stock) return 0;
  // 256 entries less the 20 static ones leave 236 for the application. Nothing is stored, since
  // palette_snap reads the DC's palette directly.
  return (UINT)std::min<size_t>(dc->st.palette->entries.size(), 236);
}

UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT n, LPPALETTEENTRY out) {
  auto p = pal_of(pal);
  if (!p) return 0;
  UINT size = (UINT)p->entries.size();
  // Without a buffer the answer is the full entry count, whatever start and n are.
  if (!out) return size;
  if (start >= size) return 0;
  // The subtraction can't wrap, because start is already known to be below size. With 20 entries,
  // a start of 15 and n = 10, k is 5.
  UINT k = std::min(n, size - start);
  std::copy_n(p->entries.begin() + start, k, out);
  return k;
}

UINT SetPaletteEntries(HPALETTE pal, UINT start, UINT n, const PALETTEENTRY* in) {
  auto p = pal_of(pal);
  if (!p || !in || p->stock) return 0;
  UINT size = (UINT)p->entries.size();
  if (start >= size) return 0;
  UINT k = std::min(n, size - start);
  // The entries change in place, so DCs that have this palette selected see them at once.
  std::copy_n(in, k, p->entries.begin() + start);
  return k;
}

BOOL ResizePalette(HPALETTE pal, UINT n) {
  auto p = pal_of(pal);
  if (!p || p->stock || n == 0 || n > 1024) return FALSE;
  // Growing adds black entries at the end, and shrinking drops the last ones.
  p->entries.resize(n, PALETTEENTRY{0, 0, 0, 0});
  return TRUE;
}

UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT n, LPPALETTEENTRY out) {
  auto dc = dc_of(hdc);
  if (!dc) return 0;
  if (!out) return 256;
  const auto& st = statics();
  std::vector<PALETTEENTRY> sys(256, PALETTEENTRY{0, 0, 0, 0});
  for (int i = 0; i < 10; i++) {
    sys[(size_t)i] = st[(size_t)i];
    sys[(size_t)(246 + i)] = st[(size_t)(10 + i)];
  }
  if (dc->st.palette && !dc->st.palette->stock) {
    const auto& e = dc->st.palette->entries;
    // Logical entries fill slots 10 to 245 in order; from the 237th on they are left out, so the
    // static colours at the top aren't overwritten.
    for (size_t i = 0; i < e.size() && 10 + i < 246; i++) sys[10 + i] = e[i];
  }
  if (start >= 256) return 0;
  UINT k = std::min<UINT>(n, 256 - start);
  std::copy_n(sys.begin() + start, k, out);
  return k;
}

UINT GetNearestPaletteIndex(HPALETTE pal, COLORREF c) {
  auto p = pal_of(pal);
  if (!p || p->entries.empty()) return CLR_INVALID;
  uint32_t px = pixel_of(c & 0xFFFFFF);
  UINT best = 0;
  int bd = INT_MAX;
  for (size_t i = 0; i < p->entries.size(); i++) {
    int d = distance(px, entry_pixel(p->entries[i]));
    // Of equally near entries the lowest index is returned.
    if (d < bd) {
      bd = d;
      best = (UINT)i;
    }
  }
  return best;
}

COLORREF GetNearestColor(HDC hdc, COLORREF c) {
  auto dc = dc_of(hdc);
  if (!dc) return CLR_INVALID;
  // color_pixel has already snapped plain colours, and snapping again leaves them as they are. The
  // second call matters for PALETTEINDEX colours, which come back unsnapped.
  return colorref_of(palette_snap(*dc, color_pixel(*dc, c)));
}
