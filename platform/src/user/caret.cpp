// The thread's caret (owner, size, position, hide count; not drawn) and the cursor and icon
// objects: shared system shapes from LoadCursor/LoadIcon, created ones, SetCursor and ShowCursor.
#include "user/window.h"

#include <win32/kernel.h>

#include <map>

namespace user {
namespace {
// The caret counts as visible only with an owner and a `hide` of 0. Each hide adds one and each
// show takes one away, never below 0, so hides nest.
struct Caret {
  HWND owner = nullptr;
  HBITMAP bitmap = nullptr;
  int width = 0, height = 0;
  POINT pos{0, 0};
  int hide = 1;  // created hidden
};
// The two maps cache handles by resource id, so loading the same system shape again gives the same
// handle. `current` is the cursor last set, and `show_count` may go negative.
struct Cursors {
  Caret caret;
  std::map<ULONG_PTR, HCURSOR> system_cursors;
  std::map<ULONG_PTR, HICON> system_icons;
  HCURSOR current = nullptr;
  int show_count = 0;
};
Cursors& cs() {
  static Cursors c;
  return c;
}
// Serves cursors and icons alike; the kind of the handle tells them apart. A created object owns
// the bitmaps in `info`, while a system one has an all-zero `info` and is not destroyed by
// request.
struct CursorObject {
  bool system;
  ULONG_PTR id;
  ICONINFO info;
};
// Owns the objects by handle value; the handle table gets raw pointers into it, so a handle must
// be freed along with its entry.
std::map<uint32_t, std::unique_ptr<CursorObject>>& objects() {
  static std::map<uint32_t, std::unique_ptr<CursorObject>> o;
  return o;
}
// A copy of a bitmap (monochrome stays monochrome), or null.
HBITMAP copy_bitmap(HBITMAP src) {
  if (!src) return nullptr;
  BITMAP bm{};
  if (!GetObjectA(src, sizeof bm, &bm)) return nullptr;
  HDC screen = GetDC(nullptr);
  // A 1-bit source needs a 1-bit copy, because a bitmap compatible with the screen would take the
  // screen's colour depth.
  HBITMAP dst = bm.bmBitsPixel == 1 ? CreateBitmap(bm.bmWidth, bm.bmHeight, 1, 1, nullptr)
                                    : CreateCompatibleBitmap(screen, bm.bmWidth, bm.bmHeight);
  HDC from = CreateCompatibleDC(screen);
  HDC to = CreateCompatibleDC(screen);
  HGDIOBJ old_from = SelectObject(from, src);
  HGDIOBJ old_to = SelectObject(to, dst);
  BitBlt(to, 0, 0, bm.bmWidth, bm.bmHeight, from, 0, 0, SRCCOPY);
  // Both bitmaps must leave their DCs before these are deleted: a bitmap still selected cannot be
  // deleted or selected into another DC.
  SelectObject(from, old_from);
  SelectObject(to, old_to);
  DeleteDC(from);
  DeleteDC(to);
  ReleaseDC(nullptr, screen);
  return dst;
}

HANDLE make_object(plat::HandleKind kind, bool system, ULONG_PTR id, const ICONINFO* info) {
  auto o = std::make_unique<CursorObject>(CursorObject{system, id, info ? *info : ICONINFO{}});
  uint32_t h = plat::handle_alloc(kind, o.get());
  objects()[h] = std::move(o);
  return plat::handle_cast<HANDLE>(h);
}
// False means only that the handle is not of this kind, which lets DestroyIcon try the other kind.
// A system object gives true but stays, since the caches still hand it out.
bool destroy_object(HANDLE h, plat::HandleKind kind) {
  CursorObject* o = plat::handle_get<CursorObject>(h, kind);
  if (!o || o->system) return o != nullptr;
  if (o->info.hbmMask) DeleteObject(o->info.hbmMask);
  if (o->info.hbmColor) DeleteObject(o->info.hbmColor);
  // Erasing the entry destroys `o`, so its bitmaps are deleted before this point.
  uint32_t v = plat::handle_value(h);
  plat::handle_free(v, kind);
  objects().erase(v);
  return true;
}
}  // namespace

// Forgets the caret when its owner goes with `hwnd`, so later caret calls find no owner instead of
// a dead window.
void caret_window_gone(HWND hwnd) {
  Caret& c = cs().caret;
  if (c.owner && is_descendant(hwnd, c.owner)) c = Caret{};
}

// True tells the caller that the count was raised and needs a matching caret_paint_show. A visible
// caret goes from 0 to 1 and back to 0; one already hidden stays hidden.
bool caret_paint_hide(HWND hwnd) {
  Caret& c = cs().caret;
  if (c.owner != hwnd) return false;
  c.hide++;
  return true;
}

void caret_paint_show(HWND hwnd) {
  Caret& c = cs().caret;
  if (c.owner == hwnd && c.hide > 0) c.hide--;
}

// System objects survive because the caches in Cursors still hold their handles; created ones are
// dropped.
void reset_caret_cursor() {
  Cursors& c = cs();
  c.caret = Caret{};
  c.current = nullptr;
  c.show_count = 0;
  for (auto it = objects().begin(); it != objects().end();) {
    if (it->second->system) {
      ++it;
      continue;
    }
    // The map mixes cursors and icons, so the kind to free is read from the handle itself.
    plat::handle_free(it->first, plat::handle_kind(it->first));
    it = objects().erase(it);
  }
}

bool caret_state(HWND* owner, POINT* pos, SIZE* size, bool* visible) {
  Caret& c = cs().caret;
  if (owner) *owner = c.owner;
  if (pos) *pos = c.pos;
  if (size) *size = SIZE{c.width, c.height};
  if (visible) *visible = c.owner && c.hide == 0;
  return c.owner != nullptr;
}

}  // namespace user

// There is one caret for all windows, so this replaces an existing one whatever its owner, and its
// position and hide count start afresh. A width or height of 0 becomes the border metric.
BOOL CreateCaret(HWND hwnd, HBITMAP bm, int w, int h) {
  if (!user::checked(hwnd)) return FALSE;
  user::Caret& c = user::cs().caret;
  c = user::Caret{};
  c.owner = hwnd;
  c.bitmap = bm;
  c.width = w ? w : GetSystemMetrics(SM_CXBORDER);
  c.height = h ? h : GetSystemMetrics(SM_CYBORDER);
  return TRUE;
}

BOOL DestroyCaret(void) {
  user::Caret& c = user::cs().caret;
  if (!c.owner) return FALSE;
  c = user::Caret{};
  return TRUE;
}

// A null `hwnd` means whichever window owns the caret. After CreateCaret the count is 1, so one
// HideCaret makes it 2 and two ShowCaret calls are then needed.
BOOL ShowCaret(HWND hwnd) {
  user::Caret& c = user::cs().caret;
  if (!c.owner || (hwnd && hwnd != c.owner)) return FALSE;
  if (c.hide > 0) c.hide--;
  return TRUE;
}

BOOL HideCaret(HWND hwnd) {
  user::Caret& c = user::cs().caret;
  if (!c.owner || (hwnd && hwnd != c.owner)) return FALSE;
  c.hide++;
  return TRUE;
}

BOOL SetCaretPos(int x, int y) {
  user::Caret& c = user::cs().caret;
  if (!c.owner) return FALSE;
  c.pos = POINT{x, y};
  return TRUE;
}

BOOL GetCaretPos(LPPOINT pt) {
  if (!pt) return FALSE;
  user::Caret& c = user::cs().caret;
  if (!c.owner) {
    *pt = POINT{0, 0};
    return FALSE;
  }
  *pt = c.pos;
  return TRUE;
}

UINT GetCaretBlinkTime(void) { return 530; }

HCURSOR LoadCursorA(HINSTANCE inst, LPCSTR name) {
  if (inst || !IS_INTRESOURCE(name)) {
    SetLastError(ERROR_FILE_NOT_FOUND);  // no resources in this program
    return nullptr;
  }
  ULONG_PTR id = reinterpret_cast<ULONG_PTR>(name);
  if (id < 32512 || id > 32651) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  auto& m = user::cs().system_cursors;
  auto it = m.find(id);
  // A cached handle is reused only while it still names a cursor; otherwise a new object takes its
  // place in the cache.
  if (it != m.end() && plat::handle_kind(plat::handle_value(it->second)) == plat::HandleKind::Cursor)
    return it->second;
  HCURSOR h = static_cast<HCURSOR>(user::make_object(plat::HandleKind::Cursor, true, id, nullptr));
  m[id] = h;
  return h;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = user::cs().current;
  user::cs().current = cursor;
  return old;
}

HCURSOR GetCursor(void) { return user::cs().current; }

// Returns the new count. From 0, one hide gives -1, and GetCursorInfo reports the cursor as
// showing only from 0 upwards.
int ShowCursor(BOOL show) { return show ? ++user::cs().show_count : --user::cs().show_count; }

BOOL GetCursorInfo(PCURSORINFO info) {
  if (!info || info->cbSize != sizeof(CURSORINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->flags = user::cs().show_count >= 0 ? CURSOR_SHOWING : 0;
  info->hCursor = user::cs().current;
  return GetCursorPos(&info->ptScreenPos);
}

HCURSOR CreateCursor(HINSTANCE /*inst*/, int xhot, int yhot, int w, int h, const void* and_bits,
                     const void* xor_bits) {
  if (w <= 0 || h <= 0 || !and_bits || !xor_bits) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  ICONINFO info{FALSE, static_cast<DWORD>(xhot), static_cast<DWORD>(yhot), nullptr, nullptr};
  return static_cast<HCURSOR>(user::make_object(plat::HandleKind::Cursor, false, 0, &info));
}

BOOL DestroyCursor(HCURSOR cursor) {
  if (user::destroy_object(cursor, plat::HandleKind::Cursor)) {
    // Without this, GetCursor would go on returning the destroyed handle.
    if (user::cs().current == cursor) user::cs().current = nullptr;
    return TRUE;
  }
  SetLastError(ERROR_INVALID_CURSOR_HANDLE);
  return FALSE;
}

// Works like LoadCursorA, but accepts an integer id of any value.
HICON LoadIconA(HINSTANCE inst, LPCSTR name) {
  if (inst || !IS_INTRESOURCE(name)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  ULONG_PTR id = reinterpret_cast<ULONG_PTR>(name);
  auto& m = user::cs().system_icons;
  auto it = m.find(id);
  if (it != m.end() && plat::handle_kind(plat::handle_value(it->second)) == plat::HandleKind::Icon)
    return it->second;
  HICON h = static_cast<HICON>(user::make_object(plat::HandleKind::Icon, true, id, nullptr));
  m[id] = h;
  return h;
}

HICON CreateIconIndirect(PICONINFO info) {
  if (!info || !info->hbmMask) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The icon keeps its own copies: the caller may delete its bitmaps at once.
  ICONINFO own = *info;
  own.hbmMask = user::copy_bitmap(info->hbmMask);
  own.hbmColor = user::copy_bitmap(info->hbmColor);
  // The colour bitmap may be absent but the mask may not, so when its copy fails the colour copy
  // is deleted rather than leaked.
  if (!own.hbmMask) {
    if (own.hbmColor) DeleteObject(own.hbmColor);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return static_cast<HICON>(user::make_object(info->fIcon ? plat::HandleKind::Icon : plat::HandleKind::Cursor,
                                              false, 0, &own));
}

namespace user {
namespace {
// Accepts either kind, so the icon functions also work on cursors; the error is set only when both
// lookups fail.
CursorObject* icon_object(HICON icon) {
  CursorObject* o = plat::handle_get<CursorObject>(icon, plat::HandleKind::Icon);
  if (!o) o = plat::handle_get<CursorObject>(icon, plat::HandleKind::Cursor);
  if (!o) SetLastError(ERROR_INVALID_ICON_HANDLE);
  return o;
}
}  // namespace
}  // namespace user

// The bitmaps it reports are copies the caller deletes.
BOOL GetIconInfo(HICON icon, PICONINFO info) {
  user::CursorObject* o = user::icon_object(icon);
  if (!o || !info) return FALSE;
  *info = o->info;
  // The struct copy above brought over the icon's own bitmap handles; replacing them keeps the
  // caller from deleting bitmaps the icon still uses.
  info->hbmMask = user::copy_bitmap(o->info.hbmMask);
  info->hbmColor = user::copy_bitmap(o->info.hbmColor);
  return TRUE;
}

BOOL DestroyIcon(HICON icon) {
  if (user::destroy_object(icon, plat::HandleKind::Icon) || user::destroy_object(icon, plat::HandleKind::Cursor))
    return TRUE;
  SetLastError(ERROR_INVALID_ICON_HANDLE);
  return FALSE;
}

// Draws an icon made from bitmaps: the mask ANDed, then the colour bitmap XORed (a monochrome
// icon keeps both halves in a mask twice as tall). The system icons have no pixels here.
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
  user::CursorObject* o = user::icon_object(icon);
  if (!o) return FALSE;
  const ICONINFO& info = o->info;
  // A system icon has no mask, so it counts as drawn.
  if (!info.hbmMask) return TRUE;
  BITMAP bm{};
  if (!GetObjectA(info.hbmMask, sizeof bm, &bm)) return FALSE;
  // Without a colour bitmap, a 32 by 64 mask gives h = 32: rows 0 to 31 are ANDed and rows 32 to
  // 63 XORed.
  int w = bm.bmWidth, h = info.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
  HDC mem = CreateCompatibleDC(hdc);
  if (!mem) return FALSE;
  HGDIOBJ old = SelectObject(mem, info.hbmMask);
  BitBlt(hdc, x, y, w, h, mem, 0, 0, SRCAND);
  if (info.hbmColor) {
    SelectObject(mem, info.hbmColor);
    BitBlt(hdc, x, y, w, h, mem, 0, 0, SRCINVERT);
  } else {
    BitBlt(hdc, x, y, w, h, mem, 0, h, SRCINVERT);
  }
  // Frees the icon's bitmap from the DC, so that it can be selected or deleted later.
  SelectObject(mem, old);
  DeleteDC(mem);
  return TRUE;
}
