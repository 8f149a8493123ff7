// Input masks on mapped fields: keys typed on the test surface reach the mask through the
// driver's edit callback, refused keys leave the window text as it was, forced characters show.
#include "../toolkit/win/mapped_fixture.h"

#include <win32/testing_controls.h>

#include <string>

#include "zopmaskfield.h"

namespace {

std::string gSaw;
int appAction(Zhandle*, int, const char* after) {
  gSaw += after;
  gSaw += ';';
  return ZOP_DEFAULT;
}

class MaskKeys : public MappedTest {
 protected:
  void SetUp() override {
    MappedTest::SetUp();
    zopMaskOpen();
    registerCallback("app_action", appAction);
    gSaw.clear();
  }
  // A focused field alone in a shown dialog.
  static Zhandle* shownField(Zhandle* field) {
    Zhandle* dialog = mapped(ZopDialog(field));
    EXPECT_EQ(ZopShowXY(dialog, 10, 10), 0);
    ZopSetFocus(field);
    plat_test_pump();
    return field;
  }
  static std::string textOf(Zhandle* e) {
    HWND w = hwnd(e);
    int n = GetWindowTextLengthA(w);
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    s.resize(static_cast<std::size_t>(GetWindowTextA(w, s.data(), n + 1)));
    return s;
  }
  static void type(const char* keys) {
    plat_test_type(keys);
    plat_test_pump();
  }
};

TEST_F(MaskKeys, RefusedKeysLeaveTheTextAsItWas) {
  Zhandle* t = ZopText(nullptr);
  ASSERT_EQ(ZopMaskSetInt(t, 0, -45, 45), 1);
  shownField(t);
  type("-4x7");
  EXPECT_EQ(textOf(t), "-4");  // x is not a digit, -47 is below the minimum
  type("2");
  EXPECT_EQ(textOf(t), "-42");
  EXPECT_EQ(ZopMaskCheck(t), 1);
}

TEST_F(MaskKeys, AutofillShowsTheForcedCharacters) {
  Zhandle* t = ZopText(nullptr);
  ASSERT_EQ(ZopMaskSet(t, "/d/d-/d/d", 1, 0), 1);
  shownField(t);
  type("12");
  EXPECT_EQ(textOf(t), "12-");
  type("34");
  EXPECT_EQ(textOf(t), "12-34");
  EXPECT_EQ(ZopMaskCheck(t), 1);
}

// A paste in front of the text that cannot stand as it is gets the forced characters between
// the pasted text and the old tail.
TEST_F(MaskKeys, AutofillBetweenAPasteAndTheOldText) {
  Zhandle* t = ZopText(nullptr);
  ASSERT_EQ(ZopMaskSet(t, "/d/d-/d/d", 1, 0), 1);
  shownField(t);
  ZopStoreAttribute(t, "VALUE", "34");
  ZopStoreAttribute(t, "CARET", "1");  // a key here would already add the forced "-"
  plat_test_set_clipboard_text("12");
  plat_test_key_down(VK_CONTROL);
  plat_test_key('V');
  plat_test_key_up(VK_CONTROL);
  plat_test_pump();
  EXPECT_EQ(textOf(t), "12-34");
  DWORD start = 0, end = 0;
  SendMessageA(hwnd(t), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 3u);  // after the forced "-"
  EXPECT_EQ(ZopMaskCheck(t), 1);
  ZopStoreAttribute(t, "CARET", "1");
  plat_test_set_clipboard_text("9");
  plat_test_key_down(VK_CONTROL);
  plat_test_key('V');
  plat_test_key_up(VK_CONTROL);
  plat_test_pump();
  EXPECT_EQ(textOf(t), "12-34");  // "912-34" cannot stand and nothing is forced after "9"
}

// The driver calls edit callbacks with the text as const char*, and so does the mask when it
// passes an accepted key on to the application's callback.
TEST_F(MaskKeys, AcceptedKeysReachTheApplicationCallback) {
  Zhandle* t = ZopText("app_action");
  ASSERT_EQ(ZopMaskSet(t, "/d+", 0, 0), 1);
  shownField(t);
  type("1a2");
  EXPECT_EQ(textOf(t), "12");
  EXPECT_EQ(gSaw, "1;12;");
}

TEST_F(MaskKeys, ListEditFields) {
  Zhandle* l = ZopList(nullptr);
  ZopSetAttribute(l, "EDITBOX", "YES");
  ASSERT_EQ(ZopMaskSet(l, "/l+", 0, 1), 1);
  shownField(l);
  type("ab1C");
  EXPECT_EQ(ZopGetAttribute(l, "VALUE") ? std::string(ZopGetAttribute(l, "VALUE")) : "", "abC");
}

}  // namespace
