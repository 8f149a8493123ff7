// SHBrowseForFolder: a modal browser window that plays the scripted answer in its nested loop.
// Its callback gets BFFM_INITIALIZED, then BFFM_SELCHANGED for each new selection (also one set
// with BFFM_SETSELECTION); only an existing folder can be taken (BIF_VALIDATE reports others
// with BFFM_VALIDATEFAILED). The result is an item id list of the POSIX path. With no display
// and no answer it says so on standard error and cancels; on the screen the person browses.
#include <win32/headless.h>
#include <win32/shell.h>

#include "dialogs/answers.h"
#include "dialogs/dialog_window.h"
#include "display/display.h"
#include "shell/pidl.h"

#include <dirent.h>

#include <algorithm>
#include <cstring>

namespace dialogs {
namespace {

// State of one browser, kept on the stack of SHBrowseForFolderA. browser_proc reaches it through
// DWLP_USER, so it has to outlive the window.
struct Browser {
  BROWSEINFOA* info = nullptr;
  HWND dialog = nullptr;
  // The path last given to select(). It is empty until something is selected, and becomes the
  // result when the browser is accepted.
  std::string selection;
  bool ok_enabled = true;
  // An index, not a reference: a browser opened from inside the callback adds to the same log and
  // may move its entries.
  size_t log_index = 0;
  std::vector<std::pair<int, int>>* commands = nullptr;  // on the screen: (id, code) to handle
};

// The window is checked on each call because an earlier callback or script step may have destroyed
// it. Without a callback the result is 0.
int callback(Browser& b, UINT msg, LPARAM lp) {
  if (!b.info->lpfn || !b.dialog || !IsWindow(b.dialog)) return 0;
  return b.info->lpfn(b.dialog, msg, lp, b.info->lParam);
}

// The selection is stored before the callback runs. A callback that answers with BFFM_SETSELECTION
// comes back here, and its inner selection stands because nothing is written afterwards. The item
// id list is freed on return, so the callback must copy what it wants to keep.
void select(Browser& b, const std::string& path) {
  b.selection = path;
  LPITEMIDLIST pidl = shell::make_pidl(path);
  callback(b, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(pidl));
  CoTaskMemFree(pidl);
}

INT_PTR CALLBACK browser_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* b = reinterpret_cast<Browser*>(GetWindowLongPtrA(hwnd, DWLP_USER));
  if (!b) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: return TRUE;
    // A nonzero wp means lp is a path string, otherwise it is an item id list. A null string or an
    // unreadable list leaves the path empty, and the request is ignored.
    case BFFM_SETSELECTIONA: {
      std::string path;
      if (wp) {
        if (lp) path = absolute_path(current_directory(), reinterpret_cast<const char*>(lp));
      } else if (!shell::pidl_path(reinterpret_cast<LPCITEMIDLIST>(lp), &path)) {
        path.clear();
      }
      if (!path.empty() && is_directory(path)) {
        answers().folder_log[b->log_index].preselected = path;
        select(*b, path);
      }
      return TRUE;
    }
    case BFFM_ENABLEOK: b->ok_enabled = lp != 0; return TRUE;
    case BFFM_SETSTATUSTEXTA: return TRUE;
    case WM_COMMAND:
      // Commands are queued, not acted on, so the list is not refilled while it is still sending
      // its notification. Without a queue, as during a script, they count as unhandled.
      if (!b->commands) return FALSE;
      b->commands->emplace_back(LOWORD(wp), HIWORD(wp));
      return TRUE;
    default: return FALSE;
  }
}

// One scripted step; true when it closed the browser (`*ok` says whether with a choice).
bool play(Browser& b, const PlatDialogStep& step, bool* ok) {
  switch (step.kind) {
    case PlatDialogStep::Select:
      if (!step.paths.empty()) select(b, absolute_path(current_directory(), step.paths.front()));
      return false;
    case PlatDialogStep::Accept:
      // A refused Accept is not an end: the browser stays up and the next step or click goes on
      // from there.
      if (b.selection.empty() || !b.ok_enabled) return false;
      if (!is_directory(b.selection)) {
        // The callback's return value is not used; the browser stays open either way.
        if (b.info->ulFlags & BIF_VALIDATE)
          callback(b, BFFM_VALIDATEFAILEDA, reinterpret_cast<LPARAM>(b.selection.c_str()));
        return false;
      }
      *ok = true;
      return true;
    case PlatDialogStep::Cancel: *ok = false; return true;
    case PlatDialogStep::Resize:
      // The new style is also the one created with a sizing frame; for the old one the step does
      // nothing. SWP_NOMOVE makes the zero position irrelevant.
      if (b.info->ulFlags & BIF_NEWDIALOGSTYLE)
        SetWindowPos(b.dialog, nullptr, 0, 0, step.width, step.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      return false;
    case PlatDialogStep::Run:
      if (step.run) step.run(b.dialog);
      return false;
    case PlatDialogStep::Filter: return false;
  }
  return false;
}

// ---- on the screen ------------------------------------------------------------------------------
// With a display and no scripted answer: the title, the folder shown and its subfolders. A click
// selects a subfolder, a double click opens it ("[..]" goes up), OK takes the selection (the
// folder shown when nothing else is selected), through the same steps a script plays.
constexpr int kIdFolder = 1001, kIdList = 1002;

// Falls back to the current directory when nothing is selected or the selected folder no longer
// exists.
std::string folder_shown(const Browser& b) {
  if (b.selection.empty() || !is_directory(b.selection)) return current_directory();
  return b.selection;
}

void fill(HWND dialog, const std::string& folder) {
  SetDlgItemTextA(dialog, kIdFolder, folder.c_str());
  HWND list = GetDlgItem(dialog, kIdList);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  std::vector<std::string> names;
  // A folder that cannot be opened still gets its ".." entry, so the person can leave it.
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.' && is_directory(absolute_path(folder, e->d_name))) names.push_back(e->d_name);
    closedir(d);
  }
  // Sorting comes before ".." is inserted, which keeps it at the top. The root has no parent and
  // gets no such entry.
  std::sort(names.begin(), names.end());
  if (folder != "/") names.insert(names.begin(), "..");
  // The brackets are part of the item text, and run_on_screen strips them again: "src" is listed
  // as "[src]".
  for (const std::string& n : names) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("[" + n + "]").c_str()));
}

void run_on_screen(Browser& b, bool* ok) {
  RECT c;
  GetClientRect(b.dialog, &c);
  const int w = c.right, h = c.bottom;
  auto add = [&](const char* cls, const char* text, DWORD style, int id, int x, int y, int cx, int cy, DWORD ex = 0) {
    HWND hwnd = CreateWindowExA(ex, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, b.dialog,
                                reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return hwnd;
  };
  add("Static", b.info->lpszTitle ? b.info->lpszTitle : "", SS_LEFT, -1, 10, 8, w - 20, 30);
  add("Static", "", SS_LEFT, kIdFolder, 10, 40, w - 20, 16);
  // With a client height of 300 the list spans 60 to 260, and the buttons start at 268.
  HWND list = add("ListBox", "", WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, kIdList, 10, 60, w - 20, h - 100, WS_EX_CLIENTEDGE);
  add("Button", "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, w - 180, h - 32, 80, 24);
  add("Button", "Cancel", WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, w - 90, h - 32, 80, 24);
  SendMessageA(b.dialog, DM_SETDEFID, IDOK, 0);
  // The folder whose children are listed. It differs from b.selection after a single click, which
  // selects a child without opening it; list names are resolved against this one.
  std::string shown = folder_shown(b);
  fill(b.dialog, shown);
  SetFocus(list);
  std::vector<std::pair<int, int>> commands;
  b.commands = &commands;
  bool closed = false;
  while (!closed && IsWindow(b.dialog)) {
    MSG msg;
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    // Both WM_QUIT (0) and an error (-1) end the browser as a cancel.
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));  // for the caller's loop
      *ok = false;
      break;
    }
    if (!IsDialogMessageA(b.dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    // The queue is emptied after each message. The window is tested again because select() and
    // play() run the caller's callback, which may destroy it.
    while (!closed && !commands.empty() && IsWindow(b.dialog)) {
      auto [id, code] = commands.front();
      commands.erase(commands.begin());
      if (id == IDCANCEL) {
        closed = play(b, plat_step_cancel(), ok);
      } else if (id == IDOK) {
        // Going through select() lets the callback see the shown folder as a selection before it
        // is accepted, and perhaps disable OK.
        if (b.selection.empty()) select(b, shown);
        closed = play(b, plat_step_accept(), ok);
      } else if (id == kIdList && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
        int i = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
        char buf[MAX_PATH * 4] = "";
        // LB_GETTEXT takes no buffer size, so the length is checked first; a length equal to the
        // buffer is refused too, as the ending zero needs a byte.
        if (i < 0 || SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) >= static_cast<LRESULT>(sizeof buf)) continue;
        SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
        std::string name(buf);
        if (name.size() < 2) continue;
        // Drops the first and last character: "[src]" has 5, so 3 are taken from position 1,
        // giving "src".
        std::string path = absolute_path(shown, name.substr(1, name.size() - 2));
        if (!is_directory(path)) continue;
        select(b, path);
        if (code == LBN_DBLCLK) {
          shown = path;
          fill(b.dialog, shown);
        }
      }
    }
  }
  b.commands = nullptr;
}

}  // namespace
}  // namespace dialogs

LPITEMIDLIST SHBrowseForFolderA(LPBROWSEINFOA info) {
  if (!info) return nullptr;
  dialogs::Answers& a = dialogs::answers();
  HWND owner = info->hwndOwner && IsWindow(info->hwndOwner) ? info->hwndOwner : nullptr;
  PlatFolderDialogCall call;
  call.owner = owner;
  call.title = info->lpszTitle ? info->lpszTitle : "";
  call.flags = info->ulFlags;
  // The script is fetched before the callback can run, so a browser opened from the callback does
  // not take this one's answer.
  std::optional<std::vector<PlatDialogStep>> steps = dialogs::next_answer(a.folder);
  call.answered = steps.has_value();
  size_t index = a.folder_log.size();
  a.folder_log.push_back(call);

  dialogs::Browser b;
  b.info = info;
  b.log_index = index;
  bool ok = false;
  {
    dialogs::ModalOwner modal(owner);
    bool resizable = (info->ulFlags & BIF_NEWDIALOGSTYLE) != 0;
    RECT rc = resizable ? dialogs::centred(318, 348) : dialogs::centred(306, 312);
    b.dialog = dialogs::create_dialog(modal.root(),
                                      WS_POPUP | WS_CAPTION | WS_SYSMENU | (resizable ? WS_THICKFRAME : 0),
                                      WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, rc, "Browse For Folder",
                                      dialogs::browser_proc, reinterpret_cast<LONG_PTR>(&b));
    if (!steps && PlatNoDisplay())
      PlatNotice("no display for folder browser \"" + (call.title.empty() ? std::string("Browse For Folder") : call.title) +
                 "\": cancelled");
    if (b.dialog) {
      ShowWindow(b.dialog, SW_SHOWNORMAL);
      // A callback often sets its starting folder here, so a script that begins with Accept can
      // take that folder.
      dialogs::callback(b, BFFM_INITIALIZED, 0);
      bool alive = dialogs::pump_pending();
      if (steps) {
        for (const PlatDialogStep& step : *steps) {
          if (!alive || !IsWindow(b.dialog)) break;
          bool closed = dialogs::play(b, step, &ok);
          // Messages posted by a step are delivered before the next step, and also after the
          // closing one.
          alive = dialogs::pump_pending();
          if (closed) break;
        }
      } else if (alive && display::on_screen()) {
        dialogs::run_on_screen(b, &ok);
      }
    }
    modal.restore();
    if (b.dialog && IsWindow(b.dialog)) DestroyWindow(b.dialog);
  }
  // A script that ends without a successful Accept counts as a cancel, and pszDisplayName stays
  // untouched.
  if (!ok) return nullptr;
  a.folder_log[index].chosen = b.selection;
  if (info->pszDisplayName) {
    std::string name = dialogs::name_of(b.selection);
    // When the path has no last component to name, the whole path is shown instead.
    if (name.empty()) name = b.selection;
    // The caller's buffer is taken to hold MAX_PATH characters; longer names are cut to leave room
    // for the ending zero.
    size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
    std::memcpy(info->pszDisplayName, name.data(), n);
    info->pszDisplayName[n] = 0;
  }
  // The caller owns this list and frees it with CoTaskMemFree.
  return shell::make_pidl(b.selection);
}
