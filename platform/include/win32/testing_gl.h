// The test surface of the GL contexts: whether contexts can be made here (and why not), what a
// window's pixel format and swaps were.
#pragma once

#include <win32/types.h>

#include <string>

// True when EGL gives a context on this machine; otherwise `why` says what failed.
bool plat_test_gl_available(std::string* why);
// Times SwapBuffers put pixels into the window's surface.
int plat_test_gl_swaps(HWND hwnd);
// Live GL contexts.
int plat_test_gl_contexts();
