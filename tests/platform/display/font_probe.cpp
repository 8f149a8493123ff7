// Asks for a font on the screen, for the font dialog's screen test: shows a window, opens the
// font dialog it owns (effects on) and prints the answer and what the dialog filled in.
#include <win32/comdlg.h>
#include <win32/user.h>

#include <cstdio>
#include <cstring>

int main() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "FontProbe";
  RegisterClassA(&wc);
  HWND owner = CreateWindowExA(0, "FontProbe", "Font probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100,
                               nullptr, nullptr, nullptr, nullptr);
  LOGFONTA lf;
  std::memset(&lf, 0, sizeof lf);
  CHOOSEFONTA cf;
  std::memset(&cf, 0, sizeof cf);
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = owner;
  cf.lpLogFont = &lf;
  cf.Flags = CF_EFFECTS | CF_SCREENFONTS;
  const BOOL ok = ChooseFontA(&cf);
  std::printf("%d\t%s\t%ld\t%ld\t%d\t%d\t%d\n", ok, lf.lfFaceName, static_cast<long>(lf.lfHeight),
              static_cast<long>(lf.lfWeight), lf.lfItalic, lf.lfUnderline, cf.iPointSize);
  std::fflush(stdout);
  DestroyWindow(owner);
  return 0;
}
