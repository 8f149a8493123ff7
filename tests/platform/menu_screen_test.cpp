// Menus opened as on a screen, driven by the keyboard and the mouse: the arrows into and out of
// submenus and along the bar, mnemonics, Escape one level, Alt, hovering and pressing on the
// bar, a press outside (which goes on to its window), the loss of the capture, and a popup
// placed at extreme coordinates.
#include "user_fixture.h"

#include <climits>
#include <cstring>
#include <functional>

namespace {

class MenuScreenTest : public UserTest {
 protected:
  HWND w = nullptr, other = nullptr;
  HMENU bar = nullptr, recent = nullptr;

  void SetUp() override {
    UserTest::SetUp();
    plat_test_set_menus_on_screen(true);
    recent = CreatePopupMenu();
    AppendMenuA(recent, MF_STRING, 21, "&One");
    AppendMenuA(recent, MF_STRING, 22, "&Two");
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, 11, "&Open");
    AppendMenuA(file, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "&Recent");
    AppendMenuA(file, MF_STRING, 13, "&Quit");
    HMENU edit = CreatePopupMenu();
    AppendMenuA(edit, MF_STRING, 31, "&Copy");
    AppendMenuA(edit, MF_STRING, 32, "&Paste");
    AppendMenuA(edit, MF_STRING, 33, "&Print");
    bar = CreateMenu();
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
    w = CreateWindowExA(0, "Rec", "menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 200, nullptr, bar,
                        nullptr, nullptr);
    other = Top(WS_POPUP | WS_VISIBLE, 500, 400, 100, 100);
    SetActiveWindow(w);
    Pump();
    log.clear();
  }

  // The commands the window got.
  std::vector<UINT> Commands() const {
    std::vector<UINT> out;
    for (const Logged& l : log)
      if (l.hwnd == w && l.msg == WM_COMMAND) out.push_back(LOWORD(l.wp));
    return out;
  }
  static std::vector<HWND> Popups() {
    std::vector<HWND> out;
    for (HWND h : plat_test_windows()) {
      char cls[32] = "";
      GetClassNameA(h, cls, sizeof cls);
      if (std::strcmp(cls, "#32768") == 0 && IsWindowVisible(h)) out.push_back(h);
    }
    return out;
  }
  static void Alt(int letter) {
    plat_test_key_down(VK_MENU);
    plat_test_key(letter);
    plat_test_key_up(VK_MENU);
  }
  // Input for the menu once it is open and waits (what comes before its loop runs goes to the
  // window).
  static void OnceOpen(std::function<void()> input) {
    plat_test_script([input] {
      EXPECT_EQ(Popups().size(), 1u) << "the menu did not open";
      input();
    });
  }
  // Runs the queued input through the window's loop, the menu's own loops included.
  void Run() {
    Pump();
    EXPECT_TRUE(failures.empty()) << (failures.empty() ? "" : failures.front());
    EXPECT_TRUE(Popups().empty()) << "a menu is still open";
    EXPECT_EQ(GetCapture(), nullptr);
  }
  POINT BarEntry(int i) const {
    RECT r = plat_test_menu_bar_items(w)[static_cast<size_t>(i)];
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
};

TEST_F(MenuScreenTest, TheKeyboardWalksTheMenus) {
  struct Case {
    const char* what;
    int letter;               // Alt+letter opens the bar entry
    std::vector<int> keys;    // then these keys; a lower-case letter is typed as a character
    std::vector<UINT> chosen;
  };
  const Case cases[] = {
      {"Down, Right into the submenu, Return", 'F', {VK_DOWN, VK_RIGHT, VK_RETURN}, {21}},
      {"a mnemonic opens the submenu, another picks in it", 'F', {'r', 't'}, {22}},
      {"Escape closes one level", 'F', {'r', VK_ESCAPE, VK_DOWN, VK_RETURN}, {13}},
      {"Right on a plain item moves along the bar", 'F', {'r', VK_RIGHT, VK_RETURN}, {31}},
      {"Left at the first level moves back along the bar", 'F', {VK_LEFT, VK_DOWN, VK_RETURN}, {32}},
      {"Right on the last entry wraps", 'E', {VK_RIGHT, VK_RETURN}, {11}},
      {"a shared mnemonic moves between its items", 'E', {'p', 'p', VK_RETURN}, {33}},
      {"Escape at the first level closes the menu", 'F', {VK_ESCAPE}, {}},
      {"Alt closes the menu", 'F', {VK_MENU}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    Alt(c.letter);
    OnceOpen([&] {
      for (int k : c.keys) {
        if (k >= 'a' && k <= 'z') {
          const char text[2] = {static_cast<char>(k), 0};
          plat_test_type(text);
        } else {
          plat_test_key(k);
        }
      }
    });
    Run();
    EXPECT_EQ(Commands(), c.chosen);
  }
}

TEST_F(MenuScreenTest, AHeldAltRepeatingLeavesTheMenuOpen) {
  plat_test_key_down(VK_MENU);
  plat_test_key('F');
  OnceOpen([] {
    plat_test_key_down(VK_MENU);  // the key's repeat, as a screen reports it when the menu shows
    plat_test_key_up(VK_MENU);
    plat_test_key(VK_UP);
    plat_test_key(VK_RETURN);
  });
  Run();
  EXPECT_EQ(Commands(), (std::vector<UINT>{13}));
}

TEST_F(MenuScreenTest, TheMouseMovesAlongTheBarAndPressesOutsideCloseTheMenu) {
  // Hovering the next entry opens its menu; a click on its first row chooses it.
  POINT file = BarEntry(0), edit = BarEntry(1);
  plat_test_click(file.x, file.y);
  OnceOpen([&] { plat_test_mouse_move(edit.x, edit.y); });
  plat_test_script([] {
    std::vector<HWND> p = Popups();
    ASSERT_EQ(p.size(), 1u);
    RECT r;
    GetWindowRect(p[0], &r);
    plat_test_click(r.left + 20, r.top + 10);
  });
  Run();
  EXPECT_EQ(Commands(), (std::vector<UINT>{31}));

  // A press on the open entry closes its menu; one on another window closes it and reaches
  // that window.
  log.clear();
  plat_test_click(file.x, file.y);
  OnceOpen([&] { plat_test_click(file.x, file.y); });
  Run();
  plat_test_click(file.x, file.y);
  OnceOpen([] { plat_test_click(550, 450); });
  Run();
  EXPECT_EQ(Commands(), std::vector<UINT>{});
  EXPECT_EQ(Count(other, WM_LBUTTONDOWN), 1);
  EXPECT_EQ(Count(other, WM_LBUTTONUP), 1);
}

TEST_F(MenuScreenTest, APressOnTheCloseBoxClosesTheMenuAndTheWindow) {
  RECT wr;
  GetWindowRect(w, &wr);
  POINT file = BarEntry(0);
  plat_test_click(file.x, file.y);
  OnceOpen([&] { plat_test_click(wr.right - 13, wr.top + 12); });  // the caption's close box
  Run();
  EXPECT_EQ(Count(w, WM_CLOSE), 1);
}

TEST_F(MenuScreenTest, LosingTheCaptureClosesTheMenu) {
  Alt('F');
  plat_test_script([] {
    std::vector<HWND> p = Popups();
    ASSERT_EQ(p.size(), 1u);
    PostMessageA(p[0], WM_CANCELMODE, 0, 0);
  });
  Run();
  EXPECT_EQ(Commands(), std::vector<UINT>{});
}

TEST_F(MenuScreenTest, APopupAtExtremeCoordinatesStaysOnTheWorkArea) {
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  struct Case {
    int x, y;
  };
  for (Case c : {Case{INT_MAX, INT_MAX}, Case{INT_MIN, INT_MIN}, Case{INT_MAX - 5, INT_MIN + 3}}) {
    RECT seen{};
    plat_test_script([&] {
      std::vector<HWND> p = Popups();
      ASSERT_EQ(p.size(), 1u);
      GetWindowRect(p[0], &seen);
      plat_test_key(VK_ESCAPE);
    });
    EXPECT_EQ(TrackPopupMenu(recent, TPM_RETURNCMD, c.x, c.y, 0, w, nullptr), 0);
    EXPECT_GE(seen.left, work.left) << c.x;
    EXPECT_GE(seen.top, work.top) << c.y;
    EXPECT_LE(seen.right, work.right) << c.x;
    EXPECT_LE(seen.bottom, work.bottom) << c.y;
    EXPECT_GT(seen.right - seen.left, 0);
  }
  EXPECT_TRUE(failures.empty());
}

}  // namespace

namespace {
TEST_F(MenuScreenTest, AltReleasedBeforeTheLetterStillOpensTheMenu) {
  plat_test_key_down(VK_MENU);
  plat_test_key_down('F');
  plat_test_key_up(VK_MENU);
  plat_test_key_up('F');
  OnceOpen([] { plat_test_key(VK_RETURN); });
  Run();
  EXPECT_EQ(Commands(), (std::vector<UINT>{11}));
}
}  // namespace

namespace {
// Moving along the bar closes each menu left and opens the next one for the owner too.
TEST_F(MenuScreenTest, EachMenuOpenedAlongTheBarIsAnnouncedAndClosed) {
  Alt('F');
  OnceOpen([] {
    plat_test_key(VK_RIGHT);
    plat_test_key(VK_ESCAPE);
  });
  Run();
  HMENU file = GetSubMenu(bar, 0), edit = GetSubMenu(bar, 1);
  std::vector<std::pair<UINT, HMENU>> seen;
  for (const Logged& l : log)
    if (l.hwnd == w && (l.msg == WM_INITMENUPOPUP || l.msg == WM_UNINITMENUPOPUP))
      seen.emplace_back(l.msg, reinterpret_cast<HMENU>(l.wp));
  EXPECT_EQ(seen, (std::vector<std::pair<UINT, HMENU>>{{WM_INITMENUPOPUP, file}, {WM_UNINITMENUPOPUP, file},
                                                       {WM_INITMENUPOPUP, edit}, {WM_UNINITMENUPOPUP, edit}}));
  EXPECT_EQ(Commands(), std::vector<UINT>{});
}
}  // namespace
