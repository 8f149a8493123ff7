// The dialog procedure and command dispatch: Enter and Escape, the close box, minimizing and
// resizing, radio toggles, list selections, dropped files, menu items, the tray and destroy.
#include <win32/shell.h>

#include <string>

#include "win_fixture.h"

namespace {

// Shared record of the callbacks in this file, emptied by SetUp. Tests clear it again where
// showing a dialog or moving the focus adds entries they do not want to compare.
std::vector<std::string> events;

// Needs an element named with ZopSetHandle, since a null name could not be appended to the string.
int record(Zhandle* e) {
  events.push_back(std::string("action ") + ZopGetName(e));
  return ZOP_DEFAULT;
}
// Serves toggles, menu items, SHOW_CB, MASK_CB and KILLFOCUS_CB alike, so entries are told apart
// only by the name and the number.
int recordState(Zhandle* e, int state) {
  events.push_back(std::string(ZopGetName(e)) + " " + std::to_string(state));
  return ZOP_DEFAULT;
}
int ignore(Zhandle*) { return ZOP_IGNORE; }
int recordListItem(Zhandle*, const char* text, int item, int state) {
  events.push_back(std::string(text ? text : "(null)") + " " + std::to_string(item) + " " +
                   std::to_string(state));
  return ZOP_DEFAULT;
}
int stopAfter = 99;
// Answers ZOP_IGNORE once events holds stopAfter entries. It counts all entries, so a test has to
// clear events before it lowers stopAfter. The usual 99 is never reached by three files.
int recordDrop(Zhandle*, const char* name, int remaining, int, int) {
  events.push_back(std::string(name) + " " + std::to_string(remaining));
  return static_cast<int>(events.size()) >= stopAfter ? ZOP_IGNORE : ZOP_DEFAULT;
}
// Writes the three numbers without separators: "301" is button 3, pressed 0, double 1.
int recordTray(Zhandle*, int button, int pressed, int dbl) {
  events.push_back(std::to_string(button) + std::to_string(pressed) + std::to_string(dbl));
  return ZOP_DEFAULT;
}

// Stores a callback with extra parameters under the toolkit's single callback type. Going through
// void (*)() avoids the compiler's warning about mismatched function types. The pointer must be
// converted back to its real type before it is called.
template <typename F>
Zcallback cb(F f) {
  return reinterpret_cast<Zcallback>(reinterpret_cast<void (*)()>(f));
}

// Tests build their windows in one of two ways. Some create them by hand with nativeDialog and
// nativeControl and then call show, others let ZopShowXY create them from the elements.
class DialogTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    events.clear();
    stopAfter = 99;
    ZopSetFunction("record", record);
    ZopSetFunction("state", cb(recordState));
  }
  // Returns the element, so naming can wrap its creation. The name is what attributes such as
  // DEFAULTENTER refer to and what the callbacks log.
  Zhandle* named(Zhandle* e, const char* name) {
    ZopSetHandle(name, e);
    return e;
  }
  // For dialogs with windows made by hand: sizes are computed first, then moved into the native
  // windows, and only then is the dialog shown.
  void show(Zhandle* dialog) {
    zopLayoutCompute(dialog);
    zopwinApplyLayout(dialog);
    ZopShowXY(dialog, 0, 0);
  }
};

TEST_F(DialogTest, EnterPressesTheFocusedButtonElseTheDefaultAndEscapeTheCancelButton) {
  Zhandle* focused = named(ZopButton("f", "record"), "focused");
  Zhandle* enter = named(ZopButton("e", "record"), "enter");
  Zhandle* esc = named(ZopButton("c", "record"), "esc");
  Zhandle* text = named(ZopText(nullptr), "text");
  Zhandle* dialog = ZopDialog(ZopVbox(focused, enter, esc, text, nullptr));
  ZopSetAttributes(dialog, "DEFAULTENTER=enter, DEFAULTESC=esc");
  nativeDialog(dialog);
  nativeControl(focused, "BUTTON", BS_PUSHBUTTON, 100);
  nativeControl(enter, "BUTTON", BS_PUSHBUTTON, 101);
  nativeControl(esc, "BUTTON", BS_PUSHBUTTON, 102);
  nativeControl(text, "EDIT", ES_AUTOHSCROLL, 103);
  show(dialog);

  // With the focus on a button, Enter must press that button and not the one named by
  // DEFAULTENTER.
  ZopSetFocus(focused);
  plat_test_key(VK_RETURN);
  ZopFlush();
  // A text has no action for Enter here, so the key goes to DEFAULTENTER. Escape goes to
  // DEFAULTESC from the same text.
  ZopSetFocus(text);
  plat_test_key(VK_RETURN);
  ZopFlush();
  plat_test_key(VK_ESCAPE);
  ZopFlush();
  EXPECT_EQ(events, (std::vector<std::string>{"action focused", "action enter", "action esc"}));
}

TEST_F(DialogTest, CloseBoxHidesTheLastDialogAndEndsTheLoopUnlessRefused) {
  Zhandle* dialog = ZopDialog(nullptr);
  ZopSetAttribute(dialog, "RASTERSIZE", "100x100");
  HWND w = nativeDialog(dialog);
  show(dialog);
  ZopSetFunction("ignore", ignore);
  ZopSetAttribute(dialog, "CLOSE_CB", "ignore");
  // Sent directly, so CLOSE_CB has already answered ZOP_IGNORE when the next line looks at the
  // window.
  SendMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(IsWindowVisible(w));
  ZopSetAttribute(dialog, "CLOSE_CB", nullptr);
  // Posted, not sent, so that the close is handled inside ZopMainLoop. Hiding the last visible
  // dialog is then what makes the loop return.
  PostMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(ZopMainLoop(), 0);
  EXPECT_FALSE(IsWindowVisible(w));
  EXPECT_EQ(zopwinGetVisibleCount(), 0);
}

TEST_F(DialogTest, MinimizeAndRestoreCallShowWithoutLayout) {
  Zhandle* canvas = ZopCanvas(nullptr);
  Zhandle* dialog = named(ZopDialog(canvas), "dlg");
  ZopSetAttribute(dialog, "RASTERSIZE", "120x80");
  HWND w = nativeDialog(dialog);
  nativeControl(canvas, "STATIC", 0, 100);
  show(dialog);
  // Set only after the dialog is shown, so the first showing is not recorded.
  ZopSetAttribute(dialog, "SHOW_CB", "state");
  events.clear();
  ShowWindow(w, SW_MINIMIZE);
  EXPECT_STREQ(zopAttribGetLocal(dialog, "ZOPWIN_MINIMIZE_STATE"), "YES");
  // A marker: a layout on restore would replace this size with the real one, so finding 1x1
  // afterwards proves that none ran.
  ZopSetAttribute(dialog, "RASTERSIZE", "1x1");
  ShowWindow(w, SW_RESTORE);
  // SHOW_CB receives 2 for minimizing and 1 for restoring.
  EXPECT_EQ(events, (std::vector<std::string>{"dlg 2", "dlg 1"}));
  EXPECT_STREQ(zopAttribGetLocal(dialog, "RASTERSIZE"), "1x1");  // no layout ran
  EXPECT_EQ(zopAttribGetLocal(dialog, "ZOPWIN_MINIMIZE_STATE"), nullptr);
}

TEST_F(DialogTest, UserResizeStoresTheSizeAndLaysTheDialogOut) {
  Zhandle* canvas = ZopCanvas(nullptr);
  Zhandle* dialog = ZopDialog(canvas);
  ZopSetAttribute(dialog, "SIZE", "10x10");
  HWND w = nativeDialog(dialog);
  HWND c = nativeControl(canvas, "STATIC", 0, 100);
  show(dialog);
  // SetWindowPos takes the outer size, so the decoration is added to leave 300x200 inside. That
  // inner size is what RASTERSIZE stores and what the canvas, as the only child, fills.
  SetWindowPos(w, nullptr, 0, 0, 300 + zopwinDecorationWidth(dialog),
               200 + zopwinDecorationHeight(dialog), SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_STREQ(zopAttribGetLocal(dialog, "RASTERSIZE"), "300x200");
  // The older SIZE has to go, or it would compete with the size the user has just chosen.
  EXPECT_EQ(zopAttribGetLocal(dialog, "SIZE"), nullptr);
  RECT r;
  GetWindowRect(c, &r);
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_EQ(r.bottom - r.top, 200);
}

TEST_F(DialogTest, TurningOnARadioToggleTurnsOffThePreviousFirst) {
  Zhandle* a = named(ZopToggle("a", "state"), "a");
  Zhandle* b = named(ZopToggle("b", "state"), "b");
  Zhandle* dialog = ZopDialog(ZopRadio(ZopVbox(a, b, nullptr)));
  nativeDialog(dialog);
  HWND aw = nativeControl(a, "BUTTON", BS_AUTOCHECKBOX, 100);
  HWND bw = nativeControl(b, "BUTTON", BS_AUTOCHECKBOX, 101);
  show(dialog);
  // Shown with no toggle on, the radio turns its first toggle on.
  EXPECT_EQ(SendMessageA(aw, BM_GETCHECK, 0, 0), BST_CHECKED);
  POINT pb = centreOf(bw);
  plat_test_click(pb.x, pb.y);
  ZopFlush();
  // Nothing cleared events after show, so this also proves that the radio turned its first toggle
  // on without calling the callback. The click then reports a going off before b going on.
  EXPECT_EQ(events, (std::vector<std::string>{"a 0", "b 1"}));
  EXPECT_EQ(SendMessageA(aw, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(DialogTest, ListSelectionCallsTheOldItemOffThenTheNewOn) {
  ZopSetFunction("item", cb(recordListItem));
  Zhandle* list = ZopList("item");
  ZopSetAttributes(list, "1=one, 2=two, 3=three, EDITBOX=YES");
  Zhandle* dialog = ZopDialog(list);
  HWND dw = nativeDialog(dialog);
  HWND lw = nativeControl(list, "COMBOBOX", CBS_DROPDOWN, 100);
  for (const char* t : {"one", "two", "three"})
    SendMessageA(lw, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  show(dialog);
  for (int index : {0, 2}) {
    SendMessageA(lw, CB_SETCURSEL, index, 0);
    // CB_SETCURSEL does not notify the parent, so the notification a user's choice would cause is
    // sent by hand. The id 100 is the one given to the control above.
    SendMessageA(dw, WM_COMMAND, MAKEWPARAM(100, CBN_SELCHANGE), reinterpret_cast<LPARAM>(lw));
  }
  // Native indexes start at 0 and items at 1, so index 2 is reported as item 3. The first
  // selection has no old item to turn off and gives only one entry.
  EXPECT_EQ(events, (std::vector<std::string>{"one 1 1", "one 1 0", "three 3 1"}));
  EXPECT_STREQ(zopAttribGetLocal(list, "LISTSEL_ZOPWIN"), "3");
}

TEST_F(DialogTest, DroppedFilesCountDownAndAnAnswerStopsThem) {
  ZopSetFunction("drop", cb(recordDrop));
  Zhandle* dialog = ZopDialog(nullptr);
  ZopSetAttributes(dialog, "RASTERSIZE=100x100, DROPFILES_CB=drop");
  HWND w = nativeDialog(dialog);
  DragAcceptFiles(w, TRUE);
  show(dialog);
  POINT p = centreOf(w);
  ASSERT_TRUE(plat_test_drop_files(p.x, p.y, {"a.txt", "b.txt", "c.txt"}));
  ZopFlush();
  // The number counts the files still to come: 2, 1 and 0 for three files.
  EXPECT_EQ(events, (std::vector<std::string>{"a.txt 2", "b.txt 1", "c.txt 0"}));
  events.clear();
  // The first file already brings events to one entry, so its answer is ZOP_IGNORE and the other
  // two are not reported.
  stopAfter = 1;
  ASSERT_TRUE(plat_test_drop_files(p.x, p.y, {"a.txt", "b.txt", "c.txt"}));
  ZopFlush();
  EXPECT_EQ(events, (std::vector<std::string>{"a.txt 2"}));
}

TEST_F(DialogTest, MenuCommandsReachTheItemWithItsCheckState) {
  Zhandle* item = named(ZopItem("Open", "state"), "open");
  Zhandle* menu = ZopMenu(item, nullptr);
  Zhandle* dialog = ZopDialog(nullptr);
  HWND w = nativeDialog(dialog);
  show(dialog);
  HMENU native = CreatePopupMenu();
  zopwinMenuIdAssign(menu);  // a menu takes its id before its items
  int id = zopwinMenuIdAssign(item);
  // Ids up to 10 are not given to menu items; the lookup of 5 below finds nothing.
  ASSERT_GT(id, 10);
  AppendMenuA(native, MF_STRING | MF_CHECKED, static_cast<UINT_PTR>(id), "Open");
  // The dispatch reads the check mark from this native menu, so the item must know it before the
  // command is sent.
  zopSetNativeHandle(item, native);
  SendMessageA(w, WM_COMMAND, MAKEWPARAM(id, 0), 0);
  CheckMenuItem(native, static_cast<UINT>(id), MF_BYCOMMAND | MF_UNCHECKED);
  SendMessageA(w, WM_COMMAND, MAKEWPARAM(id, 0), 0);
  // The callback gets the check mark as it stands when the command arrives: 1 while checked, 0
  // after CheckMenuItem clears it.
  EXPECT_EQ(events, (std::vector<std::string>{"open 1", "open 0"}));
  // Cleared before the menu is destroyed, so that the item does not keep a dead handle.
  zopSetNativeHandle(item, nullptr);
  DestroyMenu(native);
  zopwinMenuIdFree(id);
  EXPECT_EQ(zopwinMenuItemFromId(id), nullptr);
  EXPECT_EQ(zopwinMenuItemFromId(5), nullptr);
}

TEST_F(DialogTest, TrayNotificationsGiveButtonPressAndDouble) {
  ZopSetFunction("tray", cb(recordTray));
  Zhandle* dialog = ZopDialog(nullptr);
  ZopSetAttribute(dialog, "TRAYCLICK_CB", "tray");
  HWND w = nativeDialog(dialog);
  // The mouse message travels in lParam. Five are sent but four entries are expected, because a
  // plain move is not reported. The double click gives pressed 0 and double 1.
  for (UINT m : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDBLCLK, WM_MBUTTONDOWN, WM_MOUSEMOVE})
    SendMessageA(w, WM_USER + 102, 0, m);
  EXPECT_EQ(events, (std::vector<std::string>{"110", "100", "301", "210"}));
}

TEST_F(DialogTest, DestroyingTheLastVisibleDialogEndsTheMainLoop) {
  Zhandle* dialog = ZopDialog(nullptr);
  ZopSetAttribute(dialog, "RASTERSIZE", "50x50");
  HWND w = nativeDialog(dialog);
  show(dialog);
  // The script runs once the loop is going. Hiding the dialog takes it out of the visible count,
  // and the window is destroyed while the loop is still active.
  plat_test_script([w, dialog] {
    ZopHide(dialog);
    DestroyWindow(w);
  });
  EXPECT_EQ(ZopMainLoop(), 0);
  // The window was destroyed behind the element's back, so the element must forget its handle.
  zopSetNativeHandle(dialog, nullptr);
}

}  // namespace

namespace {

// Mapped from elements: the controls ask the dialog for their colours.
TEST_F(DialogTest, ControlsPaintWithTheColoursTheDialogAnswers) {
  Zhandle* text = ZopText(nullptr);
  // The inner quotes keep each colour together as one value within the attribute list.
  ZopSetAttributes(text, "BGCOLOR=\"255 0 0\", FGCOLOR=\"0 0 255\", RASTERSIZE=80x30");
  Zhandle* plain = ZopText(nullptr);
  ZopSetAttribute(plain, "RASTERSIZE", "80x30");
  Zhandle* dialog = ZopDialog(ZopVbox(text, plain, nullptr));
  ASSERT_EQ(ZopShowXY(dialog, 0, 0), 0);
  HWND dw = hwnd(dialog);
  HDC dc = GetDC(hwnd(text));
  // Sets the colours on the device context and returns the brush for the background, so the
  // colours are read back from dc before it is released.
  HBRUSH brush = zopwinControlColors(dw, hwnd(text), dc);
  EXPECT_EQ(GetBkColor(dc), RGB(255, 0, 0));
  EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 255));
  ReleaseDC(hwnd(text), dc);
  ASSERT_NE(brush, nullptr);
  // Without a control there are no colours to answer, and the result is a null brush.
  EXPECT_EQ(zopwinControlColors(dw, nullptr, nullptr), nullptr);
  PlatPixels px = plat_test_window_pixels(hwnd(text));
  ASSERT_GT(px.width, 10);
  // Sampled near the right edge at half height, inside the border. The texts are empty, so only
  // background can be there.
  EXPECT_EQ(px.at(px.width - 5, px.height / 2), RGB(255, 0, 0));
  PlatPixels plainPx = plat_test_window_pixels(hwnd(plain));
  EXPECT_EQ(plainPx.at(plainPx.width - 5, plainPx.height / 2), GetSysColor(COLOR_WINDOW));
}

}  // namespace

namespace {

// Clicks the middle of a list box item.
void clickItem(HWND list, int index) {
  RECT r;
  ASSERT_NE(SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(index),
                         reinterpret_cast<LPARAM>(&r)),
            LB_ERR);
  POINT p = plat_test_client_to_screen(list, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  plat_test_click(p.x, p.y);
  ZopFlush();
}

TEST_F(DialogTest, ClickedListItemsReportTheirSelectionChanges) {
  struct Case {
    const char* multiple;
    std::vector<int> clicks;
    std::vector<std::string> want;
  };
  // With a single selection, the third click reports three going off before one comes on. With
  // MULTIPLE=YES the same click reports one first, because changes follow item order and not off
  // before on.
  const Case cases[] = {
      {"NO", {0, 2, 0}, {"one 1 1", "one 1 0", "three 3 1", "three 3 0", "one 1 1"}},
      // A plain click selects only the clicked item; changes come in item order.
      {"YES", {0, 2, 0}, {"one 1 1", "one 1 0", "three 3 1", "one 1 1", "three 3 0"}},
  };
  ZopSetFunction("item", cb(recordListItem));
  for (const Case& c : cases) {
    events.clear();
    Zhandle* list = ZopList("item");
    ZopSetAttributes(list, "1=one, 2=two, 3=three, RASTERSIZE=100x80");
    ZopSetAttribute(list, "MULTIPLE", c.multiple);
    Zhandle* dialog = ZopDialog(list);
    ASSERT_EQ(ZopShowXY(dialog, 0, 0), 0);
    for (int index : c.clicks) clickItem(hwnd(list), index);
    EXPECT_EQ(events, c.want) << "MULTIPLE=" << c.multiple;
    // Both rounds show their dialog at the same place, so the earlier one must not be left under
    // the next clicks.
    ZopHide(dialog);
  }
}

}  // namespace

namespace {

TEST_F(DialogTest, LeavingATextWithAnIncompleteMaskReportsIt) {
  // MASK_CB and KILLFOCUS_CB share recordState. In the results "digits 1" comes from the mask and
  // "digits 0" from the lost focus.
  ZopSetFunction("mask", cb(recordState));
  Zhandle* text = named(ZopText(nullptr), "digits");
  ZopSetAttributes(text, "MASK_CB=mask, KILLFOCUS_CB=state");
  Zhandle* other = ZopText(nullptr);
  Zhandle* dialog = ZopDialog(ZopVbox(text, other, nullptr));
  ASSERT_EQ(ZopShowXY(dialog, 0, 0), 0);

  struct Case {
    const char* value;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"12", {"digits 1", "digits 0"}},  // incomplete: MASK_CB, then KILLFOCUS_CB
      {"123", {"digits 0"}},
  };
  for (const Case& c : cases) {
    // The value is set before the mask because the mask is matched against the value present at
    // that time. "12" leaves the third digit open, "123" completes it.
    ZopSetAttribute(text, "VALUE", c.value);
    ZopSetAttribute(text, "MASK", "\\(3-3)#");  // three digits, matched against the value
    ASSERT_NE(zopAttribGetLocal(text, "__ZOPWIN_TXTINFO__"), nullptr);
    ZopSetFocus(text);
    // Drops what gaining the focus recorded, so only leaving the text is compared.
    events.clear();
    ZopSetFocus(other);
    ZopFlush();
    EXPECT_EQ(events, c.want) << c.value;
  }
}

}  // namespace

namespace {

int countColour(const PlatPixels& px, COLORREF colour) {
  int n = 0;
  // Only exact matches count, so pixels blended at the edges of letters are left out.
  for (COLORREF c : px.px) n += c == colour;
  return n;
}

TEST_F(DialogTest, OwnerDrawnButtonsPaintTheirFaceTitleAndEdge) {
  Zhandle* green = ZopButton("Go", nullptr);
  ZopSetAttributes(green, "BGCOLOR=\"0 255 0\", FGCOLOR=\"255 0 0\", RASTERSIZE=60x24");
  Zhandle* plain = ZopButton("", nullptr);
  ZopSetAttribute(plain, "RASTERSIZE", "60x24");
  Zhandle* dialog = ZopDialog(ZopVbox(green, plain, nullptr));
  ASSERT_EQ(ZopShowXY(dialog, 0, 0), 0);
  ASSERT_TRUE(GetWindowLongA(hwnd(green), GWL_STYLE) & BS_OWNERDRAW);
  PlatPixels px = plat_test_window_pixels(hwnd(green));
  ASSERT_EQ(px.width, 60);
  EXPECT_EQ(px.at(4, 4), RGB(0, 255, 0));          // face
  EXPECT_NE(px.at(0, 0), RGB(0, 255, 0));          // edge
  // The exact number of title pixels depends on the font, so only a low bound is checked.
  EXPECT_GT(countColour(px, RGB(255, 0, 0)), 10);  // the title in FGCOLOR
  PlatPixels empty = plat_test_window_pixels(hwnd(plain));
  // (30, 12) is the centre of the 60x24 button. Its title is empty, so no text can cover the face
  // there.
  EXPECT_EQ(empty.at(30, 12), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(countColour(empty, RGB(255, 0, 0)), 0);
}

}  // namespace

namespace {

// The "get" prefix sets these entries apart from the name and number that recordState writes for
// KILLFOCUS_CB.
int recordGet(Zhandle* e) {
  events.push_back(std::string("get ") + ZopGetName(e));
  return ZOP_DEFAULT;
}

TEST_F(DialogTest, FocusCallbacksFollowTheFocusAndTheDialogRemembersIt) {
  ZopSetFunction("get", recordGet);
  Zhandle* first = named(ZopButton("1", nullptr), "first");
  Zhandle* second = named(ZopButton("2", nullptr), "second");
  Zhandle* dialog = named(ZopDialog(ZopVbox(first, second, nullptr)), "dialog");
  // The callbacks are set on the dialog but report its buttons, since the children inherit them.
  ZopSetAttributes(dialog, "GETFOCUS_CB=get, KILLFOCUS_CB=state");
  ASSERT_EQ(ZopShowXY(dialog, 0, 0), 0);
  ZopSetFocus(first);
  ZopFlush();
  events.clear();
  ZopSetFocus(second);
  ZopFlush();
  // The element losing the focus is reported before the one gaining it.
  EXPECT_EQ(events, (std::vector<std::string>{"first 0", "get second"}));
  // The attribute holds the element pointer itself, not a string, hence the cast.
  EXPECT_EQ(reinterpret_cast<Zhandle*>(zopAttribGetLocal(dialog, "LASTFOCUS_ZOPWIN")), second);
  // Focus given to the dialog window goes back to the element that had it last.
  SetFocus(hwnd(dialog));
  ZopFlush();
  EXPECT_EQ(ZopGetFocus(), second);
}

}  // namespace

namespace {

TEST_F(DialogTest, MenuBarOpensItsSubmenuAndDispatchesTheChosenItem) {
  ZopSetFunction("get", recordGet);
  Zhandle* open = named(ZopItem("Open", "state"), "open");
  Zhandle* file = named(ZopSubmenu("File", ZopMenu(open, nullptr)), "file");
  ZopSetAttributes(file, "OPEN_CB=get, KEY=F");
  // The dialog finds the menu only through this name, in MENU=bar.
  Zhandle* bar = named(ZopMenu(file, nullptr), "bar");
  Zhandle* dialog = ZopDialog(ZopCanvas(nullptr));
  ZopSetAttributes(dialog, "MENU=bar, RASTERSIZE=100x60");
  ASSERT_EQ(ZopShowXY(dialog, 0, 0), 0);
  ASSERT_NE(GetMenu(hwnd(dialog)), nullptr);
  ASSERT_GT(open->id, 10);
  // The choice is prepared beforehand, because an open menu runs its own loop and must find the
  // answer waiting.
  plat_test_choose_menu_item(static_cast<UINT>(open->id));
  // The lower-case 'f' has to match KEY=F. OPEN_CB then runs before the chosen item's action,
  // which gets 0 because the item is not checked.
  PostMessageA(hwnd(dialog), WM_SYSCOMMAND, SC_KEYMENU, 'f');
  ZopFlush();
  EXPECT_EQ(events, (std::vector<std::string>{"get file", "open 0"}));
  (void)bar;
}

}  // namespace
