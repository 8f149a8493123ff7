// The tooltip control ("tooltips_class32"): a list of tools, each a window (TTF_IDISHWND) or a
// rectangle of one, and one tip window that shows the text of the tool under a resting pointer.
// TTF_SUBCLASS tools are watched through a message hook of the thread, so the tool window's own
// procedure chain stays exactly as its owner set it.
#include <win32/comctl.h>
#include <win32/kernel.h>

#include <algorithm>
#include <cstring>

#include "common.h"
#include "procs.h"

namespace controls {
namespace {

constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;
constexpr int kPad = 2;

// State of one tip window. tools and rects run in parallel: entry i of both describes the same
// tool, so they must grow and shrink together. hover and shown_tool are indexes into them, with -1
// for none.
struct Tooltip {
  std::vector<PlatTooltipTool> tools;
  std::vector<RECT> rects;  // per tool, client coordinates of tool.hwnd (rectangle tools)
  bool active = true;
  bool shown = false;
  bool popped = false;  // closed by a click; stays closed until the pointer leaves the tool
  // The tool the pointer was last seen over. It stays set after the tip closes, which keeps the
  // tip from reopening until the pointer has left the tool.
  int hover = -1;
  int shown_tool = -1;
  // Negative means one line, with line breaks dropped from the text. Zero or more keeps the line
  // breaks.
  int max_width = -1;
  int delay_initial = 500;
  int delay_autopop = 5000;
  int delay_reshow = 100;
  HFONT font = nullptr;
  HHOOK hook = nullptr;
  // The text as show() split and measured it; paint() draws these lines rather than the tool's
  // text.
  std::vector<std::string> lines;
};

StateTable<Tooltip> g_tips;
// The hook is called without a window, so it needs this list to find the tips.
std::vector<HWND> g_tip_windows;

// A tool is known by its window and id together. Ids may repeat across windows.
bool same_tool(const PlatTooltipTool& t, const TTTOOLINFOA* ti) {
  return t.hwnd == ti->hwnd && t.id == ti->uId;
}

int find_tool(const Tooltip* tip, const TTTOOLINFOA* ti) {
  // Adding does not look for duplicates. If a pair was added twice, the earlier entry is the one
  // found.
  for (size_t i = 0; i < tip->tools.size(); ++i)
    if (same_tool(tip->tools[i], ti)) return static_cast<int>(i);
  return -1;
}

// The older, shorter record is accepted too, as the fields read and written here all lie within
// it.
bool record_ok(const TTTOOLINFOA* ti) { return ti && ti->cbSize >= TTTOOLINFOA_V1_SIZE; }

std::string text_of(const TTTOOLINFOA* ti) {
  // The callback marker and resource ids are numbers in a pointer's place and must not be read as
  // strings. Such tools get an empty text, and show() opens no tip for those.
  if (!ti->lpszText || ti->lpszText == LPSTR_TEXTCALLBACKA || IS_INTRESOURCE(ti->lpszText)) return {};
  return ti->lpszText;
}

// The tool under a mouse message of `hwnd` at client point `pt`, or -1.
int tool_at(const Tooltip* tip, HWND hwnd, POINT pt) {
  for (size_t i = 0; i < tip->tools.size(); ++i) {
    const PlatTooltipTool& t = tip->tools[i];
    // With TTF_IDISHWND the id is itself the window handle and the whole window counts as the
    // tool. Otherwise the point must lie in the tool's rectangle, whose right and bottom edges are
    // outside. Where tools overlap, the one added first wins.
    if (t.flags & TTF_IDISHWND) {
      if (reinterpret_cast<HWND>(t.id) == hwnd) return static_cast<int>(i);
    } else if (t.hwnd == hwnd && PtInRect(&tip->rects[i], pt)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

std::vector<std::string> split_lines(const std::string& text, bool multiline) {
  std::vector<std::string> out;
  // For "a", CR, LF, "b" a single-line tip gives "ab" and a multiline tip gives "a" and "b".
  if (!multiline) {
    std::string one;
    for (char c : text)
      if (c != '\r' && c != '\n') one += c;
    out.push_back(one);
    return out;
  }
  std::string cur;
  for (size_t i = 0; i < text.size(); ++i) {
    // CR LF counts as one break. A CR alone is kept as an ordinary character.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out.push_back(cur);
      cur.clear();
      ++i;
    } else if (text[i] == '\n') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += text[i];
    }
  }
  // The last line has no break after it, so it is added here. An empty text thus gives one empty
  // line, never an empty list.
  out.push_back(cur);
  return out;
}

void hide(HWND hwnd, Tooltip* tip) {
  // The timers are stopped even when no tip is visible, since one may still be waiting to open.
  // hover is left alone on purpose.
  KillTimer(hwnd, kShowTimer);
  KillTimer(hwnd, kPopTimer);
  if (tip->shown) {
    // The state changes before ShowWindow, which calls back into the window procedure.
    tip->shown = false;
    tip->shown_tool = -1;
    ShowWindow(hwnd, SW_HIDE);
  }
}

void show(HWND hwnd, Tooltip* tip, int index) {
  if (index < 0 || index >= static_cast<int>(tip->tools.size())) return;
  const PlatTooltipTool& t = tip->tools[static_cast<size_t>(index)];
  tip->lines = split_lines(t.text, tip->max_width >= 0);
  if (t.text.empty()) return;
  HDC hdc = GetDC(hwnd);
  int w = 0;
  int h = 0;
  if (hdc) {
    // Measuring uses the same font as paint(), or the text would not fit the window.
    HGDIOBJ old = SelectObject(hdc, font_or_system(tip->font));
    TEXTMETRICA tm{};
    GetTextMetricsA(hdc, &tm);
    for (const std::string& line : tip->lines) {
      SIZE sz{0, 0};
      GetTextExtentPoint32A(hdc, line.c_str(), static_cast<int>(line.size()), &sz);
      w = std::max(w, static_cast<int>(sz.cx));
    }
    h = static_cast<int>(tip->lines.size()) * tm.tmHeight;
    SelectObject(hdc, old);
    ReleaseDC(hwnd, hdc);
  }
  POINT pt{0, 0};
  GetCursorPos(&pt);
  tip->shown = true;
  tip->shown_tool = index;
  // The tip opens 20 pixels below the pointer's hot spot. Text 60 wide in two lines of 13 gives a
  // window of 66 by 32: 4 for padding and 2 more each way. SWP_NOACTIVATE leaves the focus where
  // it was.
  SetWindowPos(hwnd, HWND_TOPMOST, pt.x, pt.y + 20, w + 2 * kPad + 2, h + 2 * kPad + 2,
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
  InvalidateRect(hwnd, nullptr, TRUE);
  // Setting a timer that already runs restarts it, so a tip shown again after a text change gets
  // its full time.
  SetTimer(hwnd, kPopTimer, static_cast<UINT>(tip->delay_autopop), nullptr);
}

bool may_show(HWND hwnd, const Tooltip* tip, int index) {
  if (!tip->active || index < 0) return false;
  // Without TTS_ALWAYSTIP a tip appears only for tools whose top-level window is the active one.
  if (GetWindowLongA(hwnd, GWL_STYLE) & TTS_ALWAYSTIP) return true;
  // The index has no upper check here. It relies on hover being kept in step whenever a tool is
  // deleted.
  const PlatTooltipTool& t = tip->tools[static_cast<size_t>(index)];
  HWND tool_window = (t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) : t.hwnd;
  return GetAncestor(tool_window, GA_ROOT) == GetActiveWindow();
}

// One mouse message of the thread, seen by the tooltip `hwnd`.
void observe(HWND hwnd, Tooltip* tip, const MSG& m, bool relayed) {
  if (m.message < WM_MOUSEFIRST || m.message > WM_MOUSELAST || m.hwnd == hwnd) return;
  const POINT pt{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
  const int index = tool_at(tip, m.hwnd, pt);
  // Messages from the hook count only for tools that asked to be watched; the others wait for
  // TTM_RELAYEVENT. A point over no tool passes on, so leaving a tool is noticed either way.
  if (index >= 0 && !relayed && !(tip->tools[static_cast<size_t>(index)].flags & TTF_SUBCLASS)) return;
  // A mouse message other than a move closes the tip and cancels a waiting one. Over a tool it
  // also sets popped, which blocks the show timer.
  if (m.message != WM_MOUSEMOVE) {
    hide(hwnd, tip);
    tip->popped = index >= 0;
    return;
  }
  // Moves within one tool change nothing, so the delay runs from entering the tool and not from
  // the last move. A message seen more than once, by hook and relay, also ends here.
  if (index == tip->hover) return;
  hide(hwnd, tip);
  tip->hover = index;
  tip->popped = false;
  if (index >= 0) SetTimer(hwnd, kShowTimer, static_cast<UINT>(tip->delay_initial), nullptr);
}

LRESULT CALLBACK tooltip_hook(int code, WPARAM wp, LPARAM lp) {
  // Only messages really taken from the queue count. One that is merely peeked at would otherwise
  // be seen again when it is removed.
  if (code == HC_ACTION && wp == PM_REMOVE && lp) {
    const MSG m = *reinterpret_cast<const MSG*>(lp);
    // Hiding a tip runs window procedures, which could create or destroy tips and change the list.
    // The loop therefore walks a copy and looks up the state of each window again.
    const std::vector<HWND> tips = g_tip_windows;
    for (HWND w : tips)
      if (Tooltip* tip = g_tips.get(w)) observe(w, tip, m, false);
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

void paint(HWND hwnd, Tooltip* tip, HDC hdc) {
  const RECT rc = client_rect(hwnd);
  FillRect(hdc, &rc, GetSysColorBrush(COLOR_INFOBK));
  FrameRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
  HGDIOBJ old = SelectObject(hdc, font_or_system(tip->font));
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, GetSysColor(COLOR_INFOTEXT));
  TEXTMETRICA tm{};
  GetTextMetricsA(hdc, &tm);
  // The first line starts inside the one-pixel frame and the padding, and each next line is one
  // font height lower, as show() counted.
  int y = 1 + kPad;
  for (const std::string& line : tip->lines) {
    TextOutA(hdc, 1 + kPad, y, line.c_str(), static_cast<int>(line.size()));
    y += tm.tmHeight;
  }
  SelectObject(hdc, old);
}

// Writes everything but the text, so the caller's text pointer stays as it was. The index must be
// valid.
void fill_info(const Tooltip* tip, int i, TTTOOLINFOA* ti) {
  const PlatTooltipTool& t = tip->tools[static_cast<size_t>(i)];
  ti->uFlags = t.flags;
  ti->hwnd = t.hwnd;
  ti->uId = t.id;
  ti->rect = tip->rects[static_cast<size_t>(i)];
}

}  // namespace

LRESULT CALLBACK tooltip_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Tooltip* tip = g_tips.get(hwnd);
  // Before WM_NCCREATE and after WM_NCDESTROY or a reset there is no state, and messages go to the
  // default procedure.
  if (!tip && msg != WM_NCCREATE) return DefWindowProcA(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_NCCREATE: {
      tip = g_tips.create(hwnd);
      g_tip_windows.push_back(hwnd);
      // A tip is always a bordered, inactive popup, whatever style it was created with.
      const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
      SetWindowLongA(hwnd, GWL_STYLE,
                     (style & ~(WS_CHILD | WS_CAPTION | WS_THICKFRAME)) | WS_POPUP | WS_BORDER);
      SetWindowLongA(hwnd, GWL_EXSTYLE, GetWindowLongA(hwnd, GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
      // The hook covers only the thread that creates the tip, so tools in windows of other threads
      // need their messages relayed.
      tip->hook = SetWindowsHookExA(WH_GETMESSAGE, tooltip_hook, nullptr, GetCurrentThreadId());
      return DefWindowProcA(hwnd, msg, wp, lp);
    }
    case WM_NCDESTROY:
      // The hook handle is stored in the state, so it has to be released before the state is
      // erased.
      if (tip->hook) UnhookWindowsHookEx(tip->hook);
      g_tip_windows.erase(std::remove(g_tip_windows.begin(), g_tip_windows.end(), hwnd),
                          g_tip_windows.end());
      g_tips.erase(hwnd);
      return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_NCHITTEST:
      // The tip lets the mouse through, so the window beneath keeps getting moves even where the
      // tip covers it.
      return HTTRANSPARENT;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      if (hdc) paint(hwnd, tip, hdc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SHOWWINDOW:
      // Covers a tip hidden from outside by ShowWindow, which does not pass through hide().
      if (!wp) {
        tip->shown = false;
        tip->shown_tool = -1;
      }
      return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_TIMER:
      if (wp == kShowTimer) {
        // Timers repeat until killed, and this one should fire once for each tool entered.
        KillTimer(hwnd, kShowTimer);
        if (!tip->popped && may_show(hwnd, tip, tip->hover)) show(hwnd, tip, tip->hover);
      } else if (wp == kPopTimer) {
        hide(hwnd, tip);
      }
      return 0;
    case WM_SETFONT:
      tip->font = reinterpret_cast<HFONT>(wp);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(tip->font);
    case TTM_ACTIVATE:
      tip->active = wp != 0;
      if (!tip->active) hide(hwnd, tip);
      return 0;
    case TTM_SETDELAYTIME: {
      // The delay is the low word read as signed, so 0xFFFF becomes -1. A negative value restores
      // the default.
      const int v = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lp)));
      switch (wp) {
        case TTDT_INITIAL: tip->delay_initial = v < 0 ? 500 : v; break;
        case TTDT_AUTOPOP: tip->delay_autopop = v < 0 ? 5000 : v; break;
        case TTDT_RESHOW: tip->delay_reshow = v < 0 ? 100 : v; break;
        default:
          // Sets all three from one value: 200 gives an initial delay of 200, 2000 until the tip
          // closes and 40 for reshow.
          tip->delay_initial = v < 0 ? 500 : v;
          tip->delay_autopop = v < 0 ? 5000 : 10 * tip->delay_initial;
          tip->delay_reshow = v < 0 ? 100 : tip->delay_initial / 5;
      }
      return 0;
    }
    case TTM_GETDELAYTIME:
      switch (wp) {
        case TTDT_AUTOPOP: return tip->delay_autopop;
        case TTDT_RESHOW: return tip->delay_reshow;
        default: return tip->delay_initial;
      }
    case TTM_ADDTOOLA: {
      auto* ti = reinterpret_cast<const TTTOOLINFOA*>(lp);
      if (!record_ok(ti)) return FALSE;
      PlatTooltipTool t;
      t.flags = ti->uFlags;
      t.hwnd = ti->hwnd;
      t.id = ti->uId;
      t.text = text_of(ti);
      tip->tools.push_back(std::move(t));
      tip->rects.push_back(ti->rect);
      return TRUE;
    }
    case TTM_DELTOOLA: {
      auto* ti = reinterpret_cast<const TTTOOLINFOA*>(lp);
      if (!record_ok(ti)) return 0;
      const int i = find_tool(tip, ti);
      if (i < 0) return 0;
      // This must happen while the indexes still match. hide() clears shown_tool, and hover is
      // reset by hand because hide() leaves it.
      if (tip->shown_tool == i || tip->hover == i) {
        hide(hwnd, tip);
        tip->hover = -1;
      }
      tip->tools.erase(tip->tools.begin() + i);
      tip->rects.erase(tip->rects.begin() + i);
      // Later tools move down by one. With hover at 3, deleting tool 1 makes it 2, so it still
      // names the same tool.
      if (tip->hover > i) --tip->hover;
      return 0;
    }
    case TTM_NEWTOOLRECTA: {
      auto* ti = reinterpret_cast<const TTTOOLINFOA*>(lp);
      if (!record_ok(ti)) return 0;
      const int i = find_tool(tip, ti);
      // The new rectangle is used from the next mouse message on; a visible tip is not moved or
      // closed.
      if (i >= 0) tip->rects[static_cast<size_t>(i)] = ti->rect;
      return 0;
    }
    case TTM_UPDATETIPTEXTA: {
      auto* ti = reinterpret_cast<const TTTOOLINFOA*>(lp);
      if (!record_ok(ti)) return 0;
      const int i = find_tool(tip, ti);
      if (i < 0) return 0;
      tip->tools[static_cast<size_t>(i)].text = text_of(ti);
      // Showing it again splits and measures the new text and restarts the closing timer.
      if (tip->shown_tool == i) show(hwnd, tip, i);
      return 0;
    }
    case TTM_GETTEXTA: {
      auto* ti = reinterpret_cast<TTTOOLINFOA*>(lp);
      if (!record_ok(ti) || !ti->lpszText) return 0;
      const int i = find_tool(tip, ti);
      const std::string t = i >= 0 ? tip->tools[static_cast<size_t>(i)].text : std::string();
      // wParam gives the buffer's size; without it the buffer is taken to hold 80 characters.
      const size_t room = wp ? static_cast<size_t>(wp) : 80;
      // One place is kept for the terminator: a size of 10 copies at most 9 characters. room is
      // never zero here, so the subtraction cannot wrap. An unknown tool gives an empty string.
      const size_t n = std::min<size_t>(t.size(), room - 1);
      std::memcpy(ti->lpszText, t.data(), n);
      ti->lpszText[n] = '\0';
      return 0;
    }
    case TTM_GETTOOLINFOA: {
      auto* ti = reinterpret_cast<TTTOOLINFOA*>(lp);
      if (!record_ok(ti)) return FALSE;
      const int i = find_tool(tip, ti);
      if (i < 0) return FALSE;
      fill_info(tip, i, ti);
      return TRUE;
    }
    case TTM_GETTOOLCOUNT:
      return static_cast<LRESULT>(tip->tools.size());
    case TTM_ENUMTOOLSA: {
      auto* ti = reinterpret_cast<TTTOOLINFOA*>(lp);
      // Tools are numbered from zero in the order they were added, less those deleted.
      const size_t i = static_cast<size_t>(wp);
      if (!record_ok(ti) || i >= tip->tools.size()) return FALSE;
      fill_info(tip, static_cast<int>(i), ti);
      return TRUE;
    }
    case TTM_GETCURRENTTOOLA: {
      // The return value says whether a tip is visible. The record is optional, so a null lParam
      // just asks the question.
      if (!tip->shown) return FALSE;
      auto* ti = reinterpret_cast<TTTOOLINFOA*>(lp);
      if (record_ok(ti)) fill_info(tip, tip->shown_tool, ti);
      return TRUE;
    }
    case TTM_RELAYEVENT:
      // The last argument marks the message as relayed, which lifts the need for TTF_SUBCLASS.
      if (lp) observe(hwnd, tip, *reinterpret_cast<const MSG*>(lp), true);
      return 0;
    case TTM_SETMAXTIPWIDTH: {
      const int old = tip->max_width;
      // Takes effect when the tip is next shown; a visible one keeps its lines until then.
      tip->max_width = static_cast<int>(lp);
      return old;
    }
    case TTM_GETMAXTIPWIDTH:
      return tip->max_width;
    case TTM_POP:
      // hover stays set, so the tip does not come back until the pointer leaves the tool and
      // enters again.
      hide(hwnd, tip);
      return 0;
    case TTM_UPDATE:
      if (tip->shown) show(hwnd, tip, tip->shown_tool);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

bool tooltip_model(HWND hwnd, PlatTooltipState* out) {
  const Tooltip* tip = g_tips.get(hwnd);
  if (!tip || !out) return false;
  out->tools = tip->tools;
  out->active = tip->active;
  // The tip counts as shown only if the window is visible too. Tool and lines are reported just in
  // that case, so text left from an earlier tip does not appear.
  out->shown = tip->shown && IsWindowVisible(hwnd);
  out->shown_tool = out->shown ? tip->shown_tool : -1;
  out->max_width = tip->max_width;
  out->lines = out->shown ? tip->lines : std::vector<std::string>{};
  return true;
}

void tooltip_reset() {
  // Creating a tip puts an entry in both containers, so both are emptied together.
  g_tips.clear();
  g_tip_windows.clear();
}

}  // namespace controls
