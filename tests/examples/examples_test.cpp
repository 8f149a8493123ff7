// The examples in-process on the platform layer's test surface, answered the way a user would:
// typing, clicking, choosing from lists and menus, answering the predefined dialogs.
#include <win32/kernel.h>
#include <win32/user.h>

#include <strings.h>

#include "binding_fixture.h"

namespace {

// Plays each example script from start to finish and checks what a user would see. SetUp makes
// printing and errors append to two script tables, runExample loads a script, and the static
// helpers find, read, click and close its windows. A test queues its user actions with
// plat_test_script and only then calls ZopMainLoop, because that call blocks until the script's
// windows are done. The predefined dialogs open while the script itself runs, so that test queues
// everything before runExample.
class ExampleTest : public BindingFixture {
 protected:
  // The replacement print counts up to arg.n instead of stopping at the first nil, and joins the
  // texts with spaces, so print('a', nil, 2) gives the single entry "a nil 2".
  void SetUp() override {
    BindingFixture::SetUp();
    // What the examples print and every error they raise become text the tests read.
    run("printed = {} errors = {}\n"
        "print = function(...) local t = {} for i = 1, arg.n do t[i] = tostring(arg[i]) end "
        "  table.insert(printed, table.concat(t, ' ')) end\n"
        "zop._ERRORMESSAGE = function(m) table.insert(errors, m) end");
  }
  // The errors are read before the base TearDown because eval still needs the script state. A
  // script error therefore fails a test whose own expectations all passed.
  void TearDown() override {
    EXPECT_EQ(eval("table.concat(errors, '\\n')"), "");
    BindingFixture::TearDown();
  }

  // Runs examples/NAME.kuv as the program runs a script: with arg[0] its path.
  void runExample(const std::string& name) {
    std::string path = std::string(ZK_EXAMPLES_DIR) + "/" + name + ".kuv";
    // The path goes unescaped into a single-quoted script literal, so it has to be free of quotes
    // and backslashes.
    run("arg = {[0] = '" + path + "', n = 0}");
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_EQ(zk_dofile(L, path.c_str()), 0) << eval("table.concat(errors, '\\n')");
  }
  std::string printed() { return eval("table.concat(printed, '\\n')"); }

  // The visible window of a class whose text is `text`.
  static HWND find(const char* cls, const std::string& text) {
    for (HWND w : plat_test_windows()) {
      PlatWindowInfo info = plat_test_window_info(w);
      if (info.visible && info.text == text && strcasecmp(info.class_name.c_str(), cls) == 0) return w;
    }
    return nullptr;
  }
  static HWND findClass(const char* cls) {
    for (HWND w : plat_test_windows()) {
      PlatWindowInfo info = plat_test_window_info(w);
      if (info.visible && strcasecmp(info.class_name.c_str(), cls) == 0) return w;
    }
    return nullptr;
  }
  // The zeroed buffer makes a window without text read as "", and text past 511 characters is cut.
  static std::string text(HWND w) {
    char buf[512] = {0};
    GetWindowTextA(w, buf, sizeof buf);
    return buf;
  }
  static void click(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    plat_test_click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // The top-level window titled `title`, closed as its close box would (the loop waiting for a
  // message takes it).
  static void close(const std::string& title) {
    // GetParent is null only for windows with neither parent nor owner. The message is posted, not
    // sent, so close returns before the window reacts.
    for (HWND w : plat_test_windows())
      if (!GetParent(w) && IsWindowVisible(w) && text(w) == title) PostMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
  }
  static std::string lastMessageBox() {
    const auto& log = plat_test_messagebox_log();
    return log.empty() ? "" : log.back().caption + ": " + log.back().text;
  }
};

TEST_F(ExampleTest, HelloGreetsTheNameTyped) {
  runExample("hello");
  plat_test_script([] {
    HWND field = findClass("Edit");
    ASSERT_NE(field, nullptr);
    SetWindowTextA(field, "Ana");
    click(find("Button", "Greet"));
  });
  plat_test_script([] { close("Hello"); });
  ZopMainLoop();
  EXPECT_EQ(lastMessageBox(), "Hello: Hello, Ana!");
  EXPECT_EQ(zopwinGetVisibleCount(), 0);
}

TEST_F(ExampleTest, ListShowsTheChosenEntry) {
  runExample("list");
  plat_test_script([] {
    // Keys go to the window with the focus, so the list must have it before VK_DOWN.
    SetFocus(findClass("ListBox"));
    plat_test_key(VK_DOWN);
  });
  std::string shown;
  plat_test_script([&shown] {
    // The label is looked up by its exact text and read before the dialog closes; with any other
    // choice shown stays empty and the test fails.
    shown = text(find("Static", "You chose Banana (entry 2)."));
    close("List example");
  });
  ZopMainLoop();
  EXPECT_EQ(shown, "You chose Banana (entry 2).");
}

TEST_F(ExampleTest, MenuItemsCallTheirFunctionsAndQuitEndsTheLoop) {
  runExample("menu");
  HWND dialog = nullptr;
  for (HWND w : plat_test_windows())
    if (!GetParent(w) && text(w) == "Menu example") dialog = w;
  ASSERT_NE(dialog, nullptr);
  // Submenus and items are addressed by position from 0, which spares the test from knowing the
  // command ids.
  HMENU file = GetSubMenu(GetMenu(dialog), 0);
  HMENU help = GetSubMenu(GetMenu(dialog), 1);
  ASSERT_NE(file, nullptr);
  ASSERT_NE(help, nullptr);
  UINT open = GetMenuItemID(file, 0), quit = GetMenuItemID(file, 2), about = GetMenuItemID(help, 0);
  plat_test_choose_files({std::string(ZK_EXAMPLES_DIR) + "/menu.kuv"});
  plat_test_script([dialog, open] {
    // The choice has to be waiting before the menu opens, since SendMessageA returns only after
    // the menu command has been handled.
    plat_test_choose_menu_item(open);
    SendMessageA(dialog, WM_SYSCOMMAND, SC_KEYMENU, 0);
  });
  std::string status;
  plat_test_script([dialog, about, &status] {
    // Read in the next action, once Open has run and before About is chosen.
    status = text(findClass("Static"));
    plat_test_choose_menu_item(about);
    SendMessageA(dialog, WM_SYSCOMMAND, SC_KEYMENU, 0);
  });
  plat_test_script([] { plat_test_key(VK_RETURN); });  // the About alarm's OK
  plat_test_script([dialog, quit] {
    plat_test_choose_menu_item(quit);
    SendMessageA(dialog, WM_SYSCOMMAND, SC_KEYMENU, 0);
  });
  ZopMainLoop();
  EXPECT_EQ(status, "Chose " + std::string(ZK_EXAMPLES_DIR) + "/menu.kuv");
  // Nothing left over proves that each queued step found the dialog or menu it was meant for.
  EXPECT_EQ(plat_test_pending_actions(), 0u);
  EXPECT_FALSE(IsWindowVisible(dialog));
}

TEST_F(ExampleTest, LedDialogTakesTheScriptsButton) {
  runExample("led");
  EXPECT_EQ(printed(), "loaded LED example city: Lisboa");
  plat_test_script([] { click(find("Button", "Show")); });
  plat_test_script([] { close("LED example"); });
  ZopMainLoop();
  EXPECT_EQ(lastMessageBox(), "Form: Ana lives in Lisboa.");
}

TEST_F(ExampleTest, TimerCountsDownAndClosesItsDialog) {
  runExample("timer");
  // No action is queued here: the loop returns only because the countdown closes the dialog
  // itself.
  ZopMainLoop();
  EXPECT_EQ(printed(), "tick 2\ntick 1\ntick 0");
  EXPECT_EQ(zopwinGetVisibleCount(), 0);
}

TEST_F(ExampleTest, PredefinedDialogsReturnTheirAnswers) {
  std::string chosen = std::string(ZK_EXAMPLES_DIR) + "/form.led";
  plat_test_answer_messagebox(IDOK);
  plat_test_script([] { click(find("Button", "No")); });                        // Alarm
  plat_test_script([] { plat_test_key(VK_DOWN); plat_test_key(VK_RETURN); });   // ListDialog
  plat_test_choose_files({chosen});
  runExample("predefined");
  EXPECT_EQ(lastMessageBox(), "Note: The predefined dialogs follow.");
  EXPECT_EQ(printed(), "Alarm answered 2\nListDialog answered 1\nGetFile answered " + chosen + " 0");
  EXPECT_EQ(plat_test_pending_actions(), 0u);
}

}  // namespace
