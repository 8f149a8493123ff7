// The pointer's shape on the screen: the layer's current cursor (SetCursor, ShowCursor) becomes
// an SDL system cursor for the predefined shapes, a colour cursor with its hot spot for one made
// from bitmaps, and no pointer for a null cursor or a negative show count.
#include "display/desktop.h"
#include "display/sdl_api.h"

#include <win32/gdi.h>
#include <win32/user.h>

#include <vector>

namespace display {
namespace {

struct SystemShape {
  ULONG_PTR id;
  SDL_SystemCursor sdl;
};
// The shapes SDL lacks (up arrow, icon, help) show as the arrow.
constexpr SystemShape kShapes[] = {
    {32512, SDL_SYSTEM_CURSOR_ARROW},    {32513, SDL_SYSTEM_CURSOR_IBEAM},
    {32514, SDL_SYSTEM_CURSOR_WAIT},     {32515, SDL_SYSTEM_CURSOR_CROSSHAIR},
    {32516, SDL_SYSTEM_CURSOR_ARROW},    {32640, SDL_SYSTEM_CURSOR_SIZEALL},
    {32641, SDL_SYSTEM_CURSOR_ARROW},    {32642, SDL_SYSTEM_CURSOR_SIZENWSE},
    {32643, SDL_SYSTEM_CURSOR_SIZENESW}, {32644, SDL_SYSTEM_CURSOR_SIZEWE},
    {32645, SDL_SYSTEM_CURSOR_SIZENS},   {32646, SDL_SYSTEM_CURSOR_SIZEALL},
    {32648, SDL_SYSTEM_CURSOR_NO},       {32649, SDL_SYSTEM_CURSOR_HAND},
    {32650, SDL_SYSTEM_CURSOR_WAITARROW}, {32651, SDL_SYSTEM_CURSOR_ARROW},
};

struct Shown {
  bool known = false;
  HCURSOR cursor = nullptr;
  bool visible = true;
  SDL_Cursor* system[SDL_NUM_SYSTEM_CURSORS] = {};
  SDL_Cursor* image = nullptr;  // the colour cursor made for `cursor`
};
Shown& shown() {
  static Shown s;
  return s;
}

// A colour cursor from the AND mask and the XOR image: mask 1 with black is transparent,
// anything else shows the image's colour (the screen cannot invert under a colour cursor).
SDL_Cursor* colour_cursor(const SdlApi& sdl, HCURSOR cursor) {
  ICONINFO info{};
  if (!GetIconInfo(cursor, &info)) return nullptr;
  SDL_Cursor* made = nullptr;
  BITMAP bm{};
  if (info.hbmMask && GetObjectA(info.hbmMask, sizeof bm, &bm) && bm.bmWidth > 0 && bm.bmHeight > 0) {
    int w = bm.bmWidth, h = info.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
    std::vector<uint32_t> mask = bitmap_pixels(info.hbmMask, w, bm.bmHeight);
    std::vector<uint32_t> image;
    if (info.hbmColor)
      image = bitmap_pixels(info.hbmColor, w, h);
    else if (!mask.empty())
      image.assign(mask.begin() + static_cast<long>(w) * h, mask.end());  // the lower half
    SDL_Surface* surface = h > 0 && !mask.empty() && image.size() == static_cast<size_t>(w) * h
                               ? sdl.SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)
                               : nullptr;
    if (surface) {
      for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<Uint8*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch);
        for (int x = 0; x < w; ++x) {
          size_t i = static_cast<size_t>(y) * w + x;
          bool see_through = mask[i] != 0 && image[i] == 0;
          row[x] = see_through ? 0 : 0xFF000000u | image[i];
        }
      }
      made = sdl.SDL_CreateColorCursor(surface, static_cast<int>(info.xHotspot), static_cast<int>(info.yHotspot));
      sdl.SDL_FreeSurface(surface);
    }
  }
  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  return made;
}

SDL_Cursor* system_cursor(const SdlApi& sdl, SDL_SystemCursor id) {
  SDL_Cursor*& c = shown().system[id];
  if (!c) c = sdl.SDL_CreateSystemCursor(id);
  return c;
}

}  // namespace

void cursor_present(const SdlApi& sdl) {
  Shown& s = shown();
  HCURSOR now = GetCursor();
  CURSORINFO info{};
  info.cbSize = sizeof info;
  bool visible = now && GetCursorInfo(&info) && (info.flags & CURSOR_SHOWING);
  if (s.known && now == s.cursor && visible == s.visible) return;
  s.known = true;
  s.visible = visible;
  if (now != s.cursor) {
    s.cursor = now;
    SDL_Cursor* old = s.image;
    s.image = nullptr;
    SDL_Cursor* use = nullptr;
    for (const SystemShape& shape : kShapes)
      if (now && LoadCursorA(nullptr, MAKEINTRESOURCE(shape.id)) == now) use = system_cursor(sdl, shape.sdl);
    if (!use && now) use = s.image = colour_cursor(sdl, now);
    if (!use) use = system_cursor(sdl, SDL_SYSTEM_CURSOR_ARROW);
    sdl.SDL_SetCursor(use);
    if (old) sdl.SDL_FreeCursor(old);
  }
  sdl.SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace display
