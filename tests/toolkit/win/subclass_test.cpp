// The driver's procedures over standard controls: edit callbacks around each keystroke (state
// before the key, veto, replacement, undo), masks with rejection and completion, caret reports,
// BUTTON_CB on buttons, and inactive image toggles.
#include <win32/testing_controls.h>

#include <string>
#include <vector>

#include "mapped_fixture.h"
#include "win/zopwinsubclass.h"

namespace {

// One edit callback as it happened: the key code, the element's VALUE read during the call, and
// the text that the key would produce.
struct Call {
  int key;
  std::string value, after;
};
std::vector<Call> calls;
std::vector<std::string> events;
int answerFor(int key);
// What onEdit returns for a key. Tests point it at a lambda without captures, which converts to a
// plain function pointer, and SetUp puts the default back.
int (*answer)(int key) = answerFor;
// The element that destroyOnButton is to destroy, or null when there is none left.
Zhandle* doomed = nullptr;

int answerFor(int) { return ZOP_DEFAULT; }

int onEdit(Zhandle* e, int key, const char* after) {
  const char* value = ZopGetAttribute(e, "VALUE");
  // Both texts are copied, since the pointers need not outlive the call. Null becomes a marker
  // because a std::string can't be built from a null pointer.
  calls.push_back({key, value ? value : "(null)", after ? after : "(null)"});
  return answer(key);
}
int onMask(Zhandle*, int state) {
  events.push_back("mask " + std::to_string(state));
  return ZOP_DEFAULT;
}
int onCaret(Zhandle*, int row, int column) {
  events.push_back("caret " + std::to_string(row) + ":" + std::to_string(column));
  return ZOP_DEFAULT;
}
int onButton(Zhandle*, int b, int pressed, int, int, const char* status) {
  // The button arrives as a character code, so the cast prints '1' rather than 49. The brackets
  // keep the blanks in the status visible.
  events.push_back(std::string("button ") + static_cast<char>(b) + " " + std::to_string(pressed) +
                   " [" + status + "]");
  return ZOP_DEFAULT;
}
int destroyOnButton(Zhandle*, int, int, int, int, const char*) {
  if (doomed) ZopDestroy(doomed);
  // Cleared so that a further button event does not destroy the same dialog twice.
  doomed = nullptr;
  return ZOP_DEFAULT;
}

class SubclassTest : public MappedTest {
 protected:
  void SetUp() override {
    MappedTest::SetUp();
    // These records are globals shared by the whole suite, so each test must start with them empty
    // and with the default answer.
    calls.clear();
    events.clear();
    answer = answerFor;
    registerCallback("edit", onEdit);
    registerCallback("mask", onMask);
    registerCallback("caret", onCaret);
    registerCallback("button", onButton);
    registerCallback("destroy", destroyOnButton);
  }
  // A focused text (or multiline) alone in a shown dialog.
  Zhandle* focused(Zhandle* e, const char* attributes) {
    // Attributes go in before mapping, so creation-time ones such as SIZE are already there. The
    // dialog is shown before the focus is set, because a window that isn't visible can't usefully
    // take keys, and the pump delivers what is pending.
    ZopSetAttributes(e, attributes);
    Zhandle* dialog = mapped(ZopDialog(ZopVbox(e, nullptr)));
    ZopShowXY(dialog, 10, 10);
    ZopSetFocus(e);
    plat_test_pump();
    return e;
  }
  static std::string text(Zhandle* e) {
    char buffer[256] = "";
    // Reads the native control directly, so a test can tell its text from the VALUE the toolkit
    // reports.
    GetWindowTextA(hwnd(e), buffer, sizeof buffer);
    return buffer;
  }
  // Typed keys run through the toolkit's own loop step (key hook and dialog manager).
  static void type(const char* keys) {
    plat_test_type(keys);
    // The keys are only queued until this call, which handles them and runs the callbacks before
    // type returns.
    ZopFlush();
  }
};

TEST_F(SubclassTest, ControlsKeepTheProcedureTheyReplaced) {
  Zhandle* t = ZopText(nullptr);
  Zhandle* b = ZopButton("b", nullptr);
  mapped(ZopDialog(ZopVbox(t, b, nullptr)));
  EXPECT_EQ(GetWindowLongPtrA(hwnd(t), GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(zopwinEditProc));
  EXPECT_NE(zopAttribGetLocal(t, "__ZOPWIN_TEXTOLDPROC__"), nullptr);
  EXPECT_EQ(GetWindowLongPtrA(hwnd(b), GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(zopwinButtonProc));
  // Must be read before the restore, which also removes the attribute that holds it.
  WNDPROC saved = zopwinSavedProc(b, "__ZOPWIN_BUTTONOLDPROC__");
  zopwinRestoreProc(hwnd(b), b, "__ZOPWIN_BUTTONOLDPROC__");
  EXPECT_EQ(GetWindowLongPtrA(hwnd(b), GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(saved));
  EXPECT_EQ(zopAttribGetLocal(b, "__ZOPWIN_BUTTONOLDPROC__"), nullptr);
}

TEST_F(SubclassTest, ActionSeesTheTextBeforeTheKeyAndCanReplaceIt) {
  Zhandle* t = focused(ZopText(nullptr), "ACTION=edit");
  // A positive answer other than the special codes is typed instead of the key: 'a' is 97, and 97
  // - 32 is 65, 'A'.
  answer = [](int key) -> int { return key >= 'a' && key <= 'z' ? key - 32 : ZOP_DEFAULT; };
  type("ab");
  EXPECT_EQ(text(t), "AB");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].key, 'b');
  EXPECT_EQ(calls[1].value, "A");
  // The A from the first key was already replaced, but b is shown as typed, because the text
  // offered to the action is built before its answer is known.
  EXPECT_EQ(calls[1].after, "Ab");
  EXPECT_STREQ(ZopGetAttribute(t, "VALUE"), "AB");
  // This marker is set only while the driver is being bypassed. If it stayed behind, later reads
  // would come from the table and not from the control.
  EXPECT_EQ(zopAttribGetLocal(t, "IGNORE_DRIVER_ZOPWIN"), nullptr);
}

TEST_F(SubclassTest, IgnoreKeepsDigitsOutAndTheSelectionWhereItWas) {
  Zhandle* t = focused(ZopText(nullptr), "ACTION=edit");
  answer = [](int key) -> int { return key >= '0' && key <= '9' ? ZOP_IGNORE : ZOP_DEFAULT; };
  type("x1y2");
  EXPECT_EQ(text(t), "xy");
  // The undo left the element's own table with a text of its own, not a freed copy: the table
  // answers whenever the driver is bypassed.
  if (const char* own = zopAttribGetLocal(t, "VALUE")) {
    EXPECT_STREQ(own, "xy");
  }
  DWORD start = 0, end = 0;
  SendMessageA(hwnd(t), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // Two letters were kept, so the caret is at offset 2 with nothing selected. Undoing 1 and 2 must
  // not move it.
  EXPECT_EQ(start, 2u);
  EXPECT_EQ(end, 2u);
}

TEST_F(SubclassTest, EnterReachesActionOnATextWithoutTypingIt) {
  Zhandle* t = focused(ZopText(nullptr), "ACTION=edit");
  type("a\n");
  ASSERT_EQ(calls.size(), 2u);
  // The newline arrives as the Enter key, code 13. A single-line text can't hold a line break, so
  // the text offered is still "a".
  EXPECT_EQ(calls[1].key, 13);
  EXPECT_EQ(calls[1].after, "a");
  EXPECT_EQ(text(t), "a");
}

TEST_F(SubclassTest, EnterOnAMultilineIsInTheNewTextAndIgnoreTakesItBack) {
  Zhandle* m = focused(ZopMultiline(nullptr), "ACTION=edit");
  answer = [](int key) -> int { return key == 13 ? ZOP_IGNORE : ZOP_DEFAULT; };
  type("a\n");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].key, 13);
  // The callback sees a plain line feed, although the native multiline control stores carriage
  // return and line feed.
  EXPECT_EQ(calls[1].after, "a\n");
  EXPECT_EQ(text(m), "a");
}

TEST_F(SubclassTest, PasteIsReportedAsControlVAndCanBeUndone) {
  Zhandle* t = focused(ZopText(nullptr), "ACTION=edit");
  type("ab");
  plat_test_set_clipboard_text("XYZ");
  // 22 is the control character of V, the 22nd letter. It stands for the whole paste, so the three
  // characters give one call, the third after those for a and b.
  answer = [](int key) -> int { return key == 22 ? ZOP_IGNORE : ZOP_DEFAULT; };
  SendMessageA(hwnd(t), WM_PASTE, 0, 0);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2].key, 22);
  EXPECT_EQ(calls[2].value, "ab");
  EXPECT_EQ(calls[2].after, "abXYZ");
  // A veto takes back the pasted text as a whole and leaves what was typed before it.
  EXPECT_EQ(text(t), "ab");
}

TEST_F(SubclassTest, AMaskRejectsALetterAndReportsOnRelease) {
  Zhandle* t = focused(ZopText(nullptr), "MASK_CB=mask");
  // The C++ literal stands for \(1-5)#, one to five digits, so "12" already fits and a third digit
  // is still welcome.
  ZopSetAttribute(t, "MASK", "\\(1-5)#");
  type("12");
  EXPECT_EQ(text(t), "12");
  type("x");
  EXPECT_EQ(text(t), "12");
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "mask 0");
  // The caret is back after the digits and typing goes on there.
  type("3");
  EXPECT_EQ(text(t), "123");
}

TEST_F(SubclassTest, ARejectedKeyInAFieldScrolledSidewaysLeavesTheCaretWhereItWas) {
  Zhandle* t = focused(ZopText(nullptr), "SIZE=40x, NC=200");
  ZopSetAttribute(t, "MASK", std::string(80, '#').c_str());
  ZopSetAttribute(t, "VALUE", std::string(60, '1').c_str());
  // The caret goes to the end, offset 60, and is scrolled into view, so the start of the text lies
  // outside the 40-wide field. Finding the caret again after a rejected key has to work in that
  // state.
  SendMessageA(hwnd(t), EM_SETSEL, 60, 60);
  SendMessageA(hwnd(t), EM_SCROLLCARET, 0, 0);
  type("2a3");
  // The rejected a falls between 2 and 3. Had it moved the caret, the 3 would not follow the 2.
  EXPECT_EQ(text(t), std::string(60, '1') + "23");
  // With a selection the caret is at its moving end.
  SendMessageA(hwnd(t), EM_SETSEL, 0, 2);
  type("a");
  type("4");
  // The selection runs from 0 to 2, so its moving end is at 2. The rejected a leaves the two
  // selected digits in place and the caret after them, and the 4 goes in there: "11", "4", the
  // other 58 ones, then "23".
  EXPECT_EQ(text(t), "114" + std::string(58, '1') + "23");
}

TEST_F(SubclassTest, MaskCompletionKeepsLongTexts) {
  Zhandle* t = focused(ZopText(nullptr), "NC=200");
  // The mask wants exactly 55 letters followed by the fixed text -END.
  ZopSetAttribute(t, "MASK", "\\(55-55)@-END");
  std::string start(54, 'a');
  ZopSetAttribute(t, "VALUE", start.c_str());
  SendMessageA(hwnd(t), EM_SETSEL, 54, 54);
  type("a");
  // The 55th letter leaves only fixed characters to come, so they are added at once, giving 59
  // characters in all.
  EXPECT_EQ(text(t), std::string(55, 'a') + "-END");
}

TEST_F(SubclassTest, CaretMovesAreReportedOnce) {
  Zhandle* m = focused(ZopMultiline(nullptr), "CARET_CB=caret");
  type("ab\nc");
  ASSERT_FALSE(events.empty());
  // Rows and columns count from 1. After the line break and the c, the caret stands on row 2
  // behind one character, which is column 2.
  EXPECT_EQ(events.back(), "caret 2:2");
  size_t n = events.size();
  // The caret hasn't moved since the last report, so asking again must add no event.
  zopwinNotifyCaret(m);
  EXPECT_EQ(events.size(), n);
}

TEST_F(SubclassTest, ButtonsReportMouseButtonsAndSurviveADestroyedDialog) {
  Zhandle* b = ZopButton("b", nullptr);
  ZopSetAttribute(b, "BUTTON_CB", "button");
  Zhandle* dialog = mapped(ZopDialog(b));
  ZopShowXY(dialog, 10, 10);
  POINT c = centreOf(hwnd(b));
  plat_test_mouse_down(0, c.x, c.y);
  plat_test_mouse_up(0, c.x, c.y);
  plat_test_pump();
  // The simulated button 0 is reported as button 1. The status names it on release as well as on
  // press.
  std::vector<std::string> expected = {"button 1 1 [  1  ]", "button 1 0 [  1  ]"};
  EXPECT_EQ(events, expected);
  EXPECT_EQ(GetFocus(), hwnd(b));
  // A BUTTON_CB that destroys the button's dialog ends the message there.
  ZopSetAttribute(b, "BUTTON_CB", "destroy");
  doomed = dialog;
  // Kept aside because b is destroyed along with its dialog and can't be asked for its window
  // afterwards.
  HWND w = hwnd(b);
  plat_test_mouse_down(0, c.x, c.y);
  plat_test_mouse_up(0, c.x, c.y);
  plat_test_pump();
  EXPECT_FALSE(IsWindow(w));
  // A pressed button captures the mouse. The capture must not outlast the window, even though the
  // press never reached its normal end.
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(SubclassTest, AnInactiveImageToggleNeitherChangesNorTakesTheFocus) {
  const unsigned char px[4] = {1, 1, 1, 1};
  ZopSetHandle("pic", ZopImage(2, 2, px));
  Zhandle* other = ZopText(nullptr);
  Zhandle* toggle = ZopToggle("t", nullptr);
  ZopSetAttributes(toggle, "IMAGE=pic, ACTIVE=NO");
  Zhandle* dialog = mapped(ZopDialog(ZopVbox(other, toggle, nullptr)));
  ZopShowXY(dialog, 10, 10);
  // Gives the focus a known owner, so the check below can tell whether the click on the inactive
  // toggle moved it.
  ZopSetFocus(other);
  plat_test_pump();
  POINT c = centreOf(hwnd(toggle));
  plat_test_click(c.x, c.y);
  plat_test_pump();
  EXPECT_EQ(SendMessageA(hwnd(toggle), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(GetFocus(), hwnd(other));
  ZopSetAttribute(toggle, "ACTIVE", "YES");
  // The next click is at the same spot. Moving the clock on by five seconds keeps the two from
  // being taken as a double click.
  plat_test_advance_clock(5000);
  plat_test_click(c.x, c.y);
  plat_test_pump();
  EXPECT_EQ(SendMessageA(hwnd(toggle), BM_GETCHECK, 0, 0), BST_CHECKED);
}

}  // namespace

// The ç key of the Brazilian layout: under UTF-8 the text's VALUE gets the character's two
// bytes (the action sees each byte arrive), under 1252 its one byte; Backspace takes it whole.
TEST_F(SubclassTest, TypedCharactersReachTheValueInTheCodePage) {
  // For each code page, the bytes that VALUE must hold and the keys that the action must see, in
  // order. 65001 is UTF-8.
  struct Case {
    UINT cp;
    const char* value;
    std::vector<int> keys;
  } cases[] = {{65001, "\xC3\xA7", {0xC3, 0xA7}}, {1252, "\xE7", {0xE7}}};
  for (const Case& c : cases) {
    // Code page and layout are set before the text is created and typed into, so each case runs
    // entirely under its own settings.
    plat_test_set_codepage(c.cp);
    plat_test_set_keyboard_layout(reinterpret_cast<HKL>(static_cast<uintptr_t>(0x04160416)));
    Zhandle* t = focused(ZopText(nullptr), "ACTION=edit");
    // Drops the calls of the previous case, so keys holds only this character's bytes.
    calls.clear();
    plat_test_key(VK_OEM_1);
    ZopFlush();
    EXPECT_STREQ(ZopGetAttribute(t, "VALUE"), c.value);
    std::vector<int> keys;
    for (const Call& call : calls) keys.push_back(call.key);
    EXPECT_EQ(keys, c.keys);
    // After the last byte the text offered is the complete character. In the UTF-8 case the call
    // for the first byte comes before that.
    EXPECT_EQ(calls.back().after, c.value);
    // One Backspace must empty the text. Removing a single byte would leave C3 behind in the UTF-8
    // case.
    plat_test_key(VK_BACK);
    ZopFlush();
    EXPECT_STREQ(ZopGetAttribute(t, "VALUE"), "");
  }
}
