// Field navigation (next and previous focusable field, radios offering their selected toggle)
// and the native message box (owner, texts, key hook suspended while it is up).
#include "win_fixture.h"

namespace {

class FieldTest : public DriverTest {
 protected:
  // Returns the dialog so that showing can wrap its creation. ZopShowXY also creates the native
  // windows, which the navigation needs.
  static Zhandle* shown(Zhandle* dialog) {
    EXPECT_EQ(ZopShowXY(dialog, 10, 10), 0);
    return dialog;
  }
};

TEST_F(FieldTest, NextSkipsInactiveFieldsAndWrapsAround) {
  Zhandle* button = ZopButton("b", nullptr);
  Zhandle* text = ZopText(nullptr);
  ZopSetAttribute(text, "ACTIVE", "NO");
  Zhandle* label = ZopLabel("l");
  Zhandle* list = ZopList(nullptr);
  Zhandle* dialog = shown(ZopDialog(ZopVbox(button, text, label, list, nullptr)));
  // The inactive text and the label are passed over, which leaves the button and the list as the
  // only fields. The call both returns the field and gives it the focus.
  EXPECT_EQ(ZopNextField(button), list);
  EXPECT_EQ(ZopGetFocus(), list);
  EXPECT_EQ(ZopNextField(list), button);
  EXPECT_EQ(ZopGetFocus(), button);
  // A dialog as the starting point gives its first field. A label cannot take the focus itself but
  // still works as a place to start from.
  EXPECT_EQ(ZopNextField(dialog), button);
  EXPECT_EQ(ZopNextField(label), list);
  EXPECT_EQ(zopwinIsFocusable(button), 1);
  EXPECT_EQ(zopwinIsFocusable(text), 0);
  EXPECT_EQ(zopwinIsFocusable(label), 0);
  EXPECT_EQ(ZopPreviousField(list), button);
  EXPECT_EQ(ZopPreviousField(button), list);  // wraps to the last field
  EXPECT_EQ(ZopGetFocus(), list);
  EXPECT_EQ(ZopNextField(nullptr), nullptr);
}

TEST_F(FieldTest, RadioOffersOnlyItsSelectedToggle) {
  Zhandle* first = ZopToggle("1", nullptr);
  Zhandle* second = ZopToggle("2", nullptr);
  Zhandle* third = ZopToggle("3", nullptr);
  Zhandle* radio = ZopRadio(ZopVbox(first, second, third, nullptr));
  // Set before the dialog is shown, as a radio without a selected toggle would turn on its first
  // one. The ASSERT below checks that this choice survived.
  ZopSetAttribute(second, "VALUE", "ON");
  Zhandle* before = ZopButton("b", nullptr);
  Zhandle* after = ZopText(nullptr);
  shown(ZopDialog(ZopVbox(before, radio, after, nullptr)));
  ASSERT_STREQ(ZopGetAttribute(second, "VALUE"), "ON");
  EXPECT_EQ(ZopNextField(before), second);
  // Goes past third, which is in the same radio but off.
  EXPECT_EQ(ZopNextField(second), after);
  EXPECT_EQ(ZopPreviousField(after), second);
  EXPECT_EQ(ZopPreviousField(second), before);
  // The rule about radios belongs to the navigation; this check looks at the toggle alone.
  EXPECT_EQ(zopwinIsFocusable(third), 1);  // without the radio rule
}

TEST_F(FieldTest, DialogWithoutFieldsGivesNullAndMovesNoFocus) {
  Zhandle* label = ZopLabel("only");
  Zhandle* other = ZopButton("elsewhere", nullptr);
  shown(ZopDialog(other));
  ZopSetFocus(other);
  shown(ZopDialog(ZopVbox(label, ZopFill(), nullptr)));
  // Showing the second dialog can move the focus, so it is put back before the calls that must
  // leave it alone.
  ZopSetFocus(other);
  EXPECT_EQ(ZopPreviousField(label), nullptr);
  EXPECT_EQ(ZopNextField(label), nullptr);
  EXPECT_EQ(ZopGetFocus(), other);
}

TEST_F(FieldTest, HiddenDialogHasNoFocusableField) {
  Zhandle* button = ZopButton("b", nullptr);
  // ZopMap creates the windows without showing them, so the button exists but is not visible.
  ASSERT_EQ(ZopMap(ZopDialog(button)), 0);
  EXPECT_EQ(ZopNextField(button), nullptr);
}

// ---- message box ----------------------------------------------------------------------------------

int hookDisabledInBox = -1;

// ZOP_CLOSE ends the main loop once the box has been answered, so the test can go on.
int messageThenClose(Zhandle*) {
  ZopMessage("In loop", "owned");
  return ZOP_CLOSE;
}

TEST_F(FieldTest, MessageOutsideTheMainLoopHasNoOwnerAndSuspendsTheKeyHook) {
  // Runs while the box is up, the only time the suspended key hook can be seen. The initial -1
  // would show that it never ran.
  plat_test_answer_messagebox_with([](HWND) {
    hookDisabledInBox = zopwinKeyHookDisabled();
    return IDOK;
  });
  ZopMessage("Title", "Some text");
  const PlatMessageBoxCall& call = plat_test_messagebox_log().back();
  EXPECT_EQ(call.owner, nullptr);
  EXPECT_EQ(call.caption, "Title");
  EXPECT_EQ(call.text, "Some text");
  EXPECT_EQ(call.type, static_cast<UINT>(MB_OK));
  EXPECT_EQ(hookDisabledInBox, 1);
  EXPECT_EQ(zopwinKeyHookDisabled(), 0);
  // Null arguments are accepted, and the missing text becomes an empty string.
  ZopMessage(nullptr, nullptr);
  EXPECT_EQ(plat_test_messagebox_log().back().text, "");
}

TEST_F(FieldTest, MessageInTheMainLoopIsOwnedByParentdialogOrTheActiveWindow) {
  ZopSetFunction("message", messageThenClose);
  Zhandle* owner = ZopDialog(ZopLabel("owner"));
  ZopSetHandle("ownerdialog", owner);
  ASSERT_EQ(ZopShowXY(owner, 300, 300), 0);
  // The first name belongs to a dialog, which becomes the owner. The second names nothing, so the
  // active dialog is used instead.
  for (const char* parent : {"ownerdialog", "nothing"}) {
    ZopSetGlobal("PARENTDIALOG", parent);
    Zhandle* button = ZopButton("go", "message");
    Zhandle* dialog = shown(ZopDialog(button));
    // Taken after showing, when the button has its place on screen. The owner dialog stands at
    // (300, 300), away from this point.
    POINT p = centreOf(hwnd(button));
    plat_test_script([p] { plat_test_click(p.x, p.y); });
    EXPECT_EQ(ZopMainLoop(), 0);
    const PlatMessageBoxCall& call = plat_test_messagebox_log().back();
    EXPECT_EQ(call.text, "owned");
    EXPECT_EQ(call.owner, parent[0] == 'o' ? hwnd(owner) : hwnd(dialog)) << parent;
    ZopHide(dialog);
  }
  // The global outlives the test's elements and would otherwise affect later message boxes.
  ZopSetGlobal("PARENTDIALOG", nullptr);
}

}  // namespace
