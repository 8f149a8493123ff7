// Injected input (the test surface and keybd_event put events here, as a device would).
#pragma once

#include <win32/user.h>

namespace user {

void inject_mouse(UINT kind, int button, POINT screen, int wheel);  // kind: WM_MOUSEMOVE, WM_LBUTTONDOWN...
void inject_key(UINT vk, bool down);
void set_layout(HKL hkl);

}  // namespace user
