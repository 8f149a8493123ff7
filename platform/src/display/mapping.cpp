// The pure mappings between the layer and SDL (see mapping.h).
#include "display/mapping.h"

#include "kernel/codepage.h"

#include <algorithm>

namespace display {

// Tries the consecutive runs first, then the keypad, then the table of single keys. `numlock`
// affects only the keypad's digits and its period; the keypad's operators and Enter are in the
// last table.
UINT vk_of_scancode(SDL_Scancode sc, bool numlock) {
  // SDL numbers the letters in alphabetical order, so an offset is enough: SDL_SCANCODE_C is 2
  // past A and gives 'C'.
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
  // Stops at 9 because SDL places 0 after 9 while '0' comes before '1' in the character codes; 0
  // has its own entry in kKeys.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return VK_F1 + (sc - SDL_SCANCODE_F1);
  // The keypad: digits with Num Lock on, the navigation keys they carry with it off.
  static constexpr struct {
    SDL_Scancode sc;
    BYTE digit, nav;
  } kPad[] = {
      {SDL_SCANCODE_KP_0, VK_NUMPAD0, VK_INSERT}, {SDL_SCANCODE_KP_1, VK_NUMPAD1, VK_END},
      {SDL_SCANCODE_KP_2, VK_NUMPAD2, VK_DOWN},   {SDL_SCANCODE_KP_3, VK_NUMPAD3, VK_NEXT},
      {SDL_SCANCODE_KP_4, VK_NUMPAD4, VK_LEFT},   {SDL_SCANCODE_KP_5, VK_NUMPAD5, VK_CLEAR},
      {SDL_SCANCODE_KP_6, VK_NUMPAD6, VK_RIGHT},  {SDL_SCANCODE_KP_7, VK_NUMPAD7, VK_HOME},
      {SDL_SCANCODE_KP_8, VK_NUMPAD8, VK_UP},     {SDL_SCANCODE_KP_9, VK_NUMPAD9, VK_PRIOR},
      {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, VK_DELETE},
  };
  for (const auto& k : kPad)
    if (k.sc == sc) return numlock ? k.digit : k.nav;
  // Several keys may share one virtual key: left and right Shift, Ctrl and Alt give the same code,
  // as do Return and the keypad's Enter, so the side or place is lost here.
  static constexpr struct {
    SDL_Scancode sc;
    BYTE vk;
  } kKeys[] = {
      {SDL_SCANCODE_0, '0'},
      {SDL_SCANCODE_RETURN, VK_RETURN},
      {SDL_SCANCODE_ESCAPE, VK_ESCAPE},
      {SDL_SCANCODE_BACKSPACE, VK_BACK},
      {SDL_SCANCODE_TAB, VK_TAB},
      {SDL_SCANCODE_SPACE, VK_SPACE},
      {SDL_SCANCODE_MINUS, VK_OEM_MINUS},
      {SDL_SCANCODE_EQUALS, VK_OEM_PLUS},
      {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4},
      {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6},
      {SDL_SCANCODE_BACKSLASH, VK_OEM_5},
      {SDL_SCANCODE_NONUSHASH, VK_OEM_5},
      {SDL_SCANCODE_SEMICOLON, VK_OEM_1},
      {SDL_SCANCODE_APOSTROPHE, VK_OEM_7},
      {SDL_SCANCODE_GRAVE, VK_OEM_3},
      {SDL_SCANCODE_COMMA, VK_OEM_COMMA},
      {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD},
      {SDL_SCANCODE_SLASH, VK_OEM_2},
      {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102},
      {SDL_SCANCODE_INTERNATIONAL1, VK_ABNT_C1},
      {SDL_SCANCODE_KP_COMMA, VK_ABNT_C2},
      {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL},
      {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT},
      {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL},
      {SDL_SCANCODE_PAUSE, VK_PAUSE},
      {SDL_SCANCODE_INSERT, VK_INSERT},
      {SDL_SCANCODE_HOME, VK_HOME},
      {SDL_SCANCODE_PAGEUP, VK_PRIOR},
      {SDL_SCANCODE_DELETE, VK_DELETE},
      {SDL_SCANCODE_END, VK_END},
      {SDL_SCANCODE_PAGEDOWN, VK_NEXT},
      {SDL_SCANCODE_RIGHT, VK_RIGHT},
      {SDL_SCANCODE_LEFT, VK_LEFT},
      {SDL_SCANCODE_DOWN, VK_DOWN},
      {SDL_SCANCODE_UP, VK_UP},
      {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK},
      {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},
      {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY},
      {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT},
      {SDL_SCANCODE_KP_PLUS, VK_ADD},
      {SDL_SCANCODE_KP_ENTER, VK_RETURN},
      {SDL_SCANCODE_APPLICATION, VK_APPS},
      {SDL_SCANCODE_LCTRL, VK_CONTROL},
      {SDL_SCANCODE_RCTRL, VK_CONTROL},
      {SDL_SCANCODE_LSHIFT, VK_SHIFT},
      {SDL_SCANCODE_RSHIFT, VK_SHIFT},
      {SDL_SCANCODE_LALT, VK_MENU},
      {SDL_SCANCODE_RALT, VK_MENU},
      {SDL_SCANCODE_LGUI, VK_LWIN},
      {SDL_SCANCODE_RGUI, VK_RWIN},
  };
  for (const auto& k : kKeys)
    if (k.sc == sc) return k.vk;
  return 0;
}

// Builds `rs` one dirty area at a time, keeping its rectangles free of overlap, so no pixel is
// presented twice. An empty result means nothing changed inside the visible part.
std::vector<SDL_Rect> present_rects(const std::vector<RECT>& dirty, int surface_w, int surface_h,
                                    int window_w, int window_h, size_t max_rects) {
  // The surface and the window can differ in size; the smaller extent on each axis keeps a
  // rectangle inside both.
  const LONG w = std::min(surface_w, window_w), h = std::min(surface_h, window_h);
  std::vector<RECT> rs;
  for (RECT r : dirty) {
    r.left = std::max(r.left, LONG{0});
    r.top = std::max(r.top, LONG{0});
    r.right = std::min(r.right, w);
    r.bottom = std::min(r.bottom, h);
    // An area wholly outside ends up inverted by the clipping: left 120, right 150 with w 100
    // becomes 120 to 100 and is dropped.
    if (r.left >= r.right || r.top >= r.bottom) continue;
    // Merge with whatever it overlaps until nothing does.
    for (bool merged = true; merged;) {
      // The search restarts after each merge because the grown rectangle may reach one already
      // passed over. With {0,0,10,10} and {8,20,30,30} held, {20,5,25,25} misses the first, merges
      // with the second into {8,5,30,30}, and now overlaps the first, giving {0,0,30,30}. Each
      // merge removes an entry, so the loop ends.
      merged = false;
      for (auto it = rs.begin(); it != rs.end(); ++it) {
        // Right and bottom are exclusive, so rectangles that only share an edge, such as 0 to 10
        // and 10 to 20, stay separate.
        if (it->left >= r.right || r.left >= it->right || it->top >= r.bottom || r.top >= it->bottom)
          continue;
        r = RECT{std::min(r.left, it->left), std::min(r.top, it->top), std::max(r.right, it->right),
                 std::max(r.bottom, it->bottom)};
        rs.erase(it);
        merged = true;
        // The erase invalidates `it`, so the scan must leave the loop here.
        break;
      }
    }
    rs.push_back(r);
  }
  // With the default limit, 16 rectangles pass as they are and a 17th collapses them all into one
  // box, which may also cover unchanged pixels.
  if (rs.size() > max_rects) {
    RECT b = rs.front();
    for (const RECT& r : rs)
      b = RECT{std::min(b.left, r.left), std::min(b.top, r.top), std::max(b.right, r.right),
               std::max(b.bottom, r.bottom)};
    rs.assign(1, b);
  }
  std::vector<SDL_Rect> out;
  // RECT holds edges while SDL_Rect holds a position and a size: {10,20,30,50} becomes x 10, y 20,
  // width 20, height 30.
  for (const RECT& r : rs)
    out.push_back(SDL_Rect{static_cast<int>(r.left), static_cast<int>(r.top),
                           static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top)});
  return out;
}


std::string cp1252_of_utf8(const std::string& text) { return codepage::cp1252_of_utf8(text); }

}  // namespace display
