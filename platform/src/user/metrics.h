// System metrics, colours and parameters: one configurable table each (classic 96 dpi look).
#pragma once

#include <win32/user.h>

namespace user {

struct Screen {
  int width = 1024;
  int height = 768;
  RECT work{0, 0, 1024, 738};
};
Screen& screen();
void set_metric(int index, int value);
void set_sys_color(int index, COLORREF color);
UINT double_click_time();
UINT hover_time();

}  // namespace user
