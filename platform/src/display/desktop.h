// The desktop services the SDL back end carries beside its windows: the pointer's shape and
// position, files dropped on a window, the keyboard layout. The back end calls the first three
// hooks; USER32 calls the pointer functions.
#pragma once

#include "display/pointer.h"

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace display {

struct SdlApi;

// The back end started with `sdl`.
void desktop_start(const SdlApi* sdl);
// After each present: the shape the layer's current cursor asks for.
void desktop_present();
// An SDL event of these services; false for others.
bool desktop_event(const SDL_Event& ev);

// The back end's SDL table while a screen shows the program, else null.
const SdlApi* desktop_sdl();

// The parts, each in a file of its own.
void cursor_present(const SdlApi& sdl);
void drop_event(const SdlApi& sdl, const SDL_Event& ev);
void keymap_update();
bool tray_event(const SdlApi& sdl, const SDL_Event& ev);

// A bitmap's pixels as 0x00RRGGBB, top row first; empty when it cannot be read.
std::vector<uint32_t> bitmap_pixels(HBITMAP bitmap, int w, int h);

}  // namespace display
