// The SDL2 functions the back end calls, resolved once from Debian's shared library when the
// back end first starts, so that headless runs never load SDL or the libraries it pulls in.
#pragma once

#include <SDL.h>

#include <string>

namespace display {

#define ZK_SDL_FUNCTIONS(X)                                                                   \
  X(SDL_SetHint) X(SDL_InitSubSystem) X(SDL_QuitSubSystem) X(SDL_GetError)                    \
  X(SDL_GetCurrentVideoDriver) X(SDL_GetDisplayBounds) X(SDL_GetDisplayUsableBounds)          \
  X(SDL_StopTextInput) X(SDL_CreateWindow) X(SDL_DestroyWindow) X(SDL_GetWindowID)            \
  X(SDL_SetWindowModalFor) X(SDL_ShowWindow) X(SDL_SetWindowTitle)                          \
  X(SDL_MinimizeWindow) X(SDL_RestoreWindow) X(SDL_SetWindowSize) X(SDL_SetWindowPosition)    \
  X(SDL_RaiseWindow) X(SDL_GetWindowSurface) X(SDL_UpdateWindowSurfaceRects)                  \
  X(SDL_LockSurface) X(SDL_UnlockSurface) X(SDL_ConvertPixels) X(SDL_GetModState)            \
  X(SDL_PollEvent) X(SDL_WaitEvent) X(SDL_WaitEventTimeout) X(SDL_HasClipboardText)           \
  X(SDL_GetClipboardText) X(SDL_SetClipboardText) X(SDL_free)                              \
  X(SDL_GetKeyboardFocus) X(SDL_SetWindowInputFocus) X(SDL_CaptureMouse)                     \
  X(SDL_GetWindowFlags) X(SDL_GetTicks) ZK_SDL_DESKTOP_FUNCTIONS(X)

// The desktop services beside the windows: pointer shapes and position, dropped files, tray
// icons.
#define ZK_SDL_DESKTOP_FUNCTIONS(X)                                                           \
  X(SDL_CreateSystemCursor) X(SDL_CreateColorCursor) X(SDL_SetCursor) X(SDL_FreeCursor)       \
  X(SDL_ShowCursor) X(SDL_CreateRGBSurfaceWithFormat) X(SDL_FreeSurface)                      \
  X(SDL_WarpMouseGlobal) X(SDL_GetGlobalMouseState) X(SDL_GetWindowSize)

struct SdlApi {
#define ZK_SDL_SLOT(name) decltype(&::name) name = nullptr;
  ZK_SDL_FUNCTIONS(ZK_SDL_SLOT)
#undef ZK_SDL_SLOT
};

// The library the back end uses.
inline constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

// Opens `soname` and fills the table; false, with the reason, when the library or one of its
// functions is missing.
bool sdl_load(const char* soname, SdlApi* api, std::string* error);

}  // namespace display
