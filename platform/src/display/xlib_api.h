// The Xlib functions the layer calls itself (beside SDL, on the same X server), resolved once
// from Debian's shared library when first needed, so that headless runs never load it. Each
// user adds the functions it calls to the list.
#pragma once

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <string>

namespace display {

#define ZK_XLIB_FUNCTIONS(X) \
  X(XOpenDisplay) X(XCloseDisplay) X(XDisplayWidth) X(XDisplayHeight) X(XDefaultScreen) \
  X(XFlush) X(XSync) X(XPending) X(XNextEvent) X(XConnectionNumber) X(XInternAtom)      \
  X(XFree) X(XRootWindow) X(XCreateSimpleWindow) X(XSelectInput) X(XSetSelectionOwner)        \
  X(XGetSelectionOwner) X(XChangeProperty) X(XSendEvent) X(XWindowEvent)                      \
  X(XExtendedMaxRequestSize) X(XMaxRequestSize) X(XSetErrorHandler) X(XGetWindowProperty)   \
  X(XUngrabPointer) X(XSetIOErrorHandler) X(XRaiseWindow) ZK_XLIB_DESKTOP_FUNCTIONS(X)

// The desktop services' calls: the pointer, the keyboard layout, the system tray.
#define ZK_XLIB_DESKTOP_FUNCTIONS(X) X(XDefaultRootWindow) X(XQueryPointer) X(XkbGetState)

struct XlibApi {
#define ZK_XLIB_SLOT(name) decltype(&::name) name = nullptr;
  ZK_XLIB_FUNCTIONS(ZK_XLIB_SLOT)
#undef ZK_XLIB_SLOT
};

// The library the layer uses.
inline constexpr const char* kXlibLibrary = "libX11.so.6";

// The process's one table, loaded on the first call; null (with the reason, when `error` is
// given) when the library or one of its functions is missing.
const XlibApi* xlib_api(std::string* error = nullptr);

}  // namespace display
