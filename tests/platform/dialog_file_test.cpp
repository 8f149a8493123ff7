// File dialogs: the request as logged, the explorer hook protocol and its refusal, the result
// layouts (single and multiple choice), and the status of refused, failed and cancelled dialogs.
#include "dialog_fixture.h"

#include <win32/comdlg.h>

#include <cstring>

namespace {

// Holds what Hook saw of a dialog, for the test to check after the call returns. The exception is
// refuse, which the test sets beforehand and Hook counts down.
struct HookLog {
  HWND hdlg = nullptr;
  std::vector<UINT> events;  // messages, and notification codes for WM_NOTIFY
  std::vector<std::string> paths;  // CDM_GETFILEPATH at each notification
  LPARAM init_lparam = 0;
  int refuse = 0;  // CDN_FILEOK refusals left
  int sizes = 0, last_width = 0, draws = 0;
};
// Hook is a plain function without a fixture pointer, so it finds its log here. It does not check
// for null: SetUp must have set this before a hooked dialog opens.
HookLog* hook_log = nullptr;

// Events are recorded in arrival order, but WM_SIZE and WM_DRAWITEM are just counted, since their
// number depends on layout and painting and would make the exact event list brittle.
UINT_PTR CALLBACK Hook(HWND hdlg, UINT msg, WPARAM, LPARAM lp) {
  HookLog& h = *hook_log;
  switch (msg) {
    case WM_INITDIALOG:
      h.hdlg = hdlg;
      h.init_lparam = lp;
      h.events.push_back(msg);
      return TRUE;
    case WM_SIZE:
      ++h.sizes;
      h.last_width = LOWORD(lp);
      return FALSE;
    case WM_DRAWITEM:
      // 3000 is the owner-drawn control in the template that the preview test registers.
      if (reinterpret_cast<DRAWITEMSTRUCT*>(lp)->CtlID == 3000) ++h.draws;
      return TRUE;
    case WM_DESTROY: h.events.push_back(msg); return FALSE;
    case WM_NOTIFY: {
      auto* n = reinterpret_cast<OFNOTIFYA*>(lp);
      h.events.push_back(n->hdr.code);
      char buf[MAX_PATH];
      // The hook's window is a child of the file dialog, and it is the file dialog that answers
      // CDM messages, hence GetParent.
      LRESULT len = SendMessageA(GetParent(hdlg), CDM_GETFILEPATH, sizeof buf, reinterpret_cast<LPARAM>(buf));
      // A failed query still adds an entry, so paths[i] stays matched to the i-th notification.
      // The buffer starts uninitialized and is read only when the length is positive.
      h.paths.push_back(len > 0 ? buf : "");
      if (n->hdr.code == CDN_FILEOK && h.refuse > 0) {
        --h.refuse;
        // A dialog procedure's return value just says that the message was handled. The answer to
        // a notification goes through DWLP_MSGRESULT, where non-zero keeps the dialog open, and it
        // counts only together with the TRUE below.
        SetWindowLongPtrA(hdlg, DWLP_MSGRESULT, 1);
        return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

}  // namespace

class FileDialogTest : public DialogTest {
 protected:
  // One byte longer than the nMaxFile given in SetUp, so a zero remains after the space the dialog
  // may fill.
  char file[2001] = {};
  OPENFILENAMEA ofn{};
  HookLog hl;
  void SetUp() override {
    DialogTest::SetUp();
    hook_log = &hl;
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFile = file;
    ofn.nMaxFile = 2000;
    // This borrows the string's storage, so dir must be final by now. The base SetUp has filled it
    // in.
    ofn.lpstrInitialDir = dir.c_str();
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  }
  void TearDown() override {
    // The log is a member of this fixture, so the pointer is cleared before the fixture goes away.
    hook_log = nullptr;
    DialogTest::TearDown();
  }
  // OFN_EXPLORER selects the hook style that reports through WM_NOTIFY, which Hook relies on.
  // Tests that do not call this run without a hook.
  void UseHook() {
    ofn.Flags |= OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLESIZING;
    ofn.lpfnHook = Hook;
  }
};

TEST_F(FileDialogTest, UnansweredDialogCancelsAndLogsTheRequest) {
  HWND owner = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200);
  ofn.hwndOwner = owner;
  // Names and patterns alternate, each ended by a zero, and an empty string ends the list; the
  // literal's implicit terminator supplies that one. Filter indexes count from 1, so 2 below means
  // "All".
  ofn.lpstrFilter = "Texts\0*.txt\0All\0*.*\0";
  ofn.nFilterIndex = 2;
  ofn.lpstrTitle = "Pick";
  std::strcpy(file, "start.txt");
  EXPECT_FALSE(GetOpenFileNameA(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  ASSERT_EQ(plat_test_file_dialog_log().size(), 1u);
  const PlatFileDialogCall& c = plat_test_file_dialog_log()[0];
  EXPECT_FALSE(c.save);
  EXPECT_FALSE(c.answered);
  EXPECT_EQ(c.owner, owner);
  using F = std::pair<std::string, std::string>;
  EXPECT_EQ(c.filters, (std::vector<F>{{"Texts", "*.txt"}, {"All", "*.*"}}));
  EXPECT_EQ(c.filter_index, 2u);
  EXPECT_EQ(c.title, "Pick");
  EXPECT_EQ(c.file, "start.txt");
  EXPECT_EQ(c.initial_dir, dir);
  EXPECT_STREQ(file, "start.txt");  // untouched by a cancel
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetActiveWindow(), owner);
  EXPECT_EQ(plat_test_live_windows(), 1);
}

TEST_F(FileDialogTest, TheDialogIsModalAndKeepsTheQueueRunning) {
  HWND owner = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200);
  ofn.hwndOwner = owner;
  SetTimer(owner, 7, 50, nullptr);
  // The 50 ms timer is now overdue but nothing has fetched its message, so it waits for the
  // dialog's loop.
  plat_test_advance_clock(60);
  bool checked = false;
  // The step runs inside GetSaveFileNameA, while this frame is still alive, so capturing by
  // reference works. The checked flag proves that the expectations in it were reached at all.
  plat_test_answer_file_dialog({plat_step_run([&](HWND dlg) {
    checked = true;
    EXPECT_FALSE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), dlg);
    EXPECT_EQ(GetWindow(dlg, GW_OWNER), owner);
    EXPECT_EQ(Count(owner, WM_TIMER), 1);  // delivered by the dialog's loop
  })});
  // Clearing the log right before the call means that the single WM_TIMER counted in the step
  // arrived while the dialog was up.
  log.clear();
  EXPECT_FALSE(GetSaveFileNameA(&ofn));
  EXPECT_TRUE(checked);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetActiveWindow(), owner);
}

TEST_F(FileDialogTest, ExplorerHookSeesTheProtocolAndCanRefuseAFile) {
  UseHook();
  ofn.lCustData = 1234;
  // The first OK, on a.txt, is refused and takes the counter from 1 to 0. The dialog stays open,
  // so the script can pick b.txt, and the second OK goes through.
  hl.refuse = 1;
  plat_test_answer_file_dialog({plat_step_select({"a.txt"}), plat_step_accept(), plat_step_select({"b.txt"}),
                                plat_step_accept()});
  ASSERT_TRUE(GetOpenFileNameA(&ofn));
  std::vector<UINT> want{WM_INITDIALOG, CDN_INITDONE, CDN_SELCHANGE, CDN_FILEOK,
                         CDN_SELCHANGE, CDN_FILEOK,   WM_DESTROY};
  EXPECT_EQ(hl.events, want);
  auto* req = reinterpret_cast<OPENFILENAMEA*>(hl.init_lparam);
  ASSERT_EQ(req, &ofn);
  EXPECT_EQ(req->lCustData, 1234);
  // There is one path per notification: INITDONE, then SELCHANGE and FILEOK for a.txt, then the
  // same pair for b.txt. WM_INITDIALOG and WM_DESTROY add events but no paths.
  ASSERT_EQ(hl.paths.size(), 5u);
  EXPECT_EQ(hl.paths[0], dir);  // nothing selected yet: the folder
  EXPECT_EQ(hl.paths[1], dir + "/a.txt");
  EXPECT_EQ(hl.paths[4], dir + "/b.txt");
  EXPECT_EQ(std::string(file), dir + "/b.txt");  // the refused file was not taken
  // The name starts after the folder and one slash. The extension offset points past the dot, two
  // characters further on for "b.", which gives the 3 on the next line.
  EXPECT_EQ(ofn.nFileOffset, dir.size() + 1);
  EXPECT_EQ(ofn.nFileExtension, dir.size() + 3);
  EXPECT_FALSE(IsWindow(hl.hdlg));
}

TEST_F(FileDialogTest, HookDialogIsAChildOfTheFileDialogAndFollowsItsWidth) {
  UseHook();
  HWND parent = nullptr;
  plat_test_answer_file_dialog({plat_step_run([&](HWND dlg) { parent = dlg; }),
                                plat_step_resize(700, 500),
                                plat_step_run([&](HWND dlg) {
                                  RECT rc;
                                  GetClientRect(dlg, &rc);
                                  // WM_SIZE carries a client width, so it is compared with the
                                  // measured client area and not with the 700 requested.
                                  EXPECT_EQ(hl.last_width, rc.right);
                                }),
                                plat_step_cancel()});
  EXPECT_FALSE(GetOpenFileNameA(&ofn));
  ASSERT_TRUE(hl.hdlg);
  EXPECT_NE(parent, nullptr);
  EXPECT_GE(hl.sizes, 2);  // created, then widened
  ASSERT_FALSE(IsWindow(parent));
}

TEST_F(FileDialogTest, CdmGetFilePathReportsTheSizeNeeded) {
  UseHook();
  LRESULT small = 0, exact = 0;
  char tiny[4];
  plat_test_answer_file_dialog({plat_step_select({"a.txt"}), plat_step_run([&](HWND dlg) {
                                  small = SendMessageA(dlg, CDM_GETFILEPATH, sizeof tiny, reinterpret_cast<LPARAM>(tiny));
                                  char big[MAX_PATH];
                                  exact = SendMessageA(dlg, CDM_GETFILEPATH, sizeof big, reinterpret_cast<LPARAM>(big));
                                  // A size without a buffer is an error, unlike a buffer that is
                                  // merely too small, which still reports the length needed.
                                  EXPECT_EQ(SendMessageA(dlg, CDM_GETFILEPATH, sizeof big, 0), -1);
                                })});
  GetOpenFileNameA(&ofn);
  LRESULT need = static_cast<LRESULT>(dir.size() + 7);  // "/a.txt" and the terminator
  EXPECT_EQ(exact, need);
  EXPECT_EQ(small, need);
  // Four bytes hold three characters and the terminator: the path is cut short but still ends
  // properly.
  EXPECT_EQ(std::strlen(tiny), 3u);
}

TEST_F(FileDialogTest, SeveralFilesGiveTheExplorerLayout) {
  ofn.Flags |= OFN_EXPLORER | OFN_ALLOWMULTISELECT;
  plat_test_choose_files({"a.txt", "b.txt"});
  ASSERT_TRUE(GetOpenFileNameA(&ofn));
  // Constructing the string stops at the first zero, which in this layout ends the folder.
  std::string folder(file);
  EXPECT_EQ(folder, dir);
  EXPECT_EQ(ofn.nFileOffset, dir.size() + 1);
  EXPECT_EQ(file[ofn.nFileOffset - 1], '\0');
  EXPECT_STREQ(file + ofn.nFileOffset, "a.txt");
  // "a.txt" and its zero take 6 characters, so the second name starts at +6 and its own zero is at
  // +11. The zero at +12 is the extra one that closes the list.
  EXPECT_STREQ(file + ofn.nFileOffset + 6, "b.txt");
  EXPECT_EQ(file[ofn.nFileOffset + 12], '\0');
  EXPECT_EQ(plat_test_file_dialog_log().back().chosen, dir + "|a.txt|b.txt");
  // One file of a multiple-choice dialog is a full path.
  plat_test_choose_files({"a.txt"});
  ASSERT_TRUE(GetOpenFileNameA(&ofn));
  EXPECT_EQ(std::string(file), dir + "/a.txt");
}

TEST_F(FileDialogTest, SeveralFilesAreRefusedWithoutMultipleSelection) {
  plat_test_choose_files({"a.txt", "b.txt"});
  // The refusal leaves the dialog open. With nothing more scripted it then ends as a cancel, which
  // is why the result is FALSE.
  EXPECT_FALSE(GetOpenFileNameA(&ofn));
  ASSERT_EQ(plat_test_messagebox_log().size(), 1u);
  EXPECT_NE(plat_test_messagebox_log()[0].text.find("not valid"), std::string::npos);
}

// One row of the status table. In these rows error is 0 even where result is FALSE, because a
// refused choice leads to a cancel and not to a dialog error.
struct StatusCase {
  const char* name;
  bool save;
  DWORD flags;
  const char* path;  // relative to the scratch folder
  int prompt;        // answer to a prompt, 0 for none scripted
  BOOL result;
  DWORD error;
  size_t prompts;  // message boxes shown
};

class FileDialogStatus : public FileDialogTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(FileDialogStatus, GivesTheStatusOfTheChoice) {
  const StatusCase& c = GetParam();
  ofn.Flags |= c.flags;
  // The answer is queued before the dialog opens, because the call below does not return until the
  // prompt has been dealt with.
  if (c.prompt) plat_test_answer_messagebox(c.prompt);
  plat_test_choose_files({c.path});
  BOOL r = c.save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
  EXPECT_EQ(r, c.result);
  EXPECT_EQ(CommDlgExtendedError(), c.error);
  EXPECT_EQ(plat_test_messagebox_log().size(), c.prompts);
  // The returned path is compared only on success, since a failed call has no chosen path to
  // check.
  if (r) {
    EXPECT_EQ(std::string(file), dir + "/" + c.path);
  }
}

// Rows that share a path isolate one factor. create_yes and create_no differ in the scripted
// answer alone, and overwrite_default_no leaves the prompt unanswered, which counts as a no. The
// names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileDialogStatus,
    ::testing::Values(StatusCase{"existing", false, OFN_FILEMUSTEXIST, "a.txt", 0, TRUE, 0, 0},
                      StatusCase{"missing_file", false, OFN_FILEMUSTEXIST, "nope.txt", 0, FALSE, 0, 1},
                      StatusCase{"new_allowed", true, 0, "new.txt", 0, TRUE, 0, 0},
                      StatusCase{"missing_folder", true, 0, "nodir/new.txt", 0, FALSE, 0, 1},
                      StatusCase{"create_yes", false, OFN_CREATEPROMPT, "new.txt", IDYES, TRUE, 0, 1},
                      StatusCase{"create_no", false, OFN_CREATEPROMPT, "new.txt", IDNO, FALSE, 0, 1},
                      StatusCase{"overwrite_default_no", true, OFN_OVERWRITEPROMPT, "a.txt", 0, FALSE, 0, 1},
                      StatusCase{"overwrite_yes", true, OFN_OVERWRITEPROMPT, "a.txt", IDYES, TRUE, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileDialogTest, ANameTooLongForTheBufferFails) {
  // The folder alone is 21 characters, so the full path needs 21 + 7 = 28 and cannot fit in 8.
  ofn.nMaxFile = 8;
  plat_test_choose_files({"a.txt"});
  EXPECT_FALSE(GetSaveFileNameA(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
  WORD need;
  // On this error the needed size is stored in the first two bytes of the file buffer, so they are
  // read as a WORD and not as text.
  std::memcpy(&need, file, sizeof need);
  EXPECT_EQ(need, dir.size() + 7);
}

TEST_F(FileDialogTest, ACancelledDialogLeavesTheBufferAlone) {
  std::strcpy(file, "keep");
  // The accept after the cancel must have no effect; if the script went on, a.txt would replace
  // "keep".
  plat_test_answer_file_dialog({plat_step_select({"a.txt"}), plat_step_cancel(), plat_step_accept()});
  EXPECT_FALSE(GetOpenFileNameA(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_STREQ(file, "keep");
  // A scripted cancel counts as an answer in the log, which tells it apart from a dialog that
  // nobody answered.
  EXPECT_TRUE(plat_test_file_dialog_log()[0].answered);
}

TEST_F(FileDialogTest, RequestErrorsFailWithTheirCode) {
  OPENFILENAMEA bad = ofn;
  bad.lStructSize = 12;
  EXPECT_FALSE(GetOpenFileNameA(&bad));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
  // Starting again from ofn drops the previous fault, so each call fails for one reason.
  bad = ofn;
  // UseHook() was not called, so lpfnHook is still null while the flag promises a hook.
  bad.Flags |= OFN_ENABLEHOOK;
  EXPECT_FALSE(GetOpenFileNameA(&bad));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_NOHOOK));
  bad = ofn;
  bad.Flags |= OFN_ENABLETEMPLATE;
  bad.hInstance = GetModuleHandleA(nullptr);
  bad.lpTemplateName = "zopPreviewDlg";
  // Queued before a call that fails early, so that the last call of the test can show the answer
  // is still there.
  plat_test_choose_files({"a.txt"});
  EXPECT_FALSE(GetOpenFileNameA(&bad));  // the module carries no such template
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_FINDRESFAILURE));
  EXPECT_EQ(plat_test_live_windows(), 0);
  EXPECT_TRUE(GetOpenFileNameA(&ofn));  // the answer was not used up by the failure
  EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(FileDialogTest, ARegisteredTemplateGivesThePreviewArea) {
  UseHook();
  ofn.Flags |= OFN_ENABLETEMPLATE;
  ofn.hInstance = GetModuleHandleA(nullptr);
  ofn.lpTemplateName = "zopPreviewDlg";
  // The name is registered in capitals and requested in mixed case, so the lookup has to ignore
  // case.
  plat_test_register_dialog_template(ofn.hInstance, "ZOPPREVIEWDLG",
                                     {200, 120, {{"Static", "", 3000, SS_OWNERDRAW | WS_VISIBLE, {10, 10, 190, 110}}}});
  SIZE area{};
  plat_test_answer_file_dialog({plat_step_run([&](HWND) {
                                  HWND pv = GetDlgItem(hl.hdlg, 3000);
                                  ASSERT_TRUE(pv);
                                  RECT rc;
                                  GetClientRect(pv, &rc);
                                  area = SIZE{rc.right, rc.bottom};
                                  // Forces a repaint, so that a WM_DRAWITEM reaches the hook
                                  // before the cancel step closes the dialog.
                                  InvalidateRect(pv, nullptr, TRUE);
                                }),
                                plat_step_cancel()});
  EXPECT_FALSE(GetOpenFileNameA(&ofn));
  // The control's rectangle lists edges, not sizes: 190 - 10 = 180 wide and 110 - 10 = 100 high.
  EXPECT_EQ(area.cx, 180);
  EXPECT_EQ(area.cy, 100);
  EXPECT_GE(hl.draws, 1);  // the owner-drawn area asked the hook to draw it
}

TEST_F(FileDialogTest, FilterChoiceAndCurrentFolder) {
  ofn.lpstrFilter = "Texts\0*.txt\0All\0*.*\0";
  // SetUp turned this flag on for the other tests. The fixture's TearDown returns to the saved
  // folder before it deletes the scratch one.
  ofn.Flags &= ~static_cast<DWORD>(OFN_NOCHANGEDIR);
  // The file need not exist for a save, but its folder must. The 2 is the filter picked in the
  // dialog, and it comes back in nFilterIndex.
  plat_test_choose_files({"sub/x.dat"}, 2);
  ASSERT_TRUE(GetSaveFileNameA(&ofn));
  EXPECT_EQ(ofn.nFilterIndex, 2u);
  char buf[4096];
  ASSERT_TRUE(getcwd(buf, sizeof buf));
  EXPECT_EQ(std::string(buf), dir + "/sub");  // without OFN_NOCHANGEDIR the folder becomes current
}

TEST_F(FileDialogTest, DefaultExtensionIsAddedToABareName) {
  ofn.lpstrDefExt = "txt";
  plat_test_choose_files({"report"});
  ASSERT_TRUE(GetSaveFileNameA(&ofn));
  EXPECT_EQ(std::string(file), dir + "/report.txt");
  plat_test_choose_files({"sub"});  // OK on a folder opens it; nothing more is scripted
  EXPECT_FALSE(GetSaveFileNameA(&ofn));
}

TEST_F(FileDialogTest, AQuitWhileOpenCancelsAndIsLeftForTheCallersLoop) {
  // The quit is posted in the first step, and the dialog ends without taking the selection and OK
  // that follow it. The message is then found in the queue with its exit code, 3, intact.
  plat_test_answer_file_dialog({plat_step_run([](HWND) { PostQuitMessage(3); }), plat_step_select({"a.txt"}),
                                plat_step_accept()});
  EXPECT_FALSE(GetOpenFileNameA(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 3u);
}
