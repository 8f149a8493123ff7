// Key translation and key callbacks: keys injected through the input path reach the named key
// callbacks and K_ANY with the toolkit's codes, up the parents, and the callbacks' answers keep a
// key out or close the dialog; the key names in both directions.
#include <initializer_list>

#include "win/zopwinattr.h"
#include "win_fixture.h"

namespace {

// Injects key presses and checks which callbacks the toolkit calls, with which element and code,
// and what happens to the text and the dialog afterwards. The callbacks are plain functions
// without state of their own, so they append to a shared list and return a fixed or a preset
// answer; the fixture resets that state and registers them under the names used in the K_
// attributes. A test sets attributes, shows the dialog, focuses a control, presses keys and only
// then reads the list. The last tests convert names and codes without a window.
struct Call {
  std::string callback;
  Zhandle* element;
  int code;
};
std::vector<Call> calls;
// Returned by recordAs and destroyDialog; a test that wants another answer sets it before pressing
// the key.
int answer = ZOP_DEFAULT;
int closeCalls = 0;

int recordAs(const char* name, Zhandle* element, int code) {
  calls.push_back({name, element, code});
  return answer;
}
int anyKey(Zhandle* element, int code) { return recordAs("any", element, code); }
int namedKey(Zhandle* element, int code) { return recordAs("named", element, code); }
int passOn(Zhandle* element, int code) {
  calls.push_back({"pass", element, code});
  return ZOP_CONTINUE;
}
int ignoreKey(Zhandle* element, int code) {
  calls.push_back({"ignore", element, code});
  return ZOP_IGNORE;
}
int closeKey(Zhandle* element, int code) {
  calls.push_back({"close", element, code});
  return ZOP_CLOSE;
}
int destroyDialog(Zhandle* element, int code) {
  calls.push_back({"destroy", element, code});
  // The dialog is looked up while the element still exists. After ZopDestroy the element must not
  // be touched, so the call is recorded beforehand.
  ZopDestroy(ZopGetDialog(element));
  return answer;
}
int onClose(Zhandle*) {
  // Counted apart from calls, whose size stays the number of key callbacks.
  ++closeCalls;
  return ZOP_DEFAULT;
}

// Key callbacks and the close callback differ in signature but are registered as one type. Such a
// cast is allowed, but the function may be called only after casting back to its real signature.
template <typename F>
Zcallback cb(F f) {
  return reinterpret_cast<Zcallback>(reinterpret_cast<void (*)()>(f));
}

class KeyTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    calls.clear();
    answer = ZOP_DEFAULT;
    closeCalls = 0;
    ZopSetFunction("any", cb(anyKey));
    ZopSetFunction("named", cb(namedKey));
    ZopSetFunction("pass", cb(passOn));
    ZopSetFunction("ignore", cb(ignoreKey));
    ZopSetFunction("close", cb(closeKey));
    ZopSetFunction("onclose", cb(onClose));
    ZopSetFunction("destroy", cb(destroyDialog));
  }

  static Zhandle* shown(Zhandle* dialog) {
    // EXPECT and not ASSERT, because ASSERT returns without a value and works only in functions
    // returning void.
    EXPECT_EQ(ZopShowXY(dialog, 10, 10), 0);
    return dialog;
  }

  // A focused text alone in a shown dialog, its K_ANY naming the callback.
  static Zhandle* focusedText(const char* anyKey) {
    Zhandle* text = ZopText(nullptr);
    ZopSetAttribute(text, "K_ANY", anyKey);
    shown(ZopDialog(text));
    ZopSetFocus(text);
    return text;
  }

  // Presses the key with the modifiers held, then runs the toolkit's loop until nothing is due.
  static void press(std::initializer_list<int> modifiers, int vk) {
    // The modifiers stay down around the whole key press: Ctrl+Alt+2 is Ctrl down, Alt down, 2,
    // Ctrl up, Alt up.
    for (int m : modifiers) plat_test_key_down(m);
    plat_test_key(vk);
    for (int m : modifiers) plat_test_key_up(m);
    ZopFlush();
  }

  static std::string textOf(HWND w) {
    char buffer[128] = "";
    GetWindowTextA(w, buffer, sizeof buffer);
    return buffer;
  }
};

TEST_F(KeyTest, InjectedKeysReachKAnyWithTheirCodes) {
  Zhandle* text = focusedText("any");
  // The code depends on the modifier: F1 alone gives 315, with Shift 340, with Ctrl 350 and with
  // Alt 360. Ctrl with a letter gives its control character, so Ctrl+M is 13, the same code as
  // K_CR. Ctrl+Return and a lone Shift must not reach the callback at all.
  struct Case {
    std::initializer_list<int> modifiers;
    int vk;
    int code;  // 0: no callback
  } cases[] = {
      {{}, 'A', 97},
      {{VK_SHIFT}, 'A', 65},
      {{VK_CONTROL}, 'A', 1},
      {{VK_MENU}, 'A', 286},
      {{VK_CONTROL}, 'M', 13},
      {{VK_CONTROL}, VK_RETURN, 0},
      {{}, '1', '1'},
      {{VK_SHIFT}, '1', '!'},
      {{VK_MENU}, '2', 377},
      {{VK_CONTROL, VK_MENU}, '2', 0},  // AltGr: the control column
      {{}, VK_F1, 315},
      {{VK_SHIFT}, VK_F1, 340},
      {{VK_CONTROL}, VK_F1, 350},
      {{VK_MENU}, VK_F1, 360},
      {{}, VK_F11, 389},
      {{VK_SHIFT}, VK_F12, 392},
      {{VK_CONTROL}, VK_F9, 358},
      {{}, VK_HOME, 327},
      {{VK_SHIFT}, VK_HOME, 456},
      {{VK_MENU}, VK_NEXT, 417},
      {{VK_SHIFT}, VK_SPACE, 464},
      {{VK_CONTROL}, VK_SPACE, 465},
      {{VK_SHIFT}, VK_NUMPAD5, '5'},
      {{VK_MENU}, VK_NUMPAD0, 385},
      {{}, VK_OEM_1, ';'},
      {{VK_SHIFT}, VK_OEM_7, '"'},
      {{}, VK_PAUSE, 326},
      {{}, VK_SHIFT, 0},
  };
  for (const Case& c : cases) {
    // Set again for each case, so a key that moved the focus cannot spoil the next one.
    ZopSetFocus(text);
    calls.clear();
    press(c.modifiers, c.vk);
    if (c.code == 0) {
      // The message is built only when the check fails, that is when calls has an entry, so
      // front() is valid there.
      EXPECT_TRUE(calls.empty()) << "vk " << c.vk << " gave " << calls.front().code;
      continue;
    }
    ASSERT_EQ(calls.size(), 1u) << "vk " << c.vk;
    EXPECT_EQ(calls[0].code, c.code) << "vk " << c.vk;
    EXPECT_EQ(calls[0].element, text);
  }
}

TEST_F(KeyTest, CapsLockSwapsPlainAndShiftForEveryKey) {
  focusedText("any");
  // Caps Lock itself is not reported: seven presses give five records. While it is on, F2 gives
  // 341, its Shift code, instead of 316. The second press turns it off, and A gives 97 again.
  press({}, VK_CAPITAL);
  press({}, 'A');
  press({VK_SHIFT}, 'A');
  press({}, '1');
  press({}, VK_F2);  // function keys too
  press({}, VK_CAPITAL);
  press({}, 'A');
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].code, 65);
  EXPECT_EQ(calls[1].code, 97);
  EXPECT_EQ(calls[2].code, 33);
  EXPECT_EQ(calls[3].code, 340 + 1);
  EXPECT_EQ(calls[4].code, 97);
}

TEST_F(KeyTest, AbntLayoutGivesCharactersAboveAsciiAsNegativeCodes) {
  plat_test_set_keyboard_layout(reinterpret_cast<HKL>(static_cast<uintptr_t>(0x04160416)));
  focusedText("any");
  press({}, VK_OEM_1);                  // ç
  press({VK_SHIFT}, VK_OEM_1);          // Ç
  press({VK_CONTROL, VK_MENU}, '2');    // AltGr+2: ²
  press({VK_MENU}, '2');                // Alt+2 on any layout
  press({}, VK_ABNT_C1);                // /
  press({}, 'Q');                       // from the common table
  ASSERT_EQ(calls.size(), 6u);
  // The code is the character's byte read as signed: ç is 0xE7 or 231, and 231 - 256 = -25. In the
  // same way 199 gives -57 and 178 gives -78.
  EXPECT_EQ(calls[0].code, -25);
  EXPECT_EQ(calls[1].code, -57);
  EXPECT_EQ(calls[2].code, -78);
  EXPECT_EQ(calls[3].code, 377);
  EXPECT_EQ(calls[4].code, '/');
  EXPECT_EQ(calls[5].code, 'q');
  // The negative code names its character.
  EXPECT_STREQ(zopwinKeyName(-25), "\xE7");
}

TEST_F(KeyTest, NamedCallbackFirstThenKAnyAtEveryLevelWhilePassedOn) {
  Zhandle* text = ZopText(nullptr);
  Zhandle* box = ZopVbox(text, nullptr);
  Zhandle* dialog = ZopDialog(box);
  // Found on the text itself, this takes the place of K_ANY at that level; otherwise the K_ANY
  // inherited from the dialog would be called there as well, making four calls.
  ZopSetAttribute(text, "K_a", "pass");
  ZopSetAttribute(dialog, "K_ANY", "pass");
  shown(dialog);
  ZopSetFocus(text);
  press({}, 'A');
  // The text's own K_a, then the dialog's K_ANY inherited by the box and met again at the
  // dialog, each called with the element where the key arose.
  ASSERT_EQ(calls.size(), 3u);
  for (const Call& c : calls) {
    EXPECT_EQ(c.element, text);
    EXPECT_EQ(c.code, 97);
  }
  EXPECT_EQ(textOf(hwnd(text)), "a");

  // An answer other than ZOP_CONTINUE stops the walk.
  calls.clear();
  // B has no callback of its own, so K_ANY is used, which now comes from the box. It answers
  // ZOP_DEFAULT, and the dialog's callback is not reached.
  ZopSetAttribute(box, "K_ANY", "any");
  press({}, 'B');
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].callback, "any");
  EXPECT_EQ(calls[0].code, 98);
}

TEST_F(KeyTest, CallbackNameWithoutFunctionStopsTheSearch) {
  Zhandle* text = ZopText(nullptr);
  Zhandle* dialog = ZopDialog(ZopVbox(text, nullptr));
  // The search ends at this name although it has no function, so the dialog's callback is not
  // tried. The key itself still arrives in the text.
  ZopSetAttribute(text, "K_ANY", "nosuch");
  ZopSetAttribute(dialog, "K_ANY", "any");
  shown(dialog);
  ZopSetFocus(text);
  press({}, 'A');
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(textOf(hwnd(text)), "a");
}

TEST_F(KeyTest, IgnoreKeepsTheKeyOutAndOtherAnswersLetItThrough) {
  Zhandle* text = ZopText(nullptr);
  ZopSetAttribute(text, "K_a", "ignore");
  ZopSetAttribute(text, "K_ANY", "any");
  shown(ZopDialog(text));
  ZopSetFocus(text);
  answer = ZOP_DEFAULT;
  plat_test_type("abab");
  ZopFlush();
  // Each a is kept out by ZOP_IGNORE and each b gets through on ZOP_DEFAULT. Four calls for four
  // keys show that K_ANY is not called once K_a has answered.
  EXPECT_EQ(textOf(hwnd(text)), "bb");
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].callback, "ignore");
  EXPECT_EQ(calls[1].callback, "any");
}

TEST_F(KeyTest, LabelsAndFramesGetNoKeyCallbacks) {
  Zhandle* label = ZopLabel("label");
  Zhandle* frame = ZopFrame(ZopButton("b", nullptr));
  ZopSetAttribute(frame, "TITLE", "frame");
  Zhandle* dialog = ZopDialog(ZopVbox(label, frame, nullptr));
  // Set on the dialog, where a text or canvas below would find it, so an empty list means that
  // labels and frames are left out.
  ZopSetAttribute(dialog, "K_ANY", "any");
  shown(dialog);
  // Neither takes the focus by itself: give them the keys directly.
  for (Zhandle* e : {label, frame}) {
    ASSERT_TRUE(IsWindow(hwnd(e)));
    SetFocus(hwnd(e));
    press({}, 'A');
  }
  EXPECT_TRUE(calls.empty());
}

TEST_F(KeyTest, CanvasKeysReachKAny) {
  Zhandle* canvas = ZopCanvas(nullptr);
  ZopSetAttribute(canvas, "K_ANY", "any");
  shown(ZopDialog(canvas));
  SetFocus(hwnd(canvas));
  press({}, VK_F5);
  press({VK_SHIFT}, VK_TAB);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].element, canvas);
  EXPECT_EQ(calls[0].code, 319);
  EXPECT_EQ(calls[1].code, 271);
}

TEST_F(KeyTest, ReturnReachesATextBeforeTheDialogManager) {
  Zhandle* text = ZopText(nullptr);
  shown(ZopDialog(text));
  ZopSetFocus(text);
  plat_test_trace_start();
  press({}, VK_RETURN);
  press({}, 'A');
  plat_test_trace_stop();
  int sentReturn = 0, sentLetter = 0;
  for (const PlatTraceEntry& e : plat_test_trace()) {
    // Counts only what was sent straight to the text's window; posted messages and other windows
    // are skipped.
    if (e.hwnd != hwnd(text) || e.message != WM_KEYDOWN || e.posted) continue;
    if (e.wParam == VK_RETURN) ++sentReturn;
    if (e.wParam == 'A') ++sentLetter;
  }
  // The text's procedure passes every key on to the edit control's own procedure, so each
  // delivery shows twice; Return is sent once more than a letter, which only arrives posted.
  EXPECT_EQ(sentReturn, sentLetter + 1);
  EXPECT_LE(sentLetter, 1);
}

TEST_F(KeyTest, CloseAnswerOnATextClosesItsDialog) {
  Zhandle* text = ZopText(nullptr);
  Zhandle* dialog = ZopDialog(text);
  ZopSetAttribute(text, "K_x", "close");
  ZopSetAttribute(dialog, "CLOSE_CB", "onclose");
  shown(dialog);
  ZopSetFocus(text);
  press({}, 'X');
  EXPECT_EQ(closeCalls, 1);
  // The close callback answers ZOP_DEFAULT, so the dialog is hidden but its windows stay. The
  // empty text shows that ZOP_CLOSE also keeps the key out.
  EXPECT_FALSE(IsWindowVisible(hwnd(dialog)));
  EXPECT_TRUE(IsWindow(hwnd(text)));
  EXPECT_EQ(textOf(hwnd(text)), "");
}

TEST_F(KeyTest, CloseAnswerOnTheDialogEndsAModalPopup) {
  Zhandle* button = ZopButton("b", nullptr);
  Zhandle* dialog = ZopDialog(button);
  ZopSetAttribute(dialog, "K_ESC", "close");
  // ZopPopup returns only when the dialog closes, so the keys are scripted beforehand and run
  // inside its loop. If Escape did not close the dialog, the call would not come back.
  plat_test_script([&] {
    ZopSetFocus(button);
    plat_test_key(VK_ESCAPE);
  });
  EXPECT_EQ(ZopPopup(dialog, 10, 10), 0);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].code, 27);
  EXPECT_EQ(plat_test_pending_actions(), 0u);
}

// The close of a key answering ZOP_CLOSE goes to the dialog, never to the control's parent
// window, which the close would destroy.
TEST_F(KeyTest, CloseAnswerInAnEditableListClosesTheDialogAndKeepsTheList) {
  Zhandle* list = ZopList(nullptr);
  ZopSetAttributes(list, "1=one,2=two,EDITBOX=YES");
  Zhandle* dialog = ZopDialog(list);
  ZopSetAttribute(list, "K_ANY", "close");
  ZopSetAttribute(dialog, "CLOSE_CB", "onclose");
  shown(dialog);
  HWND edit = zopwinEditWindow(list);
  ASSERT_TRUE(edit);
  // The edit window must sit inside another window, or closing its parent would be the same as
  // closing the dialog and prove nothing.
  ASSERT_NE(GetParent(edit), hwnd(dialog));
  SetFocus(edit);
  press({}, 'Q');
  ASSERT_EQ(calls.size(), 1u);
  // The focus is in the inner edit window, but the callback gets the list element it belongs to.
  EXPECT_EQ(calls[0].element, list);
  EXPECT_EQ(closeCalls, 1);
  EXPECT_FALSE(IsWindowVisible(hwnd(dialog)));
  EXPECT_TRUE(IsWindow(hwnd(list)));
  EXPECT_TRUE(IsWindow(edit));
}

TEST_F(KeyTest, CloseAnswerInAControlInsideACanvasClosesTheDialogAndKeepsTheCanvas) {
  Zhandle* canvas = ZopCanvas(nullptr);
  Zhandle* dialog = ZopDialog(ZopVbox(canvas, nullptr));
  ZopSetAttribute(dialog, "CLOSE_CB", "onclose");
  shown(dialog);
  Zhandle* text = ZopText(nullptr);
  ZopAppend(canvas, text);
  // The text was added after the dialog was shown, so it is mapped by hand here, with the canvas
  // as its parent window.
  zopwinMapWithParent(text, canvas);
  ASSERT_TRUE(IsWindow(hwnd(text)));
  ASSERT_EQ(GetParent(hwnd(text)), hwnd(canvas));
  ZopSetAttribute(text, "K_ANY", "close");
  SetFocus(hwnd(text));
  press({}, 'Q');
  EXPECT_EQ(closeCalls, 1);
  EXPECT_FALSE(IsWindowVisible(hwnd(dialog)));
  EXPECT_TRUE(IsWindow(hwnd(canvas)));
  EXPECT_TRUE(IsWindow(hwnd(text)));
}

TEST_F(KeyTest, CallbackDestroyingItsDialogEndsTheKeyQuietly) {
  for (int rc : {ZOP_CONTINUE, ZOP_CLOSE, ZOP_IGNORE}) {
    Zhandle* text = ZopText(nullptr);
    Zhandle* dialog = ZopDialog(ZopVbox(text, nullptr));
    ZopSetAttribute(text, "K_ANY", "destroy");
    // Adds a second call if the walk goes on to the dialog after ZOP_CONTINUE.
    ZopSetAttribute(dialog, "K_ANY", "any");
    shown(dialog);
    ZopSetFocus(text);
    calls.clear();
    // Returned after the dialog is gone, so ZOP_CLOSE finds nothing to close and ZOP_CONTINUE
    // nothing to go on to.
    answer = rc;
    press({}, 'A');
    // Nothing above the destroyed element is walked.
    ASSERT_EQ(calls.size(), 1u) << rc;
    EXPECT_FALSE(zopHandleIsAlive(dialog));
  }
}

TEST_F(KeyTest, SuspendedHookReportsNoKeys) {
  // The ignoring callback makes the text show whether the hook was active: suspended, the a is
  // typed; enabled again, the b is kept out.
  Zhandle* text = focusedText("ignore");
  zopwinKeyHookDisable();
  press({}, 'A');
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(textOf(hwnd(text)), "a");
  zopwinKeyHookEnable();
  press({}, 'B');
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(textOf(hwnd(text)), "a");
}

TEST_F(KeyTest, ClosedToolkitReportsNoKeys) {
  focusedText("any");
  zopwinKeyHookRemove();
  press({}, 'A');
  EXPECT_TRUE(calls.empty());
  zopwinKeyHookInstall();
  zopwinKeyHookInstall();  // a second install replaces the first: one call per key
  press({}, 'A');
  EXPECT_EQ(calls.size(), 1u);
}

// ---- names ---------------------------------------------------------------------------------------

TEST_F(KeyTest, NamesAndCodes) {
  struct Case {
    int code;
    const char* name;
  } cases[] = {
      {59, "K_semicolon"}, {96, "K_grave"},  {8, "K_BS"},     {9, "K_TAB"},    {13, "K_CR"},
      {1, "K_cA"},         {97, "K_a"},      {65, "K_A"},     {286, "K_mA"},   {385, "K_m0"},
      {48, "K_0"},         {315, "K_F1"},    {396, "K_mF12"}, {456, "K_sHOME"}, {417, "K_mPGDN"},
      {413, "K_mRIGHT"},   {399, "K_cMIDDLE"}, {326, "K_PAUSE"}, {421, "K_mTAB"}, {126, "K_tilde"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(zopwinKeyName(c.code), c.name);
    EXPECT_EQ(zopwinKeyFromName(c.name), c.code) << c.name;
  }
  EXPECT_EQ(zopwinKeyFromName("K_quoteleft"), 96);  // a later row of a shared code
  EXPECT_EQ(zopwinKeyFromName("K_cH"), 8);
  EXPECT_STREQ(zopwinKeyName(8), "K_BS");
  EXPECT_EQ(zopwinKeyFromName("Q"), 81);
  EXPECT_EQ(zopwinKeyFromName("k_a"), 'k');  // names are case-sensitive
  // Two literals, because \xE7a would be read as a single hex escape. Only the first byte counts,
  // and 0xE7 as a signed character is -25.
  EXPECT_EQ(zopwinKeyFromName("\xE7" "a"), -25);
  EXPECT_EQ(zopwinKeyFromName(""), 0);
  EXPECT_EQ(zopwinKeyFromName(nullptr), 0);
  EXPECT_STREQ(zopwinKeyName(200), "\xC8");  // no row: the code as a character
}

TEST_F(KeyTest, EveryNamedCodeNamesBack) {
  int named = 0;
  for (int code = -128; code < 600; ++code) {
    std::string name = zopwinKeyName(code);
    // A code without a row yields a single character, while a key name has K_ and at least one
    // more letter, so shorter results are skipped.
    if (name.size() < 3) continue;
    ++named;
    EXPECT_EQ(zopwinKeyFromName(name.c_str()), code) << name;
  }
  // Keeps the test from passing without having checked anything.
  EXPECT_GT(named, 200);
}

}  // namespace
