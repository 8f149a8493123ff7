// The file dialog class: open, save and folder dialogs answered on the test surface, with their
// filters, options, single and multiple selection, cancel and failure, and the FILE_CB hook.
#include <win32/comdlg.h>
#include <win32/shell.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "win_fixture.h"

namespace {

std::vector<std::string> fileEvents;
// Number of OK calls that fileCb still refuses. Each refusal uses one up, so the dialog can be
// accepted later.
int refusals = 0;

bool paintHadDc = false;

// INIT and FINISH come without a file and are logged as the status alone. PREVIEWDC is looked up
// during PAINT because it is not available after the dialog has ended.
int fileCb(Zhandle* e, const char* file, const char* status) {
  fileEvents.push_back(std::string(status) + (file ? std::string(" ") + file : std::string()));
  if (std::string(status) == "PAINT") paintHadDc = ZopGetAttribute(e, "PREVIEWDC") != nullptr;
  if (std::string(status) == "OK" && refusals > 0) {
    --refusals;
    return ZOP_IGNORE;
  }
  return ZOP_DEFAULT;
}

// Each test gets its own temporary folder with two real files, since the dialogs check whether a
// chosen file exists.
class FileDlgTest : public DriverTest {
 protected:
  std::string dir;
  void SetUp() override {
    DriverTest::SetUp();
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/zopfiledlgXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // test uses it.
    std::ofstream(dir + "/a.txt") << "a";
    std::ofstream(dir + "/b.txt") << "b";
    fileEvents.clear();
    refusals = 0;
    ZopSetFunction("filecb", reinterpret_cast<Zcallback>(reinterpret_cast<void (*)()>(fileCb)));
  }
  // rmdir removes only an empty folder, so both files go first. A test that creates another file
  // has to delete it itself.
  void TearDown() override {
    std::remove((dir + "/a.txt").c_str());
    std::remove((dir + "/b.txt").c_str());
    rmdir(dir.c_str());
    DriverTest::TearDown();
  }
  // Without a type the dialog keeps its default, which opens files.
  Zhandle* dialog(const char* type = nullptr) {
    Zhandle* e = ZopFileDlg();
    EXPECT_NE(e, nullptr);
    if (type) ZopSetAttribute(e, "DIALOGTYPE", type);
    ZopStoreAttribute(e, "DIRECTORY", dir.c_str());
    return e;
  }
  // Turns a missing attribute into "(null)", so it can be compared and told apart from an empty
  // value.
  static std::string get(Zhandle* e, const char* name) {
    const char* v = ZopGetAttribute(e, name);
    return v ? v : "(null)";
  }
  static const PlatFileDialogCall& lastCall() { return plat_test_file_dialog_log().back(); }
};

TEST_F(FileDlgTest, OpenChoosesAnExistingFileWithTheDefaultOptions) {
  Zhandle* e = dialog();
  ZopSetAttribute(e, "TITLE", "Pick");
  ZopStoreAttribute(e, "FILE", "a.txt");
  plat_test_choose_files({dir + "/a.txt"});
  EXPECT_EQ(ZopPopup(e, ZOP_ANYWHERE, ZOP_ANYWHERE), 0);
  EXPECT_EQ(get(e, "VALUE"), dir + "/a.txt");
  EXPECT_EQ(get(e, "STATUS"), "0");
  EXPECT_EQ(get(e, "FILEEXIST"), "YES");
  const PlatFileDialogCall& call = lastCall();
  EXPECT_FALSE(call.save);
  EXPECT_EQ(call.title, "Pick");
  EXPECT_EQ(call.file, "a.txt");
  EXPECT_EQ(call.initial_dir, dir);
  EXPECT_FALSE(call.hook);  // ZOP_ANYWHERE: the system places it
  // Compared as a whole, so any option added or dropped by default fails here.
  EXPECT_EQ(call.flags, static_cast<DWORD>(OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT |
                                           OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR));
  EXPECT_TRUE(call.filters.empty());
}

TEST_F(FileDlgTest, OptionsFollowTheirAttributes) {
  // The bits in set must all be present and those in cleared all absent; other bits are not looked
  // at. The row with "maybe" shows that an unknown value keeps the default of NOCHANGEDIR, and the
  // row with "1" that MULTIPLEFILES does not take it for YES.
  struct Case {
    const char* type;
    const char* attribute;
    const char* value;
    DWORD set, cleared;
  } cases[] = {
      {"SAVE", nullptr, nullptr, OFN_OVERWRITEPROMPT, OFN_FILEMUSTEXIST | OFN_CREATEPROMPT},
      {"SAVE", "ALLOWNEW", "NO", OFN_FILEMUSTEXIST, OFN_CREATEPROMPT},
      {nullptr, "ALLOWNEW", "YES", OFN_CREATEPROMPT, OFN_FILEMUSTEXIST},
      {nullptr, "NOOVERWRITEPROMPT", "YES", 0, OFN_OVERWRITEPROMPT},
      {nullptr, "NOCHANGEDIR", "NO", 0, OFN_NOCHANGEDIR},
      {nullptr, "NOCHANGEDIR", "maybe", OFN_NOCHANGEDIR, 0},
      {nullptr, "MULTIPLEFILES", "YES", OFN_EXPLORER | OFN_ALLOWMULTISELECT, 0},
      {nullptr, "MULTIPLEFILES", "1", 0, OFN_ALLOWMULTISELECT},
  };
  for (const Case& c : cases) {
    Zhandle* e = dialog(c.type);
    if (c.attribute) ZopSetAttribute(e, c.attribute, c.value);
    // Cancelling is enough, because the options are fixed before the dialog is answered.
    plat_test_answer_file_dialog({plat_step_cancel()});
    ZopPopup(e, ZOP_ANYWHERE, ZOP_ANYWHERE);
    DWORD flags = lastCall().flags;
    std::string what = std::string(c.type ? c.type : "OPEN") + " " + (c.attribute ? c.attribute : "");
    EXPECT_EQ(flags & c.set, c.set) << what;
    EXPECT_EQ(flags & c.cleared, 0u) << what;
    // SAVE is the only type in the table, so a row with a type must give a save dialog.
    EXPECT_EQ(lastCall().save, c.type != nullptr) << what;
    ZopDestroy(e);
  }
}

TEST_F(FileDlgTest, SaveOfANewNameGivesStatusOneAndFileexistNo) {
  Zhandle* e = dialog("SAVE");
  // Only the name is chosen. The file is not created, which gives STATUS 1 where an existing file
  // gives 0.
  plat_test_choose_files({dir + "/new.txt"});
  ZopPopup(e, ZOP_ANYWHERE, ZOP_ANYWHERE);
  EXPECT_EQ(get(e, "VALUE"), dir + "/new.txt");
  EXPECT_EQ(get(e, "STATUS"), "1");
  EXPECT_EQ(get(e, "FILEEXIST"), "NO");
}

TEST_F(FileDlgTest, ExtfilterTakesPrecedenceAndFilterusedComesBack) {
  Zhandle* e = dialog();
  ZopSetAttribute(e, "EXTFILTER", "Text|*.txt|All|*.*");
  ZopSetAttribute(e, "FILTER", "*.c");
  ZopSetAttribute(e, "FILTERUSED", "2");
  // FILTERUSED=2 opens the dialog on the second filter. The answer switches to the first, and that
  // number must come back. Both count from 1.
  plat_test_choose_files({dir + "/b.txt"}, 1);
  ZopPopup(e, ZOP_ANYWHERE, ZOP_ANYWHERE);
  const PlatFileDialogCall& call = lastCall();
  ASSERT_EQ(call.filters.size(), 2u);
  EXPECT_EQ(call.filters[0], std::make_pair(std::string("Text"), std::string("*.txt")));
  EXPECT_EQ(call.filters[1], std::make_pair(std::string("All"), std::string("*.*")));
  EXPECT_EQ(call.filter_index, 2u);
  EXPECT_EQ(get(e, "FILTERUSED"), "1");

  Zhandle* f = dialog();
  ZopSetAttribute(f, "FILTER", "*.txt;*.md");
  plat_test_answer_file_dialog({plat_step_cancel()});
  ZopPopup(f, ZOP_ANYWHERE, ZOP_ANYWHERE);
  ASSERT_EQ(lastCall().filters.size(), 1u);
  // FILTER alone has no description, so the pattern is used for both parts until FILTERINFO
  // supplies one.
  EXPECT_EQ(lastCall().filters[0], std::make_pair(std::string("*.txt;*.md"), std::string("*.txt;*.md")));
  EXPECT_EQ(lastCall().filter_index, 1u);
  ZopSetAttribute(f, "FILTERINFO", "Notes");
  plat_test_answer_file_dialog({plat_step_cancel()});
  ZopPopup(f, ZOP_ANYWHERE, ZOP_ANYWHERE);
  EXPECT_EQ(lastCall().filters[0].first, "Notes");
}

TEST_F(FileDlgTest, TwoFilesGiveTheFolderAndEachNameFollowedByABar) {
  Zhandle* e = dialog();
  ZopSetAttribute(e, "MULTIPLEFILES", "YES");
  plat_test_choose_files({dir + "/a.txt", dir + "/b.txt"});
  ZopPopup(e, ZOP_ANYWHERE, ZOP_ANYWHERE);
  // Several files share one folder, so it is written once and each name after it ends with a bar,
  // the last one included.
  EXPECT_EQ(get(e, "VALUE"), dir + "|a.txt|b.txt|");
  EXPECT_EQ(get(e, "STATUS"), "0");
  // One file of a multiple selection is a plain path.
  plat_test_choose_files({dir + "/b.txt"});
  ZopPopup(e, ZOP_ANYWHERE, ZOP_ANYWHERE);
  EXPECT_EQ(get(e, "VALUE"), dir + "/b.txt");
}

TEST_F(FileDlgTest, CancelFailureAndTooLongNamesLeaveStatusMinusOne) {
  Zhandle* e = dialog();
  // A successful choice first, so that the cancel below has results to clear.
  plat_test_choose_files({dir + "/a.txt"});
  ZopPopup(e, ZOP_ANYWHERE, ZOP_ANYWHERE);
  ASSERT_EQ(get(e, "STATUS"), "0");

  plat_test_answer_file_dialog({plat_step_cancel()});
  ZopPopup(e, ZOP_ANYWHERE, ZOP_ANYWHERE);
  EXPECT_EQ(get(e, "STATUS"), "-1");
  EXPECT_EQ(get(e, "VALUE"), "(null)");
  EXPECT_EQ(get(e, "FILEEXIST"), "(null)");

  // A name longer than the 2000 characters offered to the dialog.
  ZopSetAttribute(e, "DIALOGTYPE", "SAVE");
  // 2100 characters exceed the 2000 offered, so the system dialog fails with an error instead of
  // returning a cut name.
  plat_test_choose_files({dir + "/" + std::string(2100, 'n')});
  ZopPopup(e, ZOP_ANYWHERE, ZOP_ANYWHERE);
  EXPECT_EQ(lastCall().error, static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
  EXPECT_EQ(get(e, "STATUS"), "-1");

  // The preview template is not in the program module: the dialog cannot open.
  ZopSetAttribute(e, "DIALOGTYPE", nullptr);
  // Succeeds again, so the -1 checked at the end can only come from the preview that fails.
  plat_test_choose_files({dir + "/a.txt"});
  ZopPopup(e, ZOP_ANYWHERE, ZOP_ANYWHERE);
  ASSERT_EQ(get(e, "STATUS"), "0");
  ZopSetAttribute(e, "SHOWPREVIEW", "YES");
  size_t calls = plat_test_file_dialog_log().size();
  ZopPopup(e, ZOP_ANYWHERE, ZOP_ANYWHERE);
  EXPECT_EQ(plat_test_file_dialog_log().size(), calls);  // refused before any dialog
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_FINDRESFAILURE));
  EXPECT_EQ(get(e, "STATUS"), "-1");
  EXPECT_EQ(get(e, "VALUE"), "(null)");
}

TEST_F(FileDlgTest, PlacingHookMovesTheDialogToTheRequestedPosition) {
  Zhandle* e = dialog();
  RECT seen{};
  // The position is read in the first step, while the dialog is open, because its window is gone
  // when ZopPopup returns.
  plat_test_answer_file_dialog(
      {plat_step_run([&seen](HWND d) { GetWindowRect(d, &seen); }), plat_step_cancel()});
  ZopPopup(e, 40, 30);
  EXPECT_TRUE(lastCall().hook);
  // The position is applied by a hook, and these three options come with it. With ZOP_ANYWHERE no
  // hook is needed.
  EXPECT_EQ(lastCall().flags & (OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLESIZING),
            static_cast<DWORD>(OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLESIZING));
  EXPECT_EQ(seen.left, 40);
  EXPECT_EQ(seen.top, 30);
  // The requested x is kept as an attribute of the element.
  EXPECT_EQ(get(e, "_SH_X"), "40");
}

TEST_F(FileDlgTest, FileCallbackFollowsTheDialogAndCanRefuseAFile) {
  Zhandle* e = dialog();
  ZopSetAttribute(e, "FILE_CB", "filecb");
  refusals = 1;
  // The first accept is refused by fileCb, which uses up refusals and keeps the dialog open. The
  // second selection is then accepted, so both OK calls appear but only b.txt reaches VALUE.
  plat_test_answer_file_dialog({plat_step_select({dir + "/a.txt"}), plat_step_accept(),
                                plat_step_select({dir + "/b.txt"}), plat_step_accept()});
  ZopPopup(e, ZOP_ANYWHERE, ZOP_ANYWHERE);
  EXPECT_TRUE(lastCall().hook);
  EXPECT_EQ(get(e, "VALUE"), dir + "/b.txt");
  EXPECT_EQ(get(e, "STATUS"), "0");
  std::vector<std::string> expected = {"INIT",
                                       "SELECT " + dir + "/a.txt",
                                       "OK " + dir + "/a.txt",
                                       "SELECT " + dir + "/b.txt",
                                       "OK " + dir + "/b.txt",
                                       "FINISH"};
  EXPECT_EQ(fileEvents, expected);
}

TEST_F(FileDlgTest, PreviewAreaOfATemplateIsMeasuredResizedAndPainted) {
  PlatDialogTemplate preview;
  preview.width = 300;
  preview.height = 80;
  PlatDialogControl area;
  area.class_name = "STATIC";
  area.id = 3000;
  area.style = WS_VISIBLE | SS_OWNERDRAW;
  // The corners give an area of 110 - 10 = 100 by 65 - 5 = 60, the size expected when the dialog
  // starts.
  area.rc = {10, 5, 110, 65};
  preview.controls.push_back(area);
  // Registered under the name the class asks for. Without it, SHOWPREVIEW makes the dialog fail
  // before it opens.
  plat_test_register_dialog_template(zopwinInstance, "zopPreviewDlg", preview);

  Zhandle* e = dialog();
  ZopSetAttribute(e, "FILE_CB", "filecb");
  ZopSetAttribute(e, "SHOWPREVIEW", "YES");
  // The steps run inside ZopPopup, so they can write to these locals by reference.
  std::string atStart, afterFirstSize, afterResize;
  RECT before{};
  plat_test_answer_file_dialog(
      {plat_step_run([&](HWND d) {
         atStart = get(e, "PREVIEWWIDTH") + "x" + get(e, "PREVIEWHEIGHT");
         GetWindowRect(d, &before);
       }),
       plat_step_resize(500, 400), plat_step_run([&](HWND) { afterFirstSize = get(e, "PREVIEWWIDTH"); }),
       plat_step_run([&](HWND d) {
         // Makes the dialog 40 wider than it was at the start, not than the 500 of the step
         // before.
         SetWindowPos(d, nullptr, 0, 0, before.right - before.left + 40, 400,
                      SWP_NOMOVE | SWP_NOZORDER);
       }),
       plat_step_run([&](HWND) { afterResize = get(e, "PREVIEWWIDTH"); }),
       plat_step_select({dir + "/a.txt"}), plat_step_cancel()});
  ZopPopup(e, ZOP_ANYWHERE, ZOP_ANYWHERE);
  EXPECT_EQ(lastCall().template_name, "zopPreviewDlg");
  EXPECT_EQ(atStart, "100x60");
  EXPECT_EQ(afterFirstSize, "100");  // the first size change only records the width
  // The area grows by the change since the recorded width of 500. With a starting width of 480,
  // for example, the dialog goes to 520 and the area from 100 to 120.
  EXPECT_EQ(afterResize, std::to_string(100 + before.right - before.left + 40 - 500));
  EXPECT_EQ(get(e, "STATUS"), "-1");
  bool painted = false;
  // Looks for PAINT at the start of an entry, since a file name may follow it.
  for (const std::string& event : fileEvents) painted |= event.rfind("PAINT", 0) == 0;
  EXPECT_TRUE(painted);
  EXPECT_TRUE(paintHadDc);
  // The device context is valid only while painting, so the attribute must not outlast it.
  EXPECT_EQ(get(e, "PREVIEWDC"), "(null)");
  EXPECT_EQ(fileEvents.back(), "FINISH");
}

TEST_F(FileDlgTest, UnregisteredFileCallbackMeansNoFullHook) {
  Zhandle* e = dialog();
  // A name without a registered function counts as no callback, so the dialog runs unhooked and
  // still returns its file.
  ZopSetAttribute(e, "FILE_CB", "nobody");
  plat_test_choose_files({dir + "/a.txt"});
  ZopPopup(e, ZOP_ANYWHERE, ZOP_ANYWHERE);
  EXPECT_FALSE(lastCall().hook);
  EXPECT_EQ(get(e, "STATUS"), "0");
  EXPECT_TRUE(fileEvents.empty());
}

TEST_F(FileDlgTest, FolderBrowserChoosesAFolderOrCancels) {
  Zhandle* e = dialog("DIR");
  ZopSetAttribute(e, "TITLE", "Where");
  plat_test_choose_folder(dir);
  ZopPopup(e, ZOP_CENTER, ZOP_CENTER);
  EXPECT_EQ(get(e, "VALUE"), dir);
  EXPECT_EQ(get(e, "STATUS"), "0");
  const PlatFolderDialogCall& call = plat_test_folder_dialog_log().back();
  EXPECT_EQ(call.title, "Where");
  // The folder from DIRECTORY is where the browser starts.
  EXPECT_EQ(call.preselected, dir);
  EXPECT_NE(call.flags & BIF_NEWDIALOGSTYLE, 0u);

  // A folder that does not exist cannot be chosen. It ends like a cancel, and the VALUE of the
  // earlier success is removed.
  plat_test_choose_folder(dir + "/missing");
  ZopPopup(e, ZOP_CENTER, ZOP_CENTER);
  EXPECT_EQ(get(e, "STATUS"), "-1");
  EXPECT_EQ(get(e, "VALUE"), "(null)");

  plat_test_answer_folder_dialog({plat_step_cancel()});
  ZopPopup(e, ZOP_CENTER, ZOP_CENTER);
  EXPECT_EQ(get(e, "STATUS"), "-1");
}

}  // namespace
