// Handle values for GDI objects and DCs, drawn from the layer's handle table.
#pragma once

#include <win32/types.h>

namespace gdi {

// A fresh handle of the kind that matches the object type (OBJ_PEN, OBJ_DC, ...).
HGDIOBJ handle_slot_new(DWORD obj_type, void* object);
void handle_slot_free(HGDIOBJ h);
// Whether a handle is a live GDI handle (of any GDI kind).
bool handle_slot_live(HGDIOBJ h);
// Sets the thread's last error to ERROR_INVALID_HANDLE.
void set_invalid_handle();

}  // namespace gdi
