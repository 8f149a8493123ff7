// SHELL32: dropped files reach the accepting window with their client point; ShellExecute
// starts nothing and answers like the shell for missing files and unknown types.
#include "user_fixture.h"

#include <win32/shell.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

using ShellTest = UserTest;

// Calls the shell functions and checks their results against the platform's test side, which drops
// files, lists the ShellExecute calls and plays tray events. Drops and tray events arrive as
// messages, so those tests pump the queue before they read the fixture's log. The file test makes
// real files under /tmp and removes them at its end.
TEST_F(ShellTest, DropsGoToTheNearestAcceptingWindow) {
  HWND top = Top(WS_POPUP | WS_VISIBLE, 100, 100, 200, 200);
  HWND child = Child(top, 1, 10, 10, 50, 50);
  EXPECT_FALSE(plat_test_drop_files(120, 120, {"/tmp/a"}));  // nobody accepts files
  DragAcceptFiles(top, TRUE);
  // The child covers 110 to 160 on both axes of the screen and so holds (115, 120), but it does
  // not accept files; the drop passes to top, whose origin (100, 100) makes the point (15, 20).
  ASSERT_TRUE(plat_test_drop_files(100 + 15, 100 + 20, {"/tmp/a.txt", "/tmp/bb"}));
  // The drop message is still queued, so clearing the log here does not lose it.
  log.clear();
  Pump();
  const Logged* d = Last(top, WM_DROPFILES);
  ASSERT_TRUE(d);
  auto drop = reinterpret_cast<HDROP>(d->wp);
  EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 2u);
  // Without a buffer the answer is the length without the terminator: 7 for "/tmp/bb", so the 8
  // bytes of buf just hold it.
  EXPECT_EQ(DragQueryFileA(drop, 1, nullptr, 0), 7u);
  char buf[8];
  EXPECT_EQ(DragQueryFileA(drop, 1, buf, sizeof buf), 7u);
  EXPECT_STREQ(buf, "/tmp/bb");
  POINT p;
  EXPECT_TRUE(DragQueryPoint(drop, &p));
  EXPECT_EQ(p.x, 15);
  EXPECT_EQ(p.y, 20);
  DragFinish(drop);
  EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 0u);  // freed
  (void)child;
}

TEST_F(ShellTest, ShellExecuteChecksTheFileAndRecordsTheCall) {
  char path[] = "/tmp/zkshellXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  std::string txt = std::string(path) + ".txt";
  std::rename(path, txt.c_str());
  std::string odd = std::string(path) + ".zzz";
  std::FILE* f = std::fopen(odd.c_str(), "w");
  ASSERT_TRUE(f);
  std::fclose(f);
  struct Case {
    std::string file;
    INT_PTR result;
  } cases[] = {{txt, 42}, {odd, SE_ERR_NOASSOC}, {"/tmp/zk-no-such-file.txt", SE_ERR_FNF},
               {"/zk-no-such-dir/x.txt", SE_ERR_PNF}};
  // The order of the cases matters: entry 0 of the shell log, checked below, belongs to the .txt
  // file.
  for (const Case& c : cases)
    EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", c.file.c_str(), nullptr, nullptr, SW_SHOWNORMAL)),
              c.result)
        << c.file;
  // Failed calls are recorded too: one of the four succeeded.
  ASSERT_EQ(plat_test_shell_log().size(), 4u);
  EXPECT_EQ(plat_test_shell_log()[0].op, "open");
  EXPECT_EQ(plat_test_shell_log()[0].show, SW_SHOWNORMAL);
  std::remove(txt.c_str());
  std::remove(odd.c_str());
  ::close(fd);
}

TEST_F(ShellTest, TrayIconsAreARegistryWhoseEventsReachTheCallback) {
  HWND dlg = Top(WS_POPUP, 0, 0, 10, 10);
  NOTIFYICONDATAA nid{};
  nid.cbSize = sizeof nid;
  nid.hWnd = dlg;
  nid.uID = 1000;
  nid.uFlags = NIF_MESSAGE;
  nid.uCallbackMessage = WM_USER + 102;
  EXPECT_FALSE(plat_test_tray_event(dlg, 1000, WM_LBUTTONDOWN));
  EXPECT_TRUE(Shell_NotifyIconA(NIM_ADD, &nid));  // no icon needed
  EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &nid));
  // Only the tip is flagged, so the modification must leave the callback message as it was added;
  // icon.callback checks that below.
  nid.uFlags = NIF_TIP;
  std::memset(nid.szTip, 'x', sizeof nid.szTip);  // unterminated: 63 are kept
  EXPECT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &nid));
  PlatTrayIcon icon;
  ASSERT_TRUE(plat_test_tray_icon(dlg, 1000, &icon));
  EXPECT_EQ(icon.tip.size(), 63u);
  EXPECT_EQ(icon.callback, static_cast<UINT>(WM_USER + 102));
  log.clear();
  EXPECT_TRUE(plat_test_tray_event(dlg, 1000, WM_RBUTTONUP));
  Pump();
  const Logged* cb = Last(dlg, WM_USER + 102);
  ASSERT_TRUE(cb);
  // The callback carries the icon's id in wp and the mouse message in lp.
  EXPECT_EQ(cb->wp, 1000u);
  EXPECT_EQ(cb->lp, static_cast<LPARAM>(WM_RBUTTONUP));
  EXPECT_TRUE(Shell_NotifyIconA(NIM_DELETE, &nid));
  EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &nid));  // fails quietly
  EXPECT_FALSE(plat_test_tray_icon(dlg, 1000, nullptr));
}
