// The display back end's mappings, run headless: hit-test answers to the kind of
// drag, screen keys to virtual keys (through the layer's layouts), changed areas
// to presented rectangles, text encodings, and the changed areas a window DC marks on its
// surface.
#include "user_fixture.h"

#include "display/display.h"
#include "display/mapping.h"
#include "display/window_drag.h"
#include "kernel/codepage.h"
#include "user/input.h"
#include "user/window.h"

#include <cstdlib>

using display::drag_kind;
using display::present_rects;
using display::vk_of_scancode;

namespace {

TEST(DisplayMapping, HitTestAnswersGiveTheKindOfDrag) {
  const DWORD sizable = WS_OVERLAPPEDWINDOW, fixed = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  struct Case {
    LRESULT hit;
    DWORD style;
    SDL_HitTestResult want;
  } cases[] = {
      {HTCAPTION, fixed, SDL_HITTEST_DRAGGABLE},
      {HTCAPTION, sizable | WS_MAXIMIZE, SDL_HITTEST_NORMAL},
      {HTLEFT, sizable, SDL_HITTEST_RESIZE_LEFT},
      {HTRIGHT, sizable, SDL_HITTEST_RESIZE_RIGHT},
      {HTTOP, sizable, SDL_HITTEST_RESIZE_TOP},
      {HTBOTTOM, sizable, SDL_HITTEST_RESIZE_BOTTOM},
      {HTTOPLEFT, sizable, SDL_HITTEST_RESIZE_TOPLEFT},
      {HTTOPRIGHT, sizable, SDL_HITTEST_RESIZE_TOPRIGHT},
      {HTBOTTOMLEFT, sizable, SDL_HITTEST_RESIZE_BOTTOMLEFT},
      {HTBOTTOMRIGHT, sizable, SDL_HITTEST_RESIZE_BOTTOMRIGHT},
      {HTLEFT, fixed, SDL_HITTEST_NORMAL},  // no thick frame: nothing to resize
      {HTBOTTOMRIGHT, sizable | WS_MAXIMIZE, SDL_HITTEST_NORMAL},
      {HTCLOSE, fixed, SDL_HITTEST_NORMAL},  // the layer's own buttons get the press
      {HTMINBUTTON, sizable, SDL_HITTEST_NORMAL},
      {HTMENU, sizable, SDL_HITTEST_NORMAL},
      {HTCLIENT, sizable, SDL_HITTEST_NORMAL},
      {HTBORDER, fixed, SDL_HITTEST_NORMAL},
  };
  for (const Case& c : cases) EXPECT_EQ(drag_kind(c.hit, c.style), c.want) << "hit " << c.hit;
}

TEST(DisplayMapping, ScanCodesGiveTheVirtualKeyOfTheirPosition) {
  struct Case {
    SDL_Scancode sc;
    bool numlock;
    UINT vk;
  } cases[] = {
      {SDL_SCANCODE_A, true, 'A'},           {SDL_SCANCODE_Z, true, 'Z'},
      {SDL_SCANCODE_1, true, '1'},           {SDL_SCANCODE_0, true, '0'},
      {SDL_SCANCODE_F1, true, VK_F1},        {SDL_SCANCODE_F12, true, VK_F12},
      {SDL_SCANCODE_RETURN, true, VK_RETURN}, {SDL_SCANCODE_KP_ENTER, true, VK_RETURN},
      {SDL_SCANCODE_SEMICOLON, true, VK_OEM_1}, {SDL_SCANCODE_LEFTBRACKET, true, VK_OEM_4},
      {SDL_SCANCODE_APOSTROPHE, true, VK_OEM_7}, {SDL_SCANCODE_NONUSBACKSLASH, true, VK_OEM_102},
      {SDL_SCANCODE_INTERNATIONAL1, true, VK_ABNT_C1}, {SDL_SCANCODE_NONUSHASH, true, VK_OEM_5},
      {SDL_SCANCODE_KP_7, true, VK_NUMPAD7}, {SDL_SCANCODE_KP_7, false, VK_HOME},
      {SDL_SCANCODE_KP_PERIOD, true, VK_DECIMAL}, {SDL_SCANCODE_KP_PERIOD, false, VK_DELETE},
      {SDL_SCANCODE_RSHIFT, true, VK_SHIFT}, {SDL_SCANCODE_RCTRL, true, VK_CONTROL},
      {SDL_SCANCODE_LALT, true, VK_MENU},    {SDL_SCANCODE_LEFT, true, VK_LEFT},
      {SDL_SCANCODE_UNKNOWN, true, 0},       {SDL_SCANCODE_MUTE, true, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(vk_of_scancode(c.sc, c.numlock), c.vk) << "scancode " << c.sc;
}

TEST(DisplayMapping, ChangedAreasBecomePresentRectangles) {
  auto rects = [](std::vector<RECT> dirty, int sw, int sh, int ww, int wh, size_t max = 16) {
    std::vector<std::vector<int>> out;
    for (const SDL_Rect& r : present_rects(dirty, sw, sh, ww, wh, max)) out.push_back({r.x, r.y, r.w, r.h});
    return out;
  };
  using V = std::vector<std::vector<int>>;
  // Apart they stay apart; clipped to the surface; empty ones go.
  EXPECT_EQ(rects({{0, 0, 10, 10}, {50, 50, 60, 60}}, 100, 100, 100, 100), (V{{0, 0, 10, 10}, {50, 50, 10, 10}}));
  EXPECT_EQ(rects({{-5, -5, 10, 10}, {90, 95, 120, 130}, {5, 5, 5, 9}}, 100, 100, 100, 100),
            (V{{0, 0, 10, 10}, {90, 95, 10, 5}}));
  // Overlapping ones merge, also through a third one that links them.
  EXPECT_EQ(rects({{0, 0, 10, 10}, {20, 0, 30, 10}, {5, 5, 25, 8}}, 100, 100, 100, 100), (V{{0, 0, 30, 10}}));
  // A screen window smaller than the surface (a resize under way) bounds them too.
  EXPECT_EQ(rects({{0, 0, 100, 100}}, 100, 100, 40, 30), (V{{0, 0, 40, 30}}));
  // Past the limit: the bounding box.
  EXPECT_EQ(rects({{0, 0, 1, 1}, {10, 10, 11, 11}, {20, 20, 21, 21}}, 100, 100, 100, 100, 2),
            (V{{0, 0, 21, 21}}));
  EXPECT_TRUE(rects({}, 100, 100, 100, 100).empty());
  EXPECT_TRUE(rects({{0, 0, 10, 10}}, 0, 0, 100, 100).empty());
}

TEST(DisplayMapping, TextCrossesBetweenWindows1252AndUtf8) {
  const std::string cp = "A\xE7\xE3o \x80 \x93x\x94";  // "Ação € “x”"
  const std::string utf8 = "A\xC3\xA7\xC3\xA3o \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D";
  EXPECT_EQ(codepage::utf8_of_1252(cp), utf8);
  EXPECT_EQ(display::cp1252_of_utf8(utf8), cp);
  EXPECT_EQ(codepage::utf8_of_1252("\x81"), "?");               // no character there
  EXPECT_EQ(display::cp1252_of_utf8("\xE6\x97\xA5!"), "?!");      // not in the code page
  EXPECT_EQ(display::cp1252_of_utf8("a\xC3"), "a?");              // cut short
  EXPECT_EQ(display::cp1252_of_utf8("\xFF\x80z"), "??z");         // not UTF-8 at all
}

class DisplayLayer : public UserTest {
 protected:
  // Keys of the screen, by scan code, into the layer's input path; the characters come out.
  std::string TypeScancodes(std::initializer_list<std::pair<SDL_Scancode, bool>> keys) {
    HWND w = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100);
    Pump();
    EXPECT_EQ(GetFocus(), w);
    for (auto [sc, down] : keys) user::inject_key(vk_of_scancode(sc, true), down);
    Pump();
    std::string out;
    for (const Logged& l : log)
      if (l.hwnd == w && l.msg == WM_CHAR) out += static_cast<char>(l.wp);
    return out;
  }
};

TEST_F(DisplayLayer, ScreenKeysGoThroughTheLayersLayouts) {
  EXPECT_EQ(TypeScancodes({{SDL_SCANCODE_LSHIFT, true}, {SDL_SCANCODE_H, true}, {SDL_SCANCODE_H, false},
                           {SDL_SCANCODE_LSHIFT, false}, {SDL_SCANCODE_I, true}, {SDL_SCANCODE_I, false},
                           {SDL_SCANCODE_SEMICOLON, true}, {SDL_SCANCODE_SEMICOLON, false}}),
            "Hi;");
}

TEST_F(DisplayLayer, AbntDeadKeysComposeFromScreenKeys) {
  plat_test_set_keyboard_layout(reinterpret_cast<HKL>(static_cast<uintptr_t>(0x04160416)));
  // ç sits right of L; the key right of P is the dead acute accent.
  EXPECT_EQ(TypeScancodes({{SDL_SCANCODE_SEMICOLON, true}, {SDL_SCANCODE_SEMICOLON, false},
                           {SDL_SCANCODE_LEFTBRACKET, true}, {SDL_SCANCODE_LEFTBRACKET, false},
                           {SDL_SCANCODE_A, true}, {SDL_SCANCODE_A, false}}),
            "\xE7\xE1");
}

TEST_F(DisplayLayer, WindowDrawingMarksOnlyWhatItMayChange) {
  HWND w = Top(WS_POPUP | WS_VISIBLE, 10, 10, 200, 100);
  Pump();
  gdi::Surface* s = user::get(w)->surface.get();
  ASSERT_NE(s, nullptr);
  gdi::surface_take_dirty(s);
  // Nothing drawn: nothing to present.
  Pump();
  EXPECT_TRUE(gdi::surface_take_dirty(s).empty());
  // A repaint of one small area marks that area only.
  RECT small{20, 30, 50, 40};
  InvalidateRect(w, &small, TRUE);
  UpdateWindow(w);
  std::vector<RECT> dirty = gdi::surface_take_dirty(s);
  ASSERT_FALSE(dirty.empty());
  for (const RECT& r : dirty) {
    EXPECT_GE(r.left, small.left);
    EXPECT_GE(r.top, small.top);
    EXPECT_LE(r.right, small.right);
    EXPECT_LE(r.bottom, small.bottom);
  }
  // Drawing on a memory DC marks no window; a resize marks the whole surface.
  HDC mem = CreateCompatibleDC(nullptr);
  PatBlt(mem, 0, 0, 10, 10, BLACKNESS);
  DeleteDC(mem);
  EXPECT_TRUE(gdi::surface_take_dirty(s).empty());
  SetWindowPos(w, nullptr, 0, 0, 300, 150, SWP_NOMOVE | SWP_NOZORDER);
  dirty = gdi::surface_take_dirty(s);
  ASSERT_FALSE(dirty.empty());
  EXPECT_EQ(dirty.front().right, 300);
  EXPECT_EQ(dirty.front().bottom, 150);
}

TEST_F(DisplayLayer, TestsNeverOpenTheScreen) {
  // Even with a display named, a reset layer stays headless.
  setenv("DISPLAY", ":12345", 1);
  display::ScreenInfo info;
  EXPECT_EQ(display::start(&info), nullptr);
  EXPECT_EQ(display::backend(), nullptr);
  EXPECT_FALSE(display::poll());
  EXPECT_FALSE(display::wait_until(true, GetTickCount() + 10));
  unsetenv("DISPLAY");
}

}  // namespace
