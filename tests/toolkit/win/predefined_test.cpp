// The predefined dialogs driven through the test surface: the alarm's result for each button,
// Enter and Escape; the list dialog's results for a click, a double click and Cancel and its
// marks; the data-entry and text dialogs' values; the file chooser's path and status; the texts
// in both languages and the version functions.
#include <win32/comdlg.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "zopdlg.h"
#include "win_fixture.h"

namespace {

// Drives the modal dialogs from inside: a test first queues a script with plat_test_script, then
// calls the blocking dialog function, and the script acts while that dialog is up. The script must
// therefore be queued before the call. Buttons are reached through their global names, while
// unnamed elements such as the list or the labels are found by class in the tree of the dialog
// that owns a named button. Results, and whatever the script captured by reference, are checked
// after the call returns.
class PredefinedTest : public DriverTest {
 protected:
  static HWND window(const char* name) { return hwnd(ZopGetHandle(name)); }
  static void click(const char* name) {
    POINT p = centreOf(window(name));
    plat_test_click(p.x, p.y);
  }
  // Clicks item index (from 0) of a list element.
  static void clickItem(Zhandle* list, int index) {
    RECT r{};
    // LB_GETITEMRECT answers in client coordinates of the list, while the click takes screen
    // coordinates, so the middle of the item is converted first.
    SendMessageA(hwnd(list), LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    POINT p = plat_test_client_to_screen(hwnd(list), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    plat_test_click(p.x, p.y);
  }
  // Counts matches in tree order: skip 0 gives the first, skip 1 the second. Too few matches give
  // nullptr.
  static Zhandle* find(Zhandle* e, const char* className, int skip = 0) {
    std::vector<Zhandle*> found;
    collect(e, className, &found);
    return static_cast<size_t>(skip) < found.size() ? found[static_cast<size_t>(skip)] : nullptr;
  }
  // Walks e and the brothers after it, putting each element before its children, so matches come
  // out in the order of the tree. Started on an element that has later brothers, it collects from
  // them as well.
  static void collect(Zhandle* e, const char* className, std::vector<Zhandle*>* out) {
    for (; e; e = e->brother) {
      if (e->className == className) out->push_back(e);
      collect(e->firstChild, className, out);
    }
  }
  static Zhandle* dialogOf(const char* name) { return ZopGetDialog(ZopGetHandle(name)); }
};

// ---- alarm -------------------------------------------------------------------------------------

TEST_F(PredefinedTest, AlarmGivesTheNumberOfEachButtonAndOfEnterAndEscape) {
  // The expected value is the number of the button's argument, not its place on screen: with
  // button 2 left out, the last button still gives 3. Enter acts as button 1 and Escape as button
  // 3, while closing the window gives 0, which belongs to no button.
  struct Case {
    std::function<void()> act;
    int expected;
  } cases[] = {
      {[] { click("ZopAlarmButton1"); }, 1},
      {[] { click("ZopAlarmButton3"); }, 3},
      {[] { plat_test_key(VK_RETURN); }, 1},
      {[] { plat_test_key(VK_ESCAPE); }, 3},
      {[] { SendMessageA(hwnd(dialogOf("ZopAlarmButton1")), WM_CLOSE, 0, 0); }, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> labels;
    int widths[2] = {0, 0};
    // Capturing locals by reference works because the script runs inside the ZopAlarm call below,
    // while they still exist.
    plat_test_script([&] {
      Zhandle* dialog = dialogOf("ZopAlarmButton1");
      std::vector<Zhandle*> all;
      collect(dialog, zopClassName.label, &all);
      for (Zhandle* one : all) labels.push_back(ZopGetAttribute(one, "TITLE"));
      // The second button text passed is nullptr, so no element may carry that name.
      EXPECT_EQ(ZopGetHandle("ZopAlarmButton2"), nullptr);
      RECT r;
      GetWindowRect(window("ZopAlarmButton1"), &r);
      widths[0] = r.right - r.left;
      GetWindowRect(window("ZopAlarmButton3"), &r);
      widths[1] = r.right - r.left;
      // The action comes last because it ends the dialog; labels and widths have to be read while
      // the windows still exist.
      c.act();
    });
    // The message ends in a line break, which must not produce a third, empty label.
    EXPECT_EQ(ZopAlarm("Question", "first line\nsecond line\n", "Yes", nullptr, "A much longer No"),
              c.expected);
    EXPECT_EQ(labels, (std::vector<std::string>{"first line", "second line"}));
    // "Yes" and "A much longer No" differ in length, yet both buttons must share one width. The
    // check above zero keeps two unread widths from passing as equal.
    EXPECT_EQ(widths[0], widths[1]);
    EXPECT_GT(widths[0], 0);
    EXPECT_EQ(ZopGetHandle("ZopAlarmButton1"), nullptr);  // released with the dialog
  }
}

// The second button text does not stand in for the missing first one: the call returns 0 at once.
// No script is queued, and the unchanged window count shows that nothing was left behind.
TEST_F(PredefinedTest, AlarmWithoutFirstButtonShowsNothing) {
  int windows = plat_test_live_windows();
  EXPECT_EQ(ZopAlarm("t", "m", nullptr, "b", nullptr), 0);
  EXPECT_EQ(ZopGetHandle("ZopAlarmButton2"), nullptr);
  EXPECT_EQ(plat_test_live_windows(), windows);
}

// ---- list dialog -------------------------------------------------------------------------------

const char* const kItems[] = {"alpha", "beta", "gamma", "delta"};

// The default item is counted from 1 but the result from 0: clicking the third item returns 2.
// Cancel returns -1.
TEST_F(PredefinedTest, ListDialogSingleChoiceResults) {
  // OK without a click: the default, out of range, becomes item 1.
  plat_test_script([] { click("ZopListOkButton"); });
  // Default 0 lies outside 1 to 4, so item 1 is selected and OK returns its index, 0.
  EXPECT_EQ(ZopListDialog(1, "Pick", 4, kItems, 4, 0, 10, 4, nullptr, 0), 0);

  // A click on item 3, then OK.
  plat_test_script([this] {
    clickItem(find(dialogOf("ZopListOkButton"), zopClassName.list), 2);
    click("ZopListOkButton");
  });
  EXPECT_EQ(ZopListDialog(1, "Pick", 4, kItems, 4, 1, 10, 4, nullptr, 0), 2);

  // Two clicks on item 2 within half a second choose it.
  plat_test_script([this] {
    // Taking the first click as time 0, the others fall at 600 and 900. Only the last two lie
    // within half a second of each other, and they close the dialog without any click on OK.
    Zhandle* list = find(dialogOf("ZopListOkButton"), zopClassName.list);
    clickItem(list, 1);
    plat_test_advance_clock(600);
    clickItem(list, 1);  // too late for a double click: this one starts a new pair
    plat_test_advance_clock(300);
    clickItem(list, 1);
  });
  EXPECT_EQ(ZopListDialog(1, "Pick", 4, kItems, 4, 1, 10, 4, nullptr, 0), 1);

  // Cancel.
  plat_test_script([] { click("ZopListCancelButton"); });
  // Cancel gives -1 even though item 2 was selected by default.
  EXPECT_EQ(ZopListDialog(1, "Pick", 4, kItems, 4, 2, 10, 1, nullptr, 0), -1);

  // Closed otherwise: the last selected item.
  plat_test_script([this] { clickItem(find(dialogOf("ZopListOkButton"), zopClassName.list), 2); });
  // A second script, queued after the click, closes the window. Unlike Cancel, WM_CLOSE keeps the
  // selection, so the result is 2 and not -1.
  plat_test_script([] { SendMessageA(hwnd(dialogOf("ZopListOkButton")), WM_CLOSE, 0, 0); });
  EXPECT_EQ(ZopListDialog(1, "Pick", 4, kItems, 4, 1, 10, 4, nullptr, 0), 2);
}

// With type 2 the call returns only 1 for OK or -1 for Cancel; the choice itself travels in marks,
// which is both input and output. Marks {1, 0, 1} reach the list as the VALUE "+-+" and come back
// unchanged when nothing is clicked.
TEST_F(PredefinedTest, ListDialogMultipleChoiceReadsAndWritesTheMarks) {
  int marks[3] = {1, 0, 1};
  std::string shown;
  plat_test_script([&shown] {
    shown = ZopGetAttribute(find(dialogOf("ZopListOkButton"), zopClassName.list), "VALUE");
    click("ZopListOkButton");
  });
  EXPECT_EQ(ZopListDialog(2, "Several", 3, kItems, 3, 0, 10, 3, marks, 3), 1);
  EXPECT_EQ(shown, "+-+");
  EXPECT_EQ(marks[0], 1);
  EXPECT_EQ(marks[1], 0);
  EXPECT_EQ(marks[2], 1);

  // The marks still hold {1, 0, 1} from the first round. A plain click on the middle item drops
  // the other two, so OK writes back {0, 1, 0}.
  plat_test_script([this] {
    clickItem(find(dialogOf("ZopListOkButton"), zopClassName.list), 1);
    click("ZopListOkButton");
  });
  EXPECT_EQ(ZopListDialog(2, "Several", 3, kItems, 3, 0, 10, 3, marks, 3), 1);
  EXPECT_EQ(marks[0], 0);
  EXPECT_EQ(marks[1], 1);
  EXPECT_EQ(marks[2], 0);

  plat_test_script([] { click("ZopListCancelButton"); });
  EXPECT_EQ(ZopListDialog(2, "Several", 3, kItems, 3, 0, 10, 3, marks, 3), -1);
}

// The count asked for is cut to the items given, and marks are read and written only for as many
// entries as their own count allows.
TEST_F(PredefinedTest, ListDialogClampsTheCountToTheArraysItIsGiven) {
  // Five items asked for, three given; marks for two only (the sanitizer build catches any
  // access beyond them).
  int marks[2] = {1, 1};
  int items = -1;
  bool endOfList = false;
  plat_test_script([&] {
    Zhandle* list = find(dialogOf("ZopListOkButton"), zopClassName.list);
    items = static_cast<int>(SendMessageA(hwnd(list), LB_GETCOUNT, 0, 0));
    // Items are attributes numbered from 1, so a missing "4" means the list ends after three.
    // kItems does hold a fourth text, which must stay out because the count passed is 3.
    endOfList = zopAttribGetLocal(list, "4") == nullptr;
    clickItem(list, 1);  // a plain click selects that item alone
    click("ZopListOkButton");
  });
  EXPECT_EQ(ZopListDialog(2, "Short", 5, kItems, 3, 0, 10, 3, marks, 2), 1);
  EXPECT_EQ(items, 3);
  EXPECT_TRUE(endOfList);
  EXPECT_EQ(marks[0], 0);
  EXPECT_EQ(marks[1], 1);
}

// The button texts are chosen anew for each dialog: changing the language between two calls is
// enough, without reopening the toolkit. The first call runs in the language set at open.
TEST_F(PredefinedTest, ButtonTextsFollowTheLanguage) {
  std::string ok, cancel;
  auto capture = [&] {
    ok = ZopGetAttribute(ZopGetHandle("ZopListOkButton"), "TITLE");
    cancel = ZopGetAttribute(ZopGetHandle("ZopListCancelButton"), "TITLE");
    click("ZopListCancelButton");
  };
  plat_test_script(capture);
  ZopListDialog(1, "t", 1, kItems, 1, 1, 5, 1, nullptr, 0);
  EXPECT_EQ(ok, "Confirma");
  EXPECT_EQ(cancel, "Cancela");
  ZopSetLanguage("ENGLISH");
  plat_test_script(capture);
  ZopListDialog(1, "t", 1, kItems, 1, 1, 5, 1, nullptr, 0);
  EXPECT_EQ(ok, "OK");
  EXPECT_EQ(cancel, "Cancel");
}

// ---- data entry and text ---------------------------------------------------------------------------

TEST_F(PredefinedTest, DataEntryReturnsTheFieldsAsNewCopies) {
  const int maxLengths[] = {5, 10};
  const int widths[] = {3, 8};
  const char* const labels[] = {"Name", "City"};
  for (const char* button : {"zopDataEntryOkButton", "zopDataEntryCancelButton"}) {
    // The values must come from the heap, since the test frees them. The call replaces the
    // pointers in this array, so the originals are kept aside.
    char* values[] = {strdup("ann"), strdup("rio")};
    char* originals[] = {values[0], values[1]};
    std::string nc, size;
    plat_test_script([&] {
      Zhandle* first = find(dialogOf(button), zopClassName.text);
      nc = ZopGetAttribute(first, "NC");
      // The maximum length 5 arrives as NC "5", and the width 3 as SIZE "16".
      size = zopAttribGetLocal(first, "SIZE");
      ZopSetAttribute(first, "VALUE", "bob");
      click(button);
    });
    int status = zopDataEntry(2, maxLengths, widths, "Form", labels, values);
    EXPECT_EQ(status, std::strstr(button, "Ok") ? 1 : -1) << button;
    EXPECT_EQ(nc, "5");
    EXPECT_EQ(size, "16");
    // This holds for both buttons: Cancel changes only the status, and the edited text is still
    // handed back.
    EXPECT_STREQ(values[0], "bob");
    EXPECT_STREQ(values[1], "rio");
    // Even the field nobody touched comes back as a new copy, so old and new strings are separate
    // and the caller frees both sets.
    EXPECT_NE(values[1], originals[1]);
    for (int i = 0; i < 2; ++i) {
      std::free(values[i]);
      std::free(originals[i]);
    }
  }
}

// Unlike data entry, Cancel here leaves the caller's text as it was. The limit is one less than
// the buffer to leave room for the terminator: 8 bytes give NC 7.
TEST_F(PredefinedTest, GetTextCopiesBackOnOkOnlyAndWithinTheBuffer) {
  char buffer[8] = "hello";
  std::string nc;
  plat_test_script([&nc] {
    Zhandle* text = find(dialogOf("ZopGetTextOkButton"), zopClassName.multiline);
    nc = ZopGetAttribute(text, "NC");
    ZopSetAttribute(text, "VALUE", "bye");
    click("ZopGetTextOkButton");
  });
  EXPECT_EQ(ZopGetText("Edit", buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "bye");
  EXPECT_EQ(nc, "7");
  plat_test_script([] {
    ZopSetAttribute(find(dialogOf("ZopGetTextOkButton"), zopClassName.multiline), "VALUE", "no");
    click("ZopGetTextCancelButton");
  });
  EXPECT_EQ(ZopGetText("Edit", buffer, sizeof buffer), -1);
  EXPECT_STREQ(buffer, "bye");
}

// ---- file chooser ------------------------------------------------------------------------------

TEST_F(PredefinedTest, GetFileSplitsThePathAndReturnsTheChoice) {
  char tmpl[] = "/tmp/zopgetfileXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = tmpl;
  std::ofstream(dir + "/a.txt") << "a";

  char path[300];
  // The text after the last slash becomes the filter and the part up to and including that slash
  // the starting folder.
  std::snprintf(path, sizeof path, "%s/*.txt", dir.c_str());
  plat_test_choose_files({dir + "/a.txt"});
  // 0 means an existing file was chosen; a name that does not exist yet gives 1, as with new.txt
  // below.
  EXPECT_EQ(ZopGetFile(path, sizeof path), 0);
  EXPECT_EQ(std::string(path), dir + "/a.txt");
  const PlatFileDialogCall& call = plat_test_file_dialog_log().back();
  EXPECT_EQ(call.initial_dir, dir + "/");
  ASSERT_EQ(call.filters.size(), 1u);
  EXPECT_EQ(call.filters[0].second, "*.txt");
  EXPECT_NE(call.flags & OFN_CREATEPROMPT, 0u);
  EXPECT_NE(call.flags & OFN_NOCHANGEDIR, 0u);

  std::snprintf(path, sizeof path, "%s/", dir.c_str());
  plat_test_choose_files({dir + "/new.txt"});
  EXPECT_EQ(ZopGetFile(path, sizeof path), 1);
  EXPECT_EQ(plat_test_file_dialog_log().back().initial_dir, dir + "/");
  // The empty pattern makes an empty filter list.
  EXPECT_TRUE(plat_test_file_dialog_log().back().filters.empty());

  // With neither slash nor pattern, the folder is empty and the filter falls back to "*.*". Cancel
  // gives -1 and leaves the path untouched.
  std::snprintf(path, sizeof path, "plain");
  plat_test_answer_file_dialog({plat_step_cancel()});
  EXPECT_EQ(ZopGetFile(path, sizeof path), -1);
  EXPECT_STREQ(path, "plain");
  ASSERT_EQ(plat_test_file_dialog_log().back().filters.size(), 1u);
  EXPECT_EQ(plat_test_file_dialog_log().back().filters[0].second, "*.*");
  EXPECT_EQ(plat_test_file_dialog_log().back().initial_dir, "");

  // A choice longer than the caller's buffer leaves the buffer alone.
  char small[12] = "*.txt";
  // The chosen path needs 28 bytes with its terminator and the buffer has 12, so the result is the
  // same -1 as for Cancel.
  plat_test_choose_files({dir + "/a.txt"});
  EXPECT_EQ(ZopGetFile(small, sizeof small), -1);
  EXPECT_STREQ(small, "*.txt");

  EXPECT_EQ(ZopGetFile(nullptr, 10), -3);
  // The file goes first because rmdir removes only empty folders; new.txt was merely named, never
  // created.
  std::remove((dir + "/a.txt").c_str());
  rmdir(dir.c_str());
}

// ---- messages and versions -------------------------------------------------------------------------

TEST_F(PredefinedTest, MessagefFormatsAndVersionsAreFixed) {
  ZopMessagef("Info", "%d files in %s", 3, "home");
  EXPECT_EQ(plat_test_messagebox_log().back().text, "3 files in home");
  EXPECT_EQ(plat_test_messagebox_log().back().caption, "Info");
  EXPECT_STREQ(ZopVersion(), "2.3.1");
  EXPECT_STREQ(ZopVersionDate(), "2005/04/18");
  // The number packs the same version: 2 * 100000 + 3 * 1000 + 1 = 203001, so it has to change
  // together with the text.
  EXPECT_EQ(ZopVersionNumber(), 203001);
}

}  // namespace
