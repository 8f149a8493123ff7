// Device contexts: memory, window and screen DCs, their attributes and selected objects, and
// the resolution of where a DC's output lands (surface, origin, effective clip).
#pragma once

#include "objects.h"

#include <optional>

namespace gdi {

struct DcState {
  std::shared_ptr<Pen> pen;
  std::shared_ptr<Brush> brush;
  std::shared_ptr<Font> font;
  std::shared_ptr<Palette> palette;
  int bk_mode = OPAQUE;
  COLORREF bk_color = RGB(255, 255, 255);
  COLORREF text_color = RGB(0, 0, 0);
  COLORREF dc_brush_color = RGB(255, 255, 255);
  COLORREF dc_pen_color = RGB(0, 0, 0);
  int rop2 = R2_COPYPEN;
  UINT text_align = TA_LEFT | TA_TOP;
  int stretch_mode = BLACKONWHITE;
  int poly_fill = ALTERNATE;
  int arc_dir = AD_COUNTERCLOCKWISE;
  POINT brush_org{0, 0};
  POINT vp_org{0, 0};
  POINT win_org{0, 0};
  POINT pos{0, 0};
  std::optional<Region> clip;  // device coordinates; none: no clip region
  std::shared_ptr<Bitmap> bitmap;  // memory DCs
};

enum class DcKind { Memory, Window, Screen };

struct DC : Object {
  explicit DC(DcKind k) : Object(k == DcKind::Memory ? OBJ_MEMDC : OBJ_DC), kind(k) {}
  ~DC() override;
  DcKind kind;
  HWND hwnd = nullptr;
  bool whole_window = false;
  bool persistent = false;
  DcState st;
  std::vector<DcState> saved;
  std::optional<Region> paint;  // BeginPaint restriction, device coordinates

  // Output target, recomputed when geometry, clip or bitmap change.
  struct Target {
    Surface* surface = nullptr;
    int ox = 0, oy = 0;   // surface position of device (0, 0)
    Region clip;          // device coordinates, within the surface
    RECT box{0, 0, 0, 0};
    bool simple = false;  // clip is the single rectangle `box`
  };
  // Null when nothing can be drawn (no surface, empty visible area).
  const Target* target();
  // Where the DC draws changed (bitmap, paint region): recompute all of it.
  void invalidate_target() { base_valid_ = false; }
  // Only the clip region changed.
  void invalidate_clip() { clip_valid_ = false; }

  // Logical -> device offset (viewport origin minus window origin).
  int dx() const { return st.vp_org.x - st.win_org.x; }
  int dy() const { return st.vp_org.y - st.win_org.y; }
  int devx(long long x) const { return clamp_coord(x + dx()); }
  int devy(long long y) const { return clamp_coord(y + dy()); }
  // Device bounds and the area visible before the clip region (device coordinates).
  Region visible_area();
  bool mono() const;  // draws on a monochrome bitmap
  int bits_pixel() const;

 private:
  Target target_;
  Region base_;  // surface, visible area and paint region, before the clip region
  bool base_valid_ = false;
  bool clip_valid_ = false;
  unsigned geometry_seen_ = 0;
};

// The DC behind a handle (last error set when stale), selected-object bookkeeping.
std::shared_ptr<DC> dc_of(HDC hdc);
unsigned geometry_version();
// The size of a window DC's area as USER reports it (0 x 0 when unknown).
SIZE window_dc_extent(DC& dc);
Surface* screen_surface();

}  // namespace gdi
