// MessageBox: a modal system dialog sized to its text, icon and buttons. It disables its owner, shows a dialog window (so it takes
// the activation while it is up), delivers what is already pending in its nested loop (hooks
// and timers keep running), takes its answer from the scripted answers and otherwise answers
// with its default button; every call is logged. With a display and no scripted answer, the box
// shows its buttons and waits for the person to press one; with no display it writes its caption
// and text on standard error and answers as a box closed without a choice.
#include "dialogs/dialog_window.h"

#include <win32/headless.h>

#include "display/display.h"

#include <win32/testing.h>

#include <algorithm>
#include <cstring>
#include <deque>

namespace dialogs {
namespace {
struct MessageBoxes {
  std::deque<std::function<int(HWND)>> answers;
  std::vector<PlatMessageBoxCall> log;
};
MessageBoxes& boxes() {
  static MessageBoxes m;
  return m;
}

int default_answer(UINT type) {
  static constexpr int kButtons[6][3] = {
      {IDOK, IDOK, IDOK},          {IDOK, IDCANCEL, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE},
      {IDYES, IDNO, IDCANCEL},     {IDYES, IDNO, IDNO},       {IDRETRY, IDCANCEL, IDCANCEL},
  };
  UINT kind = type & MB_TYPEMASK;
  if (kind > 5) kind = 0;
  UINT def = (type & MB_DEFMASK) >> 8;
  if (def > 2) def = 0;
  return kButtons[kind][def];
}

// What the box answers when it is closed without a button: Cancel where it has one, else the
// answer that does nothing (OK alone, No, Abort).
int closed_answer(UINT type) {
  static constexpr int kClosed[6] = {IDOK, IDCANCEL, IDABORT, IDCANCEL, IDNO, IDCANCEL};
  UINT kind = type & MB_TYPEMASK;
  return kClosed[kind > 5 ? 0 : kind];
}


struct Buttons {
  int ids[3];
  int count;
};
constexpr Buttons kButtons[6] = {
    {{IDOK}, 1},          {{IDOK, IDCANCEL}, 2}, {{IDABORT, IDRETRY, IDIGNORE}, 3},
    {{IDYES, IDNO, IDCANCEL}, 3}, {{IDYES, IDNO}, 2}, {{IDRETRY, IDCANCEL}, 2},
};
const char* button_text(int id) {
  switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "&Abort";
    case IDRETRY: return "&Retry";
    case IDIGNORE: return "&Ignore";
    case IDYES: return "&Yes";
    default: return "&No";
  }
}

// The box's layout: the icon its style names at the top left, the text beside it in the GUI
// font wrapped at two thirds of the screen's width, the buttons' row centred below; the whole
// kept within the work area.
constexpr int kMargin = 12, kIcon = 32, kButtonW = 75, kButtonH = 23, kButtonGap = 8, kBottom = 10;
constexpr int kTextId = 0xFFFF, kIconId = 20;
constexpr DWORD kBoxStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kBoxExStyle = WS_EX_DLGMODALFRAME;
constexpr UINT kTextFormat = DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;

const Buttons& buttons_of(UINT type) {
  UINT kind = type & MB_TYPEMASK;
  return kButtons[kind > 5 ? 0 : kind];
}

struct Layout {
  RECT window;        // screen coordinates
  RECT text;          // client coordinates
  bool icon = false;  // at (kMargin, kMargin), kIcon square
  int buttons_y = 0;
};

SIZE text_size(const char* text, int wrap) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  RECT r{0, 0, wrap, 0};
  DrawTextA(dc, text, -1, &r, kTextFormat | DT_CALCRECT);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return SIZE{r.right - r.left, std::max<LONG>(r.bottom - r.top, tm.tmHeight)};
}

Layout layout(const char* text, const char* caption, UINT type) {
  Layout l;
  l.icon = (type & MB_ICONMASK) != 0;
  const int n = buttons_of(type).count;
  const int text_x = kMargin + (l.icon ? kIcon + kMargin : 0);
  const int wrap = std::max(GetSystemMetrics(SM_CXSCREEN) * 2 / 3 - text_x - kMargin, 1);
  const SIZE t = text_size(text, wrap);
  const int row = n * kButtonW + (n - 1) * kButtonGap;
  const int top_h = std::max<int>(t.cy, l.icon ? kIcon : 0);
  const int text_y = kMargin + (top_h - t.cy) / 2;
  int cw = std::max<int>(text_x + t.cx + kMargin, row + 2 * kMargin);
  // The caption fits as well, beside the close box.
  cw = std::max<int>(cw, text_size(caption, 10000).cx + GetSystemMetrics(SM_CYCAPTION) + 2 * kMargin);
  int ch = kMargin + top_h + kMargin + kButtonH + kBottom;
  RECT frame{0, 0, cw, ch};
  AdjustWindowRectEx(&frame, kBoxStyle, FALSE, kBoxExStyle);
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  const int ww = std::min<int>(frame.right - frame.left, work.right - work.left);
  const int wh = std::min<int>(frame.bottom - frame.top, work.bottom - work.top);
  // What the work area takes off comes off the text.
  cw -= (frame.right - frame.left) - ww;
  ch -= (frame.bottom - frame.top) - wh;
  l.window = centred(ww, wh);
  l.buttons_y = ch - kBottom - kButtonH;
  l.text = RECT{text_x, text_y, std::max(text_x, cw - kMargin),
                std::max(text_y, std::min<int>(text_y + t.cy, l.buttons_y - kMargin))};
  return l;
}

// The icons the style names, drawn in the box: a red disc with a cross, a blue disc with a
// question mark, a yellow triangle with an exclamation mark, a blue disc with an "i".
void draw_icon(HDC dc, const RECT& rc, UINT type) {
  const UINT icon = type & MB_ICONMASK;
  const bool warning = icon == MB_ICONEXCLAMATION;
  COLORREF fill = icon == MB_ICONHAND ? RGB(255, 0, 0) : warning ? RGB(255, 255, 0) : RGB(0, 0, 255);
  HBRUSH brush = CreateSolidBrush(fill);
  HGDIOBJ old_brush = SelectObject(dc, brush);
  HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
  if (warning) {
    POINT tri[3] = {{rc.left + kIcon / 2, rc.top}, {rc.right - 1, rc.bottom - 2}, {rc.left, rc.bottom - 2}};
    Polygon(dc, tri, 3);
  } else {
    Ellipse(dc, rc.left, rc.top, rc.right, rc.bottom);
  }
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
  DeleteObject(brush);
  const char* mark = icon == MB_ICONHAND ? "X" : icon == MB_ICONQUESTION ? "?" : warning ? "!" : "i";
  LOGFONTA lf{};
  lf.lfHeight = -20;
  lf.lfWeight = FW_BOLD;
  std::strcpy(lf.lfFaceName, "Arial");
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ old_font = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, warning ? RGB(0, 0, 0) : RGB(255, 255, 255));
  RECT r = rc;
  if (warning) r.top += 6;
  DrawTextA(dc, mark, 1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old_font);
  DeleteObject(font);
}

// What the box on screen waits for: the id of a pressed button. The close box and Escape give
// Cancel, or OK for a box with only that; boxes without either ignore them.
struct OnScreen {
  dialogs::Commands commands;
};

INT_PTR CALLBACK box_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_DRAWITEM && wp == kIconId) {
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
    draw_icon(dis->hDC, dis->rcItem, static_cast<UINT>(GetWindowLongPtrA(dis->hwndItem, GWLP_USERDATA)));
    return TRUE;
  }
  auto* s = reinterpret_cast<OnScreen*>(GetWindowLongPtrA(hwnd, DWLP_USER));
  if (msg != WM_COMMAND || !s) return FALSE;
  s->commands.emplace_back(LOWORD(wp), HIWORD(wp));
  return TRUE;
}

// The box's controls: its icon, its text and its buttons; the default one is the result.
HWND fill_box(HWND box, const Layout& l, const char* text, UINT type) {
  if (l.icon) {
    HWND icon = dialogs::add_control(box, "Static", "", SS_OWNERDRAW, kIconId, kMargin, kMargin, kIcon, kIcon);
    SetWindowLongPtrA(icon, GWLP_USERDATA, static_cast<LONG_PTR>(type));
  }
  dialogs::add_control(box, "Static", text, SS_LEFT | SS_NOPREFIX, kTextId, l.text.left, l.text.top,
                       l.text.right - l.text.left, l.text.bottom - l.text.top);
  const Buttons& b = buttons_of(type);
  UINT def = (type & MB_DEFMASK) >> 8;
  if (static_cast<int>(def) >= b.count) def = 0;
  RECT client;
  GetClientRect(box, &client);
  int x = (client.right - (b.count * kButtonW + (b.count - 1) * kButtonGap)) / 2;
  HWND focus = nullptr;
  for (int i = 0; i < b.count; ++i, x += kButtonW + kButtonGap) {
    int id = b.ids[i];
    DWORD style = WS_TABSTOP | (i == static_cast<int>(def) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    HWND h = dialogs::add_control(box, "Button", button_text(id), style, id, x, l.buttons_y, kButtonW, kButtonH);
    if (i == static_cast<int>(def)) focus = h;
  }
  SendMessageA(box, DM_SETDEFID, static_cast<WPARAM>(b.ids[def]), 0);
  return focus;
}

int ask_on_screen(HWND box, UINT type, int fallback) {
  const Buttons& b = buttons_of(type);
  OnScreen s;
  int answer = 0;
  SetWindowLongPtrA(box, DWLP_USER, reinterpret_cast<LONG_PTR>(&s));
  dialogs::modal_loop(box, s.commands, [&](int id, int) {
    if (id == IDCANCEL && b.count == 1) id = IDOK;
    for (int i = 0; i < b.count; ++i)
      if (b.ids[i] == id) answer = id;
    return answer != 0;
  });
  if (IsWindow(box)) SetWindowLongPtrA(box, DWLP_USER, 0);
  return answer ? answer : fallback;
}
}  // namespace
}  // namespace dialogs

namespace user {
void reset_messageboxes() { dialogs::boxes() = dialogs::MessageBoxes{}; }
}  // namespace user

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  dialogs::MessageBoxes& m = dialogs::boxes();
  if (owner && !IsWindow(owner)) owner = nullptr;
  m.log.push_back(PlatMessageBoxCall{owner, text ? text : "", caption ? caption : "Error", type});
  dialogs::ModalOwner modal(owner, (type & MB_TASKMODAL) != 0);
  DWORD ex = dialogs::kBoxExStyle | ((type & MB_TOPMOST) ? WS_EX_TOPMOST : 0);
  const char* shown_caption = caption ? caption : "Error";
  const dialogs::Layout l = dialogs::layout(text ? text : "", shown_caption, type);
  HWND box = dialogs::create_dialog(modal.root(), dialogs::kBoxStyle, ex, l.window, shown_caption,
                                    dialogs::box_proc, 0);
  if (box) {
    HWND focus = dialogs::fill_box(box, l, text ? text : "", type);
    SendMessageA(box, WM_INITDIALOG, 0, 0);
    ShowWindow(box, SW_SHOWNORMAL);
    if (focus && IsWindow(focus)) SetFocus(focus);
  }
  int answer = dialogs::default_answer(type);
  bool alive = dialogs::pump_pending();
  if (m.answers.empty() && PlatNoDisplay()) {
    PlatNotice(std::string("no display for message box \"") + (caption ? caption : "Error") +
               "\": " + (text ? text : ""));
    answer = dialogs::closed_answer(type);
  } else if (!m.answers.empty()) {
    std::function<int(HWND)> next = std::move(m.answers.front());
    m.answers.pop_front();
    answer = next(box);
    if (alive) dialogs::pump_pending();
  } else if (box && alive && display::on_screen()) {
    answer = dialogs::ask_on_screen(box, type, answer);
  }
  // The owner is enabled again before the box goes, so that it takes the activation back.
  modal.restore();
  if (box && IsWindow(box)) DestroyWindow(box);
  return answer;
}

BOOL MessageBeep(UINT /*type*/) { return TRUE; }

void plat_test_answer_messagebox(int answer) {
  dialogs::boxes().answers.push_back([answer](HWND) { return answer; });
}
void plat_test_answer_messagebox_with(std::function<int(HWND box)> answer) {
  dialogs::boxes().answers.push_back(std::move(answer));
}
const std::vector<PlatMessageBoxCall>& plat_test_messagebox_log() { return dialogs::boxes().log; }
