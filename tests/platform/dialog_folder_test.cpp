// The folder browser: its callback protocol, the item id list of the chosen folder, and what a
// missing folder, a path too long for a file-system path and a cancel give.
#include "dialog_fixture.h"

#include <win32/shell.h>

#include <cstring>

namespace {
// What one or more folder dialogs told the callback. It reaches Browse through lParam, so no
// global is needed; preselect is the one field the test sets as input.
struct Seen {
  std::vector<UINT> msgs;
  std::vector<std::string> changes;  // BFFM_SELCHANGED paths
  const char* preselect = nullptr;
  LPARAM data = 0;
};

int CALLBACK Browse(HWND hwnd, UINT msg, LPARAM lp, LPARAM data) {
  Seen& s = *reinterpret_cast<Seen*>(data);
  s.msgs.push_back(msg);
  s.data = data;
  // The selection is requested on BFFM_INITIALIZED, when the dialog is ready to take it. TRUE says
  // that lParam is a path and not an item id list.
  if (msg == BFFM_INITIALIZED && s.preselect)
    SendMessageA(hwnd, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(s.preselect));
  if (msg == BFFM_SELCHANGED) {
    char path[MAX_PATH];
    // The message carries an item id list. A "?" keeps an entry for a folder that has no path.
    s.changes.push_back(SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(lp), path) ? path : "?");
  }
  return 0;
}
}  // namespace

class FolderTest : public DialogTest {
 protected:
  Seen seen;
  char name[MAX_PATH] = {};
  BROWSEINFOA bi{};
  void SetUp() override {
    DialogTest::SetUp();
    bi.pszDisplayName = name;
    bi.lpszTitle = "Where";
    bi.ulFlags = BIF_NEWDIALOGSTYLE;
    bi.lpfn = Browse;
    bi.lParam = reinterpret_cast<LPARAM>(&seen);
  }
  // Keeps two failures apart: "<null>" when no folder was chosen, "<no path>" when one was but
  // cannot be written as a path. The caller owns the returned list and must free it, after the
  // conversion has read it.
  std::string Run() {
    LPITEMIDLIST pidl = SHBrowseForFolderA(&bi);
    if (!pidl) return "<null>";
    char path[MAX_PATH];
    std::string out = SHGetPathFromIDListA(pidl, path) ? path : "<no path>";
    CoTaskMemFree(pidl);
    return out;
  }
};

TEST_F(FolderTest, CallbackPreselectsAndTheChoiceComesBackAsAPath) {
  HWND owner = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200);
  bi.hwndOwner = owner;
  // A named variable, because seen.preselect keeps a pointer into it until Run() returns.
  std::string sub = dir + "/sub";
  seen.preselect = sub.c_str();
  bool modal = false;
  plat_test_answer_folder_dialog({plat_step_run([&](HWND dlg) {
                                    modal = !IsWindowEnabled(owner) && GetActiveWindow() == dlg;
                                  }),
                                  plat_step_select({dir}), plat_step_accept()});
  EXPECT_EQ(Run(), dir);
  EXPECT_TRUE(modal);
  // The first change comes from the callback's own preselection of sub, the second from the
  // scripted choice of dir.
  EXPECT_EQ(seen.msgs, (std::vector<UINT>{BFFM_INITIALIZED, BFFM_SELCHANGED, BFFM_SELCHANGED}));
  EXPECT_EQ(seen.changes, (std::vector<std::string>{sub, dir}));
  EXPECT_EQ(std::string(name), dir.substr(dir.find_last_of('/') + 1));
  ASSERT_EQ(plat_test_folder_dialog_log().size(), 1u);
  const PlatFolderDialogCall& c = plat_test_folder_dialog_log()[0];
  EXPECT_EQ(c.owner, owner);
  EXPECT_EQ(c.title, "Where");
  EXPECT_EQ(c.flags, static_cast<UINT>(BIF_NEWDIALOGSTYLE));
  EXPECT_EQ(c.preselected, sub);
  EXPECT_EQ(c.chosen, dir);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetActiveWindow(), owner);
}

TEST_F(FolderTest, AMissingFolderACancelAndNoAnswerGiveNull) {
  plat_test_choose_folder(dir + "/nowhere");  // refused; nothing more is scripted
  EXPECT_EQ(Run(), "<null>");
  plat_test_answer_folder_dialog({plat_step_select({dir}), plat_step_cancel(), plat_step_accept()});
  EXPECT_EQ(Run(), "<null>");
  EXPECT_EQ(Run(), "<null>");  // unanswered
  // The entries follow the calls: 0 was refused, 1 cancelled, 2 unanswered.
  ASSERT_EQ(plat_test_folder_dialog_log().size(), 3u);
  EXPECT_FALSE(plat_test_folder_dialog_log()[2].answered);
  EXPECT_EQ(plat_test_folder_dialog_log()[0].chosen, "");
  EXPECT_EQ(plat_test_live_windows(), 0);
  // BIF_VALIDATE tells the callback about a refused name.
  bi.ulFlags |= BIF_VALIDATE;
  plat_test_choose_folder("nowhere");
  seen.msgs.clear();
  EXPECT_EQ(Run(), "<null>");
  EXPECT_EQ(seen.msgs.back(), static_cast<UINT>(BFFM_VALIDATEFAILEDA));
}

TEST_F(FolderTest, APathTooLongForAFileSystemPathGivesNoPath) {
  std::string deep = dir;
  // Each round adds a slash and 40 letters. From the 21 characters of dir, seven rounds give 21 +
  // 7 * 41 = 308, well past MAX_PATH. Every level is created in turn because mkdir needs the
  // parent to exist.
  while (deep.size() < MAX_PATH + 10) {
    deep.append(1, '/').append(40, 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  }
  plat_test_choose_folder(deep);
  EXPECT_EQ(Run(), "<no path>");
  // The display name is just the last component, so it fits even when the whole path does not.
  EXPECT_EQ(std::strlen(name), 40u);
  // The buffer starts non-empty to show that a failing call clears it.
  char path[MAX_PATH] = "x";
  EXPECT_FALSE(SHGetPathFromIDListA(nullptr, path));
  EXPECT_STREQ(path, "");
}
