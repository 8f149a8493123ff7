// The ANSI code page: its choice from the environment, UTF-8 text drawn and measured by
// characters, typed characters arriving as UTF-8, edits and lists stepping over whole
// characters, and Windows-1252 text (or text that is not UTF-8) shown as before.
#include "controls_fixture.h"

#include <win32/kernel.h>

#include <cstdlib>
#include <cstring>

#include "kernel/codepage.h"

namespace {

const HKL kAbnt = reinterpret_cast<HKL>(static_cast<uintptr_t>(0x04160416));

// Restores the variables a test changes.
class EnvGuard {
 public:
  EnvGuard() {
    for (const char* n : kNames) saved_.emplace_back(n, std::getenv(n) ? std::getenv(n) : "\x01");
  }
  ~EnvGuard() {
    for (auto& [n, v] : saved_) v == "\x01" ? unsetenv(n) : setenv(n, v.c_str(), 1);
    codepage::reset();
  }
  static constexpr const char* kNames[] = {"ZOP_CODEPAGE", "LC_ALL", "LC_CTYPE", "LANG"};

 private:
  std::vector<std::pair<const char*, std::string>> saved_;
};

}  // namespace

using CodePageTest = ControlsTest;

TEST(CodePageSetting, ComesFromZopCodepageThenTheLocale) {
  struct Case {
    const char* zop;
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    UINT cp;
  } cases[] = {
      {"utf8", nullptr, nullptr, "C", CP_UTF8},
      {"UTF-8", nullptr, nullptr, nullptr, CP_UTF8},
      {"1252", nullptr, nullptr, "pt_BR.UTF-8", 1252},  // the setting wins over the locale
      {nullptr, nullptr, nullptr, "pt_BR.UTF-8", CP_UTF8},
      {nullptr, nullptr, nullptr, "pt_BR.ISO-8859-1", 1252},
      {nullptr, "C", nullptr, "en_US.utf8", 1252},  // LC_ALL first
      {nullptr, nullptr, "C.UTF-8", "C", CP_UTF8},  // then LC_CTYPE
      {nullptr, nullptr, nullptr, nullptr, 1252},
  };
  EnvGuard guard;
  for (const Case& c : cases) {
    const char* values[] = {c.zop, c.lc_all, c.lc_ctype, c.lang};
    for (int i = 0; i < 4; ++i)
      values[i] ? setenv(EnvGuard::kNames[i], values[i], 1) : unsetenv(EnvGuard::kNames[i]);
    codepage::reset();
    EXPECT_EQ(GetACP(), c.cp) << (c.zop ? c.zop : "-") << " " << (c.lang ? c.lang : "-");
  }
}

TEST(CodePageText, ConversionsForTheDesktop) {
  plat_test_reset();
  plat_test_set_codepage(CP_UTF8);
  EXPECT_EQ(codepage::to_utf8("A\xC3\xA7\xC3\xBA" "car"), "A\xC3\xA7\xC3\xBA" "car");  // kept
  EXPECT_EQ(codepage::to_utf8("A\xE7\xFA" "car"), "A\xC3\xA7\xC3\xBA" "car");  // not UTF-8: 1252
  EXPECT_EQ(codepage::from_utf8("\xE2\x82\xAC"), "\xE2\x82\xAC");
  plat_test_set_codepage(1252);
  EXPECT_EQ(codepage::to_utf8("A\xC3\xA7"), "A\xC3\x83\xC2\xA7");  // 1252 bytes, whatever they hold
  EXPECT_EQ(codepage::from_utf8("\xE2\x82\xAC\xC3\xA7"), "\x80\xE7");
  plat_test_reset();
}

TEST(CodePageText, AssemblerPutsCharactersTogether) {
  plat_test_reset();
  plat_test_set_codepage(CP_UTF8);
  struct Case {
    const char* bytes;
    std::vector<std::string> out;
  } cases[] = {
      {"a\xC3\xA7", {"a", "\xC3\xA7"}},
      {"\xE2\x82\xAC\xF0\x9F\x98\x80", {"\xE2\x82\xAC", "\xF0\x9F\x98\x80"}},
      {"\xC3" "b", {"b"}},          // a lead byte cut short is dropped
      {"\xFFx\x80", {"\xFF", "x", "\x80"}},  // a byte that starts nothing stays a character of its own
      {"\xE0\x80\x80", {"\x80"}},   // an overlong form is not taken as one character
  };
  for (const Case& c : cases) {
    codepage::CharAssembler a;
    std::vector<std::string> got;
    std::string ch;
    for (const char* p = c.bytes; *p; ++p)
      if (a.feed(static_cast<uint8_t>(*p), &ch)) got.push_back(ch);
    EXPECT_EQ(got, c.out) << c.bytes;
  }
  plat_test_reset();
}

// The ç key of the ABNT layout, typed through the input path, as the code page gives it.
TEST_F(CodePageTest, TypedCharactersArriveInTheCodePage) {
  struct Case {
    UINT cp;
    std::string after_typing, after_backspace;
  } cases[] = {
      {CP_UTF8, "a\xC3\xA7\xC3\xA7", "a\xC3\xA7"},
      {1252, "a\xE7\xE7", "a\xE7"},
  };
  for (const Case& c : cases) {
    plat_test_set_codepage(c.cp);
    plat_test_set_keyboard_layout(kAbnt);
    HWND e = child("EDIT", "", ES_AUTOHSCROLL, 10, 10, 150, 20, 51);
    SetFocus(e);
    plat_test_type("a");
    key(VK_OEM_1);
    key(VK_OEM_1);
    EXPECT_EQ(text_of(e), c.after_typing);
    key(VK_BACK);
    EXPECT_EQ(text_of(e), c.after_backspace);  // one character, all of its bytes
    DestroyWindow(e);
  }
}

TEST_F(CodePageTest, DeadKeysComposeIntoUtf8) {
  plat_test_set_codepage(CP_UTF8);
  plat_test_set_keyboard_layout(kAbnt);
  HWND e = child("EDIT", "", ES_AUTOHSCROLL, 10, 10, 150, 20, 51);
  SetFocus(e);
  key(VK_OEM_4);  // dead acute
  plat_test_type("u");
  key(VK_OEM_7);  // dead tilde
  plat_test_type("a");
  plat_test_pump();
  EXPECT_EQ(text_of(e), "\xC3\xBA\xC3\xA3");
}

TEST_F(CodePageTest, CaretAndSelectionStepOverWholeCharacters) {
  plat_test_set_codepage(CP_UTF8);
  // "aç€😀b": characters of 1, 2, 3, 4 and 1 bytes
  const char* text = "a\xC3\xA7\xE2\x82\xAC\xF0\x9F\x98\x80" "b";
  HWND e = child("EDIT", text, ES_AUTOHSCROLL, 10, 10, 200, 20, 51);
  SetFocus(e);
  SendMessageA(e, EM_SETSEL, 0, 0);
  std::vector<int> right, left;
  for (int i = 0; i < 5; ++i) {
    SendMessageA(e, WM_KEYDOWN, VK_RIGHT, 0);
    right.push_back(edit_state(e).caret);
  }
  for (int i = 0; i < 5; ++i) {
    SendMessageA(e, WM_KEYDOWN, VK_LEFT, 0);
    left.push_back(edit_state(e).caret);
  }
  EXPECT_EQ(right, (std::vector<int>{1, 3, 6, 10, 11}));
  EXPECT_EQ(left, (std::vector<int>{10, 6, 3, 1, 0}));
  // Delete takes the whole character after the caret.
  SendMessageA(e, EM_SETSEL, 3, 3);
  SendMessageA(e, WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(text_of(e), "a\xC3\xA7\xF0\x9F\x98\x80" "b");
  // Every position a point answers is a character boundary.
  HDC dc = GetDC(e);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  for (int x = 0; x < 60; ++x) {
    const int pos = LOWORD(SendMessageA(e, EM_CHARFROMPOS, 0, MAKELPARAM(x, 5)));
    EXPECT_TRUE(pos == 0 || pos == 1 || pos == 3 || pos == 7 || pos == 8) << x << " -> " << pos;
  }
  ReleaseDC(e, dc);
}

TEST_F(CodePageTest, TextThatIsNotUtf8StepsByBytes) {
  plat_test_set_codepage(CP_UTF8);
  HWND e = child("EDIT", "a\xE7\xFA", ES_AUTOHSCROLL, 10, 10, 200, 20, 51);  // Windows-1252 bytes
  SetFocus(e);
  SendMessageA(e, EM_SETSEL, 3, 3);
  SendMessageA(e, WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(edit_state(e).caret, 2);
  send_chars(e, "\b");
  EXPECT_EQ(text_of(e), "a\xFA");
}

TEST_F(CodePageTest, LimitNeverCutsACharacter) {
  plat_test_set_codepage(CP_UTF8);
  HWND e = child("EDIT", "", ES_AUTOHSCROLL, 10, 10, 200, 20, 51);
  SendMessageA(e, EM_LIMITTEXT, 4, 0);
  SendMessageA(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("a\xC3\xA7\xC3\xA7"));
  EXPECT_EQ(text_of(e), "a\xC3\xA7");
  send_chars(e, "\xC3\xA7");  // would need 5 bytes
  EXPECT_EQ(text_of(e), "a\xC3\xA7");
}

TEST_F(CodePageTest, PasswordShowsOneMarkForEachCharacter) {
  plat_test_set_codepage(CP_UTF8);
  HWND a = child("EDIT", "\xC3\xA7\xC3\xA7", ES_PASSWORD | ES_AUTOHSCROLL, 10, 10, 100, 20, 51);
  HWND b = child("EDIT", "xx", ES_PASSWORD | ES_AUTOHSCROLL, 10, 40, 100, 20, 52);
  plat_test_pump();
  const PlatPixels pa = plat_test_window_pixels(a), pb = plat_test_window_pixels(b);
  ASSERT_EQ(pa.width, pb.width);
  EXPECT_EQ(pa.px, pb.px);
}

// A title saved as UTF-8 under UTF-8 looks as the same title in Windows-1252 under 1252; text
// that is not UTF-8 looks the same under either code page.
TEST_F(CodePageTest, Utf8TextShowsAsTheSameTextIn1252) {
  auto draw = [&](UINT cp, const char* text) {
    plat_test_set_codepage(cp);
    HWND s = child("STATIC", text, 0, 10, 10, 200, 20, 60);
    plat_test_pump();
    PlatPixels px = plat_test_window_pixels(s);
    HDC dc = GetDC(s);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SIZE sz{0, 0};
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &sz);
    ReleaseDC(s, dc);
    DestroyWindow(s);
    return std::make_pair(px, sz.cx);
  };
  const auto ansi = draw(1252, "A\xE7\xFA" "car \x80");
  const auto utf8 = draw(CP_UTF8, "A\xC3\xA7\xC3\xBA" "car \xE2\x82\xAC");
  const auto mojibake = draw(1252, "A\xC3\xA7\xC3\xBA" "car \xE2\x82\xAC");
  const auto old = draw(CP_UTF8, "A\xE7\xFA" "car \x80");
  EXPECT_EQ(utf8.first.px, ansi.first.px);
  EXPECT_EQ(utf8.second, ansi.second);
  EXPECT_EQ(old.first.px, ansi.first.px);
  EXPECT_NE(mojibake.first.px, ansi.first.px);
  EXPECT_GT(mojibake.second, ansi.second);
}

TEST_F(CodePageTest, ListTypeAheadMatchesAWholeCharacter) {
  plat_test_set_codepage(CP_UTF8);
  HWND l = child("LISTBOX", "", LBS_NOTIFY, 10, 10, 100, 100, 70);
  for (const char* s : {"casa", "\xC3\xA7" "arro", "\xC3\xA9gua"})
    SendMessageA(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SetFocus(l);
  send_chars(l, "\xC3\xA7");
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), 1);
  send_chars(l, "\xC3\xA9");
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), 2);
}

// DrawText shows every line as the whole text: one line that is not UTF-8 makes all of it 1252.
TEST_F(CodePageTest, DrawTextShowsAllLinesAsTheWholeText) {
  auto width = [&](UINT cp, const char* text) {
    plat_test_set_codepage(cp);
    HDC dc = GetDC(parent);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    RECT r{0, 0, 500, 100};
    DrawTextA(dc, text, -1, &r, DT_CALCRECT);
    ReleaseDC(parent, dc);
    return r.right;
  };
  const char* mixed = "\xC3\xA7\xC3\xA7\xC3\xA7\xC3\xA7\r\n\xE7";
  EXPECT_EQ(width(CP_UTF8, mixed), width(1252, mixed));
  EXPECT_LT(width(CP_UTF8, "\xC3\xA7\xC3\xA7\xC3\xA7\xC3\xA7\r\nc"), width(1252, mixed));
}
