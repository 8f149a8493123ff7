// Times the display back end's present on a real screen: a full redraw of a 1024 x 768 window
// and the repaint of one button in it. Run through bench/display/run.sh, which starts Xvfb.
#include <win32/gdi.h>
#include <win32/user.h>

#include "display/display.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

int frame = 0;

LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg != WM_PAINT) return DefWindowProcA(hwnd, msg, wp, lp);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  // A different picture each frame, so every present carries new pixels.
  HBRUSH b = CreateSolidBrush(RGB(frame * 7 & 0xFF, frame * 13 & 0xFF, 128));
  FillRect(dc, &ps.rcPaint, b);
  DeleteObject(b);
  EndPaint(hwnd, &ps);
  return 0;
}

void pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

// Median and 90th percentile of `runs` presents after repainting `target`, in milliseconds.
void measure(const char* what, HWND target, int runs) {
  const display::Backend* b = display::backend();
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    ++frame;
    InvalidateRect(target, nullptr, TRUE);
    UpdateWindow(target);
    auto t0 = std::chrono::steady_clock::now();
    b->present();
    auto t1 = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    b->pump();
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%-28s median %7.3f ms   p90 %7.3f ms   (%d presents)\n", what, ms[ms.size() / 2],
              ms[ms.size() * 9 / 10], runs);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
  GetSystemMetrics(SM_CXSCREEN);  // the layer starts its display here
  if (!display::backend()) {
    std::fprintf(stderr, "no display: run through bench/display/run.sh (it starts Xvfb)\n");
    return 2;
  }
  WNDCLASSA wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = "PresentBench";
  RegisterClassA(&wc);
  HWND top = CreateWindowExA(0, "PresentBench", "present bench", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768,
                             nullptr, nullptr, nullptr, nullptr);
  HWND button = CreateWindowExA(0, "Button", "OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 100, 100, 75, 23,
                                top, nullptr, nullptr, nullptr);
  pump();
  display::backend()->present();
  measure("full 1024 x 768 redraw", top, runs);
  measure("one button repaint", button, runs);
  DestroyWindow(top);
  return 0;
}
