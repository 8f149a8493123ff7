// Driver services: the shared buffer, the window table, system information stored at open,
// the driver's global attributes, tooltips and help.
#include <win32/comctl.h>
#include <win32/testing_controls.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "win_fixture.h"

namespace {

using ServicesTest = DriverTest;

// A request that fits returns the same pointer with its content intact, so callers cannot expect
// an empty buffer. Growing from 100 to 1000 gives an empty one, and the old pointer is not used
// after that. A negative size gives nullptr, but 0 still gives a usable buffer.
TEST_F(ServicesTest, SharedBufferGrowsButKeepsItsContentWhenLargeEnough) {
  char* big = zopwinGetBuffer(100);
  ASSERT_NE(big, nullptr);
  std::strcpy(big, "kept");
  EXPECT_EQ(zopwinGetBuffer(10), big);
  EXPECT_STREQ(zopwinGetBuffer(10), "kept");
  char* bigger = zopwinGetBuffer(1000);
  ASSERT_NE(bigger, nullptr);
  EXPECT_STREQ(bigger, "");
  EXPECT_EQ(zopwinGetBuffer(-1), nullptr);
  char* fresh = zopwinGetBuffer(0);
  ASSERT_NE(fresh, nullptr);
  EXPECT_STREQ(fresh, "");
}

TEST_F(ServicesTest, CursorPositionGlobalReadsTheSharedBuffer) {
  ZopSetGlobal("CURSORPOS", "100x200");
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 200);
  char* first = ZopGetGlobal("CURSORPOS");
  EXPECT_STREQ(first, "100x200");
  // Text that is not two numbers joined by "x" leaves the cursor where it was.
  ZopSetGlobal("CURSORPOS", "nonsense");
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 100);
  // A second computed text overwrites the first in the one shared buffer.
  ZopSetGlobal("CURSORPOS", "7x8");
  // The earlier result now reads "7x8" too, so a caller that needs a computed global for longer
  // must copy it before asking for another.
  EXPECT_EQ(ZopGetGlobal("CURSORPOS"), first);
  EXPECT_STREQ(first, "7x8");
}

TEST_F(ServicesTest, ShiftAndControlFollowTheKeyState) {
  EXPECT_STREQ(ZopGetGlobal("SHIFTKEY"), "OFF");
  plat_test_key_down(VK_SHIFT);
  // Pumping lets the key message be processed before the state is read.
  plat_test_pump();
  EXPECT_STREQ(ZopGetGlobal("SHIFTKEY"), "ON");
  EXPECT_STREQ(ZopGetGlobal("CONTROLKEY"), "OFF");
  plat_test_key_up(VK_SHIFT);
  plat_test_pump();
  EXPECT_STREQ(ZopGetGlobal("SHIFTKEY"), "OFF");
}

// Being in the table is not enough: the foreign window is added with a valid element and still
// finds nothing.
TEST_F(ServicesTest, WindowTableAnswersOnlyForLiveElementsOfThisThread) {
  Zhandle* dialog = ZopDialog(nullptr);
  HWND w = nativeDialog(dialog);
  EXPECT_EQ(zopwinElementFromWindow(w), dialog);
  EXPECT_EQ(zopwinElementFromWindow(nullptr), nullptr);
  HWND foreign = plat_test_create_foreign_window({0, 0, 50, 50});
  zopwinWindowTableAdd(foreign, dialog);
  EXPECT_EQ(zopwinElementFromWindow(foreign), nullptr);
  // Removal goes by element, not by window: w itself still exists, but no longer leads to the
  // dialog.
  zopwinWindowTableRemove(dialog);
  EXPECT_EQ(zopwinElementFromWindow(w), nullptr);
}

TEST_F(ServicesTest, OpenStoresGlobals) {
  EXPECT_STREQ(ZopGetGlobal("VERSION"), "2.3.1");
  EXPECT_STREQ(ZopGetGlobal("DRIVER"), "Win32");
  EXPECT_STREQ(ZopGetGlobal("SYSTEM"), "WinXP");
  EXPECT_STREQ(ZopGetGlobal("SCREENSIZE"), "1024x738");
  EXPECT_STREQ(ZopGetGlobal("SCREENDEPTH"), "32");
  EXPECT_STREQ(ZopGetGlobal("DLGBGCOLOR"), "192 192 192");
  // This is the number of the system colour whose value DLGBGCOLOR holds, so the two must agree.
  EXPECT_STREQ(ZopGetGlobal("WIN_DLGBGCOLOR"), "15");
  EXPECT_STREQ(ZopGetGlobal("WIN_DEFAULTFONT"), "MS Sans Serif::8");
  EXPECT_EQ(ZopGetGlobal("SYSTEMLANGUAGE"), nullptr);
  EXPECT_NE(ZopGetGlobal("COPYRIGHT"), nullptr);
  EXPECT_STREQ(ZopGetLanguage(), "PORTUGUESE");
}

// These globals are stored when the toolkit opens, so it is closed first, the platform answers are
// changed, and only then is it opened again.
TEST_F(ServicesTest, OpenOnOldWindowsTakesTheWindowColourAndNamesTheMachine) {
  ZopClose();
  plat_test_set_version(3, 10, 511, VER_PLATFORM_WIN32_NT, "");
  plat_test_set_computer_name("BOX");
  plat_test_set_user_name("ana");
  ASSERT_EQ(ZopOpen(), 0);
  EXPECT_STREQ(ZopGetGlobal("WIN_DLGBGCOLOR"), "5");
  EXPECT_STREQ(ZopGetGlobal("DLGBGCOLOR"), "255 255 255");
  EXPECT_STREQ(ZopGetGlobal("SYSTEM"), "WinNT");
  // With an empty service pack text the version ends at the build number, without a trailing
  // space.
  EXPECT_STREQ(ZopGetGlobal("SYSTEMVERSION"), "3.10.511");
  EXPECT_STREQ(ZopGetGlobal("COMPUTERNAME"), "BOX");
  EXPECT_STREQ(ZopGetGlobal("USERNAME"), "ana");
}

// A failed open returns 1 and must not block a later one: once the cause is gone, the same call
// succeeds.
TEST_F(ServicesTest, OpenFailsWhenTheComponentSystemDoes) {
  ZopClose();
  plat_test_set_ole_init_fails(true);
  EXPECT_EQ(ZopOpen(), 1);
  plat_test_set_ole_init_fails(false);
  ASSERT_EQ(ZopOpen(), 0);
}

// The name is worked out from the current version record on each call, so no reopening is needed
// between cases. The pack text matters only for some versions: 4.10 is "Win98 SE" with " A" and
// "Win98" without. An unknown version such as 6.0 gives an empty string, not nullptr.
TEST_F(ServicesTest, SystemNamesFollowTheVersionRecord) {
  struct Case {
    DWORD major, minor, platform;
    const char* pack;
    const char* name;
  };
  const Case cases[] = {
      {4, 0, VER_PLATFORM_WIN32_WINDOWS, "", "Win95"},
      {4, 0, VER_PLATFORM_WIN32_WINDOWS, " C", "Win95 OSR2"},
      {4, 10, VER_PLATFORM_WIN32_WINDOWS, " A", "Win98 SE"},
      {4, 10, VER_PLATFORM_WIN32_WINDOWS, "", "Win98"},
      {4, 90, VER_PLATFORM_WIN32_WINDOWS, "", "WinMe"},
      {3, 1, VER_PLATFORM_WIN32s, "", "Win32s"},
      {4, 0, VER_PLATFORM_WIN32_NT, "", "WinNT"},
      {5, 0, VER_PLATFORM_WIN32_NT, "", "Win2K"},
      {5, 2, VER_PLATFORM_WIN32_NT, "", "WinXP"},
      {6, 0, VER_PLATFORM_WIN32_NT, "", ""},
  };
  for (const Case& c : cases) {
    plat_test_set_version(c.major, c.minor, 100, c.platform, c.pack);
    EXPECT_STREQ(zopwinSystemName(), c.name) << c.major << "." << c.minor;
  }
  plat_test_set_version(5, 1, 2600, VER_PLATFORM_WIN32_NT, "Service Pack 2");
  EXPECT_STREQ(zopwinSystemVersion(), "5.1.2600 Service Pack 2");
  EXPECT_EQ(zopwinWindowsMajor(), 5);
}

TEST_F(ServicesTest, TipsKeepLineBreaksAndSkipBoxes) {
  Zhandle* button = ZopButton("b", nullptr);
  Zhandle* box = ZopHbox(button, nullptr);
  Zhandle* dialog = ZopDialog(box);
  nativeDialog(dialog);
  HWND w = nativeControl(button, "BUTTON", BS_PUSHBUTTON, 100);
  // The box borrows the dialog's window so that a missing handle cannot be the reason its tip is
  // skipped.
  zopSetNativeHandle(box, hwnd(dialog));
  zopwinSetTip(box, "box tip");
  // The tooltip window is made only with the first real tip, so after the box there is still none.
  EXPECT_EQ(zopwinTooltipWindow(), nullptr);
  zopwinSetTip(button, "one\ntwo");
  HWND tip = zopwinTooltipWindow();
  ASSERT_NE(tip, nullptr);
  PlatTooltipState state;
  ASSERT_TRUE(plat_test_tooltip_state(tip, &state));
  ASSERT_EQ(state.tools.size(), 1u);
  EXPECT_EQ(state.tools[0].id, reinterpret_cast<UINT_PTR>(w));
  EXPECT_EQ(state.tools[0].text, "one\r\ntwo");
  // A tooltip control breaks lines only once a maximum width is set, so this value is what makes
  // the two lines show.
  EXPECT_EQ(state.max_width, 3000);
  // A null tip removes the button's tool, while the tooltip window itself stays and can still be
  // queried.
  zopwinSetTip(button, nullptr);
  ASSERT_TRUE(plat_test_tooltip_state(tip, &state));
  EXPECT_TRUE(state.tools.empty());
  // The borrowed handle is taken back before the elements are torn down, as the window belongs to
  // the dialog.
  zopSetNativeHandle(box, nullptr);
}

TEST_F(ServicesTest, HelpOpensThroughTheShellAndMapsItsFailures) {
  char path[] = "/tmp/zopwin_help_XXXXXX.html";
  // The 5 is the length of ".html", which mkstemps must leave alone behind the six replaced
  // letters.
  int fd = mkstemps(path, 5);
  ASSERT_GE(fd, 0);
  close(fd);
  plat_test_set_shell_associations({".html"});
  EXPECT_EQ(ZopHelp(path), 1);
  ASSERT_FALSE(plat_test_shell_log().empty());
  const PlatShellExecuteCall& call = plat_test_shell_log().back();
  EXPECT_EQ(call.op, "open");
  EXPECT_EQ(call.hwnd, GetDesktopWindow());
  EXPECT_EQ(call.show, SW_SHOWNORMAL);
  // The file still exists but nothing is registered for its ending, which gives -3.
  plat_test_set_shell_associations({".pdf"});
  EXPECT_EQ(ZopHelp(path), -3);
  unlink(path);
  // Only .pdf is registered at this point, yet the result is -2 and not -3: a missing file takes
  // precedence over a missing association.
  EXPECT_EQ(ZopHelp(path), -2);
  EXPECT_EQ(ZopHelp("/nonexistent/folder/manual.html"), -2);
}

}  // namespace
