// The clipboard API over the in-process clipboard, and what the EDIT control puts there.
#include "controls_fixture.h"

#include <win32/kernel.h>

#include <cstring>

using ClipboardTest = ControlsTest;

namespace {

HGLOBAL text_memory(const char* s) {
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, strlen(s) + 1);
  char* p = static_cast<char*>(GlobalLock(mem));
  memcpy(p, s, strlen(s) + 1);
  GlobalUnlock(mem);
  return mem;
}

std::string read_clipboard() {
  if (!OpenClipboard(nullptr)) return "<not open>";
  std::string s;
  if (HANDLE mem = GetClipboardData(CF_TEXT)) {
    s = static_cast<const char*>(GlobalLock(mem));
    GlobalUnlock(mem);
  }
  CloseClipboard();
  return s;
}

}  // namespace

TEST_F(ClipboardTest, TextRoundTripsThroughTheApi) {
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  // A refused block stays the caller's to free; an accepted one is the clipboard's.
  HGLOBAL refused = text_memory("x");
  EXPECT_EQ(SetClipboardData(CF_TEXT, refused), nullptr);  // not open
  GlobalFree(refused);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_FALSE(OpenClipboard(nullptr));  // one opener at a time
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_NE(SetClipboardData(CF_TEXT, text_memory("copied")), nullptr);
  refused = text_memory("no");
  EXPECT_EQ(SetClipboardData(CF_BITMAP, refused), nullptr);
  GlobalFree(refused);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(read_clipboard(), "copied");
  EXPECT_EQ(read_clipboard(), "copied");  // reading leaves it there
}

TEST_F(ClipboardTest, EditCopyIsWhatTheApiReads) {
  HWND e = child("EDIT", "hello world", ES_AUTOHSCROLL, 10, 10, 150, 20, 51);
  SendMessageA(e, EM_SETSEL, 6, 11);
  SendMessageA(e, WM_COPY, 0, 0);
  EXPECT_EQ(read_clipboard(), "world");
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(CF_TEXT, text_memory("there"));
  CloseClipboard();
  SendMessageA(e, WM_PASTE, 0, 0);
  EXPECT_EQ(text_of(e), "hello there");
}
