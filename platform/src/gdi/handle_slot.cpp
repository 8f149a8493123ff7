// Handle values for GDI objects and DCs, from the layer's typed handle table.
#include "handle_slot.h"

#include "handles.h"

#include <win32/gdi.h>
#include <win32/kernel.h>

namespace gdi {

namespace {

// Allocates, checks and frees GDI handles on top of the handle table in plat. kind_of picks the
// table kind for a new handle, and object types it does not list become DC. Freeing and the live
// check accept only values that gdi_kind recognises, so a handle of another subsystem is left
// alone.
plat::HandleKind kind_of(DWORD t) {
  switch (t) {
    case OBJ_PEN:
    case OBJ_EXTPEN: return plat::HandleKind::Pen;
    case OBJ_BRUSH: return plat::HandleKind::Brush;
    case OBJ_FONT: return plat::HandleKind::Font;
    case OBJ_BITMAP: return plat::HandleKind::Bitmap;
    case OBJ_REGION: return plat::HandleKind::Region;
    case OBJ_PAL: return plat::HandleKind::Palette;
    default: return plat::HandleKind::DC;
  }
}

bool gdi_kind(plat::HandleKind k) {
  switch (k) {
    case plat::HandleKind::DC:
    case plat::HandleKind::Pen:
    case plat::HandleKind::Brush:
    case plat::HandleKind::Font:
    case plat::HandleKind::Bitmap:
    case plat::HandleKind::Region:
    case plat::HandleKind::Palette: return true;
    default: return false;
  }
}

// Table values have 32 bits; without this check a wider value could be cut down to one that
// matches a different, live handle.
bool in_range(HGDIOBJ h) { return reinterpret_cast<uintptr_t>(h) <= 0xFFFFFFFFu; }

}  // namespace

HGDIOBJ handle_slot_new(DWORD obj_type, void* object) {
  return plat::handle_cast<HGDIOBJ>(plat::handle_alloc(kind_of(obj_type), object));
}

void handle_slot_free(HGDIOBJ h) {
  if (!in_range(h)) return;
  uint32_t v = plat::handle_value(h);
  plat::HandleKind k = plat::handle_kind(v);
  if (gdi_kind(k)) plat::handle_free(v, k);
}

bool handle_slot_live(HGDIOBJ h) { return in_range(h) && gdi_kind(plat::handle_kind(plat::handle_value(h))); }

void set_invalid_handle() { SetLastError(ERROR_INVALID_HANDLE); }

}  // namespace gdi
