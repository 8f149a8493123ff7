// The loop: steps, the main loop, LOCKLOOP and the idle function, showing and hiding, SHOW_CB,
// placement, modal popups and the modal stack.
#include "win_fixture.h"

namespace {

// Run counter and threshold for countingClose: with closeAfter at 3, runs one and two return
// ZOP_DEFAULT and the third returns ZOP_CLOSE. A test that uses the callback must set closeAfter,
// because at 0 the first run already closes.
int calls = 0;
int closeAfter = 0;
int countingClose(Zhandle*) { return ++calls >= closeAfter ? ZOP_CLOSE : ZOP_DEFAULT; }
int answerClose(Zhandle*) { return ZOP_CLOSE; }
// The state showCloses was last called with; -99 means the callback has not run in this test.
int lastShowState = -99;
int showCloses(Zhandle*, int state) {
  lastShowState = state;
  return ZOP_CLOSE;
}

class LoopTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    // These variables outlive a single test, so they are reset before each one. The popup
    // variables further down are not reset here; the tests that use them assign the elements
    // themselves.
    calls = 0;
    closeAfter = 0;
    lastShowState = -99;
  }
  // A dialog with a window and one push button; laid out at 160 x 90.
  Zhandle* dialogWithButton(Zhandle** buttonOut, const char* action) {
    Zhandle* button = ZopButton("ok", action);
    Zhandle* dialog = ZopDialog(button);
    ZopSetAttribute(dialog, "RASTERSIZE", "160x90");
    // The windows come from the fixture's helpers, the dialog's before its button's. The layout is
    // then computed on the elements before it is applied to those windows.
    nativeDialog(dialog);
    nativeControl(button, "BUTTON", BS_PUSHBUTTON, 100);
    zopLayoutCompute(dialog);
    zopwinApplyLayout(dialog);
    if (buttonOut) *buttonOut = button;
    return dialog;
  }
};

TEST_F(LoopTest, MainLoopWithNothingShownReturnsAtOnce) {
  EXPECT_EQ(ZopMainLoop(), 0);
  // With no dialog visible and LOCKLOOP unset, a single step answers ZOP_CLOSE, the same answer a
  // callback gives to end a loop.
  EXPECT_EQ(ZopLoopStep(), ZOP_CLOSE);
  EXPECT_EQ(zopwinInMainLoop(), 0);
}

TEST_F(LoopTest, LockloopWaitsForWhatArrivesUntilReleased) {
  // LOCKLOOP turns the step's answer with no dialog visible from ZOP_CLOSE into ZOP_DEFAULT, so a
  // loop keeps going.
  ZopSetGlobal("LOCKLOOP", "YES");
  EXPECT_EQ(ZopLoopStep(), ZOP_DEFAULT);
  EXPECT_EQ(ZopFlush(), ZOPWIN_STEP_NONE);  // a flush comes back instead of polling on
  // Captured by reference and written while ZopMainLoop runs below; it stays -1 if the script is
  // never reached.
  int depth = -1;
  plat_test_script([&depth] {
    depth = plat_test_loop_depth();
    ZopSetGlobal("LOCKLOOP", "NO");
    // WM_NULL carries no work. It gives the waiting loop a message to come back with, after which
    // it can find LOCKLOOP switched off.
    PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
  });
  EXPECT_EQ(ZopMainLoop(), 0);
  EXPECT_EQ(depth, 1);  // the action came while the loop waited, not from a poll
  EXPECT_EQ(plat_test_pending_actions(), 0u);
}

TEST_F(LoopTest, LockloopWithNothingShownRunsTheIdleFunction) {
  ZopSetGlobal("LOCKLOOP", "YES");
  // The idle function runs even though no dialog is visible, and its third run returns ZOP_CLOSE,
  // which ends the loop although LOCKLOOP is still YES.
  closeAfter = 3;
  ZopSetFunction("zop-idle", countingClose);
  EXPECT_EQ(ZopMainLoop(), 0);
  EXPECT_EQ(calls, 3);
  // The idle function is registered under a global name and belongs to no dialog, so the test
  // takes it out itself.
  ZopSetFunction("zop-idle", nullptr);
}

TEST_F(LoopTest, StepsDispatchPostedMessagesAndFlushDrainsThem) {
  Zhandle* dialog = dialogWithButton(nullptr, nullptr);
  ASSERT_EQ(ZopShowXY(dialog, 10, 10), 0);
  // Three messages are queued so that one step followed by a flush has several to work through;
  // the peek below then has to find none left.
  for (int i = 0; i < 3; ++i) PostMessageA(hwnd(dialog), WM_NULL, 0, 0);
  EXPECT_EQ(ZopLoopStep(), ZOP_DEFAULT);
  EXPECT_EQ(ZopFlush(), ZOPWIN_STEP_NONE);
  MSG m;
  // A null window makes the peek cover each window of this thread as well as messages posted to
  // the thread itself. PM_NOREMOVE leaves the queue as it was.
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(LoopTest, ShowCountsADialogOnceAndHideUncountsIt) {
  Zhandle* dialog = dialogWithButton(nullptr, nullptr);
  EXPECT_EQ(ZopShowXY(dialog, 10, 20), 0);
  // Showing a dialog that is already up succeeds again but must not raise the count, or a single
  // ZopHide could no longer bring it back to 0 and end the loop.
  EXPECT_EQ(ZopShowXY(dialog, 10, 20), 0);
  EXPECT_EQ(zopwinGetVisibleCount(), 1);
  EXPECT_TRUE(IsWindowVisible(hwnd(dialog)));
  RECT r;
  GetWindowRect(hwnd(dialog), &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  // GetWindowRect measures the outer window, so the 160 of RASTERSIZE grows by the width of the
  // decoration.
  EXPECT_EQ(r.right - r.left, 160 + zopwinDecorationWidth(dialog));
  EXPECT_EQ(ZopHide(dialog), 0);
  EXPECT_FALSE(IsWindowVisible(hwnd(dialog)));
  EXPECT_EQ(zopwinGetVisibleCount(), 0);
  // Hiding a hidden dialog also returns 0, and the count stays at 0 instead of going negative.
  EXPECT_EQ(ZopHide(dialog), 0);
  EXPECT_EQ(zopwinGetVisibleCount(), 0);
  EXPECT_EQ(ZopLoopStep(), ZOP_CLOSE);
  EXPECT_EQ(ZopShowXY(nullptr, 0, 0), 1);
  EXPECT_EQ(ZopHide(nullptr), 1);
  EXPECT_EQ(ZopHide(ZopDialog(nullptr)), 1);  // not mapped
}

TEST_F(LoopTest, RightBottomPutsTheCornerAtTheScreenCorner) {
  Zhandle* dialog = dialogWithButton(nullptr, nullptr);
  ZopShowXY(dialog, ZOP_RIGHT, ZOP_BOTTOM);
  RECT r;
  GetWindowRect(hwnd(dialog), &r);
  // The test screen is 1024 x 768. The right and bottom edges are checked, not the origin, so the
  // result does not depend on the size of the decoration.
  EXPECT_EQ(r.right, 1024);
  EXPECT_EQ(r.bottom, 768);
}

TEST_F(LoopTest, PlacementCodes) {
  struct Case {
    int x, y, wantX, wantY;
  };
  SetCursorPos(33, 44);
  // The odd size 101 x 51 shows the rounding: (1024 - 101) / 2 is 461 and (768 - 51) / 2 is 358,
  // both rounded down. ZOP_ANYWHERE centres like ZOP_CENTER, ZOP_MOUSEPOS takes the cursor
  // position set above, and plain coordinates pass through unchanged, even the negative -9.
  const Case cases[] = {
      {ZOP_CENTER, ZOP_CENTER, (1024 - 101) / 2, (768 - 51) / 2},
      {ZOP_ANYWHERE, ZOP_TOP, (1024 - 101) / 2, 0},
      {ZOP_LEFT, ZOP_BOTTOM, 0, 768 - 51},
      {ZOP_MOUSEPOS, ZOP_MOUSEPOS, 33, 44},
      {7, -9, 7, -9},
  };
  for (const Case& c : cases) {
    // zopwinPlaceDialog reads the codes from these variables and writes the pixel positions back
    // into them, so it works on copies of the constant case.
    int x = c.x, y = c.y;
    zopwinPlaceDialog(&x, &y, 101, 51);
    EXPECT_EQ(x, c.wantX);
    EXPECT_EQ(y, c.wantY);
  }
}

TEST_F(LoopTest, ShowCallbackCanCancelTheShow) {
  Zhandle* dialog = dialogWithButton(nullptr, nullptr);
  // ZopSetFunction takes the one-argument callback type, while a SHOW_CB also receives the state.
  // The function is therefore stored under a cast and has to be called through its real
  // two-argument type.
  ZopSetFunction("show_cb", reinterpret_cast<Zcallback>(reinterpret_cast<void (*)()>(showCloses)));
  ZopSetAttribute(dialog, "SHOW_CB", "show_cb");
  EXPECT_EQ(ZopShowXY(dialog, 0, 0), 1);
  // The callback did run, with ZOP_SHOW; its ZOP_CLOSE is what makes ZopShowXY return 1 and leaves
  // the dialog hidden and uncounted.
  EXPECT_EQ(lastShowState, ZOP_SHOW);
  EXPECT_FALSE(IsWindowVisible(hwnd(dialog)));
  EXPECT_EQ(zopwinGetVisibleCount(), 0);
}

TEST_F(LoopTest, MaximizedPlacementHoldsOnce) {
  Zhandle* dialog = dialogWithButton(nullptr, nullptr);
  ZopSetAttribute(dialog, "PLACEMENT", "MAXIMIZED");
  ZopShowXY(dialog, 0, 0);
  EXPECT_TRUE(IsZoomed(hwnd(dialog)));
  // Showing the dialog uses the placement up: the attribute reads NORMAL afterwards, so it does
  // not ask for a maximized window again at the next show.
  EXPECT_STREQ(ZopGetAttribute(dialog, "PLACEMENT"), "NORMAL");
}

TEST_F(LoopTest, ClickActionClosingEndsTheMainLoopWithAnotherDialogVisible) {
  ZopSetFunction("close", answerClose);
  Zhandle* button = nullptr;
  Zhandle* first = dialogWithButton(&button, "close");
  Zhandle* second = dialogWithButton(nullptr, nullptr);
  ZopShowXY(second, 400, 400);
  ZopShowXY(first, 10, 10);
  // The point is taken after ZopShowXY, once the button has its final place on the screen, and is
  // copied into the script.
  POINT p = centreOf(hwnd(button));
  plat_test_script([p] { plat_test_click(p.x, p.y); });
  EXPECT_EQ(ZopMainLoop(), 0);
  EXPECT_FALSE(IsWindowVisible(hwnd(first)));
  EXPECT_TRUE(IsWindowVisible(hwnd(second)));
  // One dialog is still counted here, so it was the action's ZOP_CLOSE that ended the loop and not
  // a count of 0. Only the dialog holding the clicked button was hidden.
  EXPECT_EQ(zopwinGetVisibleCount(), 1);
}

TEST_F(LoopTest, ALoopAfterTheLastDialogClosedItselfReturnsAtOnce) {
  ZopSetFunction("close", answerClose);
  Zhandle* button = nullptr;
  Zhandle* dialog = dialogWithButton(&button, "close");
  ZopShowXY(dialog, 10, 10);
  POINT p = centreOf(hwnd(button));
  plat_test_script([p] { plat_test_click(p.x, p.y); });
  EXPECT_EQ(ZopMainLoop(), 0);
  EXPECT_EQ(zopwinGetVisibleCount(), 0);
  // The script is used up by now, so a loop that waited here would find nothing to answer it.
  EXPECT_EQ(ZopMainLoop(), 0);  // nothing visible: no wait
}

TEST_F(LoopTest, IdleFunctionRunsWhileNothingArrivesAndCanEndTheLoop) {
  Zhandle* dialog = dialogWithButton(nullptr, nullptr);
  ZopShowXY(dialog, 0, 0);
  // The dialog stays visible and no message is scripted, so the loop can end only through the
  // fifth idle run.
  closeAfter = 5;
  ZopSetFunction("zop-idle", countingClose);
  EXPECT_EQ(ZopMainLoop(), 0);
  EXPECT_EQ(calls, 5);
  ZopSetFunction("zop-idle", nullptr);
}

// openPopup is registered as a plain function and cannot capture anything, so it receives its
// elements and hands back its results through these variables. The results start at values the
// test rejects, such as -1 where 0 is expected.
int popupResult = -1;
bool firstDisabledDuringPopup = false;
Zhandle* popupDialogElement = nullptr;
Zhandle* mainDialogElement = nullptr;
Zhandle* popupButtonElement = nullptr;
bool mainEnabledAfterPopup = false;
// Starts at -99 because -1 is a real answer: the level when no modal dialog is open.
int modalLevelAfterPopup = -99;

// Runs as a button's action inside the main loop. The script has to be queued before ZopPopup,
// which returns only once the popup has ended.
int openPopup(Zhandle*) {
  plat_test_script([] {
    // Sampled while the popup is open, since the main dialog is enabled again by the time ZopPopup
    // returns.
    firstDisabledDuringPopup = !IsWindowEnabled(static_cast<HWND>(mainDialogElement->nativeHandle));
    POINT p = centreOf(static_cast<HWND>(popupButtonElement->nativeHandle));
    plat_test_click(p.x, p.y);
  });
  popupResult = ZopPopup(popupDialogElement, ZOP_CENTER, ZOP_CENTER);
  mainEnabledAfterPopup = IsWindowEnabled(static_cast<HWND>(mainDialogElement->nativeHandle));
  modalLevelAfterPopup = zopwinModalLevel();
  return ZOP_CLOSE;
}

TEST_F(LoopTest, ClosingInsideAPopupEndsOnlyThePopup) {
  ZopSetFunction("open", openPopup);
  ZopSetFunction("close", answerClose);
  Zhandle* opener = nullptr;
  mainDialogElement = dialogWithButton(&opener, "open");
  popupDialogElement = dialogWithButton(&popupButtonElement, "close");
  // Only the main dialog is shown here. The first click runs openPopup, whose script clicks the
  // popup's button; answerClose then ends ZopPopup with 0, and only after that does openPopup's
  // own ZOP_CLOSE end the main loop.
  ZopShowXY(mainDialogElement, 0, 0);
  POINT p = centreOf(hwnd(opener));
  plat_test_script([p] { plat_test_click(p.x, p.y); });
  // The opener's action closes the main loop once its popup has returned.
  EXPECT_EQ(ZopMainLoop(), 0);
  EXPECT_EQ(popupResult, 0);
  EXPECT_TRUE(firstDisabledDuringPopup);
  EXPECT_TRUE(mainEnabledAfterPopup);
  EXPECT_EQ(modalLevelAfterPopup, -1);
  EXPECT_FALSE(IsWindowVisible(hwnd(popupDialogElement)));
  EXPECT_EQ(zopwinModalActive(), 0);
  EXPECT_EQ(zopwinModalLevel(), -1);
}

// Results of openUnansweredPopup, again started at values the test rejects: the popup counts as
// visible and the main dialog as disabled until measured.
int givenUpPopupResult = -99;
int givenUpLevel = -99;
bool givenUpPopupVisible = true;
bool givenUpMainEnabled = false;
int givenUpCount = -99;

int openUnansweredPopup(Zhandle*) {
  givenUpPopupResult = ZopPopup(popupDialogElement, ZOP_CENTER, ZOP_CENTER);  // nothing scripted
  // Everything is measured before this action returns, because its ZOP_CLOSE then ends the main
  // loop and hides the main dialog too.
  givenUpLevel = zopwinModalLevel();
  givenUpPopupVisible = IsWindowVisible(static_cast<HWND>(popupDialogElement->nativeHandle));
  givenUpMainEnabled = IsWindowEnabled(static_cast<HWND>(mainDialogElement->nativeHandle));
  givenUpCount = zopwinGetVisibleCount();
  return ZOP_CLOSE;
}

// A wait that nothing can answer ends with a WM_QUIT the toolkit did not post; the popup then
// ends as if its dialog had been closed.
TEST_F(LoopTest, APopupWhoseWaitIsGivenUpEndsAsIfClosed) {
  ZopSetFunction("open", openUnansweredPopup);
  Zhandle* opener = nullptr;
  mainDialogElement = dialogWithButton(&opener, "open");
  popupDialogElement = dialogWithButton(nullptr, nullptr);
  ZopShowXY(mainDialogElement, 0, 0);
  POINT p = centreOf(hwnd(opener));
  plat_test_script([p] { plat_test_click(p.x, p.y); });
  EXPECT_EQ(ZopMainLoop(), 0);
  EXPECT_EQ(failures.size(), 1u);  // one wait, reported once
  // The failure was expected; clearing the list lets the second half of the test count from zero
  // again.
  failures.clear();
  EXPECT_EQ(givenUpPopupResult, 0);
  EXPECT_EQ(givenUpLevel, -1);
  EXPECT_FALSE(givenUpPopupVisible);
  EXPECT_TRUE(givenUpMainEnabled);
  EXPECT_EQ(givenUpCount, 1);  // the main dialog is still up, the popup no longer counts
  EXPECT_EQ(zopwinModalActive(), 0);

  // Outside any loop: a script's own loop of steps ends once the popup is given up.
  EXPECT_EQ(ZopPopup(popupDialogElement, 0, 0), 0);
  EXPECT_EQ(failures.size(), 1u);
  failures.clear();
  EXPECT_EQ(zopwinModalLevel(), -1);
  // Both dialogs are down: the main one was closed by its button's action and the popup by the
  // wait that was given up. The next step therefore answers ZOP_CLOSE.
  EXPECT_EQ(zopwinGetVisibleCount(), 0);
  EXPECT_EQ(ZopLoopStep(), ZOP_CLOSE);
}

TEST_F(LoopTest, AMainLoopWhoseWaitIsGivenUpHidesItsDialogs) {
  Zhandle* first = dialogWithButton(nullptr, nullptr);
  Zhandle* second = dialogWithButton(nullptr, nullptr);
  ZopShowXY(first, 0, 0);
  ZopShowXY(second, 300, 300);
  // Neither a script nor an idle function is set, so the wait is given up. Both dialogs must be
  // hidden then, because one left in the count would make the second ZopMainLoop wait again.
  EXPECT_EQ(ZopMainLoop(), 0);
  EXPECT_EQ(failures.size(), 1u);
  failures.clear();
  EXPECT_FALSE(IsWindowVisible(hwnd(first)));
  EXPECT_FALSE(IsWindowVisible(hwnd(second)));
  EXPECT_EQ(zopwinGetVisibleCount(), 0);
  EXPECT_EQ(ZopMainLoop(), 0);  // no second wait for the same dialogs
  EXPECT_TRUE(failures.empty());
}

TEST_F(LoopTest, ModalStackHoldsSixteenLevelsAndStaysBalanced) {
  Zhandle* shown = dialogWithButton(nullptr, nullptr);
  ZopShowXY(shown, 0, 0);
  std::vector<Zhandle*> dialogs;
  for (int i = 0; i < 17; ++i) dialogs.push_back(dialogWithButton(nullptr, nullptr));
  for (int i = 0; i < 17; ++i) {
    zopwinModalPush(dialogs[i]);
    // The levels run from 0 to 15. Push 16 (i = 15) reaches 15, and push 17 (i = 16) leaves the
    // level there.
    EXPECT_EQ(zopwinModalLevel(), i < 16 ? i : 15);
  }
  EXPECT_FALSE(IsWindowEnabled(hwnd(shown)));
  // Pushing dialogs[15] disabled the dialog below it. The 17th push did not do the same to
  // dialogs[15], which stays the usable top.
  EXPECT_FALSE(IsWindowEnabled(hwnd(dialogs[14])));
  EXPECT_TRUE(IsWindowEnabled(hwnd(dialogs[15])));
  zopwinModalPop();  // the 17th ends: the 16th level stays
  EXPECT_EQ(zopwinModalLevel(), 15);
  // This pop ends dialogs[15] and makes dialogs[14] usable again.
  zopwinModalPop();
  EXPECT_EQ(zopwinModalLevel(), 14);
  EXPECT_TRUE(IsWindowEnabled(hwnd(dialogs[14])));
  // Fifteen more pops go from level 14 down to -1, which makes 17 pops for 17 pushes. Pushes
  // beyond the sixteenth must be counted too, or callers that pair each push with a pop would end
  // lower levels early.
  for (int i = 0; i < 15; ++i) zopwinModalPop();
  EXPECT_EQ(zopwinModalLevel(), -1);
  EXPECT_EQ(zopwinModalActive(), 0);
  EXPECT_TRUE(IsWindowEnabled(hwnd(shown)));
  zopwinModalPop();  // one too many does nothing
  EXPECT_EQ(zopwinModalLevel(), -1);
}

TEST_F(LoopTest, ADestroyedShownDialogIsLeftAloneByLaterPopups) {
  Zhandle* gone = dialogWithButton(nullptr, nullptr);
  ZopShowXY(gone, 0, 0);
  zopAttribSet(gone, "NOT_WM_DESTROY", "YES");
  // The dialog is destroyed while still shown. The push and pop below disable and enable the shown
  // dialogs, so they must no longer reach this element.
  ZopDestroy(gone);
  Zhandle* kept = dialogWithButton(nullptr, nullptr);
  ZopShowXY(kept, 0, 0);
  Zhandle* modal = dialogWithButton(nullptr, nullptr);
  zopwinModalPush(modal);
  EXPECT_FALSE(IsWindowEnabled(hwnd(kept)));
  zopwinModalPop();
  EXPECT_TRUE(IsWindowEnabled(hwnd(kept)));
}

TEST_F(LoopTest, PopupOfADialogWithoutWindowFailsWithoutWaiting) {
  Zhandle* dialog = ZopDialog(ZopButton("x", nullptr));
  // A child dialog of a window that no longer exists cannot be created.
  HWND gone = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                              nullptr);
  DestroyWindow(gone);
  ZopSetAttribute(dialog, "CONTROL", "YES");
  // The handle value is kept after DestroyWindow, so creating a child of it fails and the dialog
  // gets no window.
  ZopSetAttribute(dialog, "NATIVEPARENT", gone);
  EXPECT_EQ(ZopPopup(dialog, 0, 0), 1);
  // The failed popup leaves no modal level behind, which would otherwise keep other dialogs
  // disabled with no popup to end.
  EXPECT_EQ(zopwinModalLevel(), -1);
  EXPECT_EQ(ZopPopup(nullptr, 0, 0), 1);
}

TEST_F(LoopTest, FocusMovesBetweenElements) {
  Zhandle* button = nullptr;
  Zhandle* dialog = dialogWithButton(&button, nullptr);
  ZopShowXY(dialog, 0, 0);
  ZopSetFocus(button);
  EXPECT_EQ(ZopGetFocus(), button);
  // ZopSetFocus returns the element that had the focus before the call, here the button; passing
  // null leaves no element focused.
  EXPECT_EQ(ZopSetFocus(nullptr), button);
  EXPECT_EQ(ZopGetFocus(), nullptr);
}

}  // namespace

namespace {

std::vector<std::string> menuEvents;
int recordItem(Zhandle* item, int state) {
  // Records the handle name given with ZopSetHandle and not the title, hence "checked" in lower
  // case for the item titled "Checked".
  menuEvents.push_back(std::string(ZopGetName(item)) + " " + std::to_string(state));
  return ZOP_CLOSE;  // ignored for popup menus
}

TEST_F(LoopTest, PopupMenuCallsTheChosenItemWithItsCheckState) {
  menuEvents.clear();
  ZopSetFunction("item", reinterpret_cast<Zcallback>(reinterpret_cast<void (*)()>(recordItem)));
  Zhandle* checked = ZopItem("Checked", "item");
  ZopSetAttribute(checked, "VALUE", "ON");
  Zhandle* plain = ZopItem("Plain", "item");
  ZopSetHandle("checked", checked);
  ZopSetHandle("plain", plain);
  Zhandle* menu = ZopMenu(checked, plain, nullptr);
  // The menu's owner is the window that last had a message in a toolkit procedure.
  Zhandle* dialog = dialogWithButton(nullptr, nullptr);
  ZopShowXY(dialog, 0, 0);
  ASSERT_EQ(zopwinLastWindow, hwnd(dialog));
  SetCursorPos(120, 130);
  // Ids go to the menu first, then to its entries in order.
  plat_test_choose_menu_item(11);
  // The menu itself takes id 10 when it is first built, so 11 is the checked item and 12 the plain
  // one.
  EXPECT_EQ(ZopPopup(menu, ZOP_MOUSEPOS, ZOP_MOUSEPOS), 0);
  plat_test_choose_menu_item(12);
  EXPECT_EQ(ZopPopup(menu, 5, 5), 0);
  EXPECT_EQ(ZopPopup(menu, 5, 5), 0);  // nothing chosen
  EXPECT_EQ(menuEvents, (std::vector<std::string>{"checked 1", "plain 0"}));
  ASSERT_EQ(plat_test_menu_log().size(), 3u);
  EXPECT_EQ(plat_test_menu_log()[0].chosen, 11u);
  EXPECT_EQ(plat_test_menu_log()[0].owner, hwnd(dialog));
  // A popup that ends without a choice is still logged, with 0 as the chosen id, and adds nothing
  // to menuEvents.
  EXPECT_EQ(plat_test_menu_log()[2].chosen, 0u);
  EXPECT_EQ(zopwinModalLevel(), -1);
}

// Callbacks that destroy what is being mapped or shown: the calls that ran them stop there.
int destroyDialog(Zhandle* e) {
  ZopDestroy(e);
  // The element is gone, yet the answer is the ordinary ZOP_DEFAULT, so the call that ran this
  // callback cannot learn of the destruction from the result.
  return ZOP_DEFAULT;
}
int destroyChildThenDialog(Zhandle* e) {
  // The child goes first, because e->firstChild can no longer be read once e has been destroyed.
  ZopDestroy(e->firstChild);
  ZopDestroy(e);
  return ZOP_DEFAULT;
}
int destroyOnShow(Zhandle* e, int) { return destroyDialog(e); }

TEST_F(LoopTest, CallbacksThatDestroyTheDialogEndTheMapOrShowThatRanThem) {
  ZopSetFunction("destroy", destroyDialog);
  ZopSetFunction("destroy_both", destroyChildThenDialog);
  ZopSetFunction("destroy_on_show",
                 reinterpret_cast<Zcallback>(reinterpret_cast<void (*)()>(destroyOnShow)));
  struct Case {
    const char* attribute;
    const char* function;
    int call;  // 0 map, 1 show, 2 popup
    const char* placement;
  } cases[] = {
      {"MAP_CB", "destroy", 0, nullptr},
      {"MAP_CB", "destroy_both", 0, nullptr},
      {"MAP_CB", "destroy", 1, nullptr},
      {"MAP_CB", "destroy_both", 1, nullptr},
      {"SHOW_CB", "destroy_on_show", 1, nullptr},
      {"SHOW_CB", "destroy_on_show", 1, "MINIMIZED"},  // called from the window's WM_SIZE
      {"MAP_CB", "destroy", 2, nullptr},
      {"SHOW_CB", "destroy_on_show", 2, nullptr},
  };
  for (const Case& c : cases) {
    // Each case needs a new dialog, since its callback destroys it. The box is the firstChild that
    // destroyChildThenDialog removes.
    Zhandle* dialog = ZopDialog(ZopVbox(ZopButton("ok", nullptr), nullptr));
    ZopSetAttribute(dialog, c.attribute, c.function);
    if (c.placement) ZopSetAttribute(dialog, "PLACEMENT", c.placement);
    int rc = c.call == 0 ? ZopMap(dialog) : c.call == 1 ? ZopShowXY(dialog, 10, 10)
                                                        : ZopPopup(dialog, 10, 10);
    // Map, show and popup all report 1 here, although the callbacks themselves returned
    // ZOP_DEFAULT.
    EXPECT_EQ(rc, 1) << c.attribute << " " << c.function << " " << c.call;
    // The pointer is stale by now: it is handed over for a lookup only and must not be
    // dereferenced in this test.
    EXPECT_FALSE(zopHandleIsAlive(dialog));
    EXPECT_EQ(zopwinGetVisibleCount(), 0);
    EXPECT_EQ(zopwinModalLevel(), -1);
  }
}

}  // namespace

